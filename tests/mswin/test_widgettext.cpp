// Small services of widgets: a multi-row widget's text cut into rows, the
// drawing area's painting, and the bitmap and rectangle helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwdriver.h"
#include "mswin/mwservices.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "screens/screenrec.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::ScreenBuilder;

// Fixture that gives each test a fresh harness state and a screen stack. The flag records whether
// a screen is still pushed, because a failed ASSERT leaves the test body before its own pop;
// TearDown then pops it before the harness state is forgotten.
class WidgetText : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override {
        if (pushed_) stack_.pop();
        mswin_test_forget();
    }
    ost_test::StackedScreens stack_;
    bool pushed_ = false;
};

struct SplitCase {
    const char* text;
    uint8_t protect;
    int lines;
    std::vector<std::string> rows;
};

// Each row is stored in width + 1 chars, the extra one for the terminating NUL, so two rows of
// width 5 fill 12 bytes. Trailing blanks are dropped from a row; leading blanks go only with
// PROT_RTJUST, which turns "   ab" into "ab".
TEST_F(WidgetText, TheTextIsCutIntoRowsOfTheElementsWidth) {
    const SplitCase cases[] = {
        {"   ab   cd", PROT_RTJUST, 2, {"ab", "cd"}},
        {"ab   cd   ", 0, 2, {"ab", "cd"}},
        {"   ab   cd", 0, 2, {"   ab", "   cd"}},
        {"     xy", 0, 2, {"", "xy"}},
        {"abcdefghij", 0, 0, {"abcde"}},
        {"abcdefg", 0, 3, {"abcde", "fg", ""}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        ScreenRecord* screen =
            stack_.push(ScreenBuilder("s").field("t", 1, 1, 5).shift(10, 1).protect(c.protect).value(1, c.text).build());
        pushed_ = true;
        PiArray array{};
        array.lines = c.lines;
        PiFieldDisplay display{scr_element_of(screen, 1), nullptr, &array, 0, nullptr, nullptr};
        int width = 0, rows = 0;
        std::vector<char> buffer;
        ASSERT_EQ(wc_widget_split_text(&display, &width, &rows, &buffer), 0);
        EXPECT_EQ(width, 5);
        // Must stop the test on a mismatch, since the loop below indexes the expected rows by this
        // count.
        ASSERT_EQ(rows, static_cast<int>(c.rows.size()));
        ASSERT_EQ(buffer.size(), static_cast<size_t>(6 * rows));
        for (int k = 0; k < rows; ++k) EXPECT_EQ(std::string(buffer.data() + 6 * k), c.rows[static_cast<size_t>(k)]);
        stack_.pop();
        pushed_ = false;
    }
    // With no element to read from, the split reports -1.
    PiFieldDisplay empty{nullptr, nullptr, nullptr, 0, nullptr, nullptr};
    int width = 0, rows = 0;
    std::vector<char> buffer;
    EXPECT_EQ(wc_widget_split_text(&empty, &width, &rows, &buffer), -1);
}

int g_drawn = 0;
LRESULT draw(HWND, UINT message, WPARAM, LPARAM) {
    // Any message other than WM_PAINT adds 100, so a total of 1 proves exactly one paint and
    // nothing else.
    g_drawn += message == WM_PAINT ? 1 : 100;
    return 7;
}

TEST_F(WidgetText, ADrawingAreaPaintsThroughItsFunctionOrIsValidated) {
    ASSERT_EQ(mswin_test_start(), 0);
    HWND window = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, mw_context().mdi_client,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    MwDrawingArea area{window, draw};
    mw_drawing_area_setup(&area, 0);
    EXPECT_EQ(area.drawing, draw);
    // Reset after setup, so that only the explicit paint call is counted; its result 7 is the one
    // draw returns.
    g_drawn = 0;
    EXPECT_EQ(mw_drawing_area_paint(&area), 7);
    EXPECT_EQ(g_drawn, 1);

    // A second argument of 1 clears the drawing function, where 0 kept it.
    mw_drawing_area_setup(&area, 1);
    EXPECT_EQ(area.drawing, nullptr);
    // Marks the window as needing paint, so the empty update region checked below must come from
    // the paint call validating it.
    InvalidateRect(window, nullptr, FALSE);
    EXPECT_EQ(mw_drawing_area_paint(&area), 0);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    DestroyWindow(window);
}

TEST_F(WidgetText, BitmapAndRectangleHelpers) {
    HBITMAP check = mw_system_bitmap(OBM_CHECK);
    ASSERT_NE(check, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(check, sizeof info, &info), 0);
    // Starting at -1 shows that both outputs are really written.
    int width = -1, height = -1;
    mw_bitmap_size(check, &width, &height);
    EXPECT_EQ(width, info.bmWidth);
    EXPECT_EQ(height, info.bmHeight);
    DeleteObject(check);
    // A null bitmap overwrites the earlier size with zeros.
    mw_bitmap_size(nullptr, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    // Only the named edge moves, by a signed amount: 20 + 5 = 25 and 10 - 3 = 7.
    RECT r{1, 2, 10, 20};
    mw_rect_grow_bottom(&r, 5);
    mw_rect_grow_right(&r, -3);
    EXPECT_EQ(r.bottom, 25);
    EXPECT_EQ(r.right, 7);
}

}  // namespace
