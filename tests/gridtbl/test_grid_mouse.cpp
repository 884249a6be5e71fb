// Mouse tracking of a grid, driven by the window layer's press, move_mouse,
// release and click steps. On a default grid column c >= 1 covers x
// 40 + 80 (c - 1) to 119 + 80 (c - 1) and row r y 20 r to 20 r + 19; label
// row 0 is y 0 to 19 and label column 0 x 0 to 39.
#include <gtest/gtest.h>

#include <string>

#include "gridhost.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

using winsys::Script;
using winsys::Where;

// Drives a grid window with scripted mouse steps and checks what comes out: the notifications and
// callbacks the host has recorded, the cursor shown, the selection, and the row and column sizes.
// Tests on the fixture's own grid set the host's answers, call make, then send steps through run,
// which also pumps what the steps left queued. Table tests leave that grid alone and, for each
// case, reset the window layer and build a local GridHost, so no case inherits another's flags,
// answers or logs. State that exists only during a drag is read in check steps placed between the
// press and the release.
class GridMouse : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    // Flags and row count go into the host's parameters before create. Answers a test needs from
    // the start are put in the host before this call; selections, edits and scrolling need the
    // handle and come after it.
    void make(uint32_t flags, int rows = 10) {
        host.params.flags = flags;
        host.params.rows = rows;
        grid = host.create();
        host.pump();
        // Notes made while the grid was created and first pumped are dropped, so a test that
        // expects exactly one note counts its own steps alone.
        host.clear_logs();
    }
    // Builds a client position in the fixture's grid. It is useful only after make, since grid is
    // null until then.
    Where at(int x, int y) { return Where(grid, POINT{x, y}); }
    // A script that fails ends this helper and not the test: ASSERT_TRUE returns from run, the
    // pump is skipped and the caller goes on to its own checks.
    void run(const Script& script) {
        ASSERT_TRUE(winsys::run_script(script));
        host.pump();
    }
    // Makes the host decide a notification itself. The message has to be in both containers:
    // swallow keeps it from the class procedure, whose own answer would otherwise count, and
    // answers holds the value given instead. The GRIDCB callbacks are set through answers alone.
    void answer(UINT message, LRESULT value) {
        host.swallow.insert(message);
        host.answers[message] = value;
    }
    GridHost host;
    HWND grid = nullptr;
};

// Drags row 1's bottom edge while rows 2 to 4 are selected as whole rows. The note names row 1,
// yet the selected rows take the new height as well.
TEST_F(GridMouse, RowResizeInTheLabelColumn) {
    make(GRIDF_ROW_RESIZE | GRIDF_SHOW_SELECTION);
    const GridSelectionRect rows{0, 2, 10, 4};
    GRIDTBLSetSelection(grid, &rows);
    POINT inside{};
    // y 39 is the last pixel of row 1 (20 to 39), so the pointer is on its bottom edge.
    run(Script().move_mouse(at(20, 39)).check([&] {
        EXPECT_EQ(winsys::cursor_name(), "sizens");
    }).press(at(20, 39)).check([&] {
        // A press on a row edge does not count as move-resizing; the column tests below read 1
        // here after a press and a move.
        EXPECT_EQ(GRIDTBLIsMoveResizing(grid), 0);
    }).move_mouse(at(20, -40)).check([&] {
        // Read straight after a move to y -40, to learn where the pointer really ended up.
        GetCursorPos(&inside);
        ScreenToClient(grid, &inside);
    }).move_mouse(at(20, 50)).release(at(20, 50)));
    // The pointer is confined during the drag and stops no higher than row 1's top at y 20, so the
    // height cannot turn negative.
    EXPECT_GE(inside.y, 20);
    const auto resized = host.notes_of(GRIDN_ROWRESIZED);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].wparam, 1u);
    // The height runs from the row's top to the release: 50 - 20 = 30.
    EXPECT_EQ(resized[0].lparam, 30);
    // Row 1 is the dragged row and 2 to 4 are the selection; row 5 lies outside both and keeps 20.
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(GRIDTBLGetRowHeight(grid, row), 30) << row;
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 5), 20);
    RECT clip{};
    // With no confinement in force Windows reports the whole screen here, so a smaller bottom
    // would mean that the release left the clip of the drag behind.
    GetClipCursor(&clip);
    EXPECT_EQ(clip.bottom, GetSystemMetrics(SM_CYVIRTUALSCREEN));  // freed
}

// Drags the edge between columns 1 and 2 from x 120 to 150. Column 1 starts at x 40, so its new
// width is 150 - 40 = 110. The cases vary whether the host wants the line drawn, whether it
// swallows the resize, and whether columns 2 to 4 are selected whole.
TEST_F(GridMouse, ColumnResizeLinesAndTheHostsAnswer) {
    const struct {
        const char* what;
        // The host's answer to GRIDN_DRAWRESIZELINE; nonzero has the grid draw the line during the
        // drag.
        LRESULT line_answer;
        // True keeps GRIDN_COLUMNRESIZED from the class procedure, which is what sets the width,
        // so the column stays at 80.
        bool swallow;
        bool whole_columns;
        bool want_line;
        // Column 3 is inside the selected columns 2 to 4 and follows column 1 in the last case
        // only.
        int want_width_1, want_width_3;
    } cases[] = {
        {"line drawn", 1, false, false, true, 110, 80},
        {"no line", 0, false, false, false, 110, 80},
        {"host swallows 1165", 1, true, false, true, 80, 80},
        {"whole-column selection", 0, false, true, false, 110, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags = GRIDF_COLUMN_RESIZE | GRIDF_SHOW_SELECTION;
        h.answers[GRIDCB_MAYRESIZE] = 1;
        // The class procedure answers 0 to this message, so the host has to swallow it for its own
        // answer of 1 to count.
        h.swallow.insert(GRIDN_DRAWRESIZELINE);
        h.answers[GRIDN_DRAWRESIZELINE] = c.line_answer;
        if (c.swallow) h.swallow.insert(GRIDN_COLUMNRESIZED);
        HWND g = h.create();
        if (c.whole_columns) {
            // Left 2, top 0, right 4, bottom 10: columns 2 to 4 from the label row down. Column 1,
            // whose edge is dragged, is not among them.
            const GridSelectionRect columns{2, 0, 4, 10};
            GRIDTBLSetSelection(g, &columns);
        }
        h.pump();
        bool line = false;
        int moving = -1;
        ASSERT_TRUE(winsys::run_script(Script()
                                           .move_mouse(Where(g, POINT{120, 10}))
                                           .check([&] { winsys::mark(); })
                                           .press(Where(g, POINT{120, 10}))
                                           .move_mouse(Where(g, POINT{150, 10}))
                                           .check([&] {
                                               // The log was marked before the press, so a line
                                               // found here was drawn by the drag and not by the
                                               // first painting.
                                               for (const winsys::PaintCall& p : winsys::paint_log(g))
                                                   if (p.what == "line") line = true;
                                               moving = GRIDTBLIsMoveResizing(g);
                                           })
                                           .release(Where(g, POINT{150, 10}))));
        h.pump();
        EXPECT_EQ(line, c.want_line);
        EXPECT_EQ(moving, 1);
        // The note is recorded even when the host swallows it, so its contents are the same in all
        // four cases; the widths below are what differ.
        const auto resized = h.notes_of(GRIDN_COLUMNRESIZED);
        ASSERT_EQ(resized.size(), 1u);
        // x 120 is the first pixel of column 2, but a column's left edge resizes the column before
        // it, hence column 1.
        EXPECT_EQ(resized[0].wparam, 1u);
        EXPECT_EQ(resized[0].lparam, 110);
        EXPECT_EQ(GRIDTBLGetColumnWidth(g, 1), c.want_width_1);
        EXPECT_EQ(GRIDTBLGetColumnWidth(g, 3), c.want_width_3);
        EXPECT_EQ(GRIDTBLGetColumnWidth(g, 5), 80);
    }
}

// The general callback allows resizing but GRIDN_MAYRESIZECOLUMN refuses this column. The edge
// then behaves like the rest of the label: no sizing cursor, and a click selects the column under
// the pointer.
TEST_F(GridMouse, ARefusedColumnEdgeSelects) {
    host.answers[GRIDCB_MAYRESIZE] = 1;
    answer(GRIDN_MAYRESIZECOLUMN, 0);
    make(GRIDF_COLUMN_RESIZE | GRIDF_SELECT_COLUMNS);
    run(Script().move_mouse(at(120, 10)).check([&] {
        EXPECT_EQ(winsys::cursor_name(), "");
    }).click(at(120, 10)));
    EXPECT_TRUE(host.notes_of(GRIDN_COLUMNRESIZED).empty());
    ASSERT_EQ(GRIDTBLGetSelectionSize(grid), 1);
    EXPECT_EQ(grid_selection(grid, 1).top, 0);
    // x 120 belongs to column 2, so column 2 is selected, although the refused edge would have
    // resized column 1.
    EXPECT_EQ(grid_selection(grid, 1).left, 2);
    // Showing no cursor of its own, the grid asked the host for one.
    EXPECT_FALSE(host.calls_of(GRIDCB_SETCURSOR).empty());
}

// Picks up column 2 by the middle of its label (x 160 in 120 to 199) and drops it at three places.
// GRIDF_COLUMN_RESIZE is the one flag set, and it is enough for a label drag to move a column.
TEST_F(GridMouse, ColumnMoves) {
    const struct {
        const char* what;
        // Nonzero means that the host moves columns: the drag box then appears in the host's frame
        // instead of the grid, and the note's low word is 120 instead of the moved column's number
        // 2.
        LRESULT host_moves;
        POINT release;
        // 0 for a drop on a column, 3 for a drop below the grid. The drop at x 330 is over column
        // 4 (280 to 359), which gives low word 2 and high word 4.
        WPARAM want_wparam;
        LPARAM want_low;  // the low word of lparam
        LPARAM want_high;  // its high word, or -1 for any
    } cases[] = {
        {"outside, host moves", 1, {160, 400}, 3, 120, -1},
        {"over column 4", 0, {330, 10}, 0, 2, 4},
        {"outside, the grid moves", 0, {330, 400}, 3, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags = GRIDF_COLUMN_RESIZE;
        h.answers[GRIDCB_HOSTMOVES] = c.host_moves;
        h.answers[GRIDCB_MAYRESIZE] = 1;
        HWND g = h.create();
        int moving = -1;
        // Starts as true so that a check step that never ran would fail the test.
        bool painted = true;
        bool box_in_parent = false, box_in_grid = false;
        std::string cursor;
        ASSERT_TRUE(winsys::run_script(Script()
                                           .move_mouse(Where(g, POINT{160, 10}))
                                           .press(Where(g, POINT{160, 10}))
                                           .move_mouse(Where(g, c.release))
                                           .check([&] {
                                               // The two logs are read apart because the box must
                                               // be in exactly one of the windows, chosen by
                                               // host_moves.
                                               for (const winsys::PaintCall& p : winsys::paint_log(h.frame))
                                                   if (p.what == "line") box_in_parent = true;
                                               for (const winsys::PaintCall& p : winsys::paint_log(g))
                                                   if (p.what == "line") box_in_grid = true;
                                               moving = GRIDTBLIsMoveResizing(g);
                                               cursor = winsys::cursor_name();
                                               // The marks of the drag box have been read by now; a
                                               // fresh log shows what the forced painting below
                                               // adds.
                                               winsys::mark();
                                               InvalidateRect(g, nullptr, FALSE);
                                               // UpdateWindow sends the paint message at once,
                                               // while the column is still held.
                                               UpdateWindow(g);
                                               for (const winsys::PaintCall& p : winsys::paint_log(g))
                                                   if (p.what == "fill" || p.what == "text") painted = true;
                                               // This leaves painted false only if the grid's log
                                               // since the mark is empty.
                                               painted = painted && !winsys::paint_log(g).empty();
                                               RECT update{};
                                               // Although nothing was painted, the update region
                                               // must be gone; Windows would otherwise keep
                                               // generating paint messages throughout the drag.
                                               EXPECT_FALSE(GetUpdateRect(g, &update, FALSE));
                                           })
                                           .release(Where(g, c.release))));
        h.pump();
        EXPECT_EQ(moving, 1);
        EXPECT_EQ(cursor, "cross") << "the cursor while a column is moved";
        EXPECT_FALSE(painted);
        EXPECT_EQ(box_in_parent, c.host_moves != 0);
        EXPECT_EQ(box_in_grid, c.host_moves == 0);
        const auto moved = h.notes_of(GRIDN_COLUMNMOVED);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].wparam, c.want_wparam);
        EXPECT_EQ(moved[0].lparam & 0xFFFF, c.want_low);
        // -1 marks the drops outside the grid, whose high word is not checked.
        if (c.want_high >= 0) {
            EXPECT_EQ(moved[0].lparam >> 16, c.want_high);
        }
        EXPECT_EQ(GRIDTBLIsMoveResizing(g), 0);
    }
}

// A resize that loses the focus reports GRIDN_TRACKINGLOST and can be ended without a result. The
// drag had reached x 150, which would have made column 1 110 wide, but neither the cancelling
// release nor the real one after it may report or set a width.
TEST_F(GridMouse, LosingTheFocusDuringAResizeAndTheCancellingRelease) {
    host.answers[GRIDCB_MAYRESIZE] = 1;
    make(GRIDF_COLUMN_RESIZE);
    // The grid must own the focus first, or giving it to the frame would take nothing away from
    // the grid.
    SetFocus(grid);
    run(Script().move_mouse(at(120, 10)).press(at(120, 10)).move_mouse(at(150, 10)).check([&] {
        SetFocus(host.frame);
        EXPECT_EQ(host.notes_of(GRIDN_TRACKINGLOST).size(), 1u);
        // A release with -1 in both parameters is the cancelling one: tracking ends here, before
        // the script's real release arrives.
        SendMessage(grid, WM_LBUTTONUP, static_cast<WPARAM>(-1), -1);
        EXPECT_EQ(GRIDTBLIsMoveResizing(grid), 0);
    }).release(at(150, 10)));
    EXPECT_TRUE(host.notes_of(GRIDN_COLUMNRESIZED).empty());
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 1), 80);
}

// A press reports in the third byte of wparam how many characters of the cell's text lie before
// it. The text comes from the host's callback, and a fixed-pitch font makes the pixel offsets
// computable.
TEST_F(GridMouse, ThePressTellsTheCharacterPosition) {
    host.answers[GRIDCB_CELLTEXT] = reinterpret_cast<LRESULT>("abcdef");
    make(0);
    GridCellAttr a{};
    GRIDTBLGetAttr(grid, 1, 1, &a);
    a.face = "Courier New";
    // Size 100 goes with the 10 point font created below, so the unit is a tenth of a point. Both
    // must name the same font, or advance would not match what the grid measures.
    a.size = 100;
    a.bold = 0;
    GRIDTBLSetAttr(grid, 1, 1, &a);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                             DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The font has to be out of the device context before it is deleted; GDI does not delete a
    // selected font.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    const int advance = tm.tmAveCharWidth;
    const struct {
        // Distance from the cell's left edge at x 40. The text starts 3 pixels in, so 4 is inside
        // the first character (0), two advances more give 2, and seven advances, beyond the end of
        // six characters, still give 6.
        int dx;
        WPARAM k;
    } cases[] = {{4, 0}, {4 + 2 * advance, 2}, {4 + 7 * advance, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        host.clear_logs();
        run(Script().wait(1000).click(at(40 + c.dx, 30)));
        const auto down = host.notes_of(GRIDN_BUTTONDOWN);
        ASSERT_EQ(down.size(), 1u);
        // Top byte 1 for the left button, then the character position, then the key state in the
        // low word.
        EXPECT_EQ(down[0].wparam, (1u << 24) | (c.k << 16) | MK_LBUTTON);
        EXPECT_EQ(down[0].lparam, 1);
    }
    // right-aligned: the suffixes that fit left of the press count from the end
    a.flags = (a.flags & ~0x3u) | 0x2;
    GRIDTBLSetAttr(grid, 1, 1, &a);
    const struct {
        // Distance from x 120, so 4 is x 116, where right-aligned text ends. Two advances left of
        // it is the boundary after character 4, which gives 4; one pixel further left falls inside
        // that character and gives 3.
        int from_right;
        WPARAM k;
    } right_cases[] = {{4, 6}, {4 + 2 * advance, 4}, {5 + 2 * advance, 3}};
    for (const auto& c : right_cases) {
        SCOPED_TRACE(c.from_right);
        host.clear_logs();
        // The last two cases press one pixel apart; the wait keeps the second from counting as a
        // double-click.
        run(Script().wait(1000).click(at(120 - c.from_right, 30)));
        const auto down = host.notes_of(GRIDN_BUTTONDOWN);
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ((down[0].wparam >> 16) & 0xFF, c.k);
    }
    host.clear_logs();
    // The ten rows end at y 219, so y 250 is below the grid's cells, where neither the press nor
    // the release is reported.
    run(Script().click(at(60, 250)));
    EXPECT_TRUE(host.notes_of(GRIDN_BUTTONDOWN).empty());
    EXPECT_TRUE(host.notes_of(GRIDN_BUTTONUP).empty());
}

// The first move after a double-click is dropped, whatever its distance, and the one after it is
// reported again.
TEST_F(GridMouse, ADoubleClickIgnoresTheNextMove) {
    make(0);
    run(Script().double_click(at(60, 30)));
    EXPECT_EQ(host.notes_of(GRIDN_DOUBLECLICK).size(), 1u);
    host.clear_logs();
    run(Script().move_mouse(at(70, 35)));
    EXPECT_TRUE(host.notes_of(GRIDN_MOUSEMOVE).empty());
    run(Script().move_mouse(at(80, 35)));
    EXPECT_EQ(host.notes_of(GRIDN_MOUSEMOVE).size(), 1u);
}

// Holds a drag on the window's last pixel row, y 299, of a grid with 60 rows, far taller than the
// window. Each 10 ms wait lets the scroll timer tick, and the selection must grow along with the
// scrolling.
TEST_F(GridMouse, DraggingToTheBottomScrollsAtEachTick) {
    make(GRIDF_SELECT_CELLS | GRIDF_DRAG_SELECT | GRIDF_SHOW_SELECTION, 60);
    std::vector<int> tops;
    std::vector<int> bottoms;
    // Stores a sample of scroll position and selection bottom. Index 0 is taken after the move, 1
    // to 4 after the ticks, 5 after the release and 6 after a further 50 ms.
    auto record = [&] {
        tops.push_back(GetScrollPos(grid, SB_VERT));
        bottoms.push_back(grid_selection(grid, 1).bottom);
    };
    Script s;
    // The steps add to s itself, which is why the loop below can go on extending it without
    // assigning the result.
    s.move_mouse(at(80, 30)).press(at(80, 30)).move_mouse(at(80, 299)).check(record);
    for (int i = 0; i < 4; ++i) s.wait(10).check(record);
    s.release(at(80, 299)).check(record).wait(50).check(record);
    run(s);
    ASSERT_EQ(tops.size(), 7u);
    // Samples 1 to 4 are the ticks. A tick scrolls by at least one row and at most 140 pixels,
    // seven rows of 20, and stops on a row boundary.
    for (size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(tops[i], tops[i - 1]);
        EXPECT_LE(tops[i] - tops[i - 1], 140);
        EXPECT_EQ(tops[i] % 20, 0);
        EXPECT_GT(bottoms[i], bottoms[i - 1]);
    }
    EXPECT_EQ(tops[6], tops[5]);  // the release killed the timer
    // The corner where the drag began, cell (1, 1), stays in place while the other end moves.
    EXPECT_EQ(grid_selection(grid, 1).left, 1);
    EXPECT_EQ(grid_selection(grid, 1).top, 1);
}

// Shift stretches a selection that exists, and Ctrl adds a rectangle to it.
TEST_F(GridMouse, ShiftAndCtrlClicks) {
    make(GRIDF_SELECT_CELLS | GRIDF_SHIFT_SELECT | GRIDF_CTRL_SELECT | GRIDF_SHOW_SELECTION);
    run(Script().click(at(140, 50), winsys::Button::left, winsys::kShift));
    // Nothing was selected before, so the Shift click has nothing to stretch and selects nothing.
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
    run(Script().click(at(60, 30)).click(at(220, 70), winsys::Button::left, winsys::kShift));
    ASSERT_EQ(GRIDTBLGetSelectionSize(grid), 1);
    EXPECT_EQ(grid_selection(grid, 1).left, 1);
    EXPECT_EQ(grid_selection(grid, 1).top, 1);
    // (220, 70) is column 3 (200 to 279) and row 3 (60 to 79).
    EXPECT_EQ(grid_selection(grid, 1).right, 3);
    EXPECT_EQ(grid_selection(grid, 1).bottom, 3);
    run(Script().click(at(300, 150), winsys::Button::left, winsys::kCtrl));
    ASSERT_EQ(GRIDTBLGetSelectionSize(grid), 2);
    // (300, 150) is column 4 and row 7. The added rectangle gets the next number, 2; selection
    // numbers start at 1.
    EXPECT_EQ(grid_selection(grid, 2).left, 4);
    EXPECT_EQ(grid_selection(grid, 2).top, 7);
}

// A press on another cell while an editor is open must end the edit and store its text before the
// selection moves, or the text would be lost or end up in the wrong cell.
TEST_F(GridMouse, APressStoresTheOpenEditFirst) {
    make(GRIDF_SELECT_CELLS | GRIDF_EDIT);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    SetWindowText(GRIDTBLGetEditHandle(grid), "kept");
    host.clear_logs();
    run(Script().click(at(300, 150)));
    std::vector<UINT> order;
    // Other notes may come in between; the relative order of these two is what counts.
    for (const GridHostNote& n : host.notes)
        if (n.message == GRIDN_ENDINGEDIT || n.message == GRIDN_STORETEXT) order.push_back(n.message);
    EXPECT_EQ(order, (std::vector<UINT>{GRIDN_ENDINGEDIT, GRIDN_STORETEXT}));
    char text[16] = {};
    GRIDTBLGetText(grid, 2, 2, text, sizeof text);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 1);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 4);
}

// The kind sent with GRIDN_CURSORKIND is 0 over the cell being edited, cell (2, 2) at x 120 to 199
// and y 40 to 59, and returns to 1 over an ordinary cell.
TEST_F(GridMouse, HoveringTheEditedCellShowsNoCursorOfTheGrid) {
    make(GRIDF_EDIT);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    host.clear_logs();
    run(Script().move_mouse(at(121, 50)));  // the cell's margin left of the editor
    auto kinds = host.notes_of(GRIDN_CURSORKIND);
    ASSERT_FALSE(kinds.empty());
    // The last note decides, since one move may send several.
    EXPECT_EQ(kinds.back().wparam, 0u);
    host.clear_logs();
    run(Script().move_mouse(at(250, 90)));
    kinds = host.notes_of(GRIDN_CURSORKIND);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back().wparam, 1u);
}


// The hover test, case by case: a grid with flags, the host's answers to
// 1332 and 1336, and label row 0's height; the cursor the grid shows over a
// point ("" for the normal kind, when the grid shows none of its own).
TEST_F(GridMouse, HoverCursorsStepByStep) {
    struct Case {
        const char* what;
        uint32_t flags;
        LRESULT hostmoves, mayresize;
        int label_height;
        // The count includes label column 0: with 1 column 1 can be moved, with 2 column 1 is
        // itself fixed.
        int fixed_columns;
        POINT at;
        const char* cursor;
    };
    const uint32_t both = GRIDF_COLUMN_RESIZE | GRIDF_ROW_RESIZE;
    // A column edge needs the flag and a yes from one of the two callbacks, while a row edge needs
    // its flag alone. x 118 lies at the right end of column 1 (40 to 119) and x 202 at the left
    // end of column 3 (200 to 279). x 80 is in the middle of column 1's label, where a move is
    // offered unless the column is fixed and the host does not do the moving.
    const Case cases[] = {
        {"a data cell", both, 0, 1, 20, 1, {60, 30}, ""},
        {"a column's right edge", both, 0, 1, 20, 1, {118, 10}, "sizewe"},
        {"a column's left edge", both, 0, 1, 20, 1, {202, 10}, "sizewe"},
        {"an edge without the flag", GRIDF_ROW_RESIZE, 0, 1, 20, 1, {118, 10}, ""},
        {"an edge nobody allowed", both, 0, 0, 20, 1, {118, 10}, ""},
        {"an edge the host's moves allow", both, 1, 0, 20, 1, {118, 10}, "sizewe"},
        {"a label row one pixel high", both, 1, 1, 1, 1, {118, 0}, ""},
        {"a label to move", both, 0, 1, 20, 1, {80, 10}, "arrow"},
        {"a fixed label", both, 0, 1, 20, 2, {80, 10}, ""},
        {"a fixed label the host moves", both, 1, 1, 20, 2, {80, 10}, "arrow"},
        {"the label column's column 0", both, 0, 1, 20, 1, {20, 10}, ""},
        {"a row's bottom edge", both, 0, 0, 20, 1, {20, 39}, "sizens"},
        {"a row's top edge", both, 0, 0, 20, 1, {20, 41}, "sizens"},
        {"a row edge without the flag", GRIDF_COLUMN_RESIZE, 0, 0, 20, 1, {20, 39}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags = c.flags;
        h.params.rows = 10;
        h.answers[GRIDCB_HOSTMOVES] = c.hostmoves;
        h.answers[GRIDCB_MAYRESIZE] = c.mayresize;
        HWND g = h.create();
        GRIDTBLSetRowHeight(g, 0, c.label_height);
        GRIDTBLSetFixedColumns(g, c.fixed_columns);
        h.pump();
        // A value no case expects, so a check that never ran cannot pass for the empty cursor.
        std::string cursor = "?";
        // The first move brings the pointer into the grid over a data cell, so the case's point is
        // reached from inside.
        ASSERT_TRUE(winsys::run_script(Script()
                                           .move_mouse(Where(g, POINT{60, 30}))
                                           .move_mouse(Where(g, c.at))
                                           .check([&] { cursor = winsys::cursor_name(); })));
        EXPECT_EQ(cursor, c.cursor);
    }
}

// Which presses select what: a case sets the selection flags, clicks a
// point with key flags, and reads the selection made and the current cell.
TEST_F(GridMouse, WhatAClickSelects) {
    struct Case {
        const char* what;
        uint32_t flags;
        POINT at;
        unsigned mods;
        int count;  // selected rectangles afterwards
        // Left, top, right, bottom; read only if count is 1.
        GridSelectionRect want;
        int row, column;  // current cell, -1 unchecked
    };
    // Each kind of target needs its own flag, and without it the click selects nothing rather than
    // falling back to something smaller. Ctrl without GRIDF_CTRL_SELECT is likewise no plain
    // click. A whole row starts at label column 0 and a whole column at label row 0, but the
    // current cell goes to the first data cell: a click on row 2's label makes (2, 1) current.
    const Case cases[] = {
        {"a data cell", GRIDF_SELECT_CELLS, {60, 30}, 0, 1, {1, 1, 1, 1}, 1, 1},
        {"a data cell not allowed", GRIDF_SELECT_ROWS, {60, 30}, 0, 0, {}, -1, -1},
        {"a whole row", GRIDF_SELECT_ROWS, {20, 50}, 0, 1, {0, 2, 10, 2}, 2, 1},
        {"a whole row not allowed", GRIDF_SELECT_CELLS, {20, 50}, 0, 0, {}, -1, -1},
        {"a whole column", GRIDF_SELECT_COLUMNS, {140, 10}, 0, 1, {2, 0, 2, 10}, 1, 2},
        {"the corner", GRIDF_SELECT_ALL, {20, 10}, 0, 1, {0, 0, 10, 10}, 1, 1},
        {"the corner not allowed", GRIDF_SELECT_ROWS | GRIDF_SELECT_COLUMNS, {20, 10}, 0, 0, {}, -1, -1},
        {"Ctrl not allowed", GRIDF_SELECT_CELLS, {60, 30}, winsys::kCtrl, 0, {}, -1, -1},
        {"Ctrl allowed", GRIDF_SELECT_CELLS | GRIDF_CTRL_SELECT, {60, 30}, winsys::kCtrl, 1, {1, 1, 1, 1}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags = c.flags;
        h.params.rows = 10;
        HWND g = h.create();
        h.pump();
        ASSERT_TRUE(winsys::run_script(Script().click(Where(g, c.at), winsys::Button::left, c.mods)));
        h.pump();
        ASSERT_EQ(GRIDTBLGetSelectionSize(g), c.count);
        // Selection 1 may be read only when there is one.
        if (c.count == 1) {
            const GridSelectionRect r = grid_selection(g, 1);
            EXPECT_EQ(r.left, c.want.left);
            EXPECT_EQ(r.top, c.want.top);
            EXPECT_EQ(r.right, c.want.right);
            EXPECT_EQ(r.bottom, c.want.bottom);
        }
        if (c.row >= 0) {
            EXPECT_EQ(GRIDTBLGetCurrentRow(g), c.row);
            EXPECT_EQ(GRIDTBLGetCurrentColumn(g), c.column);
        }
    }
}

// A whole-row click on a grid scrolled sideways makes the left visible
// column current; the row's resize reports the drag from the row's top.
TEST_F(GridMouse, ScrolledRowClicksAndRowTopEdges) {
    make(GRIDF_SELECT_ROWS | GRIDF_ROW_RESIZE, 10);
    GRIDTBLSetColumns(grid, 30);
    GRIDTBLSetLeftTop(grid, 6, 1);
    host.pump();
    // The rest relies on the scrolling having worked; with column 1 still leftmost the check of
    // the current column would mean nothing.
    ASSERT_EQ(GRIDTBLGetLeftColumn(grid), 6);
    run(Script().move_mouse(at(20, 70)).click(at(20, 70)));
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 6);

    host.clear_logs();
    // y 41 is just inside row 2, whose top edge belongs to row 1. Row 1 starts at y 20, so a
    // release at 60 gives 60 - 20 = 40.
    run(Script().move_mouse(at(20, 41)).press(at(20, 41)).move_mouse(at(20, 60)).release(at(20, 60)));
    const auto resized = host.notes_of(GRIDN_ROWRESIZED);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].wparam, 1u);
    EXPECT_EQ(resized[0].lparam, 40);
}


// Dragging a selection: without grid flag 0x800 the press's cell stays
// alone; a whole-column drag keeps whole columns; the right button reports
// its press as 1176 too.
TEST_F(GridMouse, DraggingStretchesOnlyWhenAllowed) {
    const struct {
        const char* what;
        uint32_t flags;
        POINT from, to;
        GridSelectionRect want;
    } cases[] = {
        {"no drag selection", GRIDF_SELECT_CELLS, {60, 30}, {220, 70}, {1, 1, 1, 1}},
        {"drag selection", GRIDF_SELECT_CELLS | GRIDF_DRAG_SELECT, {60, 30}, {220, 70}, {1, 1, 3, 3}},
        {"whole columns", GRIDF_SELECT_COLUMNS | GRIDF_DRAG_SELECT, {60, 10}, {220, 70}, {1, 0, 3, 10}},
        {"whole rows", GRIDF_SELECT_ROWS | GRIDF_DRAG_SELECT, {20, 30}, {220, 70}, {0, 1, 10, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags = c.flags;
        h.params.rows = 10;
        HWND g = h.create();
        h.pump();
        ASSERT_TRUE(winsys::run_script(Script().drag(Where(g, c.from), Where(g, c.to))));
        h.pump();
        ASSERT_EQ(GRIDTBLGetSelectionSize(g), 1);
        const GridSelectionRect r = grid_selection(g, 1);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
    // The fixture's grid is made only now, after the loop's last reset. With no flags set it shows
    // that presses are reported without any selection being allowed.
    make(0);
    run(Script().click(at(140, 50), winsys::Button::right));
    const auto pressed = host.notes_of(GRIDN_BUTTONDOWN);
    ASSERT_EQ(pressed.size(), 1u);
    // The top byte is 2 for the right button where the left one gives 1.
    EXPECT_EQ(pressed[0].wparam >> 24, 2u);
    EXPECT_EQ(pressed[0].wparam & 0xFFFF, static_cast<WPARAM>(MK_RBUTTON));
    EXPECT_EQ(pressed[0].lparam, 2);
}


// Row edges: the host may refuse one through 1166; next to the fixed rows'
// end the tracked row is the last fixed row.
TEST_F(GridMouse, RowEdgesRefusedAndNextToTheFixedRows) {
    // Set before make so that the refusal holds from the first hover.
    answer(GRIDN_MAYRESIZEROW, 0);
    make(GRIDF_ROW_RESIZE);
    run(Script().move_mouse(at(20, 39)).check([&] { EXPECT_EQ(winsys::cursor_name(), ""); }));
    ASSERT_FALSE(host.notes_of(GRIDN_MAYRESIZEROW).empty());
    EXPECT_EQ(host.notes_of(GRIDN_MAYRESIZEROW).back().wparam, 1u);

    // Both entries made by answer must go; after that the class procedure's own yes counts again.
    host.swallow.erase(GRIDN_MAYRESIZEROW);
    host.answers.erase(GRIDN_MAYRESIZEROW);
    host.params.rows = 40;
    GRIDTBLSetRows(grid, 40);
    // Three fixed rows are label row 0 and rows 1 and 2, ending at y 59.
    GRIDTBLSetFixedRows(grid, 3);
    GRIDTBLScrollToRow(grid, 10);
    host.pump();
    host.clear_logs();
    // Row 10 now starts where the fixed rows end (y 60): its top edge is the
    // fixed rows' end, and the row resized is fixed row 2.
    run(Script().move_mouse(at(20, 61)).press(at(20, 61)).move_mouse(at(20, 75)).release(at(20, 75)));
    const auto resized = host.notes_of(GRIDN_ROWRESIZED);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].wparam, 2u);
    // Measured from the top of fixed row 2 at y 40, so 35. Row 9, which comes before row 10 by
    // number, is scrolled out and must not be the one resized.
    EXPECT_EQ(resized[0].lparam, 75 - 40);
}

// A whole-row selection dragged past the right edge does not scroll sideways;
// past the bottom it scrolls down.
TEST_F(GridMouse, WholeRowDragsScrollOnlyDown) {
    make(GRIDF_SELECT_ROWS | GRIDF_DRAG_SELECT, 60);
    GRIDTBLSetColumns(grid, 30);
    host.pump();
    // x 399 is the window's right edge, where a drag of cells would scroll; the wait gives the
    // timer several ticks to do so.
    run(Script().press(at(20, 30)).move_mouse(at(399, 30)).wait(50).check([&] {
        EXPECT_EQ(GRIDTBLGetLeftColumn(grid), 1);
    }).move_mouse(at(20, 299)).wait(50).release(at(20, 299)));
    EXPECT_GT(GRIDTBLGetTopRow(grid), 1);
    EXPECT_EQ(GRIDTBLGetLeftColumn(grid), 1);
    ASSERT_EQ(GRIDTBLGetSelectionSize(grid), 1);
    EXPECT_EQ(grid_selection(grid, 1).left, 0);
    // The selection spans label column 0 to the last of the 30 columns, although the pointer never
    // reached the columns out of view.
    EXPECT_EQ(grid_selection(grid, 1).right, 30);
}


// A drag past the right edge scrolls sideways to a column end: the column
// under the step is scrolled out but for its last pixel.
TEST_F(GridMouse, DraggingPastTheRightEdgeScrollsToAColumnEnd) {
    make(GRIDF_SELECT_CELLS | GRIDF_DRAG_SELECT | GRIDF_SHOW_SELECTION);
    GRIDTBLSetColumns(grid, 30);
    host.pump();
    int offset = -1;
    // The wait is long enough for one tick, and the offset is taken before the release can change
    // anything.
    run(Script().press(at(60, 30)).move_mouse(at(399, 30)).wait(10).check([&] {
        offset = GetScrollPos(grid, SB_HORZ);
    }).release(at(399, 30)));
    ASSERT_GT(offset, 0);
    RECT fixed{};
    // The cell rectangles move with the scrolling, so distances are taken from column 1's left
    // edge; the difference is the same at any offset.
    GRIDTBLGetCellRect(grid, 0, 1, &fixed);
    bool at_end = false;
    for (int c = 1; c <= 30 && !at_end; ++c) {
        RECT r{};
        GRIDTBLGetCellRect(grid, 0, c, &r);
        // With columns 80 wide the ends lie at 80, 160 and so on, and the matching offsets are 79,
        // 159 and so on: one pixel of the column is left in view.
        at_end = r.right - fixed.left - 1 == offset;
    }
    EXPECT_TRUE(at_end) << offset;
}

// Right to left: a column's left edge resizes the column itself, and the
// width is measured from its right edge.
TEST_F(GridMouse, RightToLeftColumnResize) {
    host.answers[GRIDCB_MAYRESIZE] = 1;
    make(GRIDF_COLUMN_RESIZE | GRIDF_RIGHT_TO_LEFT);
    RECT one{};
    GRIDTBLGetCellRect(grid, 0, 1, &one);
    // Guards the premise: in an unmirrored grid the column would start at x 40 and the drag below
    // would hit another edge.
    ASSERT_GT(one.left, 200);  // mirrored: column 1 lies right
    const int x = one.left + 1;
    run(Script().move_mouse(at(x, 10)).press(at(x, 10)).move_mouse(at(x - 20, 10)).release(at(x - 20, 10)));
    const auto resized = host.notes_of(GRIDN_COLUMNRESIZED);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].wparam, 1u);
    // The right edge stays put while the left one moves. From one pixel inside the edge 20 pixels
    // to the left is a gain of 19, so a column 80 wide is reported as 99.
    EXPECT_EQ(resized[0].lparam, one.right - (x - 20));
}

}  // namespace
