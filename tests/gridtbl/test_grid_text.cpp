// Text drawing and measuring of the grid, in Courier New of 10 points (13
// pixels at 96 dots per inch): a is its advance, h its height with external
// leading, read back from the window layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gridhost.h"
#include "support/winsys_harness.h"

namespace {

class GridText : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        grid = host.create(600, 400);
        LOGFONT lf{};
        lf.lfHeight = -13;
        lf.lfWeight = 400;
        std::strcpy(lf.lfFaceName, "Courier New");
        font = CreateFontIndirect(&lf);
        dc = GetDC(grid);
        old = SelectObject(dc, font);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        h = tm.tmHeight + tm.tmExternalLeading;
        line = tm.tmHeight;
        SIZE s{};
        GetTextExtentPoint32(dc, "a", 1, &s);
        a = s.cx;
        courier.face = "Courier New";
        courier.size = 100;
        courier.back_colour = 0xE0E0E0;
        courier.flags = 0x1000;
    }
    void TearDown() override {
        SelectObject(dc, old);
        ReleaseDC(grid, dc);
        DeleteObject(font);
    }

    GridHost host;
    HWND grid = nullptr;
    HFONT font = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    GridCellAttr courier{};
    int a = 0, h = 0, line = 0;
};

TEST_F(GridText, CellMeasures) {
    ASSERT_GT(a, 0);
    GRIDTBLSetAttr(grid, 1, 1, &courier);
    EXPECT_EQ(GRIDTBLGetTextWidth(grid, 1, 1, "abc"), 3 * a + 4);
    EXPECT_EQ(GRIDTBLGetTextHeight(grid, 1, 1, "abc"), h);
    EXPECT_EQ(GRIDTBLGetTextHeight(grid, 1, 1, nullptr), h);  // empty: as "M"
    EXPECT_EQ(GRIDTBLGetTextWidth(grid, 1, 1, nullptr), 4);
    int width = 0, height = 0;
    GRIDTBLSetText(grid, 1, 1, "abcd");
    EXPECT_EQ(GRIDTBLGetTextExtent(grid, 1, 1, nullptr, &width, &height), h);
    EXPECT_EQ(width, 4 * a + 4);

    GridCellAttr multi = courier;
    multi.flags |= GRIDA_MULTILINE;
    GRIDTBLSetAttr(grid, 1, 2, &multi);
    GRIDTBLSetColumnWidth(grid, 2, 5 * a + 4);
    EXPECT_EQ(GRIDTBLGetTextHeight(grid, 1, 2, "aaa bbb"), 2 * h);
    EXPECT_EQ(GRIDTBLGetTextHeight(grid, 1, 1, "aaa bbb"), h);  // single line
}

TEST_F(GridText, DrawTextMeasuresLines) {
    RECT box{0, 0, 300, 300};
    SIZE size{};
    const UINT measure = 0x4 | 0x2;
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "ab", -1, &box, DT_EXTERNALLEADING, measure, &size), h);
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "ab\n", -1, &box, DT_EXTERNALLEADING, measure, &size), 2 * h);
    EXPECT_EQ(size.cy, 2 * h);

    RECT empty{10, 10, 10, 100};
    size = SIZE{5, 5};
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "ab", -1, &empty, 0, measure, &size), 0);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
}

TEST_F(GridText, CalcRectKeepsOrGrowsTheRectangle) {
    RECT fits{10, 20, 300, 300};
    GRIDTBLDrawText(dc, dc, "ab\r\ncde", -1, &fits, DT_CALCRECT, 0, nullptr);
    EXPECT_EQ(fits.right, 300);
    EXPECT_EQ(fits.bottom, 300);
    RECT small{10, 20, 12, 22};
    SIZE size{};
    GRIDTBLDrawText(dc, dc, "ab\r\ncde", -1, &small, DT_CALCRECT, 0, &size);
    EXPECT_EQ(small.left, 10);
    EXPECT_EQ(small.top, 20);
    EXPECT_EQ(small.right, 10 + 3 * a);
    EXPECT_EQ(small.bottom, 20 + 2 * line);
    EXPECT_EQ(size.cx, 3 * a);
}

TEST_F(GridText, ALongWordBreaksBetweenCharacters) {
    winsys::mark();
    RECT box{0, 0, 2 * a + 4, 200};
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "abcdefgh", -1, &box, 0, 0, nullptr), 4 * line);
    std::vector<std::string> lines;
    for (const winsys::PaintCall& c : winsys::paint_log(grid))
        if (c.what == "text") lines.push_back(c.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd", "ef", "gh"}));
    // Words wrap at their spaces.
    winsys::mark();
    RECT words{0, 0, 5 * a + 4, 200};
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "aaa bbb", -1, &words, 0, 0, nullptr), 2 * line);
    lines.clear();
    for (const winsys::PaintCall& c : winsys::paint_log(grid))
        if (c.what == "text") lines.push_back(c.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"aaa", "bbb"}));
}

TEST_F(GridText, RowTextHeightTakesEveryColumnButTheSkippedOne) {
    GridCellAttr multi = courier;
    multi.flags |= GRIDA_MULTILINE;
    GRIDTBLSetAttr(grid, 1, 2, &multi);
    GRIDTBLSetText(grid, 1, 2, "x\r\ny\r\nz");
    GRIDTBLSetAttr(grid, 1, 3, &multi);
    GRIDTBLSetText(grid, 1, 3, "x\r\ny");
    EXPECT_EQ(GRIDTBLGetRowTextHeight(grid, 1, -1), 3 * h);
    EXPECT_EQ(GRIDTBLGetRowTextHeight(grid, 1, 2), 2 * h);
    GRIDTBLSetText(grid, 2, 1, "wide text");
    EXPECT_EQ(GRIDTBLGetColumnTextWidth(grid, 1, -1), GRIDTBLGetTextWidth(grid, 2, 1, nullptr));
}

TEST_F(GridText, RowsFollowTheirTexts) {
    GRIDTBLSetFlags(grid, GRIDF_FIT_ROWS);
    GridCellAttr multi = courier;
    multi.flags |= GRIDA_MULTILINE;
    GRIDTBLSetAttr(grid, 2, 2, &multi);
    GRIDTBLSetText(grid, 2, 2, "ab\r\ncd");
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), 2 * h);
}

}  // namespace
