// Cells and attributes of a grid: label texts, interning in the attribute
// pool, the masked merge, texts of cells and rows, clearing and font making.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <string>

#include "gridhost.h"
#include "support/winsys_harness.h"

namespace {

// Google Test builds a new fixture object for each test, so the host member is constructed before
// SetUp resets the simulated window system. The grid window itself appears only when a test calls
// host.create(), after that reset; tests that want creation flags put them in host.params before
// that call.
class GridCells : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    GridHost host;
};

// The letters count like a number system without a zero digit: 28 is 1*26 + 2, giving "AB", and
// 702 is 26*26 + 26, giving "ZZ", so 703 needs a third letter. Index 0 yields an empty string.
TEST_F(GridCells, IndexAsAlphaWritesLettersAtTheEnd) {
    const struct {
        int index;
        const char* want;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        char buffer[16];
        // Filling the buffer with a non-zero byte means a terminator can only come from the
        // function under test.
        std::memset(buffer, 'x', sizeof buffer);
        const char* p = GRIDTBLIndexAsAlpha(c.index, buffer, 16);
        EXPECT_STREQ(p, c.want);
        // The text is built backwards from the end of the buffer, so the terminator sits in the
        // last byte and the returned pointer is the start of the text. For 28 that is buffer + 13,
        // which is why callers must use the result and not the buffer.
        EXPECT_EQ(p + std::strlen(p), buffer + 15);
    }
    char number[16];
    EXPECT_STREQ(GRIDTBLIndexAsNumber(42, number), "42");
}

TEST_F(GridCells, SettingAnAttributeOnALabelCellKeepsItsGeneratedText) {
    // The flags are creation parameters here, so they have to be in place before host.create().
    host.params.flags = GRIDF_COLUMN_LETTERS;
    HWND grid = host.create();
    char text[16];
    EXPECT_STREQ(GRIDTBLGetText(grid, 0, 3, text, 16), "C");
    GridCellAttr a{};
    a.back_colour = RGB(1, 2, 3);
    a.face = "Arial";
    a.size = 90;
    // Column 3 has only a generated label so far. Storing an attribute creates a real cell, and
    // the label shown at that moment is stored with it as ordinary text.
    GRIDTBLSetAttr(grid, 0, 3, &a);
    // The stored cell keeps "C" even after the labels change style.
    GRIDTBLSetFlags(grid, 0);
    EXPECT_STREQ(GRIDTBLGetText(grid, 0, 3, text, 16), "C");
    // Column 4 was never stored, so its label is still worked out from the current flags and
    // vanishes with the letter style.
    EXPECT_STREQ(GRIDTBLGetText(grid, 0, 4, text, 16), "");
    GridCellAttr back{};
    GRIDTBLGetAttr(grid, 0, 3, &back);
    EXPECT_EQ(back.back_colour, RGB(1, 2, 3));
    EXPECT_STREQ(back.face, "Arial");
}

TEST_F(GridCells, OneAttributeOnManyCellsSharesOneFontAndBrush) {
    HWND grid = host.create();
    GRIDTBLSetRows(grid, 100);
    // The baselines are read after the grid exists, so that the objects it makes for its own
    // defaults are not counted as new ones.
    const int fonts = winsys::gdi_object_count(OBJ_FONT);
    const int brushes = winsys::gdi_object_count(OBJ_BRUSH);
    GridCellAttr a{};
    a.back_colour = RGB(200, 10, 10);
    a.face = "Arial";
    a.size = 100;
    // A thousand cells get equal attributes. The pool must find the existing entry each time, so
    // the whole loop costs one font and one brush.
    for (int row = 1; row <= 100; ++row)
        for (int column = 1; column <= 10; ++column) GRIDTBLSetAttr(grid, row, column, &a);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_FONT), fonts + 1);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes + 1);
    // When the last of those cells takes another attribute, the font and brush go.
    GridCellAttr plain{};
    // Starting from the grid's own cell default makes this attribute equal to an entry already in
    // the pool, so assigning it releases the shared entry without creating another.
    GRIDTBLGetCellAttr(grid, &plain);
    // Rectangles are ordered left, top, right, bottom and include both ends: columns 1 to 10 of
    // rows 1 to 100, the same cells the loop wrote.
    GridSelectionRect all{1, 1, 10, 100};
    GRIDTBLSetRectAttr(grid, &all, &plain);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_FONT), fonts);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes);
}

TEST_F(GridCells, ModifyAttrStructMergesByMask) {
    // The handle is a made-up number. That works because the merge is expected only to copy or
    // drop the value, and no drawing call uses it.
    HFONT supplied = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x1234));
    GridCellAttr source{};
    source.flags = 0x2 | 0x1000;
    source.font = supplied;
    source.face = "Arial";
    source.text_colour = RGB(9, 9, 9);
    GridCellAttr target{};
    target.flags = 0x1 | 0x10;
    target.font = supplied;
    // The mask joins the face bit 0x008 with the supplied-font bit 0x200. Although both structures
    // hold the same handle, the result is null: a change to the font's description overrides a
    // supplied font, even one requested in the same call.
    GRIDTBLModifyAttrStruct(&target, &source, 0x208, 0);
    EXPECT_EQ(target.font, nullptr);
    EXPECT_STREQ(target.face, "Arial");

    GridCellAttr flags{};
    flags.flags = 0x1 | 0x10 | 0x800;
    // Only flag bits in the value mask are replaced: (0x811 & ~0x3) | (0x1002 & 0x3) gives 0x812.
    // The target keeps 0x10 and 0x800, and the source's 0x1000 does not come across.
    GRIDTBLModifyAttrStruct(&flags, &source, 0x001, 0x3);
    EXPECT_EQ(flags.flags, 0x2u | 0x10u | 0x800u);
    EXPECT_EQ(flags.text_colour, 0u);  // not in the field mask
}

TEST_F(GridCells, TextLimitsShareAnEntryUnlessLimited) {
    HWND grid = host.create();
    // The brush count stands in for the number of pool entries. Each entry has its own brush even
    // when the colour is the same, as the later count of three for one colour shows.
    const int brushes = winsys::gdi_object_count(OBJ_BRUSH);
    GridCellAttr a{};
    a.back_colour = RGB(1, 1, 1);
    a.face = "Arial";
    a.size = 80;
    a.text_limit = 5;
    GRIDTBLSetAttr(grid, 1, 1, &a);
    // Without GRIDA_TEXT_LIMIT the limit is not part of the comparison, so 5 and 7 land in the
    // same entry and only one brush is added.
    a.text_limit = 7;
    GRIDTBLSetAttr(grid, 1, 2, &a);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes + 1);
    // With the flag set the limit counts. Limits 5 and 7 now differ from each other and from the
    // unlimited entry, which brings the total to three.
    a.flags = GRIDA_TEXT_LIMIT;
    a.text_limit = 5;
    GRIDTBLSetAttr(grid, 2, 1, &a);
    a.text_limit = 7;
    GRIDTBLSetAttr(grid, 2, 2, &a);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes + 3);
    EXPECT_EQ(GRIDTBLGetTextLimit(grid, 2, 2), 7);
    // The getter reports 0 for a cell whose attribute lacks the flag, whatever number was passed
    // in when it was set.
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
    // Counted after the multi-line entry exists. Cell 5,5 lies outside the rectangle and still
    // uses that entry, so its brush is not released during the change and cannot hide one of the
    // two new ones.
    const int brushes = winsys::gdi_object_count(OBJ_BRUSH);
    GridCellAttr blue{};
    blue.back_colour = RGB(0, 0, 250);
    GridSelectionRect rect{1, 1, 3, 3};
    // Nine cells are changed, but the merge result depends only on the attribute a cell had
    // before. Eight cells share the default and one is multi-line, hence two results to intern.
    GRIDTBLModifyRectAttr(grid, &rect, &blue, GRIDM_BACK_COLOUR, 0);
    // Two attributes met (the default and the multi-line one): two new entries.
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), brushes + 2);
    GridCellAttr a{};
    // The multi-line cell receives the new colour and keeps its own flag, while 3,3 gets the same
    // colour without the flag. A merge that reused one result for the whole rectangle would fail
    // one of these checks.
    GRIDTBLGetAttr(grid, 2, 2, &a);
    EXPECT_EQ(a.back_colour, RGB(0, 0, 250));
    EXPECT_NE(a.flags & GRIDA_MULTILINE, 0u);
    GRIDTBLGetAttr(grid, 3, 3, &a);
    EXPECT_EQ(a.back_colour, RGB(0, 0, 250));
    EXPECT_EQ(a.flags & GRIDA_MULTILINE, 0u);
    // Cell 4,4 is just past the inclusive right and bottom edges, so it still shows the default
    // background.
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
    // Both selection calls return 0 when nothing is selected, and they must not fall back to some
    // current cell.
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
    // Cell 4,3 is the bottom right corner of the join: the arguments go row then column, while the
    // rectangle lists left, top, right, bottom.
    GRIDTBLGetAttr(grid, 4, 3, &a);
    ASSERT_NE(a.flags & GRIDA_JOINED, 0u);
    // These checks assert because the lines below dereference the pointer.
    ASSERT_NE(a.join, nullptr);
    EXPECT_EQ(a.join->left, 1);
    EXPECT_EQ(a.join->bottom, 4);
    // The first record was overwritten with zeros, so removal is given a new one with the same
    // edges. The rectangle identifies the join by its values, not by its address.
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
    // The size includes the terminator. Size 1 leaves room for nothing else and yields an empty
    // string, size 0 must not touch the buffer, and size 4 gives three characters.
    GRIDTBLGetText(grid, 1, 1, buffer, 1);
    EXPECT_STREQ(buffer, "");
    // Refilled because the previous call put a terminator in the first byte, which would make an
    // untouched buffer impossible to recognise.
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
    // The numbers are the first and last row, not a start and a count. One row goes, so the text
    // of row 3 arrives in row 2 and nothing is left behind in row 3.
    GRIDTBLRemoveRows(grid, 2, 2);
    char buffer[32];
    EXPECT_STREQ(GRIDTBLGetText(grid, 2, 1, buffer, 32), "row three");
    EXPECT_STREQ(GRIDTBLGetText(grid, 3, 1, buffer, 32), "");
    EXPECT_EQ(GRIDTBLGetRows(grid), 9);
}

TEST_F(GridCells, ClearKeepsTheDefaultsAndDropsCells) {
    HWND grid = host.create();
    GridCellAttr cell{};
    // The defaults are read, changed and written back, so that the fields not named here keep
    // their values.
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
    // The join covers columns 1 to 3 of row 3, and cell 3,2 in its middle is the one examined
    // after clearing.
    GridSelectionRect join{1, 3, 3, 3};
    GRIDTBLAddJoin(grid, &join);
    GRIDTBLClear(grid);
    char buffer[16];
    EXPECT_STREQ(GRIDTBLGetText(grid, 1, 1, buffer, 16), "");
    GridCellAttr a{};
    // With its own attribute gone, the cell falls back to the default as changed above, not to the
    // one the grid was created with.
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
    // The first separator divides columns and the second becomes a line break, stored as CR LF.
    // There are two fields for three columns, so column 3 is not written and keeps its text.
    GRIDTBLSetRowText(grid, 1, "a|b\\c", '|', '\\');
    char buffer[32];
    EXPECT_STREQ(GRIDTBLGetText(grid, 1, 1, buffer, 32), "a");
    EXPECT_STREQ(GRIDTBLGetText(grid, 1, 2, buffer, 32), "b\r\nc");
    EXPECT_STREQ(GRIDTBLGetText(grid, 1, 3, buffer, 32), "kept");
    GRIDTBLSetText(grid, 1, 3, "");
    // Each column is followed by a separator, the last and the empty one included, so the row
    // reads a, b\c and nothing, with three bars. The result points at the terminator, 7 characters
    // in.
    char* end = GRIDTBLGetRowText(grid, 1, buffer, 32, '|', '\\');
    EXPECT_STREQ(buffer, "a|b\\c||");
    EXPECT_EQ(end, buffer + 7);
    char small[3];
    // Output that does not fit is cut off and still terminated: three bytes hold "a|" and the
    // terminator, and the returned pointer again marks the end.
    end = GRIDTBLGetRowText(grid, 1, small, 3, '|', '\\');
    EXPECT_STREQ(small, "a|");
    EXPECT_EQ(end, small + 2);
    // The length counts the stored texts, where the line break takes two characters: 1 + 4 + 0
    // plus three separators is 8. The text written above is one shorter because CR LF became a
    // single character.
    EXPECT_EQ(GRIDTBLGetRowTextLength(grid, 1), 8);
}

TEST_F(GridCells, FontsFollowTheScreenResolution) {
    // The heights for size 80 follow size * dpi / 720 with the fraction cut off: 80 * 96 / 720 is
    // 10.67 and gives 10, 80 * 120 / 720 is 13.33 and gives 13. They are negative, as LOGFONT uses
    // for a character height. The last case has no face name and expects the System font.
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
        // The resolution has to be set before the host and grid are created, so each case resets
        // the window system again and uses a local host in place of the fixture's.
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
        // Two callbacks work together. The cell look callback supplies the drawing context, and
        // the later right-to-left callback reads whichever font is then selected in it. The null
        // test skips right-to-left questions that arrive before the context is known.
        h.observer = [&](UINT code, WPARAM wparam, LPARAM lparam) {
            if (code == GRIDCB_CELLLOOK && lparam == 0x101) drawing = reinterpret_cast<HDC>(wparam);
            if (code == GRIDCB_RTLOPTIONS && drawing != nullptr) {
                // GetObject returns 0 on failure, so found tells a font that was read from a
                // structure that is still zeroed.
                found = GetObject(GetCurrentObject(drawing, OBJ_FONT), sizeof made, &made) != 0;
            }
        };
        // Both callbacks are awaited from painting, so the window is invalidated and the messages
        // are pumped before the results are looked at.
        InvalidateRect(grid, nullptr, FALSE);
        h.pump();
        EXPECT_EQ(made.lfHeight, c.height);
        EXPECT_STREQ(made.lfFaceName, c.made);
        EXPECT_TRUE(found);
    }
}

// The texts and attributes of cells that were never stored, by the label
// styles of the grid flags.
TEST_F(GridCells, VirtualCellsReadTheirGeneratedLabels) {
    // A generated number is the position minus the label count plus one. With two label rows, row
    // 3 gives 3 - 2 + 1 = 2; with two label columns, column 4 gives 3, the letter C. Cells that
    // lie in both label areas stay empty under each style.
    const struct {
        const char* what;
        uint32_t flags;
        int label_rows, label_columns;
        int row, column;
        const char* text;
        bool label;
    } cases[] = {
        {"no label style", 0, 1, 1, 3, 0, "", true},
        {"row numbers", GRIDF_ROW_NUMBERS, 1, 1, 3, 0, "3", true},
        {"row letters", GRIDF_ROW_LETTERS, 1, 1, 3, 0, "C", true},
        {"both row bits are letters", GRIDF_ROW_NUMBERS | GRIDF_ROW_LETTERS, 1, 1, 28, 0, "AB", true},
        {"column numbers", GRIDF_COLUMN_NUMBERS, 1, 1, 0, 3, "3", true},
        {"column letters", GRIDF_COLUMN_LETTERS, 1, 1, 0, 3, "C", true},
        {"both column bits are letters", GRIDF_COLUMN_NUMBERS | GRIDF_COLUMN_LETTERS, 1, 1, 0, 3, "C", true},
        {"the corner stays empty", GRIDF_ROW_NUMBERS | GRIDF_COLUMN_NUMBERS, 1, 1, 0, 0, "", true},
        {"a data cell is empty", GRIDF_ROW_NUMBERS | GRIDF_COLUMN_NUMBERS, 1, 1, 3, 3, "", false},
        {"two label rows count rows from the third", GRIDF_ROW_NUMBERS, 2, 1, 3, 0, "2", true},
        {"a second label row repeats the column labels", GRIDF_COLUMN_NUMBERS, 2, 1, 1, 3, "3", true},
        {"two label columns count columns from the third", GRIDF_COLUMN_LETTERS, 1, 2, 0, 4, "C", true},
        {"a corner of two label rows and columns", GRIDF_ROW_NUMBERS | GRIDF_COLUMN_NUMBERS, 2, 2, 1, 1, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridHost h;
        h.params.flags = c.flags;
        HWND grid = h.create();
        GRIDTBLSetLabelRows(grid, c.label_rows);
        GRIDTBLSetLabelColumns(grid, c.label_columns);
        // Thirty rows are enough for the case that reads row 28.
        GRIDTBLSetRows(grid, 30);
        char buffer[16];
        EXPECT_STREQ(GRIDTBLGetText(grid, c.row, c.column, buffer, 16), c.text);
        // The length must agree with the generated text although no text is stored for the cell.
        EXPECT_EQ(GRIDTBLGetTextLength(grid, c.row, c.column), static_cast<int>(std::strlen(c.text)));
        GridCellAttr a{};
        GRIDTBLGetAttr(grid, c.row, c.column, &a);
        // The default flags of label and data cells differ only in the lowest bit, so this also
        // shows which default a cell without an entry of its own falls back to.
        EXPECT_EQ(a.flags, c.label ? 0x1081u : 0x1080u);
    }
}

// The masked merge, field by field.
TEST_F(GridCells, ModifyAttrStructTakesEachMaskedField) {
    // Two different handles let each case tell apart a font that was kept, one that was taken from
    // the source and one that was dropped to null.
    HFONT mine = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x1111));
    HFONT theirs = reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x2222));
    GridSelectionRect join{1, 2, 3, 4};
    // The source differs from the base in each field, so a field copied without its mask bit shows
    // up as a wrong value.
    GridCellAttr source{};
    source.flags = 0x2 | GRIDA_TEXT_LIMIT | GRIDA_JOINED;
    source.text_colour = RGB(1, 1, 1);
    source.back_colour = RGB(2, 2, 2);
    source.face = "Arial";
    source.size = 120;
    source.bold = 1;
    source.italic = 1;
    source.underline = 1;
    source.strike_out = 1;
    source.font = theirs;
    source.text_limit = 9;
    source.join = &join;
    GridCellAttr base{};
    base.flags = 0x1 | 0x10;
    base.text_colour = RGB(7, 7, 7);
    base.back_colour = RGB(8, 8, 8);
    base.face = "Courier New";
    base.size = 80;
    base.font = mine;
    base.text_limit = 3;
    // Holds the complete expected structure and not just the field under test, so each case also
    // proves that the other fields were left alone.
    struct Want {
        uint32_t flags;
        COLORREF text, back;
        const char* face;
        int size, bold, italic, underline, strike;
        HFONT font;
        int limit;
        GridSelectionRect* join;
    };
    // Three rules run through the cases. The value mask matters only together with bit 0x001. Any
    // change of face, size or style (0x008 to 0x100) sets the supplied font to null. The limit and
    // join bits carry their own flag along, although 0x001 is not set.
    const struct {
        const char* what;
        uint32_t mask, values;
        Want want;
    } cases[] = {
        {"nothing", 0, 0xFFFFFFFF, {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 0, 0, 0, mine, 3, nullptr}},
        {"only the high mask bits",
         0xFFFF0000u,
         0xFFFFFFFF,
         {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 0, 0, 0, mine, 3, nullptr}},
        {"flags by the value mask",
         0x001,
         0x3,
         {0x12, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 0, 0, 0, mine, 3, nullptr}},
        {"background", 0x002, 0, {0x11, RGB(7, 7, 7), RGB(2, 2, 2), "Courier New", 80, 0, 0, 0, 0, mine, 3, nullptr}},
        {"text colour", 0x004, 0, {0x11, RGB(1, 1, 1), RGB(8, 8, 8), "Courier New", 80, 0, 0, 0, 0, mine, 3, nullptr}},
        {"face drops the supplied font",
         0x008,
         0,
         {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Arial", 80, 0, 0, 0, 0, nullptr, 3, nullptr}},
        {"size", 0x010, 0, {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 120, 0, 0, 0, 0, nullptr, 3, nullptr}},
        {"bold", 0x020, 0, {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 1, 0, 0, 0, nullptr, 3, nullptr}},
        {"italic", 0x040, 0, {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 1, 0, 0, nullptr, 3, nullptr}},
        {"underline", 0x080, 0, {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 0, 1, 0, nullptr, 3, nullptr}},
        {"strike-out",
         0x100,
         0,
         {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 0, 0, 1, nullptr, 3, nullptr}},
        {"supplied font alone",
         0x200,
         0,
         {0x11, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 0, 0, 0, theirs, 3, nullptr}},
        {"limit brings its flag",
         0x400,
         0,
         {0x11 | GRIDA_TEXT_LIMIT, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 0, 0, 0, mine, 9, nullptr}},
        {"join brings its flag",
         0x800,
         0,
         {0x11 | GRIDA_JOINED, RGB(7, 7, 7), RGB(8, 8, 8), "Courier New", 80, 0, 0, 0, 0, mine, 3, &join}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so results do not add up from one mask to the next.
        GridCellAttr t = base;
        GRIDTBLModifyAttrStruct(&t, &source, c.mask, c.values);
        EXPECT_EQ(t.flags, c.want.flags);
        EXPECT_EQ(t.text_colour, c.want.text);
        EXPECT_EQ(t.back_colour, c.want.back);
        EXPECT_STREQ(t.face, c.want.face);
        EXPECT_EQ(t.size, c.want.size);
        EXPECT_EQ(t.bold, c.want.bold);
        EXPECT_EQ(t.italic, c.want.italic);
        EXPECT_EQ(t.underline, c.want.underline);
        EXPECT_EQ(t.strike_out, c.want.strike);
        EXPECT_EQ(t.font, c.want.font);
        EXPECT_EQ(t.text_limit, c.want.limit);
        EXPECT_EQ(t.join, c.want.join);
    }
    // A source without the limit and join flags clears them.
    GridCellAttr limited = base;
    // The reverse direction: the target has both flags and the source has neither. Mask 0xC00 is
    // the limit bit 0x400 plus the join bit 0x800, and the merge must take the flags away as well
    // as reset the two fields.
    limited.flags |= GRIDA_TEXT_LIMIT | GRIDA_JOINED;
    limited.join = &join;
    GridCellAttr none{};
    GRIDTBLModifyAttrStruct(&limited, &none, 0xC00, 0);
    EXPECT_EQ(limited.flags, 0x11u);
    EXPECT_EQ(limited.text_limit, 0);
    EXPECT_EQ(limited.join, nullptr);
}

// One scenario of the table: the flags go into the creation parameters, and check then runs on the
// finished grid. It also receives the host, because some scenarios pump messages or read the
// notification log.
struct CellStepCase {
    const char* what;
    uint32_t flags;
    std::function<void(GridHost& host, HWND grid)> check;
};

// Returns a std::string so that the text outlives the local buffer. Texts longer than 63
// characters would be cut.
std::string cell_text(HWND grid, int row, int column) {
    char buffer[64];
    return GRIDTBLGetText(grid, row, column, buffer, 64);
}

// The scenarios do not depend on each other's order, since the test at the end creates a new host
// and grid for each one.
const CellStepCase kCellSteps[] = {
    {"a text set on a missing cell takes the default attribute by reference", 0,
     [](GridHost&, HWND grid) {
         // The text creates the cell, and the cell refers to the default attribute without copying
         // it. That is why a default changed afterwards still reaches it.
         GRIDTBLSetText(grid, 2, 2, "t");
         GridCellAttr d{};
         GRIDTBLGetCellAttr(grid, &d);
         d.back_colour = RGB(9, 8, 7);
         d.face = "Arial";
         GRIDTBLSetCellAttr(grid, &d);
         GridCellAttr a{};
         GRIDTBLGetAttr(grid, 2, 2, &a);
         EXPECT_EQ(a.back_colour, RGB(9, 8, 7));
         EXPECT_STREQ(a.face, "Arial");
         GRIDTBLGetCellAttr(grid, &a);
         EXPECT_EQ(a.back_colour, RGB(9, 8, 7));
     }},
    {"a text set on a missing label cell takes the label attribute", GRIDF_COLUMN_LETTERS,
     [](GridHost&, HWND grid) {
         // Row 0 is a label row, so the new cell is tied to the label default, and a later change
         // of that default shows in the cell.
         GRIDTBLSetText(grid, 0, 2, "head");
         EXPECT_EQ(cell_text(grid, 0, 2), "head");
         GridCellAttr l{};
         GRIDTBLGetLabelAttr(grid, &l);
         l.text_colour = RGB(5, 5, 5);
         GRIDTBLSetLabelAttr(grid, &l);
         GridCellAttr a{};
         GRIDTBLGetAttr(grid, 0, 2, &a);
         EXPECT_EQ(a.text_colour, RGB(5, 5, 5));
         EXPECT_EQ(a.flags, 0x1081u);
     }},
    {"negative cells store nothing and read as virtual cells", GRIDF_COLUMN_LETTERS,
     [](GridHost&, HWND grid) {
         GRIDTBLSetText(grid, -1, 2, "no");
         GRIDTBLSetText(grid, 2, -1, "no");
         GridCellAttr a{};
         a.back_colour = RGB(1, 2, 3);
         GRIDTBLSetAttr(grid, -2, 2, &a);
         EXPECT_EQ(GRIDTBLGetTextLength(grid, 2, -1), 0);
         // A row below zero still counts as lying in the label rows, so column 2 reads its
         // generated letter B and the label flags, as if the writes above had never been made.
         EXPECT_EQ(cell_text(grid, -1, 2), "B");
         GRIDTBLGetAttr(grid, -2, 2, &a);
         EXPECT_EQ(a.flags, 0x1081u);
     }},
    {"texts of size 0 and 1", 0,
     [](GridHost&, HWND grid) {
         GRIDTBLSetText(grid, 1, 1, "abc");
         // The array has no terminator, so the first check compares a single character and does
         // not treat it as a string.
         char buffer[4] = {'x', 'x', 'x', 'x'};
         GRIDTBLGetText(grid, 1, 1, buffer, 0);
         EXPECT_EQ(buffer[0], 'x');
         GRIDTBLGetText(grid, 1, 1, buffer, 1);
         EXPECT_EQ(buffer[0], '\0');
         GRIDTBLGetText(grid, 1, 1, buffer, 3);
         EXPECT_STREQ(buffer, "ab");
         EXPECT_EQ(GRIDTBLGetTextLength(grid, 1, 1), 3);
     }},
    {"a rectangle of text is not clamped to the data cells", 0,
     [](GridHost&, HWND grid) {
         const GridSelectionRect r{0, 0, 1, 1};
         // Unlike the attribute calls on rectangles, this one also writes the label cells, the
         // corner included. The cells it creates there take the label default.
         GRIDTBLSetRectText(grid, &r, "r");
         EXPECT_EQ(cell_text(grid, 0, 0), "r");
         EXPECT_EQ(cell_text(grid, 0, 1), "r");
         EXPECT_EQ(cell_text(grid, 1, 0), "r");
         EXPECT_EQ(cell_text(grid, 1, 1), "r");
         GridCellAttr a{};
         GRIDTBLGetAttr(grid, 0, 1, &a);
         EXPECT_EQ(a.flags, 0x1081u);
     }},
    {"a rectangle of attributes starts at the data cells and keeps texts", GRIDF_ROW_NUMBERS,
     [](GridHost&, HWND grid) {
         GRIDTBLSetText(grid, 2, 2, "kept");
         GridCellAttr a{};
         a.back_colour = RGB(4, 4, 4);
         const GridSelectionRect r{0, 0, 2, 2};
         // The rectangle begins at 0,0 but is cut to the first data cell, so only rows and columns
         // 1 to 2 change. Row 2 keeps its number in the label column.
         GRIDTBLSetRectAttr(grid, &r, &a);
         GridCellAttr got{};
         GRIDTBLGetAttr(grid, 2, 0, &got);
         EXPECT_EQ(got.flags, 0x1081u);
         GRIDTBLGetAttr(grid, 0, 1, &got);
         EXPECT_EQ(got.flags, 0x1081u);
         GRIDTBLGetAttr(grid, 1, 1, &got);
         EXPECT_EQ(got.back_colour, RGB(4, 4, 4));
         GRIDTBLGetAttr(grid, 2, 2, &got);
         EXPECT_EQ(got.back_colour, RGB(4, 4, 4));
         EXPECT_EQ(cell_text(grid, 2, 2), "kept");
         EXPECT_EQ(cell_text(grid, 2, 0), "2");
     }},
    {"modifying a rectangle merges into each cell's own attribute", 0,
     [](GridHost&, HWND grid) {
         GridCellAttr a{};
         GRIDTBLGetCellAttr(grid, &a);
         a.text_colour = RGB(50, 0, 0);
         GRIDTBLSetAttr(grid, 1, 1, &a);
         GridCellAttr source{};
         source.back_colour = RGB(0, 0, 60);
         // Columns 0 to 2 of rows 0 to 1. After the label cells are left out, only 1,1 and 1,2
         // remain: one with its own text colour, one on the default.
         const GridSelectionRect r{0, 0, 2, 1};
         GRIDTBLModifyRectAttr(grid, &r, &source, GRIDM_BACK_COLOUR, 0);
         GridCellAttr got{};
         GRIDTBLGetAttr(grid, 1, 1, &got);
         EXPECT_EQ(got.text_colour, RGB(50, 0, 0));
         EXPECT_EQ(got.back_colour, RGB(0, 0, 60));
         GRIDTBLGetAttr(grid, 1, 2, &got);
         EXPECT_EQ(got.text_colour, 0u);
         EXPECT_EQ(got.back_colour, RGB(0, 0, 60));
         EXPECT_EQ(got.flags, 0x1080u);
         GRIDTBLGetAttr(grid, 0, 1, &got);
         EXPECT_EQ(got.back_colour, GetSysColor(COLOR_BTNFACE));
         // One cell through GRIDTBLModifyAttr.
         source.text_colour = RGB(0, 70, 0);
         // The source still carries the blue background, but the mask names the text colour alone.
         GRIDTBLModifyAttr(grid, 1, 2, &source, GRIDM_TEXT_COLOUR, 0);
         GRIDTBLGetAttr(grid, 1, 2, &got);
         EXPECT_EQ(got.text_colour, RGB(0, 70, 0));
         EXPECT_EQ(got.back_colour, RGB(0, 0, 60));
     }},
    {"selection attributes go over every selected rectangle", 0,
     [](GridHost&, HWND grid) {
         GridCellAttr a{};
         a.back_colour = RGB(6, 6, 6);
         // Nothing is selected yet, so both calls report 0. The same calls return non-zero once
         // there are rectangles to work on.
         EXPECT_EQ(GRIDTBLSetSelAttr(grid, &a), 0);
         EXPECT_EQ(GRIDTBLModifySelAttr(grid, &a, GRIDM_BACK_COLOUR, 0), 0);
         const GridSelectionRect one{1, 1, 1, 1};
         // Columns 3 to 4 of row 3, apart from the first rectangle, so that cell 2,2 between them
         // can show that the area in the middle is not touched.
         const GridSelectionRect two{3, 3, 4, 3};
         GRIDTBLSetSelection(grid, &one);
         GRIDTBLAddSelection(grid, &two);
         EXPECT_NE(GRIDTBLSetSelAttr(grid, &a), 0);
         GridCellAttr got{};
         for (auto [row, column] : {std::pair{1, 1}, {3, 3}, {3, 4}}) {
             GRIDTBLGetAttr(grid, row, column, &got);
             EXPECT_EQ(got.back_colour, RGB(6, 6, 6)) << row << "," << column;
         }
         GRIDTBLGetAttr(grid, 2, 2, &got);
         EXPECT_EQ(got.back_colour, 0xE0E0E0u);
         a.text_colour = RGB(0, 0, 9);
         EXPECT_NE(GRIDTBLModifySelAttr(grid, &a, GRIDM_TEXT_COLOUR, 0), 0);
         GRIDTBLGetAttr(grid, 3, 4, &got);
         EXPECT_EQ(got.text_colour, RGB(0, 0, 9));
         EXPECT_EQ(got.back_colour, RGB(6, 6, 6));
     }},
    {"a join marks every cell with its own copy of the rectangle; removing clears it", 0,
     [](GridHost&, HWND grid) {
         GridSelectionRect join{2, 2, 3, 4};
         EXPECT_EQ(GRIDTBLAddJoin(grid, &join), 0);
         join = GridSelectionRect{9, 9, 9, 9};  // the caller's record is not kept
         GridCellAttr a{};
         GridCellAttr b{};
         // Two different cells of the join are read, and each must report the whole rectangle and
         // not just its own position.
         GRIDTBLGetAttr(grid, 2, 2, &a);
         GRIDTBLGetAttr(grid, 4, 3, &b);
         ASSERT_NE(a.join, nullptr);
         ASSERT_NE(b.join, nullptr);
         EXPECT_NE(a.flags & GRIDA_JOINED, 0u);
         EXPECT_EQ(a.join->left, 2);
         EXPECT_EQ(a.join->bottom, 4);
         EXPECT_EQ(b.join->right, 3);
         const GridSelectionRect whole{2, 2, 3, 4};
         EXPECT_EQ(GRIDTBLRemoveJoin(grid, &whole), 0);
         GRIDTBLGetAttr(grid, 3, 3, &a);
         EXPECT_EQ(a.flags & GRIDA_JOINED, 0u);
         EXPECT_EQ(a.join, nullptr);
     }},
    {"text limits", 0,
     [](GridHost&, HWND grid) {
         EXPECT_EQ(GRIDTBLGetTextLimit(grid, 1, 1), 0);
         GRIDTBLSetText(grid, 1, 1, "keep");
         GRIDTBLSetTextLimit(grid, 1, 1, 70000);  // 16 bits
         // Only the low 16 bits are kept: 70000 - 65536 is 4464.
         EXPECT_EQ(GRIDTBLGetTextLimit(grid, 1, 1), 70000 & 0xFFFF);
         EXPECT_EQ(cell_text(grid, 1, 1), "keep");
         GridCellAttr a{};
         GRIDTBLGetAttr(grid, 1, 1, &a);
         EXPECT_NE(a.flags & GRIDA_TEXT_LIMIT, 0u);
     }},
    {"every writer ends an open edit without storing", GRIDF_EDIT,
     [](GridHost& host, HWND grid) {
         // The writers aim at cell 5,5 or at the defaults, the row or the whole grid, while the
         // edit is open on 2,2. The edit must therefore end on any write, not just on one to the
         // edited cell. Writing back an unchanged default counts too.
         const std::function<void()> writers[] = {
             [&] { GRIDTBLSetText(grid, 5, 5, "w"); },
             [&] { GRIDTBLSetTextPrim(grid, 5, 5, "w"); },
             [&] { GridCellAttr a{}; GRIDTBLSetAttr(grid, 5, 5, &a); },
             [&] { GridCellAttr a{}; GRIDTBLModifyAttr(grid, 5, 5, &a, 2, 0); },
             [&] { GridCellAttr a{}; GRIDTBLGetCellAttr(grid, &a); GRIDTBLSetCellAttr(grid, &a); },
             [&] { GridCellAttr a{}; GRIDTBLGetLabelAttr(grid, &a); GRIDTBLSetLabelAttr(grid, &a); },
             [&] { const GridSelectionRect r{5, 5, 5, 5}; GRIDTBLSetRectText(grid, &r, "w"); },
             [&] { GRIDTBLSetTextLimit(grid, 5, 5, 3); },
             [&] { const GridSelectionRect r{5, 5, 6, 6}; GRIDTBLAddJoin(grid, &r); },
             [&] { GRIDTBLSetRowText(grid, 5, "a|b", '|', '\n'); },
             [&] { GRIDTBLClear(grid); },
         };
         int n = 0;
         for (const auto& write : writers) {
             SCOPED_TRACE(n++);
             ASSERT_NE(GRIDTBLStartEdit(grid, 2, 2, "x"), 0);
             host.pump();
             // Gives the edit a text that differs from the cell, so that a store on closing would
             // show up in the final check.
             SetWindowTextA(GRIDTBLGetEditHandle(grid), "typed");
             // Cleared just before the write, so notes left from opening the edit cannot be
             // mistaken for a store.
             host.clear_logs();
             write();
             host.pump();
             EXPECT_EQ(GRIDTBLInEdit(grid), 0);
             EXPECT_TRUE(host.notes_of(GRIDN_STORETEXT).empty());
             EXPECT_NE(cell_text(grid, 2, 2), "typed");
         }
     }},
    {"row texts start at the first data column and stop at the last column", 0,
     [](GridHost&, HWND grid) {
         // With two label columns the data begins at column 2. Of four fields only three fit up to
         // column 4, and the fourth is dropped without adding a column.
         GRIDTBLSetLabelColumns(grid, 2);
         GRIDTBLSetColumns(grid, 4);
         GRIDTBLSetRowText(grid, 3, "a|b|c|d", '|', '~');
         EXPECT_EQ(cell_text(grid, 3, 1), "");
         EXPECT_EQ(cell_text(grid, 3, 2), "a");
         EXPECT_EQ(cell_text(grid, 3, 3), "b");
         EXPECT_EQ(cell_text(grid, 3, 4), "c");
         EXPECT_EQ(cell_text(grid, 3, 5), "");
         GRIDTBLSetRowText(grid, 3, "x~y", '|', '~');
         EXPECT_EQ(cell_text(grid, 3, 2), "x\r\ny");
         EXPECT_EQ(cell_text(grid, 3, 3), "b");
         char buffer[32];
         GRIDTBLGetRowText(grid, 3, buffer, 32, '|', '~');
         EXPECT_STREQ(buffer, "x~y|b|c|");
         // Columns 1 to the count, plus one separator each.
         EXPECT_EQ(GRIDTBLGetRowTextLength(grid, 3), 4 + 1 + 1 + 4);
     }},
    {"a stored text fits a row that follows its texts", GRIDF_FIT_ROWS,
     [](GridHost&, HWND grid) {
         GridCellAttr a{};
         GRIDTBLGetCellAttr(grid, &a);
         // The attribute goes in before the text, so the three lines are already measured as
         // separate lines when the row is fitted.
         a.flags |= GRIDA_MULTILINE;
         GRIDTBLSetAttr(grid, 2, 2, &a);
         GRIDTBLSetText(grid, 2, 2, "one\r\ntwo\r\nthree");
         const int tall = GRIDTBLGetRowTextHeight(grid, 2, -1);
         EXPECT_GT(tall, 20);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), tall);
         // Neither the primitive text call nor the attribute call fits the row, so it stays at 20
         // even with three lines in it.
         GRIDTBLSetTextPrim(grid, 3, 2, "one\r\ntwo\r\nthree");
         GRIDTBLSetAttr(grid, 3, 2, &a);
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 20);
         // The row text call does fit the row, and it measures the whole row: the height comes
         // from column 2, although only column 1 was written.
         GRIDTBLSetRowText(grid, 3, "b", '|', '\n');  // column 1 only
         EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), tall);
     }},
    {"clearing drops texts, attributes and joins and keeps both defaults", GRIDF_COLUMN_NUMBERS,
     [](GridHost&, HWND grid) {
         GRIDTBLSetText(grid, 0, 2, "own label");
         GRIDTBLClear(grid);
         // Once the stored label is gone, the generated column number shows again.
         EXPECT_EQ(cell_text(grid, 0, 2), "2");
         GridCellAttr a{};
         GRIDTBLGetCellAttr(grid, &a);
         EXPECT_EQ(a.flags, 0x1080u);
         EXPECT_STREQ(a.face, "MS Sans Serif");
     }},
    {"a rectangle of mixed attributes merges each run into its own attribute", 0,
     [](GridHost&, HWND grid) {
         GridCellAttr x{};
         GRIDTBLGetCellAttr(grid, &x);
         x.text_colour = RGB(10, 0, 0);
         GridCellAttr y = x;
         y.text_colour = RGB(0, 20, 0);
         // The first four columns hold x, y, x, x and the fifth is still on the default. The
         // attribute x returns after y, so a merge that remembers only the previous cell has to
         // pick up the right one again.
         GRIDTBLSetAttr(grid, 1, 1, &x);
         GRIDTBLSetAttr(grid, 1, 2, &y);
         GRIDTBLSetAttr(grid, 1, 3, &x);
         GRIDTBLSetAttr(grid, 1, 4, &x);
         GridCellAttr source{};
         source.flags = 0x2;
         const GridSelectionRect r{1, 1, 5, 1};
         // Only the two lowest flag bits are replaced, turning 0x1080 into 0x1082 in each column,
         // while the different text colours have to survive.
         GRIDTBLModifyRectAttr(grid, &r, &source, GRIDM_FLAGS, 0x3);
         const COLORREF want[] = {RGB(10, 0, 0), RGB(0, 20, 0), RGB(10, 0, 0), RGB(10, 0, 0), 0};
         for (int column = 1; column <= 5; ++column) {
             GridCellAttr got{};
             GRIDTBLGetAttr(grid, 1, column, &got);
             EXPECT_EQ(got.text_colour, want[column - 1]) << column;
             EXPECT_EQ(got.flags, 0x1082u) << column;
         }
     }},
    {"a text set without redraw leaves the cell unpainted", 0,
     [](GridHost& host, HWND grid) {
         // Creation leaves painting to do. Pumping it away first means that any update area found
         // later comes from the text calls.
         host.pump();
         RECT cell{};
         GRIDTBLGetCellRect(grid, 2, 2, &cell);
         GRIDTBLSetTextPrimRedraw(grid, 2, 2, "quiet", 0);
         RECT pending{};
         // The new text is stored and readable, yet no part of the window is marked for painting.
         EXPECT_FALSE(GetUpdateRect(grid, &pending, FALSE));
         EXPECT_EQ(cell_text(grid, 2, 2), "quiet");
         GRIDTBLSetTextPrimRedraw(grid, 2, 2, "loud", 1);
         ASSERT_TRUE(GetUpdateRect(grid, &pending, FALSE));
         // With redraw requested, the pending area is exactly the one cell, so neighbouring cells
         // are not repainted.
         EXPECT_EQ(pending.left, cell.left);
         EXPECT_EQ(pending.top, cell.top);
         EXPECT_EQ(pending.right, cell.right);
         EXPECT_EQ(pending.bottom, cell.bottom);
     }},
};

// Runs the table with a local host for each scenario, because the flags must be set before the
// window is created. The fixture's own host stays without a window here.
TEST_F(GridCells, EachCellStepThroughTheExports) {
    for (const CellStepCase& c : kCellSteps) {
        SCOPED_TRACE(c.what);
        GridHost h;
        h.params.flags = c.flags;
        HWND grid = h.create();
        ASSERT_NE(grid, nullptr);
        // A failed ASSERT inside a check returns from that check only, so the loop goes on with
        // the remaining scenarios.
        c.check(h, grid);
    }
}

}  // namespace
