// Rows, columns and geometry of a grid: counts and sizes, insertion and
// removal, host words, edges, right-to-left rectangles, visibility, and the
// refusal of column counts the 8-bit column cannot carry.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gridhost.h"
#include "support/winsys_harness.h"

namespace {

// Each test gets its own fixture and so its own host. A test first adjusts host.params where it
// needs flags or counts other than the defaults, then calls host.create(), since the record is
// read when the grid is made. The expected numbers rest on the default geometry: ten rows of 20
// pixels and ten columns of 80, behind a label row 20 high and a label column 40 wide.
class GridRows : public ::testing::Test {
protected:
    // Runs after the host member is constructed but before the test body, so a window created in
    // the body starts from the reset state.
    void SetUp() override { winsys_test_reset(); }
    GridHost host;

    // Reads through host.grid, so host.create() must have run first, and a grid made by another
    // GridHost can't be read this way. The result becomes a std::string before the local buffer
    // goes out of scope.
    std::string text(int row, int column) {
        char buffer[32];
        return GRIDTBLGetText(host.grid, row, column, buffer, 32);
    }
    // Turns a small number into a pointer-sized value to store as a host word. The tests compare
    // it by value and don't dereference it.
    void* word(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(n)); }
};

TEST_F(GridRows, ColumnWidthOfOnePixel) {
    HWND grid = host.create();
    // Index 0 reads back one less than the width set, because its size is the position of its last
    // pixel. A width of 1 covers pixel 0 and reads 0, so column 1 runs from 1 to 1 + 80 = 81.
    GRIDTBLSetColumnWidth(grid, 0, 1);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 0);
    RECT r{};
    GRIDTBLGetCellRect(grid, 1, 1, &r);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 81);
}

TEST_F(GridRows, ZeroRowsKeepOneRowLaidOut) {
    HWND grid = host.create();
    // The count reads 0, yet row 1 keeps its height of 20. The state shows in GRIDF_NO_ROWS, which
    // has to clear again once the count rises.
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
    // Row 1 gets a height of its own first, to show that the call for row -1 leaves it alone.
    GRIDTBLSetRowHeight(grid, 1, 25);
    // Row -1 addresses the rows from row 2 on. The call returns nonzero because something changed,
    // while setting a height a row already has returns 0.
    EXPECT_NE(GRIDTBLSetRowHeight(grid, -1, 30), 0);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 25);
    for (int row = 2; row <= 10; ++row) EXPECT_EQ(GRIDTBLGetRowHeight(grid, row), 30) << row;
    EXPECT_EQ(GRIDTBLSetRowHeight(grid, 4, 30), 0);  // no change
}

TEST_F(GridRows, InsertedRowsPushTheOthersDown) {
    HWND grid = host.create();
    // Each row holds its own number as text, so after the insertion a row's text tells where it
    // came from.
    for (int row = 1; row <= 10; ++row) GRIDTBLSetText(grid, row, 1, std::to_string(row).c_str());
    // Rows 5 and 10 get heights of their own to show that sizes travel with their rows. Row 10 is
    // the last one, which is the row that loses its height when the count is raised with
    // GRIDTBLSetRows.
    GRIDTBLSetRowHeight(grid, 5, 33);
    GRIDTBLSetRowHeight(grid, 10, 44);
    // Two rows go in after row 3, so they become rows 4 and 5 and old row n becomes n + 2: the
    // height 33 moves from row 5 to row 7, and 44 from row 10 to row 12.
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
    // The arguments are the first and last column to remove, both included. A last column of 99 is
    // cut to the last one there is, so columns 3 to 10 go and two remain.
    GRIDTBLRemoveColumns(grid, 3, 99);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 2);
    EXPECT_EQ(text(1, 2), "two");
    // Column 5 now lies beyond the count and reads as empty text.
    EXPECT_EQ(text(1, 5), "");
}

TEST_F(GridRows, RemovingEveryRowLeavesNone) {
    HWND grid = host.create();
    // The two texts sit in the first and the last row, so a removal that missed either end would
    // show up when the rows come back.
    GRIDTBLSetText(grid, 1, 1, "a");
    GRIDTBLSetText(grid, 10, 3, "b");
    GRIDTBLRemoveRows(grid, 1, GRIDTBLGetRows(grid));
    EXPECT_EQ(GRIDTBLGetRows(grid), 0);
    // With no rows left, the insertion counts from 0: ten rows after row 0 make exactly ten,
    // although one row stays laid out while the count is 0.
    GRIDTBLInsertRowsAfter(grid, 0, 10);
    EXPECT_EQ(GRIDTBLGetRows(grid), 10);
    for (int row = 1; row <= 10; ++row)
        for (int column = 1; column <= 10; ++column) EXPECT_EQ(text(row, column), "") << row << "," << column;
}

TEST_F(GridRows, GrowingTheCountGivesTheLastRowTheDefaultHeight) {
    HWND grid = host.create();
    // The last row and the one before it get different heights, because raising the count treats
    // them differently.
    GRIDTBLSetRowHeight(grid, 10, 50);
    GRIDTBLSetRowHeight(grid, 9, 40);
    // Raising the count from 10 to 12 gives old last row 10 the default height, so its 50 becomes
    // 20. Row 9 keeps its 40.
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
    // Cells move but host words don't. The text in column 3 shifts by two to column 5, while the
    // words stay at indexes 2 and 3, which now belong to the inserted columns.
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
    // Two data rows and the label row make the three rows searched.
    GRIDTBLSetRows(grid, 2);
    const struct {
        int y;
        int row;
        // An edge is the last pixel of its row, so 19 still belongs to row 0 and 20 begins row 1.
        // Past the last edge, at 60, the call reports failure but still fills in the last row, 2.
        bool found;
    } cases[] = {{0, 0, true}, {19, 0, true}, {20, 1, true}, {59, 2, true}, {60, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        POINT cell{};
        // x = 45 lies in column 1, which covers 40 to 119, so whether a cell is found depends on y
        // alone.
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
    // The label column is the rightmost one: it ends at the client's right edge and is 40 wide.
    // Column 1 therefore ends 40 pixels further left.
    EXPECT_EQ(r.right, client.right);
    EXPECT_EQ(r.right - r.left, 40);
    GRIDTBLGetCellRect(grid, 1, 1, &r);
    EXPECT_EQ(r.right, client.right - 40);
}

TEST_F(GridRows, VisibilityAfterScrollingByPixels) {
    host.params.flags = GRIDF_VTHUMB_PIXELS;
    host.params.rows = 50;
    HWND grid = host.create(400, 200);
    // Under this flag the thumb position counts pixels. Scrolling by 10 hides the upper half of
    // row 1 behind the label row, so row 1 is still the top row, but row 2 is the first one seen
    // whole.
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
    // x = 20 lies in the label column, which doesn't scroll, so the offset is left out and the
    // answer is column 0. x = 50 lies in the body: 50 + 160 = 210, inside column 3, which covers
    // 200 to 279.
    ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, 20, 30, &cell));
    EXPECT_EQ(cell.x, 0);
    ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, 50, 30, &cell));
    EXPECT_EQ(cell.x, 3);
    EXPECT_EQ(GRIDTBLGetLeftColumn(grid), 3);
}

TEST_F(GridRows, AWideColumnStartingInsideCountsAsWhollyVisible) {
    HWND grid = host.create(300, 200);
    // A column wider than the area could never be seen whole, so one that starts inside the area
    // counts as wholly visible.
    GRIDTBLSetColumnWidth(grid, 2, 500);
    EXPECT_TRUE(GRIDTBLTestColumnFullyVisible(grid, 2));   // starts at 120, wider than the area
    EXPECT_TRUE(GRIDTBLTestColumnVisible(grid, 2));
    // The width of 200 puts column 2 at 120 to 320, so column 3 starts at 320 and column 4 at 400,
    // outside the window. Column 1 ends before 120 and is seen whole.
    GRIDTBLSetColumnWidth(grid, 2, 200);                    // fits but is cut at 300
    EXPECT_FALSE(GRIDTBLTestColumnFullyVisible(grid, 2));
    EXPECT_TRUE(GRIDTBLTestColumnFullyVisible(grid, 1));
    EXPECT_FALSE(GRIDTBLTestColumnVisible(grid, 4));
}

// ---- Counts the 8-bit column cannot carry, and reads outside the arrays ----

TEST_F(GridRows, ColumnCountsAbove255AreRefused) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 10, "ten");
    // A refused count changes nothing: the grid keeps its ten columns and their widths. The count
    // isn't cut down to 255.
    GRIDTBLSetColumns(grid, 300);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 10);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 10), 80);
    GRIDTBLSetColumns(grid, 250);
    // 250 + 10 = 260 goes over the limit, so the insertion is refused as a whole. Had the cells
    // been moved before the check, "ten" would now be in column 20.
    GRIDTBLInsertColumnsAfter(grid, 3, 10);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 250);
    EXPECT_EQ(text(1, 10), "ten");
    // 255 is the highest count accepted, and its last column gets the default width like the
    // others.
    GRIDTBLSetColumns(grid, 255);
    EXPECT_EQ(GRIDTBLGetColumns(grid), 255);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 255), 80);
}

TEST_F(GridRows, ACreationRecordAskingTooManyColumnsMakesNone) {
    // At creation there is no earlier count to fall back on, so a column count over the limit
    // gives a grid with no columns. The rows are still made as asked.
    host.params.columns = 300;
    HWND grid = host.create();
    EXPECT_EQ(GRIDTBLGetColumns(grid), 0);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), 0);
    EXPECT_EQ(GRIDTBLGetRows(grid), 10);
    // A label text and a paint exercise the grid while it has no data columns.
    GRIDTBLSetText(grid, 1, 0, "label");
    InvalidateRect(grid, nullptr, FALSE);
    host.pump();
    // The grid can still be used afterwards: inserting after column 0 brings in columns of the
    // default width, and the label column has its usual size of 39.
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
        // Each case starts from a reset state and its own host, so the columns added by one case
        // don't carry over to the next.
        winsys_test_reset();
        GridHost h;
        HWND grid = h.create();
        GRIDTBLAddIxoColumnPointer(grid, c.column, word(7));
        EXPECT_EQ(GRIDTBLGetColumns(grid), c.count);
        EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, c.column), c.stored ? word(7) : nullptr);
        // A row height is read as well, to show that the store in the column array left the row
        // sizes alone.
        EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 20);
        // Removal runs for the refused columns too, where it has nothing to clear and the word
        // still reads as null.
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
        // The factor takes the index far outside the arrays, from -100000 to 1000000. The sizes of
        // row 10 and column 10, read after the loop, show that nothing inside was disturbed.
        GRIDTBLRemoveIxoColumnPointer(grid, index * 1000);
    }
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 10), 20);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 10), 80);
}

// ---- Each step of the row and column exports, one case a step ----

struct RowStepCase {
    const char* what;
    uint32_t flags;
    std::function<void(GridHost& host, HWND grid)> check;
};

// Does the work of the fixture's text() for the step table, whose checks stand at namespace scope
// and can't reach fixture members.
std::string row_text(HWND grid, int row, int column) {
    char buffer[32];
    return GRIDTBLGetText(grid, row, column, buffer, 32);
}

RECT cell_rect(HWND grid, int row, int column) {
    // Starts from zeros, so the comparison never reads an uninitialised rectangle.
    RECT r{};
    GRIDTBLGetCellRect(grid, row, column, &r);
    return r;
}

// RECT has no equality operator, so the four sides are compared one by one. Collapsed rectangles
// with equal top and bottom therefore still have to match in position.
bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether the window's update region meets the rectangle.
bool pending(HWND grid, const RECT& r) {
    // GetUpdateRgn copies into a region that must already exist, hence the empty one. It doesn't
    // validate the window, so one check can ask about several rectangles. The answer is true as
    // soon as any part of the rectangle overlaps, so it can't show that the whole of it is
    // pending.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(grid, update, FALSE);
    const bool meets = RectInRegion(update, &r) != 0;
    DeleteObject(update);
    return meets;
}

void* host_word(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(n)); }

// The checks run one after another, each on a new 400 by 300 grid, so no case depends on what
// another did. A new case needs a text that tells it apart in the failure trace.
const RowStepCase kRowSteps[] = {
    {"creation sizes: label column and row one pixel less than they cover", 0,
     [](GridHost&, HWND grid) {
         // Index 0 is measured from pixel 0 to its own edge, 39, while the others are the distance
         // between two edges: 119 - 39 = 80 for column 1.
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 39);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), 80);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 0), 19);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 20);
         EXPECT_EQ(GRIDTBLGetRows(grid), 10);
         EXPECT_EQ(GRIDTBLGetColumns(grid), 10);
     }},
    {"cell rectangles, and those outside the counts collapse at the edge", 0,
     [](GridHost&, HWND grid) {
         EXPECT_TRUE(same_rect(cell_rect(grid, 0, 0), RECT{0, 0, 40, 20}));
         EXPECT_TRUE(same_rect(cell_rect(grid, 1, 1), RECT{40, 20, 120, 40}));
         // Column 10 starts at 40 + 9 * 80 = 760, row 10 at 20 + 9 * 20 = 200.
         EXPECT_TRUE(same_rect(cell_rect(grid, 10, 10), RECT{760, 200, 840, 220}));
         // Row 11 collapses onto the bottom of row 10, at 220, and row -1 onto 0. The other
         // direction keeps its normal extent, and columns behave the same way.
         EXPECT_TRUE(same_rect(cell_rect(grid, 11, 1), RECT{40, 220, 120, 220}));
         EXPECT_TRUE(same_rect(cell_rect(grid, -1, 1), RECT{40, 0, 120, 0}));
         EXPECT_TRUE(same_rect(cell_rect(grid, 1, 11), RECT{840, 20, 840, 40}));
         EXPECT_TRUE(same_rect(cell_rect(grid, 1, -1), RECT{0, 20, 0, 40}));
     }},
    {"window rectangles move by the offsets outside the fixed rows and columns", 0,
     [](GridHost& host, HWND grid) {
         GRIDTBLSetRows(grid, 50);
         GRIDTBLSetColumns(grid, 20);
         GRIDTBLSetLeftTop(grid, 3, 4);  // offsets 160 across and 60 down
         host.pump();
         EXPECT_EQ(GRIDTBLGetLeftColumn(grid), 3);
         EXPECT_EQ(GRIDTBLGetTopRow(grid), 4);
         // Unscrolled, column 5 starts at 40 + 4 * 80 = 360 and row 5 at 20 + 4 * 20 = 100. A body
         // cell takes both offsets, a label row cell only the one across, and a label column cell
         // only the one down.
         EXPECT_TRUE(same_rect(cell_rect(grid, 5, 5), RECT{360 - 160, 100 - 60, 440 - 160, 120 - 60}));
         EXPECT_TRUE(same_rect(cell_rect(grid, 0, 5), RECT{200, 0, 280, 20}));
         EXPECT_TRUE(same_rect(cell_rect(grid, 5, 0), RECT{0, 40, 40, 60}));
         // The page rectangle is the client below and beside the labels.
         RECT client{};
         GetClientRect(grid, &client);
         RECT page{};
         GRIDTBLGetPageRect(grid, &page);
         EXPECT_TRUE(same_rect(page, RECT{40, 20, client.right, client.bottom}));
         // Points: the fixed column ignores the offset, the body adds it.
         POINT cell{};
         // y = 45 is in the body, so 45 + 60 = 105 falls in row 5, which covers 100 to 119.
         ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, 10, 45, &cell));
         EXPECT_EQ(cell.x, 0);
         EXPECT_EQ(cell.y, 5);
         // 205 + 160 = 365 falls in column 5, while y = 5 stays in the label row without an
         // offset.
         ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, 205, 5, &cell));
         EXPECT_EQ(cell.x, 5);
         EXPECT_EQ(cell.y, 0);
     }},
    {"right-to-left rectangles and pages are mirrored against the client", GRIDF_RIGHT_TO_LEFT,
     [](GridHost&, HWND grid) {
         RECT client{};
         GetClientRect(grid, &client);
         // Column 1 covers 40 to 120 from the left. Mirrored, those distances are taken from the
         // client's right edge, and the sides change places so that left remains the smaller one.
         EXPECT_TRUE(same_rect(cell_rect(grid, 1, 1), RECT{client.right - 120, 20, client.right - 40, 40}));
         RECT page{};
         GRIDTBLGetPageRect(grid, &page);
         EXPECT_TRUE(same_rect(page, RECT{0, 20, client.right - 40, client.bottom}));
         POINT cell{};
         // A point 45 pixels from the right edge is just past the 40 pixels of the label column,
         // so it is in column 1. One 5 pixels from the edge is in the label column.
         ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, client.right - 45, 25, &cell));
         EXPECT_EQ(cell.x, 1);
         EXPECT_EQ(cell.y, 1);
         ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, client.right - 5, 25, &cell));
         EXPECT_EQ(cell.x, 0);
     }},
    {"points beyond the last column or row are on no cell", 0,
     [](GridHost&, HWND grid) {
         POINT cell{};
         // (39, 19) is the last pixel of the label cell, and (40, 20) is the first of cell 1, 1.
         EXPECT_TRUE(GRIDTBLGetCellUnderPoint(grid, 39, 19, &cell));
         EXPECT_EQ(cell.x, 0);
         EXPECT_EQ(cell.y, 0);
         EXPECT_TRUE(GRIDTBLGetCellUnderPoint(grid, 40, 20, &cell));
         EXPECT_EQ(cell.x, 1);
         EXPECT_EQ(cell.y, 1);
         GRIDTBLSetColumns(grid, 3);  // last column ends at 279
         // Three columns end at 40 + 3 * 80 = 280, so x = 280 is the first pixel outside. The call
         // fails but still writes the nearest column, 3, and the row it found.
         EXPECT_FALSE(GRIDTBLGetCellUnderPoint(grid, 280, 25, &cell));
         EXPECT_EQ(cell.x, 3);
         EXPECT_EQ(cell.y, 1);
     }},
    {"visible rows count from the top row to the row at the client's bottom", 0,
     [](GridHost&, HWND grid) {
         GRIDTBLSetRows(grid, 40);
         RECT client{};
         GetClientRect(grid, &client);
         // Row r covers 20 r to 20 r + 19; the bottom edge's row is client.bottom / 20.
         EXPECT_EQ(GRIDTBLGetTopRow(grid), 1);
         EXPECT_EQ(GRIDTBLGetFullTopRow(grid), 1);
         // The count is the bottom row minus the top row plus one, with the top row being 1 here.
         // A client 290 high would give 290 / 20 = 14, so 14 rows, the last of them cut off.
         EXPECT_EQ(GRIDTBLGetVisibleRows(grid), client.bottom / 20 - 1 + 1);
     }},
    {"no rows: the count reads 0, the flag shows, one empty row stays laid out", 0,
     [](GridHost&, HWND grid) {
         // Row 1 is the row that stays laid out and row 2 is one that goes. Both must lose their
         // text, though row 1 is still there underneath.
         GRIDTBLSetText(grid, 1, 1, "gone");
         GRIDTBLSetText(grid, 2, 1, "gone too");
         GRIDTBLSetRows(grid, 0);
         EXPECT_EQ(GRIDTBLGetRows(grid), 0);
         EXPECT_NE(GRIDTBLGetFlags(grid) & GRIDF_NO_ROWS, 0u);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 20);
         EXPECT_EQ(row_text(grid, 1, 1), "");       // the row left is empty
         GRIDTBLInsertRowsAfter(grid, 0, 2);        // counted from 0
         EXPECT_EQ(GRIDTBLGetRows(grid), 2);
         EXPECT_EQ(GRIDTBLGetFlags(grid) & GRIDF_NO_ROWS, 0u);
         // Nothing of the rows taken away comes back as the count grows.
         GRIDTBLSetRows(grid, 4);
         for (int row = 1; row <= 4; ++row) EXPECT_EQ(row_text(grid, row, 1), "") << row;
         GRIDTBLSetText(grid, 1, 1, "again");
         // Row 1 survives the step to one row with its text, so the step to none has to clear it;
         // otherwise "again" would return with the five rows.
         GRIDTBLSetRows(grid, 1);
         GRIDTBLSetRows(grid, 0);                    // from one row to none
         GRIDTBLSetRows(grid, 5);
         EXPECT_EQ(GRIDTBLGetRows(grid), 5);
         EXPECT_EQ(GRIDTBLGetFlags(grid) & GRIDF_NO_ROWS, 0u);
         EXPECT_EQ(row_text(grid, 1, 1), "");
     }},
    {"shrinking the counts removes the cells beyond them", 0,
     [](GridHost&, HWND grid) {
         // One text lies outside the new row count and the other outside the new column count, so
         // each shrink has a cell of its own to remove.
         GRIDTBLSetText(grid, 8, 2, "low");
         GRIDTBLSetText(grid, 2, 8, "right");
         GRIDTBLSetRows(grid, 5);
         GRIDTBLSetColumns(grid, 5);
         // Growing back makes both places readable again. An empty result therefore proves that
         // the cells were removed and not just hidden by the count.
         GRIDTBLSetSize(grid, 10, 10);
         EXPECT_EQ(row_text(grid, 8, 2), "");
         EXPECT_EQ(row_text(grid, 2, 8), "");
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 8), 80);
     }},
    {"new defaults size only rows and columns added later", 0,
     [](GridHost&, HWND grid) {
         GRIDTBLSetDefaultRowHeight(grid, 30);
         GRIDTBLSetDefaultColumnWidth(grid, 100);
         EXPECT_EQ(GRIDTBLGetDefaultRowHeight(grid), 30);
         EXPECT_EQ(GRIDTBLGetDefaultColumnWidth(grid), 100);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 5), 20);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 5), 80);
         // Old last row 10 is resized to the new default as the count grows, while old last column
         // 10 keeps its 80. Rows and columns differ here.
         GRIDTBLSetSize(grid, 12, 12);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 12), 30);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 12), 100);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 10), 80);  // existing columns keep theirs
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 10), 30);    // the last row takes the default
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 9), 20);
     }},
    {"row heights: one row, every row from row 2, and no change", 0,
     [](GridHost&, HWND grid) {
         // Row 3 already has this height, so the call returns 0.
         EXPECT_EQ(GRIDTBLSetRowHeight(grid, 3, 20), 0);
         GRIDTBLSetRowHeight(grid, 3, 45);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 45);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 4), 20);
         EXPECT_EQ(cell_rect(grid, 4, 1).top, 20 * 3 + 45);
         // Row -1: every row from row 2 changes by what row 2 changes.
         GRIDTBLSetRowHeight(grid, -1, 30);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 20);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 55);
         for (int row : {2, 4, 5, 10}) EXPECT_EQ(GRIDTBLGetRowHeight(grid, row), 30) << row;
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), 80);
     }},
    {"a new width repaints from the column's left edge to the right", 0,
     [](GridHost& host, HWND grid) {
         // Pumping first takes care of the paint still due from creation, so what is pending
         // afterwards comes from the width change.
         host.pump();
         GRIDTBLSetColumnWidth(grid, 3, 100);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 3), 100);
         // Column 4 now starts at 40 + 80 + 80 + 100 = 300. The rectangles tested below are read
         // after the change and so use the new positions.
         EXPECT_EQ(cell_rect(grid, 1, 4).left, 300);
         EXPECT_TRUE(pending(grid, cell_rect(grid, 1, 3)));
         EXPECT_TRUE(pending(grid, cell_rect(grid, 5, 4)));
         EXPECT_FALSE(pending(grid, cell_rect(grid, 1, 2)));
         EXPECT_FALSE(pending(grid, cell_rect(grid, 1, 0)));
         host.pump();
         GRIDTBLSetColumnWidth(grid, 0, 1);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 0);
         EXPECT_EQ(cell_rect(grid, 1, 1).left, 1);
     }},
    {"a new height repaints from the row's top edge down", 0,
     [](GridHost& host, HWND grid) {
         // The paint left from creation must be gone first, or row 3 would count as pending as
         // well.
         host.pump();
         GRIDTBLSetRowHeight(grid, 4, 33);
         EXPECT_TRUE(pending(grid, cell_rect(grid, 4, 1)));
         EXPECT_TRUE(pending(grid, cell_rect(grid, 6, 2)));
         EXPECT_FALSE(pending(grid, cell_rect(grid, 3, 1)));
     }},
    {"sizes move the open editor with its cell", GRIDF_EDIT,
     [](GridHost& host, HWND grid) {
         ASSERT_NE(GRIDTBLStartEdit(grid, 3, 3, "e"), 0);
         host.pump();
         // The handle is read once and used through both size changes, so the test follows one
         // editor window as it moves.
         HWND editor = GRIDTBLGetEditHandle(grid);
         // GetWindowRect gives screen coordinates. Converting them to the grid's client area makes
         // the moves comparable with cell positions.
         auto editor_at = [&] {
             RECT r{};
             GetWindowRect(editor, &r);
             POINT p{r.left, r.top};
             ScreenToClient(grid, &p);
             return p;
         };
         const POINT before = editor_at();
         // Column 1 grows from 80 to 120 and row 2 from 20 to 50. Both lie before the cell being
         // edited, so the editor moves by 40 across and 30 down, and the edit stays open.
         GRIDTBLSetColumnWidth(grid, 1, 120);
         EXPECT_EQ(editor_at().x, before.x + 40);
         GRIDTBLSetRowHeight(grid, 2, 50);
         EXPECT_EQ(editor_at().y, before.y + 30);
         EXPECT_NE(GRIDTBLInEdit(grid), 0);
         GRIDTBLEndEdit(grid, 0);
     }},
    {"counts end an open edit without storing", GRIDF_EDIT,
     [](GridHost& host, HWND grid) {
         // These run in order on one grid, each starting from the counts the one before left. None
         // of them touches cell 2, 2, so an edit can be started there every time.
         const std::function<void()> changes[] = {
             [&] { GRIDTBLSetRows(grid, 12); },
             [&] { GRIDTBLSetColumns(grid, 12); },
             [&] { GRIDTBLSetSize(grid, 13, 13); },
             [&] { GRIDTBLInsertRowsAfter(grid, 5, 1); },
             [&] { GRIDTBLInsertColumnsAfter(grid, 5, 1); },
             [&] { GRIDTBLRemoveRows(grid, 8, 8); },
             [&] { GRIDTBLRemoveColumns(grid, 8, 8); },
         };
         int n = 0;
         for (const auto& change : changes) {
             SCOPED_TRACE(n++);
             ASSERT_NE(GRIDTBLStartEdit(grid, 2, 2, "x"), 0);
             host.pump();
             // Text is typed so that there would be something to store, and the logs are cleared
             // so that only notifications caused by the change are looked at.
             SetWindowTextA(GRIDTBLGetEditHandle(grid), "typed");
             host.clear_logs();
             change();
             host.pump();
             EXPECT_EQ(GRIDTBLInEdit(grid), 0);
             EXPECT_TRUE(host.notes_of(GRIDN_STORETEXT).empty());
         }
     }},
    {"inserted rows come in with the default height and push the rest down", 0,
     [](GridHost& host, HWND grid) {
         GRIDTBLSetRowHeight(grid, 4, 33);
         GRIDTBLSetText(grid, 4, 1, "four");
         GRIDTBLSetText(grid, 3, 1, "three");
         host.pump();
         // Old row 4 becomes row 6 and takes its text and its height of 33 along. Rows 1 to 3 stay
         // where they are, so row 2 needs no repaint.
         GRIDTBLInsertRowsAfter(grid, 3, 2);
         EXPECT_EQ(GRIDTBLGetRows(grid), 12);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 4), 20);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 5), 20);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 6), 33);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 12), 20);
         EXPECT_EQ(row_text(grid, 3, 1), "three");
         EXPECT_EQ(row_text(grid, 4, 1), "");
         EXPECT_EQ(row_text(grid, 6, 1), "four");
         EXPECT_TRUE(pending(grid, cell_rect(grid, 4, 1)));
         EXPECT_FALSE(pending(grid, cell_rect(grid, 2, 1)));
         // Row 0 is the lowest row to insert after. With -1 the call leaves the count at 12.
         GRIDTBLInsertRowsAfter(grid, -1, 3);
         EXPECT_EQ(GRIDTBLGetRows(grid), 12);
     }},
    {"inserted columns come in with the default width; host words stay", 0,
     [](GridHost&, HWND grid) {
         GRIDTBLSetColumnWidth(grid, 3, 50);
         GRIDTBLSetText(grid, 1, 3, "three");
         GRIDTBLAddIxoColumnPointer(grid, 3, host_word(33));
         // Three columns go in after column 2, so old column 3 becomes column 6 with its width and
         // text. The host word stays at index 3, now an inserted column, and index 6 has none.
         GRIDTBLInsertColumnsAfter(grid, 2, 3);
         EXPECT_EQ(GRIDTBLGetColumns(grid), 13);
         for (int c = 3; c <= 5; ++c) EXPECT_EQ(GRIDTBLGetColumnWidth(grid, c), 80) << c;
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 6), 50);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 13), 80);
         EXPECT_EQ(row_text(grid, 1, 3), "");
         EXPECT_EQ(row_text(grid, 1, 6), "three");
         EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 3), host_word(33));
         EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 6), nullptr);
     }},
    {"removed rows take their cells and sizes; the rest keep theirs; the selection goes", 0,
     [](GridHost&, HWND grid) {
         GRIDTBLSetRowHeight(grid, 5, 33);
         GRIDTBLSetText(grid, 5, 2, "five");
         // The selection covers rows 1 and 2, so the removal cuts through it. It is dropped
         // altogether and not shortened to what remains.
         const GridSelectionRect sel{1, 1, 2, 2};
         GRIDTBLSetSelection(grid, &sel);
         // First and last are both included, so rows 2 and 3 go and old row 5 becomes row 3.
         GRIDTBLRemoveRows(grid, 2, 3);
         EXPECT_EQ(GRIDTBLGetRows(grid), 8);
         EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 33);
         EXPECT_EQ(row_text(grid, 3, 2), "five");
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 8), 20);
         // Of eight rows, 7 and 8 go: the last row asked for is cut to the count.
         GRIDTBLRemoveRows(grid, 7, 50);
         EXPECT_EQ(GRIDTBLGetRows(grid), 6);
     }},
    {"removing every row leaves none and no cells", 0,
     [](GridHost&, HWND grid) {
         GRIDTBLSetText(grid, 1, 1, "one");
         GRIDTBLSetText(grid, 10, 1, "ten");
         GRIDTBLRemoveRows(grid, 1, 10);
         EXPECT_EQ(GRIDTBLGetRows(grid), 0);
         EXPECT_EQ(row_text(grid, 1, 1), "");
         // Raising the count afterwards must bring back empty rows, at the first and at the last
         // position alike.
         GRIDTBLSetRows(grid, 10);
         EXPECT_EQ(row_text(grid, 1, 1), "");
         EXPECT_EQ(row_text(grid, 10, 1), "");
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 1), 20);
     }},
    {"removed columns take their cells and widths; host words stay", 0,
     [](GridHost&, HWND grid) {
         GRIDTBLSetColumnWidth(grid, 5, 50);
         GRIDTBLSetText(grid, 1, 5, "five");
         GRIDTBLAddIxoColumnPointer(grid, 5, host_word(55));
         // Columns 2 and 3 go, so old column 5 becomes column 3 with its width and text. Its host
         // word stays behind at index 5.
         GRIDTBLRemoveColumns(grid, 2, 3);
         EXPECT_EQ(GRIDTBLGetColumns(grid), 8);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 3), 50);
         EXPECT_EQ(row_text(grid, 1, 3), "five");
         EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 5), host_word(55));
         EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 3), nullptr);
     }},
    {"removing every column leaves one data column and a half-width label column", 0,
     [](GridHost&, HWND grid) {
         // The label column gets an unusual width to show that removing all the data columns
         // resets it: half of 80 is 40, which reads as 39.
         GRIDTBLSetColumnWidth(grid, 0, 70);
         GRIDTBLSetText(grid, 1, 1, "one");
         GRIDTBLRemoveColumns(grid, 1, 10);
         // Columns differ from rows here: removing every row brings the count to 0, but one data
         // column remains, emptied and at the default width.
         EXPECT_EQ(GRIDTBLGetColumns(grid), 1);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 0), 39);
         EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), 80);
         EXPECT_EQ(row_text(grid, 1, 1), "");
     }},
    {"a host word beyond the capacity grows the column count to the column + 2", 0,
     [](GridHost&, HWND grid) {
         // Ten columns: the arrays hold 14 + 1 elements.
         GRIDTBLAddIxoColumnPointer(grid, 13, host_word(13));
         EXPECT_EQ(GRIDTBLGetColumns(grid), 10);
         EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 13), host_word(13));
         GRIDTBLAddIxoColumnPointer(grid, 14, host_word(14));
         EXPECT_EQ(GRIDTBLGetColumns(grid), 16);
         EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 14), host_word(14));
         EXPECT_EQ(GRIDTBLGetIxoColumnPointer(grid, 15), nullptr);
     }},
    {"structure settings are stored as given", 0,
     [](GridHost&, HWND grid) {
         GRIDTBLSetFixedRows(grid, 3);
         // 99 is far more than the ten columns there are, yet the setter doesn't compare it with
         // the count.
         GRIDTBLSetFixedColumns(grid, 99);
         GRIDTBLSetLabelRows(grid, 2);
         GRIDTBLSetLabelColumns(grid, 0);
         EXPECT_EQ(GRIDTBLGetFixedRows(grid), 3);
         EXPECT_EQ(GRIDTBLGetFixedColumns(grid), 99);
         EXPECT_EQ(GRIDTBLGetLabelRows(grid), 2);
         EXPECT_EQ(GRIDTBLGetLabelColumns(grid), 0);
         // Setting the flags replaces the whole word and hands back the high bits unchanged. The
         // expected value shows GRIDF_EDIT as 0x10.
         GRIDTBLSetFlags(grid, 0x30000000u | GRIDF_EDIT);
         EXPECT_EQ(GRIDTBLGetFlags(grid), 0x30000010u);
         GRIDTBLSetFlagsEx(grid, 0x7);
         EXPECT_EQ(GRIDTBLGetFlagsEx(grid), 0x7u);
     }},
    {"fixed rows and columns stay put while the body scrolls", 0,
     [](GridHost& host, HWND grid) {
         GRIDTBLSetRows(grid, 50);
         GRIDTBLSetColumns(grid, 20);
         // The counts include the labels: three fixed rows are rows 0 to 2, ending at 20 * 3 = 60,
         // and two fixed columns are columns 0 and 1, ending at 40 + 80 = 120.
         GRIDTBLSetFixedRows(grid, 3);
         GRIDTBLSetFixedColumns(grid, 2);
         GRIDTBLSetLeftTop(grid, 5, 6);
         host.pump();
         EXPECT_TRUE(same_rect(cell_rect(grid, 2, 1), RECT{40, 40, 120, 60}));
         const RECT body = cell_rect(grid, 8, 6);
         // The first body column shown starts right after the fixed ones at 120, and each further
         // column adds 80. Rows do the same from 60 in steps of 20. The formula uses the left and
         // top the grid reports, so it holds wherever the scrolling came to rest.
         EXPECT_EQ(body.left, 120 + 80 * (6 - GRIDTBLGetLeftColumn(grid)));
         EXPECT_EQ(body.top, 60 + 20 * (8 - GRIDTBLGetTopRow(grid)));
         // Scrolling must have moved past the first body column, 2, and the first body row, 3;
         // otherwise the position checks above would prove nothing about scrolling.
         EXPECT_GE(GRIDTBLGetLeftColumn(grid), 3);
         EXPECT_GE(GRIDTBLGetTopRow(grid), 4);
         EXPECT_TRUE(GRIDTBLTestColumnVisible(grid, 1));
         EXPECT_TRUE(GRIDTBLTestColumnFullyVisible(grid, 1));
         EXPECT_FALSE(GRIDTBLTestColumnVisible(grid, 2));  // scrolled away behind the fixed columns
     }},
    {"fitting a row follows its tallest text only when rows follow texts", 0,
     [](GridHost&, HWND grid) {
         // The attribute starts from the grid's own, so the cell differs from its neighbours just
         // in allowing several lines. The text needs three.
         GridCellAttr a{};
         GRIDTBLGetCellAttr(grid, &a);
         a.flags |= GRIDA_MULTILINE;
         GRIDTBLSetAttr(grid, 2, 2, &a);
         GRIDTBLSetTextPrim(grid, 2, 2, "a\r\nb\r\nc");
         // Without GRIDF_FIT_ROWS the call leaves the row at 20, however tall the text is.
         GRIDTBLUpdateRowHeight(grid, 2);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), 20);
         GRIDTBLSetFlags(grid, GRIDF_FIT_ROWS);
         GRIDTBLUpdateRowHeight(grid, 2);
         const int tall = GRIDTBLGetRowTextHeight(grid, 2, -1);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), tall);
         // Horizontal grid lines take one pixel of the row, so the fitted height grows by 1 to
         // keep the text whole. Thin lines add nothing.
         GRIDTBLSetFlagsEx(grid, GRIDFX_HLINES);
         GRIDTBLUpdateRowHeight(grid, 2);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), tall + 1);
         GRIDTBLSetFlagsEx(grid, GRIDFX_HLINES | GRIDFX_THIN_HLINES);
         GRIDTBLUpdateRowHeight(grid, 2);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), tall);
     }},
    {"invalidating a cell and a column", 0,
     [](GridHost& host, HWND grid) {
         host.pump();
         // Cell 3, 2 ends at x = 200 and cell 3, 3 starts there. The right side of a rectangle is
         // exclusive, so the two don't overlap and the neighbour stays clear.
         GRIDTBLInvalidateAndEraseCell(grid, 3, 2);
         EXPECT_TRUE(pending(grid, cell_rect(grid, 3, 2)));
         EXPECT_FALSE(pending(grid, cell_rect(grid, 3, 3)));
         host.pump();
         GRIDTBLInvalidateAndEraseColumn(grid, 4);
         EXPECT_TRUE(pending(grid, cell_rect(grid, 1, 4)));
         EXPECT_TRUE(pending(grid, cell_rect(grid, 9, 4)));
         EXPECT_FALSE(pending(grid, cell_rect(grid, 1, 3)));
     }},
    {"a size that pulls the scroll offset back repaints the whole window",
     GRIDF_HRANGE_EXACT | GRIDF_VRANGE_EXACT,
     [](GridHost& host, HWND grid) {
         GRIDTBLSetRows(grid, 40);
         GRIDTBLSetColumns(grid, 20);
         RECT client{};
         GetClientRect(grid, &client);
         // Tests for equality with the client area, where pending() would already be satisfied by
         // a partial overlap. Both regions are deleted before returning.
         auto whole_pending = [&] {
             HRGN update = CreateRectRgn(0, 0, 0, 0);
             GetUpdateRgn(grid, update, FALSE);
             HRGN whole = CreateRectRgnIndirect(&client);
             const bool same = EqualRgn(update, whole) != 0;
             DeleteObject(update);
             DeleteObject(whole);
             return same;
         };
         // Asks for the last column and row, which leaves the grid scrolled to the end of its
         // range. There, any loss of width or height forces the offset back.
         GRIDTBLSetLeftTop(grid, 20, 40);
         host.pump();
         const int left = GRIDTBLGetLeftColumn(grid);
         // If the grid hadn't scrolled, column 2 would be in view and the check would show nothing
         // about the clamp.
         ASSERT_GT(left, 1);
         GRIDTBLSetColumnWidth(grid, 2, 10);  // left of the page: only the offset's clamp repaints it all
         EXPECT_TRUE(whole_pending());
         host.pump();
         const int top = GRIDTBLGetTopRow(grid);
         ASSERT_GT(top, 1);
         // The same for rows: row 2 shrinks from 20 to 5 above the page, the total height falls by
         // 15, and the vertical offset has to follow.
         GRIDTBLSetRowHeight(grid, 2, 5);
         EXPECT_TRUE(whole_pending());
     }},
    {"right-to-left scrolling moves the body right and points left of the label column", GRIDF_RIGHT_TO_LEFT,
     [](GridHost& host, HWND grid) {
         GRIDTBLSetColumns(grid, 20);
         GRIDTBLSetLeftTop(grid, 3, 1);  // columns 1 and 2 scrolled away: offset 160
         host.pump();
         RECT client{};
         GetClientRect(grid, &client);
         const LONG right = client.right;
         EXPECT_EQ(GRIDTBLGetLeftColumn(grid), 3);
         // Column 3 lies at 200 to 280 unscrolled. Taking off 160 gives 40 to 120, and mirroring
         // turns that into right - 120 to right - 40, next to the label column.
         EXPECT_TRUE(same_rect(cell_rect(grid, 1, 3), RECT{right - 120, 20, right - 40, 40}));
         EXPECT_TRUE(same_rect(cell_rect(grid, 1, 0), RECT{right - 40, 20, right, 40}));
         POINT cell{};
         // 50 pixels from the right edge plus the offset of 160 is 210, which is in column 3. Ten
         // pixels from the edge is in the label column, which takes no offset.
         ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, right - 50, 25, &cell));
         EXPECT_EQ(cell.x, 3);
         ASSERT_TRUE(GRIDTBLGetCellUnderPoint(grid, right - 10, 25, &cell));
         EXPECT_EQ(cell.x, 0);
         RECT page{};
         GRIDTBLGetPageRect(grid, &page);
         EXPECT_TRUE(same_rect(page, RECT{0, 20, right - 40, client.bottom}));
     }},
};

// Runs the step table. A failed ASSERT inside a check only returns from that check, so the later
// cases still run, but a grid that can't be created ends the whole test.
TEST_F(GridRows, EachRowAndColumnStepThroughTheExports) {
    for (const RowStepCase& c : kRowSteps) {
        SCOPED_TRACE(c.what);
        GridHost h;
        h.params.flags = c.flags;
        HWND grid = h.create(400, 300);
        ASSERT_NE(grid, nullptr);
        c.check(h, grid);
    }
}

}  // namespace

namespace {

// Indexes outside the rows and columns a grid has: the exports change
// nothing they should not, and never touch memory outside the edge arrays.
TEST_F(GridRows, IndexesOutsideTheGridChangeNothingElse) {
    const struct {
        const char* what;
        std::function<void(HWND grid)> call;
        // The counts expected after the call; the grid starts with ten of each. Inserting after a
        // position beyond the last still adds the rows or columns, whereas removing from beyond
        // the last, or with the last row before the first, changes nothing.
        int rows, columns;
    } cases[] = {
        {"rows removed from beyond the last", [](HWND g) { GRIDTBLRemoveRows(g, 15, 20); }, 10, 10},
        {"columns removed from beyond the last", [](HWND g) { GRIDTBLRemoveColumns(g, 15, 20); }, 10, 10},
        {"rows removed backwards", [](HWND g) { GRIDTBLRemoveRows(g, 5, 3); }, 10, 10},
        {"rows inserted after a row beyond the last", [](HWND g) { GRIDTBLInsertRowsAfter(g, 20, 2); }, 12, 10},
        {"columns inserted after a column beyond the last", [](HWND g) { GRIDTBLInsertColumnsAfter(g, 20, 2); }, 10,
         12},
        {"no rows inserted", [](HWND g) { GRIDTBLInsertRowsAfter(g, 3, 0); }, 10, 10},
        {"a height for a row before the first", [](HWND g) { GRIDTBLSetRowHeight(g, -5, 30); }, 10, 10},
        {"a height for a row beyond the last", [](HWND g) { GRIDTBLSetRowHeight(g, 40, 30); }, 10, 10},
        {"a width for a column before the first", [](HWND g) { GRIDTBLSetColumnWidth(g, -3, 30); }, 10, 10},
        {"a width for a column beyond the last", [](HWND g) { GRIDTBLSetColumnWidth(g, 40, 30); }, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        HWND grid = h.create();
        // Cell 3, 3 lies before the ends of the grid, so none of these calls may move it, resize
        // it or empty it.
        GRIDTBLSetText(grid, 3, 3, "kept");
        c.call(grid);
        // Pumping lets the grid paint after the call, so the state it was left in is put to use
        // before the counts and sizes are read.
        h.pump();
        EXPECT_EQ(GRIDTBLGetRows(grid), c.rows);
        EXPECT_EQ(GRIDTBLGetColumns(grid), c.columns);
        EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 20);
        EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 3), 80);
        EXPECT_EQ(row_text(grid, 3, 3), "kept");
    }
}

}  // namespace
