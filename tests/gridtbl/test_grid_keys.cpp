// Keyboard navigation of a grid, driven by the window layer's key steps.
#include <gtest/gtest.h>

#include "gridhost.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

// Shared setup for the key tests. The grid stays null until make() runs, so a test that uses it
// calls make() first. Tests that need fresh creation flags for each case build their own GridHost
// and leave these two members alone.
class GridKeys : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    // Creation reads host.params, so a test that wants another size sets host.params.rows before
    // calling this. The grid then takes the focus, because scripted keys name no target window.
    void make(uint32_t flags) {
        host.params.flags = flags;
        grid = host.create();
        SetFocus(grid);
        host.pump();
    }
    // Puts the current cell in place and drops what that caused. The pump comes before the
    // clearing, so notifications still pending from the placement are not counted as the effect of
    // the key under test.
    void start_at(int row, int column) {
        GRIDTBLSetFocusToCell(grid, row, column);
        host.pump();
        host.clear_logs();
    }
    // A failed ASSERT_TRUE returns from this helper alone: the pump is skipped and the calling
    // test carries on to its own checks.
    void keys(const winsys::Script& script) {
        ASSERT_TRUE(winsys::run_script(script));
        host.pump();
    }
    GridHost host;
    HWND grid = nullptr;
};

// One grid serves all the cases, since start_at() sets the cell and empties the logs before each
// key. Tab wraps at the last column, so {3, 10} goes to {4, 1}, but it stays put in the very last
// cell, while arrows stop at the edges.
TEST_F(GridKeys, MovesOfTheCurrentCell) {
    const struct {
        const char* what;
        int row, column;
        int vk;
        unsigned mods;
        int want_row, want_column;
    } cases[] = {
        {"Tab in the last column", 3, 10, VK_TAB, 0, 4, 1},
        {"Tab in the last row and column", 10, 10, VK_TAB, 0, 10, 10},
        {"Shift+Tab in the first data column", 3, 1, VK_TAB, winsys::kShift, 2, 10},
        {"Shift+Tab in the first data row", 1, 1, VK_TAB, winsys::kShift, 1, 1},
        {"Left in the first data column", 3, 1, VK_LEFT, 0, 3, 1},
        {"Down on the last row", 10, 3, VK_DOWN, 0, 10, 3},
        {"Right over a hidden column", 3, 1, VK_RIGHT, 0, 3, 3},
        {"Up", 3, 4, VK_UP, 0, 2, 4},
        {"Tab", 3, 4, VK_TAB, 0, 3, 5},
    };
    make(GRIDF_SHOW_SELECTION);
    // Width 0 hides column 2, which is why Right from column 1 must land on column 3.
    GRIDTBLSetColumnWidth(grid, 2, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_at(c.row, c.column);
        keys(winsys::Script().key(c.vk, c.mods));
        EXPECT_EQ(GRIDTBLGetCurrentRow(grid), c.want_row);
        EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), c.want_column);
        // Derived from the table: Up from {3, 4} to {2, 4} counts as moved, Left at {3, 1} does
        // not. A key that leads nowhere must send no current-cell notification, and no selection
        // notification either.
        const bool moved = c.want_row != c.row || c.want_column != c.column;
        EXPECT_EQ(host.notes_of(GRIDN_CURRENTCELL).empty(), !moved);
        if (!moved) {
            EXPECT_TRUE(host.notes_of(GRIDN_SELECTION).empty());
        }
    }
}

TEST_F(GridKeys, PageKeysScrollAPageAndTakeTheCellUnderTheOldPlace) {
    // Enough rows that a whole page can be scrolled down from the top. It must be set before
    // make() creates the grid.
    host.params.rows = 60;
    make(GRIDF_SHOW_SELECTION);
    start_at(3, 4);
    RECT page{};
    GRIDTBLGetPageRect(grid, &page);
    // Rows are taken as 20 pixels high and the division drops a partly shown row. A page 210
    // pixels high gives 10 rows, so Page Down should scroll to 200 and move the current cell from
    // row 3 to row 13.
    const int rows = (page.bottom - page.top) / 20;  // whole rows of a page
    keys(winsys::Script().key(VK_NEXT));
    EXPECT_EQ(GetScrollPos(grid, SB_VERT), rows * 20);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3 + rows);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 4);
    EXPECT_FALSE(host.notes_of(GRIDN_CURRENTCELL).empty());
    keys(winsys::Script().key(VK_PRIOR));
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3);
}

TEST_F(GridKeys, ShiftArrowsStretchTheLastRectangle) {
    make(GRIDF_SHOW_SELECTION | GRIDF_SHIFT_SELECT);
    start_at(2, 2);
    // Down takes the bottom edge from 2 to 3, then Right does the same for the right edge, giving
    // {2, 2, 3, 3}. The current cell stays behind in row 2 as the fixed corner.
    keys(winsys::Script().key(VK_DOWN, winsys::kShift).key(VK_RIGHT, winsys::kShift));
    const GridSelectionRect r = grid_selection(grid, 1);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 2);
}

// Rectangles read left, top, right, bottom. Whole rows keep top and bottom and span columns 0 to
// 10, so {2, 2, 3, 3} becomes {0, 2, 10, 3}. In the last case the flag belongs to the other key,
// so the square must stay as it was.
TEST_F(GridKeys, SpaceWithShiftOrCtrlWidensTheSelection) {
    const struct {
        const char* what;
        uint32_t flag;
        unsigned mods;
        GridSelectionRect want;
    } cases[] = {
        {"Shift+Space: whole rows", GRIDF_SELECT_ROWS, winsys::kShift, {0, 2, 10, 3}},
        {"Ctrl+Space: whole columns", GRIDF_SELECT_COLUMNS, winsys::kCtrl, {2, 0, 3, 10}},
        {"Shift+Space without the flag", GRIDF_SELECT_COLUMNS, winsys::kShift, {2, 2, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The host of the previous case is already destroyed here, and the reset comes before the
        // next one is created.
        winsys_test_reset();
        GridHost h;
        h.params.flags = GRIDF_SHOW_SELECTION | c.flag;
        HWND g = h.create();
        SetFocus(g);
        const GridSelectionRect square{2, 2, 3, 3};
        GRIDTBLSetSelection(g, &square);
        // The script is run directly because keys() would pump the fixture's host rather than this
        // local one.
        ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_SPACE, c.mods)));
        const GridSelectionRect r = grid_selection(g, 1);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

TEST_F(GridKeys, TypingALetterOnASelectionOpensTheEditorWithIt) {
    make(GRIDF_SHOW_SELECTION | GRIDF_EDIT);
    keys(winsys::Script().type("q"));
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);  // no selection yet
    start_at(2, 3);
    keys(winsys::Script().type("q"));
    // The checks below need an open editor and its window handle, so the test stops here without
    // one.
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    char text[16] = {};
    GetWindowText(GRIDTBLGetEditHandle(grid), text, sizeof text);
    EXPECT_STREQ(text, "q");
    ASSERT_EQ(host.edit_requests.size(), 1u);
    EXPECT_EQ(host.edit_requests[0].row, 2);
    EXPECT_EQ(host.edit_requests[0].column, 3);
}

TEST_F(GridKeys, RelativeCellOfAnUnknownKey) {
    make(0);
    // The point is both input and output, with x as the column and y as the row. Key 0 must leave
    // it alone, otherwise the following VK_DOWN would not end at row 3.
    POINT cell{2, 2};
    EXPECT_EQ(GRIDTBLGetRelativeCell(grid, 0, &cell), 0);
    EXPECT_EQ(GRIDTBLGetRelativeCell(grid, VK_DOWN, &cell), 1);
    EXPECT_EQ(cell.y, 3);
}

// The call takes no modifiers, so Shift+Tab is passed as -9, the negated Tab code. It returns 1
// and rewrites the point on a move, or returns 0 and leaves it unchanged. Tab from column 10 of
// row 3 gives {1, 4}.
TEST_F(GridKeys, RelativeCellOfEachNavigationKey) {
    const struct {
        const char* what;
        int key;
        POINT from;  // {column, row}
        int moved;
        POINT want;
    } cases[] = {
        {"left", VK_LEFT, {3, 3}, 1, {2, 3}},
        {"up", VK_UP, {3, 3}, 1, {3, 2}},
        {"right", VK_RIGHT, {3, 3}, 1, {4, 3}},
        {"down", VK_DOWN, {3, 3}, 1, {3, 4}},
        {"tab", 9, {3, 3}, 1, {4, 3}},
        {"shift tab", -9, {3, 3}, 1, {2, 3}},
        {"left stops at the first data column", VK_LEFT, {1, 3}, 0, {1, 3}},
        {"up stops at the first data row", VK_UP, {3, 1}, 0, {3, 1}},
        {"right stops at the last column", VK_RIGHT, {10, 3}, 0, {10, 3}},
        {"down stops at the last row", VK_DOWN, {3, 10}, 0, {3, 10}},
        {"tab wraps to the next row", 9, {10, 3}, 1, {1, 4}},
        {"tab at the very end", 9, {10, 10}, 0, {10, 10}},
        {"shift tab wraps to the previous row", -9, {1, 3}, 1, {10, 2}},
        {"shift tab at the very start", -9, {1, 1}, 0, {1, 1}},
        {"page key is not a navigation key", VK_NEXT, {3, 3}, 0, {3, 3}},
    };
    make(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the call writes through the pointer and the table is const.
        POINT cell = c.from;
        EXPECT_EQ(GRIDTBLGetRelativeCell(grid, c.key, &cell), c.moved);
        EXPECT_EQ(cell.x, c.want.x);
        EXPECT_EQ(cell.y, c.want.y);
    }
}

TEST_F(GridKeys, KeysOnTheSelectionAndTheEditor) {
    // The rectangle is compared just when edits is 0, since an opened editor leaves no selection
    // to read. Row and column are those of the current cell after the key.
    struct Want {
        GridSelectionRect rect;
        int row, column;
        size_t edits;
    };
    // Rectangles put the column first, but Want lists the row first: {3, 4, 3, 4} means row 4,
    // column 3. For {0, 4, 10, 4} the first data cell is row 4, column 1, as column 0 holds no
    // data. Whole rows stretch by rows alone and whole columns by columns alone, so Shift+Left
    // turns {3, 0, 3, 10} into {2, 0, 3, 10}.
    const struct {
        const char* what;
        uint32_t flags;
        GridSelectionRect start;  // set as the selection (origin: its first data cell)
        int vk;
        unsigned mods;
        Want want;
    } cases[] = {
        {"Enter asks for the editor on the current cell", GRIDF_EDIT, {3, 4, 3, 4}, VK_RETURN, 0,
         {{3, 4, 3, 4}, 4, 3, 1}},
        {"Shift+Space without whole-row selection opens no editor", GRIDF_EDIT, {3, 4, 3, 4}, VK_SPACE,
         winsys::kShift, {{3, 4, 3, 4}, 4, 3, 0}},
        {"Ctrl+Space without whole-column selection opens no editor", GRIDF_EDIT, {3, 4, 3, 4}, VK_SPACE,
         winsys::kCtrl, {{3, 4, 3, 4}, 4, 3, 0}},
        {"Space alone is typed into a new editor", GRIDF_EDIT, {3, 4, 3, 4}, VK_SPACE, 0, {{3, 4, 3, 4}, 4, 3, 1}},
        {"Shift+Down without shift selection does nothing", 0, {3, 4, 3, 4}, VK_DOWN, winsys::kShift,
         {{3, 4, 3, 4}, 4, 3, 0}},
        {"Shift+PageDown never moves the corner", GRIDF_SHIFT_SELECT, {3, 4, 3, 4}, VK_NEXT,
         winsys::kShift, {{3, 4, 3, 4}, 4, 3, 0}},
        {"Shift+Up stretches upwards", GRIDF_SHIFT_SELECT, {3, 4, 3, 4}, VK_UP, winsys::kShift,
         {{3, 3, 3, 4}, 4, 3, 0}},
        {"Shift+Right on whole rows does nothing", GRIDF_SHIFT_SELECT, {0, 4, 10, 4}, VK_RIGHT,
         winsys::kShift, {{0, 4, 10, 4}, 4, 1, 0}},
        {"Shift+Down on whole rows adds a row", GRIDF_SHIFT_SELECT, {0, 4, 10, 4}, VK_DOWN,
         winsys::kShift, {{0, 4, 10, 5}, 4, 1, 0}},
        {"Shift+Down on whole columns does nothing", GRIDF_SHIFT_SELECT, {3, 0, 3, 10}, VK_DOWN,
         winsys::kShift, {{3, 0, 3, 10}, 1, 3, 0}},
        {"Shift+Left on whole columns adds a column", GRIDF_SHIFT_SELECT, {3, 0, 3, 10}, VK_LEFT,
         winsys::kShift, {{2, 0, 3, 10}, 1, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags = GRIDF_SHOW_SELECTION | c.flags;
        HWND g = h.create();
        SetFocus(g);
        GRIDTBLSetSelection(g, &c.start);
        h.pump();
        ASSERT_TRUE(winsys::run_script(winsys::Script().key(c.vk, c.mods)));
        h.pump();
        // the editor empties the list when it opens
        ASSERT_EQ(GRIDTBLGetSelectionSize(g), c.want.edits > 0 ? 0 : 1);
        if (c.want.edits == 0) {
            const GridSelectionRect r = grid_selection(g, 1);
            EXPECT_EQ(r.left, c.want.rect.left);
            EXPECT_EQ(r.top, c.want.rect.top);
            EXPECT_EQ(r.right, c.want.rect.right);
            EXPECT_EQ(r.bottom, c.want.rect.bottom);
        }
        EXPECT_EQ(GRIDTBLGetCurrentRow(g), c.want.row);
        EXPECT_EQ(GRIDTBLGetCurrentColumn(g), c.want.column);
        // Stops the case on a wrong count, so that element 0 is read below only when it exists.
        ASSERT_EQ(h.edit_requests.size(), c.want.edits);
        if (c.want.edits > 0) {
            EXPECT_EQ(h.edit_requests[0].row, c.want.row);
            EXPECT_EQ(h.edit_requests[0].column, c.want.column);
        }
    }
}

TEST_F(GridKeys, AnArrowWhileEditingStoresMovesAndEditsTheNextCell) {
    make(GRIDF_SHOW_SELECTION | GRIDF_EDIT);
    start_at(2, 3);
    keys(winsys::Script().type("q"));
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    host.clear_logs();
    // Drops the request made by typing, so the single one expected later can only come from the
    // cell the arrow moved to.
    host.edit_requests.clear();
    keys(winsys::Script().key(VK_DOWN));
    // The arrow ends the first edit by storing its text once, moves from row 2 to row 3 in the
    // same column, and asks for an editor there.
    EXPECT_EQ(host.notes_of(GRIDN_STORETEXT).size(), 1u);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 3);
    ASSERT_EQ(host.edit_requests.size(), 1u);
    EXPECT_EQ(host.edit_requests[0].row, 3);
    EXPECT_EQ(host.edit_requests[0].column, 3);
}

// The steps share one grid and build on each other, so their order matters. The 60 rows leave some
// below the visible part for the scrolling steps.
TEST_F(GridKeys, CharactersAndMovesOutOfSight) {
    host.params.rows = 60;
    make(GRIDF_SHOW_SELECTION | GRIDF_EDIT | GRIDF_SHIFT_SELECT);
    // Height 0 hides row 5, so Down from row 4 must reach row 6.
    GRIDTBLSetRowHeight(grid, 5, 0);
    start_at(4, 2);
    // a hidden row is stepped over
    keys(winsys::Script().key(VK_DOWN));
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 6);
    // control characters and DEL open no editor
    for (const WPARAM ch : {WPARAM{1}, WPARAM{27}, WPARAM{127}}) {
        // Sent straight to the grid as WM_CHAR, so the character code is tested without any key
        // press.
        SendMessage(grid, WM_CHAR, ch, 1);
        host.pump();
        EXPECT_EQ(GRIDTBLInEdit(grid), 0) << ch;
    }
    // typing while the editor is open goes on in it
    keys(winsys::Script().type("ab"));
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    char text[16] = {};
    GetWindowText(GRIDTBLGetEditHandle(grid), text, sizeof text);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(host.edit_requests.size(), 1u);
    // The editor must be closed and the focus given back to the grid, or the next keys would not
    // start from plain navigation.
    GRIDTBLEndEdit(grid, 0);
    SetFocus(grid);
    host.pump();
    // moving below the last visible row scrolls the new cell into sight
    const int bottom = GRIDTBLGetTopRow(grid) + GRIDTBLGetVisibleRows(grid) - 1;
    start_at(bottom, 2);
    keys(winsys::Script().key(VK_DOWN));
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), bottom + 1);
    EXPECT_TRUE(GRIDTBLTestColumnFullyVisible(grid, 2));
    RECT cell{}, client{};
    GRIDTBLGetCellRect(grid, bottom + 1, 2, &cell);
    GetClientRect(grid, &client);
    EXPECT_LE(cell.bottom, client.bottom);
    // stretching beyond the last visible row shows the moving corner
    const int last = GRIDTBLGetTopRow(grid) + GRIDTBLGetVisibleRows(grid) - 1;
    start_at(last, 2);
    keys(winsys::Script().key(VK_DOWN, winsys::kShift));
    EXPECT_EQ(grid_selection(grid, 1).bottom, last + 1);
    GRIDTBLGetCellRect(grid, last + 1, 2, &cell);
    EXPECT_LE(cell.bottom, client.bottom);
}

}  // namespace
