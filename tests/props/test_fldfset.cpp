// Field geometry set at run time (sm_fset and its variants): which codes a
// field accepts, what lengths, element counts, shifting and scale extents
// become, texts kept through the changes, and text attributes set by their
// constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/fieldexit.h"
#include "interaction/inputloop.h"
#include "interaction/mouse.h"
#include "interaction/scale.h"
#include "interaction/selgroup.h"
#include "interaction/scrollarray.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_screen.h"
#include "sm_wrap.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Fields: plain 20 (1), array of 5 in an exactly-one group (2-6), check box
// (7), horizontal scale (8), vertical scale (9), an array of three (10-12), a
// word-wrapped field (13-15), a shifting field (16).
ScreenBuilder fset_screen() {
    ScreenBuilder b("fset", 20, 60);
    b.field("plain", 1, 1, 20);
    // The fifth button is the selected one, so that cutting the array to three elements removes
    // the selected element. ShrinkingAGroupArrayKeepsOneSelection depends on this choice.
    b.field("radio", 3, 1, 8).array(5).widget(WT_RADIO_BUTTON).selected({5});
    b.field("check", 3, 20, 8).widget(WT_CHECK_BOX);
    b.field("hs", 10, 20, 10).widget(WT_HSCALE);
    b.field("vs", 10, 40, 3).widget(WT_VSCALE).scale(0, 3);
    b.field("arr", 12, 1, 6).array(3);
    b.field("ww", 16, 1, 10).array(3).wordwrap(6);
    // Five cells are shown of a value of up to 12 characters, which makes this the one field of
    // the screen that already shifts before a test changes anything.
    b.field("sh", 19, 30, 5).shift(12, 1);
    b.group("g", GP_SINGLE, {2});
    return b;
}

// Reads a text back as a std::string, so that tests can compare by value. Occurrence 0 means the
// field number itself names the element, as in get(11) for the second element of "arr"; another
// value counts occurrences from that field. Texts must fit the 256-byte buffer with their end
// mark.
std::string get(int field_number, int occurrence = 0) {
    char buffer[256] = "";
    if (occurrence == 0) sm_getfield(buffer, field_number);
    else sm_o_getfield(buffer, field_number, occurrence);
    return buffer;
}

// The sm_ calls in these tests take a field name or number but no screen, so they act on the
// screen that was pushed last. The pointer returned by push() lets a test look at the records
// behind those calls, and must not be used once the screen has been popped.
class FsetTest : public ::testing::Test {
protected:
    ScreenRecord* push() { return stack_.push(fset_screen().build()); }
    StackedScreens stack_;
};

struct RefusalCase {
    const char* what;
    const char* name;
    int code;
    int value;
};

TEST_F(FsetTest, CodesThatDoNotApplyAreRefused) {
    const RefusalCase cases[] = {
        {"no elements", "arr", FD_ASIZE, 0},
        {"elements of a horizontal scale", "hs", FD_ASIZE, 2},
        {"a shift offset of a field that does not shift", "plain", FD_SHOFS, 2},
        {"a shift increment of a field that does not shift", "plain", FD_SHINCR, 1},
        {"an end line beyond the display", "vs", FD_ELINE, 300},
        {"an end line on a horizontal scale", "hs", FD_ELINE, 12},
        {"an end column on a vertical scale", "vs", FD_ECOLM, 50},
        {"a move off the screen", "plain", FD_LINE, 20},
        {"a column that leaves no room", "plain", FD_COLM, 45},
        {"elements that do not fit", "arr", FD_ASIZE, 9},
        {"a negative length", "plain", FD_LENG, -1},
        {"a length of 0", "plain", FD_LENG, 0},
        {"FD_ELT", "plain", FD_ELT, 1},
        {"FD_LUID", "plain", FD_LUID, 1},
        {"a scroll step of a field that does not scroll", "plain", FD_SCINCR, 2},
        {"an unknown code", "plain", 99, 1},
        {"a name that names nothing", "nothing", FD_LENG, 3},
    };
    ScreenRecord* s = push();
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_n_fset(c.name, c.code, c.value), -1);
    }
    // A return of -1 alone would not show that nothing was changed halfway. The line of "plain"
    // and the element count of "arr" are each the target of a refused row, so both are compared
    // with what the builder set.
    EXPECT_EQ(scr_field_of(s, 1)->elements[0].line, 1);
    EXPECT_EQ(scr_field_of(s, 10)->element_count, 3);
}

TEST_F(FsetTest, MovingKeepsTheSpacing) {
    ScreenRecord* s = push();
    ASSERT_EQ(sm_n_fset("arr", FD_LINE, 14), 0);
    ASSERT_EQ(sm_n_fset("arr", FD_COLM, 30), 0);
    const FieldRecord* arr = scr_field_of(s, 10);
    EXPECT_EQ(arr->elements[2].line, 16);
    EXPECT_EQ(arr->elements[2].column, 30);
    ASSERT_EQ(sm_n_fset("arr", FD_HOFF, 2), 0);
    EXPECT_EQ(arr->elements[2].line, 14);
    EXPECT_EQ(arr->elements[2].column, 30 + 2 * 8);
    EXPECT_EQ(sm_n_fset("arr", FD_VOFF, 0), -1);
    ASSERT_EQ(sm_n_fset("arr", FD_VOFF, 2), 0);
    EXPECT_EQ(arr->elements[2].line, 18);
    // Inside the property interface the fit check is lifted.
    EXPECT_EQ(fld_fset_rec(scr_field_of(s, 1), FD_LINE, 25), 0);
    EXPECT_EQ(scr_field_of(s, 1)->elements[0].line, 25);
}

// The selected fifth element disappears, and an exactly-one group may not be left without a
// selection, so it passes to the last element that remains, number 3. The screen starts with
// 1+5+1+1+1+3+3+1 = 16 elements and keeps 14.
TEST_F(FsetTest, ShrinkingAGroupArrayKeepsOneSelection) {
    ScreenRecord* s = push();
    ASSERT_EQ(sm_n_fset("radio", FD_ASIZE, 3), 0);
    EXPECT_EQ(scr_field_of(s, 2)->element_count, 3);
    EXPECT_EQ(s->element_count, 14);
    EXPECT_EQ(sm_isselected("g", 3), 1);
    EXPECT_EQ(sm_isselected("g", 1), 0);
    // The screen was fixed up: the elements sorted by position, so "check"
    // (line 3, column 20) follows the radio buttons' first element.
    EXPECT_EQ(scr_field_by_name("check", s)->elements[0].field_number, 3);
}

TEST_F(FsetTest, GrowingAnArrayKeepsItsTexts) {
    ScreenRecord* s = push();
    ASSERT_EQ(sm_n_putfield("arr", "one"), 0);
    ASSERT_EQ(sm_o_putfield(11, 0, "two"), 0);
    ASSERT_EQ(sm_n_fset("arr", FD_ASIZE, 4), 0);
    const FieldRecord* arr = scr_field_by_name("arr", s);
    ASSERT_EQ(arr->element_count, 4);
    EXPECT_EQ(arr->elements[3].line, 15);
    EXPECT_EQ(get(10), "one");
    EXPECT_EQ(get(11), "two");
    EXPECT_EQ(get(13), "");
}

// A blank occurrence of a field with a null text comes back blank after the
// field's elements are remade, not as the null text the clear leaves.
TEST_F(FsetTest, ABlankOccurrenceStaysBlankBesideTheNullText) {
    // Occurrence 1 has a text, occurrence 2 is deliberately blank and occurrence 3 is never
    // written, so a blank that was entered can be told apart from the null text that stands for no
    // value.
    ScreenBuilder b("nulls", 24, 80);
    b.field("n", 2, 5, 6).array(3).attr(ATTR_NULLFLD, "n-");
    ScreenRecord* s = stack_.push(b.build());
    ASSERT_EQ(sm_o_putfield(1, 1, "abc"), 0);
    ASSERT_EQ(sm_o_putfield(1, 2, " "), 0);
    // What the blank occurrence reads as is taken before the length changes, and the later reading
    // is compared with it. The raw element text is checked as well, since a read could hide which
    // characters are really stored.
    char before[16] = "";
    ASSERT_GE(sm_o_getfield(before, 1, 2), 0);
    ASSERT_EQ(sm_n_fset("n", FD_LENG, 8), 0);
    char after[16] = "";
    ASSERT_GE(sm_o_getfield(after, 1, 2), 0);
    EXPECT_STREQ(after, before);
    EXPECT_EQ(std::string(scr_field_of(s, 1)->elements[1].text, 2), "  ");
    char first[16] = "";
    ASSERT_GE(sm_o_getfield(first, 1, 1), 0);
    EXPECT_STREQ(first, "abc");
}

// FD_TLENG cuts what is shown to 10 cells but leaves the 20 characters each text can hold, and so
// turns an ordinary field into a shifting one. No character of the 20-letter text may be lost.
// FD_SHOFS, refused for this field while it does not shift, is then accepted.
TEST_F(FsetTest, TotalLengthMakesAShiftingField) {
    ScreenRecord* s = push();
    ASSERT_EQ(sm_putfield(1, "abcdefghijklmnopqrst"), 0);
    ASSERT_EQ(sm_fset(1, FD_TLENG, 10), 0);
    const FieldRecord* plain = scr_field_of(s, 1);
    EXPECT_EQ(plain->length, 10);
    EXPECT_EQ(fld_display_length(plain), 20);
    EXPECT_EQ(sm_finquire(1, FD_SHLENG), 20);
    EXPECT_EQ(get(1), "abcdefghijklmnopqrst");
    // It shifts now.
    EXPECT_EQ(sm_fset(1, FD_SHOFS, 4), 0);
    EXPECT_EQ(sm_finquire(1, FD_SHOFS), 4);
}

// Two sizes are kept apart here. The record's length member is the number of cells on the screen,
// while fld_display_length, in spite of its name, gives the number of characters a text can hold.
// They are equal until a field shifts: "sh" cut to 4 has a length of 4 and a text size of 12.
struct LengthCase {
    const char* what;
    const char* name;
    int value;
    int want_length;          // stored length
    int want_display;         // characters each text holds
    std::vector<std::string> want_texts;
};

TEST_F(FsetTest, LengthChangesKeepOrCutTheTexts) {
    // A check box asked for 8 ends up with 12, because 4 cells are added for its mark; the test of
    // FD_WIDGET below shows the same 4. The text "beta6x" fills all six cells of its element, so
    // both growing and cutting are tried on a text without trailing blanks.
    const LengthCase cases[] = {
        {"a check box gets room for its mark", "check", 8, 12, 12, {"x"}},
        {"growing keeps every text", "arr", 10, 10, 10, {"alpha", "beta6x", "gamma"}},
        {"shrinking cuts the texts", "arr", 3, 3, 3, {"alp", "bet", "gam"}},
        {"a shifting field only changes what it shows", "sh", 4, 4, 12, {"0123456789ab"}},
        {"a shifting field that shows its whole value stops shifting", "sh", 12, 12, 12, {"0123456789ab"}},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a screen of its own and pops it at the end, since a length change would
        // otherwise carry over into the next case. The texts are stored before the change, while
        // the fields still have their first sizes.
        ScreenRecord* s = push();
        ASSERT_EQ(sm_n_putfield("check", "x"), 0);
        ASSERT_EQ(sm_i_putfield("arr", 1, "alpha"), 0);
        ASSERT_EQ(sm_i_putfield("arr", 2, "beta6x"), 0);
        ASSERT_EQ(sm_i_putfield("arr", 3, "gamma"), 0);
        ASSERT_EQ(sm_n_putfield("sh", "0123456789ab"), 0);
        ASSERT_EQ(sm_n_fset(c.name, FD_LENG, c.value), 0);
        const FieldRecord* f = scr_field_by_name(c.name, s);
        EXPECT_EQ(f->length, c.want_length);
        EXPECT_EQ(fld_display_length(f), c.want_display);
        for (size_t k = 0; k < c.want_texts.size(); ++k) {
            char buffer[256] = "";
            sm_i_getfield(buffer, c.name, static_cast<int>(k + 1));
            EXPECT_EQ(std::string(buffer), c.want_texts[k]);
        }
        stack_.pop();
    }
}

// The text is 43 characters long, more than the three visible rows of 10 can hold, so part of it
// lies off the screen when the width changes. Reading it back as one text shows that it was
// wrapped again for 14 columns with no word cut or lost, including the part not in view.
TEST_F(FsetTest, AWordWrappedFieldKeepsItsText) {
    ScreenRecord* s = push();
    const std::string text = "the quick brown fox jumps over the lazy dog";
    ASSERT_GE(sm_ww_write(13, text.c_str(), 0), 0);
    ASSERT_EQ(sm_n_fset("ww", FD_LENG, 14), 0);
    EXPECT_EQ(scr_field_by_name("ww", s)->length, 14);
    char buffer[256] = "";
    const int length = sm_ww_read(13, buffer, sizeof buffer, 0);
    ASSERT_GT(length, 0);
    // The cast needs a positive length, which the assertion before it provides. Blanks and line
    // ends at the tail come from the wrapped rows rather than from the text, so they are removed
    // before the comparison.
    std::string back(buffer, static_cast<size_t>(length));
    while (!back.empty() && (back.back() == ' ' || back.back() == '\n')) back.pop_back();
    EXPECT_EQ(back, text);
}

TEST_F(FsetTest, ScaleExtents) {
    ScreenRecord* s = push();
    EXPECT_EQ(sm_n_fset("vs", FD_ELINE, 14), 0);
    EXPECT_EQ(scale_track_lines(scr_field_by_name("vs", s)), 5);
    EXPECT_EQ(sm_n_fset("vs", FD_ELINE, 9), -1);
    EXPECT_EQ(sm_n_fset("hs", FD_ECOLM, 39), 0);
    EXPECT_EQ(scr_field_by_name("hs", s)->length, 20);
}

// For a scale, FD_LENG sets the room for the text and leaves the track alone, so the length member
// stays 10 while fld_display_length follows, as with 12. FD_ECOLM sets the two together: column 34
// gives 34 - 20 + 1 = 15 for both. The stored value 42 must survive each change.
TEST_F(FsetTest, AScalesLengthIsThatOfItsTextAndItsTrackKeepsItsCells) {
    ScreenRecord* s = push();
    FieldRecord* hs = scr_field_by_name("hs", s);
    ASSERT_EQ(sm_n_fset("hs", FD_LENG, 3), 0);
    EXPECT_EQ(hs->length, 10);
    scale_value_put(&hs->elements[0], 42);
    EXPECT_EQ(get(8), "42");
    // A text longer than the track.
    ASSERT_EQ(sm_n_fset("hs", FD_LENG, 12), 0);
    EXPECT_EQ(hs->length, 10);
    EXPECT_EQ(fld_display_length(hs), 12);
    EXPECT_EQ(get(8), "42");
    // An end column sets both.
    ASSERT_EQ(sm_n_fset("hs", FD_ECOLM, 34), 0);
    EXPECT_EQ(hs->length, 15);
    EXPECT_EQ(fld_display_length(hs), 15);
    EXPECT_EQ(get(8), "42");
}

// The hook is a plain function with no state of its own, so the count has to live outside it. A
// test that reads the count sets it to 0 first, because it carries over from one test to the next.
int g_moves = 0;
int count_moves(int operation, int, void*) {
    if (operation == CTL_FIELD_MOVE) ++g_moves;
    return 0;
}

// Setting the line or column a field already has must succeed without sending CTL_FIELD_MOVE. The
// third call, a real move by one line, must send it once, which proves that the hook was in place
// and that the zero before it means something.
TEST_F(FsetTest, AMoveToWhereTheFieldStandsChangesNothing) {
    ScreenRecord* s = push();
    const ElementRecord* e = scr_element_of(s, 1);
    const int line = e->line;
    const int column = e->column;
    g_moves = 0;
    const ControlHook saved = xi_set_control_hook(count_moves);
    EXPECT_EQ(sm_fset(1, FD_LINE, line), 0);
    EXPECT_EQ(sm_fset(1, FD_COLM, column), 0);
    EXPECT_EQ(g_moves, 0);
    EXPECT_EQ(sm_fset(1, FD_LINE, line + 1), 0);
    EXPECT_EQ(g_moves, 1);
    xi_set_control_hook(saved);
    EXPECT_EQ(e->line, line + 1);
}

// Under the presentation layer a move and a new number of elements flag the
// screen as changed (the window's next layout takes the cells back); a new
// length does not.
TEST_F(FsetTest, MovesAndNewElementsFlagTheScreenChanged) {
    struct Case {
        const char* what;
        int code;
        int value;
        bool changed;
    };
    // The rows run in order on one field and build on each other: it has a single element at
    // first, grows to three, and only then can shrink to one. Changing the order would turn a
    // change into a call that changes nothing.
    const Case cases[] = {
        {"a move down", FD_LINE, 3, true},
        {"more elements", FD_ASIZE, 3, true},
        {"fewer elements", FD_ASIZE, 1, true},
        {"a new length", FD_LENG, 12, false},
    };
    ScreenRecord* s = push();
    // Installing a hook is what puts the screen under a presentation layer for this test; its
    // count of moves is not looked at. The changed flag is cleared before each row, so that a row
    // cannot pass on the flag left by the one before it.
    const ControlHook saved = xi_set_control_hook(count_moves);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->flags &= ~SCR_CHANGED;
        EXPECT_EQ(sm_fset(1, c.code, c.value), 0);
        EXPECT_EQ((s->flags & SCR_CHANGED) != 0, c.changed);
    }
    xi_set_control_hook(saved);
}

// Turning the 20-cell text field into a check box adds 4 cells for the mark, which gives 24, and
// turning it back removes them again. The text itself must not be touched by the widening.
TEST_F(FsetTest, WidgetTypeKeepsRoomForTheMark) {
    ScreenRecord* s = push();
    ASSERT_EQ(sm_putfield(1, "text"), 0);
    ASSERT_EQ(sm_fset(1, FD_WIDGET, WT_CHECK_BOX), 0);
    EXPECT_EQ(scr_field_of(s, 1)->length, 24);
    EXPECT_EQ(get(1), "text");
    ASSERT_EQ(sm_fset(1, FD_WIDGET, WT_TEXT), 0);
    EXPECT_EQ(scr_field_of(s, 1)->length, 20);
}

// The constants are 768 plus the attribute's number, so 768 + 6 stores attribute 6, and 769,
// attribute 1, is the field's name. 767 and 828 fall outside the accepted range. A null text
// deletes the attribute instead of storing an empty one, and the same numbering serves groups.
TEST_F(FsetTest, TextAttributesByConstant) {
    ScreenRecord* s = push();
    const FieldRecord* plain = scr_field_of(s, 1);
    EXPECT_EQ(fld_attr_str(1, 767, "x"), -1);
    EXPECT_EQ(fld_attr_str(1, 828, "x"), -1);
    ASSERT_EQ(fld_attr_str(1, 768 + 6, "status text"), 0);
    char text[64];
    ASSERT_EQ(edit_text(plain->header.ext, 6, text, sizeof text), 11);
    EXPECT_STREQ(text, "status text");
    ASSERT_EQ(fld_n_attr_str("plain", 768 + 6, nullptr), 0);
    EXPECT_EQ(edit_find(plain->header.ext, 6), nullptr);
    // A new name renames the field.
    ASSERT_EQ(fld_attr_str(1, 769, "renamed"), 0);
    EXPECT_EQ(scr_field_by_name("renamed", s), plain);
    // On a group.
    ASSERT_EQ(fld_n_attr_str("g", 768 + 37, "g_entry"), 0);
    EXPECT_NE(edit_find(s->groups[1]->header.ext, 37), nullptr);
}

// ---- Scales ---------------------------------------------------------------------------------

struct ScaleCase {
    const char* what;
    int decimals;              // -1: no parameters
    const char* low;           // RANGEL text, null none
    const char* high;          // RANGEH text, null none
    const char* text;          // the element's text
    int want_value;
    int want_minimum;
    int want_maximum;
    int want_thumb;
};

// Missing limits default to 0 and 100, the latter scaled by the decimals: with two it becomes
// 10000. Values and limits are held to nine digits, so 2000000000 becomes 999999999. On the
// ten-cell track the thumb runs from cell 1 at the minimum to cell 8 at the maximum, and the exact
// middle falls on cell 4.
TEST(Scales, ValuesLimitsAndThumb) {
    const ScaleCase cases[] = {
        {"no parameters, ranges or text", -1, nullptr, nullptr, "", 0, 0, 100, 1},
        {"two decimals without RANGEH", 2, nullptr, nullptr, "", 0, 0, 10000, 1},
        {"a value read with its decimals", 2, nullptr, nullptr, "12.5", 1250, 0, 10000, 2},
        {"too many digits", 0, nullptr, "2000000000", "1234567890", 999999999, 0, 999999999, 8},
        {"a blank text is the minimum", 0, "-2000000000", nullptr, "", -999999999, -999999999, 100, 1},
        {"the minimum shows at cell 1", 0, "0", "100", "0", 0, 0, 100, 1},
        {"the maximum at cell 8", 0, "0", "100", "100", 100, 0, 100, 8},
        {"the middle at cell 4", 0, "0", "100", "50", 50, 0, 100, 4},
        {"a value above the maximum is held", 0, "0", "100", "150", 100, 0, 100, 8},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("scale", 24, 80);
        b.field("s", 2, 2, 10).widget(WT_HSCALE);
        if (c.decimals >= 0) b.scale(c.decimals);
        if (c.low != nullptr) b.attr(SCALE_ATTR_RANGEL, c.low);
        if (c.high != nullptr) b.attr(SCALE_ATTR_RANGEH, c.high);
        ost_test::ScreenPtr screen = b.build();
        FieldRecord* field = scr_field_of(screen.get(), 1);
        // An element's text is padded with blanks and has no end mark, so the whole length is
        // blanked and the characters are copied without their terminating zero. A test text may be
        // at most 10 long, and "1234567890" just fits.
        std::memset(field->elements[0].text, ' ', field->length);
        std::memcpy(field->elements[0].text, c.text, std::strlen(c.text));
        EXPECT_EQ(scale_value(&field->elements[0]), c.want_value);
        EXPECT_EQ(scale_minimum(field), c.want_minimum);
        EXPECT_EQ(scale_maximum(field), c.want_maximum);
        EXPECT_EQ(scale_thumb_position(&field->elements[0]), c.want_thumb);
    }
}

// Both directions work on integers scaled by the decimals. 5 with two decimals needs zeros put in
// front to become "0.05", and "-3" read with one decimal gives -30. Leading blanks are skipped,
// and a number of ten digits is held at nine nines with its sign kept.
TEST(Scales, FixedPointTexts) {
    char buffer[24];
    EXPECT_STREQ(scale_format_fixed(buffer, 2, 10000), "100.00");
    EXPECT_STREQ(scale_format_fixed(buffer, 2, 5), "0.05");
    EXPECT_STREQ(scale_format_fixed(buffer, 2, -12345), "-123.45");
    EXPECT_STREQ(scale_format_fixed(buffer, 0, 42), "42");
    EXPECT_EQ(scale_parse_fixed("  0.05", 2), 5);
    EXPECT_EQ(scale_parse_fixed("-3", 1), -30);
    EXPECT_EQ(scale_parse_fixed("1234567890", 0), 999999999);
    EXPECT_EQ(scale_parse_fixed("-1234567890", 0), -999999999);
}

// The limits are applied when the value is stored, so the text itself shows 100 after 150 was put,
// not just the value read from it. In the same way -5 is stored as 0. Storing also marks the
// element as modified.
TEST(Scales, StoringHoldsTheValueWithinTheLimits) {
    ScreenBuilder b("store", 24, 80);
    b.field("s", 2, 2, 10).widget(WT_HSCALE).attr(SCALE_ATTR_RANGEL, "0").attr(SCALE_ATTR_RANGEH, "100");
    ost_test::ScreenPtr screen = b.build();
    ElementRecord* e = &scr_field_of(screen.get(), 1)->elements[0];
    scale_value_put(e, 150);
    EXPECT_EQ(std::string(e->text, 3), "100");
    EXPECT_EQ(scale_value(e), 100);
    EXPECT_NE(e->edit & EDIT_MDT, 0);
    scale_value_put(e, -5);
    EXPECT_EQ(scale_value(e), 0);
}

// The presentation layer hears of a stored value before the text changes; the
// value is then modified and waits for validation again.
TEST(Scales, StoringTellsThePresentationFirstAndAsksForValidation) {
    ScreenBuilder b("store", 24, 80);
    b.field("s", 2, 2, 10).widget(WT_HSCALE);
    ost_test::ScreenPtr screen = b.build();
    ElementRecord* e = &scr_field_of(screen.get(), 1)->elements[0];
    // The validated flag is set by hand first, since otherwise finding it clear after the store
    // would prove nothing.
    e->edit |= EDIT_VALIDED;
    std::string text_when_told;
    ost_test::ControlRecorder recorder;
    // The callback copies the text at the moment the call arrives. Seeing the old "7 " there and
    // "42 " afterwards proves the order; the recorded list of calls alone could not, as it keeps a
    // pointer to the element and not its text at that time.
    recorder.on_call([&](const ost_test::ControlCall& call) {
        if (call.operation == 1792) text_when_told.assign(e->text, 2);
    });
    std::memcpy(e->text, "7 ", 2);
    scale_value_put(e, 42);
    const std::vector<ost_test::ControlCall> calls = recorder.calls_of(1792);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, -1);
    EXPECT_EQ(calls[0].data, e);
    EXPECT_EQ(text_when_told, "7 ");
    EXPECT_EQ(std::string(e->text, 3), "42 ");
    EXPECT_EQ(e->edit & EDIT_VALIDED, 0);
    EXPECT_NE(e->state & STATE_REPAINT, 0);
}

// A vertical scale counts its cells from the bottom; one cell of the track is
// worth (range - 1) / (cells - 4) of the value, the whole range on a track of
// four cells or fewer, and never less than 1.
TEST(Scales, VerticalTracksAndTheStepOfACell) {
    struct Case {
        const char* what;
        int type, length, lines;
        const char* value;
        int want_thumb, want_step;
    };
    // With 10 cells and a range of 100 the step is 99 / 6, cut to 16. With 200 cells, 99 / 196
    // gives 0 and is raised to 1. Four cells give the whole range, 100, which also avoids dividing
    // by zero. Thumb cells are numbered from the top, so a vertical minimum is at cell 8 and the
    // maximum at cell 1.
    const Case cases[] = {
        {"vertical, 10 lines, the minimum at the bottom", WT_VSCALE, 3, 10, "0", 8, 16},
        {"vertical, 10 lines, the maximum at the top", WT_VSCALE, 3, 10, "100", 1, 16},
        {"vertical, 10 lines, the middle", WT_VSCALE, 3, 10, "50", 5, 16},
        {"horizontal, 4 cells", WT_HSCALE, 4, 0, "50", 1, 100},
        {"horizontal, 200 cells", WT_HSCALE, 200, 0, "50", 99, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen is 240 columns wide to make room for the track of 200 cells.
        ScreenBuilder b("v", 24, 240);
        b.field("s", 1, 1, c.length).widget(c.type).scale(0, c.lines);
        ost_test::ScreenPtr screen = b.build();
        FieldRecord* field = scr_field_of(screen.get(), 1);
        std::memset(field->elements[0].text, ' ', field->length);
        std::memcpy(field->elements[0].text, c.value, std::strlen(c.value));
        EXPECT_EQ(scale_thumb_position(&field->elements[0]), c.want_thumb);
        EXPECT_EQ(scale_step(field), c.want_step);
    }
}

// Builds the older form by hand: ten bytes followed by the decimals as text with an end mark. That
// makes it longer than the present record, which is how the first assertion recognises it. Merely
// asking for the decimals rewrites it.
TEST(Scales, AnOlderParameterRecordIsConvertedOnFirstUse) {
    std::vector<uint8_t> old(10, 0);
    for (char c : std::string("3")) old.push_back(static_cast<uint8_t>(c));
    old.push_back(0);
    ScreenBuilder b("old", 24, 80);
    b.field("s", 2, 2, 10).widget(WT_HSCALE).attr_bytes(SCALE_ATTR, old);
    ost_test::ScreenPtr screen = b.build();
    FieldRecord* field = scr_field_of(screen.get(), 1);
    ASSERT_GT(edit_find(field->header.ext, SCALE_ATTR)[0], SCALE_RECORD_LENGTH);
    EXPECT_EQ(scale_decimals(field), 3);
    // The attribute is looked up again because the conversion replaces it with a shorter record,
    // so a pointer taken earlier must not be relied on.
    const uint8_t* item = edit_find(field->header.ext, SCALE_ATTR);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item[0], SCALE_RECORD_LENGTH);
    EXPECT_EQ(item[SCALE_DECIMALS_BYTE], 3);
    // Its text fits the limits 0 and 100000 with three decimals; the track
    // keeps its cells.
    EXPECT_EQ(scale_width(field), 7);
    EXPECT_EQ(field->length, 10);
    EXPECT_GE(fld_display_length(field), scale_width(field));
}

// The older record form on first use: its text gives the decimals (a negative
// text counts as none) and the field and its screen are flagged for repaint; a
// screen in edit mode reads the stored record as it stands.
TEST(Scales, TheOlderFormIsReadFromItsTextOutsideEditMode) {
    struct Case {
        const char* what;
        const char* text;
        bool edit_mode;
        int want_decimals;
        int want_length;   // of the stored record afterwards
    };
    const Case cases[] = {
        {"a text of 3", "3", false, 3, SCALE_RECORD_LENGTH},
        {"a negative text", "-4", false, 0, SCALE_RECORD_LENGTH},
        {"in edit mode byte 10 stands", "3", true, 7, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> old(10, 0);
        // Record offsets count two leading bytes that are not part of the data given to the
        // builder, hence the minus 2. The same two bytes explain the length of 14 in the edit mode
        // case: 10 + 1 + 1 bytes of data and 2 in front. The 7 differs from the text's 3, so the
        // result tells which of the two was read.
        old[SCALE_DECIMALS_BYTE - 2] = 7;
        for (const char* p = c.text; *p != '\0'; ++p) old.push_back(static_cast<uint8_t>(*p));
        old.push_back(0);
        ScreenBuilder b("old", 24, 80);
        b.field("s", 2, 2, 10).widget(WT_HSCALE).attr_bytes(SCALE_ATTR, old);
        ost_test::ScreenPtr screen = b.build();
        // Edit mode has to be set before the first question about the scale, because that question
        // already converts the record. The repaint flags are cleared for a similar reason: the
        // test must see them set by the conversion and not by the building of the screen.
        if (c.edit_mode) screen->flags |= SCR_EDIT_MODE;
        screen->flags &= ~SCR_REPAINT_ELEMENTS;
        FieldRecord* field = scr_field_of(screen.get(), 1);
        field->indicator_flags = 0;
        EXPECT_EQ(scale_decimals(field), c.want_decimals);
        const uint8_t* item = edit_find(field->header.ext, SCALE_ATTR);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item[0], c.want_length);
        const bool converted = !c.edit_mode;
        EXPECT_EQ((field->indicator_flags & IND_WHOLE_WIDGET) != 0, converted);
        EXPECT_EQ((screen->flags & SCR_REPAINT_ELEMENTS) != 0, converted);
    }
}

// The columns a scale needs: the longer limit text, one more for the decimal
// point, or the decimals and "0." when they are as many as the digits.
TEST(Scales, WidthShowsBothLimits) {
    struct Case {
        const char* what;
        int type;
        int decimals;
        const char* low;
        const char* high;
        int want_width;
        int want_lines;
    };
    // Worked widths: "100" takes 3; "-12345" takes 6 and beats "10"; with two decimals 10000 has
    // five digits plus a point, 6; with three decimals 0.5 is 500, whose three digits are all
    // decimals, so "0." is added and "0.500" takes 5.
    const Case cases[] = {
        {"no parameters", WT_HSCALE, -1, nullptr, nullptr, 3, 1},
        {"a negative minimum is longer", WT_HSCALE, 0, "-12345", "10", 6, 1},
        {"decimals fewer than the digits", WT_HSCALE, 2, nullptr, nullptr, 6, 1},
        {"decimals as many as the digits", WT_HSCALE, 3, nullptr, "0.5", 5, 1},
        {"a vertical scale without parameters has one line", WT_VSCALE, -1, nullptr, nullptr, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("width", 24, 80);
        b.field("s", 2, 2, 10).widget(c.type);
        if (c.decimals >= 0) b.scale(c.decimals);
        if (c.low != nullptr) b.attr(SCALE_ATTR_RANGEL, c.low);
        if (c.high != nullptr) b.attr(SCALE_ATTR_RANGEH, c.high);
        ost_test::ScreenPtr screen = b.build();
        FieldRecord* field = scr_field_of(screen.get(), 1);
        EXPECT_EQ(scale_width(field), c.want_width);
        EXPECT_EQ(scale_track_lines(field), c.want_lines);
    }
}


// ---- Presentation geometry and tab cards --------------------------------------------------

struct AddinCase {
    const char* what;
    int field_number;
    int code;
    int value;
    std::vector<int> removed;   // add-in attributes the change drops
};

// Every add-in number in the list is set before each change, so a row checks what must stay as
// well as what must go. A new line, for example, drops 16 and 42 but has to leave the column's 15
// and 41 alone.
TEST_F(FsetTest, GeometryChangesDropThePresentationsOwnGeometry) {
    ScreenBuilder b("addin", 20, 60);
    b.field("a", 1, 1, 10);
    b.field("list", 3, 1, 10).array(3).widget(WT_LIST_BOX);
    stack_.push(b.build());
    const AddinCase cases[] = {
        {"length", 1, FD_LENG, 8, {14}},
        {"line", 1, FD_LINE, 2, {16, 42}},
        {"column", 1, FD_COLM, 4, {15, 41}},
        {"spacing", 2, FD_VOFF, 2, {17, 43}},
        {"elements of a list box", 2, FD_ASIZE, 2, {13}},
    };
    const int all[] = {13, 14, 15, 16, 17, 41, 42, 43};
    for (const AddinCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenObject* object = &scr_field_of(scr_current(), c.field_number)->header;
        for (int number : all) ASSERT_EQ(addin_attr_set(object, number, 0, "7"), 0);
        ASSERT_EQ(sm_fset(c.field_number, c.code, c.value), 0);
        for (int number : all) {
            const bool dropped = std::find(c.removed.begin(), c.removed.end(), number) != c.removed.end();
            EXPECT_EQ(addin_attr_text(object, number) == nullptr, dropped) << number;
        }
    }
    // The internal form used by property handlers keeps them.
    FieldRecord* a = scr_field_of(scr_current(), 1);
    // Number 14 is the one sm_fset drops for a new length, so finding it after the same change
    // through fld_fset_rec shows the difference between the two calls.
    ASSERT_EQ(addin_attr_set(&a->header, 14, 0, "7"), 0);
    ASSERT_EQ(fld_fset_rec(a, FD_LENG, 6), 0);
    EXPECT_NE(addin_attr_text(&a->header, 14), nullptr);
}

TEST_F(FsetTest, AMovedFieldJoinsTheCardUnderItsNewPlace) {
    ScreenBuilder b("cards", 24, 80);
    b.field("out", 2, 2, 5);                                      // 1
    b.deck(10, 10, 20, 70).card("c1", "One").card("c2", "Two");   // 2, 3
    b.field("in", 12, 12, 5).on_card(2);                          // 4
    ScreenRecord* s = stack_.push(b.build());
    FieldRecord* out = scr_field_by_name("out", s);
    FieldRecord* in = scr_field_by_name("in", s);
    ASSERT_EQ(tab_object_card(&out->header), nullptr);
    ASSERT_NE(tab_object_card(&in->header), nullptr);
    // Into the deck: on its current card.
    ASSERT_EQ(sm_n_fset("out", FD_LINE, 14), 0);
    ASSERT_EQ(sm_n_fset("out", FD_COLM, 20), 0);
    const TabCardExt* card = tab_object_card(&out->header);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card, tab_object_card(&in->header));
    // Out of it: no card.
    ASSERT_EQ(sm_n_fset("in", FD_LINE, 2), 0);
    EXPECT_EQ(tab_object_card(&in->header), nullptr);
    // Elements that grow out of the deck take the field off its card too.
    ASSERT_EQ(sm_n_fset("out", FD_LINE, 19), 0);
    ASSERT_NE(tab_object_card(&out->header), nullptr);
    ASSERT_EQ(sm_n_fset("out", FD_ASIZE, 3), 0);
    EXPECT_EQ(tab_object_card(&out->header), nullptr);
}

// The default button is kept as a field number, and numbers shift when an earlier field gains or
// loses elements. "a" growing from one to three pushes "ok" from 2 to 4, and shrinking brings it
// back to 2; without the adjustment the number would point at an element of "a".
TEST_F(FsetTest, TheDefaultButtonFollowsItsElementWhenFieldsGrow) {
    ScreenBuilder b("buttons", 20, 60);
    b.field("a", 1, 1, 10);
    b.field("ok", 8, 1, 6).widget(WT_PUSH_BUTTON);
    ScreenRecord* s = stack_.push(b.build());
    s->default_button_field = 2;
    ASSERT_EQ(sm_fset(1, FD_ASIZE, 3), 0);
    ASSERT_EQ(s->element_count, 4);
    EXPECT_EQ(s->default_button_field, 4u);
    ASSERT_EQ(sm_fset(1, FD_ASIZE, 1), 0);
    EXPECT_EQ(s->default_button_field, 2u);
}

// An array of three (fields 1-3) and a field after it (4).
ScreenBuilder cursor_screen() {
    ScreenBuilder b("cursor", 20, 60);
    b.field("arr", 2, 1, 6).array(3);
    b.field("next", 10, 1, 6);
    return b;
}

// The entered field is remembered by number, so it has to be renumbered along with the cursor. On
// "next", number 4, growing the array from 3 to 5 gives 6 and shrinking it to 1 gives 2. If the
// element itself is removed, the last one left takes over. 0 means nothing was entered and must
// stay 0.
TEST_F(FsetTest, TheEnteredFieldFollowsTheCursorThroughANewElementCount) {
    struct Case {
        const char* what;
        int cursor;  // the field number the cursor is on
        bool entered;
        int elements;
        int want_entered;
    };
    const Case cases[] = {
        {"on the last element of a shrinking array", 3, true, 2, 2},
        {"on an element a growing array keeps", 2, true, 5, 2},
        {"on the field after a growing array", 4, true, 5, 6},
        {"on the field after a shrinking array", 4, true, 1, 2},
        {"nothing entered yet", 3, false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = stack_.push(cursor_screen().build());
        ASSERT_EQ(sm_gofield(c.cursor), 0);
        if (c.entered) {
            // Moving the cursor with sm_gofield does not enter the field; this call does. Leaving
            // it out gives the case in which nothing has been entered.
            ASSERT_EQ(inp_field_entry(0), 0);
        }
        ASSERT_EQ(sm_n_fset("arr", FD_ASIZE, c.elements), 0);
        EXPECT_EQ(inp_entered(s).field, c.want_entered);
        if (c.entered) {
            EXPECT_EQ(inp_entered(s).field, sm_getcurno());
        }
        stack_.pop();
    }
}

// The mouse state keeps plain pointers to elements. Changing the count remakes the elements of
// that field, so pointers to the old ones would be left dangling and must be set to null. Elements
// of other fields are not remade, and pointers to them have to survive.
TEST_F(FsetTest, TheMouseForgetsTheElementsOfAFieldWhoseElementsAreRemade) {
    ScreenRecord* s = stack_.push(cursor_screen().build());
    FieldRecord* arr = scr_field_of(s, 1);
    ElementRecord* next = scr_element_of(s, 4);
    // Both states are copied by value here and written back at the end, because the accessors
    // return references to state shared with other tests.
    const MouseLastEvent saved_event = mouse_last_event();
    const MouseClickState saved_click = mouse_click_state();

    mouse_last_event().element = &arr->elements[1];
    mouse_click_state().element = &arr->elements[2];
    ASSERT_EQ(sm_n_fset("arr", FD_ASIZE, 5), 0);
    EXPECT_EQ(mouse_last_event().element, nullptr);
    EXPECT_EQ(mouse_click_state().element, nullptr);

    // An element of another field stays where the pointer was.
    mouse_last_event().element = next;
    mouse_click_state().element = next;
    ASSERT_EQ(sm_n_fset("arr", FD_ASIZE, 2), 0);
    EXPECT_EQ(mouse_last_event().element, next);
    EXPECT_EQ(mouse_click_state().element, next);

    mouse_last_event() = saved_event;
    mouse_click_state() = saved_click;
}

}  // namespace

namespace {

// A list box and a text array scrolling in one synchronised group, an array
// that does not scroll, a grid column and a horizontal scale.
//   1-4  lb      list box, 4 elements, scrolling to 20, group "ring"
//   5-8  lb2     text, 4 elements, scrolling to 20, group "ring"
//   9-11 plain3  3 elements of length 6, no scrolling
//   12   gc      the one column of a grid
//   13   hs      horizontal scale at column 20
ScreenBuilder fset_probe_screen() {
    // The numbers used below follow from the order and the element counts: 4 + 4 + 3 + 1 + 1 = 13.
    // The ring names its members by their first elements, 1 and 5, and the grid takes field 12 as
    // its column, so adding a field in front would upset both.
    ScreenBuilder b("fsetprobe", 24, 80);
    b.field("lb", 2, 1, 10).widget(WT_LIST_BOX).array(4).scrolling(20);
    b.field("lb2", 2, 15, 8).widget(2).array(4).scrolling(20);
    b.field("plain3", 8, 1, 6).array(3);
    b.field("gc", 13, 1, 6).widget(2);
    b.field("hs", 20, 20, 10).widget(WT_HSCALE);
    b.sync_group("ring", {1, 5});
    b.grid(12, 0, 18, 40).grid_columns({12});
    return b;
}

// One call of the family, by name and occurrence (0: the field), and what it
// gives (code 0: no call); then, when asked, what sm_finquire reads of a
// field (FD_SCFLAG reads -1 for an item that does not scroll).
struct FsetStep {
    const char* what;
    const char* name;
    int occurrence;
    int code;
    int value;
    int want;
    const char* reads_name;  // null: nothing to read
    int reads_occurrence;
    int reads_code;
    int reads;
};

}  // namespace

TEST_F(FsetTest, EachCodeByTheKindOfField) {
    stack_.push(fset_probe_screen().build());
    // The rows form one sequence on one screen, and later rows read what earlier ones left.
    // "plain3" is first cut to two elements, which makes it scroll: its occurrence 3 then reads 0
    // for FD_SCFLAG and not -1. Later it is given a data length of 12, without which its increment
    // and offset would be refused.
    const FsetStep steps[] = {
        {"an occurrence off the screen takes no length", "lb", 10, FD_LENG, 5, -1, nullptr, 0, 0, 0},
        {"nor a line", "lb", 10, FD_LINE, 5, -1, nullptr, 0, 0, 0},
        {"a negative scroll step", "lb", 0, FD_SCINCR, -1, -1, nullptr, 0, 0, 0},
        {"the scroll step", "lb", 0, FD_SCINCR, 2, 0, "lb", 0, FD_SCINCR, 2},
        {"is the whole ring's", "lb", 0, 0, 0, 0, "lb2", 0, FD_SCINCR, 2},
        {"circular scrolling", "lb", 0, FD_SCFLAG, 1, 0, "lb", 0, FD_SCFLAG, 1},
        {"of the whole ring", "lb", 0, 0, 0, 0, "lb2", 0, FD_SCFLAG, 1},
        {"circular scrolling off again", "lb2", 0, FD_SCFLAG, 0, 0, "lb", 0, FD_SCFLAG, 0},
        {"the maximum of occurrences", "lb2", 0, FD_SCOCC, 30, 0, nullptr, 0, 0, 0},
        {"the first occurrence shown", "lb", 0, FD_FELT, 3, 0, "lb", 0, FD_FELT, 3},
        {"fewer total occurrences than elements", "plain3", 0, FD_TASIZE, 2, 0, "plain3", 0, FD_ASIZE, 2},
        {"make the array scroll", "plain3", 0, 0, 0, 0, "plain3", 3, FD_SCFLAG, 0},
        {"a grid column does not move by itself", "gc", 0, FD_LINE, 15, -1, nullptr, 0, 0, 0},
        {"nor change its columns", "gc", 0, FD_COLM, 5, -1, nullptr, 0, 0, 0},
        {"nor its elements", "gc", 0, FD_ASIZE, 2, -1, nullptr, 0, 0, 0},
        {"nor become a radio button", "gc", 0, FD_WIDGET, WT_RADIO_BUTTON, -1, nullptr, 0, 0, 0},
        {"but it takes a length", "gc", 0, FD_LENG, 9, 0, "gc", 0, FD_LENG, 9},
        {"and becomes a list box", "gc", 0, FD_WIDGET, WT_LIST_BOX, 0, nullptr, 0, 0, 0},
        {"a data length below the length", "plain3", 0, FD_SHLENG, 3, -1, nullptr, 0, 0, 0},
        {"a data length of 0", "plain3", 0, FD_SHLENG, 0, -1, nullptr, 0, 0, 0},
        {"a data length makes it shift", "plain3", 0, FD_SHLENG, 12, 0, "plain3", 0, FD_SHLENG, 12},
        {"its increment", "plain3", 0, FD_SHINCR, 3, 0, "plain3", 0, FD_SHINCR, 3},
        {"its offset", "plain3", 0, FD_SHOFS, 4, 0, "plain3", 0, FD_SHOFS, 4},
        {"a scale has no data length", "hs", 0, FD_SHLENG, 20, -1, nullptr, 0, 0, 0},
        {"nor spacing", "hs", 0, FD_HOFF, 1, -1, nullptr, 0, 0, 0},
        {"nor total occurrences", "hs", 0, FD_TASIZE, 2, -1, nullptr, 0, 0, 0},
        {"an end column before its start", "hs", 0, FD_ECOLM, 5, -1, nullptr, 0, 0, 0},
        {"an end column past the display", "hs", 0, FD_ECOLM, 80, -1, nullptr, 0, 0, 0},
    };
    for (const FsetStep& s : steps) {
        SCOPED_TRACE(s.what);
        // Code 0: only the reading.
        if (s.code != 0) {
            const int got = s.occurrence == 0 ? sm_n_fset(s.name, s.code, s.value)
                                              : sm_i_fset(s.name, s.occurrence, s.code, s.value);
            EXPECT_EQ(got, s.want);
        }
        // The new maximum is checked through sm_n_max_occur instead of the reading columns of the
        // table, and just for rows in which the call is expected to succeed.
        if (s.code == FD_SCOCC && s.want == 0) {
            EXPECT_EQ(sm_n_max_occur(s.name), s.value);
        }
        if (s.reads_name != nullptr) {
            const int read = s.reads_occurrence == 0 ? sm_n_finquire(s.reads_name, s.reads_code)
                                                     : sm_i_finquire(s.reads_name, s.reads_occurrence, s.reads_code);
            EXPECT_EQ(read, s.reads);
        }
    }
}

// An occurrence that is not on the screen takes a display attribute, and a
// change of the element count; other codes it refuses.
TEST_F(FsetTest, AnOccurrenceOffTheScreenTakesItsAttribute) {
    // Occurrence 10 lies beyond the four elements shown of "lb2". It is given a text first so that
    // it exists as data, and its neighbour 9 is read at the end to show that the attribute went to
    // one occurrence and not to the array.
    stack_.push(fset_probe_screen().build());
    ASSERT_EQ(sm_i_putfield("lb2", 10, "ten"), 0);
    EXPECT_EQ(sm_i_fset("lb2", 10, FD_LENG, 5), -1);
    EXPECT_EQ(sm_i_fset("lb2", 10, FD_SHLENG, 20), -1);
    ASSERT_EQ(sm_i_fset("lb2", 10, FD_SCATTR, 0x0104), 0);
    EXPECT_EQ(sm_i_finquire("lb2", 10, FD_SCATTR), 0x0104);
    EXPECT_NE(sm_i_finquire("lb2", 9, FD_SCATTR), 0x0104);
}

// What a new element count or total does to a field's scrolling array.
TEST_F(FsetTest, ElementCountsAndTheScrollingArray) {
    // "tight" scrolls with a maximum equal to its four elements, so any growth must raise the
    // maximum too, here to 6. "box" starts without scrolling; its three elements become the
    // maximum when the total of 2 leaves two of them on the screen. The field records stay in
    // place throughout, so the pointers taken here remain usable.
    ScreenBuilder b("fsetscroll", 24, 80);
    b.field("tight", 8, 1, 6).widget(2).array(4).scrolling(4);
    b.field("box", 14, 1, 10).widget(WT_LIST_BOX).array(3);
    ScreenRecord* s = stack_.push(b.build());
    FieldRecord* tight = scr_field_by_name("tight", s);
    FieldRecord* box = scr_field_by_name("box", s);
    // A list box given fewer total occurrences than elements scrolls, with
    // its elements as the maximum and its scroll bar on.
    ASSERT_EQ(sm_n_fset("box", FD_TASIZE, 2), 0);
    ASSERT_NE(box->scroll, nullptr);
    EXPECT_EQ(box->element_count, 2);
    EXPECT_EQ(sm_n_max_occur("box"), 3);
    EXPECT_NE(box->scroll->flags & SCRL_BAR_MODE, 0);

    // More elements than the maximum raise the maximum.
    ASSERT_EQ(sm_n_fset("tight", FD_ASIZE, 6), 0);
    EXPECT_EQ(tight->element_count, 6);
    EXPECT_EQ(sm_n_max_occur("tight"), 6);
}
