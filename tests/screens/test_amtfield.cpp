// Amounts and doubles in fields: every addressing variant of the amount,
// strip and double families reaches the same occurrence; amounts are laid out
// by the field's edit (justification, fill, numbered formats, overflow) and
// stripped back; doubles are put with the places of the option, the field's
// type and a scale's parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/msgtable.h"
#include "screens/amount.h"
#include "screens/amtfield.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "sm_amount.h"
#include "sm_field.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// The attribute number under which the builder stores a scale's parameter record for
// scale_decimals to find.
constexpr int kAttrScale = 14;

// Field numbers of the form below.
constexpr int kPlain = 1;      // 24 columns, no amount edit
// Each array element has a field number of its own, so the array takes 2, 3 and 4 and the next
// field is 5. These constants depend on the order of the calls in form(): a field inserted there
// renumbers everything behind it.
constexpr int kMoney = 2;      // 2-4: an array of three, dollars, right-justified by the edit
constexpr int kLeft = 5;       // dollars, left-justified by the edit, filled with '*'
// The two labels have edits that contradict their protection bit, so the result shows which of the
// two decides the justification.
constexpr int kLabelRight = 6; // dynamic label with RTJUST; its edit asks for the left
constexpr int kLabelLeft = 7;  // dynamic label without RTJUST; its edit asks for the right
// The edit stores the format number plus one, because zero means no numbered format. Format 0 is
// therefore written as 1 and read from SM_0DEF_CURR itself.
constexpr int kNumbered = 8;   // amount edit of numbered format 0
constexpr int kSmall = 9;      // 7 columns, dollars
// The FTYPE byte holds the precision in its upper four bits and the type in the lower four: 0x28
// is precision 2 with type 8, and 0x32 is precision 3 with type 2.
constexpr int kTyped = 10;     // FTYPE type 8 with precision 2
constexpr int kCharType = 11;  // FTYPE type 2 with precision 3
constexpr int kScale = 12;     // horizontal scale with 3 decimals
constexpr int kTypedMoney = 13;  // FTYPE precision 1 and a dollar edit of 2 places

// The edits in form() name these members with designated initialisers, which have to follow the
// order of declaration.
struct AmountEditSpec {
    bool left = false;
    char fill = 0;
    int numbered = 0;
    int minimum = 2;
    int maximum = 2;
    const char* currency = "$";
};

std::vector<uint8_t> amount_edit(const AmountEditSpec& s) {
    std::vector<uint8_t> edit(AMT_EDIT_SIZE, 0);
    edit[AMT_NUMBERED] = static_cast<uint8_t>(s.numbered);
    edit[AMT_FILL] = static_cast<uint8_t>(s.fill);
    edit[AMT_LEFT_JUSTIFY] = s.left ? 1 : 0;
    // Rounding is half up and the decimal character is set outright, so a changed SM_DECIMAL does
    // not alter the amounts of fields that use these edits directly.
    edit[AMT_ROUNDING] = '.';
    edit[AMT_DECIMAL] = '.';
    edit[AMT_MIN_PLACES] = static_cast<uint8_t>(s.minimum);
    edit[AMT_MAX_PLACES] = static_cast<uint8_t>(s.maximum);
    edit[AMT_SEPARATOR] = ',';
    edit[AMT_PLACEMENT] = 'l';
    std::strncpy(reinterpret_cast<char*>(&edit[AMT_CURRENCY]), s.currency, AMT_CURRENCY_MAX);
    return edit;
}

// The data of a 12-byte scale parameter record with that many decimals.
std::vector<uint8_t> scale_params(int decimals) {
    // Ten data bytes make the newer form of the record, with the number of decimals as a binary
    // value at index 8.
    std::vector<uint8_t> data(10, 0);
    data[8] = static_cast<uint8_t>(decimals);
    return data;
}

// Widget, protection and attribute calls apply to the field named last before them, so each has to
// stay in the chain of its own field.
ScreenBuilder form() {
    ScreenBuilder b("amounts");
    b.field("plain", 1, 1, 24)
        .field("money", 2, 1, 12).array(3).attr_bytes(ATTR_CURRED, amount_edit({}))
        .field("left", 5, 1, 12).attr_bytes(ATTR_CURRED, amount_edit({.left = true, .fill = '*'}))
        .field("label_right", 6, 1, 12).widget(WT_DYNAMIC_LABEL).protect(PROT_RTJUST)
        .attr_bytes(ATTR_CURRED, amount_edit({.left = true}))
        .field("label_left", 7, 1, 12).widget(WT_DYNAMIC_LABEL).attr_bytes(ATTR_CURRED, amount_edit({}))
        .field("numbered", 8, 1, 12).attr_bytes(ATTR_CURRED, amount_edit({.numbered = 1}))
        .field("small", 9, 1, 7).attr_bytes(ATTR_CURRED, amount_edit({}))
        .field("typed", 10, 1, 10).attr_bytes(ATTR_FTYPE, {0x28})
        .field("chartype", 11, 1, 10).attr_bytes(ATTR_FTYPE, {0x32})
        .field("scale", 12, 1, 8).widget(WT_HSCALE).attr_bytes(kAttrScale, scale_params(3))
        .field("typed_money", 13, 1, 12).attr_bytes(ATTR_FTYPE, {0x18}).attr_bytes(ATTR_CURRED, amount_edit({}));
    return b;
}

// The whole stored text of a field number, blanks included.
std::string raw(int field_number) {
    ElementRecord* e = scr_element_of(scr_current(), field_number);
    // The length comes from the field and not from a terminator, so trailing blanks and fill
    // characters are part of the comparison.
    return std::string(e->text, static_cast<size_t>(fld_display_length(e->field)));
}

std::string padded(const std::string& text, int length, bool right = false) {
    // The text may not be longer than the length: the subtraction is unsigned and would wrap to a
    // huge count.
    const std::string blanks(static_cast<size_t>(length) - text.size(), ' ');
    return right ? blanks + text : text + blanks;
}

class AmountFieldTest : public ::testing::Test {
protected:
    // The form is built anew for each test and pushed as the current screen, which the sm_ calls
    // and raw() work on.
    void SetUp() override {
        reset();
        stack_.push(form().build());
    }
    void TearDown() override { reset(); }
    static void reset() {
        msg_overrides_clear();
        // The decimal character is set after the overrides are cleared, and the places option goes
        // back to its default, since neither belongs to the screen and both would carry over into
        // the next test.
        sm_msg_set(SM_DECIMAL, nullptr);
        opt_set_direct(DECIMAL_PLACES, opt_default(DECIMAL_PLACES));
    }
    StackedScreens stack_;
};

// ---- Addressing variants ------------------------------------------------------------

// One way of naming occurrence 2 of "money" (field number 3) in each family.
struct Variant {
    // One entry holds the three calls of one addressing style behind the same signatures, so a
    // single loop can run every style through the same checks.
    const char* what;
    std::function<int(const char*)> amt_format;
    std::function<char*(char*)> strip;
    std::function<int(double)> dtofield;
};

// Field number 3, occurrence 2 counted from field 2, the name money[2] and the name money with the
// number 2 all mean the middle element of the array.
const Variant kVariants[] = {
    {"plain", [](const char* t) { return sm_amt_format(3, t); }, [](char* t) { return sm_strip_amt_ptr(3, t); },
     [](double v) { return sm_dtofield(3, v, nullptr); }},
    {"_o_", [](const char* t) { return sm_o_amt_format(2, 2, t); },
     [](char* t) { return sm_o_strip_amt_ptr(2, 2, t); }, [](double v) { return sm_o_dtofield(2, 2, v, nullptr); }},
    {"_n_", [](const char* t) { return sm_n_amt_format("money[2]", t); },
     [](char* t) { return sm_n_strip_amt_ptr("money[2]", t); },
     [](double v) { return sm_n_dtofield("money[2]", v, nullptr); }},
    {"_e_", [](const char* t) { return sm_e_amt_format("money", 2, t); },
     [](char* t) { return sm_e_strip_amt_ptr("money", 2, t); },
     [](double v) { return sm_e_dtofield("money", 2, v, nullptr); }},
    {"_i_", [](const char* t) { return sm_i_amt_format("money", 2, t); },
     [](char* t) { return sm_i_strip_amt_ptr("money", 2, t); },
     [](double v) { return sm_i_dtofield("money", 2, v, nullptr); }},
};

// The amount has nine characters, so in twelve columns it stands behind three blanks.
const std::string kAmountDollars = padded("$1,234.50", 12, true);

TEST_F(AmountFieldTest, EveryVariantFormatsTheSameOccurrence) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.what);
        // All three elements are cleared for each variant; otherwise the amount left by the
        // variant before would hide a call that stores nothing.
        for (int n = 2; n <= 4; ++n) ASSERT_EQ(sm_putfield(n, ""), 0);
        EXPECT_EQ(v.amt_format("1234.5"), 0);
        EXPECT_EQ(raw(3), kAmountDollars);
        // Blank neighbours rule out an occurrence counted one too low or too high, and a write
        // that spills into the next element.
        EXPECT_EQ(raw(2), std::string(12, ' '));
        EXPECT_EQ(raw(4), std::string(12, ' '));
    }
}

TEST_F(AmountFieldTest, EveryVariantPutsTheDoubleIntoTheSameOccurrence) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.what);
        for (int n = 2; n <= 4; ++n) ASSERT_EQ(sm_putfield(n, ""), 0);
        // No format is passed, so the double takes its general form and the field's edit supplies
        // the second decimal, the comma and the dollar sign. The field ends up the same as after
        // formatting the text 1234.5.
        EXPECT_EQ(v.dtofield(1234.5), 0);
        EXPECT_EQ(raw(3), kAmountDollars);
        EXPECT_EQ(raw(2), std::string(12, ' '));
        EXPECT_EQ(raw(4), std::string(12, ' '));
    }
}

TEST_F(AmountFieldTest, EveryVariantStripsTheSameOccurrence) {
    // The neighbours hold other amounts, so a strip that reaches the wrong occurrence returns a
    // visibly different number.
    ASSERT_EQ(sm_putfield(2, "$1.00"), 0);
    ASSERT_EQ(sm_putfield(3, "$1,234.50"), 0);
    ASSERT_EQ(sm_putfield(4, "$3.00"), 0);
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.what);
        // A null text asks for the field's own content, stripped into a copy.
        const char* copy = v.strip(nullptr);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, "1234.50");
        // A text of the caller's is stripped in place by the same edit.
        char text[] = "$9,876.05";
        // The returned pointer is the caller's own, which shows that no separate buffer is used in
        // this form.
        EXPECT_EQ(v.strip(text), text);
        EXPECT_STREQ(text, "9876.05");
    }
}

// Field 99 lies beyond the form, occurrence 4 beyond the array of three, and the other calls pass
// an unknown name or null. Calls that return a number give -1 and those that return a text give
// null.
TEST_F(AmountFieldTest, ItemsThatDoNotResolve) {
    char text[] = "$1.00";
    EXPECT_EQ(sm_amt_format(99, "1"), -1);
    EXPECT_EQ(sm_o_amt_format(2, 4, "1"), -1);
    EXPECT_EQ(sm_n_amt_format("nosuch", "1"), -1);
    EXPECT_EQ(sm_n_amt_format(nullptr, "1"), -1);
    EXPECT_EQ(sm_e_amt_format("money", 4, "1"), -1);
    EXPECT_EQ(sm_i_amt_format("nosuch", 1, "1"), -1);
    EXPECT_EQ(sm_strip_amt_ptr(99, text), nullptr);
    EXPECT_EQ(sm_o_strip_amt_ptr(2, 4, nullptr), nullptr);
    EXPECT_EQ(sm_n_strip_amt_ptr("nosuch", text), nullptr);
    EXPECT_EQ(sm_e_strip_amt_ptr(nullptr, 1, text), nullptr);
    EXPECT_EQ(sm_i_strip_amt_ptr("nosuch", 1, nullptr), nullptr);
    // The same text was passed to several failing strip calls and still has its dollar sign, so
    // the item is resolved before the text is touched.
    EXPECT_STREQ(text, "$1.00");
    EXPECT_EQ(sm_dtofield(99, 1.0, nullptr), -1);
    EXPECT_EQ(sm_o_dtofield(2, 4, 1.0, nullptr), -1);
    EXPECT_EQ(sm_n_dtofield("nosuch", 1.0, nullptr), -1);
    EXPECT_EQ(sm_e_dtofield("money", 4, 1.0, nullptr), -1);
    EXPECT_EQ(sm_i_dtofield(nullptr, 1, 1.0, nullptr), -1);
    EXPECT_EQ(fld_ref_amount_format(nullptr, "1"), -1);
    EXPECT_EQ(fld_ref_amount_strip(nullptr, text), nullptr);
    EXPECT_EQ(fld_ref_put_double(nullptr, 1.0, nullptr), -1);
}

// ---- Amounts by the field's edit ------------------------------------------------------

struct AmountCase {
    const char* what;
    int field;
    const char* text;
    int want;
    std::string want_raw;
};

// In the seven columns of kSmall the amount $1,234.50 would need nine, so the plain 1234.5 is
// stored with one blank behind it and the result is -2. With the '*' fill $12.00 leaves six of
// twelve columns, and all six become stars. For the labels the protection bit alone decides the
// side.
const AmountCase kAmounts[] = {
    {"right-justified by the edit", kMoney, "1234.5", 0, padded("$1,234.50", 12, true)},
    {"left-justified by the edit, with its fill", kLeft, "12", 0, "$12.00******"},
    {"a formatted text is reformatted", kMoney, "$ 1,234.5", 0, padded("$1,234.50", 12, true)},
    {"rounded by the edit", kMoney, "0.125", 0, padded("$0.13", 12, true)},
    {"a negative amount", kMoney, "-7", 0, padded("$-7.00", 12, true)},
    {"a widget's RTJUST wins over the edit", kLabelRight, "5", 0, padded("$5.00", 12, true)},
    {"a widget without RTJUST stands left", kLabelLeft, "5", 0, padded("$5.00", 12)},
    {"too long for the field: the plain number", kSmall, "1234.5", -2, padded("1234.5", 7)},
    {"without an edit the number as it is", kPlain, "12.5", 0, padded("12.5", 24)},
    {"an empty text clears", kMoney, "", 0, std::string(12, ' ')},
};

TEST_F(AmountFieldTest, AmountsAreLaidOutByTheFieldsEdit) {
    for (const AmountCase& c : kAmounts) {
        SCOPED_TRACE(c.what);
        // The x replaces what an earlier row left, so a call that stores nothing cannot pass on
        // old content. It also gives the clearing case something to clear.
        ASSERT_EQ(sm_putfield(c.field, "x"), 0);
        EXPECT_EQ(sm_amt_format(c.field, c.text), c.want);
        EXPECT_EQ(raw(c.field), c.want_raw);
    }
}

TEST_F(AmountFieldTest, NumberedFormatComesFromItsMessage) {
    // Read by position this is '.' as the point, at least 1 and at most 3 places, a blank between
    // thousands, and USD behind the number. 1234.5 becomes 1 234.5USD, ten characters with two
    // blanks in front. Stripping below looks up the same message.
    ASSERT_EQ(sm_msg_set(SM_0DEF_CURR, ".13 rUSD"), 0);
    EXPECT_EQ(sm_amt_format(kNumbered, "1234.5"), 0);
    EXPECT_EQ(raw(kNumbered), padded("1 234.5USD", 12, true));
    char text[] = "9 876.5USD";
    EXPECT_STREQ(sm_strip_amt_ptr(kNumbered, text), "9876.5");
}

TEST_F(AmountFieldTest, ConfiguredDecimalCharacterWithoutAnEdit) {
    ASSERT_EQ(sm_msg_set(SM_DECIMAL, ","), 0);
    // The configured comma goes into the field only. The text is constant, so the conversion has
    // to be done on a copy.
    const char text[] = "12.5";
    EXPECT_EQ(sm_amt_format(kPlain, text), 0);
    EXPECT_EQ(raw(kPlain), padded("12,5", 24));
    EXPECT_STREQ(text, "12.5");
    // Stripped back the configured character becomes the point a number is read by.
    EXPECT_STREQ(sm_strip_amt_ptr(kPlain, nullptr), "12.5");
    EXPECT_DOUBLE_EQ(sm_dblval(kPlain), 12.5);
}

TEST_F(AmountFieldTest, FormattedAmountsStripBackToTheirNumbers) {
    const struct {
        const char* what;
        int field;
        const char* text;
        const char* want;
    } cases[] = {
        {"right-justified dollars", kMoney, "1234.5", "1234.50"},
        {"left-justified with fill", kLeft, "42", "42.00"},
        {"a negative amount", kMoney, "-0.5", "-0.50"},
        {"a numbered format", kNumbered, "7", "7"},
    };
    // With no minimum of places and no currency the 7 stays 7 through the round trip, while the
    // dollar fields come back with two decimals. The message has to be set before the loop reaches
    // the numbered field.
    ASSERT_EQ(sm_msg_set(SM_0DEF_CURR, ".02 r"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_amt_format(c.field, c.text), 0);
        const char* stripped = sm_strip_amt_ptr(c.field, nullptr);
        ASSERT_NE(stripped, nullptr);
        EXPECT_STREQ(stripped, c.want);
    }
}

TEST_F(AmountFieldTest, FormattingInABufferForAnItem) {
    ItemRef ref;
    // Each resolved reference is released before the same variable is resolved again for the next
    // field.
    ASSERT_NE(fld_ref_resolve(&ref, nullptr, kLeft, 0, 0, REF_READ), nullptr);
    unsigned char edit[AMT_EDIT_SIZE];
    ASSERT_TRUE(fld_ref_amount_edit(&ref, edit));
    char buffer[AMT_WORK_SIZE] = "3.5";
    // Justification comes from the item and its edit, so no flag is passed. $3.50 takes five of
    // the twelve columns and seven stars follow.
    EXPECT_EQ(fld_amount_format(buffer, edit, &ref), buffer);
    EXPECT_STREQ(buffer, "$3.50*******");
    // The bare digits just fill the field, but the currency, the commas and two decimals no longer
    // fit. The result is null and the buffer keeps the digits, which a caller can then store as
    // the plain number.
    std::strcpy(buffer, "123456789012");
    EXPECT_EQ(fld_amount_format(buffer, edit, &ref), nullptr);
    EXPECT_STREQ(buffer, "123456789012");
    fld_ref_free(&ref, 0);

    ASSERT_NE(fld_ref_resolve(&ref, nullptr, kPlain, 0, 0, REF_READ), nullptr);
    // False means that the field has no amount edit, so the caller knows to treat it as plain
    // text.
    EXPECT_FALSE(fld_ref_amount_edit(&ref, edit));
    fld_ref_free(&ref, 0);
}

// ---- Doubles ----------------------------------------------------------------------------

struct AmountDoubleCase {
    const char* what;
    int field;
    double value;
    const char* format;
    int option_places;  // DECIMAL_PLACES; -1 the default
    int want;
    std::string want_raw;
};

// The typed field forces its two places even when the option says 4, so 1.0 is stored as 1.00. For
// the typed money field the forced single place would lose a digit of 2.25; it is raised to the
// edit's maximum of 2 first. The precision 3 of the character type is ignored, and the scale takes
// its 3 decimals from its own record.
const AmountDoubleCase kDoubles[] = {
    {"general form, variable places", kPlain, 2.5, nullptr, -1, 0, padded("2.5", 24)},
    {"a whole number", kPlain, 3.0, nullptr, -1, 0, padded("3", 24)},
    {"a large value written out", kPlain, 1e20, nullptr, -1, 0, padded("100000000000000000000", 24)},
    {"places from the option", kPlain, 2.5, nullptr, 2, 0, padded("2.50", 24)},
    {"the option rounds", kPlain, 2.675, nullptr, 1, 0, padded("2.7", 24)},
    {"a %t format truncates into its width", kPlain, 3.14159, "%t8.2", -1, 0, padded("    3.14", 24)},
    {"a printf format", kPlain, 2.0, "%.3f", -1, 0, padded("2.000", 24)},
    {"a format that is no double conversion is not used", kPlain, 2.5, "%s", -1, 0, padded("2.5", 24)},
    {"the field type's precision is forced", kTyped, 3.14159, nullptr, -1, 0, padded("3.14", 10)},
    {"the field type's precision wins over the option", kTyped, 1.0, nullptr, 4, 0, padded("1.00", 10)},
    {"a character type keeps the option", kCharType, 2.5, nullptr, -1, 0, padded("2.5", 10)},
    {"a scale's decimals", kScale, 2.5, nullptr, -1, 0, padded("2.500", 8)},
    {"laid out by the amount edit", kMoney, 1234.5, nullptr, -1, 0, padded("$1,234.50", 12, true)},
    {"the edit rounds the general form", kMoney, 0.125, nullptr, -1, 0, padded("$0.13", 12, true)},
    {"a forced precision is raised to the edit's maximum", kTypedMoney, 2.25, nullptr, -1, 0,
     padded("$2.25", 12, true)},
    {"an amount too long: the plain number", kSmall, 1234.5, nullptr, -1, AMT_DOUBLE_NO_FIT, padded("1234.5", 7)},
};

TEST_F(AmountFieldTest, DoublesArePutWithThePlacesRule) {
    for (const AmountDoubleCase& c : kDoubles) {
        SCOPED_TRACE(c.what);
        // The option is set for each row, the default included, because the value of the row
        // before would otherwise still apply.
        opt_set_direct(DECIMAL_PLACES, c.option_places < 0 ? opt_default(DECIMAL_PLACES) : c.option_places);
        ASSERT_EQ(sm_putfield(c.field, "x"), 0);
        EXPECT_EQ(sm_dtofield(c.field, c.value, c.format), c.want);
        EXPECT_EQ(raw(c.field), c.want_raw);
    }
}

TEST_F(AmountFieldTest, PlacesOfEachKindOfField) {
    const struct {
        const char* what;
        int field;
        int option_places;
        int want;
        int want_force;
    } cases[] = {
        {"the option's default", kPlain, -1, PLACES_VARIABLE, 0},
        {"the option", kPlain, 3, 3, 0},
        {"the type's precision", kTyped, 3, 2, 1},
        {"a character type", kCharType, 3, 3, 0},
        {"a scale", kScale, 5, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opt_set_direct(DECIMAL_PLACES, c.option_places < 0 ? opt_default(DECIMAL_PLACES) : c.option_places);
        ItemRef ref;
        ASSERT_NE(fld_ref_resolve(&ref, nullptr, c.field, 0, 0, REF_WRITE), nullptr);
        // The start value -1 is neither of the expected answers, so a call that leaves the flag
        // unset is noticed.
        int force = -1;
        // Only the precision of a field type is forced. A scale also overrides the option, 3
        // against 5 here, but reports no force.
        EXPECT_EQ(fld_ref_double_places(&ref, &force), c.want);
        EXPECT_EQ(force, c.want_force);
        fld_ref_free(&ref, 0);
    }
}

// No fixture is used, because scale_decimals gets its field directly and needs no current screen.
TEST(ScaleDecimals, RecordForms) {
    // The older form is longer and keeps its decimals as text from index 10: '3' gives 3, although
    // the byte at index 8 holds 7. The text 15 is limited to 9, just as the binary 12 is. Three
    // bytes are too few for either form and give 0.
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        int want;
    } cases[] = {
        {"a 12-byte record", scale_params(4), 4},
        {"more than nine decimals are nine", scale_params(12), 9},
        {"the older form's text", {0, 0, 0, 0, 0, 0, 0, 0, 7, 0, '3', 0}, 3},
        {"the older form's text above nine", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '1', '5', 0}, 9},
        {"a record too short", {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("scale");
        b.field("s", 1, 1, 8).widget(WT_HSCALE).attr_bytes(kAttrScale, c.data);
        ost_test::ScreenPtr screen = b.build();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(scale_decimals(scr_field_of(screen.get(), 1)), c.want);
    }
    // A scale without any parameter record is treated like one with no decimals.
    ScreenBuilder none("none");
    none.field("s", 1, 1, 8).widget(WT_HSCALE);
    ost_test::ScreenPtr screen = none.build();
    EXPECT_EQ(scale_decimals(scr_field_of(screen.get(), 1)), 0);
}

}  // namespace
