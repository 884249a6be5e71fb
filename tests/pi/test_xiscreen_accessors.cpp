// The accessors of screens and the window stack, family by family: each
// accessor called with the arguments a driver hands it, against what the
// screen record and the window stack hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "pi/xiscreen.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"
#include "screens/memform.h"
#include "interaction/zoom.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_setup.h"
#include "foundation/setup.h"
#include "support/screenbuilder.h"

namespace xiscreen_accessors {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// A two-window stack: "lower.scr" with three fields and a label, "upper.scr".
class XiScreenReads : public ::testing::Test {
protected:
    // lower_ is the base form, upper_ the top and current window. "list" is an array of two
    // elements, so with "a" the lower screen has field numbers 1 to 3, while the array scrolls
    // over ten occurrences.
    void SetUp() override {
        lower_ = stack_.push(ScreenBuilder("lower.scr")
                                 .field("a", 1, 1, 5)
                                 .field("list", 2, 1, 5).array(2).scrolling(10)
                                 .attr(71, "field.topic")
                                 .label(6, 1, "Label")
                                 .build());
        upper_ = stack_.push(ScreenBuilder("upper.scr").build());
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
    }
    // The global display switch is put back so that later tests find it as it was.
    void TearDown() override { msg_no_display = previous_no_display_; }

    StackedScreens stack_;
    ScreenRecord* lower_ = nullptr;
    ScreenRecord* upper_ = nullptr;
    int previous_no_display_ = 0;
};

// The flag and byte readers: each case sets one thing on the upper window and
// reads one accessor.
TEST_F(XiScreenReads, FlagAndByteReadersAnswerZeroOrOne) {
    struct Case {
        const char* what;
        // std::function lets the table hold plain accessors and lambdas side by side; the lambdas
        // adapt readers that take a second argument or whose answer is just compared with 0.
        std::function<void(ScreenRecord*)> set;
        std::function<int(ScreenRecord*)> read;
        int want;
    };
    // Readers of neighbouring flags are also run with the other one's bit set: with 0x40000 set,
    // the reader of 0x10000 must answer 0. A reader that tests the wrong bit would fail there.
    const Case cases[] = {
        {"edit mode on", [](ScreenRecord* s) { s->flags |= SCR_EDIT_MODE; }, xi_screen_in_edit_mode, 1},
        {"edit mode off", [](ScreenRecord*) {}, xi_screen_in_edit_mode, 0},
        {"zoom level", [](ScreenRecord* s) { s->flags |= SCR_ZOOM; }, [](ScreenRecord* s) { return xi_screen_is_zoom_level(s) != 0; }, 1},
        {"no zoom level", [](ScreenRecord*) {}, xi_screen_is_zoom_level, 0},
        {"zoom form", [](ScreenRecord* s) { s->flags |= SCR_DIALOG; }, xi_screen_is_zoom_form, 1},
        {"no zoom form", [](ScreenRecord*) {}, xi_screen_is_zoom_form, 0},
        {"flag 0x10000", [](ScreenRecord* s) { s->flags |= 0x10000; }, xi_screen_flag_10000, 1},
        {"flag 0x10000 clear", [](ScreenRecord* s) { s->flags |= 0x40000; }, xi_screen_flag_10000, 0},
        {"flag 0x40000", [](ScreenRecord* s) { s->flags |= 0x40000; }, xi_screen_flag_40000, 1},
        {"flag 0x40000 clear", [](ScreenRecord* s) { s->flags |= 0x10000; }, xi_screen_flag_40000, 0},
        {"flag 0x10000000", [](ScreenRecord* s) { s->flags |= 0x10000000; }, xi_screen_flag_10000000, 1},
        {"flag 0x10000000 clear", [](ScreenRecord*) {}, xi_screen_flag_10000000, 0},
        {"background BLANK: paint held", [](ScreenRecord* s) { s->background |= BLANK; }, xi_screen_paint_held, 1},
        {"background without BLANK", [](ScreenRecord* s) { s->background = 0x70; }, xi_screen_paint_held, 0},
        {"positioning state 3", [](ScreenRecord* s) { s->layout_mode = 3; }, xi_screen_is_positioned, 1},
        {"positioning state 1", [](ScreenRecord* s) { s->layout_mode = 1; }, xi_screen_is_positioned, 0},
        {"read in pixels, a new layout asked",
         [](ScreenRecord* s) {
             // Starting from state 3, which reads as positioned, shows that xi_screen_mark_adjust
             // really takes the state back.
             s->layout_mode = 3;
             xi_screen_mark_adjust(s);
         },
         xi_screen_is_positioned, 0},
        {"read in cells, laid out", [](ScreenRecord* s) { xi_screen_mark_positioned(s); }, xi_screen_is_positioned, 1},
        {"number of lines is positive", [](ScreenRecord*) {},
         [](ScreenRecord* s) { return xi_screen_inquire_positive(s, SC_NLINE); }, 1},
        {"no viewport: origin not positive", [](ScreenRecord*) {},
         [](ScreenRecord* s) { return xi_screen_inquire_positive(s, SC_VOLINE); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share upper_, so the three fields their setters touch are saved and restored
        // around each one. Otherwise the bit set by "edit mode on" would still be there for "edit
        // mode off", which comes right after it.
        const uint32_t flags = upper_->flags;
        const int32_t background = upper_->background;
        const uint8_t layout = upper_->layout_mode;
        c.set(upper_);
        EXPECT_EQ(c.read(upper_), c.want);
        upper_->flags = flags;
        upper_->background = background;
        upper_->layout_mode = layout;
    }
    EXPECT_EQ(xi_screen_in_edit_mode(nullptr), 0);
}

TEST_F(XiScreenReads, NameIdElementsAndAttributes) {
    EXPECT_STREQ(xi_screen_name(lower_), lower_->name);
    EXPECT_EQ(xi_screen_window_id(lower_), static_cast<int>(lower_->window_id));
    EXPECT_NE(xi_screen_window_id(lower_), xi_screen_window_id(upper_));
    // A null screen has window id 0 and is no error.
    EXPECT_EQ(xi_screen_window_id(nullptr), 0);

    struct Case {
        const char* what;
        ScreenRecord* screen;
        int n;
        ElementRecord* want;
    };
    // Field numbers count from 1 while the elements array counts from 0, so number n is elements[n
    // - 1]: 1 gives elements[0] and 3 gives elements[2]. Numbers below 1 or above the element
    // count, such as 0, -1 and 4, give null.
    const Case cases[] = {
        {"field number 1", lower_, 1, lower_->elements[0]},
        {"the last field number", lower_, 3, lower_->elements[2]},
        {"field number 0", lower_, 0, nullptr},
        {"past the element count", lower_, 4, nullptr},
        {"negative", lower_, -1, nullptr},
        {"a screen without elements", upper_, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(xi_screen_elem(c.screen, c.n), c.want);
    }

    // The screen's attribute list: the whole record of a code, null when absent.
    ost_test::ScreenPtr attributed = ScreenBuilder("attributed").attr(71, "topic").attr(91, "").build();
    // The pointer leads to the start of the record and not to its text: the code is in byte 1 and
    // the content starts at byte 2. A caller that wants the text has to skip two bytes.
    const uint8_t* topic = xi_screen_attr(attributed.get(), 71);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic[1], 71);
    EXPECT_STREQ(reinterpret_cast<const char*>(topic + 2), "topic");
    EXPECT_EQ(xi_screen_attr(attributed.get(), 72), nullptr);
    // A screen built without attributes answers null as well, so callers need no check of their
    // own for an empty list.
    EXPECT_EQ(xi_screen_attr(upper_, 71), nullptr);
}

// The current field number and occurrence: the field number of the cursor's
// element, and the occurrence the current element shows on the current screen.
TEST_F(XiScreenReads, CurrentFieldAndOccurrence) {
    // A screen without fields has no current element, and its field number is given as 0, which is
    // no valid field number.
    EXPECT_EQ(xi_screen_cur_field_number(upper_), 0);
    // The field calls below work on the current screen, and upper_ has no fields, so lower_ is
    // made current by hand first.
    scr_window_stack().current = lower_;
    ASSERT_EQ(sm_o_putfield(2, 4, "four"), 0);
    ScrollArray* array = nullptr;
    (void)array;
    // Scroll the array so that its first element shows occurrence 3.
    ASSERT_EQ(sm_o_gofield(2, 4), 0);
    // Which of the two array elements the cursor lands on depends on the scrolling, so the field
    // number is compared with that of the current element and not with a fixed value. The
    // occurrence is certain: 4, the one asked for.
    ElementRecord* current = lower_->current_element;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(xi_screen_cur_field_number(lower_), current->field_number);
    EXPECT_EQ(xi_screen_cur_occurrence(lower_), 4);
    // Undoes the change made by hand above, so that the top window is current again when the
    // fixture ends.
    scr_window_stack().current = upper_;
}

// Window stack: the stack numbers that xi_window_select hands to sm_wselect
// count from the base form (0) to the top window (sm_wcount).
TEST_F(XiScreenReads, SelectingAWindowBringsItToTheTop) {
    // The count leaves out the base form: two windows are open and the answer is 1, which is also
    // the number of the top window.
    ASSERT_EQ(sm_wcount(), 1);
    EXPECT_EQ(xi_window_select(upper_), 1);   // already the top
    EXPECT_EQ(xi_window_top(), upper_);
    // The answer is the number the window had before it moved: lower_ was the base form, number 0,
    // and is the top afterwards. Success can therefore be 0, and a caller has to compare with -1
    // to detect failure.
    EXPECT_EQ(xi_window_select(lower_), 0);
    EXPECT_EQ(xi_window_top(), lower_);
    EXPECT_EQ(xi_screen_current(), lower_);
    // Deselecting puts the window back in its old place, so lower_ is at the bottom again and has
    // nothing below it.
    ASSERT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(xi_window_top(), upper_);
    EXPECT_EQ(xi_window_next(lower_), nullptr);
    EXPECT_EQ(xi_window_above(upper_), nullptr);
    EXPECT_EQ(xi_window_next(nullptr), nullptr);
    EXPECT_EQ(xi_window_above(nullptr), nullptr);
    EXPECT_EQ(xi_window_is_open(nullptr), 0);
    EXPECT_EQ(xi_window_select(nullptr), -1);
    EXPECT_EQ(xi_window_is_sibling(upper_, nullptr), 0);
}

// No fixture here, as the test needs an empty stack; it relies on earlier tests having closed
// their windows. Level 0, which elsewhere finds the base form, has neither that nor a current
// screen to fall back on and gives null.
TEST(XiScreenStackEmpty, NothingOpenGivesNull) {
    EXPECT_EQ(xi_window_top(), nullptr);
    EXPECT_EQ(xi_screen_current(), nullptr);
    EXPECT_EQ(xi_screen_find(XI_FIND_LEVEL, 0), nullptr);
    EXPECT_EQ(xi_screen_find(XI_FIND_WINDOW_ID, 1), nullptr);
}

// The writers change exactly the field named and nothing else.
TEST_F(XiScreenReads, WritersChangeTheNamedBytes) {
    xi_screen_set_viewport_lines(upper_, 2, 9);
    EXPECT_EQ(upper_->view_first_line, 2);
    EXPECT_EQ(upper_->view_last_line, 9);
    // Lines and columns are set separately: after the lines alone, the columns still count as
    // unset, and setting the columns leaves the first line at 2.
    EXPECT_EQ(upper_->view_first_column, VIEWPORT_UNSET);
    xi_screen_set_viewport_columns(upper_, 3, 40);
    EXPECT_EQ(upper_->view_first_column, 3);
    EXPECT_EQ(upper_->view_last_column, 40);
    EXPECT_EQ(upper_->view_first_line, 2);
    xi_screen_set_offset(upper_, 7, 4);
    EXPECT_EQ(upper_->column_offset, 7);
    EXPECT_EQ(upper_->line_offset, 4);
    xi_screen_move_offset(upper_, -2, 1);
    EXPECT_EQ(upper_->column_offset, 5);
    EXPECT_EQ(upper_->line_offset, 5);
    // The positioning state is the layout mode the screen is saved with.
    xi_screen_mark_adjust(upper_);
    EXPECT_EQ(upper_->layout_mode, SCR_LAYOUT_ADDIN);
    xi_screen_mark_positioned(upper_);
    EXPECT_EQ(upper_->layout_mode, SCR_LAYOUT_PIXELS);

    // Comparing the whole flag word with this copy also catches a writer that touches a bit other
    // than its own.
    const uint32_t flags = upper_->flags;
    // Any nonzero value counts as on, here 5. The sibling writer below is the other way round: 0
    // sets its flag and 2 clears it.
    xi_screen_dialog_set(upper_, 5);
    EXPECT_EQ(upper_->flags, flags | SCR_DIALOG);
    xi_screen_dialog_set(upper_, 0);
    EXPECT_EQ(upper_->flags, flags & ~SCR_DIALOG);
    xi_screen_sibling_set(upper_, 0);
    EXPECT_EQ(upper_->flags, (flags & ~SCR_DIALOG) | SCR_SIBLING);
    xi_screen_sibling_set(upper_, 2);
    EXPECT_EQ(upper_->flags, flags & ~(SCR_DIALOG | SCR_SIBLING));
    xi_screen_colors_refresh(nullptr);   // nothing to refresh
}

// Resizing gives scr_size_set's status; the size changes on the record.
TEST_F(XiScreenReads, ResizeSetsTheSize) {
    // Both calls ask for the same size, so the record ends up at 10 by 30 whichever is evaluated
    // first, and repeating a resize must give the same status.
    EXPECT_EQ(xi_screen_resize(upper_, 10, 30), scr_size_set(upper_, 10, 30));
    EXPECT_EQ(upper_->lines, 10);
    EXPECT_EQ(upper_->columns, 30);
    // lower_ is not the current screen; it can be resized all the same.
    EXPECT_EQ(xi_screen_resize(lower_, 12, 40), 0);
    EXPECT_EQ(lower_->lines, 12);
    // A size of zero lines is refused with -1.
    EXPECT_EQ(xi_screen_resize(upper_, 0, 30), -1);
}

// The default screen-file extension is set-up option 0; reading it leaves it set.
TEST(XiScreenMisc, ExtensionIsSetUpOptionZero) {
    setup_load();   // start-up ties the object search to the set-up options
    char* before = sm_soption(SO_FEXTENSION, "frm");
    // The old value is copied into a string, so that putting it back does not depend on how long
    // the returned pointer stays valid.
    const std::string kept = before != nullptr ? before : "";
    ASSERT_NE(xi_screen_extension(), nullptr);
    EXPECT_STREQ(xi_screen_extension(), "frm");
    EXPECT_STREQ(xi_screen_extension(), "frm");
    // A missing or empty old value is put back as null.
    sm_soption(SO_FEXTENSION, kept.empty() ? nullptr : kept.c_str());
}

// Table 0 translates labels, table 1 field data; each through its own table.
TEST(XiScreenMisc, EachTableTranslatesThroughItsOwn) {
    static unsigned char upper[256];
    static unsigned char stars[256];
    // The two tables give different results for the same letter, 'a' becoming 'A' in one and '*'
    // in the other, so the output shows which table was used. The blank is left alone by both.
    for (int c = 0; c < 256; ++c) {
        upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        stars[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? '*' : c);
    }
    unsigned char* before0 = sm_xlate_table(0, upper);
    unsigned char* before1 = sm_xlate_table(1, stars);
    struct Case {
        const char* what;
        int table;
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"table 0", 0, "ab c", "AB C"},
        {"table 1", 1, "ab c", "** *"},
        {"another table: the text itself", 2, "ab c", "ab c"},
        {"negative table", -1, "ab c", "ab c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(xi_text_translate(c.table, c.text), c.want);
    }
    const char* first = xi_text_translate(0, "xy");
    // The copy keeps the first result as it was before the second call, so the two checks tell a
    // wrong translation from a buffer that was overwritten later. Since the buffers rotate,
    // callers should not hold on to a result for long.
    const std::string copy = first;
    xi_text_translate(0, "zz");
    EXPECT_EQ(copy, "XY");
    EXPECT_STREQ(first, "XY");   // a rotating buffer outlives the next call
    sm_xlate_table(1, before1);
    // Table 0 must be back before the last check, which expects the caller's own pointer when no
    // table is set.
    sm_xlate_table(0, before0);
    const char* plain = "ab";
    EXPECT_EQ(xi_text_translate(0, plain), plain);   // no table set
}

TEST(XiScreenMisc, InsertModeOtherValuesOnlyAsk) {
    const int before = xi_insert_mode_set(0);
    // Putting the mode back at the end works just because the old mode is 1 or 2; any other value
    // passed in would merely ask.
    ASSERT_TRUE(before == 1 || before == 2);
    xi_insert_mode_set(1);
    EXPECT_EQ(xi_insert_mode_set(3), 1);
    EXPECT_EQ(xi_insert_mode_set(-1), 1);
    // Mode 1 shows up as a nonzero I_INSMODE and mode 2 as 0, so 2 means insert mode off, although
    // it is not zero itself.
    EXPECT_EQ(sm_inquire(I_INSMODE) != 0, true);
    xi_insert_mode_set(2);
    EXPECT_EQ(sm_inquire(I_INSMODE), 0);
    EXPECT_EQ(xi_insert_mode_set(7), 2);
    xi_insert_mode_set(before);
}

// Resizing a screen that is not the current one ends a zoom first; resizing
// the current one (the zoom window itself) leaves the zoom open.
TEST(XiScreenZoom, ResizingAnotherScreenEndsTheZoom) {
    const int no_display = msg_no_display;
    msg_no_display = 1;
    // Clears forms left in memory by other tests, so that the zoom form found by name is the one
    // registered here.
    memform_clear();
    // Declared outside the inner block, the image outlives the windows opened in that block and is
    // still there when memform_clear drops the form at the end.
    const std::vector<uint8_t> zoom_image =
        ScreenBuilder(ZOOM_FORM_NAME, 3, 10).border(7).field("anchor", 1, 2, 1).protect(PROT_ALL).bytes();
    ASSERT_EQ(memform_add(ZOOM_FORM_NAME, zoom_image.data(), static_cast<long>(zoom_image.size())), 0);
    {
        // The inner block closes the windows before the memory forms are cleared below.
        StackedScreens stack;
        ScreenRecord* under = stack.push(
            ScreenBuilder("form", 25, 80).field("plain", 1, 1, 8).field("lines", 5, 1, 20).array(3).scrolling(20).build());
        // Field 2 is the first element of "lines". Twenty filled occurrences are far more than its
        // three elements can show, which gives the zoom something to display.
        for (int k = 1; k <= 20; ++k) sm_o_putfield(2, k, ("row " + std::to_string(k)).c_str());
        ASSERT_EQ(zoom_field(2, 0), 1);
        // Opening the zoom makes its window the current screen. The check that it differs from the
        // form keeps the rest from testing the same screen twice.
        ScreenRecord* zoom = xi_screen_current();
        ASSERT_NE(zoom, under);
        // The zoom window is resized to the size it already has, so whether the zoom survives
        // depends on the rule for the current screen and not on a changed layout.
        EXPECT_EQ(xi_screen_resize(zoom, zoom->lines, zoom->columns), 0);
        EXPECT_TRUE(zoom_is_open());
        // The form under the zoom is not the current screen, so the zoom is closed first and then
        // the size changes, from 25 lines to 24.
        EXPECT_EQ(xi_screen_resize(under, 24, 80), 0);
        EXPECT_FALSE(zoom_is_open());
        EXPECT_EQ(under->lines, 24);
        // When the checks above hold, the zoom is already closed. The call is there for a failed
        // check, so that no zoom stays open while the stack is taken down.
        zoom_end();
    }
    memform_clear();
    msg_no_display = no_display;
}

}  // namespace xiscreen_accessors
