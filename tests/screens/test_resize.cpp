// Display resize: the new size, the screen image rebuilt for it and every
// window's viewport fitted to it.
#include <gtest/gtest.h>

#include "foundation/video.h"
#include "screens/options.h"
#include "screens/resize.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "support/screenbuilder.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

class ResizeTest : public DisplayTest {};

struct BadSizeCase {
    const char* what;
    int lines;
    int columns;
};
const BadSizeCase kBadSizes[] = {
    {"no lines", 0, 80},
    {"255 columns", 25, 255},
    {"negative columns", 25, -1},
    {"255 lines", 255, 80},
};

TEST_F(ResizeTest, ASizeOutsideOneTo254ChangesNothing) {
    ScreenRecord* s = show(ScreenBuilder("w", 5, 30).border(WHITE).build(), 2, 40);
    for (const BadSizeCase& c : kBadSizes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_resize(c.lines, c.columns), -1);
        EXPECT_EQ(scr_display_geometry().lines, 24);
        EXPECT_EQ(scr_display_geometry().columns, 80);
        EXPECT_EQ(s->column_offset + s->view_first_column, 40);
    }
}

TEST_F(ResizeTest, TheImageIsRebuiltAndEveryViewportRefitted) {
    ScreenRecord* base = show(ScreenBuilder("form", 24, 80).label(0, 0, "Form").build(), 0, 0);
    ScreenRecord* window = show(ScreenBuilder("w", 5, 30).border(WHITE).label(1, 1, "Window").build(), 2, 45);

    ASSERT_EQ(sm_resize(30, 100), 0);
    EXPECT_EQ(scr_display_geometry().columns, 100);
    EXPECT_EQ(scr_display_geometry().lines, 29);  // one line stays for the status line
    EXPECT_EQ(opt_get(SMSGPOS), 30);
    // The video values take the screen lines and columns; the terminal keeps
    // its own line count, the largest a screen may use.
    EXPECT_EQ(video_derived()->usable_lines, 29);
    EXPECT_EQ(video_derived()->columns, 100);
    EXPECT_EQ(sm_inquire(I_MXLINES), 30);
    // Both windows keep their place and size on the larger display.
    EXPECT_EQ(window->column_offset + window->view_first_column, 45);
    EXPECT_EQ(window->view_last_column - window->view_first_column + 1, 30);

    // A narrower display clips the form and moves the window left to fit.
    ASSERT_EQ(sm_resize(20, 60), 0);
    EXPECT_EQ(scr_display_geometry().columns, 60);
    EXPECT_EQ(scr_display_geometry().lines, 19);
    EXPECT_EQ(base->view_last_column - base->view_first_column + 1, 60);
    EXPECT_EQ(base->view_last_line - base->view_first_line + 1, 19);
    EXPECT_EQ(window->column_offset + window->view_first_column, 30);
    EXPECT_EQ(window->view_last_column - window->view_first_column + 1, 30);

    // The display is drawn again at the new size.
    term_.clear_record();
    sm_flush();
    EXPECT_EQ(term_.line(0).substr(0, 4), "Form");
    EXPECT_EQ(term_.line(3).substr(30, 8), "|Window ");
}

// A display made smaller than the windows and then as large as before gives
// every window back the place and size it had: the clipped viewport does not
// stay clipped.
TEST_F(ResizeTest, GrowingBackRestoresEveryViewport) {
    ScreenRecord* base = show(ScreenBuilder("form", 20, 78).label(0, 0, "Form").build(), 0, 0);
    ScreenRecord* window = show(ScreenBuilder("w", 12, 50).border(WHITE).label(1, 1, "Window").build(), 4, 10);
    struct View {
        int line, column, lines, columns;
    };
    auto view_of = [](const ScreenRecord* s) {
        return View{s->line_offset + s->view_first_line, s->column_offset + s->view_first_column,
                    s->view_last_line - s->view_first_line + 1, s->view_last_column - s->view_first_column + 1};
    };
    const View base_before = view_of(base);
    const View window_before = view_of(window);

    for (const auto& size : {std::pair{12, 40}, std::pair{8, 20}, std::pair{30, 100}, std::pair{24, 80}}) {
        ASSERT_EQ(sm_resize(size.first, size.second), 0);
    }
    const View base_after = view_of(base);
    const View window_after = view_of(window);
    EXPECT_EQ(base_after.line, base_before.line);
    EXPECT_EQ(base_after.column, base_before.column);
    EXPECT_EQ(base_after.lines, base_before.lines);
    EXPECT_EQ(base_after.columns, base_before.columns);
    EXPECT_EQ(window_after.line, window_before.line);
    EXPECT_EQ(window_after.column, window_before.column);
    EXPECT_EQ(window_after.lines, window_before.lines);
    EXPECT_EQ(window_after.columns, window_before.columns);
    EXPECT_EQ(base->view_first_column, 0);

    term_.clear_record();
    sm_flush();
    EXPECT_EQ(term_.line(0).substr(0, 4), "Form");
    EXPECT_EQ(term_.line(5).substr(10, 8), "|Window ");
}

}  // namespace
