// Painting of a grid, by probes of its pixels and its paint log. On a default
// grid data cell (1, 1) covers x 40 to 119 and y 20 to 39, label cell (0, 1)
// x 40 to 119 and y 0 to 19.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gridhost.h"
#include "support/childrun.h"
#include "support/winsys_harness.h"

namespace {

// Paints a grid and checks the result in two ways: pixels from a snapshot of the window, and the
// recorded paint calls, which tell where, how often and in which mode a text was drawn. A test
// sets flags and host answers, creates the grid, changes cells and then repaints, since the paint
// log is read from the last mark on. Tests that run through a table build a fresh host for each
// case. Column host words, set with GRIDTBLAddIxoColumnPointer, recur because several parts of the
// drawing depend on them.
class GridPaint : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }

    // Repaints the whole grid with a fresh paint log.
    void repaint() {
        // The mark has to come before the invalidation, so the log holds one full painting and
        // nothing older.
        winsys::mark();
        InvalidateRect(host.grid, nullptr, FALSE);
        host.pump();
    }
    COLORREF pixel(int x, int y) { return winsys::snapshot(host.grid).pixel(x, y); }
    // Picks the runs whose whole text matches, so the size of the result is the number of times
    // that text was drawn.
    std::vector<winsys::PaintCall> texts(const std::string& text) {
        std::vector<winsys::PaintCall> out;
        for (const winsys::PaintCall& c : winsys::paint_log(host.grid))
            if (c.what == "text" && c.text == text) out.push_back(c);
        return out;
    }

    GridHost host;
};

// Probes label cell (0, 1) at its edges and at two points where the sort arrow would be. The arrow
// is drawn only while the host answers 0 to GRIDCB_NOSORTARROW.
TEST_F(GridPaint, RaisedLabelsAndTheirSortArrow) {
    host.params.flags = GRIDF_RAISED_LABEL_ROWS;
    host.answers[GRIDCB_NOSORTARROW] = 1;
    host.create();
    EXPECT_EQ(pixel(40, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The right side carries two shadow columns, x 118 and 119.
    EXPECT_EQ(pixel(118, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(119, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(60, 10), GetSysColor(COLOR_BTNFACE));
    // No arrow: the arrow's place keeps the face.
    EXPECT_EQ(pixel(108, 12), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixel(108, 6), GetSysColor(COLOR_BTNFACE));

    // With 1341 answered 0 the arrow is drawn, up or down as 1340 answers.
    host.answers[GRIDCB_NOSORTARROW] = 0;
    host.answers[GRIDCB_SORTUP] = 1;
    host.clear_logs();
    repaint();
    // The up arrow puts a highlight at the lower probe. The down arrow, painted next, leaves that
    // probe in the face colour and puts a shadow at the upper one, so the two directions can be
    // told apart.
    EXPECT_EQ(pixel(108, 12), GetSysColor(COLOR_BTNHIGHLIGHT));
    bool column1 = false;
    // Other columns may be asked about as well; it is enough that column 1 is among them.
    for (const GridHostCall& c : host.calls_of(GRIDCB_SORTUP)) column1 = column1 || c.lparam == 1;
    EXPECT_TRUE(column1);
    bool asked1341 = false;
    for (const GridHostCall& c : host.calls_of(GRIDCB_NOSORTARROW)) asked1341 = asked1341 || c.lparam == 1;
    EXPECT_TRUE(asked1341);
    host.answers[GRIDCB_SORTUP] = 0;
    repaint();
    EXPECT_EQ(pixel(108, 6), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel(108, 12), GetSysColor(COLOR_BTNFACE));
}

TEST_F(GridPaint, StoredAndAskedTexts) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 1, "abc");
    GRIDTBLSetText(grid, 3, 2, "x");
    // Cell (2, 2) has no stored text, so the painter has to get this one from the host through
    // GRIDCB_EMPTYTEXT.
    host.texts[{2, 2}] = "asked";
    host.clear_logs();
    repaint();
    const auto abc = texts("abc");
    ASSERT_EQ(abc.size(), 1u);
    // Three pixels in from the cell's left edge at x 40; y is the cell's top.
    EXPECT_EQ(abc[0].at.x, 43);
    EXPECT_EQ(abc[0].at.y, 20);
    EXPECT_EQ(abc[0].back_mode, OPAQUE);
    EXPECT_EQ(texts("asked").size(), 1u);
    bool asked = false;
    for (const GridHostCall& c : host.calls_of(GRIDCB_EMPTYTEXT)) asked = asked || (c.row == 2 && c.column == 2);
    EXPECT_TRUE(asked);
    bool packed = false;
    // The cell is packed into lparam with the row above the low byte: row 3, column 2 gives 0x302.
    for (const GridHostCall& c : host.calls_of(GRIDCB_CELLLOOK)) packed = packed || c.lparam == 0x302;
    EXPECT_TRUE(packed);
}

// 24 wide letters cannot fit into 80 pixels. Nothing but the ground colour may show right of the
// text area, while the last pixels inside it must hold some ink.
TEST_F(GridPaint, SingleLineTextsAreClippedToTheTextArea) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 1, "WWWWWWWWWWWWWWWWWWWWWWWW");
    repaint();
    bool spilled = false;
    for (int y = 20; y < 40; ++y)
        for (int x = 118; x < 124; ++x)
            if (x != 119 && pixel(x, y) != RGB(0xE0, 0xE0, 0xE0)) spilled = true;
    EXPECT_FALSE(spilled);
    // Without this check a text that was missing or too short would pass as well clipped.
    bool drawn = false;
    for (int y = 20; y < 34; ++y)
        for (int x = 100; x < 117; ++x) drawn = drawn || pixel(x, y) != RGB(0xE0, 0xE0, 0xE0);
    EXPECT_TRUE(drawn);
}

TEST_F(GridPaint, LooksOverrideColoursOnDataCellsAndFontsEverywhere) {
    host.params.flags = GRIDF_COLUMN_LETTERS;
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 1, "abc");
    // The look carries colours but no brush, so the painter has to provide one for the ground and
    // clean it up itself.
    GridCellLook window_look{RGB(0, 0, 0), RGB(255, 255, 255), nullptr, nullptr, nullptr, 0, 0};
    host.looks[{1, 1}] = window_look;
    HFONT big = CreateFontA(-30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    GridCellLook label_look{RGB(255, 0, 0), RGB(0, 255, 0), big, nullptr, nullptr, 0, 0};
    host.looks[{0, 1}] = label_look;
    // Counted after the test's own font was created, so any difference is something the painting
    // left behind or freed wrongly.
    const int objects = winsys::gdi_object_count();
    repaint();
    EXPECT_EQ(winsys::gdi_object_count(), objects);
    EXPECT_EQ((host.looks[{1, 1}].brush), nullptr);
    EXPECT_EQ(pixel(100, 30), GetSysColor(COLOR_WINDOW));
    // The label keeps its colours but takes the look's font.
    EXPECT_EQ(pixel(60, 3), GetSysColor(COLOR_BTNFACE));
    const auto a = texts("A");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].colour, GetSysColor(COLOR_BTNTEXT));
    const auto b = texts("B");
    ASSERT_EQ(b.size(), 1u);
    // A and B are the letters of columns 1 and 2. Only A's cell has a look with the 30 pixel font,
    // so the heights must differ.
    EXPECT_NE(a[0].font_height, b[0].font_height);

    // A look whose brush the grid deletes after the drawing.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The 1 near the end hands the brush over to the grid; the looks above have 0 there and keep
    // their objects.
    host.looks[{1, 1}] = GridCellLook{RGB(0, 0, 0), RGB(255, 0, 0), nullptr, red, nullptr, 1, 0};
    repaint();
    EXPECT_EQ(pixel(100, 30), RGB(255, 0, 0));
    // GetObjectType returns 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(red), 0u);
    // The font stays with the test, and the label's look used it in both paintings, so it can go
    // only here.
    DeleteObject(big);
}

TEST_F(GridPaint, AlignmentThreeIsLeftOnOneLineAndRightOnMany) {
    HWND grid = host.create();
    GridCellAttr single{};
    GRIDTBLGetCellAttr(grid, &single);
    // The low two bits are the alignment; 3 is the value that means different things for one line
    // and for many.
    single.flags = (single.flags & ~0x3u) | 3;
    GRIDTBLSetAttr(grid, 1, 1, &single);
    GridCellAttr multi = single;
    multi.flags |= GRIDA_MULTILINE;
    GRIDTBLSetAttr(grid, 1, 2, &multi);
    GRIDTBLSetText(grid, 1, 1, "one");
    GRIDTBLSetText(grid, 1, 2, "two");
    repaint();
    const auto one = texts("one");
    const auto two = texts("two");
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(one[0].at.x, 43);
    HDC dc = GetDC(grid);
    SIZE size{};
    GetTextExtentPoint32(dc, "two", 3, &size);
    ReleaseDC(grid, dc);
    // 160 is the middle of cell (1, 2), so a start beyond it shows that the text sits at the
    // right.
    EXPECT_GT(two[0].at.x, 160);  // the cell's text area is 122 to 198
    EXPECT_LE(two[0].at.x, 198);
}

// Horizontal lines, vertical lines and the focus frame are all requested from the start, yet none
// appears until column 1 has a nonzero host word.
TEST_F(GridPaint, GridLinesAndTheFocusFrameNeedColumnOnesHostWord) {
    HWND grid = host.create();
    GRIDTBLSetFlags(grid, GRIDF_GRID_LINES);
    GRIDTBLSetFlagsEx(grid, GRIDFX_HLINES | GRIDFX_VLINES);
    GRIDTBLSetGridColor(grid, RGB(255, 0, 0), RGB(0, 0, 255));
    GRIDTBLSetText(grid, 1, 2, "abc");
    // The trailing 1 asks for the focus frame around cell (1, 2).
    host.looks[{1, 2}] = GridCellLook{RGB(0, 0, 0), RGB(255, 255, 255), nullptr, nullptr, nullptr, 0, 1};
    repaint();
    EXPECT_EQ(pixel(60, 39), RGB(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(pixel(119, 30), RGB(0xE0, 0xE0, 0xE0));
    // Looks along one pixel column for any black pixel, leaving out the cell's top and bottom. The
    // text begins three pixels further in, so black at x 120 comes from the frame.
    auto black_on_left_edge = [&](int x) {
        for (int y = 21; y < 37; ++y)
            if (pixel(x, y) == RGB(0, 0, 0)) return true;
        return false;
    };
    EXPECT_FALSE(black_on_left_edge(120));
    GRIDTBLAddIxoColumnPointer(grid, 1, reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    repaint();
    // y 39 is the last pixel row of row 1 and x 119 the last pixel column of column 1; red is the
    // horizontal colour and blue the vertical one.
    EXPECT_EQ(pixel(60, 39), RGB(255, 0, 0));
    EXPECT_EQ(pixel(119, 30), RGB(0, 0, 255));
    // The frame is in column 2, which has no host word of its own: column 1's word decides for it
    // too.
    EXPECT_TRUE(black_on_left_edge(120));
}

// Joins columns 1 to 3 of row 1 and scrolls column 1 out of view. Columns 2 and 3 are both visible
// parts of the join, but the text must be drawn once and not once for each.
TEST_F(GridPaint, AJoinedAreaIsDrawnOnceFromItsFirstVisibleCell) {
    host.params.columns = 20;
    HWND grid = host.create(400, 200);
    GRIDTBLSetText(grid, 1, 1, "J");
    GridSelectionRect join{1, 1, 3, 1};
    GRIDTBLAddJoin(grid, &join);
    GRIDTBLSetLeftTop(grid, 2, 1);
    host.pump();
    RECT r{};
    GRIDTBLGetCellRect(grid, 1, 1, &r);
    ASSERT_LE(r.right, 40);  // column 1 is scrolled away behind the label column
    repaint();
    const auto j = texts("J");
    ASSERT_EQ(j.size(), 1u);
    // Drawn in the joined area: columns 1 to 3, less the scroll offset.
    RECT three{};
    GRIDTBLGetCellRect(grid, 1, 3, &three);
    // The text keeps its place in the whole joined area. Column 1 now begins left of the label
    // column, and the text starts three pixels from there, not at the first visible cell.
    EXPECT_EQ(j[0].at.x, r.left + 3);
    EXPECT_LT(three.right, 400);
    EXPECT_EQ(pixel(150, 30), RGB(0xE0, 0xE0, 0xE0));
}

// Two data columns end at x 199 and three data rows at y 79; the rest of the 400 by 300 window
// takes the outside colour.
TEST_F(GridPaint, TheOutsideAreaTakesTheOutsideColour) {
    host.params.rows = 3;
    host.params.columns = 2;
    HWND grid = host.create(400, 300);
    GRIDTBLSetOutsideColor(grid, RGB(0, 255, 0));
    repaint();
    EXPECT_EQ(pixel(300, 200), RGB(0, 255, 0));  // below the last row
    EXPECT_EQ(pixel(300, 30), RGB(0, 255, 0));   // right of the last column
    EXPECT_EQ(pixel(100, 200), RGB(0, 255, 0));
    EXPECT_EQ(pixel(100, 30), RGB(0xE0, 0xE0, 0xE0));
}

TEST_F(GridPaint, SystemColourChangesResetTheLabelColours) {
    HWND grid = host.create();
    GridCellAttr label{};
    GRIDTBLGetLabelAttr(grid, &label);
    label.text_colour = RGB(255, 0, 0);
    label.back_colour = RGB(0, 0, 255);
    GRIDTBLSetLabelAttr(grid, &label);
    // The message replaces colours the host has set itself; a host that wants its own must set
    // them again afterwards.
    SendMessage(grid, WM_SYSCOLORCHANGE, 0, 0);
    GridCellAttr now{};
    GRIDTBLGetLabelAttr(grid, &now);
    EXPECT_EQ(now.text_colour, GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(now.back_colour, GetSysColor(COLOR_BTNFACE));
    EXPECT_STREQ(now.face, "MS Sans Serif");
}

// The right-to-left option bits are a value of the process: this runs in a
// process of its own.
TEST(GridRtlOptions, AskedAtEveryDrawingUntilNonZero) {
    // The parent run finds the variable missing, starts this same test in a child that has it, and
    // takes over the result. In the child the test passes this point; without the check it would
    // start children without end.
    if (std::getenv("GRIDTBL_RTL_CHILD") == nullptr) {
        EXPECT_EQ(ost_test::run_tests_in_child("GridRtlOptions.*", {"GRIDTBL_RTL_CHILD=1"}), 0);
        return;
    }
    winsys_test_reset();
    GridHost host;
    HWND grid = host.create();
    GridCellAttr rtl{};
    GRIDTBLGetCellAttr(grid, &rtl);
    rtl.flags |= GRIDA_RTL_READING;
    // One cell has the flag, so one drawing of the grid asks at most one question.
    GRIDTBLSetAttr(grid, 1, 1, &rtl);
    GRIDTBLSetText(grid, 1, 1, "rtl");
    // Clears the log, draws once and returns how often the host was asked during that drawing.
    auto paint = [&] {
        host.clear_logs();
        InvalidateRect(grid, nullptr, FALSE);
        host.pump();
        return host.calls_of(GRIDCB_RTLOPTIONS).size();
    };
    // An answer of 0 is not kept, so the next drawing asks again. The first nonzero answer is
    // kept, and the fourth drawing asks nothing.
    host.answers[GRIDCB_RTLOPTIONS] = 0;
    EXPECT_EQ(paint(), 1u);
    EXPECT_EQ(paint(), 1u);
    host.answers[GRIDCB_RTLOPTIONS] = 0x80;
    EXPECT_EQ(paint(), 1u);
    EXPECT_EQ(paint(), 0u);
    GridHost other;
    HWND second = other.create();
    GRIDTBLSetAttr(second, 1, 1, &rtl);
    GRIDTBLSetText(second, 1, 1, "rtl");
    other.pump();
    // A new grid with a new host does not ask either, because the value kept from the first grid
    // serves the whole process.
    EXPECT_TRUE(other.calls_of(GRIDCB_RTLOPTIONS).empty());
}


// Label faces and the outside area's lines by their pixels: a case makes a
// grid of 3 rows and 2 columns (right edge 200, bottom 80), sets its flags
// and column 1's host word, and reads one pixel.
TEST_F(GridPaint, LabelFacesAndOutsideLinesByPixel) {
    const COLORREF black = RGB(0, 0, 0), grey = RGB(0xE0, 0xE0, 0xE0);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Case {
        const char* what;
        uint32_t flags;
        // Puts a nonzero host word on column 1, on which the line at the grid's right edge
        // depends.
        bool host_word;
        POINT at;
        COLORREF want;
        bool equal;  // false: the pixel is anything but want
    };
    // The points are edge pixels: x 119 and y 19 end label cell (0, 1), x 39 ends cell (0, 0), y
    // 79 is the last line of row 3 and x 199 the last of column 2. The two flat label column cases
    // share a point with the raised one to show that the flag makes the difference.
    const Case cases[] = {
        {"a flat label's black right edge", 0, false, {119, 10}, black, true},
        {"a flat label's black bottom edge", 0, false, {60, 19}, black, true},
        {"a flat label's grey left edge", 0, false, {40, 10}, grey, true},
        {"a flat label's grey top edge", 0, false, {60, 0}, grey, true},
        {"cell (0, 0) is raised on its own", 0, false, {0, 10}, light, true},
        {"cell (0, 0)'s shadow", 0, false, {39, 10}, shadow, true},
        {"a raised label column", GRIDF_RAISED_LABEL_COLUMNS, false, {0, 30}, light, true},
        {"a flat label column", 0, false, {0, 30}, light, false},
        {"label rows stay flat with raised label columns", GRIDF_RAISED_LABEL_COLUMNS, false, {40, 10}, grey, true},
        {"the line above the bottom strip", 0, false, {100, 79}, black, true},
        {"no line at the right edge without a host word", 0, false, {199, 40}, black, false},
        {"the line at the right edge with a host word", 0, true, {199, 40}, black, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.rows = 3;
        h.params.columns = 2;
        h.params.flags = c.flags;
        HWND grid = h.create(400, 300);
        // The word goes to column 1 although the line is drawn at the end of column 2.
        if (c.host_word) GRIDTBLAddIxoColumnPointer(grid, 1, reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
        InvalidateRect(grid, nullptr, FALSE);
        h.pump();
        const COLORREF got = winsys::snapshot(grid).pixel(c.at.x, c.at.y);
        if (c.equal)
            EXPECT_EQ(got, c.want);
        else
            EXPECT_NE(got, c.want);
    }
}

// The four panes: with two fixed rows and columns and the body scrolled both
// ways, each pane's text lands inside its cell's window rectangle.
TEST_F(GridPaint, EachPaneTakesItsOwnOffsets) {
    host.params.rows = 40;
    host.params.columns = 20;
    HWND grid = host.create(400, 200);
    // Fixed counts include label row 0 and label column 0, so row 1 and column 1 are the fixed
    // data cells.
    GRIDTBLSetFixedRows(grid, 2);
    GRIDTBLSetFixedColumns(grid, 2);
    const struct {
        int row, column;
        const char* text;
    } cells[] = {{1, 1, "corner"}, {1, 6, "band"}, {8, 1, "side"}, {8, 6, "body"}};
    for (const auto& c : cells) GRIDTBLSetText(grid, c.row, c.column, c.text);
    // Column 6 and row 8 become the first ones after the fixed part, which keeps all four cells in
    // view.
    GRIDTBLSetLeftTop(grid, 6, 8);
    host.pump();
    repaint();
    for (const auto& c : cells) {
        SCOPED_TRACE(c.text);
        RECT r{};
        GRIDTBLGetCellRect(grid, c.row, c.column, &r);
        const auto runs = texts(c.text);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_GE(runs[0].at.x, r.left);
        EXPECT_LT(runs[0].at.x, r.right);
        EXPECT_GE(runs[0].at.y, r.top);
        // The bottom itself is allowed, since a text set at the bottom has its reference point
        // there.
        EXPECT_LE(runs[0].at.y, r.bottom);
    }
}

// While a column is resized the painter paints nothing and says so; a row
// resize does not stop it.
TEST_F(GridPaint, TheColumnResizeStopsThePainter) {
    host.params.flags = GRIDF_COLUMN_RESIZE | GRIDF_ROW_RESIZE;
    // Without this answer x 118 would be no resize edge, and the press would not start the
    // tracking.
    host.answers[GRIDCB_MAYRESIZE] = 1;
    HWND grid = host.create();
    host.pump();
    int during_column = -1, during_row = -1;
    // Calls the painter directly and stores its answer: 0 if it refused to paint, 1 if it painted.
    auto paint_now = [&](int* out) {
        HDC dc = GetDC(grid);
        RECT all{0, 0, 400, 300};
        *out = GRIDTBLPaint(grid, dc, &all);
        ReleaseDC(grid, dc);
    };
    ASSERT_TRUE(winsys::run_script(winsys::Script()
                                       .move_mouse(winsys::Where(grid, POINT{118, 10}))
                                       .press(winsys::Where(grid, POINT{118, 10}))
                                       .check([&] { paint_now(&during_column); })
                                       .release(winsys::Where(grid, POINT{118, 10}))
                                       .move_mouse(winsys::Where(grid, POINT{20, 39}))
                                       .press(winsys::Where(grid, POINT{20, 39}))
                                       .check([&] { paint_now(&during_row); })
                                       .release(winsys::Where(grid, POINT{20, 39}))));
    // The press alone stops the painter; the pointer had not moved since. Its release has to come
    // before the row part, or the column resize would still be in force there.
    EXPECT_EQ(during_column, 0);
    EXPECT_EQ(during_row, 1);
}


// Right to left: data cells and label-row cells of a column whose host word
// is 0 are not drawn; with a host word they are.
TEST_F(GridPaint, RightToLeftCellsNeedTheColumnsHostWord) {
    host.params.flags = GRIDF_RIGHT_TO_LEFT;
    host.params.rows = 3;
    host.params.columns = 2;
    HWND grid = host.create(400, 300);
    GRIDTBLSetText(grid, 1, 1, "data");
    GRIDTBLSetText(grid, 0, 1, "head");
    GRIDTBLSetText(grid, 1, 2, "other");
    // Here each column's own word counts, unlike the grid lines, which look at column 1's. With a
    // word on column 2 only, column 1's data and label texts stay away.
    GRIDTBLAddIxoColumnPointer(grid, 2, reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    repaint();
    EXPECT_TRUE(texts("data").empty());
    EXPECT_TRUE(texts("head").empty());
    // May be more than one run, so the test asks for at least one.
    ASSERT_FALSE(texts("other").empty());
    RECT r{};
    GRIDTBLGetCellRect(grid, 1, 2, &r);
    EXPECT_GE(texts("other")[0].at.x, r.left);
    EXPECT_LE(texts("other")[0].at.x, r.right);
    GRIDTBLAddIxoColumnPointer(grid, 1, reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    repaint();
    // (The fixed pane's one-pixel overlap may draw them once more, clipped.)
    EXPECT_FALSE(texts("data").empty());
    EXPECT_FALSE(texts("head").empty());
}


// Where a single-line text is anchored: a case sets cell (1, 1)'s flags
// (its text area is x 42 to 118 with no inset) and the extended flags, and
// reads the run's reference point and background mode.
TEST_F(GridPaint, SingleLineAnchors) {
    // In the text area 42 to 118 a left text is anchored one pixel in (43), a centred one at the
    // middle ((42 + 118) / 2 = 80) and a right one two pixels in (116). Right-to-left reading
    // exchanges 43 and 116 without touching the alignment bits.
    const struct {
        const char* what;
        uint32_t flags;
        uint32_t flags_ex;
        // The cell's ground. 0xE0E0E0 is the grid's usual one and gives an opaque run; a different
        // colour makes the run transparent.
        COLORREF back;
        int x, y;
        int back_mode;
    } cases[] = {
        {"left, at the bottom", 0, 0, 0xE0E0E0, 43, 0, OPAQUE},
        {"centred", 1, 0, 0xE0E0E0, 80, 0, OPAQUE},
        {"right", 2, 0, 0xE0E0E0, 116, 0, OPAQUE},
        {"right-to-left reading swaps left", 0 | static_cast<uint32_t>(GRIDA_RTL_READING), 0, 0xE0E0E0, 116, 0,
         OPAQUE},
        {"right-to-left reading swaps right", 2 | static_cast<uint32_t>(GRIDA_RTL_READING), 0, 0xE0E0E0, 43, 0,
         OPAQUE},
        {"at the top", GRIDA_TOP, 0, 0xE0E0E0, 43, -1, OPAQUE},
        {"horizontal lines lower the bottom", 0, GRIDFX_HLINES, 0xE0E0E0, 43, 1, OPAQUE},
        {"thin lines do not", 0, GRIDFX_HLINES | GRIDFX_THIN_HLINES, 0xE0E0E0, 43, 0, OPAQUE},
        {"another ground is transparent", 0, 0, 0xFFFFFF, 43, 0, TRANSPARENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        GridHost h;
        h.params.flags_ex = c.flags_ex;
        HWND grid = h.create();
        GridCellAttr a{};
        GRIDTBLGetAttr(grid, 1, 1, &a);
        // Alignment and GRIDA_TOP come from the default attributes and are cleared, so the case's
        // flags alone decide where the text goes.
        a.flags = (a.flags & ~0x3u & ~static_cast<uint32_t>(GRIDA_TOP)) | c.flags;
        a.back_colour = c.back;
        GRIDTBLSetAttr(grid, 1, 1, &a);
        GRIDTBLSetText(grid, 1, 1, "anchor");
        winsys::mark();
        InvalidateRect(grid, nullptr, FALSE);
        h.pump();
        std::vector<winsys::PaintCall> runs;
        for (const winsys::PaintCall& p : winsys::paint_log(grid))
            if (p.what == "text" && p.text == "anchor") runs.push_back(p);
        ASSERT_EQ(runs.size(), 1u);
        RECT cr{};
        GRIDTBLGetCellRect(grid, 1, 1, &cr);
        EXPECT_EQ(runs[0].at.x, c.x);
        // y: the cell's top (-1), or its bottom moved down by y pixels.
        EXPECT_EQ(runs[0].at.y, c.y < 0 ? cr.top : cr.bottom + c.y);
        EXPECT_EQ(runs[0].back_mode, c.back_mode);
    }
}

}  // namespace
