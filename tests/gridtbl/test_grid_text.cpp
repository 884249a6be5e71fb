// Text drawing and measuring of the grid, in Courier New of 10 points (13
// pixels at 96 dots per inch): a is its advance, h its height with external
// leading, read back from the window layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gridhost.h"
#include "support/winsys_harness.h"

namespace {

// Each test gets a 600 by 400 grid and a device context of that grid with Courier New selected.
// Expected values are built from a, h and line as measured here, so they do not depend on the
// pixel sizes of the installed font. Text drawn through dc appears in the paint log of grid.
class GridText : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        grid = host.create(600, 400);
        LOGFONT lf{};
        // A negative height asks for the character height without internal leading: 10 points at
        // 96 dots per inch are 13.3 pixels.
        lf.lfHeight = -13;
        lf.lfWeight = 400;
        std::strcpy(lf.lfFaceName, "Courier New");
        font = CreateFontIndirect(&lf);
        dc = GetDC(grid);
        old = SelectObject(dc, font);
        TEXTMETRIC tm{};
        GetTextMetrics(dc, &tm);
        // The drawer counts external leading only when DT_EXTERNALLEADING is given, so both
        // heights are kept: h with the leading and line without it.
        h = tm.tmHeight + tm.tmExternalLeading;
        line = tm.tmHeight;
        SIZE s{};
        GetTextExtentPoint32(dc, "a", 1, &s);
        a = s.cx;
        courier.face = "Courier New";
        // The size is in tenths of a point. It must match the font above, or the cell measures
        // could not be compared with a and h.
        courier.size = 100;
        courier.back_colour = 0xE0E0E0;
        courier.flags = 0x1000;
    }
    void TearDown() override {
        // The font may be deleted only once it is no longer selected, and the context has to go
        // back while its window still exists. Hence this order.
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

// A cell's width is the text's extent plus 4 pixels, also for an empty text. A null text means the
// cell's own text, so the two null checks must run before the cell is given "abcd".
TEST_F(GridText, CellMeasures) {
    // The widths are multiples of a; with a zero advance the comparisons would pass without
    // testing anything.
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
    // The column leaves 5 advances for text while "aaa bbb" needs 7, so a multiline cell wraps it
    // at the space into two lines. The single-line cell below keeps the same text on one.
    GRIDTBLSetColumnWidth(grid, 2, 5 * a + 4);
    EXPECT_EQ(GRIDTBLGetTextHeight(grid, 1, 2, "aaa bbb"), 2 * h);
    EXPECT_EQ(GRIDTBLGetTextHeight(grid, 1, 1, "aaa bbb"), h);  // single line
}

TEST_F(GridText, DrawTextMeasuresLines) {
    RECT box{0, 0, 300, 300};
    SIZE size{};
    const UINT measure = 0x4 | 0x2;
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "ab", -1, &box, DT_EXTERNALLEADING, measure, &size), h);
    // A line feed at the end opens one more line, which counts in full although it is empty.
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "ab\n", -1, &box, DT_EXTERNALLEADING, measure, &size), 2 * h);
    EXPECT_EQ(size.cy, 2 * h);

    // Left equals right, so there is no room at all. The size is filled with 5s beforehand to show
    // that it is really set to 0 and not left untouched.
    RECT empty{10, 10, 10, 100};
    size = SIZE{5, 5};
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "ab", -1, &empty, 0, measure, &size), 0);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, 0);
}

// A rectangle that already holds the text is left alone; one that is too small grows to the right
// and downwards from its fixed top left corner.
TEST_F(GridText, CalcRectKeepsOrGrowsTheRectangle) {
    RECT fits{10, 20, 300, 300};
    GRIDTBLDrawText(dc, dc, "ab\r\ncde", -1, &fits, DT_CALCRECT, 0, nullptr);
    EXPECT_EQ(fits.right, 300);
    EXPECT_EQ(fits.bottom, 300);
    // Two pixels wide, yet "cde" is not broken into characters: the right edge moves to the widest
    // line, 10 + 3 a, and the bottom to two lines, 20 + 2 line.
    RECT small{10, 20, 12, 22};
    SIZE size{};
    GRIDTBLDrawText(dc, dc, "ab\r\ncde", -1, &small, DT_CALCRECT, 0, &size);
    EXPECT_EQ(small.left, 10);
    EXPECT_EQ(small.top, 20);
    EXPECT_EQ(small.right, 10 + 3 * a);
    EXPECT_EQ(small.bottom, 20 + 2 * line);
    EXPECT_EQ(size.cx, 3 * a);
}

// Two characters fit into 2 a + 4 pixels. A word with no space to break at is cut wherever the box
// is full, so eight characters give four lines.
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
    // The box holds five characters. The break is taken at the space, and that space appears in
    // neither of the two runs.
    RECT words{0, 0, 5 * a + 4, 200};
    EXPECT_EQ(GRIDTBLDrawText(dc, dc, "aaa bbb", -1, &words, 0, 0, nullptr), 2 * line);
    lines.clear();
    for (const winsys::PaintCall& c : winsys::paint_log(grid))
        if (c.what == "text") lines.push_back(c.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"aaa", "bbb"}));
}

// The last argument is the row or column to leave out, with -1 for none. Column 2 has three lines
// and column 3 has two, so leaving out column 2 brings the row down to 2 h.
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

// The flag is set before the text, so the row has to grow as a result of storing the text, with no
// further call.
TEST_F(GridText, RowsFollowTheirTexts) {
    GRIDTBLSetFlags(grid, GRIDF_FIT_ROWS);
    GridCellAttr multi = courier;
    multi.flags |= GRIDA_MULTILINE;
    GRIDTBLSetAttr(grid, 2, 2, &multi);
    GRIDTBLSetText(grid, 2, 2, "ab\r\ncd");
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), 2 * h);
}

}  // namespace

namespace {

// The drawer's steps one by one: a case gives the text, the box, format and
// mode, and what comes back (the returned height in line heights, the size's
// width, and the x and y of the first text run drawn, -1 when nothing is to
// be checked).
TEST_F(GridText, DrawTextStepByStep) {
    // The expected height is written in lines and multiplied by line when compared. For the other
    // numbers -1 means that the case makes no statement.
    struct Case {
        const char* what;
        const char* text;
        RECT box;
        UINT format;
        UINT mode;
        int lines;       // returned height / line
        int width;       // size.cx, -1 unchecked
        int first_x;     // first run's x, -1 unchecked
        int first_y;     // first run's y, -1 unchecked
        int runs;        // text runs drawn, -1 unchecked
    };
    const int A = a;
    // An empty line still counts as a run: "a, LF, CR, b" gives three lines and three runs. In the
    // cases with mode bit 4 set nothing is drawn, and bit 1 turns wrapping off. When measuring
    // with wrapping the width begins at the box's 100 pixels; without it, at 0, so it ends as 2 A.
    // In the last case the box is one pixel high: the first line is drawn and the other three are
    // not.
    const Case cases[] = {
        {"one break per CR LF", "a\r\nb", {0, 0, 300, 300}, 0, 0x2, 2, -1, 0, 0, 2},
        {"LF then CR is two breaks", "a\n\rb", {0, 0, 300, 300}, 0, 0x2, 3, -1, -1, -1, 3},
        {"single line stops after one", "ab\ncd", {0, 0, 300, 300}, DT_SINGLELINE, 0x2, 1, -1, 0, 0, 1},
        {"right", "ab", {0, 0, 100, 100}, DT_RIGHT, 0x2, 1, -1, 100 - 2 * A, 0, 1},
        {"centre", "ab", {0, 0, 100, 100}, DT_CENTER, 0x2, 1, -1, (100 - 2 * A) / 2, 0, 1},
        {"bottom of the line box", "ab", {0, 10, 100, 100}, DT_SINGLELINE | DT_BOTTOM, 0x2, 1, -1, 0, 10, 1},
        {"wrapping starts at the box width", "ab", {0, 0, 100, 100}, 0, 0x6, 1, 100, -1, -1, 0},
        {"no wrapping starts at 0", "ab", {0, 0, 100, 100}, 0, 0x7, 1, 2 * A, -1, -1, 0},
        {"no wrapping keeps long lines", "aaa bbb", {0, 0, 5 * A + 4, 100}, 0, 0x3, 1, 7 * A, 0, 0, 1},
        {"a tab breaks like a space", "aaa\tbbb", {0, 0, 5 * A + 4, 100}, 0, 0x2, 2, -1, 0, 0, 2},
        {"measuring draws nothing", "a\nb", {0, 0, 100, 100}, 0, 0x6, 2, -1, -1, -1, 0},
        {"a stop at the bottom", "a\nb\nc\nd", {0, 0, 100, 1}, 0, 0, 1, -1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Starts a new stretch of the log, so the runs counted below are those of this case.
        winsys::mark();
        RECT box = c.box;
        // The negative start values make a size that was never written stand out.
        SIZE size{-5, -5};
        EXPECT_EQ(GRIDTBLDrawText(dc, dc, c.text, -1, &box, c.format, c.mode, &size), c.lines * line) << c.what;
        if (c.width >= 0) {
            EXPECT_EQ(size.cx, c.width) << c.what;
        }
        std::vector<winsys::PaintCall> texts;
        for (const winsys::PaintCall& p : winsys::paint_log(grid))
            if (p.what == "text") texts.push_back(p);
        if (c.runs >= 0) {
            EXPECT_EQ(static_cast<int>(texts.size()), c.runs) << c.what;
        }
        // The run count above does not end the test when it fails, so the first run may be read
        // only if there is one.
        if (!texts.empty() && c.first_x >= 0) {
            EXPECT_EQ(texts[0].at.x, c.first_x) << c.what;
        }
        if (!texts.empty() && c.first_y >= 0) {
            EXPECT_EQ(texts[0].at.y, c.first_y) << c.what;
        }
    }
}

// The cell measures: the font of the host's look, the inset, the label text,
// the column's widest text.
TEST_F(GridText, CellMeasuresTakeTheLooksFontTheInsetAndTheLabel) {
    GRIDTBLSetAttr(grid, 1, 1, &courier);
    LOGFONT lf{};
    lf.lfHeight = -26;
    lf.lfWeight = 400;
    std::strcpy(lf.lfFaceName, "Courier New");
    HFONT big = CreateFontIndirect(&lf);
    // The larger font is selected just long enough to read its measures. The fixture's font goes
    // back in right after, so that this one can be deleted later and TearDown() finds what it
    // expects.
    SelectObject(dc, big);
    SIZE s{};
    GetTextExtentPoint32(dc, "abc", 3, &s);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, font);
    GridCellLook look{};
    look.font = big;
    // The host's look must win over the cell's attribute, which names the same face at half the
    // height.
    host.looks[{1, 1}] = look;
    EXPECT_EQ(GRIDTBLGetTextWidth(grid, 1, 1, "abc"), s.cx + 4);
    EXPECT_EQ(GRIDTBLGetTextHeight(grid, 1, 1, "abc"), tm.tmHeight + tm.tmExternalLeading);
    // To measure, the grid has to ask the host for the look with a zero first parameter. The
    // second packs the two cell numbers, here 1 + 256 = 257.
    bool asked_with_zero = false;
    for (const GridHostCall& c : host.calls_of(GRIDCB_CELLLOOK))
        if (c.wparam == 0 && c.lparam == (1 | 1 << 8)) asked_with_zero = true;
    EXPECT_TRUE(asked_with_zero);
    // The look must be gone before the next measures, which expect the attribute's font again, and
    // before the font it refers to is deleted.
    host.looks.clear();

    // The column's widest text, skipping one row.
    GRIDTBLSetAttr(grid, 2, 2, &courier);
    GRIDTBLSetAttr(grid, 3, 2, &courier);
    GRIDTBLSetText(grid, 2, 2, "aaaaaa");
    GRIDTBLSetText(grid, 3, 2, "aa");
    // With row 2 left out, "aa" in row 3 competes with the column's label in row 0. Either may be
    // wider, hence the maximum.
    EXPECT_EQ(GRIDTBLGetColumnTextWidth(grid, 2, 2), std::max(GRIDTBLGetTextWidth(grid, 3, 2, nullptr),
                                                              GRIDTBLGetTextWidth(grid, 0, 2, nullptr)));
    EXPECT_EQ(GRIDTBLGetColumnTextWidth(grid, 2, -1), 6 * a + 4);

    // A label cell measures its generated label.
    GRIDTBLSetFlags(grid, GRIDF_COLUMN_LETTERS);
    EXPECT_EQ(GRIDTBLGetTextWidth(grid, 0, 3, nullptr), GRIDTBLGetTextWidth(grid, 0, 3, "C"));
    // Two empty texts would also be equal, at 4 pixels each; this rules that out for the check
    // above.
    EXPECT_GT(GRIDTBLGetTextWidth(grid, 0, 3, nullptr), 4);
    DeleteObject(big);

    // The vertical inset counts twice in the height.
    GridHost inset;
    // An inset of 5 adds 10 to the height, 5 above and 5 below, and nothing to the width, which
    // stays 3 a + 4.
    inset.params.text_inset = 5;
    HWND g = inset.create(300, 200);
    GRIDTBLSetAttr(g, 1, 1, &courier);
    EXPECT_EQ(GRIDTBLGetTextHeight(g, 1, 1, "abc"), h + 10);
    int width = -1;
    EXPECT_EQ(GRIDTBLGetTextExtent(g, 1, 1, "abc", &width, nullptr), h + 10);
    EXPECT_EQ(width, 3 * a + 4);
}

}  // namespace
