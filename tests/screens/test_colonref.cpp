// Colon-reference values: joined occurrences, substrings, the forms after the
// colon and their errors, and the database hook's formatting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screens/colonref.h"
#include "screens/itemref.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_wrap.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// 1-5 list (five elements), 6 word.
class ColonRefs : public ::testing::Test {
protected:
    void SetUp() override {
        stack_.push(ScreenBuilder("colon").field("list", 1, 1, 6).array(5).field("word", 7, 1, 8).build());
    }
    void TearDown() override {
        // The record is used for many calls in a test and its last value is released once, here.
        // It starts zeroed, so the pointer is null until a call fills it.
        sm_ffree(rec_.value);
        // The hook is global; left in place it would change what the next test reads for the :+
        // and := forms.
        zel_dbi_hook = nullptr;
    }
    // Both base values are set to 0 before each call, so no call depends on the one before. The
    // result is 0 or an error code.
    int value(const char* text) {
        rec_.base_field = 0;
        rec_.base_occurrence = 0;
        return fld_colon_ref_value(text, &rec_);
    }
    std::string text() const { return std::string(rec_.value, static_cast<size_t>(rec_.value_length)); }
    StackedScreens stack_;
    ColonRef rec_{};
};

}  // namespace

TEST_F(ColonRefs, ValuesOfTheForms) {
    // Occurrence 2 stays empty on purpose: it adds no blank of its own, so the joined value is "a
    // c".
    ASSERT_EQ(sm_i_putfield("list", 1, "a"), 0);
    ASSERT_EQ(sm_i_putfield("list", 3, "c"), 0);
    ASSERT_EQ(sm_n_putfield("word", "abcdef"), 0);
    struct Case {
        const char* text;
        const char* value;
        // Characters of the text that belong to the reference, the colon included: 5 for ":list
        // and more", 10 for ":word(2,3)".
        int consumed;
        int star;
    };
    // Parentheses after a name give a start counted from 1 and an optional length: of "abcdef",
    // (2,3) is "bcd" and (4) runs to the end, "def". Without a database hook, :+word gives the
    // plain value.
    const Case cases[] = {
        {":list", "a c", 5, 0},
        {":list and more", "a c", 5, 0},
        {":(list)", "a c", 7, 0},
        {":*list", "a c", 6, 1},
        {":list[3]", "c", 8, 0},
        {":list[2]", "", 8, 0},
        {":word(2,3)", "bcd", 10, 0},
        {":word(4)", "def", 8, 0},
        {":list(2)", "", 8, 0},
        {":#6", "abcdef", 3, 0},
        {":EXIT", "259", 5, 0},
        {":+word", "abcdef", 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(value(c.text), 0);
        EXPECT_EQ(text(), c.value);
        // The value ends in a zero that its length does not count, so it can also be used as a C
        // string.
        EXPECT_EQ(rec_.value[rec_.value_length], '\0');
        EXPECT_EQ(rec_.consumed, c.consumed);
        EXPECT_EQ(rec_.star, c.star);
    }
}

TEST_F(ColonRefs, Errors) {
    struct Case {
        const char* text;
        int want;
    };
    const Case cases[] = {
        {":", COLON_E_REFERENCE},     {":+=word", COLON_E_REFERENCE}, {":nosuch", COLON_E_REFERENCE},
        {":(word", COLON_E_PAREN},    {":word[", 32887},               {":list[6]", COLON_E_REFERENCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(value(c.text), c.want);
    }
    EXPECT_EQ(value(":+=word"), COLON_E_REFERENCE);
    // Counted from 0: the colon is 0, the plus 1 and the equals sign, which cannot follow it, 2.
    EXPECT_EQ(rec_.error_position, 2);
}

TEST_F(ColonRefs, TheDatabaseFormsGoThroughTheHook) {
    ASSERT_EQ(sm_n_putfield("word", "o'brien"), 0);
    // The hook gets the value found and puts its own text in its place; form 0 is :+ and the other
    // is :=.
    zel_dbi_hook = [](int request, void* record) {
        auto* r = static_cast<ColonDbiRequest*>(record);
        if (request != ZEL_DBI_COLON_VALUE) return -1;
        std::string quoted = std::string(r->form == 0 ? "+" : "=") + "'" + std::string(r->found, r->found_length) + "'";
        // The text is allocated with one byte for the ending zero, which the length leaves out.
        // must_free hands the block over for release, so it must come from sm_fmalloc.
        r->text = static_cast<char*>(sm_fmalloc(quoted.size() + 1));
        std::memcpy(r->text, quoted.c_str(), quoted.size() + 1);
        r->length = static_cast<int32_t>(quoted.size());
        r->must_free = 1;
        return 0;
    };
    ASSERT_EQ(value(":+word"), 0);
    EXPECT_EQ(text(), "+'o'brien'");
    ASSERT_EQ(value(":=word"), 0);
    EXPECT_EQ(text(), "='o'brien'");
    // The plain form comes back as stored, without the hook's quotes, although the hook is still
    // set.
    ASSERT_EQ(value(":word"), 0);
    EXPECT_EQ(text(), "o'brien");
    // A result other than 0 from the hook is passed on unchanged as the result of the reference.
    zel_dbi_hook = [](int, void*) { return 53250; };
    EXPECT_EQ(value(":=word"), 53250);
}

TEST(ColonRefWordWrap, AWordWrappedFieldGivesItsWholeText) {
    // A word broken across the lines of the field comes back whole, not as
    // its lines joined by blanks.
    StackedScreens stack;
    stack.push(ScreenBuilder("wrap").field("note", 1, 1, 5).array(3).wordwrap().build());
    // Thirteen letters without a blank break over lines of 5 as "abcde", "fghij" and "klm".
    ASSERT_EQ(sm_n_pwrap("note", "abcdefghijklm"), 13);
    ColonRef rec{};
    ASSERT_EQ(fld_colon_ref_value(":note", &rec), 0);
    EXPECT_EQ(std::string(rec.value, static_cast<size_t>(rec.value_length)), "abcdefghijklm");
    EXPECT_EQ(rec.value[rec.value_length], '\0');
    EXPECT_EQ(rec.consumed, 5);
    // One line of it, by subscript, is that occurrence alone.
    ASSERT_EQ(fld_colon_ref_value(":note[2]", &rec), 0);
    EXPECT_EQ(std::string(rec.value, static_cast<size_t>(rec.value_length)), "fghij");
    sm_ffree(rec.value);
}
