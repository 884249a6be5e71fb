// The selection list, its shown (inverted) region and the current cell. On a
// default grid data cell (r, c) covers x 40 + 80 (c - 1) to 119 + 80 (c - 1)
// and y 20 r to 20 r + 19.
#include <gtest/gtest.h>

#include "gridhost.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

class GridSelection : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    HWND make(uint32_t flags, int rows = 10) {
        host.params.flags = flags;
        host.params.rows = rows;
        grid = host.create();
        return grid;
    }
    // 1331 answered non-zero: no anchor frame, no inset, no cut-out.
    void plain_region() {
        host.swallow.insert(GRIDN_SELECTIONFRAME);
        host.answers[GRIDN_SELECTIONFRAME] = 1;
    }
    RECT region_box() {
        HRGN r = GRIDTBLGetSelectionRegion(grid);
        RECT box{};
        GetRgnBox(r, &box);
        DeleteObject(r);
        return box;
    }
    bool in_region(int x, int y) {
        HRGN r = GRIDTBLGetSelectionRegion(grid);
        const bool in = PtInRegion(r, x, y) != 0;
        DeleteObject(r);
        return in;
    }
    static COLORREF inverse(COLORREF c) { return c ^ 0xFFFFFF; }
    GridHost host;
    HWND grid = nullptr;
};

TEST_F(GridSelection, WithoutShowingEveryExportKeepsTheListAndInvertsNothing) {
    make(0);
    const winsys::Image before = winsys::snapshot(grid);
    const GridSelectionRect a{1, 1, 2, 2}, b{3, 3, 4, 4}, c{2, 2, 5, 5};
    GRIDTBLSetSelection(grid, &a);
    GRIDTBLAddSelection(grid, &b);
    GRIDTBLChangeSelection(grid, &c, 2);
    GRIDTBLSetSelectionCorner(grid, 6, 6);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 2);
    GridSelectionRect got{};
    EXPECT_EQ(GRIDTBLGetSelection(grid, &got, 2), 1);
    EXPECT_EQ(got.right, 6);
    EXPECT_EQ(winsys::snapshot(grid).pixels, before.pixels);
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)region_box()));
    host.pump();
    EXPECT_EQ(winsys::snapshot(grid).pixels, before.pixels);
}

TEST_F(GridSelection, WholeRowsMakeTheFirstDataColumnCurrent) {
    make(GRIDF_SHOW_SELECTION);
    const GridSelectionRect rows{0, 3, 9, 5};
    GRIDTBLSetSelection(grid, &rows);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 1);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3);
    plain_region();
    // whole rows reach x 0, through the label column
    EXPECT_TRUE(in_region(5, 70));
}

TEST_F(GridSelection, TheListHoldsAtMost2049Rectangles) {
    make(0);
    const GridSelectionRect cell{1, 1, 1, 1};
    const POINT origin{1, 1};
    for (int i = 0; i < 2049; ++i) GRIDTBLAddSelectionOrg(grid, &cell, &origin);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 2049);
    host.pump();
    host.clear_logs();
    const POINT moved{3, 4};
    GRIDTBLAddSelectionOrg(grid, &cell, &moved);
    host.pump();
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 2049);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 3);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 4);
    EXPECT_EQ(host.notes_of(GRIDN_CURRENTCELL).size(), 1u);
    EXPECT_TRUE(host.notes_of(GRIDN_SELECTION).empty());
}

TEST_F(GridSelection, QuietCases) {
    make(GRIDF_SHOW_SELECTION);
    GridSelectionRect got{};
    GRIDTBLSetSelectionCornerPrim(grid, 4, 4);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
    const GridSelectionRect a{1, 1, 2, 2}, b{3, 3, 3, 3};
    GRIDTBLSetSelection(grid, &a);
    GRIDTBLAddSelection(grid, &b);
    host.pump();
    EXPECT_EQ(GRIDTBLGetSelection(grid, &got, 0), 0);
    EXPECT_EQ(GRIDTBLGetSelection(grid, &got, 3), 0);
    host.clear_logs();
    const winsys::Image before = winsys::snapshot(grid);
    GRIDTBLDelSelection(grid, 1);
    host.pump();
    EXPECT_EQ(winsys::snapshot(grid).pixels, before.pixels);
    EXPECT_TRUE(host.notes.empty());
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 1);
    GRIDTBLSetSelectionCornerPrim(grid, 5, 6);
    ASSERT_EQ(GRIDTBLGetSelection(grid, &got, 1), 1);
    EXPECT_EQ(got.right, 5);
    EXPECT_EQ(got.bottom, 6);
    GRIDTBLDelSelection(grid, 1);
    GRIDTBLSetSelectionCornerPrim(grid, 7, 7);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
}

TEST_F(GridSelection, RegionOfOneCellWithAndWithoutTheAnchorFrame) {
    make(GRIDF_SHOW_SELECTION);
    const GridSelectionRect cell{1, 1, 1, 1};
    GRIDTBLSetSelection(grid, &cell);
    // answered 0 (the class answer): the current cell is cut out, the anchor framed
    EXPECT_FALSE(in_region(80, 30));
    EXPECT_TRUE(in_region(40, 30));
    EXPECT_TRUE(in_region(119, 30));
    plain_region();
    const RECT box = region_box();
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 119);
    EXPECT_EQ(box.bottom, 39);
    EXPECT_TRUE(in_region(80, 30));
}

TEST_F(GridSelection, RightToLeftRegionsAreMirrored) {
    make(GRIDF_SHOW_SELECTION | GRIDF_RIGHT_TO_LEFT);
    plain_region();
    RECT client{};
    GetClientRect(grid, &client);
    const GridSelectionRect cell{1, 1, 1, 1};
    GRIDTBLSetSelection(grid, &cell);
    const RECT box = region_box();
    EXPECT_EQ(box.left, client.right - 120);
    EXPECT_EQ(box.right, client.right - 40 - 1);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.bottom, 39);
}

TEST_F(GridSelection, ChangingInvertsOnlyTheDifference) {
    make(GRIDF_SHOW_SELECTION);
    plain_region();
    const winsys::Image plain = winsys::snapshot(grid);
    const GridSelectionRect first{1, 1, 2, 2};
    GRIDTBLSetSelection(grid, &first);
    const winsys::Image selected = winsys::snapshot(grid);
    EXPECT_EQ(selected.pixel(60, 30), inverse(plain.pixel(60, 30)));
    const GridSelectionRect second{2, 1, 3, 2};
    GRIDTBLChangeSelection(grid, &second, 1);
    const winsys::Image changed = winsys::snapshot(grid);
    const struct {
        const char* what;
        POINT at;
        bool inverted;
    } probes[] = {{"released cell (1, 1)", {60, 30}, false},
                  {"kept cell (1, 2)", {140, 30}, true},
                  {"kept cell (2, 2)", {140, 50}, true},
                  {"new cell (1, 3)", {220, 30}, true},
                  {"outside (4, 4)", {300, 90}, false}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        const COLORREF base = plain.pixel(p.at.x, p.at.y);
        EXPECT_EQ(changed.pixel(p.at.x, p.at.y), p.inverted ? inverse(base) : base);
    }
    InvalidateRect(grid, nullptr, FALSE);
    host.pump();
    EXPECT_EQ(winsys::snapshot(grid).pixels, changed.pixels);
}

TEST_F(GridSelection, CurrentCellClampsRepaintsAndTellsOnlyAChange) {
    make(GRIDF_SHOW_SELECTION, 50);
    host.clear_logs();
    GRIDTBLSetCurrentCell(grid, 99, 99);
    host.pump();
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 50);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 10);
    EXPECT_EQ(host.notes_of(GRIDN_CURRENTCELL).size(), 1u);
    GRIDTBLSetCurrentCell(grid, 2, 2);
    host.pump();
    host.clear_logs();
    GRIDTBLSetCurrentCell(grid, 2, 2);
    host.pump();
    EXPECT_TRUE(host.notes_of(GRIDN_CURRENTCELL).empty());
    GRIDTBLSetFocusToCell(grid, 30, 2);
    host.pump();
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 30);
    RECT cell{};
    GRIDTBLGetCellRect(grid, 30, 2, &cell);
    RECT client{};
    GetClientRect(grid, &client);
    EXPECT_GE(cell.top, 20);
    EXPECT_LE(cell.bottom, client.bottom);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 1);
}

}  // namespace
