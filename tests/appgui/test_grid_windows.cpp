// A grid in windows, end to end: ostrun32 "-gui" run by run_app in this
// process on a screen holding a grid of two member columns, with scripts of
// user input played where the runtime waits for input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gridtbl32.h"
#include "interaction/grid.h"
#include "mswin/mwcontext.h"
#include "mswin/mwgridhost.h"
#include "pi/piqueue.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

using ost_test::ScreenBuilder;

// Members "a" (6 characters, titled "Alpha") and "b" (8, "Beta") of a grid of
// five onscreen rows over ten occurrences; occurrence 3 of "a" is empty.
ScreenBuilder grid_app() {
    ScreenBuilder b("gridapp", 24, 80);
    b.field("a", 3, 2, 6).array(5).widget(2).attr(92, "Alpha").scrolling(0);
    // Occurrence 3 is skipped, which leaves row 3 of the first column blank for the test that
    // types into an empty cell. Occurrences 6 to 10 lie beyond the five onscreen elements and give
    // the arrays something to scroll to.
    for (int k = 1; k <= 10; ++k)
        if (k != 3) b.value(k, "a" + std::to_string(k));
    b.field("b", 3, 12, 8).array(5).widget(2).attr(92, "Beta").scrolling(0);
    const char* names[] = {"pear", "fig", "kiwi", "apple", "plum", "lime", "date", "yuzu", "nut", "bean"};
    for (int k = 1; k <= 10; ++k) b.value(k, names[k - 1]);
    ScreenBuilder::GridSettings st;
    st.rows = 5;
    st.width = 16;
    st.column_titles = GRID_TITLES_TEXTS;
    st.column_move_resize = 1;
    // The columns are named by field number: the five elements of "a" take fields 1 to 5, so "b"
    // begins at 6. A change to the array size moves that second number.
    b.grid(1, 1, 9, 30).grid_settings(st).grid_columns({1, 6});
    return b;
}

class GridInWindows : public MswinAppTest {
protected:
    void SetUp() override {
        MswinAppTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before the files are written.
        if (IsSkipped() || HasFatalFailure()) return;
        grid_app().write(dir_, "gridapp");
        ini_ = dir_.write("grids.ini", "[Ostrivans Options]\nFrameTitle=Grids\n");
    }
    // Runs the program; once its start screen waits for input, then() makes
    // the steps to play (the grid exists by then), followed by Alt+F4 and
    // Enter. rt_main's answer or the exit status.
    int run(std::function<winsys::Script()> then) { return run_in_windows({"-gui", "gridapp", "-ini", ini_}, then); }

    std::string ini_;
};

// Looks the window up anew on each call and gives null when the client, the form or the grid is
// absent; callers test for that.
HWND the_grid() {
    HWND client = mw_context().mdi_client;
    HWND form = client != nullptr ? winsys::find(client, "ostform", "") : nullptr;
    return form != nullptr ? winsys::find(form, "GRIDTBL32", MW_GRID_CONTROL_ID) : nullptr;
}

std::string cell_text(HWND grid, int row, int column) {
    const char* text = wc_grid_cell_text(grid, row, column);
    std::string s = text != nullptr ? text : "";
    // For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased. "fig     " has its last letter at 2 and is cut from 3.
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

// A point of a cell in the grid's client coordinates.
POINT in_cell(HWND grid, int row, int column, int dx = 0) {
    RECT r{};
    GRIDTBLGetCellRect(grid, row, column, &r);
    // The middle of the cell: edges at 60 and 100 give x = 80. Row 0 is the title row; occurrences
    // count from 1.
    return POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2};
}

// Plain copies of what the grid showed, taken while its window exists; the expectations read them
// after the run has ended. The defaults stand when no grid was found.
struct GridSeen {
    bool found = false;
    std::string parent_class;
    uint32_t style = 0;
    int rows = 0;
    std::vector<std::string> column_b;
    bool titles_drawn = false;
    bool cells_drawn = false;
};

GridSeen look_at_grid() {
    GridSeen seen;
    HWND grid = the_grid();
    if (grid == nullptr) return seen;
    seen.found = true;
    char name[64] = {};
    GetClassNameA(GetParent(grid), name, sizeof name);
    seen.parent_class = name;
    seen.style = static_cast<uint32_t>(GetWindowLongA(grid, GWL_STYLE));
    seen.rows = GRIDTBLGetRows(grid);
    for (int row = 1; row <= 5; ++row) seen.column_b.push_back(cell_text(grid, row, 2));
    // Makes a pending repaint happen now, so that its texts are there for the drew_text questions
    // below.
    UpdateWindow(grid);
    // The texts as the fields show them, padded to the field's length (a
    // title centred).
    seen.titles_drawn = winsys::drew_text(grid, "Alpha ") && winsys::drew_text(grid, "  Beta  ");
    // "pear" takes four blanks to fill the 8 characters of "b", "a1" four to fill the 6 of "a".
    seen.cells_drawn = winsys::drew_text(grid, "pear    ") && winsys::drew_text(grid, "a1    ");
    return seen;
}

constexpr const char* kGridPath = "ostframe/GRIDTBL32#-3";

TEST_F(GridInWindows, TheGridShowsTheOccurrencesAndTitlesAndAWheelNotchScrollsTheArrays) {
    GridSeen start;
    int first_before = 0, first_after = 0, top_after = 0;
    run([&] {
        start = look_at_grid();
        first_before = sm_finquire(sm_n_fldno("a"), FD_FELT);
        HWND grid = the_grid();
        winsys::Script steps;
        // An empty script still lets the run end by its closing keys; the missing grid then shows
        // up in the expectations after it.
        if (grid == nullptr) return steps;
        steps.click(winsys::Where(kGridPath, in_cell(grid, 2, 2)));
        steps.wheel(winsys::Where(kGridPath, in_cell(grid, 2, 2)), -1);
        // Steps play after the lambda that builds them has returned. What they capture by
        // reference must therefore belong to the test body, and the grid is looked up again
        // instead of using the local handle.
        steps.check([&] {
            first_after = sm_finquire(sm_n_fldno("a"), FD_FELT);
            top_after = GRIDTBLGetFullTopRow(the_grid());
        });
        return steps;
    });
    // Reported before the assertion below can stop the test, so an error box's text is there to
    // explain a missing grid.
    for (const auto& box : winsys::message_boxes()) ADD_FAILURE() << box.text;
    ASSERT_TRUE(start.found) << winsys::tree();
    EXPECT_EQ(start.parent_class, "ostform");
    // Masked first: these bits must all be set, while other style bits are left open.
    EXPECT_EQ(start.style & 0x44B00001u, 0x44B00001u);
    EXPECT_EQ(start.rows, 10);
    EXPECT_EQ(start.column_b, (std::vector<std::string>{"pear", "fig", "kiwi", "apple", "plum"}));
    EXPECT_TRUE(start.titles_drawn);
    EXPECT_TRUE(start.cells_drawn);
    EXPECT_EQ(first_before, 1);
    EXPECT_GT(top_after, 1);
    // How far one notch scrolls is left open; what counts is that the field's first onscreen
    // occurrence and the grid's top row agree.
    EXPECT_EQ(first_after, top_after);
}

TEST_F(GridInWindows, AClickOnATitleSortsByThatMemberAndADragMovesTheColumnInstead) {
    std::vector<std::string> sorted;
    // Stays -1 if the check step does not run, which differs from a grid answering 0.
    int dragging = -1;
    run([&] {
        HWND grid = the_grid();
        winsys::Script steps;
        if (grid == nullptr) return steps;
        // A click on the column's title sorts it, lexicographically.
        const ObjectId b = sm_prop_id_widget(PR_CURSCREEN, "b");
        // Both properties are set while the script is being built, hence before its first click is
        // played.
        EXPECT_EQ(sm_prop_set_int(b, sm_prop_name_to_id("column_click_action"), 1), 0);
        EXPECT_EQ(sm_prop_set_int(b, sm_prop_name_to_id("sort_order"), 2), 0);
        const POINT title = in_cell(grid, 0, 2);
        steps.move_mouse(winsys::Where(kGridPath, title));
        steps.click(winsys::Where(kGridPath, title));
        steps.check([&] {
            HWND g = the_grid();
            for (int row = 1; row <= 5; ++row) sorted.push_back(cell_text(g, row, 2));
        });
        // A press on the title (past the double-click time) and a move of 4
        // pixels: a column drag.
        steps.wait(GetDoubleClickTime() + 100);
        steps.move_mouse(winsys::Where(kGridPath, title));
        steps.press(winsys::Where(kGridPath, title));
        steps.move_mouse(winsys::Where(kGridPath, POINT{title.x + 4, title.y}));
        // Asked between press and release, since the drag lasts only while the button is down.
        steps.check([&] { dragging = GRIDTBLIsMoveResizing(the_grid()); });
        steps.release(winsys::Where(kGridPath, POINT{title.x + 4, title.y}));
        return steps;
    });
    // "bean" was the tenth occurrence, outside the five rows shown at first, so its place here
    // proves that the whole array is sorted and not just the visible part.
    EXPECT_EQ(sorted, (std::vector<std::string>{"apple", "bean", "date", "fig", "kiwi"}));
    EXPECT_EQ(dragging, 1);
}

TEST_F(GridInWindows, TypingIntoADoubleClickedEmptyCellStoresTheText) {
    std::string editor_class;
    bool editor_child = false;
    bool single_line = false;
    RECT editor_rect{}, cell_rect{};
    std::string stored;
    run([&] {
        HWND grid = the_grid();
        winsys::Script steps;
        if (grid == nullptr) return steps;
        const POINT empty = in_cell(grid, 3, 1);
        GRIDTBLGetCellRect(grid, 3, 1, &cell_rect);
        steps.double_click(winsys::Where(kGridPath, empty));
        steps.check([&] {
            HWND g = the_grid();
            HWND editor = GRIDTBLGetEditHandle(g);
            // Leaves the editor's class name empty, which fails the comparison after the run.
            if (editor == nullptr) return;
            char name[64] = {};
            GetClassNameA(editor, name, sizeof name);
            editor_class = name;
            editor_child = GetParent(editor) == g;
            single_line = (GetWindowLongA(editor, GWL_STYLE) & ES_MULTILINE) == 0;
            GetWindowRect(editor, &editor_rect);
            // GetWindowRect answers in screen coordinates; the rectangle is mapped as two points
            // into the grid's client area, where cell_rect was measured.
            MapWindowPoints(nullptr, g, reinterpret_cast<POINT*>(&editor_rect), 2);
        });
        steps.type("xy").key(VK_RETURN);
        steps.check([&] {
            char value[64] = {};
            // Read from the field's third occurrence, not from the grid's cell, to show that the
            // text reached the array after Enter.
            sm_o_getfield(value, sm_n_fldno("a"), 3);
            stored = value;
            stored.erase(stored.find_last_not_of(' ') + 1);
        });
        return steps;
    });
    EXPECT_EQ(editor_class, "KAVEXmultitext");
    EXPECT_TRUE(editor_child);
    EXPECT_TRUE(single_line);
    // Over the cell, inside its grid lines.
    EXPECT_GE(editor_rect.left, cell_rect.left);
    EXPECT_GE(editor_rect.top, cell_rect.top);
    // The right and bottom edges may pass the cell's rectangle by one pixel; the left and top
    // edges have no such allowance.
    EXPECT_LE(editor_rect.right, cell_rect.right + 1);
    EXPECT_LE(editor_rect.bottom, cell_rect.bottom + 1);
    EXPECT_EQ(stored, "xy");
}

}  // namespace
