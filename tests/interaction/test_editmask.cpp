// Edit masks: mask texts and their pair form, the display and data forms of a
// value, the class test, the filled test, the mapping between columns and
// offsets of left- and right-justified fields, the skip test of literals and
// punctuation, and opening or closing a character inside the current field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interaction/cursormove.h"
#include "interaction/editmask.h"
#include "interaction/fieldnav.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/screenbuilder.h"
#include "test_input_support.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

constexpr uint8_t kEditMask = 7;

std::string compiled(const char* text) {
    char out[256];
    const int length = mask_compile(out, text);
    if (length < 0) return "<invalid>";
    return std::string(out, static_cast<size_t>(length));
}

std::string merged(const char* mask, bool right, const std::string& data) {
    const std::string pairs = compiled(mask);
    std::string out(data.size(), '?');
    mask_merge_text(pairs.c_str(), right, data.data(), static_cast<int>(data.size()), out.data());
    return out;
}

std::string stripped(const char* mask, bool right, const std::string& display) {
    const std::string pairs = compiled(mask);
    std::string out(display.size(), '?');
    mask_strip_text(pairs.c_str(), right, display.data(), static_cast<int>(display.size()), out.data());
    return out;
}

// ---- Mask texts -----------------------------------------------------------------------

TEST(EditMaskText, CompilesAndWritesBack) {
    struct Case {
        const char* what;
        const char* text;
        const char* pairs;
    };
    const Case cases[] = {
        {"telephone number", "(\\9\\9\\9) \\9\\9\\9-\\9\\9\\9\\9",
         "0(1919190)0 1919190-19191919"},
        {"every class", "\\9\\A\\X\\*", "19" "1A" "1X" "1*"},
        {"a literal backslash", "a\\\\b", "0a" "0\\" "0b"},
        {"literal letters of class names", "9AX*", "09" "0A" "0X" "0*"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pairs = compiled(c.text);
        EXPECT_EQ(pairs, c.pairs);
        EXPECT_EQ(mask_pair_count(pairs.c_str()), static_cast<int>(pairs.size() / 2));
        char text[256];
        char* end = mask_to_text(text, pairs.c_str());
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(end, text + std::strlen(c.text));
    }
    EXPECT_EQ(mask_pair_count(compiled("(\\9\\9\\9) \\9\\9\\9-\\9\\9\\9\\9").c_str()), 14);
}

TEST(EditMaskText, RefusesInvalidEscapes) {
    for (const char* text : {"\\", "ab\\", "\\B", "\\a", "\\x", "\\0"}) {
        SCOPED_TRACE(text);
        char out[64];
        EXPECT_EQ(mask_compile(out, text), -1);
    }
}

// ---- Display and data forms ---------------------------------------------------------------

TEST(EditMaskForms, MergeAndStrip) {
    struct Case {
        const char* what;
        const char* mask;
        bool right;
        const char* data;
        const char* display;
    };
    const Case cases[] = {
        {"left, partly typed", "\\9\\9-\\9", false, "12  ", "12- "},
        {"left, complete", "\\9\\9-\\9", false, "123 ", "12-3"},
        {"right-justified field of six", "\\9\\9-\\9", true, "   123", "  12-3"},
        {"telephone number", "(\\9\\9\\9) \\9\\9\\9", false, "555123   ", "(555) 123"},
        {"mask longer than the field", "\\9\\9-\\9\\9", false, "12 ", "12-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(merged(c.mask, c.right, c.data), c.display);
        EXPECT_EQ(stripped(c.mask, c.right, c.display), c.data);
    }
    // A character standing at a literal position that is not the literal is kept as data.
    EXPECT_EQ(stripped("\\9\\9-\\9", false, "12x3"), "12x3");
}

TEST(EditMaskForms, ValidatesClasses) {
    struct Case {
        const char* what;
        const char* mask;
        bool right;
        const char* data;
        int result;
    };
    const Case cases[] = {
        {"digits fit 9", "\\9\\9", false, "12", 0},
        {"a letter does not fit 9", "\\9\\9", false, "1a", -1},
        {"A takes a digit", "\\A\\A", false, "a1", 0},
        {"A refuses punctuation", "\\A\\A", false, "a.", -1},
        {"X takes a letter", "\\X", false, "q", 0},
        {"X refuses a digit", "\\X", false, "7", -1},
        {"* takes anything", "\\*", false, "%", 0},
        {"every class takes a blank", "\\9\\A\\X\\*", false, "    ", 0},
        {"more characters than input positions", "\\9-\\9", false, "123", -1},
        {"right-justified data from the end", "\\9-\\X", true, "  1q", 0},
        {"right-justified, too many", "\\9-\\X", true, " 21q", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pairs = compiled(c.mask);
        EXPECT_EQ(mask_validate_text(pairs.c_str(), c.right, c.data, static_cast<int>(std::strlen(c.data))), c.result);
    }
}

// ---- Fields with masks -----------------------------------------------------------------------

// Fields: 1 left-justified 4 characters "\9\9-\9"; 2 right-justified 6 characters
// with the same mask; 3 every position a literal; 4 digits only, 5 characters;
// 5 plain, 5 characters; 6 a mask with literals at both ends; 7 shifting,
// window 4 of 10 characters with a mask of 10.
class EditMaskFields : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string mask = compiled("\\9\\9-\\9");
        screen_ = stack_.push(ScreenBuilder("masks")
                                  .field("left", 1, 1, 4).edit(kEditMask).attr(MASK_ATTR, mask)
                                  .field("right", 2, 1, 6).edit(kEditMask).protect(PROT_RTJUST).attr(MASK_ATTR, mask)
                                  .field("literals", 3, 1, 3).edit(kEditMask).attr(MASK_ATTR, compiled("a-b"))
                                  .field("digits", 4, 1, 5).edit(EDIT_N_DIGIT)
                                  .field("plain", 5, 1, 5)
                                  .field("framed", 6, 1, 6).edit(kEditMask).attr(MASK_ATTR, compiled("[\\9\\9\\9]"))
                                  .field("long", 7, 1, 4).shift(10, 1).edit(kEditMask)
                                  .attr(MASK_ATTR, compiled("\\9\\9\\9-\\9\\9\\9-\\9\\9\\9"))
                                  .build());
    }

    ElementRecord* element(int n) { return scr_element_of(screen_, n); }

    // Makes field n current with the cursor at a column of its window.
    void cursor_at(int n, int column) {
        nav_current_field_set(screen_, element(n));
        fld_cursor_column_set(element(n)->field, column);
    }

    std::string text(int n) {
        ElementRecord* e = element(n);
        return std::string(e->text, static_cast<size_t>(fld_display_length(e->field)));
    }

    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
};

TEST_F(EditMaskFields, SkipsLiteralColumns) {
    struct Case {
        int field;
        const char* skipped;  // one character a column: 's' skipped, '.' input
    };
    const Case cases[] = {
        {1, "..s.s"},     // beyond the mask's four positions too
        {2, "ss..s."},    // right-justified: the mask lines up with the last column
        {3, "sss"},
        {6, "s...sss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string seen;
        for (size_t column = 0; column < std::strlen(c.skipped); ++column) {
            seen += mask_position_is_literal(element(c.field), static_cast<int>(column)) != 0 ? 's' : '.';
        }
        EXPECT_EQ(seen, c.skipped);
    }
    // Punctuation typed into a digits-only field stands like a literal.
    sm_putfield(4, "12/34");
    EXPECT_NE(mask_position_is_literal(element(4), 2), 0);
    EXPECT_EQ(mask_position_is_literal(element(4), 1), 0);
    EXPECT_TRUE(mask_has_char_edit(element(4)));
    EXPECT_FALSE(mask_has_char_edit(element(5)));
    EXPECT_EQ(mask_position_is_literal(element(5), 2), 0);
}

TEST_F(EditMaskFields, MapsColumnsAndOffsets) {
    struct Case {
        int field;
        int column;
        int offset;         // mask_column_to_offset
        int cursor_offset;  // mask_cursor_to_offset
    };
    const Case cases[] = {
        {1, 0, 0, 0}, {1, 1, 1, 1}, {1, 2, 2, 2}, {1, 3, 2, 2}, {1, 4, 3, 3},
        {2, 0, 3, 2}, {2, 2, 3, 3}, {2, 3, 4, 4}, {2, 4, 5, 4}, {2, 5, 5, 5}, {2, 6, 6, 5},
        {5, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " column " + std::to_string(c.column));
        EXPECT_EQ(mask_column_to_offset(element(c.field), c.column), c.offset);
        EXPECT_EQ(mask_cursor_to_offset(element(c.field), c.column), c.cursor_offset);
    }
    struct Back {
        int field;
        int offset;
        int column;
    };
    const Back backs[] = {
        {1, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 3, 3},  // beyond the input positions: the last one
        {2, 3, 2}, {2, 4, 3}, {2, 5, 5}, {2, 1, 2},  // right-justified; too small: the leftmost
        {3, 0, 0},                                   // no input position at all
        {5, 4, 4},
    };
    for (const Back& b : backs) {
        SCOPED_TRACE(std::to_string(b.field) + " offset " + std::to_string(b.offset));
        EXPECT_EQ(mask_offset_to_column(element(b.field), b.offset), b.column);
    }
    EXPECT_EQ(mask_literal_count(element(1), 4), 1);
    EXPECT_EQ(mask_literal_count(element(2), 3), 1);
    EXPECT_EQ(mask_literal_count(element(2), 6), 3);
    EXPECT_EQ(mask_literal_count(element(4), 5), 0);
}

TEST_F(EditMaskFields, FirstAndLastInputColumns) {
    EXPECT_EQ(fld_first_input_column(element(6)), 1);
    EXPECT_EQ(fld_last_input_column(element(6)), 3);
    EXPECT_EQ(fld_first_input_column(element(2)), 2);
    EXPECT_EQ(fld_last_input_column(element(2)), 5);
    EXPECT_EQ(fld_first_input_column(element(5)), 0);
    EXPECT_EQ(fld_last_input_column(element(5)), 4);
    // Every column a literal: the search stops after length - 1 steps.
    EXPECT_EQ(fld_first_input_column(element(3)), 2);
    EXPECT_EQ(fld_last_input_column(element(3)), 0);
}

TEST_F(EditMaskFields, StripsAndMergesThroughReferences) {
    // A put takes the data form and shows it through the mask; a reference
    // reads it back in its data form, in a buffer of its own.
    sm_putfield(1, "123");
    EXPECT_EQ(text(1), "12-3");
    ItemRef ref;
    ASSERT_NE(fld_ref_for_element(&ref, element(1), 0, REF_READ), nullptr);
    EXPECT_NE(ref.flags & REF_OWNED, 0);
    EXPECT_EQ(std::string(ref.data, ref.length), "123 ");
    EXPECT_EQ(mask_validate(&ref), 0);
    EXPECT_EQ(mask_value_is_filled(&ref), 1);  // three input positions, three characters
    // The data form merged again goes back into the element as well.
    std::memcpy(ref.data, "45  ", 4);
    ASSERT_EQ(mask_merge(&ref), 0);
    EXPECT_EQ(std::string(ref.data, ref.length), "45- ");
    EXPECT_EQ(text(1), "45- ");
    fld_ref_free(&ref, 0);

    // An unmasked reference is left alone.
    sm_putfield(5, "ab c");
    ASSERT_NE(fld_ref_for_element(&ref, element(5), 0, REF_READ), nullptr);
    EXPECT_EQ(mask_strip(&ref), 0);
    EXPECT_EQ(ref.flags & REF_OWNED, 0);
    EXPECT_EQ(mask_value_is_filled(&ref), 0);
    fld_ref_free(&ref, 0);
}

TEST_F(EditMaskFields, FilledTest) {
    // Every position of field 3 is a literal: it counts as filled.
    ItemRef ref;
    ASSERT_NE(fld_ref_for_element(&ref, element(3), 0, REF_READ), nullptr);
    EXPECT_EQ(mask_value_is_filled(&ref), 1);
    fld_ref_free(&ref, 0);
    // Field 1 in its data form: three input positions.
    ASSERT_NE(fld_ref_for_element(&ref, element(1), 0, REF_READ), nullptr);
    ASSERT_EQ(ref.length, 4);
    std::memcpy(ref.data, "123 ", 4);
    EXPECT_EQ(mask_value_is_filled(&ref), 1);
    std::memcpy(ref.data, "1 3 ", 4);
    EXPECT_EQ(mask_value_is_filled(&ref), 0);
    fld_ref_free(&ref, 0);
    sm_putfield(5, "abcde");
    ASSERT_NE(fld_ref_for_element(&ref, element(5), 0, REF_READ), nullptr);
    EXPECT_EQ(mask_value_is_filled(&ref), 1);
    fld_ref_free(&ref, 0);
}

TEST_F(EditMaskFields, OpensBlanksInsideTheField) {
    struct Case {
        const char* what;
        int field;
        const char* before;
        int column;
        int result;
        const char* after;
    };
    const Case cases[] = {
        {"full field: nothing falls off", 5, "abcde", 1, -1, "abcde"},
        {"a blank at the end makes room", 5, "abcd", 1, 0, "a bcd"},
        {"at the last column", 5, "abcd", 4, 0, "abcd "},
        {"masked: the data form moves", 1, "12", 0, 0, " 1-2"},
        {"masked, full", 1, "123", 1, -1, "12-3"},
        {"right-justified: the text moves left", 2, "12", 5, 0, "  12- "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_putfield(c.field, c.before);
        cursor_at(c.field, c.column);
        const std::string before = text(c.field);
        EXPECT_EQ(fld_char_insert(0), c.result);
        EXPECT_EQ(text(c.field), before);  // a test changes nothing
        EXPECT_EQ(fld_char_insert(1), c.result);
        EXPECT_EQ(text(c.field), c.after);
    }
}

TEST_F(EditMaskFields, DeletesInsideTheField) {
    struct Case {
        const char* what;
        int field;
        const char* before;
        int column;
        int result;
        const char* after;
    };
    const Case cases[] = {
        {"plain field", 5, "abcde", 1, -1, "acde "},
        {"deleting a blank", 5, "a cde", 1, 0, "acde "},
        {"digits only: punctuation keeps its place", 4, "12/34", 0, -1, "23/4 "},
        {"masked field", 1, "123", 0, -1, "23-"},
        {"right-justified: the text closes up from the left", 2, "123", 3, -1, "   1-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_putfield(c.field, c.before);
        cursor_at(c.field, c.column);
        EXPECT_EQ(fld_char_delete(), c.result);
        EXPECT_EQ(text(c.field).substr(0, std::strlen(c.after)), c.after);
    }
}

// A delete whose result no longer fits the mask is stored and answers -1 (the
// field's validation reports the value); an insert that would not fit is not.
TEST_F(EditMaskFields, AResultThatDoesNotFitTheMask) {
    ScreenBuilder b("classes");
    b.field("mixed", 1, 1, 4).edit(kEditMask).attr(MASK_ATTR, compiled("\\9\\X\\X\\X"));
    ScreenRecord* s = stack_.push(b.build());
    ElementRecord* e = scr_element_of(s, 1);
    sm_putfield(1, "1abc");
    nav_current_field_set(s, e);
    fld_cursor_column_set(e->field, 0);
    // Deleting the digit moves a letter onto the digit position.
    EXPECT_EQ(fld_char_delete(), -1);
    EXPECT_EQ(std::string(e->text, 4), "abc ");
    // Opening a blank at the start would move the letter off its class too.
    sm_putfield(1, "1ab");
    EXPECT_EQ(fld_char_insert(1), -1);
    EXPECT_EQ(std::string(e->text, 4), "1ab ");
}

// The delete key in a masked field: the value left is stored even when a
// letter now stands on the digit position.
class EditMaskKeys : public input_test::InputTest {};

TEST_F(EditMaskKeys, DeleteStoresAValueThatNoLongerFitsTheMask) {
    ScreenBuilder b("classes", 24, 80);
    b.field("mixed", 1, 5, 4).edit(kEditMask).attr(MASK_ATTR, compiled("\\9\\X\\X\\X")).field("next", 3, 5, 4);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_putfield(1, "1abc"), 0);
    ASSERT_EQ(sm_off_gofield(1, 0), 0);
    EXPECT_EQ(run({DELE}).key, kEnd);
    EXPECT_EQ(std::string(scr_element_of(s, 1)->text, 4), "abc ");
}

// Typing into masked and digits-only fields through the input loop: the
// cursor stops only at input positions, the display shows the literals and
// the field's value is the data characters alone.
struct TypingCase {
    const char* what;
    int field;
    const char* before;   // put first (the data form)
    int column;           // where the cursor starts; -1 sm_gofield
    bool insert;          // insert mode on
    std::vector<int> keys;
    const char* text;     // what the element shows afterwards
    const char* value;    // what sm_getfield gives
    int want_column;      // -1: not looked at
};

TEST_F(EditMaskKeys, TypingThroughTheMask) {
    const std::string phone = compiled("(\\9\\9\\9) \\9\\9\\9-\\9\\9\\9\\9");
    const std::string code = compiled("\\9\\9-\\9");
    ScreenBuilder b("masks", 24, 80);
    b.field("phone", 1, 5, 14).edit(kEditMask).attr(MASK_ATTR, phone)
        .field("code", 3, 5, 4).edit(kEditMask).attr(MASK_ATTR, code)
        .field("right", 5, 5, 6).edit(kEditMask).protect(PROT_RTJUST).attr(MASK_ATTR, code)
        .field("digits", 7, 5, 5).edit(EDIT_N_DIGIT)
        .field("next", 9, 5, 4);
    ScreenRecord* s = push(b);
    const auto all_keys = [](const char* text) { return std::vector<int>(text, text + std::strlen(text)); };
    const TypingCase cases[] = {
        {"entering a field puts the cursor on its first input position", 1, "", -1, false, {}, "(   )    -    ", "", 1},
        {"typing passes over the literals", 1, "", -1, false, all_keys("5551234567"), "(555) 123-4567",
         "5551234567", -1},
        {"typing a short mask", 2, "", 0, false, all_keys("123"), "12-3", "123", -1},
        {"a letter on a digit position is refused", 2, "", 0, false, all_keys("1a"), "1 - ", "1", 1},
        {"the right arrow passes over a literal", 2, "123", 1, false, {RARR}, "12-3", "123", 3},
        {"the left arrow too", 2, "123", 3, false, {LARR}, "12-3", "123", 1},
        {"delete closes up the data and the literal stays", 2, "123", 0, false, {DELE}, "23- ", "23", -1},
        {"inserting into a full field changes nothing", 2, "123", 1, true, {'9'}, "12-3", "123", -1},
        {"inserting opens a blank for the character", 2, "12", 0, true, {'9'}, "91-2", "912", -1},
        {"a right-justified mask lines up with the field's end", 3, "123", -1, false, {}, "  12-3", "123", -1},
        {"digits only: delete keeps the punctuation in place", 4, "12/34", 0, false, {DELE}, "23/4 ", "23/4",
         -1},
        {"digits only: the arrow passes over punctuation", 4, "12/34", 1, false, {RARR}, "12/34", "12/34", 3},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(c.field, c.before), 0);
        if (c.column < 0) ASSERT_EQ(sm_gofield(c.field), 0);
        else ASSERT_EQ(sm_off_gofield(c.field, c.column), 0);
        if (c.insert) key_insert_toggle();
        run(c.keys);
        if (c.insert) key_insert_toggle();
        ElementRecord* e = scr_element_of(s, c.field);
        EXPECT_EQ(std::string(e->text, std::strlen(c.text)), c.text);
        EXPECT_EQ(value(c.field), c.value);
        if (c.want_column >= 0) {
            EXPECT_EQ(current_field(), c.field);
            EXPECT_EQ(cursor_column(), c.want_column);
        }
    }
}

// Validation of masked fields: the class of each input position and the
// must-fill edit count only the input positions.
TEST_F(EditMaskKeys, ValidationTakesOnlyTheInputPositions) {
    ScreenBuilder b("masks", 24, 80);
    b.field("code", 1, 5, 4).edit(kEditMask).input(INPUT_FILLED).attr(MASK_ATTR, compiled("\\9\\9-\\9"))
        .field("literals", 3, 5, 3).edit(kEditMask).input(INPUT_FILLED).attr(MASK_ATTR, compiled("a-b"))
        .field("classes", 5, 5, 4).edit(kEditMask).attr(MASK_ATTR, compiled("\\9\\X\\X\\X"));
    push(b);
    struct Case {
        const char* what;
        int field;
        const char* value;
        bool valid;
    };
    const Case cases[] = {
        {"every input position filled", 1, "123", true},
        {"one input position blank", 1, "12", false},
        {"a field of literals only counts as filled", 2, "", true},
        {"each class takes its characters", 3, "1abc", true},
        {"a letter on a digit position", 3, "abcd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(c.field, c.value), 0);
        ::testing::internal::CaptureStderr();
        const int result = sm_fval(c.field);
        const std::string shown_text = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result == 0, c.valid) << shown_text;
    }
}

TEST(EditMaskRunShift, WalksPastPunctuation) {
    struct Case {
        const char* what;
        const char* before;
        int start;
        int count;
        int direction;
        bool skip;
        int result;
        const char* after;
    };
    const Case cases[] = {
        {"close up to the left", "abcde", 1, 3, 1, false, -1, "acde "},
        {"open to the right", "abcd ", 4, 3, -1, false, 0, "a bcd"},
        {"punctuation stays", "12/34", 0, 4, 1, true, -1, "23/4 "},
        {"punctuation stays when opening", "12/3 ", 4, 4, -1, true, 0, " 1/23"},
        {"a run cut by the buffer's end", "ab", 0, 5, 1, false, -1, "b "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string buffer = c.before;
        EXPECT_EQ(fld_run_shift(buffer.data(), static_cast<int>(buffer.size()), c.start, c.count, c.direction, c.skip),
                  c.result);
        EXPECT_EQ(buffer, c.after);
    }
}

}  // namespace
