// The character-cell display: a bordered window with a title over a form,
// drawn as 25 x 80 text with its attributes; later refreshes write only what
// changed; the cursor is placed once; transparent windows and the drop shadow
// of the emphasised window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/colours.h"
#include "interaction/dispflush.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_option.h"
#include "sm_window.h"
#include "support/screenbuilder.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

constexpr uint32_t kField = UNDERLN | WHITE;
constexpr uint32_t kTitle = HILIGHT | WHITE;

class DisplayDrawTest : public DisplayTest {
protected:
    // The order form, and the details window at display line 2, column 30.
    void open_scene() {
        form_ = show(ScreenBuilder("orders", 24, 80)
                         .background(WHITE)
                         .label(0, 30, "Order Entry", kTitle)
                         .label(2, 2, "Customer:", WHITE)
                         .field("customer", 2, 12, 20)
                         .attribute(kField)
                         .label(4, 2, "Quantity:", WHITE)
                         .field("qty", 4, 12, 5)
                         .attribute(kField)
                         .box(6, 2, 12, 40, WHITE)
                         .attr(70, "Items")
                         .label(20, 2, "Press PF1 for help", WHITE)
                         .build(),
                     0, 0);
        ASSERT_EQ(sm_putfield(1, "ACME Ltd"), 0);
        ASSERT_EQ(sm_putfield(2, "42"), 0);
        ost_test::ScreenPtr details = ScreenBuilder("details", 8, 30)
                                          .border(WHITE)
                                          .background(WHITE)
                                          .attr(36, "Details")
                                          .label(2, 2, "Ship to:", WHITE)
                                          .field("city", 2, 11, 15)
                                          .attribute(REVERSE | WHITE)
                                          .label(4, 2, "Date:", WHITE)
                                          .field("date", 4, 11, 10)
                                          .attribute(kField)
                                          .build();
        details->border_flags |= 1;  // border style 1
        window_ = show(std::move(details), 2, 30);
        ASSERT_EQ(sm_putfield(1, "Springfield"), 0);
        ASSERT_EQ(sm_putfield(2, "2026-12-12"), 0);
        window_->current_element = scr_element_of(window_, 1);
        window_->flags |= SCR_CURSOR_MOVED;
    }

    ScreenRecord* form_ = nullptr;
    ScreenRecord* window_ = nullptr;
};

TEST_F(DisplayDrawTest, WindowWithTitleOverAFormMatchesTheGoldenScreen) {
    open_scene();
    sm_flush();
    EXPECT_EQ(screen_text(25), display_test::fixture_text("window_over_form.txt"));

    // Attributes: labels, fields (their whole length), the border, the form's blanks.
    EXPECT_EQ(term_.attribute_at(0, 30), kTitle);
    EXPECT_EQ(term_.attribute_at(2, 12), kField);
    EXPECT_EQ(term_.attribute_at(2, 29), kField);    // the blank end of the field
    EXPECT_EQ(term_.attribute_at(2, 30), WHITE);     // the window's border over the field
    EXPECT_EQ(term_.attribute_at(4, 41), REVERSE | WHITE);
    EXPECT_EQ(term_.attribute_at(4, 55), REVERSE | WHITE);
    EXPECT_EQ(term_.attribute_at(4, 56), WHITE);
    // The cursor stands on the current field of the window, at its origin.
    EXPECT_EQ(term_.cursor().row, 4);
    EXPECT_EQ(term_.cursor().column, 41);
    EXPECT_EQ(controls_of(TIO_C_CURSOR_MOVE), 1);
}

TEST_F(DisplayDrawTest, ASecondRefreshWritesOnlyTheDirtySpans) {
    open_scene();
    sm_flush();
    clear_record();

    // Nothing changed: nothing is written, the cursor is not placed again.
    sm_flush();
    EXPECT_TRUE(spans_.empty());
    EXPECT_EQ(controls_of(TIO_C_CURSOR_MOVE), 0);

    // One field of the window changes: only its cells go out, on its line.
    ASSERT_EQ(sm_putfield(2, "1999-01-01"), 0);
    sm_flush();
    ASSERT_EQ(spans_.size(), 1u);
    EXPECT_EQ(spans_[0].line, 6);
    EXPECT_EQ(spans_[0].column, 41);
    EXPECT_EQ(spans_[0].count, 10);
    EXPECT_EQ(term_.line(6).substr(41, 10), "1999-01-01");
    // The span moved the terminal's cursor: it is placed again, once.
    EXPECT_EQ(controls_of(TIO_C_CURSOR_MOVE), 1);
    EXPECT_EQ(term_.cursor().row, 4);
    EXPECT_EQ(term_.cursor().column, 41);
}

TEST_F(DisplayDrawTest, AFormFieldPartlyUnderTheWindowShowsOnlyWhereTheWindowLeavesIt) {
    open_scene();
    sm_flush();
    clear_record();
    WindowStack& ws = scr_window_stack();
    ws.current = form_;
    ASSERT_EQ(sm_putfield(1, "A much longer name"), 0);
    ws.current = window_;
    sm_flush();
    // The field's span is composed again: the window's border stays over its end.
    ASSERT_EQ(spans_.size(), 1u);
    EXPECT_EQ(spans_[0].line, 2);
    EXPECT_EQ(spans_[0].column, 12);
    EXPECT_EQ(spans_[0].count, 20);
    EXPECT_EQ(term_.line(2).substr(12, 20), "A much longer name+-");
}

TEST_F(DisplayDrawTest, ATransparentWindowLetsTheFormShowThrough) {
    open_scene();
    ost_test::ScreenPtr glass = ScreenBuilder("glass", 3, 20).background(BLANK | WHITE).label(1, 1, "hidden").build();
    ScreenRecord* over = show(std::move(glass), 0, 28);
    sm_flush();
    EXPECT_EQ(term_.line(0).substr(28, 20), "  Order Entry       ");
    EXPECT_EQ(term_.line(1).find("hidden"), std::string::npos);
    (void)over;
}

TEST_F(DisplayDrawTest, TheEmphasisedWindowCastsADropShadow) {
    sm_option(EMPHASIS, DROPSHADOW);
    open_scene();
    sm_flush();
    const uint32_t shadow = scr_emphasis_shadow_attr();
    // Two columns right of the window on each of its lines: the form's
    // characters in the shadow attribute.
    for (int row = 2; row <= 9; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(term_.attribute_at(row, 60), shadow);
        EXPECT_EQ(term_.attribute_at(row, 61), shadow);
        EXPECT_EQ(term_.attribute_at(row, 62), WHITE);
    }
    // The line below it, from two columns right of its left edge.
    EXPECT_EQ(term_.attribute_at(10, 31), WHITE);
    EXPECT_EQ(term_.attribute_at(10, 32), shadow);
    EXPECT_EQ(term_.attribute_at(10, 61), shadow);
    EXPECT_EQ(term_.attribute_at(10, 62), WHITE);
    EXPECT_EQ(term_.line(10).substr(30, 11), "          |");  // the box's side still shows
    // The form below is not emphasised and casts none.
    EXPECT_EQ(scr_is_emphasised(window_), 1);
    EXPECT_EQ(scr_is_emphasised(form_), 0);
}

TEST_F(DisplayDrawTest, WithoutEmphasisNoWindowIsEmphasised) {
    open_scene();
    EXPECT_EQ(scr_is_emphasised(window_), 0);
    EXPECT_EQ(scr_is_emphasised(form_), 0);
    sm_flush();
    EXPECT_EQ(term_.attribute_at(4, 60), WHITE);
    EXPECT_EQ(term_.attribute_at(10, 40), WHITE);
}

TEST_F(DisplayDrawTest, RescreenDrawsEverythingAgain) {
    open_scene();
    sm_flush();
    const std::string before = screen_text(25);
    clear_record();
    EXPECT_EQ(sm_rescreen(), 0);
    EXPECT_EQ(controls_of(TIO_C_CLEAR_DISPLAY), 1);
    sm_flush();
    EXPECT_EQ(screen_text(25), before);
    EXPECT_EQ(sm_inquire(I_TOUCH), 1);
}

TEST_F(DisplayDrawTest, ScreensOpenedAsFormAndWindowAreDrawn) {
    const std::vector<uint8_t> form = ScreenBuilder("base", 24, 80)
                                          .background(WHITE)
                                          .label(1, 1, "Base form", WHITE)
                                          .field("f", 3, 1, 10)
                                          .attribute(kField)
                                          .bytes();
    ASSERT_EQ(sm_d_form(form.data()), 0);
    sm_flush();
    EXPECT_EQ(controls_of(TIO_C_CLEAR_DISPLAY), 1);  // the form covers the display: cleared at once
    EXPECT_EQ(term_.line(1).substr(0, 12), " Base form  ");

    const std::vector<uint8_t> popup = ScreenBuilder("popup", 5, 20)
                                           .border(WHITE)
                                           .background(WHITE)
                                           .label(2, 2, "Popup", WHITE)
                                           .bytes();
    clear_record();
    ASSERT_EQ(sm_d_window(popup.data(), 1, 5), 0);
    sm_flush();
    EXPECT_EQ(term_.line(1).substr(5, 20), "+------------------+");
    EXPECT_EQ(term_.line(3).substr(5, 20), "| Popup            |");
    EXPECT_EQ(term_.line(1).substr(0, 5), " Base");
    EXPECT_EQ(sm_close_window(), 0);
    sm_flush();
    EXPECT_EQ(term_.line(1).substr(0, 12), " Base form  ");
    EXPECT_EQ(term_.line(3).substr(5, 20), std::string(20, ' '));
    EXPECT_EQ(sm_close_screen(), 0);
}

TEST_F(DisplayDrawTest, WidgetsShowTheirMarks) {
    ScreenRecord* s = show(ScreenBuilder("widgets", 12, 40)
                               .background(WHITE)
                               .field("check", 1, 2, 10)
                               .widget(WT_CHECK_BOX)
                               .attribute(WHITE)
                               .field("radio", 2, 2, 10)
                               .widget(WT_RADIO_BUTTON)
                               .attribute(WHITE)
                               .field("menu", 3, 2, 6)
                               .widget(WT_OPTION_MENU)
                               .attribute(WHITE)
                               .field("secret", 4, 2, 8)
                               .attribute(BLANK | WHITE)
                               .attr(ATTR_CODE_PWDCHAR, "*")
                               .box(6, 2, 9, 11, WHITE)
                               .attr(ATTR_CODE_BOXLABEL, "A long label")
                               .build(),
                           0, 0);
    ASSERT_EQ(sm_putfield(1, "Yes"), 0);
    ASSERT_EQ(sm_putfield(4, "pw"), 0);
    scr_element_of(s, 1)->protect |= PROT_SELECTED;
    sm_flush();
    EXPECT_EQ(term_.line(1).substr(2, 10), "[X] Yes   ");  // a selected check box
    EXPECT_EQ(term_.line(2).substr(2, 10), "( )       ");  // a radio button not selected
    EXPECT_EQ(term_.line(3).substr(2, 7), "      v");      // the drop-down arrow right of the text
    EXPECT_EQ(term_.line(4).substr(2, 8), "**      ");     // the echo character over the text
    EXPECT_EQ(term_.attribute_at(4, 2), static_cast<uint32_t>(WHITE));
    EXPECT_EQ(term_.line(6).substr(2, 10), "+A long l+");   // a label longer than the box is cut
    char text[16];
    EXPECT_STREQ(scr_scale_value_text(nullptr, 5, 2, text, sizeof text), "0.05");
}

TEST_F(DisplayDrawTest, BorderScrollMarksShowWhatTheViewportHides) {
    sm_option(SB_OPTIONS, 1);
    ost_test::ScreenPtr tall = ScreenBuilder("tall", 20, 60).border(WHITE).background(WHITE).build();
    tall->border_flags |= 1;
    ScreenRecord* s = show(std::move(tall), 0, 0);
    sm_viewport(2, 10, 4, 20, 0, 0);
    sm_flush();
    // 20 of 60 columns: a thumb of a third of the 18 inner cells, at the start.
    EXPECT_EQ(term_.line(5).substr(10, 20), "+######------------+");
    // Two inner cells on the right border leave no room for a thumb.
    EXPECT_EQ(term_.char_at(3, 29), '*');
    EXPECT_EQ(term_.char_at(4, 29), '|');
    sm_option(SB_OPTIONS, 2);
    s->flags |= SCR_REDRAW;
    sm_flush();
    EXPECT_EQ(term_.line(5).substr(10, 20), "+<---------------->+");
    EXPECT_EQ(term_.char_at(3, 29), '^');
    EXPECT_EQ(term_.char_at(4, 29), 'v');
}

TEST_F(DisplayDrawTest, TheImageStartsCleanAndKeepsACopyOfEachLineWhenAsked) {
    scr_line_image_request(true);
    scr_image_buffers_alloc();
    for (int line = 0; line < SCR_IMAGE_CELLS; ++line) {
        EXPECT_EQ(scr_dirty_first()[line], DIRTY_CLEAN_FIRST);
        EXPECT_EQ(scr_dirty_last()[line], DIRTY_CLEAN_LAST);
    }
    // 24 form lines and the status line.
    EXPECT_NE(scr_line_image_row(24), nullptr);
    EXPECT_EQ(scr_line_image_row(25), nullptr);
    open_scene();
    sm_flush();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(scr_line_image_row(20)), 20), "  Press PF1 for help");
    scr_line_image_request(false);
    scr_image_buffers_alloc();
    EXPECT_EQ(scr_line_image_row(0), nullptr);
}

// With the status line on its own row below the screens' lines, screen
// lines map to display rows around it; with the status line last, a line is
// its row.
TEST_F(DisplayTest, ScreenLinesAndDisplayRowsAroundTheStatusRow) {
    for (int line : {0, 5, scr_display_geometry().lines}) {
        EXPECT_EQ(scr_line_to_display(line), line);
        EXPECT_EQ(scr_display_to_line(line), line);
    }
    VideoFileContent video = display_test::test_video();
    video.entries[VID_STATUS_CLEAR] = display_test::bytes_of("\x1b[K");
    display_test::load_video(video);
    opt_set_direct(SMSGPOS, 40);
    scr_image_buffers_alloc();
    const int lines = scr_display_geometry().lines;
    const int status = scr_status_row();
    ASSERT_EQ(status, 39);
    ASSERT_LT(lines, status);
    const struct {
        int line;
        int row;
    } cases[] = {{0, 0}, {lines - 1, lines - 1}, {lines, status}, {status, status + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(scr_line_to_display(c.line), c.row);
        EXPECT_EQ(scr_display_to_line(c.row), c.line);
    }
}

}  // namespace

// A field's display attribute, or its occurrence's, changed after it was
// drawn shows at the next refresh.
TEST_F(DisplayDrawTest, ChangedAttributesShowAtTheNextRefresh) {
    open_scene();
    sm_flush();
    ASSERT_NE(term_.attribute_at(6, 41), REVERSE | RED);
    ASSERT_EQ(sm_chg_attr(2, REVERSE | RED), 0);
    sm_flush();
    EXPECT_EQ(term_.attribute_at(6, 41), REVERSE | RED);
    ASSERT_EQ(sm_achg(2, BLINK | GREEN), 0);
    sm_flush();
    EXPECT_EQ(term_.attribute_at(6, 41), BLINK | GREEN);
}
