// Cells and attributes of a grid: label texts, interning in the attribute
// pool, the masked merge, texts of cells and rows, clearing and font making.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gridhost.h"
#include "support/winsys_harness.h"

namespace {

class GridCells : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    GridHost host;
};

TEST_F(GridCells, IndexAsAlphaWritesLettersAtTheEnd) {
    const struct {
        int index;
        const char* want;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        const char* p = GRIDTBLIndexAsAlpha(c.index, buffer, 16);
        EXPECT_STREQ(p, c.want);
        EXPECT_EQ(p + std::strlen(p), buffer + 15);
    }
    char number[16];
    EXPECT_STREQ(GRIDTBLIndexAsNumber(42, number), "42");
}

TEST_F(GridCells, SettingAnAttributeOnALabelCellKeepsItsGeneratedText) {
    host.params.flags = GRIDF_COLUMN_LETTERS;
    HWND grid = host.create();
    char text[16];
    EXPECT_STREQ(GRIDTBLGetText(grid, 0, 3, text, 16), "C");
    GridCellAttr a{};
    a.back_colour = RGB(1, 2, 3);
    a.face = "Arial";
    a.size = 90;
    GRIDTBLSetAttr(grid, 0, 3, &a);
    // The stored cell keeps "C" even after the labels change style.
    GRIDTBLSetFlags(grid, 0);
    EXPECT_STREQ(GRIDTBLGetText(grid, 0, 3, text, 16), "C");
    EXPECT_STREQ(GRIDTBLGetText(grid, 0, 4, text, 16), "");
    GridCellAttr back{};
    GRIDTBLGetAttr(grid, 0, 3, &back);
    EXPECT_EQ(back.back_colour, RGB(1, 2, 3));
    EXPECT_STREQ(back.face, "Arial");
}

TEST_F(GridCells, OneAttributeOnManyCellsSharesOneFontAndBrush) {
    HWND grid = host.create();
    GRIDTBLSetRows(grid, 100);
    const int fonts = winsys::gdi_object_count(OBJ_FONT);
    const int brushes = winsys::gdi_object_count(OBJ_BRUSH);
    GridCellAttr a{};
    a.back_colour = RGB(200, 10, 10);
    a.face = "Arial";
    a.size = 100;
    for (int row = 1; row <= 100; ++row)
        for (int column = 1; column <= 10; ++column) GRIDTBLSetAttr(grid, row, column, &a);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_FONT), fonts + 1);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes + 1);
    // When the last of those cells takes another attribute, the font and brush go.
    GridCellAttr plain{};
    GRIDTBLGetCellAttr(grid, &plain);
    GridSelectionRect all{1, 1, 10, 100};
    GRIDTBLSetRectAttr(grid, &all, &plain);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_FONT), fonts);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes);
}

TEST_F(GridCells, ModifyAttrStructMergesByMask) {
    HFONT supplied = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x1234));
    GridCellAttr source{};
    source.flags = 0x2 | 0x1000;
    source.font = supplied;
    source.face = "Arial";
    source.text_colour = RGB(9, 9, 9);
    GridCellAttr target{};
    target.flags = 0x1 | 0x10;
    target.font = supplied;
    GRIDTBLModifyAttrStruct(&target, &source, 0x208, 0);
    EXPECT_EQ(target.font, nullptr);
    EXPECT_STREQ(target.face, "Arial");

    GridCellAttr flags{};
    flags.flags = 0x1 | 0x10 | 0x800;
    GRIDTBLModifyAttrStruct(&flags, &source, 0x001, 0x3);
    EXPECT_EQ(flags.flags, 0x2u | 0x10u | 0x800u);
    EXPECT_EQ(flags.text_colour, 0u);  // not in the field mask
}

TEST_F(GridCells, TextLimitsShareAnEntryUnlessLimited) {
    HWND grid = host.create();
    const int brushes = winsys::gdi_object_count(OBJ_BRUSH);
    GridCellAttr a{};
    a.back_colour = RGB(1, 1, 1);
    a.face = "Arial";
    a.size = 80;
    a.text_limit = 5;
    GRIDTBLSetAttr(grid, 1, 1, &a);
    a.text_limit = 7;
    GRIDTBLSetAttr(grid, 1, 2, &a);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes + 1);
    a.flags = GRIDA_TEXT_LIMIT;
    a.text_limit = 5;
    GRIDTBLSetAttr(grid, 2, 1, &a);
    a.text_limit = 7;
    GRIDTBLSetAttr(grid, 2, 2, &a);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes + 3);
    EXPECT_EQ(GRIDTBLGetTextLimit(grid, 2, 2), 7);
    EXPECT_EQ(GRIDTBLGetTextLimit(grid, 1, 2), 0);
    GRIDTBLSetTextLimit(grid, 3, 3, 12);
    EXPECT_EQ(GRIDTBLGetTextLimit(grid, 3, 3), 12);
}

TEST_F(GridCells, ModifyingARectangleInternsOncePerAttributeMet) {
    HWND grid = host.create();
    GridCellAttr other{};
    GRIDTBLGetCellAttr(grid, &other);
    other.flags |= GRIDA_MULTILINE;
    GRIDTBLSetAttr(grid, 2, 2, &other);
    GRIDTBLSetAttr(grid, 5, 5, &other);  // keeps that entry alive
    const int brushes = winsys::gdi_object_count(OBJ_BRUSH);
    GridCellAttr blue{};
    blue.back_colour = RGB(0, 0, 250);
    GridSelectionRect rect{1, 1, 3, 3};
    GRIDTBLModifyRectAttr(grid, &rect, &blue, GRIDM_BACK_COLOUR, 0);
    // Two attributes met (the default and the multi-line one): two new entries.
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes + 2);
    GridCellAttr a{};
    GRIDTBLGetAttr(grid, 2, 2, &a);
    EXPECT_EQ(a.back_colour, RGB(0, 0, 250));
    EXPECT_NE(a.flags & GRIDA_MULTILINE, 0u);
    GRIDTBLGetAttr(grid, 3, 3, &a);
    EXPECT_EQ(a.back_colour, RGB(0, 0, 250));
    EXPECT_EQ(a.flags & GRIDA_MULTILINE, 0u);
    GRIDTBLGetAttr(grid, 4, 4, &a);
    EXPECT_EQ(a.back_colour, 0xE0E0E0u);
    // Label cells are left out of rectangles.
    GridSelectionRect labels{0, 0, 2, 2};
    GRIDTBLModifyRectAttr(grid, &labels, &blue, GRIDM_TEXT_COLOUR, 0);
    GRIDTBLGetAttr(grid, 0, 1, &a);
    EXPECT_EQ(a.text_colour, GetSysColor(COLOR_BTNTEXT));
}

TEST_F(GridCells, SelectionAttributesNeedASelection) {
    HWND grid = host.create();
    GridCellAttr a{};
    a.back_colour = RGB(1, 2, 3);
    EXPECT_EQ(GRIDTBLSetSelAttr(grid, &a), 0);
    EXPECT_EQ(GRIDTBLModifySelAttr(grid, &a, GRIDM_BACK_COLOUR, 0), 0);
    GridCellAttr now{};
    GRIDTBLGetAttr(grid, 1, 1, &now);
    EXPECT_EQ(now.back_colour, 0xE0E0E0u);
}

TEST_F(GridCells, JoinsGiveEveryCellItsOwnRectangle) {
    HWND grid = host.create();
    GridSelectionRect join{1, 2, 3, 4};
    EXPECT_EQ(GRIDTBLAddJoin(grid, &join), 0);
    join = GridSelectionRect{};  // the cells keep copies
    GridCellAttr a{};
    GRIDTBLGetAttr(grid, 4, 3, &a);
    ASSERT_NE(a.flags & GRIDA_JOINED, 0u);
    ASSERT_NE(a.join, nullptr);
    EXPECT_EQ(a.join->left, 1);
    EXPECT_EQ(a.join->bottom, 4);
    GridSelectionRect again{1, 2, 3, 4};
    EXPECT_EQ(GRIDTBLRemoveJoin(grid, &again), 0);
    GRIDTBLGetAttr(grid, 4, 3, &a);
    EXPECT_EQ(a.flags & GRIDA_JOINED, 0u);
    EXPECT_EQ(a.join, nullptr);
}

TEST_F(GridCells, GetTextHonoursTheBufferSize) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 1, 1, "hello");
    char buffer[8] = "xxxxxxx";
    GRIDTBLGetText(grid, 1, 1, buffer, 1);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "xxxxxxx");
    GRIDTBLGetText(grid, 1, 1, buffer, 0);
    EXPECT_STREQ(buffer, "xxxxxxx");
    GRIDTBLGetText(grid, 1, 1, buffer, 4);
    EXPECT_STREQ(buffer, "hel");
    EXPECT_EQ(GRIDTBLGetTextLength(grid, 1, 1), 5);
}

TEST_F(GridCells, RemovingEmptyRowsMovesTheCellsBelowUp) {
    HWND grid = host.create();
    GRIDTBLSetText(grid, 3, 1, "row three");
    GRIDTBLRemoveRows(grid, 2, 2);
    char buffer[32];
    EXPECT_STREQ(GRIDTBLGetText(grid, 2, 1, buffer, 32), "row three");
    EXPECT_STREQ(GRIDTBLGetText(grid, 3, 1, buffer, 32), "");
    EXPECT_EQ(GRIDTBLGetRows(grid), 9);
}

TEST_F(GridCells, ClearKeepsTheDefaultsAndDropsCells) {
    HWND grid = host.create();
    GridCellAttr cell{};
    GRIDTBLGetCellAttr(grid, &cell);
    cell.back_colour = RGB(0, 0, 200);
    cell.face = "Courier New";
    GRIDTBLSetCellAttr(grid, &cell);
    GridCellAttr label{};
    GRIDTBLGetLabelAttr(grid, &label);
    label.text_colour = RGB(255, 0, 0);
    GRIDTBLSetLabelAttr(grid, &label);
    GRIDTBLSetText(grid, 1, 1, "gone");
    GridCellAttr odd{};
    odd.back_colour = RGB(7, 7, 7);
    GRIDTBLSetAttr(grid, 2, 2, &odd);
    GridSelectionRect join{1, 3, 3, 3};
    GRIDTBLAddJoin(grid, &join);
    GRIDTBLClear(grid);
    char buffer[16];
    EXPECT_STREQ(GRIDTBLGetText(grid, 1, 1, buffer, 16), "");
    GridCellAttr a{};
    GRIDTBLGetAttr(grid, 2, 2, &a);
    EXPECT_EQ(a.back_colour, RGB(0, 0, 200));
    EXPECT_STREQ(a.face, "Courier New");
    GRIDTBLGetAttr(grid, 3, 2, &a);
    EXPECT_EQ(a.flags & GRIDA_JOINED, 0u);
    GRIDTBLGetLabelAttr(grid, &a);
    EXPECT_EQ(a.text_colour, RGB(255, 0, 0));
}

TEST_F(GridCells, RowTextsSplitAndJoin) {
    HWND grid = host.create(400, 300);
    GRIDTBLSetColumns(grid, 3);
    GRIDTBLSetText(grid, 1, 3, "kept");
    GRIDTBLSetRowText(grid, 1, "a|b\\c", '|', '\\');
    char buffer[32];
    EXPECT_STREQ(GRIDTBLGetText(grid, 1, 1, buffer, 32), "a");
    EXPECT_STREQ(GRIDTBLGetText(grid, 1, 2, buffer, 32), "b\r\nc");
    EXPECT_STREQ(GRIDTBLGetText(grid, 1, 3, buffer, 32), "kept");
    GRIDTBLSetText(grid, 1, 3, "");
    char* end = GRIDTBLGetRowText(grid, 1, buffer, 32, '|', '\\');
    EXPECT_STREQ(buffer, "a|b\\c||");
    EXPECT_EQ(end, buffer + 7);
    char small[3];
    end = GRIDTBLGetRowText(grid, 1, small, 3, '|', '\\');
    EXPECT_STREQ(small, "a|");
    EXPECT_EQ(end, small + 2);
    EXPECT_EQ(GRIDTBLGetRowTextLength(grid, 1), 8);
}

TEST_F(GridCells, FontsFollowTheScreenResolution) {
    const struct {
        int dpi;
        const char* face;
        LONG height;
        const char* made;
    } cases[] = {{96, "Arial", -10, "Arial"}, {120, "Arial", -13, "Arial"}, {96, nullptr, -10, "System"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        winsys::WorldOptions options;
        options.dpi = c.dpi;
        winsys_test_reset(options);
        GridHost h;
        HWND grid = h.create();
        GridCellAttr a{};
        a.face = c.face;
        a.size = 80;
        a.back_colour = RGB(3, 4, 5);
        // The font is read from the drawing context while the right-to-left
        // question (asked with the cell's font selected) is answered.
        a.flags = GRIDA_RTL_READING;
        GRIDTBLSetAttr(grid, 1, 1, &a);
        GRIDTBLSetText(grid, 1, 1, "probe");
        HDC drawing = nullptr;
        LOGFONT made{};
        bool found = false;
        h.observer = [&](UINT code, WPARAM wparam, LPARAM lparam) {
            if (code == GRIDCB_CELLLOOK && lparam == 0x101) drawing = reinterpret_cast<HDC>(wparam);
            if (code == GRIDCB_RTLOPTIONS && drawing != nullptr) {
                found = GetObject(GetCurrentObject(drawing, OBJ_FONT), sizeof made, &made) != 0;
            }
        };
        InvalidateRect(grid, nullptr, FALSE);
        h.pump();
        EXPECT_EQ(made.lfHeight, c.height);
        EXPECT_STREQ(made.lfFaceName, c.made);
        EXPECT_TRUE(found);
    }
}

}  // namespace
