// Painting of a grid, by probes of its pixels and its paint log. On a default
// grid data cell (1, 1) covers x 40 to 119 and y 20 to 39, label cell (0, 1)
// x 40 to 119 and y 0 to 19.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gridhost.h"
#include "support/childrun.h"
#include "support/winsys_harness.h"

namespace {

class GridPaint : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }

    // Repaints the whole grid with a fresh paint log.
    void repaint() {
        winsys::mark();
        InvalidateRect(host.grid, nullptr, FALSE);
        host.pump();
    }
    COLORREF pixel(int x, int y) { return winsys::snapshot(host.grid).pixel(x, y); }
    std::vector<winsys::PaintCall> texts(const std::string& text) {
        std::vector<winsys::PaintCall> out;
        for (const winsys::PaintCall& c : winsys::paint_log(host.grid))
            if (c.what == "text" && c.text == text) out.push_back(c);
        return out;
    }

    GridHost host;
};

TEST_F(GridPaint, RaisedLabelsAndTheirSortArrow) {
    host.params.flags = GRIDF_RAISED_LABEL_ROWS;
    host.answers[GRIDCB_NOSORTARROW] = 1;
    host.create();
    EXPECT_EQ(pixel(40, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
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
    EXPECT_EQ(pixel(108, 12), GetSysColor(COLOR_BTNHIGHLIGHT));
    bool column1 = false;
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
    host.texts[{2, 2}] = "asked";
    host.clear_logs();
    repaint();
    const auto abc = texts("abc");
    ASSERT_EQ(abc.size(), 1u);
    EXPECT_EQ(abc[0].at.x, 43);
    EXPECT_EQ(abc[0].at.y, 20);
    EXPECT_EQ(abc[0].back_mode, OPAQUE);
    EXPECT_EQ(texts("asked").size(), 1u);
    bool asked = false;
    for (const GridHostCall& c : host.calls_of(GRIDCB_EMPTYTEXT)) asked = asked || (c.row == 2 && c.column == 2);
    EXPECT_TRUE(asked);
    bool packed = false;
    for (const GridHostCall& c : host.calls_of(GRIDCB_CELLLOOK)) packed = packed || c.lparam == 0x302;
    EXPECT_TRUE(packed);
}

TEST_F(GridPaint, SingleLineTextsAreClippedToTheTextArea) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 1, "WWWWWWWWWWWWWWWWWWWWWWWW");
    repaint();
    bool spilled = false;
    for (int y = 20; y < 40; ++y)
        for (int x = 118; x < 124; ++x)
            if (x != 119 && pixel(x, y) != RGB(0xE0, 0xE0, 0xE0)) spilled = true;
    EXPECT_FALSE(spilled);
    bool drawn = false;
    for (int y = 20; y < 34; ++y)
        for (int x = 100; x < 117; ++x) drawn = drawn || pixel(x, y) != RGB(0xE0, 0xE0, 0xE0);
    EXPECT_TRUE(drawn);
}

TEST_F(GridPaint, LooksOverrideColoursOnDataCellsAndFontsEverywhere) {
    host.params.flags = GRIDF_COLUMN_LETTERS;
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 1, "abc");
    GridCellLook window_look{RGB(0, 0, 0), RGB(255, 255, 255), nullptr, nullptr, nullptr, 0, 0};
    host.looks[{1, 1}] = window_look;
    HFONT big = CreateFontA(-30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    GridCellLook label_look{RGB(255, 0, 0), RGB(0, 255, 0), big, nullptr, nullptr, 0, 0};
    host.looks[{0, 1}] = label_look;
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
    EXPECT_NE(a[0].font_height, b[0].font_height);

    // A look whose brush the grid deletes after the drawing.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    host.looks[{1, 1}] = GridCellLook{RGB(0, 0, 0), RGB(255, 0, 0), nullptr, red, nullptr, 1, 0};
    repaint();
    EXPECT_EQ(pixel(100, 30), RGB(255, 0, 0));
    EXPECT_EQ(GetObjectType(red), 0u);
    DeleteObject(big);
}

TEST_F(GridPaint, AlignmentThreeIsLeftOnOneLineAndRightOnMany) {
    HWND grid = host.create();
    GridCellAttr single{};
    GRIDTBLGetCellAttr(grid, &single);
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
    EXPECT_GT(two[0].at.x, 160);  // the cell's text area is 122 to 198
    EXPECT_LE(two[0].at.x, 198);
}

TEST_F(GridPaint, GridLinesAndTheFocusFrameNeedColumnOnesHostWord) {
    HWND grid = host.create();
    GRIDTBLSetFlags(grid, GRIDF_GRID_LINES);
    GRIDTBLSetFlagsEx(grid, GRIDFX_HLINES | GRIDFX_VLINES);
    GRIDTBLSetGridColor(grid, RGB(255, 0, 0), RGB(0, 0, 255));
    GRIDTBLSetText(grid, 1, 2, "abc");
    host.looks[{1, 2}] = GridCellLook{RGB(0, 0, 0), RGB(255, 255, 255), nullptr, nullptr, nullptr, 0, 1};
    repaint();
    EXPECT_EQ(pixel(60, 39), RGB(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(pixel(119, 30), RGB(0xE0, 0xE0, 0xE0));
    auto black_on_left_edge = [&](int x) {
        for (int y = 21; y < 37; ++y)
            if (pixel(x, y) == RGB(0, 0, 0)) return true;
        return false;
    };
    EXPECT_FALSE(black_on_left_edge(120));
    GRIDTBLAddIxoColumnPointer(grid, 1, reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    repaint();
    EXPECT_EQ(pixel(60, 39), RGB(255, 0, 0));
    EXPECT_EQ(pixel(119, 30), RGB(0, 0, 255));
    EXPECT_TRUE(black_on_left_edge(120));
}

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
    EXPECT_EQ(j[0].at.x, r.left + 3);
    EXPECT_LT(three.right, 400);
    EXPECT_EQ(pixel(150, 30), RGB(0xE0, 0xE0, 0xE0));
}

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
    GRIDTBLSetAttr(grid, 1, 1, &rtl);
    GRIDTBLSetText(grid, 1, 1, "rtl");
    auto paint = [&] {
        host.clear_logs();
        InvalidateRect(grid, nullptr, FALSE);
        host.pump();
        return host.calls_of(GRIDCB_RTLOPTIONS).size();
    };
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
    EXPECT_TRUE(other.calls_of(GRIDCB_RTLOPTIONS).empty());
}

}  // namespace
