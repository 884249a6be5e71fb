// Viewports: clamping of sm_viewport, a screen larger than the display shown
// through a viewport that follows the cursor, the presentation layer told of
// changes once, screen size changes and the content extent.
#include <gtest/gtest.h>

#include <string>

#include "foundation/install.h"
#include "interaction/dispflush.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/test_display_support.h"
#include "screens/viewport.h"
#include "sm_display.h"
#include "sm_install.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

// Base fixture for the tests below, adding nothing to DisplayTest. The tests show a screen through
// it, change the viewport or the size, and then read the view fields back from the ScreenRecord.
class ViewportTest : public DisplayTest {};

struct Viewport {
    int first_line, last_line, first_column, last_column, line_offset, column_offset;
    bool operator==(const Viewport&) const = default;
};

Viewport viewport_of(const ScreenRecord* s) {
    return {s->view_first_line, s->view_last_line, s->view_first_column, s->view_last_column, s->line_offset,
            s->column_offset};
}

// Lets gtest print both viewports in words when a comparison fails. It has to stay in the
// namespace of Viewport to be found.
std::ostream& operator<<(std::ostream& out, const Viewport& v) {
    return out << "{lines " << v.first_line << ".." << v.last_line << ", columns " << v.first_column << ".."
               << v.last_column << ", offsets " << v.line_offset << "," << v.column_offset << "}";
}

// The six numbers before want stand in the order of the sm_viewport parameters, so a row reads
// like the call it makes.
struct ClampCase {
    const char* what;
    bool bordered;
    int line, column, lines, columns, first_line, first_column;
    Viewport want;
};

// A screen of 40 lines and 100 columns on a display of 24 lines (the status
// line below them) and 80 columns.
const ClampCase kClampCases[] = {
    {"0 lines and columns: as much of the screen as the display holds", false, 0, 0, 0, 0, 0, 0,
     {0, 23, 0, 79, 0, 0}},
    {"2 lines become 3, 4 columns become 6", false, 5, 10, 2, 4, 0, 0, {0, 2, 0, 5, 5, 10}},
    {"1 line and 1 column likewise", false, 5, 10, 1, 1, 7, 9, {7, 9, 9, 14, -2, 1}},
    {"a display position that would run off is moved back", false, 22, 75, 10, 20, 0, 0,
     {0, 9, 0, 19, 14, 60}},
    {"negative display positions become 0", false, -4, -9, 5, 5, 0, 0, {0, 4, 0, 5, 0, 0}},
    {"a first line past the end is limited", false, 0, 0, 10, 20, 39, 99, {30, 39, 80, 99, -30, -80}},
    {"negative first line and column become 0", false, 0, 0, 10, 20, -3, -3, {0, 9, 0, 19, 0, 0}},
    {"bordered: the border takes the line and column before the first asked for", true, 3, 4, 10, 20, 5, 6,
     {4, 13, 5, 24, -1, -1}},
    {"bordered at the top left: nothing before line 0", true, 0, 0, 10, 20, 0, 0, {0, 9, 0, 19, 0, 0}},
};

TEST_F(ViewportTest, SmViewportClampsEachCase) {
    for (const ClampCase& c : kClampCases) {
        SCOPED_TRACE(c.what);
        // Every case gets a newly shown screen, so a viewport clamped by one case is not the
        // starting point of the next. sm_viewport takes no screen argument and works on the
        // current one.
        ScreenRecord* s = show(ScreenBuilder("big", 40, 100).border(WHITE, c.bordered).build(), 0, 0);
        sm_viewport(c.line, c.column, c.lines, c.columns, c.first_line, c.first_column);
        EXPECT_EQ(viewport_of(s), c.want);
    }
}

TEST_F(ViewportTest, TheSameViewportTwiceTellsThePresentationLayerOnce) {
    ScreenRecord* s = show(ScreenBuilder("big", 40, 100).build(), 0, 0);
    // Created after the screen is shown, so that only calls caused by sm_viewport are counted.
    ost_test::ControlRecorder recorder;
    sm_viewport(2, 3, 10, 20, 5, 5);
    sm_viewport(2, 3, 10, 20, 5, 5);
    const auto calls = recorder.calls_of(XI_VIEWPORT_CHANGED);
    ASSERT_EQ(calls.size(), 1u);
    // Ten lines from 5 end at 14, and twenty columns from 5 end at 24. The offsets are 2 - 5 and 3
    // - 5.
    EXPECT_EQ(viewport_of(s), (Viewport{5, 14, 5, 24, -3, -2}));
}

// Setting the viewport of the current screen keeps the cursor visible: when
// the cursor's field is out of view the cursor goes to the next field, in
// field-number order and round again, that lies in view and may be entered.
TEST_F(ViewportTest, SettingAViewportTakesTheCursorToAFieldInView) {
    struct Case {
        const char* what;
        int first_line;
        int want_field;
    };
    const Case cases[] = {
        {"the cursor's field stays in view", 0, 2},
        {"the next field in view", 15, 4},
        {"round again to the first", 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fields: 1 at line 32, 2 at line 3, 3 at line 5 (protected from
        // entry), 4 at line 20.
        ScreenRecord* s = show(ScreenBuilder("big", 40, 100)
                                   .field("one", 32, 1, 5)
                                   .field("two", 3, 1, 5)
                                   .field("three", 5, 1, 5).protect(PROT_EPROTECT)
                                   .field("four", 20, 1, 5)
                                   .build(),
                               0, 0);
        // The current element is changed directly, so the moved flag is set along with it, as go()
        // does further down.
        s->current_element = scr_element_of(s, 2);
        s->flags |= SCR_CURSOR_MOVED;
        sm_viewport(0, 0, 10, 20, c.first_line, 0);
        ASSERT_NE(s->current_element, nullptr);
        EXPECT_EQ(s->current_element, scr_element_of(s, c.want_field));
    }
}

// A screen of 60 lines, each with a label naming it, seen through 10 lines.
class FollowTest : public ViewportTest {
protected:
    void SetUp() override {
        ViewportTest::SetUp();
        ScreenBuilder b("long", 60, 60);
        for (int line = 0; line < 60; ++line) b.label(line, 1, "line " + std::to_string(line), WHITE);
        b.field("a", 11, 20, 8).field("b", 18, 20, 8).field("c", 40, 20, 8).field("d", 5, 55, 4);
        screen_ = show(b.build(), 0, 0);
        sm_viewport(2, 5, 10, 30, 0, 0);
    }
    // Moves the cursor to a field and lets the view follow at once, without drawing. A test that
    // looks at the display has to call sm_flush afterwards.
    void go(int field_number) {
        screen_->current_element = scr_element_of(screen_, field_number);
        screen_->flags |= SCR_CURSOR_MOVED;
        scr_viewport_follow_cursor(screen_);
    }
    ScreenRecord* screen_ = nullptr;
};

TEST_F(FollowTest, ACursorBelowTheViewStandsOnItsFourthLine) {
    go(1);  // line 11, two below the visible lines 0..9
    // 11 - 8 = 3, and counted from zero that is the fourth line of the view.
    EXPECT_EQ(screen_->view_first_line, 8);
    EXPECT_EQ(screen_->cursor_line - screen_->view_first_line, 3);
}

TEST_F(FollowTest, ACursorAboveTheViewStandsOnItsSeventhLine) {
    sm_viewport(2, 5, 10, 30, 20, 0);
    // Coming from below, the cursor gets more lines above it than below: 18 - 6 = 12 becomes the
    // first line.
    go(2);  // line 18, above the visible lines 20..29
    EXPECT_EQ(screen_->view_first_line, 12);
    EXPECT_EQ(screen_->cursor_line - screen_->view_first_line, 6);
}

TEST_F(FollowTest, TheViewShowsTheWholeCurrentField) {
    go(4);  // columns 55..58, right of the visible columns 0..29
    // Only bounds are checked, so the view may start at any column that leaves all four columns of
    // the field visible.
    EXPECT_LE(screen_->view_first_column, 55);
    EXPECT_GE(screen_->view_last_column, 58);
}

TEST_F(FollowTest, TheDisplayFollowsTheCursorThroughTheViewport) {
    sm_flush();
    // Display column 5 is screen column 0, which is blank because the labels start at column 1.
    // That explains the leading blank here and in the loop below.
    EXPECT_EQ(term_.line(2).substr(5, 8), " line 0 ");
    go(3);  // line 40
    sm_flush();
    const int first = screen_->view_first_line;
    EXPECT_EQ(first, 40 - 10 * 55 / 144);
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(term_.line(2 + k).substr(5, 9), " line " + std::to_string(first + k) + " ");
    }
    // Nothing of the screen shows outside its viewport.
    EXPECT_EQ(term_.line(1), std::string(80, ' '));
    EXPECT_EQ(term_.line(12), std::string(80, ' '));
    // The cursor is at its screen position plus the offsets: row 2 + 40 - 37 = 5, and column 25,
    // as the view has not moved sideways.
    EXPECT_EQ(term_.cursor().row, 2 + 40 - first);
    EXPECT_EQ(term_.cursor().column, 5 + 20);
}

TEST_F(FollowTest, UnderThePresentationLayerTheCursorIsBroughtIntoViewByIt) {
    // While the recorder is in place the follow call passes the request on instead of scrolling
    // itself, so the view stays where SetUp put it.
    ost_test::ControlRecorder recorder;
    go(3);
    EXPECT_EQ(recorder.calls_of(XI_CURSOR_INTO_VIEW).size(), 1u);
    EXPECT_EQ(screen_->view_first_line, 0);  // the presentation layer scrolls
}

// ---- Size -----------------------------------------------------------------------------

TEST_F(ViewportTest, ShrinkingBelowTheContentsKeepsTheContentSize) {
    ScreenRecord* s = show(ScreenBuilder("form", 20, 60).field("f", 10, 30, 10).label(12, 2, "x").build(), 0, 0);
    int lines = 0;
    int columns = 0;
    scr_content_extent(s, &lines, &columns);
    EXPECT_EQ(lines, 13);
    EXPECT_EQ(columns, 40);
    // A size below the extent is raised to it and not refused, and the result has one bit for each
    // direction raised. Here 5 lines become 13 while 50 columns are enough.
    EXPECT_EQ(scr_size_set(s, 5, 50), SIZE_LINES_RAISED);
    EXPECT_EQ(s->lines, 13);
    EXPECT_EQ(s->columns, 50);
    EXPECT_EQ(scr_size_set(s, 5, 5), SIZE_LINES_RAISED | SIZE_COLUMNS_RAISED);
    EXPECT_EQ(s->columns, 40);
    EXPECT_EQ(scr_size_set(s, 30, 70), 0);
    EXPECT_EQ(s->lines, 30);
    EXPECT_EQ(s->view_last_line, 23);  // as much as the display holds
    // Sizes out of range give -1, even 255 columns, which would hold the contents.
    EXPECT_EQ(scr_size_set(s, 0, 10), -1);
    EXPECT_EQ(scr_size_set(s, 10, 255), -1);
}

TEST_F(ViewportTest, ABorderedScreenNeedsOneMoreLineAndColumn) {
    ScreenRecord* s = show(ScreenBuilder("boxed", 20, 60).border(WHITE).field("f", 3, 4, 10).build(), 0, 0);
    int lines = 0;
    int columns = 0;
    scr_content_extent(s, &lines, &columns);
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(columns, 15);
}

// Stands in for an application's manager. It answers only size requests with value 0, refuses by
// returning nonzero, and changes a size by writing through the pointers in the request.
int app_manager(int operation, int value, void* data) {
    if (operation != APP_OP_SIZE || value != 0) return 0;
    auto* request = static_cast<SizeRequest*>(data);
    if (*request->lines > 30) return 1;  // refused
    *request->columns = 50;
    return 0;
}

TEST_F(ViewportTest, TheApplicationManagerMayChangeOrRefuseASize) {
    ScreenRecord* s = show(ScreenBuilder("form", 10, 30).build(), 0, 0);
    scr_window_hooks().app_manager = app_manager;
    // 40 lines exceed the manager's limit of 30, so the screen keeps its old size. The second
    // request passes, with its 40 columns replaced by 50.
    EXPECT_EQ(scr_size_set(s, 40, 40), SIZE_REFUSED);
    EXPECT_EQ(s->lines, 10);
    EXPECT_EQ(scr_size_set(s, 12, 40), 0);
    EXPECT_EQ(s->lines, 12);
    EXPECT_EQ(s->columns, 50);
}

// Global because resize_function is a plain function and has no other way to hand its argument to
// the test. The string keeps its own copy of the text.
std::string g_resize_argument;
int resize_function(char* argument) {
    g_resize_argument = argument;
    return 0;
}

TEST_F(ViewportTest, TheResizeFunctionHearsTheOldAndNewSize) {
    InstalledFunction entry{"on_resize", ufn_from(resize_function), 0, 0, 0, 0};
    int count = 1;
    ASSERT_NE(sm_install(IK_CONTROL_FUNCS, &entry, &count), nullptr);
    ScreenRecord* s = show(ScreenBuilder("sized", 10, 30).attr(ATTR_CODE_RESIZE_FNC, "on_resize").build(), 0, 0);
    // Emptied after the screen is shown, so the text checked below can only come from the size
    // change.
    g_resize_argument.clear();
    EXPECT_EQ(scr_size_set(s, 12, 40), 0);
    // The argument is the function's name, then the old lines and columns, then the new ones.
    EXPECT_EQ(g_resize_argument, "on_resize 10 30 12 40");
    count = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &count);
}

}  // namespace
