// The digits a whole number is stored as: what calc_real_digits and
// calc_whole_digits write must be what "%lld" writes for every whole number
// the formatter would write as plain digits, and nothing for any other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "screens/options.h"
#include "zel/calcvalue.h"

namespace {

std::string printed(long long whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", whole);
    return text;
}

// Every length of digits, and the numbers around each power of ten (where
// the digits' count and the split into groups of eight change), both signs.
std::vector<double> whole_numbers() {
    std::vector<double> numbers = {0, -0.0, 7, 42, 5000050000, 123456789012345, 999999999999999, -999999999999999};
    for (long long power = 1; power <= 100000000000000; power *= 10) {
        for (const long long near : {power - 1, power, power + 1, 2 * power, 9 * power + power / 3}) {
            numbers.push_back(static_cast<double>(near));
            numbers.push_back(-static_cast<double>(near));
        }
    }
    return numbers;
}

TEST(CalcDigits, WholeNumbersAreWrittenAsPrintfWritesThem) {
    for (const double number : whole_numbers()) {
        SCOPED_TRACE(printed(static_cast<long long>(number)));
        char digits[kWholeDigitsRoom + 8];
        const size_t length = calc_whole_digits(number, digits);
        const std::string want = printed(static_cast<long long>(number));
        EXPECT_EQ(std::string(digits), want);
        EXPECT_EQ(length, want.size());
        char again[24];
        ASSERT_TRUE(calc_real_digits(number, again, sizeof again));
        EXPECT_EQ(std::string(again), want);
    }
}

TEST(CalcDigits, OtherNumbersAreLeftToTheFormatter) {
    const double others[] = {0.5, -2.25, 1e15, -1e15, 1e300, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (const double number : others) {
        SCOPED_TRACE(number);
        char digits[kWholeDigitsRoom];
        EXPECT_EQ(calc_whole_digits(number, digits), 0u);
    }
    // With decimal places set a whole number takes the formatter too.
    opt_set_direct(DECIMAL_PLACES, 2);
    char digits[kWholeDigitsRoom];
    EXPECT_EQ(calc_whole_digits(42, digits), 0u);
    opt_set_direct(DECIMAL_PLACES, opt_default(DECIMAL_PLACES));
    EXPECT_EQ(calc_whole_digits(42, digits), 2u);
}

}  // namespace
