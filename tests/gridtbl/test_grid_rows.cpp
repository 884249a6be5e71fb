// Rows, columns and geometry of a grid: counts and sizes, insertion and
// removal, host words, edges, right-to-left rectangles, visibility, and the
// refusal of column counts the 8-bit column cannot carry.
#include <gtest/gtest.h>

#include <string>

#include "gridhost.h"
#include "support/winsys_harness.h"

namespace {

class GridRows : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    GridHost host;

    std::string text(int row, int column) {
        char buffer[32];
        return GRIDTBLGetText(host.grid, row, column, buffer, 32);
    }
    void* word(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(n)); }
};

TEST_F(GridRows, ColumnWidthOfOnePixel) {
    HWND grid = host.create();
    GRIDTBLSetColumnWidth(grid, 0, 1);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 0);
    RECT r{};
    GRIDTBLGetCellRect(grid, 1, 1, &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 81);
}

TEST_F(GridRows, ZeroRowsKeepOneRowLaidOut) {
    HWND grid = host.create();
    GRIDTBLSetRows(grid, 0);
    EXPECT_EQ(GRIDTBLGetRows(grid), 0);
    EXPECT_NE(GRIDTBLGetFlags(grid) & GRIDF_NO_ROWS, 0u);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 20);
    GRIDTBLSetRows(grid, 5);
    EXPECT_EQ(GRIDTBLGetRows(grid), 5);
    EXPECT_EQ(GRIDTBLGetFlags(grid) & GRIDF_NO_ROWS, 0u);
}

TEST_F(GridRows, RowHeightForAllRowsFromRowTwo) {
    HWND grid = host.create();
    GRIDTBLSetRowHeight(grid, 1, 25);
    EXPECT_NE(GRIDTBLSetRowHeight(grid, -1, 30), 0);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 25);
    for (int row = 2; row <= 10; ++row) EXPECT_EQ(GRIDTBLGetRowHeight(grid, row), 30) << row;
    EXPECT_EQ(GRIDTBLSetRowHeight(grid, 4, 30), 0);  // no change
}

TEST_F(GridRows, InsertedRowsPushTheOthersDown) {
    HWND grid = host.create();
    for (int row = 1; row <= 10; ++row) GRIDTBLSetText(grid, row, 1, std::to_string(row).c_str());
    GRIDTBLSetRowHeight(grid, 5, 33);
    GRIDTBLSetRowHeight(grid, 10, 44);
    GRIDTBLInsertRowsAfter(grid, 3, 2);
    EXPECT_EQ(GRIDTBLGetRows(grid), 12);
    for (int row : {4, 5}) {
        EXPECT_EQ(text(row, 1), "");
        EXPECT_EQ(GRIDTBLGetRowHeight(grid, row), 20);
    }
    for (int old = 4; old <= 10; ++old) EXPECT_EQ(text(old + 2, 1), std::to_string(old));
    EXPECT_EQ(text(3, 1), "3");
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 7), 33);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 12), 44);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 6), 20);
}

TEST_F(GridRows, RemovingColumnsStopsAtTheLast) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 2, "two");
    GRIDTBLSetText(grid, 1, 5, "five");
    GRIDTBLRemoveColumns(grid, 3, 99);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 2);
    EXPECT_EQ(text(1, 2), "two");
    EXPECT_EQ(text(1, 5), "");
}

TEST_F(GridRows, RemovingEveryRowLeavesNone) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 1, "a");
    GRIDTBLSetText(grid, 10, 3, "b");
    GRIDTBLRemoveRows(grid, 1, GRIDTBLGetRows(grid));
    EXPECT_EQ(GRIDTBLGetRows(grid), 0);
    GRIDTBLInsertRowsAfter(grid, 0, 10);
    EXPECT_EQ(GRIDTBLGetRows(grid), 10);
    for (int row = 1; row <= 10; ++row)
        for (int column = 1; column <= 10; ++column) EXPECT_EQ(text(row, column), "") << row << "," << column;
}

TEST_F(GridRows, GrowingTheCountGivesTheLastRowTheDefaultHeight) {
    HWND grid = host.create();
    GRIDTBLSetRowHeight(grid, 10, 50);
    GRIDTBLSetRowHeight(grid, 9, 40);
    GRIDTBLSetRows(grid, 12);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 10), 20);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 9), 40);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 12), 20);
}

TEST_F(GridRows, InsertingColumnsLeavesTheHostWords) {
    HWND grid = host.create();
    GRIDTBLAddIxoColumnPointer(grid, 2, word(22));
    GRIDTBLAddIxoColumnPointer(grid, 3, word(33));
    GRIDTBLSetText(grid, 1, 3, "three");
    GRIDTBLInsertColumnsAfter(grid, 1, 2);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 12);
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 2), word(22));
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 3), word(33));
    EXPECT_EQ(text(1, 5), "three");
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 2), 80);
}

TEST_F(GridRows, FindEdgeSearchesTheCumulativeEdges) {
    // Three rows of 20 pixels (edges 19, 39, 59): the row under each point.
    HWND grid = host.create();
    GRIDTBLSetRows(grid, 2);
    const struct {
        int y;
        int row;
        bool found;
    } cases[] = {{0, 0, true}, {19, 0, true}, {20, 1, true}, {59, 2, true}, {60, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        POINT cell{};
        EXPECT_EQ(GRIDTBLGetCellUnderPoint(grid, 45, c.y, &cell) != 0, c.found);
        EXPECT_EQ(cell.y, c.row);
    }
}

TEST_F(GridRows, RightToLeftCellsStartAtTheRightEdge) {
    host.params.flags = GRIDF_RIGHT_TO_LEFT;
    HWND grid = host.create(400, 300);
    RECT client{};
    GetClientRect(grid, &client);
    RECT r{};
    GRIDTBLGetCellRect(grid, 1, 0, &r);
    EXPECT_EQ(r.right, client.right);
    EXPECT_EQ(r.right - r.left, 40);
    GRIDTBLGetCellRect(grid, 1, 1, &r);
    EXPECT_EQ(r.right, client.right - 40);
}

TEST_F(GridRows, VisibilityAfterScrollingByPixels) {
    host.params.flags = GRIDF_VTHUMB_PIXELS;
    host.params.rows = 50;
    HWND grid = host.create(400, 200);
    SendMessage(grid, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
    host.pump();
    EXPECT_EQ(GRIDTBLGetTopRow(grid), 1);
    EXPECT_EQ(GRIDTBLGetFullTopRow(grid), 2);
}

TEST_F(GridRows, CellUnderPointAddsTheOffsetOnlyOutsideTheFixedColumn) {
    host.params.columns = 20;
    HWND grid = host.create(400, 200);
    GRIDTBLSetLeftTop(grid, 3, 1);  // columns 1 and 2 scrolled away: offset 160
    host.pump();
    POINT cell{};
    ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, 20, 30, &cell));
    EXPECT_EQ(cell.x, 0);
    ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, 50, 30, &cell));
    EXPECT_EQ(cell.x, 3);
    EXPECT_EQ(GRIDTBLGetLeftColumn(grid), 3);
}

TEST_F(GridRows, AWideColumnStartingInsideCountsAsWhollyVisible) {
    HWND grid = host.create(300, 200);
    GRIDTBLSetColumnWidth(grid, 2, 500);
    EXPECT_TRUE(GRIDTBLTestColumnFullyVisible(grid, 2));   // starts at 120, wider than the area
    EXPECT_TRUE(GRIDTBLTestColumnVisible(grid, 2));
    GRIDTBLSetColumnWidth(grid, 2, 200);                    // fits but is cut at 300
    EXPECT_FALSE(GRIDTBLTestColumnFullyVisible(grid, 2));
    EXPECT_TRUE(GRIDTBLTestColumnFullyVisible(grid, 1));
    EXPECT_FALSE(GRIDTBLTestColumnVisible(grid, 4));
}

// ---- Counts the 8-bit column cannot carry, and reads outside the arrays ----

TEST_F(GridRows, ColumnCountsAbove255AreRefused) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 10, "ten");
    GRIDTBLSetColumns(grid, 300);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 10);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 10), 80);
    GRIDTBLSetColumns(grid, 250);
    GRIDTBLInsertColumnsAfter(grid, 3, 10);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 250);
    EXPECT_EQ(text(1, 10), "ten");
    GRIDTBLSetColumns(grid, 255);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 255);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 255), 80);
}

TEST_F(GridRows, ACreationRecordAskingTooManyColumnsMakesNone) {
    host.params.columns = 300;
    HWND grid = host.create();
    EXPECT_EQ(GRIDTBLGetColumns(grid), 0);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), 0);
    EXPECT_EQ(GRIDTBLGetRows(grid), 10);
    GRIDTBLSetText(grid, 1, 0, "label");
    InvalidateRect(grid, nullptr, FALSE);
    host.pump();
    GRIDTBLInsertColumnsAfter(grid, 0, 3);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 3);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 39);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 3), 80);
}

TEST_F(GridRows, HostWordsAtTheTopColumns) {
    const struct {
        int column;
        int count;
        bool stored;
    } cases[] = {{254, 255, true}, {255, 255, true}, {256, 10, false}, {400, 10, false}, {-1, 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        winsys_test_reset();
        GridHost h;
        HWND grid = h.create();
        GRIDTBLAddIxoColumnPointer(grid, c.column, word(7));
        EXPECT_EQ(GRIDTBLGetColumns(grid), c.count);
        EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, c.column), c.stored ? word(7) : nullptr);
        EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 20);
        GRIDTBLRemoveIxoColumnPointer(grid, c.column);
        EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, c.column), nullptr);
    }
}

TEST_F(GridRows, SizesOutsideTheCountsReadZero) {
    HWND grid = host.create();
    for (int index : {-1, -100, 11, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(GRIDTBLGetRowHeight(grid, index), 0);
        EXPECT_EQ(GRIDTBLGetColumnWidth(grid, index), 0);
        GRIDTBLRemoveIxoColumnPointer(grid, index * 1000);
    }
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 10), 20);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 10), 80);
}

}  // namespace
