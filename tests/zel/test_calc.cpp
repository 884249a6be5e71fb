// The calculator without fields: literals, operators, precedence and
// associativity, conversions, comparisons, the scanner's stops and errors,
// the classification of texts as numbers, and the start-up check of the token
// table.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "screens/options.h"
#include "sm_option.h"
#include "test_calc_support.h"
#include "zel/calc_engine.h"
#include "zel/calc_quick.h"

using calc_test::evaluate;
using calc_test::expect_outcome;
using calc_test::Outcome;
using calc_test::Want;

namespace {

// Day numbers count from 1 January 1753.
int day_number(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    // A plain difference of days, so 1 January 1753 itself gives 0, 2 January gives 1 and 31
    // December 1999 gives 90213.
    return static_cast<int>((sys_days(std::chrono::year(year) / month / day) - sys_days(1753y / 1 / 1)).count());
}

class Calc : public calc_test::CalcTest {};

}  // namespace

// Each row is evaluated on its own. The first number of a Want is the status: an error code, or 0
// or 1 for a result. In these rows an integer or logical result has status 1 when it is not zero,
// while doubles and strings have 0 whatever they hold, so "2 * 3 + 4" gives status 0 with the
// value 10.
TEST_F(Calc, ExpressionsWithoutFields) {
    struct Case {
        const char* text;
        int flags;
        Want want;
        const char* rest;   // the text left at the cursor, null: not checked
    };
    const int dec31 = day_number(1999, 12, 31);
    // The values are chosen so that a wrong grouping shows. "2 ^ 3 ^ 2" is 2 ^ 9 = 512, where
    // grouping from the left would give 64. "6 & 3 == 2" compares first and gives 6 & 0 = 0, where
    // the other order would give a true 2 == 2. "2 ## 3 + 1" fails because ## binds tighter than
    // +, which leaves a string to be added to a number.
    const Case cases[] = {
        // Precedence and associativity.
        {"2 ^ 3 ^ 2", 0, {0, CALC_DOUBLE, 512, nullptr}, ""},
        {"-2 ^ 2", 0, {0, CALC_DOUBLE, -4, nullptr}, ""},
        {"2 * 3 + 4", 0, {0, CALC_DOUBLE, 10, nullptr}, ""},
        {"1 + 2 * 3 ^ 2", 0, {0, CALC_DOUBLE, 19, nullptr}, ""},
        {"3 - 1 - 1", 0, {0, CALC_DOUBLE, 1, nullptr}, ""},
        {"8 / 2 / 2", 0, {0, CALC_DOUBLE, 2, nullptr}, ""},
        {"-(1 + 2)", 0, {0, CALC_DOUBLE, -3, nullptr}, ""},
        {"1 + 2 == 3", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"1 = 1", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"2 != 3", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"1 < 2 && 2 < 1", 0, {0, CALC_LOGICAL, 0, nullptr}, ""},
        {"0 || 2", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"!0", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"!1", 0, {0, CALC_LOGICAL, 0, nullptr}, ""},
        // Arithmetic.
        {"7 / 2", 0, {0, CALC_DOUBLE, 3.5, nullptr}, ""},
        {"7 / 0", 0, {32777, 0, 0, nullptr}, nullptr},
        {"(-8) ^ 0.5", 0, {32778, 0, 0, nullptr}, nullptr},
        {"0 ^ 0", 0, {32778, 0, 0, nullptr}, nullptr},
        {"0 ^ -1", 0, {32778, 0, 0, nullptr}, nullptr},
        {"(-8) ^ (1/3)", 0, {32778, 0, 0, nullptr}, nullptr},
        {"(-2) ^ 3", 0, {0, CALC_DOUBLE, -8, nullptr}, ""},
        {"2 ^ -2", 0, {0, CALC_DOUBLE, 0.25, nullptr}, ""},
        {"0 ^ 2.5", 0, {0, CALC_DOUBLE, 0, nullptr}, ""},
        {"4 ^ 0.5", 0, {0, CALC_DOUBLE, 2, nullptr}, ""},
        {"1.5 * 2", 0, {0, CALC_DOUBLE, 3, nullptr}, ""},
        {".5 + .25", 0, {0, CALC_DOUBLE, 0.75, nullptr}, ""},
        // Numbers: decimal literals are doubles, prefixed ones integers.
        {"1234567890", 0, {0, CALC_DOUBLE, 1234567890, nullptr}, ""},
        {"123456789", 0, {0, CALC_DOUBLE, 123456789, nullptr}, ""},
        {"12345678901234", 0, {0, CALC_DOUBLE, 12345678901234.0, nullptr}, ""},
        {"0x1F", 0, {1, CALC_INTEGER, 31, nullptr}, ""},
        {"0b101", 0, {1, CALC_INTEGER, 5, nullptr}, ""},
        {"0x1F & 6", 0, {1, CALC_INTEGER, 6, nullptr}, ""},
        {"31 & 6", 0, {1, CALC_INTEGER, 6, nullptr}, ""},
        {"5 | 2", 0, {1, CALC_INTEGER, 7, nullptr}, ""},
        {"~0", 0, {1, CALC_INTEGER, -1, nullptr}, ""},
        {"3.5 & 1", 0, {32894, 0, 0, nullptr}, nullptr},
        // Operators meet their operands' types, and precedence among them.
        {"(1 == 1) == 5", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"(1 == 1) == 'x'", 0, {32894, 0, 0, nullptr}, nullptr},
        {"0x10 == 16", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"0x10 < 16.5", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"'a' || 1", 0, {32894, 0, 0, nullptr}, nullptr},
        {"1.5 | 1", 0, {32894, 0, 0, nullptr}, nullptr},
        {"~1.5", 0, {32894, 0, 0, nullptr}, nullptr},
        {"!'x'", 0, {32894, 0, 0, nullptr}, nullptr},
        {"-'x'", 0, {32894, 0, 0, nullptr}, nullptr},
        {"-0x10", 0, {0, CALC_DOUBLE, -16, nullptr}, ""},
        {"6 & 3 == 2", 0, {0, CALC_INTEGER, 0, nullptr}, ""},
        {"5 | 2 & 1", 0, {1, CALC_INTEGER, 5, nullptr}, ""},
        {"1 || 0 && 0", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"2 ## 3 + 1", 0, {32894, 0, 0, nullptr}, nullptr},
        {"1 ^ 3000000000", 0, {0, CALC_DOUBLE, 1, nullptr}, ""},
        {"2 ^ 0", 0, {0, CALC_DOUBLE, 1, nullptr}, ""},
        {"?", 0, {32887, 0, 0, nullptr}, nullptr},
        {"08", 0, {0, CALC_DOUBLE, 8, nullptr}, ""},
        {"010 + 1.", 0, {0, CALC_DOUBLE, 11, nullptr}, ""},
        {"1 + %", 0, {32887, 0, 0, nullptr}, nullptr},
        // Texts.
        {"1 ## 2", 0, {0, CALC_STRING, 0, "12"}, ""},
        {"'abc' ## ''", 0, {0, CALC_STRING, 0, "abc"}, ""},
        {"'' ## 'abc'", 0, {0, CALC_STRING, 0, "abc"}, ""},
        {"'abc' ## 7 / 2", 0, {32894, 0, 0, nullptr}, nullptr},
        {"'abc' ## (7 / 2)", 0, {0, CALC_STRING, 0, "abc3.5"}, ""},
        {"'it\\'s'", 0, {0, CALC_STRING, 0, "it's"}, ""},
        {"\"a\\b\\:c\"", 0, {0, CALC_STRING, 0, "a\\b:c"}, ""},
        {"`x`", 0, {0, CALC_STRING, 0, "x"}, ""},
        {"'a' 'b'", CALC_OPT_CONCAT, {0, CALC_STRING, 0, "ab"}, ""},
        {"'abc' < 'abd'", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        {"'10' > '9'", 0, {0, CALC_LOGICAL, 0, nullptr}, ""},
        {"'5' == 5", 0, {32894, 0, 0, nullptr}, nullptr},
        {"(2 > 1) > 0", 0, {32894, 0, 0, nullptr}, nullptr},
        {"(2 > 1) == 1", 0, {1, CALC_LOGICAL, 1, nullptr}, ""},
        // Dates.
        {"@date(12/31/1999)", 0, {1, CALC_INTEGER, static_cast<double>(dec31), nullptr}, ""},
        {"@date(12/31/1999) + 1", 0, {0, CALC_DOUBLE, dec31 + 1.0, nullptr}, ""},
        {"@date(2/30/1999)", 0, {32779, 0, 0, nullptr}, nullptr},
        {"@date(12/31/1999", 0, {32890, 0, 0, nullptr}, nullptr},
        // Where an expression stops.
        {"1 2", 0, {0, CALC_DOUBLE, 1, nullptr}, "2"},
        {"1 2", CALC_OPT_BLANK_ENDS, {0, CALC_DOUBLE, 1, nullptr}, " 2"},
        {"1 + 2", CALC_OPT_BLANK_ENDS, {0, CALC_DOUBLE, 1, nullptr}, " + 2"},
        {"(1 + 2) 3", CALC_OPT_BLANK_ENDS, {0, CALC_DOUBLE, 3, nullptr}, " 3"},
        {"1; 2", 0, {0, CALC_DOUBLE, 1, nullptr}, "; 2"},
        {"1 + 2) * 3", 0, {0, CALC_DOUBLE, 3, nullptr}, ") * 3"},
        {"4, 5", 0, {0, CALC_DOUBLE, 4, nullptr}, ", 5"},
        {"6 }", 0, {0, CALC_DOUBLE, 6, nullptr}, "}"},
        // Faults.
        {"", 0, {32870, 0, 0, nullptr}, nullptr},
        {"   ", 0, {32870, 0, 0, nullptr}, nullptr},
        {"(1 + 2", 0, {32897, 0, 0, nullptr}, nullptr},
        {"(1 + 2]", 0, {32897, 0, 0, nullptr}, nullptr},
        {"1 +", 0, {32887, 0, 0, nullptr}, nullptr},
        {"1 + ;", 0, {32887, 0, 0, nullptr}, nullptr},
        {")", 0, {32865, 0, 0, nullptr}, nullptr},
        {"'unclosed", 0, {32896, 0, 0, nullptr}, nullptr},
        {"(1, 2)", 0, {32888, 0, 0, nullptr}, nullptr},
        {"(1; 2)", 0, {32897, 0, 0, nullptr}, nullptr},
        {"1 + [2]", 0, {32887, 0, 0, nullptr}, nullptr},
        {"#", 0, {32776, 0, 0, nullptr}, nullptr},
        {"#+1", 0, {32776, 0, 0, nullptr}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome got = evaluate(c.text, c.flags);
        expect_outcome(got, c.want);
        // A status above 1 is an error code, and for those the cursor is left to the test of error
        // positions.
        if (c.rest != nullptr && got.status <= 1) {
            EXPECT_EQ(got.rest, c.rest);
        }
    }
}

// Positions are offsets from 0 into the whole text, leading blanks included. An unclosed bracket
// or quote is reported where it opened, not where the text ran out: "  (1 + 2" gives 2. A missing
// operand is reported where it should have stood, so "1 + 2 +" gives 7, the end of the text. A
// division by zero points at the operator.
TEST_F(Calc, ErrorsAreReportedWhereTheyArose) {
    struct Case {
        const char* text;
        int error;
        int position;
    };
    const Case cases[] = {
        {"7 / 0", 32777, 2},
        {"1 + 'x'", 32894, 4},
        {"  (1 + 2", 32897, 2},
        {"1 + 2 +", 32887, 7},
        {"'ab", 32896, 0},
        {"1 + )", 32865, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome got = evaluate(c.text);
        EXPECT_EQ(got.status, c.error);
        EXPECT_EQ(got.error_position, c.position);
        EXPECT_EQ(got.rest, c.text);  // the cursor stays where it was
    }
}

// The third argument of evaluate is a set of accepted types, and the result is converted to one of
// them or refused. 7 / 2 is 3.5, which is no whole number: asked for an integer it fails, but with
// CALC_STRING also accepted it becomes the text "3.5".
TEST_F(Calc, TheTargetAsksForItsTypes) {
    struct Case {
        const char* text;
        // CALC_ type bits, which can be joined with | when several types will do.
        uint32_t wanted;
        Want want;
    };
    const Case cases[] = {
        {"7 / 2", CALC_STRING, {0, CALC_STRING, 0, "3.5"}},
        {"6 / 2", CALC_INTEGER, {1, CALC_INTEGER, 3, nullptr}},
        {"7 / 2", CALC_INTEGER, {32894, 0, 0, nullptr}},
        {"7 / 2", CALC_INTEGER | CALC_STRING, {0, CALC_STRING, 0, "3.5"}},
        {"2", CALC_LOGICAL, {1, CALC_LOGICAL, 1, nullptr}},
        {"1 == 1", CALC_STRING, {0, CALC_STRING, 0, "1"}},
        {"'x'", CALC_DOUBLE, {32894, 0, 0, nullptr}},
        {"0x10", CALC_DOUBLE | CALC_FIELD_TEXT, {0, CALC_DOUBLE, 16, nullptr}},
        {"'x'", CALC_FIELD_TEXT, {0, CALC_STRING, 0, "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_outcome(evaluate(c.text, 0, c.wanted), c.want);
    }
}

TEST_F(Calc, ATargetKeepsItsTextBufferWhenTheResultFits) {
    CalcValue target{};
    char* buffer = calc_value_buffer(&target, 64);
    ASSERT_NE(buffer, nullptr);
    // Getting a buffer leaves the value as field text, so the string type is set by hand before
    // the evaluation.
    target.type = CALC_STRING;
    const char* cursor = "'ab' ## 'cd'";
    EXPECT_EQ(calc_eval_value(&target, 0, 0, &cursor, 0, nullptr), 0);
    // The pointer is compared as well as the text, because a result in a new buffer would read the
    // same. "abcd" with its end byte needs 5 of the 64 bytes.
    EXPECT_EQ(target.v.text, buffer);
    EXPECT_STREQ(target.v.text, "abcd");
    EXPECT_EQ(target.type, CALC_STRING);
    calc_value_free(&target);
}

TEST_F(Calc, DeeplyNestedBracketsNeedNoRecursion) {
    // Deep enough that an evaluator calling itself for each bracket would be likely to run out of
    // stack.
    constexpr int kDepth = 100000;
    std::string text(kDepth, '(');
    text += "1";
    text.append(kDepth, ')');
    Outcome got = evaluate(text.c_str());
    expect_outcome(got, {0, CALC_DOUBLE, 1, nullptr});
    // With one closing bracket gone, 100000 are open and 99999 closed, so the outermost is left
    // unclosed and the error is the one "(1 + 2" gives.
    text.pop_back();
    EXPECT_EQ(evaluate(text.c_str()).status, 32897);
}

// The kind follows from how the text is written, not just from its value. Nine digits make an
// integer and ten a double, even though 1234567890 would fit 32 bits. Leading zeros do not count
// towards that, so "000000000012" is an integer, and neither does a fraction of zeros, as in
// "1.000". A blank may follow the sign, but not split the digits.
TEST_F(Calc, TextsClassifyAsNumbers) {
    struct Case {
        const char* text;
        int kind;
    };
    const Case cases[] = {
        {"12", CALC_INTEGER},         {" -12 ", CALC_INTEGER},     {"+ 5", CALC_INTEGER},
        {"1.000", CALC_INTEGER},      {"1.", CALC_INTEGER},        {"0x1F", CALC_INTEGER},
        {"123456789", CALC_INTEGER},  {"000000000012", CALC_INTEGER},
        {"1234567890", CALC_DOUBLE},  {"1.5", CALC_DOUBLE},        {"1.05", CALC_DOUBLE},
        {".5", CALC_DOUBLE},          {"", CALC_FIELD_TEXT},       {"  ", CALC_FIELD_TEXT},
        {".", CALC_FIELD_TEXT},       {"12a", CALC_FIELD_TEXT},    {"1 2", CALC_FIELD_TEXT},
        {"--5", CALC_FIELD_TEXT},     {"0x", CALC_FIELD_TEXT},     {"Y", CALC_FIELD_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(calc_number_kind(c.text, nullptr), c.kind);
    }
    // With this table passed instead of null the characters of the text no longer decide: "abc"
    // counts as a double.
    const unsigned char amount_edit[] = {4, 47, 0, 0};
    EXPECT_EQ(calc_number_kind("abc", amount_edit), CALC_DOUBLE);
}

TEST_F(Calc, ConversionsOfOneValue) {
    // Picks the setter used below. The difference between text and string matters: text becomes
    // CALC_FIELD_TEXT, which may be read as a number or a truth value, while string becomes
    // CALC_STRING, for which the rows below expect such a conversion to be refused. "Y" to logical
    // gives 1 from the first and error 32894 from the second.
    enum class From { text, real, integer, logical, string };
    struct Case {
        const char* what;
        From from;
        const char* text;
        // Used for the real, integer and logical sources; the two text sources take the text field
        // instead.
        double number;
        uint32_t to;
        Want want;
    };
    // The status here is the return value of calc_to_type, so a successful conversion gives 0 even
    // when the value is true, unlike an evaluation. The limits are tested from both sides:
    // 2147483647 still fits an integer and 2147483648 is refused. Empty field text converts to 0,
    // although it does not classify as a number.
    const Case cases[] = {
        {"yes letter", From::text, "Y", 0, CALC_LOGICAL, {0, CALC_LOGICAL, 1, nullptr}},
        {"lower yes", From::text, "yes", 0, CALC_LOGICAL, {0, CALC_LOGICAL, 1, nullptr}},
        {"no letter", From::text, "N", 0, CALC_LOGICAL, {0, CALC_LOGICAL, 0, nullptr}},
        {"zero text", From::text, "0", 0, CALC_LOGICAL, {0, CALC_LOGICAL, 0, nullptr}},
        {"number text", From::text, " 2.5 ", 0, CALC_LOGICAL, {0, CALC_LOGICAL, 1, nullptr}},
        {"string to truth", From::string, "Y", 0, CALC_LOGICAL, {32894, 0, 0, nullptr}},
        {"text to integer", From::text, "-42", 0, CALC_INTEGER, {0, CALC_INTEGER, -42, nullptr}},
        {"whole text to integer", From::text, "42.00", 0, CALC_INTEGER, {0, CALC_INTEGER, 42, nullptr}},
        {"real text to integer", From::text, "4.2", 0, CALC_INTEGER, {32894, 0, 0, nullptr}},
        {"empty text is 0", From::text, "", 0, CALC_INTEGER, {0, CALC_INTEGER, 0, nullptr}},
        {"text no number", From::text, "12a", 0, CALC_DOUBLE, {32894, 0, 0, nullptr}},
        {"whole double", From::real, nullptr, 3.0, CALC_INTEGER, {0, CALC_INTEGER, 3, nullptr}},
        {"broken double", From::real, nullptr, 3.5, CALC_INTEGER, {32894, 0, 0, nullptr}},
        {"largest integer", From::real, nullptr, 2147483647.0, CALC_INTEGER, {0, CALC_INTEGER, INT_MAX, nullptr}},
        {"too large", From::real, nullptr, 2147483648.0, CALC_INTEGER, {32894, 0, 0, nullptr}},
        {"double as text", From::real, nullptr, 0.25, CALC_STRING, {0, CALC_STRING, 0, "0.25"}},
        {"integer as text", From::integer, nullptr, -5, CALC_STRING, {0, CALC_STRING, 0, "-5"}},
        {"truth as text", From::logical, nullptr, 1, CALC_STRING, {0, CALC_STRING, 0, "1"}},
        {"truth as double", From::logical, nullptr, 1, CALC_DOUBLE, {0, CALC_DOUBLE, 1, nullptr}},
        {"string to double", From::string, "5", 0, CALC_DOUBLE, {32894, 0, 0, nullptr}},
        {"text to number", From::text, "0x10", 0, CALC_NUMBER_TYPES, {0, CALC_INTEGER, 16, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CalcValue value{};
        switch (c.from) {
            case From::text: calc_value_set_string(&value, c.text, CALC_FIELD_TEXT); break;
            case From::string: calc_value_set_string(&value, c.text, CALC_STRING); break;
            case From::real: calc_value_set_double(&value, c.number); break;
            case From::integer: calc_value_set_integer(&value, static_cast<int32_t>(c.number)); break;
            case From::logical: calc_value_set_logical(&value, c.number != 0); break;
        }
        // The conversion works in place, so the type and the value are read back from the same
        // object afterwards.
        int error = calc_to_type(&value, c.to);
        // Filled by hand from the converted value, so that expect_outcome can check it like the
        // result of an evaluation.
        Outcome got;
        got.status = error;
        got.type = calc_type(&value);
        // The type says which member of v holds the result, and just that one is copied.
        if (got.type == CALC_DOUBLE) got.real = value.v.real;
        if (got.type == CALC_INTEGER || got.type == CALC_LOGICAL) got.integer = value.v.integer;
        if (got.type == CALC_STRING || got.type == CALC_FIELD_TEXT) got.text = value.v.text;
        expect_outcome(got, c.want);
        calc_value_free(&value);
    }
}

// Field text has no fixed type, so the pair decides how it is compared. "12" and "9" are both
// numbers and 12 is the larger; "12a" is not, so both sides become strings and "12a" sorts before
// "9" by its first character. "007" equals "7" as an integer, though the two texts differ.
TEST_F(Calc, FieldTextsCompareAsNumbersOnlyWhenBothAreNumbers) {
    struct Case {
        const char* left;
        const char* right;
        int order;
        // The common type that both values must have after calc_match.
        uint32_t type;
    };
    const Case cases[] = {
        {"12", "9", 1, CALC_INTEGER},
        {"12a", "9", -1, CALC_STRING},
        {"1.5", "1.25", 1, CALC_DOUBLE},
        {"", "", 0, CALC_STRING},
        {"007", "7", 0, CALC_INTEGER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        CalcValue a{};
        CalcValue b{};
        calc_value_set_string(&a, c.left, CALC_FIELD_TEXT);
        calc_value_set_string(&b, c.right, CALC_FIELD_TEXT);
        // Brings both values to one type in place. It stops the test on failure, since the order
        // of two unmatched values would say nothing.
        ASSERT_EQ(calc_match(&a, &b), 0);
        EXPECT_EQ(calc_type(&a), c.type);
        EXPECT_EQ(calc_type(&b), c.type);
        int order = calc_compare(&a, &b);
        // Just the sign of the comparison counts, so it is reduced to -1, 0 or 1 before it is
        // checked.
        EXPECT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, c.order);
        calc_value_free(&a);
        calc_value_free(&b);
    }
}

// Two strings compared by the compiled runs (a word at a time where their
// lengths are equal, from both ends of texts up to sixteen bytes) give
// what the calculator's comparison of the two strings gives, for every
// comparison: texts of every length up to 40, equal, differing at each
// byte either way, a byte past 0x7f, one the other's beginning.
TEST_F(Calc, CompiledTextComparisonsAgreeWithTheCalculator) {
    const int rows[] = {ROW_EQ, ROW_EQ2, ROW_NE, ROW_LT, ROW_LE, ROW_GT, ROW_GE};
    // Holds 2582 pairs in the end, each of them checked for the seven comparisons above.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t n = 0; n <= 40; ++n) {
        std::string base;
        // Steps of 7 through the alphabet give a, h, o, v, c, j and so on. Neighbouring letters
        // differ, so a comparison that reads the wrong byte is likely to be noticed.
        for (size_t k = 0; k < n; ++k) base += static_cast<char>('a' + (k * 7) % 26);
        pairs.emplace_back(base, base);
        // An empty base has no shorter beginning, and n - 1 would wrap around.
        if (n > 0) pairs.emplace_back(base, base.substr(0, n - 1));
        pairs.emplace_back(base, base + " ");
        for (size_t k = 0; k < n; ++k) {
            std::string up = base;
            // Raises one byte, with "z" becoming "{". Both orders of the pair are added, so the
            // byte at each place decides once for less and once for greater.
            up[k] = static_cast<char>(up[k] + 1);
            pairs.emplace_back(base, up);
            pairs.emplace_back(up, base);
            std::string high = base;
            // Where char is signed this byte is negative, so comparing plain chars would put it
            // before the letters and comparing unsigned bytes after them. Both ways of comparing
            // must agree on which it is.
            high[k] = static_cast<char>(0xe9);
            pairs.emplace_back(base, high);
        }
    }
    for (const auto& [left, right] : pairs) {
        SCOPED_TRACE("\"" + left + "\" vs \"" + right + "\"");
        CalcValue a{};
        CalcValue b{};
        calc_value_set_string(&a, left.c_str(), CALC_STRING);
        calc_value_set_string(&b, right.c_str(), CALC_STRING);
        // The calculator's order is the reference. The two values can be freed right away, because
        // the compiled comparison below reads the strings of the pair themselves.
        const int order = calc_compare(&a, &b);
        calc_value_free(&a);
        calc_value_free(&b);
        const char* texts[2] = {left.data(), right.data()};
        const size_t lengths[2] = {left.size(), right.size()};
        for (const int row : rows) {
            // calc_order_holds turns the reference order into the truth of this one comparison:
            // with an order of -1, less and not equal hold and equal does not.
            EXPECT_EQ(calc_texts_order_holds(row, texts, lengths), calc_order_holds(row, order < 0 ? -1 : order > 0 ? 1 : 0))
                << "row " << row;
        }
    }
}

// A value that held no text gets field text with its new buffer; one that held
// a number gives it up.
TEST_F(Calc, ABufferMakesTheValueFieldText) {
    // A value set to zeros holds nothing and has type 0, which is also the state calc_value_free
    // leaves behind, as the end of this test checks.
    CalcValue empty{};
    ASSERT_NE(calc_value_buffer(&empty, 10), nullptr);
    EXPECT_EQ(calc_type(&empty), CALC_FIELD_TEXT);
    calc_value_free(&empty);
    CalcValue number{};
    calc_value_set_integer(&number, 5);
    ASSERT_NE(calc_value_buffer(&number, 300), nullptr);
    EXPECT_EQ(calc_type(&number), CALC_FIELD_TEXT);
    // A lower bound, because what matters here is that the room asked for is there, not how the
    // size was rounded.
    EXPECT_GE(number.buffer_size, 300u);
    calc_value_free(&number);
    EXPECT_EQ(number.type, 0u);
    EXPECT_EQ(number.buffer_size, 0u);
}

TEST_F(Calc, FreedTextBuffersAreReused) {
    CalcValue a{};
    char* first = calc_value_buffer(&a, CALC_POOL_BUFFER_SIZE);
    ASSERT_NE(first, nullptr);
    // A request of exactly the pool size gets a buffer that can be kept when it is freed, which
    // the next step relies on.
    EXPECT_EQ(a.buffer_size, CALC_POOL_BUFFER_SIZE);
    calc_value_free(&a);
    EXPECT_EQ(a.type, 0u);
    CalcValue b{};
    // 200 bytes fit in the buffer just given back, so the same address must return. The old
    // pointer is compared here but not read through.
    EXPECT_EQ(calc_value_buffer(&b, 200), first);
    // A buffer that grows keeps its text.
    std::strcpy(b.v.text, "keep");
    // 1000 bytes are more than a kept buffer holds, so the text has to move to a new one.
    char* grown = calc_value_buffer(&b, 1000);
    EXPECT_NE(grown, first);
    EXPECT_STREQ(grown, "keep");
    EXPECT_EQ(b.buffer_size, 1000u);
    calc_value_free(&b);
}

// A short text takes a kept buffer while one is free (a kept 32-byte one first
// when it fits), else room rounded up to 32 bytes; at most CALC_POOL_BUFFERS
// freed 256-byte and CALC_SHORT_POOL_BUFFERS freed 32-byte buffers are kept.
TEST_F(Calc, ShortTextsTakeKeptBuffersElseRoundedRoom) {
    // Empty both pools (whatever earlier tests left in them).
    std::vector<CalcValue> drained(CALC_SHORT_POOL_BUFFERS + CALC_POOL_BUFFERS);
    // There are as many values as both pools can keep together, so nothing is left in either one
    // after this loop. The values hold on to their buffers until they are given back further down;
    // freeing them earlier would refill the pools and spoil the next checks.
    for (CalcValue& value : drained) ASSERT_EQ(calc_value_set_text(&value, "ab", 2, CALC_STRING), 0);
    // With nothing kept, a short text gets 32 bytes, and a join that stays
    // within them keeps the buffer.
    CalcValue own{};
    ASSERT_EQ(calc_value_set_text(&own, "ab", 2, CALC_STRING), 0);
    EXPECT_EQ(own.buffer_size, CALC_SHORT_BUFFER_SIZE);
    char* first = own.v.text;
    // Asking for the size already in hand must not move the text.
    EXPECT_EQ(calc_value_buffer(&own, CALC_SHORT_BUFFER_SIZE), first);
    // A text that outgrows it keeps its text in a larger one, rounded up.
    ASSERT_EQ(calc_value_set_text(&own, "a longer text of more than thirty-two bytes", 43, CALC_STRING), 0);
    // 43 characters and the end byte make 44 bytes, which round up to 64, twice the short size.
    EXPECT_EQ(own.buffer_size, 2 * CALC_SHORT_BUFFER_SIZE);
    EXPECT_STREQ(own.v.text, "a longer text of more than thirty-two bytes");
    // Over the kept size, exactly the size asked for.
    ASSERT_NE(calc_value_buffer(&own, CALC_POOL_BUFFER_SIZE + 1), nullptr);
    // This size is not rounded: 257 bytes stay 257, where steps of 32 would have made 288.
    EXPECT_EQ(own.buffer_size, CALC_POOL_BUFFER_SIZE + 1);
    calc_value_free(&own);

    // Fill the 256-byte pool: more such buffers than it keeps are freed.
    std::vector<CalcValue> big(2 * CALC_POOL_BUFFERS);
    for (CalcValue& value : big) ASSERT_NE(calc_value_buffer(&value, CALC_POOL_BUFFER_SIZE), nullptr);
    std::vector<char*> freed_big;
    // These go back before the drained values. Some of those may hold 256-byte buffers too, and
    // they should find the pool already full, so that the buffer taken further down is one of
    // those listed here.
    for (CalcValue& value : big) {
        // Noted before the free, after which the value no longer owns the buffer.
        freed_big.push_back(value.v.text);
        calc_value_free(&value);
    }
    // Give back the drained 32-byte buffers: the short pool fills.
    std::vector<char*> freed_short;
    for (CalcValue& value : drained) {
        // A drained value may have taken a kept 256-byte buffer, and such a one is not listed. The
        // size has to be read before the free resets it to 0.
        if (value.buffer_size == CALC_SHORT_BUFFER_SIZE) freed_short.push_back(value.v.text);
        calc_value_free(&value);
    }
    // At most CALC_POOL_BUFFERS of the drained values can have taken a kept 256-byte buffer, so at
    // least CALC_SHORT_POOL_BUFFERS of them hold short ones. That is enough to fill the short
    // pool.
    ASSERT_GE(freed_short.size(), static_cast<size_t>(CALC_SHORT_POOL_BUFFERS));
    // A text of up to 32 bytes takes a kept 32-byte buffer; a longer short one
    // a kept 256-byte buffer.
    CalcValue small{};
    ASSERT_EQ(calc_value_set_text(&small, "xyz", 3, CALC_STRING), 0);
    EXPECT_EQ(small.buffer_size, CALC_SHORT_BUFFER_SIZE);
    // Which of the kept buffers is handed out is left open; it must just be one of those freed
    // above.
    EXPECT_NE(std::find(freed_short.begin(), freed_short.end(), small.v.text), freed_short.end());
    EXPECT_STREQ(small.v.text, "xyz");
    CalcValue middle{};
    ASSERT_NE(calc_value_buffer(&middle, 200), nullptr);
    // The full 256 bytes show that a kept buffer was taken; new room for 200 bytes would have been
    // rounded up to 224.
    EXPECT_EQ(middle.buffer_size, CALC_POOL_BUFFER_SIZE);
    EXPECT_NE(std::find(freed_big.begin(), freed_big.end(), middle.v.text), freed_big.end());
    // A buffer handed out for a value without text starts as an empty text, also when it was used
    // before.
    EXPECT_STREQ(middle.v.text, "");
    calc_value_free(&small);
    calc_value_free(&middle);
}

// Texts read as doubles give what the C library's decimal reader gives, for
// every length of digits and fraction (the short ones are read without it).
TEST_F(Calc, DecimalTextsReadAsTheCLibraryReadsThem) {
    // The fixed seed gives the same 20000 texts on each run, so a failure can be repeated.
    std::mt19937_64 random(27);
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        if (random() % 4 == 0) text += '-';
        // Up to 19 digits before the point and 25 after it, which goes well past the 15 digits a
        // double is sure to hold.
        const int whole_digits = static_cast<int>(random() % 20);
        const int fraction_digits = static_cast<int>(random() % 26);
        for (int k = 0; k < whole_digits; ++k) text += static_cast<char>('0' + random() % 10);
        // Without whole digits a fraction is forced, with at least one digit. Otherwise the text
        // could be empty or a lone point, which the calculator does not take as a number.
        if (whole_digits == 0 || fraction_digits > 0) {
            text += '.';
            for (int k = 0; k < std::max(fraction_digits, 1); ++k) text += static_cast<char>('0' + random() % 10);
        }
        SCOPED_TRACE(text);
        int32_t integer = 0;
        double real = 0;
        // The returned kind tells which of the two results was filled in, so just that one is
        // compared.
        const int kind = calc_read_number(text.c_str(), nullptr, false, &integer, &real);
        if (kind == CALC_INTEGER) {
            EXPECT_EQ(static_cast<double>(integer), std::strtod(text.c_str(), nullptr));
        } else {
            ASSERT_EQ(kind, CALC_DOUBLE);
            // Compared without a tolerance, since the rounding of the last bit has to match as
            // well.
            EXPECT_EQ(real, std::strtod(text.c_str(), nullptr));
        }
    }
}

// A text evaluated again after the number settings or the flags changed is
// read again: the operands remembered from the earlier evaluation do not hold.
struct RereadCase {
    const char* what;
    const char* text;
    std::function<void(bool)> settings;   // true: the other settings; false: back to the defaults
    int flags_other;                      // the flags of the evaluation under the other settings
    // Expected under the default settings with no flags, on the first and third run.
    Want usual;
    // Expected on the second and fourth run, under the other settings and with flags_other.
    Want other;
};

TEST_F(Calc, AgainAfterTheSettingsChangedTheTextIsReadAgain) {
    // Each text means something different under its two settings. "010" is the double 10, or the
    // integer 8 when read as octal. "1,5 * 2" stops at the comma with 1, or is 1.5 * 2 = 3. The
    // last row leaves the settings alone and changes just the flags.
    const RereadCase cases[] = {
        {"octal numbers switched on", "010",
         [](bool on) { opt_set_direct(OCTAL_SUPPORT, on ? 1 : opt_default(OCTAL_SUPPORT)); }, 0,
         {0, CALC_DOUBLE, 10, nullptr}, {1, CALC_INTEGER, 8, nullptr}},
        {"a comma as the decimal character", "1,5 * 2", [](bool on) { sm_msg_set(SM_DECIMAL, on ? "," : nullptr); },
         0, {0, CALC_DOUBLE, 1, nullptr}, {0, CALC_DOUBLE, 3, nullptr}},
        {"ranges allowed", "DEF_SEL_CRSR..x", [](bool) {}, CALC_OPT_RANGES, {CALC_E_REFERENCE, 0, 0, nullptr},
         {0, CALC_STRING, 0, "default_cursor"}},
    };
    for (const RereadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Four runs alternate usual, other, usual, other, so the change is tested in both
        // directions, and also after the text has been read under both.
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(run);
            const bool other = run % 2 == 1;
            c.settings(other);
            expect_outcome(evaluate(c.text, other ? c.flags_other : 0), other ? c.other : c.usual);
        }
        // The last run leaves the other settings on. They outlive the evaluation, so they are put
        // back before the next row and the tests that follow.
        c.settings(false);
    }
}

TEST(CalcStartup, ADamagedTokenTableEndsTheProcess) {
    CalcToken rows[CALC_TOKEN_ROWS];
    // The damage is done to a copy, so the table used by the other tests stays whole.
    std::memcpy(rows, calc_token_table, sizeof rows);
    rows[ROW_ADD].index = 99;
    // The check runs in a child process, so its exit with code 2 does not end the test program.
    // The pattern is matched against the error output, where the message must name the damaged row
    // by its "+".
    EXPECT_EXIT(calc_table_check_rows(rows, CALC_TOKEN_ROWS), ::testing::ExitedWithCode(2),
                "This port has gone bad \\(\\+");
    // Both calls look at the undamaged table and must return: -1 for the argument 0, and 0 for the
    // argument 1.
    EXPECT_EQ(calc_table_check(0), -1);
    EXPECT_EQ(calc_table_check(1), 0);
}
