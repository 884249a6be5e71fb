// Tests of numbers and amounts: amount edits and their numbered formats,
// formatting with rounding, signs, currency and fill, stripping, doubles as text,
// and scanning numbers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/msgtable.h"
#include "screens/amount.h"
#include "screens/datetime.h"
#include "sm_msgs.h"

namespace {

using Edit = std::array<unsigned char, AMT_EDIT_SIZE>;

// The fields of an amount edit, with the defaults of a numbered format.
struct EditSpec {
    // The case tables fill this struct by position, as in {2, 2, 0, 'l', "", 0, '*'}, so the order
    // of the fields is part of every table row. A field inserted anywhere but at the end would
    // shift the values behind it without a compile error in most rows.
    int minimum = 0;
    int maximum = 9;
    char separator = 0;
    // 'l' puts the currency in front of the number and its sign, 'r' behind it, and 'm' in the
    // place of the decimal point. With 'm' and an empty currency the ordinary point stays.
    char placement = 'l';
    const char* currency = "";
    // 'E' rounds half to even, '.' half up on the magnitude, '+' toward plus infinity and '-'
    // toward minus infinity. The cases with 0 and with 'x' drop the surplus digits.
    char rounding = 0;
    char fill = 0;
    // Zero means the edit names no decimal character of its own, and the configured one is used
    // instead.
    char decimal = 0;
    // A zero value, negative zero included, then gives an empty text rather than a blank-filled
    // one.
    bool blank_zero = false;
    bool format_empty = false;
};

// Bytes that EditSpec does not cover stay zero from the value-initialised array. AMT_NUMBERED is
// one of them, so an edit made here refers to no numbered format until a test sets that byte.
Edit make_edit(const EditSpec& s) {
    Edit e{};
    e[AMT_FILL] = static_cast<unsigned char>(s.fill);
    e[AMT_BLANK_ZERO] = s.blank_zero ? 1 : 0;
    e[AMT_FORMAT_EMPTY] = s.format_empty ? 1 : 0;
    e[AMT_ROUNDING] = static_cast<unsigned char>(s.rounding);
    e[AMT_DECIMAL] = static_cast<unsigned char>(s.decimal);
    e[AMT_MIN_PLACES] = static_cast<unsigned char>(s.minimum);
    e[AMT_MAX_PLACES] = static_cast<unsigned char>(s.maximum);
    e[AMT_SEPARATOR] = static_cast<unsigned char>(s.separator);
    e[AMT_PLACEMENT] = static_cast<unsigned char>(s.placement);
    // strncpy pads a shorter currency with zeros but adds no terminator to one that takes all
    // AMT_CURRENCY_MAX bytes.
    std::strncpy(reinterpret_cast<char*>(&e[AMT_CURRENCY]), s.currency, AMT_CURRENCY_MAX);
    return e;
}

// Every test starts with no message overrides: the configured decimal character
// is then the C library's point.
class AmountTest : public ::testing::Test {
protected:
    // The message overrides and the application flag outlive a test, so they are reset on both
    // sides: before, against what an earlier suite left behind, and after, so that a comma set
    // here does not reach the next suite.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        // The overrides are cleared before SM_DECIMAL is set, so that the recomputation on the
        // next line does not start from an old override.
        msg_overrides_clear();
        sm_msg_set(SM_DECIMAL, nullptr);  // recomputes the decimal characters
        // Only one test turns this flag on, but left on it would disable the fallback to the
        // locale point that other strip cases expect.
        app_flag_set(APP_VEL4_DECIMAL_HANDLING, false);
    }
    static void configure_decimal(const char* text) { sm_msg_set(SM_DECIMAL, text); }
};

// Formats text by the edit for a field of `length`; "<null>" when refused.
std::string format(const Edit& edit, const char* text, int length, bool left = false) {
    // Formatting works in place and can lengthen the text, with separators, currency and fill, so
    // the buffer has the full work size and not just the size of the input.
    char buffer[AMT_WORK_SIZE];
    std::strncpy(buffer, text, sizeof buffer - 1);
    // strncpy leaves the buffer without a terminator when the input fills it, hence the explicit
    // one.
    buffer[sizeof buffer - 1] = '\0';
    const char* result = amt_format_text(buffer, sizeof buffer, edit.data(), length, left);
    // Null has to be caught here, because building a std::string from a null pointer is undefined.
    // The marker "<null>" lets refusals stand in the same table column as results.
    if (result == nullptr) {
        EXPECT_STREQ(buffer, text);  // a refused text stays as it was
        return "<null>";
    }
    return result;
}

// The edit may be null, which strips by the configured decimal character. The result is copied
// into a string before the local buffer goes away.
std::string strip(const char* text, const unsigned char* edit) {
    char buffer[AMT_WORK_SIZE];
    std::strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    return fld_amount_strip(buffer, edit);
}

// Exactly two places, comma between thousands, dollar sign in front. Rounding stays 0, so digits
// beyond the second place are cut: -0.456 becomes -0.45.
const EditSpec kDollars = {2, 2, ',', 'l', "$"};

// The expected result is the whole text with its fill, so a case also fixes the justification and
// the width.
struct FormatCase {
    const char* what;
    EditSpec edit;
    const char* input;
    int length;
    bool left;
    const char* result;
};

// In the first row 1234.5 is raised to two places, grouped to 1,234.50 and given its dollar sign,
// nine characters in all, so twelve columns leave three blanks in front, nine fit exactly and
// eight are refused. With at most two places and half-up rounding 999.996 carries through every
// nine to 1,000.00, or to 1,000 when the minimum is 0. Half to even treats 2.500 as a tie and
// gives 2, while 2.51 is above the tie and gives 3.
const FormatCase kFormatCases[] = {
    {"currency, separator, two places", kDollars, "1234.5", 12, false, "   $1,234.50"},
    {"currency left of the sign", kDollars, "-1234.5", 12, false, "  $-1,234.50"},
    {"exact length", kDollars, "1234.5", 9, false, "$1,234.50"},
    {"one character too long", kDollars, "1234.5", 8, false, "<null>"},
    {"left-justified with fill", {2, 2, 0, 'l', "", 0, '*'}, "12.5", 8, true, "12.50***"},
    {"right-justified with fill", {2, 2, 0, 'l', "", 0, '*'}, "12.5", 8, false, "***12.50"},
    {"no integer digits", {2, 2}, ".5", 6, false, "  0.50"},
    {"trailing zeros dropped to the minimum", {0, 9}, "1.500", 6, false, "   1.5"},
    {"trailing zeros kept to the minimum", {2, 9}, "1.500", 6, false, "  1.50"},
    {"whole number, no decimals", {0, 9}, "42", 4, false, "  42"},
    {"half to even, 2.5", {0, 0, 0, 'l', "", 'E'}, "2.5", 3, false, "  2"},
    {"half to even, 3.5", {0, 0, 0, 'l', "", 'E'}, "3.5", 3, false, "  4"},
    {"half to even, 2.51", {0, 0, 0, 'l', "", 'E'}, "2.51", 3, false, "  3"},
    {"half to even, 2.500", {0, 0, 0, 'l', "", 'E'}, "2.500", 3, false, "  2"},
    {"half to even on a decimal", {0, 2, 0, 'l', "", 'E'}, "0.125", 5, false, " 0.12"},
    {"half to even on an odd decimal", {0, 2, 0, 'l', "", 'E'}, "0.135", 5, false, " 0.14"},
    {"half to even without integer digits", {0, 0, 0, 'l', "", 'E'}, ".5", 3, false, "  0"},
    {"half up, 2.5", {0, 0, 0, 'l', "", '.'}, "2.5", 3, false, "  3"},
    {"half up, 2.49", {0, 0, 0, 'l', "", '.'}, "2.49", 3, false, "  2"},
    {"half up on the magnitude, -2.5", {0, 0, 0, 'l', "", '.'}, "-2.5", 3, false, " -3"},
    {"toward plus infinity, -2.5", {0, 0, 0, 'l', "", '+'}, "-2.5", 3, false, " -2"},
    {"toward plus infinity, 2.1", {0, 0, 0, 'l', "", '+'}, "2.1", 3, false, "  3"},
    {"toward plus infinity, 2.001", {0, 2, 0, 'l', "", '+'}, "2.001", 5, false, " 2.01"},
    {"toward minus infinity, -2.1", {0, 0, 0, 'l', "", '-'}, "-2.1", 3, false, " -3"},
    {"toward minus infinity, 2.9", {0, 0, 0, 'l', "", '-'}, "2.9", 3, false, "  2"},
    {"truncation", {0, 0, 0, 'l', "", 'x'}, "2.9", 3, false, "  2"},
    {"carry into a new digit", {2, 2, ',', 'l', "", '.'}, "999.996", 10, false, "  1,000.00"},
    {"carry, no minimum", {0, 2, ',', 'l', "", '.'}, "999.996", 10, false, "     1,000"},
    {"carry through decimals", {1, 1, 0, 'l', "", '.'}, "99.99", 6, false, " 100.0"},
    {"round a retained nine", {0, 2, 0, 'l', "", '.'}, "0.196", 5, false, "  0.2"},
    {"currency in place of the point", {2, 2, 0, 'm', "EUR"}, "12.50", 8, false, " 12EUR50"},
    {"currency in place of the point, no minimum", {0, 2, 0, 'm', "EUR"}, "12.50", 8, false, "  12EUR5"},
    {"currency in place of the point, whole", {0, 2, 0, 'm', "EUR"}, "12", 8, false, "   12EUR"},
    {"currency after the number", {2, 2, 0, 'r', "%"}, "12.5", 8, false, "  12.50%"},
    {"placement m without currency keeps the point", {0, 2, 0, 'm', ""}, "12.5", 5, false, " 12.5"},
    {"decimal character and separator of the edit", {1, 1, '.', 'l', "", 0, 0, ','}, "1234567.5", 12, false,
     " 1.234.567,5"},
    {"empty input stays empty", {2, 2}, "", 6, false, ""},
    {"blank input stays empty", {2, 2}, "   ", 6, false, ""},
    {"empty input formatted as zero", {2, 2, 0, 'l', "", 0, 0, 0, false, true}, "", 6, false, "  0.00"},
    {"blank when zero", {2, 2, 0, 'l', "", 0, 0, 0, true}, "0.00", 6, false, ""},
    {"blank when zero, negative zero", {2, 2, 0, 'l', "", 0, 0, 0, true}, "-0", 6, false, ""},
    {"blank when zero keeps other values", {2, 2, 0, 'l', "", 0, 0, 0, true}, "0.01", 6, false, "  0.01"},
    {"not a plain number", {2, 2}, "12a", 8, false, "<null>"},
    {"two points", {2, 2}, "1.2.3", 8, false, "<null>"},
};

// EXPECT rather than ASSERT lets the remaining rows run after a failure, and the trace names the
// row that failed.
TEST_F(AmountTest, FormatsEachCase) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(format(make_edit(c.edit), c.input, c.length, c.left), c.result);
    }
}

// The edit leaves its decimal character at 0, so the comma in the results comes from the
// configuration. The point is this edit's thousands separator, yet in the input it still counts as
// a decimal point: 1234.5 is not read as 12345.
TEST_F(AmountTest, FormattingAcceptsTheConfiguredDecimalCharacter) {
    configure_decimal(",");
    const Edit edit = make_edit({2, 2, '.', 'l', ""});
    EXPECT_EQ(format(edit, "1234,5", 10), "  1.234,50");  // the configured character
    EXPECT_EQ(format(edit, "1234.5", 10), "  1.234,50");  // the locale point
}

// Each call has a different reason for refusal: a field longer than the buffer, a text without an
// end, a null text and a null edit. All of them return null.
TEST_F(AmountTest, FormattingNeverWritesPastTheBuffer) {
    const Edit edit = make_edit(kDollars);
    // Twelve columns and a terminator cannot go into eight bytes, even though the number itself
    // would fit. The refusal has to come before anything is written, which the unchanged "1.5"
    // shows.
    char small[8] = "1.5";
    EXPECT_EQ(amt_format_text(small, sizeof small, edit.data(), 12, false), nullptr);  // length beyond room
    EXPECT_STREQ(small, "1.5");
    // No terminator lies within the four bytes, so the given size is the only bound on a search
    // for the end of the text.
    char unterminated[4] = {'1', '2', '3', '4'};
    EXPECT_EQ(amt_format_text(unterminated, sizeof unterminated, edit.data(), 2, false), nullptr);
    EXPECT_EQ(amt_format_text(nullptr, 10, edit.data(), 5, false), nullptr);
    char text[8] = "1";
    EXPECT_EQ(amt_format_text(text, sizeof text, nullptr, 5, false), nullptr);
}

// The result is a plain number with a sign only in front and '.' as its point, or an empty text
// when the input holds no digit.
struct StripCase {
    const char* what;
    const char* text;
    const char* result;
};

// In "  $ 0,012.5 " the blanks, the dollar sign and the comma are dropped, then the leading zeros,
// which leaves 12.5. One zero is kept when nothing else stands before the point, as in 0.50 and
// 000. A sign counts only before the first digit, so 1-2 becomes 12, and after the first point
// further ones are dropped while their digits stay, so 1.2.3 becomes 1.23.
const StripCase kStripDollarCases[] = {
    {"currency and separator", "$1,234.50", "1234.50"},
    {"zero before the point", "0.50", "0.50"},
    {"only zeros", "000", "0"},
    {"negative zero", "-0", "0"},
    {"sign and blank", "- 12", "-12"},
    {"sign in the middle", "1-2", "12"},
    {"no digit", "abc", ""},
    {"a sign alone", "-", ""},
    {"the point alone", ".", ""},
    {"second point dropped", "1.2.3", "1.23"},
    {"leading zeros, fill and blanks", "  $ 0,012.5 ", "12.5"},
    {"zeros after the point", "10.05", "10.05"},
};

TEST_F(AmountTest, StripsByAnEdit) {
    const Edit edit = make_edit(kDollars);
    for (const StripCase& c : kStripDollarCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(strip(c.text, edit.data()), c.result);
    }
}

// With placement 'm' the currency text marks the decimal point, so stripping has to turn EUR back
// into '.' instead of dropping it like other currency text.
TEST_F(AmountTest, StripsByTheCurrencyMarkerAndFallsBackToTheLocalePoint) {
    const Edit euros = make_edit({2, 2, 0, 'm', "EUR"});
    EXPECT_EQ(strip("12EUR50", euros.data()), "12.50");
    EXPECT_EQ(strip("1 2EUR5", euros.data()), "12.5");
    EXPECT_EQ(strip("12.50", euros.data()), "12.50");  // marker missing: the locale point

    // The locale point is not taken where it is the thousands separator.
    const Edit european = make_edit({2, 2, '.', 'l', "", 0, 0, ','});
    // Here the comma is the decimal character and the point only groups digits. Taking the point
    // as a fallback in the next text would read 1.234 as a little over one instead of 1234.
    EXPECT_EQ(strip("1.234,5", european.data()), "1234.5");
    EXPECT_EQ(strip("1.234", european.data()), "1234");

    // Nor when the application asks for the older decimal handling.
    const Edit comma = make_edit({2, 2, 0, 'l', "", 0, 0, ','});
    // The text holds no comma, the edit's decimal character, so the locale point is taken. With
    // the flag set the point is dropped as an ordinary character and the digits close up to 125.
    EXPECT_EQ(strip("12.5", comma.data()), "12.5");
    app_flag_set(APP_VEL4_DECIMAL_HANDLING, true);
    EXPECT_EQ(strip("12.5", comma.data()), "125");
}

// Without an edit the configured character alone decides which mark is the point, and other marks
// are dropped. The result has '.' whatever was configured: 1.234,5 gives 1234.5 once the comma is
// configured.
TEST_F(AmountTest, StripsWithoutAnEditByTheConfiguredCharacter) {
    EXPECT_EQ(strip("1,234.5", nullptr), "1234.5");
    configure_decimal(",");
    EXPECT_EQ(strip("1.234,5", nullptr), "1234.5");
    EXPECT_EQ(strip("12,5", nullptr), "12.5");
    EXPECT_EQ(fld_amount_strip(nullptr, nullptr), nullptr);
}

// The edit's own character comes first, then the configured one, then the default point. The
// semicolon differs from both other characters in this test, so the last two checks show clearly
// where it came from.
TEST_F(AmountTest, DecimalCharacterOfAnEdit) {
    EXPECT_EQ(amt_decimal_char(nullptr), '.');
    const Edit comma = make_edit({2, 2, 0, 'l', "", 0, 0, ','});
    EXPECT_EQ(amt_decimal_char(comma.data()), ',');
    configure_decimal(";");
    EXPECT_EQ(amt_decimal_char(nullptr), ';');
    // The temporary edit lives until the end of the full expression, so the pointer from data() is
    // valid for the whole call.
    EXPECT_EQ(amt_decimal_char(make_edit({}).data()), ';');
}

// The expected fields are checked for failing messages too, because a load that returns -1 still
// leaves definite values in the edit.
struct NumberedCase {
    const char* what;
    const char* message;  // null: no text
    int result;
    char decimal;
    int minimum, maximum;
    char separator, placement;
    const char* currency;
};

// A message is read by position: decimal character, minimum, maximum, separator, placement, then
// the currency. A blank in the first position stands for the default character, 'b' for a real
// blank and 'n' for no separator. Reading stops at the first bad position: " 2xnl" has stored the
// minimum 2 when it meets 'x', so the maximum keeps its default 9 and the result is -1. A text
// that merely ends early, such as ",", succeeds with defaults for the rest.
const NumberedCase kNumberedCases[] = {
    {"dollars", " 22,l$", 0, '.', 2, 2, ',', 'l', "$"},
    {"blanks for 'b'", "b09br", 0, ' ', 0, 9, ' ', 'r', ""},
    {"no separator", " 44nm", 0, '.', 4, 4, 0, 'm', ""},
    {"currency cut to five", " 22nlEURO12", 0, '.', 2, 2, 0, 'l', "EURO1"},
    {"short text keeps the defaults", ",", 0, ',', 0, 9, 0, 'l', ""},
    {"minimum not a digit", " a2nl", -1, '.', 0, 9, 0, 'l', ""},
    {"maximum not a digit", " 2xnl", -1, '.', 2, 9, 0, 'l', ""},
    {"bad placement", " 22nq", -1, '.', 2, 2, 0, 'l', ""},
    {"no message", nullptr, -1, '.', 0, 9, 0, 'l', ""},
    {"an empty message", "", -1, '.', 0, 9, 0, 'l', ""},
};

TEST_F(AmountTest, LoadsNumberedFormats) {
    for (const NumberedCase& c : kNumberedCases) {
        SCOPED_TRACE(c.what);
        // The number in the edit is one higher than the message offset: 4 in AMT_NUMBERED reads
        // SM_0DEF_CURR + 3.
        sm_msg_set(SM_0DEF_CURR + 3, c.message);
        // The edit starts with values that differ from the expected ones, so a field the load
        // forgets to set shows up. Fill and rounding are not part of the message and have to
        // survive.
        Edit edit = make_edit({7, 7, 'x', 'r', "ABC", 'E', '*'});
        edit[AMT_NUMBERED] = 4;
        EXPECT_EQ(fld_amount_edit_load(edit.data()), c.result);
        EXPECT_EQ(edit[AMT_FILL], '*');
        EXPECT_EQ(edit[AMT_ROUNDING], 'E');
        EXPECT_EQ(edit[AMT_DECIMAL], static_cast<unsigned char>(c.decimal));
        EXPECT_EQ(edit[AMT_MIN_PLACES], c.minimum);
        EXPECT_EQ(edit[AMT_MAX_PLACES], c.maximum);
        EXPECT_EQ(edit[AMT_SEPARATOR], static_cast<unsigned char>(c.separator));
        EXPECT_EQ(edit[AMT_PLACEMENT], static_cast<unsigned char>(c.placement));
        EXPECT_STREQ(reinterpret_cast<const char*>(&edit[AMT_CURRENCY]), c.currency);
    }
}

TEST_F(AmountTest, NumberedFormatFillsABlankFillAndFormats) {
    sm_msg_set(SM_0DEF_CURR + 4, " 22,l$");
    Edit edit{};
    // Apart from the number the edit is all zeros, so places, separator and currency in the
    // formatted result can only come from the message. A zero fill is turned into a blank by the
    // load.
    edit[AMT_NUMBERED] = 5;
    ASSERT_EQ(fld_amount_edit_load(edit.data()), 0);
    EXPECT_EQ(edit[AMT_FILL], ' ');
    EXPECT_EQ(format(edit, "1234.5", 12), "   $1,234.50");

    // Byte 0 outside 1..10 names no format: nothing changes.
    for (unsigned char n : {0, 11}) {
        Edit plain = make_edit({3, 3});
        plain[AMT_NUMBERED] = n;
        // std::array compares element by element, so one comparison against this copy covers every
        // byte of the edit.
        const Edit before = plain;
        EXPECT_EQ(fld_amount_edit_load(plain.data()), 0);
        EXPECT_EQ(plain, before);
    }
}

// The text is stripped by the edit and formatted again, so a bare number and an already formatted
// amount such as $1,234.5 end in the same layout. The input is left alone and the result goes to a
// buffer of the caller's.
TEST_F(AmountTest, ReformatsANumberTextForAField) {
    char out[AMT_WORK_SIZE];
    const Edit dollars = make_edit(kDollars);
    EXPECT_EQ(amt_reformat("1234.5", dollars.data(), 12, false, out, sizeof out), 0);
    EXPECT_STREQ(out, "   $1,234.50");
    EXPECT_EQ(amt_reformat("$1,234.5", dollars.data(), 12, true, out, sizeof out), 0);
    EXPECT_STREQ(out, "$1,234.50   ");
    // Too long for the field: the field receives the plain number.
    EXPECT_EQ(amt_reformat("123456789", dollars.data(), 8, false, out, sizeof out), -2);
    EXPECT_STREQ(out, "123456789");

    // An edit whose separator is the locale point loses the caller's point when
    // stripping; the caller's point then counts as the configured one.
    const Edit european = make_edit({2, 2, '.', 'l', "", 0, 0, ','});
    // Stripped by this edit alone, 1234.5 would lose its point and come out as 12345, ten times
    // the amount.
    EXPECT_EQ(amt_reformat("1234.5", european.data(), 10, false, out, sizeof out), 0);
    EXPECT_STREQ(out, "  1.234,50");

    // The nine-digit plain number is cut to the four characters that leave room for the
    // terminator, and the result stays -2.
    char small[5];
    EXPECT_EQ(amt_reformat("123456789", dollars.data(), 8, false, small, sizeof small), -2);
    EXPECT_STREQ(small, "1234");
}

TEST_F(AmountTest, PlainNumbersTakeTheConfiguredCharacter) {
    // The point is replaced in place, so the text has to be a writable array. One character takes
    // the place of another and the length does not change.
    char text[] = "12.5";
    amt_plain_decimal(text);
    EXPECT_STREQ(text, "12.5");
    configure_decimal(",");
    amt_plain_decimal(text);
    EXPECT_STREQ(text, "12,5");
}

// The places count when the format is null or refused, or when a %t format names no places of its
// own. A usable printf format ignores them.
struct DoubleCase {
    const char* what;
    double value;
    const char* format;
    int places;
    const char* text;
};

// A %t format cuts digits, so 3.9999 with two places is 3.99, whereas the general form rounds half
// up and turns 0.999 into 1.00. In "%t2.4" the width 2 is smaller than the four places and no
// padding is done. The sum 0.1 + 0.2 differs from 0.3 only beyond the fifteenth significant digit
// and so prints as 0.3. A refused format falls back to the places, here the variable ones, which
// give 2.5.
const DoubleCase kDoubleCases[] = {
    {"%t truncates and right-justifies", 3.14159, "%t8.2", 0, "    3.14"},
    {"%t never rounds", 3.9999, "%t6.2", 0, "  3.99"},
    {"%t three places", 3.14159, "%t8.3", 0, "   3.141"},
    {"%t whole number in its width", 2.0, "%t8.2", 0, "    2.00"},
    {"%t width below places is dropped", 3.14159, "%t2.4", 0, "3.1415"},
    {"%t places from the argument", 3.14159, "%t8", 1, "     3.1"},
    {"variable places drop zeros", 2.50, nullptr, PLACES_VARIABLE, "2.5"},
    {"variable places, whole number", 3.0, nullptr, PLACES_VARIABLE, "3"},
    {"1e20 written out", 1e20, nullptr, PLACES_VARIABLE, "100000000000000000000"},
    {"1e20 with places", 1e20, nullptr, 2, "100000000000000000000.00"},
    {"small exponent written out", 1.5e-5, nullptr, PLACES_VARIABLE, "0.000015"},
    {"half up", -1234.5678, nullptr, 2, "-1234.57"},
    {"carry into the integer", 0.999, nullptr, 2, "1.00"},
    {"carry adds a digit", -9.999, nullptr, 2, "-10.00"},
    {"whole number with places", 2.0, nullptr, 2, "2.00"},
    {"no places", 2.6, nullptr, 0, "3"},
    {"fifteen significant digits", 0.1 + 0.2, nullptr, PLACES_VARIABLE, "0.3"},
    {"large whole number", 3e9, nullptr, PLACES_VARIABLE, "3000000000"},
    {"printf format", 3.14159, "%.2f", 0, "3.14"},
    {"printf format with width", 1.5, "%5.1f", 0, "  1.5"},
    {"printf format with text", 1.5, "= %g %%", 0, "= 1.5 %"},
    {"refused format: string", 2.5, "%s", PLACES_VARIABLE, "2.5"},
    {"refused format: integer", 2.5, "%d", PLACES_VARIABLE, "2.5"},
    {"refused format: store count", 2.5, "%n", PLACES_VARIABLE, "2.5"},
    {"refused format: two conversions", 2.5, "%f%f", PLACES_VARIABLE, "2.5"},
};

TEST_F(AmountTest, FormatsDoubles) {
    for (const DoubleCase& c : kDoubleCases) {
        SCOPED_TRACE(c.what);
        const char* text = fld_double_format(c.value, c.format, c.places, 0, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
    }
}

// A plain fixed format ("%10.2f") gives what snprintf prints with it, to the
// last byte: ties of exact binary values, carries, negatives and negative
// zero, widths too small, no places, many places, and the largest doubles.
TEST_F(AmountTest, FixedFormatsPrintAsPrintfDoes) {
    // The values mix exact binary ties such as 0.125 and 2.5 with decimal fractions that have no
    // exact double, such as 1.005 and 2.675. Rounding their short decimal text would give other
    // digits than printf does.
    const double kValues[] = {0.0,      -0.0,     0.125,       0.375,     2.5,        3.5,     -2.5,
                              0.005,    1.005,    46.7142857142857, -1234.5678, 9.995, 99.999,   0.1 + 0.2,
                              1e-7,     -1e-7,    123456789.123, 1e15 + 0.5, 1e22,     1e300,   -1.7976931348623157e308,
                              5e-324,   4.35,     2.675,       1.0 / 3.0};
    const char* const kFormats[] = {"%f",     "%.f",   "%.0f",  "%.2f",   "%10.2f",  "%3.2f",
                                    "%1.0f",  "%8.3f", "%.15f", "%20.17f", "%999.999f", "%5f"};
    for (const char* format : kFormats) {
        for (const double value : kValues) {
            SCOPED_TRACE(std::string(format) + " of " + std::to_string(value));
            // The array is one byte larger than AMT_DOUBLE_TEXT_MAX, so snprintf cuts a long
            // result, such as one of "%999.999f", at the same length as the formatter and the two
            // texts can still be compared.
            std::array<char, AMT_DOUBLE_TEXT_MAX + 1> printed{};
            std::snprintf(printed.data(), printed.size(), format, value);
            EXPECT_STREQ(fld_double_format(value, format, 0, 0, nullptr), printed.data());
        }
    }
    // With the configured decimal character in place of the point.
    configure_decimal(",");
    // -0.125 is an exact tie and goes to the even digit, -0.12. That takes five characters, so the
    // width of 8 adds three blanks, and the comma replaces the point without changing the width.
    EXPECT_STREQ(fld_double_format(-0.125, "%8.2f", 0, 0, nullptr), "   -0,12");
}

TEST_F(AmountTest, DoublesWithAnEditAndTheConfiguredCharacter) {
    const Edit four = make_edit({0, 4});
    // Without force the edit leaves the decimals alone; with force they are raised
    // to the edit's maximum.
    EXPECT_STREQ(fld_double_format(3.14159, nullptr, 2, 0, four.data()), "3.14159");
    // The two places given are fewer than the edit's maximum of four, so four are used and 3.14159
    // rounds to 3.1416. The %t call below also gets four places but truncates to 3.1415.
    EXPECT_STREQ(fld_double_format(3.14159, nullptr, 2, 1, four.data()), "3.1416");
    // An edit makes "%t" ignore its width.
    EXPECT_STREQ(fld_double_format(3.14159, "%t8.2", 2, 1, four.data()), "3.1415");

    configure_decimal(",");
    EXPECT_STREQ(fld_double_format(2.0, nullptr, 2, 0, nullptr), "2,00");
    EXPECT_STREQ(fld_double_format(2.5, nullptr, PLACES_VARIABLE, 0, nullptr), "2,5");
    // The double nearest to 0.995 lies slightly below it, yet the general form gives 1,00 because
    // it rounds the decimal text half up. The printf format on the next line follows the other
    // path and has its point replaced as well.
    EXPECT_STREQ(fld_double_format(0.995, nullptr, 2, 0, nullptr), "1,00");
    EXPECT_STREQ(fld_double_format(3.14159, "%.2f", 0, 0, nullptr), "3,14");
}

TEST_F(AmountTest, DoublesThatAreNotNumbersAndHugeOnes) {
    EXPECT_STREQ(fld_double_format(std::numeric_limits<double>::infinity(), nullptr, 2, 0, nullptr), "inf");
    EXPECT_STREQ(fld_double_format(-std::numeric_limits<double>::infinity(), nullptr, 2, 0, nullptr), "-inf");
    // 1e300 has 301 integer digits, and a point and 255 decimals would follow. The text is cut at
    // AMT_DOUBLE_TEXT_MAX and keeps its leading digits.
    const std::string huge = fld_double_format(1e300, nullptr, 255, 0, nullptr);
    EXPECT_EQ(huge.size(), AMT_DOUBLE_TEXT_MAX);
    EXPECT_EQ(huge.substr(0, 4), "1000");
    const std::string wide = fld_double_format(1e300, "%300.200f", 0, 0, nullptr);
    EXPECT_EQ(wide.size(), AMT_DOUBLE_TEXT_MAX);
}

// The double is first written as text and then laid out by the edit. The return value tells
// whether the layout fitted the field; the output buffer receives a text in either case.
TEST_F(AmountTest, DoublesForAFieldWithAnAmountEdit) {
    char out[AMT_WORK_SIZE];
    const Edit dollars = make_edit(kDollars);
    EXPECT_EQ(amt_double_for_field(1234.5, nullptr, 2, 0, dollars.data(), 12, false, out, sizeof out), 0);
    EXPECT_STREQ(out, "   $1,234.50");
    // The edit's rounding decides, not the places: truncation, then half up.
    EXPECT_EQ(amt_double_for_field(-0.456, nullptr, 2, 0, dollars.data(), 8, true, out, sizeof out), 0);
    EXPECT_STREQ(out, "$-0.45  ");
    const Edit rounding = make_edit({2, 2, ',', 'l', "$", '.'});
    EXPECT_EQ(amt_double_for_field(-0.456, nullptr, 2, 0, rounding.data(), 8, true, out, sizeof out), 0);
    EXPECT_STREQ(out, "$-0.46  ");
    // Too long for the field: the plain text, and the no-fit result.
    EXPECT_EQ(amt_double_for_field(123456.0, nullptr, 2, 0, dollars.data(), 6, false, out, sizeof out),
              AMT_DOUBLE_NO_FIT);
    EXPECT_STREQ(out, "123456.00");
    // A text that is not a number is left to the field as it is.
    EXPECT_EQ(amt_double_for_field(std::nan(""), nullptr, 2, 0, dollars.data(), 6, false, out, sizeof out), 0);
    // C libraries differ in how they print a NaN, for instance with a sign, so only the letters
    // are looked for.
    EXPECT_EQ(std::string(out).find("nan") != std::string::npos, true);
    // Without an edit the double's own text.
    EXPECT_EQ(amt_double_for_field(2.5, "%t6.2", 2, 0, nullptr, 6, false, out, sizeof out), 0);
    EXPECT_STREQ(out, "  2.50");
}

struct PrintfCase {
    const char* format;
    bool ok;
};

// A format passes when it takes at most one argument and that argument is a double; %% and plain
// text take none. A '*' would take an int as well, L would read a long double, and a second
// conversion would read an argument that was not passed. Widths and precisions of four digits are
// refused, while 999 is still in use in the fixed-format test above.
const PrintfCase kPrintfCases[] = {
    {"%f", true},        {"%.2f", true},   {"%-10.3e", true}, {"%+G", true},    {"%#g", true},
    {"%lf", true},       {"%%", true},     {"plain", true},   {"%E%%", true},   {"%s", false},
    {"%d", false},       {"%n", false},    {"%x", false},     {"%*f", false},   {"%.*f", false},
    {"%f%f", false},     {"%Lf", false},   {"%hf", false},    {"%1000f", false}, {"%.1000f", false},
    {"%", false},        {"%5", false},    {"%llf", false},   {"%1$f", false},
};

TEST_F(AmountTest, ChecksPrintfFormatsForOneDouble) {
    for (const PrintfCase& c : kPrintfCases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(amt_printf_format_ok(c.format), c.ok);
    }
    EXPECT_FALSE(amt_printf_format_ok(nullptr));
}

// The rest is what the cursor points at after the call, behind the number and the blanks that
// follow it.
struct ScanCase {
    const char* text;
    double value;
    const char* rest;
};

// "12.5 rest" gives 12.5 and leaves the cursor on the r, since the blank is skipped too. Exponents
// are not read: 1e5 gives 1 and leaves e5.
const ScanCase kScanCases[] = {
    {"12.5 rest", 12.5, "rest"}, {"+7", 7.0, ""},       {"-3.25", -3.25, ""}, {".5x", 0.5, "x"},
    {"5.", 5.0, ""},             {"abc", 0.0, "abc"},   {"-", 0.0, ""},       {" 4", 0.0, "4"},
    {"1e5", 1.0, "e5"},          {"7\t\t8", 7.0, "8"},
    // Without digits the sign, the point and the blanks after them are still passed.
    {"- x", 0.0, "x"},           {". 5", 0.0, "5"},     {"+.", 0.0, ""},
};

TEST_F(AmountTest, ScansNumbers) {
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.text);
        // The scanner moves this copy of the pointer, so the table entry keeps its start.
        const char* cursor = c.text;
        EXPECT_DOUBLE_EQ(txt_scan_double(&cursor), c.value);
        EXPECT_STREQ(cursor, c.rest);
    }
    configure_decimal(",");
    const char* cursor = "-3,25;";
    EXPECT_DOUBLE_EQ(txt_scan_double(&cursor), -3.25);
    EXPECT_STREQ(cursor, ";");

    // Four hundred nines exceed the range of a double. The check asks only for a very large value
    // and for a cursor that has passed all the digits, so the scan may not stop where the value
    // gets too large.
    const std::string digits(400, '9');
    cursor = digits.c_str();
    EXPECT_GT(txt_scan_double(&cursor), 1e254);
    EXPECT_STREQ(cursor, "");
    // A null cursor address gives zero, with nothing to advance.
    EXPECT_EQ(txt_scan_double(nullptr), 0.0);
}

}  // namespace
