// Keyboard navigation of a grid, driven by the window layer's key steps.
#include <gtest/gtest.h>

#include "gridhost.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

class GridKeys : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    void make(uint32_t flags) {
        host.params.flags = flags;
        grid = host.create();
        SetFocus(grid);
        host.pump();
    }
    void start_at(int row, int column) {
        GRIDTBLSetFocusToCell(grid, row, column);
        host.pump();
        host.clear_logs();
    }
    void keys(const winsys::Script& script) {
        ASSERT_TRUE(winsys::run_script(script));
        host.pump();
    }
    GridHost host;
    HWND grid = nullptr;
};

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
    GRIDTBLSetColumnWidth(grid, 2, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_at(c.row, c.column);
        keys(winsys::Script().key(c.vk, c.mods));
        EXPECT_EQ(GRIDTBLGetCurrentRow(grid), c.want_row);
        EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), c.want_column);
        const bool moved = c.want_row != c.row || c.want_column != c.column;
        EXPECT_EQ(host.notes_of(GRIDN_CURRENTCELL).empty(), !moved);
        if (!moved) {
            EXPECT_TRUE(host.notes_of(GRIDN_SELECTION).empty());
        }
    }
}

TEST_F(GridKeys, PageKeysScrollAPageAndTakeTheCellUnderTheOldPlace) {
    host.params.rows = 60;
    make(GRIDF_SHOW_SELECTION);
    start_at(3, 4);
    RECT page{};
    GRIDTBLGetPageRect(grid, &page);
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
    keys(winsys::Script().key(VK_DOWN, winsys::kShift).key(VK_RIGHT, winsys::kShift));
    const GridSelectionRect r = grid_selection(grid, 1);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 2);
}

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
        winsys_test_reset();
        GridHost h;
        h.params.flags = GRIDF_SHOW_SELECTION | c.flag;
        HWND g = h.create();
        SetFocus(g);
        const GridSelectionRect square{2, 2, 3, 3};
        GRIDTBLSetSelection(g, &square);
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
    POINT cell{2, 2};
    EXPECT_EQ(GRIDTBLGetRelativeCell(grid, 0, &cell), 0);
    EXPECT_EQ(GRIDTBLGetRelativeCell(grid, VK_DOWN, &cell), 1);
    EXPECT_EQ(cell.y, 3);
}

}  // namespace
