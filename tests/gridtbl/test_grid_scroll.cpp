// Scrolling of a grid: ranges and bars, the largest offsets, the fast path,
// the notifications around scrolling, showing a cell, the wheel, divisors.
#include <gtest/gtest.h>

#include <vector>

#include "gridhost.h"
#include "support/winsys_harness.h"

namespace {

// Drives a grid window through scroll messages and GRIDTBL calls, then checks the result from cell
// rectangles, scroll-bar state and logged notifications. Tests set host.params before host.create,
// send input, pump, and read back. Tests that loop over configurations reset the window system and
// build a local GridHost per pass, leaving the fixture's host uncreated. Most expected numbers
// follow from a 20-pixel header row, 20-pixel rows, a 40-pixel label column and 80-pixel columns,
// so an unscrolled cell (1, 1) starts at (40, 20).
class GridScroll : public ::testing::Test {
protected:
    // Runs after the host member is constructed but before a test body calls create, so each test
    // creates its windows on a reset window system.
    void SetUp() override { winsys_test_reset(); }
    RECT client() {
        RECT r{};
        GetClientRect(host.grid, &r);
        return r;
    }
    // The rectangle moves with the scroll offset, so 20 - cell(1, 1).top gives the vertical offset
    // in pixels.
    RECT cell(int row, int column) {
        RECT r{};
        GRIDTBLGetCellRect(host.grid, row, column, &r);
        return r;
    }
    // The position travels in the high word of wParam, which limits it to 16 bits. Pumping before
    // returning lets callers check posted notes and paints straight away.
    void vscroll(int code, int position = 0) {
        SendMessage(host.grid, WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), 0);
        host.pump();
    }
    GridHost host;
};

TEST_F(GridScroll, ColumnsThatFitShowADisabledBarOnlyWhenAsked) {
    // Two columns need 40 + 2 * 80 = 200 of the 400 pixels, so there is nothing to scroll and the
    // flag alone decides whether the bar shows.
    const struct {
        uint32_t flags;
        bool shown;
    } cases[] = {{GRIDF_HSCROLL_ALWAYS, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        winsys_test_reset();
        GridHost h;
        h.params.flags = c.flags;
        h.params.rows = 3;
        h.params.columns = 2;
        HWND grid = h.create(400, 300);
        EXPECT_EQ((GetWindowLongA(grid, GWL_STYLE) & WS_HSCROLL) != 0, c.shown);
        // The bar queries answer as the bars look: a hidden bar is no bar.
        EXPECT_EQ(GRIDTBLHasHScrollBar(grid), c.shown ? 1 : 0);
        EXPECT_EQ(GRIDTBLHasVScrollBar(grid), 0);
        if (c.shown) {
            EXPECT_TRUE(winsys::scroll_bar_disabled(grid, SB_HORZ));
        }
    }
}

TEST_F(GridScroll, TheLargestHorizontalOffset) {
    for (bool exact : {false, true}) {
        SCOPED_TRACE(exact);
        winsys_test_reset();
        GridHost h;
        h.params.flags = exact ? GRIDF_HRANGE_EXACT : 0;
        h.params.rows = 3;
        h.params.columns = 20;
        HWND grid = h.create(400, 300);
        // 30000 lies far beyond the 1600 pixels of columns yet still fits a signed 16-bit
        // position, so the grid has to clamp it and report the right end.
        SendMessage(grid, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30000), 0);
        h.pump();
        EXPECT_FALSE(h.notes_of(GRIDN_RIGHTOFEND).empty());
        RECT c{};
        GetClientRect(grid, &c);
        RECT last{};
        GRIDTBLGetCellRect(grid, 1, 20, &last);
        if (exact) {
            // The page is 400 - 40 = 360 pixels, so the exact limit is about 1600 - 360 = 1240 and
            // the last column ends at the client edge. One pixel of slack is allowed.
            EXPECT_NEAR(last.right, c.right, 1);
        } else {
            // At least half the client width of cells stays, less than a column more.
            EXPECT_GT(last.right, c.right / 2);
            // Half the page is 180, so the limit is 1600 - 180 = 1420, taken down to the column
            // start at 1360. The last column then ends at 40 + 1600 - 1360 = 280, within 200 + 81.
            EXPECT_LE(last.right, c.right / 2 + 81);
            const int left_column = GRIDTBLGetLeftColumn(grid);
            RECT first{};
            GRIDTBLGetCellRect(grid, 1, left_column, &first);
            EXPECT_EQ(first.left, 40);  // a column start
        }
    }
}

TEST_F(GridScroll, HorizontalBarCodes) {
    host.params.rows = 3;
    host.params.columns = 20;
    host.create(400, 200);
    // Returns the left column after the move. The calls below build on each other's offset, so
    // their order matters.
    auto hscroll = [&](int code, int position = 0) {
        SendMessage(host.grid, WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), 0);
        host.pump();
        return GRIDTBLGetLeftColumn(host.grid);
    };
    EXPECT_EQ(hscroll(SB_LINERIGHT), 2);
    EXPECT_EQ(hscroll(SB_LINERIGHT), 3);
    EXPECT_EQ(hscroll(SB_LINELEFT), 2);
    // From offset 80 a page leads to 440, which drops to the column start at 400, and that is
    // column 6.
    EXPECT_EQ(hscroll(SB_PAGERIGHT), 6);  // the page is 360 pixels: 4.5 columns, to a column start
    EXPECT_EQ(hscroll(SB_PAGELEFT), 1);   // offset 40: the start of column 1
    EXPECT_EQ(hscroll(SB_THUMBPOSITION, 400), 6);
    EXPECT_EQ(GetScrollPos(host.grid, SB_HORZ), 400);
    EXPECT_TRUE(GRIDTBLHasHScrollBar(host.grid));
}

TEST_F(GridScroll, SmallMovesScrollThePixelsAndRepaintTheStrip) {
    // Pixel thumbs are needed here: with row alignment a position of 5 would not give a 5-pixel
    // move.
    host.params.flags = GRIDF_VTHUMB_PIXELS;
    host.params.rows = 50;
    host.params.columns = 2;
    host.create(400, 200);
    const RECT c = client();
    GRIDTBLSetText(host.grid, 2, 1, "moved");
    host.pump();
    // Row 2 spans y 40 to 60 while unscrolled, so this samples a point inside the cell holding the
    // text. The same point is looked for 5 pixels higher after the scroll.
    const COLORREF before = winsys::snapshot(host.grid).pixel(60, 45);
    host.clear_logs();
    vscroll(SB_THUMBPOSITION, 5);
    auto paints = host.calls_of(GRIDCB_PAINT);
    ASSERT_EQ(paints.size(), 1u);
    // One paint limited to the bottom 5 pixels shows that the rest of the rows were moved rather
    // than drawn again.
    EXPECT_EQ(paints[0].paint.top, c.bottom - 5);
    EXPECT_EQ(paints[0].paint.bottom, c.bottom);
    EXPECT_EQ(winsys::snapshot(host.grid).pixel(60, 40), before);  // the pixels moved up by 5

    host.clear_logs();
    // From 5 to 600 is a move of 595 pixels, more than a page, so no old row pixels can be reused.
    // The whole area under the 20-pixel header is repainted, label column included.
    vscroll(SB_THUMBPOSITION, 600);
    paints = host.calls_of(GRIDCB_PAINT);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].paint.top, 20);
    EXPECT_EQ(paints[0].paint.bottom, c.bottom);
    EXPECT_EQ(paints[0].paint.left, 0);
}

TEST_F(GridScroll, NotificationsAroundScrolling) {
    host.params.rows = 5;
    host.params.columns = 2;
    host.create(400, 100);
    host.clear_logs();
    vscroll(SB_LINEUP);
    EXPECT_EQ(host.notes_of(GRIDN_ABOVETOP).size(), 1u);
    EXPECT_EQ(GRIDTBLGetTopRow(host.grid), 1);
    ASSERT_GE(host.notes.size(), 2u);
    // GRIDN_BEFORESCROLL comes first and carries the bar code in wParam, even when the request
    // cannot move the grid.
    EXPECT_EQ(host.notes.front().message, static_cast<UINT>(GRIDN_BEFORESCROLL));
    EXPECT_EQ(host.notes.front().wparam, static_cast<WPARAM>(SB_LINEUP));
    UINT last_sent = 0;
    for (const GridHostNote& n : host.notes)
        if (!n.posted && n.message != GRIDN_PAINTED) last_sent = n.message;
    EXPECT_EQ(last_sent, static_cast<UINT>(GRIDN_AFTERSCROLL));
    EXPECT_TRUE(host.notes_of(GRIDN_SCROLLED).empty());  // nothing moved

    host.clear_logs();
    vscroll(SB_LINEDOWN);
    ASSERT_EQ(host.notes_of(GRIDN_SCROLLED).size(), 1u);
    EXPECT_TRUE(host.notes_of(GRIDN_SCROLLED)[0].posted);
    EXPECT_EQ(GRIDTBLGetTopRow(host.grid), 2);
    // Five rows are 100 pixels and half the 80-pixel page stays filled, so the offset stops at 60.
    // Six more steps from 20 therefore run past the end.
    for (int i = 0; i < 6; ++i) vscroll(SB_LINEDOWN);
    EXPECT_FALSE(host.notes_of(GRIDN_BELOWBOTTOM).empty());
}

TEST_F(GridScroll, ShowCellBringsItsBottomToThePageBottom) {
    host.params.rows = 50;
    host.params.columns = 2;
    host.create(400, 110);
    // Row 30 ends 600 pixels into the rows and the page is 90, so at least 510 is needed. Rounding
    // up to 520 puts its bottom at 100; rounding down to 500 would put it at 120, cut off by the
    // 110-pixel client.
    GRIDTBLShowCell(host.grid, 30, 1);
    host.pump();
    const RECT r = cell(30, 1);
    const RECT c = client();
    EXPECT_LE(r.bottom, c.bottom);
    EXPECT_GT(r.bottom, c.bottom - 20);
    // On a row end: with rows of 20 pixels the offset is a multiple of 20.
    EXPECT_EQ((20 - cell(1, 1).top) % 20, 0);
    EXPECT_LT(cell(1, 1).top, 0);
}

TEST_F(GridScroll, TheWheelStepFollowsTheVisibleRows) {
    // The expected step is the visible row count less two, and a partly shown row counts as
    // visible: (119 - 20) / 20 is 4.95, expected as 5.
    const struct {
        int height;
        int visible;
        int step;
    } cases[] = {{119, 5, 3}, {99, 4, 2}, {79, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        winsys_test_reset();
        GridHost h;
        h.params.rows = 50;
        h.params.columns = 2;
        HWND grid = h.create(400, c.height);
        // Starting at row 10 leaves room both ways, so neither wheel turn is clamped by an end.
        GRIDTBLScrollToRow(grid, 10);
        h.pump();
        ASSERT_EQ(GRIDTBLGetTopRow(grid), 10);
        EXPECT_EQ(GRIDTBLGetVisibleRows(grid), c.visible);
        SendMessage(grid, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
        h.pump();
        EXPECT_EQ(GRIDTBLGetTopRow(grid), 10 + c.step);
        SendMessage(grid, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
        h.pump();
        EXPECT_EQ(GRIDTBLGetTopRow(grid), 10);
    }
}

TEST_F(GridScroll, TallGridsDivideTheScrollRange) {
    host.params.rows = 2000;
    host.params.columns = 2;
    host.create(400, 200);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(host.grid, SB_VERT, &si);
    // 2000 rows of 20 pixels make 40000, too many for a signed 16-bit position. Dividing by 2
    // gives about 20000, which lies between both bounds.
    EXPECT_LT(si.nMax, 32768);
    EXPECT_GT(si.nMax, 16000);
    GRIDTBLScrollToRow(host.grid, 1000);
    host.pump();
    // Row 1000 starts 19980 pixels below row 1: the thumb is at half of that.
    EXPECT_EQ(GetScrollPos(host.grid, SB_VERT), 19980 / 2);
    // The divisor affects the bar's units, not the grid's precision: the row still lands exactly
    // under the header.
    EXPECT_EQ(cell(1000, 1).top, 20);
}

TEST_F(GridScroll, SetLeftTopClampsToTheFirstDataCell) {
    host.params.rows = 50;
    host.params.columns = 20;
    host.create(400, 200);
    // The column comes before the row here, the reverse of GRIDTBLShowCell and GRIDTBLGetCellRect.
    GRIDTBLSetLeftTop(host.grid, 5, 20);
    host.pump();
    EXPECT_EQ(GRIDTBLGetTopRow(host.grid), 20);
    EXPECT_EQ(GRIDTBLGetLeftColumn(host.grid), 5);
    GRIDTBLSetLeftTop(host.grid, 0, 0);
    host.pump();
    EXPECT_EQ(GRIDTBLGetTopRow(host.grid), 1);
    EXPECT_EQ(GRIDTBLGetLeftColumn(host.grid), 1);
    EXPECT_EQ(cell(1, 1).left, 40);
    EXPECT_EQ(cell(1, 1).top, 20);
}


// The scroll-bar codes, thumb positions and largest offsets, step by step: a
// case makes a grid (rows of 20 pixels, columns of 80 after a label column of
// 40), sends its bar messages in turn, and reads where cell (1, 1) ended up
// and the thumb of the bar used last.
TEST_F(GridScroll, BarCodesStepByStep) {
    struct Send {
        UINT message;
        int code;
        int position;
    };
    struct Case {
        const char* what;
        int rows, columns;
        uint32_t flags;
        std::vector<Send> sends;
        int left, top;  // cell (1, 1) afterwards
        int thumb;      // of the last bar used; -1 unchecked
    };
    // By default offsets drop to a row or column start and half a page stays filled: 50 rows give
    // 1000 - 90 = 910, so 900, and 8 rows give 160 - 90 = 70, so 60. The exact range gives 819,
    // one short of 1000 - 180. Where the host owns the bar, content that fits does not move.
    const Case cases[] = {
        {"page down", 50, 2, 0, {{WM_VSCROLL, SB_PAGEDOWN, 0}}, 40, 20 - 180, 180},
        {"page down then up", 50, 2, 0, {{WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_PAGEUP, 0}}, 40, 20, 0},
        {"thumb aligned to a row", 50, 2, 0, {{WM_VSCROLL, SB_THUMBPOSITION, 50}}, 40, 20 - 40, 40},
        {"thumb in pixels", 50, 2, GRIDF_VTHUMB_PIXELS, {{WM_VSCROLL, SB_THUMBPOSITION, 50}}, 40, 20 - 50, 50},
        {"tracking aligns too", 50, 2, 0, {{WM_VSCROLL, SB_THUMBTRACK, 50}}, 40, 20 - 40, -1},
        {"half a window remains", 50, 2, 0, {{WM_VSCROLL, SB_THUMBPOSITION, 5000}}, 40, 20 - 900, 900},
        {"exact range", 50, 2, GRIDF_VRANGE_EXACT, {{WM_VSCROLL, SB_THUMBPOSITION, 5000}}, 40, 20 - 819, 819},
        {"rows that fit, half mode", 8, 2, 0, {{WM_VSCROLL, SB_THUMBPOSITION, 1000}}, 40, 20 - 60, -1},
        {"rows that fit, host's bar", 8, 2, static_cast<uint32_t>(GRIDF_VBAR_BY_HOST), {{WM_VSCROLL, SB_THUMBPOSITION, 1000}}, 40, 20, -1},
        {"columns that fit, half mode", 3, 4, 0, {{WM_HSCROLL, SB_THUMBPOSITION, 1000}}, 40 - 80, 20, -1},
        {"columns that fit, host's bar", 3, 4, GRIDF_HBAR_BY_HOST, {{WM_HSCROLL, SB_THUMBPOSITION, 1000}}, 40, 20,
         -1},
        {"page right", 3, 20, 0, {{WM_HSCROLL, SB_PAGERIGHT, 0}}, 40 - 320, 20, 320},
        {"page right then left", 3, 20, 0, {{WM_HSCROLL, SB_PAGERIGHT, 0}, {WM_HSCROLL, SB_PAGELEFT, 0}}, 40, 20, 0},
        {"line right", 3, 20, 0, {{WM_HSCROLL, SB_LINERIGHT, 0}}, 40 - 80, 20, 80},
        {"line right then left", 3, 20, 0, {{WM_HSCROLL, SB_LINERIGHT, 0}, {WM_HSCROLL, SB_LINELEFT, 0}}, 40, 20, 0},
        {"line down", 50, 2, 0, {{WM_VSCROLL, SB_LINEDOWN, 0}}, 40, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.rows = c.rows;
        h.params.columns = c.columns;
        h.params.flags = c.flags;
        HWND grid = h.create(400, 200);
        UINT bar = SB_VERT;
        for (const Send& s : c.sends) {
            SendMessage(grid, s.message, MAKEWPARAM(static_cast<WORD>(s.code), static_cast<WORD>(s.position)), 0);
            h.pump();
            bar = s.message == WM_HSCROLL ? SB_HORZ : SB_VERT;
        }
        RECT r{};
        GRIDTBLGetCellRect(grid, 1, 1, &r);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        if (c.thumb >= 0) {
            EXPECT_EQ(GetScrollPos(grid, static_cast<int>(bar)), c.thumb);
        }
    }
}

// Rows asked of GRIDTBLScrollToRow are clamped to the fixed rows and the row
// count; GRIDTBLShowCell scrolls back to a cell left of the page and to the
// start of a cell wider than the page.
TEST_F(GridScroll, ScrollToRowAndShowCellEdges) {
    host.params.rows = 50;
    host.params.columns = 20;
    host.create(400, 200);
    GRIDTBLScrollToRow(host.grid, 0);
    host.pump();
    EXPECT_EQ(GRIDTBLGetTopRow(host.grid), 1);
    vscroll(SB_THUMBPOSITION, 30000);
    // The overshooting thumb leaves the grid at its limit, and this measures that offset instead
    // of assuming a number.
    const int largest = 20 - cell(1, 1).top;
    ASSERT_GT(largest, 0);
    GRIDTBLScrollToRow(host.grid, 1);
    // Row 500 exceeds the 50 rows, and even row 50 starts at 980, beyond what half a page allows,
    // so the grid stops at the measured limit. Going to row 1 first makes this a real move.
    GRIDTBLScrollToRow(host.grid, 500);
    host.pump();
    EXPECT_EQ(cell(1, 1).top, 20 - largest);
    GRIDTBLScrollToRow(host.grid, 4);
    host.pump();
    EXPECT_EQ(GRIDTBLGetTopRow(host.grid), 4);
    EXPECT_EQ(GetScrollPos(host.grid, SB_VERT), 60);

    GRIDTBLSetLeftTop(host.grid, 6, 4);
    host.pump();
    GRIDTBLShowCell(host.grid, 4, 2);
    host.pump();
    EXPECT_EQ(cell(4, 2).left, 40);
    GRIDTBLShowCell(host.grid, 2, 2);
    host.pump();
    EXPECT_EQ(cell(2, 2).top, 20);

    // At 500 pixels the column cannot fit the 360-pixel page, so its start wins over its end.
    // Three columns of 80 precede it, giving offset 240.
    GRIDTBLSetColumnWidth(host.grid, 4, 500);
    GRIDTBLShowCell(host.grid, 2, 4);
    host.pump();
    EXPECT_EQ(cell(2, 4).left, 40);
    EXPECT_EQ(GetScrollPos(host.grid, SB_HORZ), 280 - 40);
}


// The notifications of asking past either end, by bar code, and whether the
// bars are there.
TEST_F(GridScroll, AskingPastTheEndsAndTheBarsThere) {
    struct Case {
        const char* what;
        UINT message;
        int code, position;
        UINT note;
    };
    // All cases share one grid, so order matters: each bar is asked past its start while still
    // there, before the thumb case takes it to its end.
    const Case cases[] = {
        {"page left at the start", WM_HSCROLL, SB_PAGELEFT, 0, GRIDN_LEFTOFSTART},
        {"thumb right past the end", WM_HSCROLL, SB_THUMBPOSITION, 30000, GRIDN_RIGHTOFEND},
        {"page up at the top", WM_VSCROLL, SB_PAGEUP, 0, GRIDN_ABOVETOP},
        {"thumb down past the end", WM_VSCROLL, SB_THUMBPOSITION, 30000, GRIDN_BELOWBOTTOM},
    };
    host.params.rows = 50;
    host.params.columns = 20;
    host.create(400, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clear_logs();
        SendMessage(host.grid, c.message, MAKEWPARAM(static_cast<WORD>(c.code), static_cast<WORD>(c.position)), 0);
        host.pump();
        EXPECT_EQ(host.notes_of(c.note).size(), 1u);
    }
    EXPECT_EQ(GRIDTBLHasHScrollBar(host.grid), 1);
    EXPECT_EQ(GRIDTBLHasVScrollBar(host.grid), 1);
}

}  // namespace
