// The selection list, its shown (inverted) region and the current cell. On a
// default grid data cell (r, c) covers x 40 + 80 (c - 1) to 119 + 80 (c - 1)
// and y 20 r to 20 r + 19.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gridhost.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

// Fixture for tests that drive the exports on one grid. The host is a member, so answers and flags
// placed in it count for later calls in the same test, and a fresh fixture starts without them.
// Rectangles are given as left, top, right, bottom, thus column before row, while the current-cell
// exports take row before column.
class GridSelection : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    // Flags and row count must be in the host's record before create() runs, since the grid is
    // built from it. The handle is also kept in grid, which the region helpers below read.
    HWND make(uint32_t flags, int rows = 10) {
        host.params.flags = flags;
        host.params.rows = rows;
        grid = host.create();
        return grid;
    }
    // 1331 answered non-zero: no anchor frame, no inset, no cut-out.
    void plain_region() {
        // The notification has to be marked as swallowed as well as given an answer. The setting
        // stays for the rest of the test, so tests that want both states look at the framed one
        // first.
        host.swallow.insert(GRIDN_SELECTIONFRAME);
        host.answers[GRIDN_SELECTIONFRAME] = 1;
    }
    // The export hands over a region that the caller must delete. For an empty region GetRgnBox
    // gives an all-zero box, which is why tests can use IsRectEmpty on the result to mean that
    // nothing is shown.
    RECT region_box() {
        HRGN r = GRIDTBLGetSelectionRegion(grid);
        RECT box{};
        GetRgnBox(r, &box);
        DeleteObject(r);
        return box;
    }
    // Asks the grid for a new region on each call, so a probe sees the selection as it is now and
    // not as it was at an earlier probe.
    bool in_region(int x, int y) {
        HRGN r = GRIDTBLGetSelectionRegion(grid);
        const bool in = PtInRegion(r, x, y) != 0;
        DeleteObject(r);
        return in;
    }
    // Flips the 24 colour bits and leaves the top byte alone. Doing it twice gives the first
    // colour back, so an area inverted once too often looks unselected: 0x0000FF becomes 0xFFFF00
    // and then 0x0000FF again.
    static COLORREF inverse(COLORREF c) { return c ^ 0xFFFFFF; }
    GridHost host;
    HWND grid = nullptr;
};

// Without GRIDF_SHOW_SELECTION the list must still be kept in full; only the drawing and the
// region are dropped.
TEST_F(GridSelection, WithoutShowingEveryExportKeepsTheListAndInvertsNothing) {
    make(0);
    const winsys::Image before = winsys::snapshot(grid);
    const GridSelectionRect a{1, 1, 2, 2}, b{3, 3, 4, 4}, c{2, 2, 5, 5};
    GRIDTBLSetSelection(grid, &a);
    GRIDTBLAddSelection(grid, &b);
    GRIDTBLChangeSelection(grid, &c, 2);
    // The corner is dragged from the current cell, which adding b left at (3, 3) and the change of
    // entry 2 did not move. The last rectangle therefore ends at column 6 whatever the change put
    // there.
    GRIDTBLSetSelectionCorner(grid, 6, 6);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 2);
    GridSelectionRect got{};
    EXPECT_EQ(GRIDTBLGetSelection(grid, &got, 2), 1);
    EXPECT_EQ(got.right, 6);
    EXPECT_EQ(winsys::snapshot(grid).pixels, before.pixels);
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)region_box()));
    // The second comparison comes after the queue has run, so that an inversion delayed to a later
    // paint would be noticed too.
    host.pump();
    EXPECT_EQ(winsys::snapshot(grid).pixels, before.pixels);
}

// A rectangle with left 0 stands for whole rows. Column 0 holds labels and cannot be current, so
// the current cell goes to column 1 in the top row of the rectangle, row 3.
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

// At the limit an add is dropped from the list without a selection notification, yet it still
// moves the current cell and reports that move.
TEST_F(GridSelection, TheListHoldsAtMost2049Rectangles) {
    make(0);
    const GridSelectionRect cell{1, 1, 1, 1};
    const POINT origin{1, 1};
    // Equal rectangles are neither merged nor refused, so the same cell can be used to fill the
    // list to its limit.
    for (int i = 0; i < 2049; ++i) GRIDTBLAddSelectionOrg(grid, &cell, &origin);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 2049);
    // Pumping before clearing lets notifications still queued by the 2049 adds reach the log
    // first; otherwise they would be counted below as coming from the last add.
    host.pump();
    host.clear_logs();
    // An origin is a POINT with x as the column and y as the row: {3, 4} makes row 4, column 3
    // current.
    const POINT moved{3, 4};
    GRIDTBLAddSelectionOrg(grid, &cell, &moved);
    host.pump();
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 2049);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 3);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 4);
    EXPECT_EQ(host.notes_of(GRIDN_CURRENTCELL).size(), 1u);
    EXPECT_TRUE(host.notes_of(GRIDN_SELECTION).empty());
}

// Calls that must do nothing, or change the list without drawing or telling the host.
TEST_F(GridSelection, QuietCases) {
    make(GRIDF_SHOW_SELECTION);
    GridSelectionRect got{};
    // With an empty list there is no last rectangle to stretch, and the corner must not create
    // one.
    GRIDTBLSetSelectionCornerPrim(grid, 4, 4);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
    const GridSelectionRect a{1, 1, 2, 2}, b{3, 3, 3, 3};
    GRIDTBLSetSelection(grid, &a);
    GRIDTBLAddSelection(grid, &b);
    host.pump();
    // Entries count from 1. Both 0 and 3, one past the end of a list of two, return 0.
    EXPECT_EQ(GRIDTBLGetSelection(grid, &got, 0), 0);
    EXPECT_EQ(GRIDTBLGetSelection(grid, &got, 3), 0);
    host.clear_logs();
    const winsys::Image before = winsys::snapshot(grid);
    // Deleting takes the entry out of the list only: the pixels stay inverted and no notification
    // follows. A caller that wants the screen to agree has to repaint.
    GRIDTBLDelSelection(grid, 1);
    host.pump();
    EXPECT_EQ(winsys::snapshot(grid).pixels, before.pixels);
    EXPECT_TRUE(host.notes.empty());
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 1);
    // The second rectangle has moved up to entry 1 and the current cell is still (3, 3), so the
    // corner now stretches that entry to {3, 3, 5, 6}.
    GRIDTBLSetSelectionCornerPrim(grid, 5, 6);
    ASSERT_EQ(GRIDTBLGetSelection(grid, &got, 1), 1);
    EXPECT_EQ(got.right, 5);
    EXPECT_EQ(got.bottom, 6);
    // Once the last entry is gone the list acts as if it had never been filled, although a current
    // cell still exists.
    GRIDTBLDelSelection(grid, 1);
    GRIDTBLSetSelectionCornerPrim(grid, 7, 7);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
}

// The same single cell is read twice: first framed, where the middle is left out and the edges at
// x 40 and x 119 are in, then plain, where the middle is in.
TEST_F(GridSelection, RegionOfOneCellWithAndWithoutTheAnchorFrame) {
    make(GRIDF_SHOW_SELECTION);
    const GridSelectionRect cell{1, 1, 1, 1};
    GRIDTBLSetSelection(grid, &cell);
    // answered 0 (the class answer): the current cell is cut out, the anchor framed
    EXPECT_FALSE(in_region(80, 30));
    EXPECT_TRUE(in_region(40, 30));
    EXPECT_TRUE(in_region(119, 30));
    plain_region();
    // The box is half open, so right 119 means that x 118 is the last pixel. The plain region thus
    // stops one pixel short of the cell's last column and row, while the framed one above does
    // reach x 119.
    const RECT box = region_box();
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 119);
    EXPECT_EQ(box.bottom, 39);
    EXPECT_TRUE(in_region(80, 30));
}

// Column 1 lies 40 to 120 pixels from the left edge in a left-to-right grid; mirrored, it lies the
// same distances from the right edge. The right side again stops one pixel short, hence the extra
// 1. Rows are not mirrored.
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

// Old and new rectangles share column 2. Inverting all of the old one and all of the new one would
// be right as well as wasteful; what must not happen is that the shared part is flipped an odd
// number of further times.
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
    // The labels name row before column, while the points are x before y: {220, 30} is column 3 (x
    // 200 to 279) in row 1.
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
    // A full repaint draws the cells and the selection afresh from the list. Equal pixels prove
    // that the partial inversion left nothing behind, also between the probed points.
    InvalidateRect(grid, nullptr, FALSE);
    host.pump();
    EXPECT_EQ(winsys::snapshot(grid).pixels, changed.pixels);
}

TEST_F(GridSelection, CurrentCellClampsRepaintsAndTellsOnlyAChange) {
    make(GRIDF_SHOW_SELECTION, 50);
    host.clear_logs();
    // Both numbers are beyond the grid, which has 50 rows and 10 columns, and are brought back to
    // the last of each. The clamped move is told once.
    GRIDTBLSetCurrentCell(grid, 99, 99);
    host.pump();
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 50);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 10);
    EXPECT_EQ(host.notes_of(GRIDN_CURRENTCELL).size(), 1u);
    GRIDTBLSetCurrentCell(grid, 2, 2);
    host.pump();
    host.clear_logs();
    // The cell is already current, so the call must stay silent. The log was cleared after the
    // first move to (2, 2) had been pumped.
    GRIDTBLSetCurrentCell(grid, 2, 2);
    host.pump();
    EXPECT_TRUE(host.notes_of(GRIDN_CURRENTCELL).empty());
    // Unlike the plain setter, this one is expected to bring the cell into view: row 30 must end
    // up below the label row, which is 20 pixels high, and above the bottom of the client area. It
    // also leaves the list holding just that cell.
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

// Each export on a list of two rectangles {1, 1, 2, 2} and {4, 4, 5, 5}
// (current cell: row 4, column 4): the list, the current cell and the
// notifications after it.
TEST_F(GridSelection, ExportsOnTheList) {
    using Op = std::function<void(HWND)>;
    // One row per export. The current cell is given as row, then column, the reverse of the order
    // inside the rectangles: the origin {5, 6} is expected back as 6, 5. The two counts cover only
    // notifications that arrive after the start list has been set up.
    const struct {
        const char* what;
        Op op;
        std::vector<GridSelectionRect> want;
        int row, column;
        size_t current_notes, selection_notes;
    } cases[] = {
        {"clear", [](HWND g) { GRIDTBLClearSelection(g); }, {}, 4, 4, 0, 1},
        {"add from the corner of the labels",
         [](HWND g) {
             // Selecting from the label corner makes (1, 1) current, since neither row 0 nor
             // column 0 can be.
             const GridSelectionRect all{0, 0, 10, 10};
             GRIDTBLAddSelection(g, &all);
         },
         {{1, 1, 2, 2}, {4, 4, 5, 5}, {0, 0, 10, 10}}, 1, 1, 1, 1},
        {"add with the current cell as origin",
         [](HWND g) {
             const GridSelectionRect r{4, 4, 6, 6};
             // The origin equals the current cell, so the list grows and is reported, but no
             // current-cell notification may follow.
             const POINT origin{4, 4};
             GRIDTBLAddSelectionOrg(g, &r, &origin);
         },
         {{1, 1, 2, 2}, {4, 4, 5, 5}, {4, 4, 6, 6}}, 4, 4, 0, 1},
        {"set with an origin",
         [](HWND g) {
             const GridSelectionRect r{2, 3, 6, 7};
             const POINT origin{5, 6};
             GRIDTBLSetSelectionOrg(g, &r, &origin);
         },
         {{2, 3, 6, 7}}, 6, 5, 1, 1},
        {"change the first",
         [](HWND g) {
             const GridSelectionRect r{7, 7, 8, 8};
             GRIDTBLChangeSelection(g, &r, 1);
         },
         {{7, 7, 8, 8}, {4, 4, 5, 5}}, 4, 4, 0, 1},
        {"change outside the list",
         [](HWND g) {
             const GridSelectionRect r{7, 7, 8, 8};
             // Entry 3 is past the end and entry 0 is before the start; neither may change the
             // list or notify.
             GRIDTBLChangeSelection(g, &r, 3);
             GRIDTBLChangeSelection(g, &r, 0);
         },
         {{1, 1, 2, 2}, {4, 4, 5, 5}}, 4, 4, 0, 0},
        {"corner below and right of the current cell", [](HWND g) { GRIDTBLSetSelectionCorner(g, 6, 7); },
         {{1, 1, 2, 2}, {4, 4, 6, 7}}, 4, 4, 0, 1},
        {"corner above and left of the current cell", [](HWND g) { GRIDTBLSetSelectionCorner(g, 2, 3); },
         {{1, 1, 2, 2}, {2, 3, 4, 4}}, 4, 4, 0, 1},
        {"corner without a repaint", [](HWND g) { GRIDTBLSetSelectionCornerPrim(g, 6, 7); },
         {{1, 1, 2, 2}, {4, 4, 6, 7}}, 4, 4, 0, 0},
        {"delete the first", [](HWND g) { GRIDTBLDelSelection(g, 1); }, {{4, 4, 5, 5}}, 4, 4, 0, 0},
        {"delete outside the list",
         [](HWND g) {
             GRIDTBLDelSelection(g, 0);
             GRIDTBLDelSelection(g, 3);
         },
         {{1, 1, 2, 2}, {4, 4, 5, 5}}, 4, 4, 0, 0},
        {"focus to a cell", [](HWND g) { GRIDTBLSetFocusToCell(g, 7, 2); }, {{2, 7, 2, 7}}, 7, 2, 1, 1},
    };
    // Each pass builds its own host and leaves the fixture's grid uncreated, so one export's
    // result cannot carry over to the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags = GRIDF_SHOW_SELECTION;
        HWND g = h.create();
        const GridSelectionRect a{1, 1, 2, 2}, b{4, 4, 5, 5};
        GRIDTBLSetSelection(g, &a);
        GRIDTBLAddSelection(g, &b);
        // Setting up the two rectangles causes notifications of its own. They are let through and
        // wiped here, so that the counts belong to the operation alone.
        h.pump();
        h.clear_logs();
        c.op(g);
        h.pump();
        // A wrong size ends the test at once, since the loop below would otherwise compare entries
        // that do not exist.
        ASSERT_EQ(GRIDTBLGetSelectionSize(g), static_cast<int>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i) {
            GridSelectionRect got{};
            ASSERT_EQ(GRIDTBLGetSelection(g, &got, static_cast<int>(i) + 1), 1);
            EXPECT_EQ(got.left, c.want[i].left) << i;
            EXPECT_EQ(got.top, c.want[i].top) << i;
            EXPECT_EQ(got.right, c.want[i].right) << i;
            EXPECT_EQ(got.bottom, c.want[i].bottom) << i;
        }
        EXPECT_EQ(GRIDTBLGetCurrentRow(g), c.row);
        EXPECT_EQ(GRIDTBLGetCurrentColumn(g), c.column);
        EXPECT_EQ(h.notes_of(GRIDN_CURRENTCELL).size(), c.current_notes);
        EXPECT_EQ(h.notes_of(GRIDN_SELECTION).size(), c.selection_notes);
    }
}

// Moving the current cell from code closes a running edit and drops its text: the host must not be
// asked to store "new", and the move itself still goes through.
TEST_F(GridSelection, SettingTheCurrentCellEndsAnEditWithoutStoring) {
    make(GRIDF_SHOW_SELECTION | GRIDF_EDIT);
    GRIDTBLSetFocusToCell(grid, 2, 2);
    GRIDTBLStartEditRequest(grid, 2, 2, "new");
    host.pump();
    // Without a running edit the checks below would hold by themselves and prove nothing.
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    host.clear_logs();
    GRIDTBLSetCurrentCell(grid, 3, 3);
    host.pump();
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);
    EXPECT_TRUE(host.notes_of(GRIDN_STORETEXT).empty());
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3);
}

// The two areas lie apart, so both must be inverted back. No message is pumped after the clear;
// the export has to erase the selection itself.
TEST_F(GridSelection, ClearingErasesTheShownSelection) {
    make(GRIDF_SHOW_SELECTION);
    const winsys::Image plain = winsys::snapshot(grid);
    const GridSelectionRect a{1, 1, 3, 3}, b{5, 5, 6, 6};
    GRIDTBLSetSelection(grid, &a);
    GRIDTBLAddSelection(grid, &b);
    EXPECT_NE(winsys::snapshot(grid).pixels, plain.pixels);
    GRIDTBLClearSelection(grid);
    EXPECT_EQ(winsys::snapshot(grid).pixels, plain.pixels);
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)region_box()));
}

// Starting an edit empties the list. Rectangles added during the edit are stored again, but the
// shown region stays empty as long as the edit runs.
TEST_F(GridSelection, NoAreaIsShownWhileEditing) {
    make(GRIDF_SHOW_SELECTION | GRIDF_EDIT);
    plain_region();
    const GridSelectionRect a{1, 1, 3, 3};
    GRIDTBLSetSelection(grid, &a);
    // A null text is accepted here, and the edit starts all the same.
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    host.pump();
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
    GRIDTBLAddSelection(grid, &a);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 1);
    EXPECT_TRUE(IsRectEmpty(&(const RECT&)region_box()));
}

// Top 0 stands for whole columns, as left 0 does for whole rows. Point (150, 5) lies in column 2
// and in the label row, and the current row becomes 1 because row 0 holds labels.
TEST_F(GridSelection, WholeColumnsReachTheTopAndFixedColumnsStayClear) {
    make(GRIDF_SHOW_SELECTION);
    plain_region();
    const GridSelectionRect columns{2, 0, 2, 9};
    GRIDTBLSetSelection(grid, &columns);
    EXPECT_TRUE(in_region(150, 5));
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 1);
    // a scrolled column that has moved under the fixed column is not shown there
    GRIDTBLSetFixedColumns(grid, 2);
    // The fixed columns count the label column, so 2 means labels plus column 1, which together
    // end at x 40 + 80 = 120. Nothing of the selection of a scrolled column may start left of
    // that.
    GRIDTBLSetLeftTop(grid, 3, 1);
    host.pump();
    const GridSelectionRect scrolled{3, 1, 3, 1};
    GRIDTBLSetSelection(grid, &scrolled);
    const RECT box = region_box();
    EXPECT_GE(box.left, 120);
}

// After each export the selection drawn by inversion is what a full repaint
// of the grid shows.
TEST_F(GridSelection, InvertedSelectionMatchesARepaint) {
    using Op = std::function<void(HWND)>;
    const struct {
        const char* what;
        Op op;
    } cases[] = {
        {"add",
         [](HWND g) {
             const GridSelectionRect r{3, 2, 4, 6};
             GRIDTBLAddSelection(g, &r);
         }},
        {"set",
         [](HWND g) {
             const GridSelectionRect r{2, 5, 3, 6};
             GRIDTBLSetSelection(g, &r);
         }},
        {"set with an origin",
         [](HWND g) {
             const GridSelectionRect r{2, 5, 3, 6};
             const POINT origin{3, 6};
             GRIDTBLSetSelectionOrg(g, &r, &origin);
         }},
        {"corner", [](HWND g) { GRIDTBLSetSelectionCorner(g, 1, 1); }},
        {"focus to a cell", [](HWND g) { GRIDTBLSetFocusToCell(g, 6, 3); }},
        {"whole rows",
         [](HWND g) {
             const GridSelectionRect r{0, 3, 10, 4};
             GRIDTBLAddSelection(g, &r);
         }},
        {"current cell moved", [](HWND g) { GRIDTBLSetCurrentCell(g, 1, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags = GRIDF_SHOW_SELECTION;
        HWND g = h.create();
        // With two fixed columns and column 4 scrolled next to them, the start selection over
        // columns 2 to 5 is partly hidden. This is where inversion and repaint are most likely to
        // disagree.
        GRIDTBLSetFixedColumns(g, 2);
        GRIDTBLSetLeftTop(g, 4, 1);
        const GridSelectionRect a{2, 2, 5, 3};
        GRIDTBLSetSelection(g, &a);
        h.pump();
        c.op(g);
        h.pump();
        const winsys::Image shown = winsys::snapshot(g);
        // The picture made by the operation is taken first; then the whole client area is erased
        // and drawn again from the list.
        InvalidateRect(g, nullptr, TRUE);
        h.pump();
        EXPECT_EQ(winsys::snapshot(g).pixels, shown.pixels);
    }
}

// Right to left, the fixed columns stand at the right: a selected cell of a
// scrolled column that has slid under them is not shown over them.
TEST_F(GridSelection, RightToLeftScrolledColumnsStayOffTheFixedColumns) {
    make(GRIDF_SHOW_SELECTION | GRIDF_RIGHT_TO_LEFT);
    // Column n uses element n, which leaves element 0 unused. The array is static because the grid
    // belongs to the fixture and outlives this function, so it must not be left with addresses of
    // locals.
    static int words[11];
    // a right-to-left grid draws only the columns the host has bound
    for (int column = 1; column <= 10; ++column) GRIDTBLAddIxoColumnPointer(grid, column, &words[column]);
    GRIDTBLSetFixedColumns(grid, 2);
    GRIDTBLSetLeftTop(grid, 4, 1);
    host.pump();
    RECT fixed{};
    // Any row would give the same left and right edges; row 6 is taken so that the probes lie
    // level with the selected cell.
    GRIDTBLGetCellRect(grid, 6, 1, &fixed);
    const GridSelectionRect under{3, 6, 3, 6};
    GRIDTBLSetSelection(grid, &under);
    // The framed look has to come first, because plain_region() cannot be taken back within a
    // test.
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "without the anchor frame" : "with the anchor frame");
        if (plain) plain_region();
        // Walks the full width of the fixed column at half the cell's height, since an overlap
        // could be just a few pixels wide.
        for (int x = fixed.left; x < fixed.right; ++x) EXPECT_FALSE(in_region(x, (fixed.top + fixed.bottom) / 2)) << x;
    }
}

}  // namespace
