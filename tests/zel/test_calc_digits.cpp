// The digits a whole number is stored as: what calc_real_digits and
// calc_whole_digits write must be what "%lld" writes for every whole number
// the formatter would write as plain digits, and nothing for any other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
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

// The text a number that is not whole is stored as: fifteen significant digits
// in plain notation, trailing zeros dropped, as "%.15g" writes it when it
// writes no exponent, and the number that text reads as. Written here the
// slow way, from "%.14e" (exact decimal rounding in the C library) and
// strtod, against which the arithmetic in calc_real_text and its helpers is
// held for every double.
namespace {

struct FifteenDigits {
    bool plain = false;   // "%.15g" writes it without an exponent
    std::string text;
    double reads_as = 0;
};

FifteenDigits fifteen_digits_by_printf(double number) {
    FifteenDigits result;
    char printed_e[48];
    std::snprintf(printed_e, sizeof printed_e, "%.14e", number);
    const std::string all(printed_e);
    const size_t at_e = all.find('e');
    const bool negative = all[0] == '-';
    const std::string mantissa = all.substr(negative ? 1 : 0, at_e - (negative ? 1 : 0));
    const int exponent = std::atoi(all.c_str() + at_e + 1);
    if (exponent < -4 || exponent >= 15) return result;
    std::string digits = mantissa.substr(0, 1) + mantissa.substr(2);   // the fifteen digits
    std::string text;
    if (exponent >= 0) {
        const auto point = static_cast<size_t>(exponent) + 1;
        text = digits.substr(0, point) + "." + digits.substr(point);
    } else {
        text = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    result.plain = true;
    result.text = (negative ? "-" : "") + text;
    result.reads_as = std::strtod(result.text.c_str(), nullptr);
    return result;
}

std::string bits_of(double number) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", number, number);
    return text;
}

bool same_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Holds every writer of the fifteen-digit text of number against the slow
// one; counts the numbers the arithmetic left to the formatter. (Quiet
// while they agree: it runs for millions of numbers.)
void expect_fifteen_digits(double number, size_t* left_to_formatter) {
    const FifteenDigits want = fifteen_digits_by_printf(number);
    char out[kRealTextRoom];
    double reads_as = 0;
    const size_t length = calc_real_text(number, out, &reads_as);
    double later_reads_as = 0;
    const size_t later = calc_real_text_later(number, &later_reads_as);
    double length_reads_as = 0;
    const size_t measured = calc_real_text_length(number, &length_reads_as);
    char now[kRealTextRoom] = "";
    const size_t written = later != 0 ? calc_real_text_now(number, now) : 0;
    bool agree = want.plain ? std::string(out, length) == want.text && same_double(reads_as, want.reads_as)
                            : length == 0 && later == 0;
    agree = agree && measured == later;
    // A text that reads as a whole number is at most fifteen bytes (a
    // longer one is taken for a fraction's without a look at the number).
    const bool reads_whole = static_cast<double>(static_cast<long long>(length_reads_as)) == length_reads_as;
    agree = agree && (measured == 0 || !reads_whole || measured <= 15);
    // The measure with a guess at the power of ten gives the same whatever
    // the guess (out of range, far off, the neighbours, the right one as the
    // first measure leaves it, which takes the short way).
    auto near_agrees = [&](int guess) {
        int power = guess;
        bool same = true;
        for (int again = 0; again < 2; ++again) {
            double near_reads_as = 0;
            const size_t near = calc_real_text_length_near(number, &power, &near_reads_as);
            same = same && near == measured && (near == 0 || same_double(near_reads_as, length_reads_as));
        }
        return std::pair{same, power};
    };
    for (const int guess : {1, 9, 18, 0, 23, -1}) agree = agree && near_agrees(guess).first;
    const int right = near_agrees(1).second;
    agree = agree && near_agrees(right - 1).first && near_agrees(right + 1).first;
    if (later != 0) {
        agree = agree && later == want.text.size() && same_double(later_reads_as, want.reads_as) &&
                same_double(length_reads_as, want.reads_as) && std::string(now, written) == want.text &&
                std::strlen(now) == written;
    } else if (want.plain) {
        ++*left_to_formatter;
    }
    if (agree) return;
    ADD_FAILURE() << bits_of(number) << ": want " << (want.plain ? want.text : "(no plain text)") << " reading as "
                  << bits_of(want.reads_as) << "; calc_real_text " << std::string(out, length) << " reading as "
                  << bits_of(reads_as) << "; later " << later << " reading as " << bits_of(later_reads_as)
                  << "; length " << measured << " reading as " << bits_of(length_reads_as) << "; now "
                  << std::string(now, written);
}

TEST(CalcDigits, FifteenDigitTextsOfHardNumbersAreWhatPrintfWrites) {
    ASSERT_TRUE(calc_real_text_plain());
    const double min_normal = std::numeric_limits<double>::min();
    const double denorm = std::numeric_limits<double>::denorm_min();
    std::vector<double> hard = {
        0.1 + 0.2, 0.3, 1.0 / 3, 2.0 / 3, 0.1, 0.7, 1.1, 123456789012345.6, 12345678901234.55, 1234567890.123455,
        // Halves at the fifteenth digit: exactly representable, and the
        // doubles either side of them.
        1.000000000000005, 0.5000000000000025, 2.500000000000005, 1125899906842624.5, 70368744177664.25,
        17592186044416.125, 35184372088832.5, 0.00012207031250000, 0.000244140625, 1.52587890625e-05,
        // Where the text changes form: 1e-4 / 1e-5, 1e14 / 1e15.
        1e-4, 1e-5, 9.99999999999999e-5, 9.999999999999995e-5, 9.9999999999999995e-5, 1e14, 1e15,
        99999999999999.95, 99999999999999.9, 999999999999999.4, 999999999999999.5, 999999999999999.6,
        1e15 - 0.5, 1e15 - 1, 1e15 + 1, 9.999999999999995, 0.9999999999999995, 0.99999999999999949,
        // Whole numbers of fifteen digits and more, and tiny and huge ones.
        123456789012345, 5000050000, 1e16, 1e22, 1e300, std::numeric_limits<double>::max(), min_normal, denorm,
        denorm * 3, min_normal / 3, 1e-300, 0.0, -0.0, 0.5, 2.5, 1e-15, 4.35, 8.675, 1.0005};
    for (int power = -6; power <= 16; ++power) {
        const double ten = std::pow(10.0, power);
        for (const double near : {ten, ten * 3, ten * 5, ten * 9.5}) hard.push_back(near);
    }
    std::vector<double> all;
    for (const double number : hard) {
        for (const double around : {number, std::nextafter(number, 0.0), std::nextafter(number, 1e308)}) {
            all.push_back(around);
            all.push_back(-around);
        }
    }
    size_t left = 0;
    for (const double number : all) expect_fifteen_digits(number, &left);
}

// Doubles of every magnitude the text covers and beyond: random bits, short
// decimals and their sums (as a program's arithmetic makes them), and
// numbers a hair from a half at the fifteenth digit.
TEST(CalcDigits, FifteenDigitTextsOfRandomNumbersAreWhatPrintfWrites) {
    std::mt19937_64 random(20261217);
    size_t left = 0;
    size_t count = 0;
    for (int round = 0; round < 100000; ++round) {
        const uint64_t draw = random();
        // Random bits with a binary exponent from -24 to 56.
        const int binary = static_cast<int>(random() % 81) - 24;
        const double mantissa = 1.0 + static_cast<double>(draw >> 12) * 0x1p-52;
        double number = std::ldexp(mantissa, binary);
        expect_fifteen_digits((draw & 1) != 0 ? -number : number, &left);
        // A short decimal and the sum of two.
        const auto places = static_cast<int>(random() % 20);
        const double one = static_cast<double>(random() % 100000000) / std::pow(10.0, places);
        const double two = static_cast<double>(random() % 1000) / std::pow(10.0, random() % 8);
        expect_fifteen_digits(one, &left);
        expect_fifteen_digits(one + two, &left);
        // A fifteen-digit integer and a half over a power of ten, and the
        // doubles either side.
        const auto digits15 = static_cast<double>(100000000000000ULL + random() % 900000000000000ULL);
        const double half = (digits15 + 0.5) / std::pow(10.0, static_cast<double>(random() % 19));
        expect_fifteen_digits(half, &left);
        expect_fifteen_digits(std::nextafter(half, 0.0), &left);
        expect_fifteen_digits(std::nextafter(half, 1e308), &left);
        count += 6;
        if (HasFailure()) return;
    }
    // The formatter takes a few numbers only (the arithmetic covers 1e-4 to
    // 1e14 save exact halves and products a hair from a power of ten).
    EXPECT_LT(left, count / 20);
}

}  // namespace
