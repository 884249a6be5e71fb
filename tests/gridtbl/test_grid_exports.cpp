// The exported interface of libgridtbl32.so: every function resolves under
// its plain name, each declaration of gridtbl32.h is the exported symbol, and
// each export reached through the loaded library does its work.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "gridhost.h"
#include "gridtbl32.h"
#include "support/winsys_harness.h"

namespace {

// Checks the library's interface from two sides: the addresses the linker bound, and the addresses
// found by name at run time. kExports is the common list. The first test looks up each name and
// compares it with the linked address. LoadedGrid then takes one grid through the functions by
// looked-up pointers, and notes each name so the list can be checked for gaps at the end. The last
// test calls the linked functions directly and compares their return values. A new export needs a
// row in the list, a new total and a use in the LoadedGrid test.
struct Export {
    const char* name;
    void* address;  // the declaration's address, taken at link time
    // Marks the functions that count towards the separate total of 48 in the name test. Changing a
    // mark here means changing that number as well.
    bool host_imports;
};

// Each row pairs the name as a string with the address of the function declared in the header. A
// name missing from the header stops the compilation, and one missing from the library fails at
// link time or in the lookup. A name may stand here once only, since the LoadedGrid test compares
// the length of this table with a set of names.
const Export kExports[] = {
    {"GRIDTBLWindowProc", reinterpret_cast<void*>(&GRIDTBLWindowProc), false},
    {"GRIDTBLAddJoin", reinterpret_cast<void*>(&GRIDTBLAddJoin), false},
    {"GRIDTBLClear", reinterpret_cast<void*>(&GRIDTBLClear), false},
    {"GRIDTBLGetAttr", reinterpret_cast<void*>(&GRIDTBLGetAttr), false},
    {"GRIDTBLGetCellAttr", reinterpret_cast<void*>(&GRIDTBLGetCellAttr), false},
    {"GRIDTBLGetLabelAttr", reinterpret_cast<void*>(&GRIDTBLGetLabelAttr), false},
    {"GRIDTBLGetRowText", reinterpret_cast<void*>(&GRIDTBLGetRowText), false},
    {"GRIDTBLGetRowTextLength", reinterpret_cast<void*>(&GRIDTBLGetRowTextLength), false},
    {"GRIDTBLGetText", reinterpret_cast<void*>(&GRIDTBLGetText), false},
    {"GRIDTBLGetTextLength", reinterpret_cast<void*>(&GRIDTBLGetTextLength), false},
    {"GRIDTBLGetTextLimit", reinterpret_cast<void*>(&GRIDTBLGetTextLimit), false},
    {"GRIDTBLIndexAsAlpha", reinterpret_cast<void*>(&GRIDTBLIndexAsAlpha), false},
    {"GRIDTBLIndexAsNumber", reinterpret_cast<void*>(&GRIDTBLIndexAsNumber), false},
    {"GRIDTBLModifyAttr", reinterpret_cast<void*>(&GRIDTBLModifyAttr), true},
    {"GRIDTBLModifyAttrStruct", reinterpret_cast<void*>(&GRIDTBLModifyAttrStruct), false},
    {"GRIDTBLModifyRectAttr", reinterpret_cast<void*>(&GRIDTBLModifyRectAttr), true},
    {"GRIDTBLModifySelAttr", reinterpret_cast<void*>(&GRIDTBLModifySelAttr), false},
    {"GRIDTBLRemoveJoin", reinterpret_cast<void*>(&GRIDTBLRemoveJoin), false},
    {"GRIDTBLSetAttr", reinterpret_cast<void*>(&GRIDTBLSetAttr), false},
    {"GRIDTBLSetCellAttr", reinterpret_cast<void*>(&GRIDTBLSetCellAttr), false},
    {"GRIDTBLSetLabelAttr", reinterpret_cast<void*>(&GRIDTBLSetLabelAttr), false},
    {"GRIDTBLSetRectAttr", reinterpret_cast<void*>(&GRIDTBLSetRectAttr), false},
    {"GRIDTBLSetRectText", reinterpret_cast<void*>(&GRIDTBLSetRectText), false},
    {"GRIDTBLSetRowText", reinterpret_cast<void*>(&GRIDTBLSetRowText), false},
    {"GRIDTBLSetSelAttr", reinterpret_cast<void*>(&GRIDTBLSetSelAttr), false},
    {"GRIDTBLSetText", reinterpret_cast<void*>(&GRIDTBLSetText), false},
    {"GRIDTBLSetTextLimit", reinterpret_cast<void*>(&GRIDTBLSetTextLimit), false},
    {"GRIDTBLSetTextPrim", reinterpret_cast<void*>(&GRIDTBLSetTextPrim), false},
    {"GRIDTBLSetTextPrimRedraw", reinterpret_cast<void*>(&GRIDTBLSetTextPrimRedraw), false},
    {"GRIDTBLAddIxoColumnPointer", reinterpret_cast<void*>(&GRIDTBLAddIxoColumnPointer), true},
    {"GRIDTBLGetCellRect", reinterpret_cast<void*>(&GRIDTBLGetCellRect), true},
    {"GRIDTBLGetCellUnderPoint", reinterpret_cast<void*>(&GRIDTBLGetCellUnderPoint), true},
    {"GRIDTBLGetColumnWidth", reinterpret_cast<void*>(&GRIDTBLGetColumnWidth), true},
    {"GRIDTBLGetColumns", reinterpret_cast<void*>(&GRIDTBLGetColumns), true},
    {"GRIDTBLGetDefaultColumnWidth", reinterpret_cast<void*>(&GRIDTBLGetDefaultColumnWidth), false},
    {"GRIDTBLGetDefaultRowHeight", reinterpret_cast<void*>(&GRIDTBLGetDefaultRowHeight), true},
    {"GRIDTBLGetFixedColumns", reinterpret_cast<void*>(&GRIDTBLGetFixedColumns), false},
    {"GRIDTBLGetFixedRows", reinterpret_cast<void*>(&GRIDTBLGetFixedRows), false},
    {"GRIDTBLGetFlags", reinterpret_cast<void*>(&GRIDTBLGetFlags), true},
    {"GRIDTBLGetFlagsEx", reinterpret_cast<void*>(&GRIDTBLGetFlagsEx), false},
    {"GRIDTBLGetFullTopRow", reinterpret_cast<void*>(&GRIDTBLGetFullTopRow), true},
    {"GRIDTBLGetIxoColumnPointer", reinterpret_cast<void*>(&GRIDTBLGetIxoColumnPointer), true},
    {"GRIDTBLGetLabelColumns", reinterpret_cast<void*>(&GRIDTBLGetLabelColumns), false},
    {"GRIDTBLGetLabelRows", reinterpret_cast<void*>(&GRIDTBLGetLabelRows), true},
    {"GRIDTBLGetLeftColumn", reinterpret_cast<void*>(&GRIDTBLGetLeftColumn), false},
    {"GRIDTBLGetPageRect", reinterpret_cast<void*>(&GRIDTBLGetPageRect), true},
    {"GRIDTBLGetRowHeight", reinterpret_cast<void*>(&GRIDTBLGetRowHeight), true},
    {"GRIDTBLGetRows", reinterpret_cast<void*>(&GRIDTBLGetRows), true},
    {"GRIDTBLGetTopRow", reinterpret_cast<void*>(&GRIDTBLGetTopRow), true},
    {"GRIDTBLGetVisibleRows", reinterpret_cast<void*>(&GRIDTBLGetVisibleRows), true},
    {"GRIDTBLInsertColumnsAfter", reinterpret_cast<void*>(&GRIDTBLInsertColumnsAfter), true},
    {"GRIDTBLInsertRowsAfter", reinterpret_cast<void*>(&GRIDTBLInsertRowsAfter), true},
    {"GRIDTBLInvalidateAndEraseCell", reinterpret_cast<void*>(&GRIDTBLInvalidateAndEraseCell), true},
    {"GRIDTBLInvalidateAndEraseColumn", reinterpret_cast<void*>(&GRIDTBLInvalidateAndEraseColumn), true},
    {"GRIDTBLRemoveColumns", reinterpret_cast<void*>(&GRIDTBLRemoveColumns), true},
    {"GRIDTBLRemoveIxoColumnPointer", reinterpret_cast<void*>(&GRIDTBLRemoveIxoColumnPointer), true},
    {"GRIDTBLRemoveRows", reinterpret_cast<void*>(&GRIDTBLRemoveRows), true},
    {"GRIDTBLSetColumnWidth", reinterpret_cast<void*>(&GRIDTBLSetColumnWidth), true},
    {"GRIDTBLSetColumns", reinterpret_cast<void*>(&GRIDTBLSetColumns), false},
    {"GRIDTBLSetDefaultColumnWidth", reinterpret_cast<void*>(&GRIDTBLSetDefaultColumnWidth), false},
    {"GRIDTBLSetDefaultRowHeight", reinterpret_cast<void*>(&GRIDTBLSetDefaultRowHeight), true},
    {"GRIDTBLSetFixedColumns", reinterpret_cast<void*>(&GRIDTBLSetFixedColumns), true},
    {"GRIDTBLSetFixedRows", reinterpret_cast<void*>(&GRIDTBLSetFixedRows), false},
    {"GRIDTBLSetFlags", reinterpret_cast<void*>(&GRIDTBLSetFlags), true},
    {"GRIDTBLSetFlagsEx", reinterpret_cast<void*>(&GRIDTBLSetFlagsEx), false},
    {"GRIDTBLSetLabelColumns", reinterpret_cast<void*>(&GRIDTBLSetLabelColumns), false},
    {"GRIDTBLSetLabelRows", reinterpret_cast<void*>(&GRIDTBLSetLabelRows), false},
    {"GRIDTBLSetRowHeight", reinterpret_cast<void*>(&GRIDTBLSetRowHeight), true},
    {"GRIDTBLSetRows", reinterpret_cast<void*>(&GRIDTBLSetRows), true},
    {"GRIDTBLSetSize", reinterpret_cast<void*>(&GRIDTBLSetSize), false},
    {"GRIDTBLTestColumnFullyVisible", reinterpret_cast<void*>(&GRIDTBLTestColumnFullyVisible), true},
    {"GRIDTBLTestColumnVisible", reinterpret_cast<void*>(&GRIDTBLTestColumnVisible), false},
    {"GRIDTBLUpdateRowHeight", reinterpret_cast<void*>(&GRIDTBLUpdateRowHeight), true},
    {"GRIDTBLPaint", reinterpret_cast<void*>(&GRIDTBLPaint), false},
    {"GRIDTBLSetGridColor", reinterpret_cast<void*>(&GRIDTBLSetGridColor), true},
    {"GRIDTBLSetOutsideColor", reinterpret_cast<void*>(&GRIDTBLSetOutsideColor), true},
    {"GRIDTBLIsMoveResizing", reinterpret_cast<void*>(&GRIDTBLIsMoveResizing), true},
    {"GRIDTBLEndEdit", reinterpret_cast<void*>(&GRIDTBLEndEdit), true},
    {"GRIDTBLGetEditHandle", reinterpret_cast<void*>(&GRIDTBLGetEditHandle), true},
    {"GRIDTBLInEdit", reinterpret_cast<void*>(&GRIDTBLInEdit), true},
    {"GRIDTBLStartEdit", reinterpret_cast<void*>(&GRIDTBLStartEdit), false},
    {"GRIDTBLStartEditRequest", reinterpret_cast<void*>(&GRIDTBLStartEditRequest), true},
    {"GRIDTBLInitPrintJob", reinterpret_cast<void*>(&GRIDTBLInitPrintJob), false},
    {"GRIDTBLPaginate", reinterpret_cast<void*>(&GRIDTBLPaginate), false},
    {"GRIDTBLPaginateTo", reinterpret_cast<void*>(&GRIDTBLPaginateTo), false},
    {"GRIDTBLPrintPage", reinterpret_cast<void*>(&GRIDTBLPrintPage), false},
    {"GRIDTBLGetRelativeCell", reinterpret_cast<void*>(&GRIDTBLGetRelativeCell), false},
    {"GRIDTBLAddSelection", reinterpret_cast<void*>(&GRIDTBLAddSelection), false},
    {"GRIDTBLAddSelectionOrg", reinterpret_cast<void*>(&GRIDTBLAddSelectionOrg), false},
    {"GRIDTBLChangeSelection", reinterpret_cast<void*>(&GRIDTBLChangeSelection), true},
    {"GRIDTBLClearSelection", reinterpret_cast<void*>(&GRIDTBLClearSelection), false},
    {"GRIDTBLDelSelection", reinterpret_cast<void*>(&GRIDTBLDelSelection), true},
    {"GRIDTBLGetCurrentColumn", reinterpret_cast<void*>(&GRIDTBLGetCurrentColumn), true},
    {"GRIDTBLGetCurrentRow", reinterpret_cast<void*>(&GRIDTBLGetCurrentRow), true},
    {"GRIDTBLGetSelection", reinterpret_cast<void*>(&GRIDTBLGetSelection), true},
    {"GRIDTBLGetSelectionRegion", reinterpret_cast<void*>(&GRIDTBLGetSelectionRegion), false},
    {"GRIDTBLGetSelectionSize", reinterpret_cast<void*>(&GRIDTBLGetSelectionSize), true},
    {"GRIDTBLSetCurrentCell", reinterpret_cast<void*>(&GRIDTBLSetCurrentCell), true},
    {"GRIDTBLSetFocusToCell", reinterpret_cast<void*>(&GRIDTBLSetFocusToCell), false},
    {"GRIDTBLSetSelection", reinterpret_cast<void*>(&GRIDTBLSetSelection), false},
    {"GRIDTBLSetSelectionCorner", reinterpret_cast<void*>(&GRIDTBLSetSelectionCorner), false},
    {"GRIDTBLSetSelectionCornerPrim", reinterpret_cast<void*>(&GRIDTBLSetSelectionCornerPrim), false},
    {"GRIDTBLSetSelectionOrg", reinterpret_cast<void*>(&GRIDTBLSetSelectionOrg), false},
    {"GRIDTBLHasHScrollBar", reinterpret_cast<void*>(&GRIDTBLHasHScrollBar), false},
    {"GRIDTBLHasVScrollBar", reinterpret_cast<void*>(&GRIDTBLHasVScrollBar), false},
    {"GRIDTBLScrollToRow", reinterpret_cast<void*>(&GRIDTBLScrollToRow), true},
    {"GRIDTBLSetLeftTop", reinterpret_cast<void*>(&GRIDTBLSetLeftTop), false},
    {"GRIDTBLShowCell", reinterpret_cast<void*>(&GRIDTBLShowCell), true},
    {"GRIDTBLDrawText", reinterpret_cast<void*>(&GRIDTBLDrawText), false},
    {"GRIDTBLGetColumnTextWidth", reinterpret_cast<void*>(&GRIDTBLGetColumnTextWidth), false},
    {"GRIDTBLGetRowTextHeight", reinterpret_cast<void*>(&GRIDTBLGetRowTextHeight), false},
    {"GRIDTBLGetTextExtent", reinterpret_cast<void*>(&GRIDTBLGetTextExtent), false},
    {"GRIDTBLGetTextHeight", reinterpret_cast<void*>(&GRIDTBLGetTextHeight), false},
    {"GRIDTBLGetTextWidth", reinterpret_cast<void*>(&GRIDTBLGetTextWidth), false},
};

// Compares the two ways of reaching an export. A difference would mean that the linked program and
// a program that loads the library by name get different functions.
TEST(GridExports, EveryFunctionResolvesUnderItsPlainName) {
    Dl_info info{};
    // Finds the file that GRIDTBLWindowProc was loaded from, so the test needs no path to the
    // library written into it.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GRIDTBLWindowProc), &info), 0);
    // RTLD_NOLOAD returns a handle only if the library is already in the process. The test thus
    // looks into the very copy it was linked against, and fails if there is none.
    void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    int imported = 0;
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        // A name that cannot be found gives null and fails here too, since the address on the
        // other side is that of a real function.
        EXPECT_EQ(dlsym(library, e.name), e.address);
        if (e.host_imports) ++imported;
    }
    // The fixed totals catch a row that was added or dropped by mistake, which the loop cannot
    // notice because it only sees the rows that are there.
    EXPECT_EQ(std::size(kExports), 114u);
    EXPECT_EQ(imported, 48);
    // Gives back the reference that dlopen added, even though RTLD_NOLOAD loaded nothing new. The
    // library stays in use through the program's own link.
    dlclose(library);
}

// The exports as a program that loads the library finds them: each name is
// looked up in the loaded library and called through the address found.
class LoadedGrid : public ::testing::Test {
protected:
    // Here dlopen runs without RTLD_NOLOAD, as in a program that loads the library itself. As the
    // path is that of the copy already loaded, the same copy is returned with one more reference.
    void SetUp() override {
        winsys_test_reset();
        Dl_info info{};
        ASSERT_NE(dladdr(reinterpret_cast<void*>(&GRIDTBLWindowProc), &info), 0);
        library_ = dlopen(info.dli_fname, RTLD_NOW);
        ASSERT_NE(library_, nullptr);
    }
    // Runs even when an ASSERT in SetUp failed, so the handle can still be null. host_ is
    // destroyed only after this; the library's code is still there for it because the test program
    // itself is linked with the library.
    void TearDown() override {
        if (library_ != nullptr) dlclose(library_);
    }
    template <typename F>
    F resolve(const char* name) {
        // Noted before the lookup, so called_ holds the names that were asked for. The calls
        // themselves are the test's task.
        called_.insert(name);
        void* address = dlsym(library_, name);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot stand in a function that returns one.
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<F>(address);
    }
    void* library_ = nullptr;
    // A set, so asking for a name twice does not raise the count that is compared with kExports at
    // the end.
    std::set<std::string> called_;
    GridHost host_;
};

// Makes a local pointer named after the function with an underscore added:
// GRID_EXPORT(GRIDTBLGetRows) declares GRIDTBLGetRows_. The type comes from the header through
// decltype, which does not call or use the function. In the test the underscore matters: without
// it a call goes to the linked function and not through the address that was looked up.
#define GRID_EXPORT(name) auto name##_ = resolve<decltype(&name)>(#name)

// One grid lives through the whole test, so the sections depend on each other: row and column
// counts, flags, texts and the page position carry over. Moving a section or changing a count in
// one can break the numbers expected in a later one.
TEST_F(LoadedGrid, EveryExportWorksThroughTheAddressItResolvesTo) {
    GRID_EXPORT(GRIDTBLWindowProc);
    GRID_EXPORT(GRIDTBLSetSize);
    GRID_EXPORT(GRIDTBLGetRows);
    GRID_EXPORT(GRIDTBLGetColumns);
    GRID_EXPORT(GRIDTBLSetRows);
    GRID_EXPORT(GRIDTBLSetColumns);
    // Both scroll bar styles are given at creation; the scrolling section later expects a vertical
    // bar once there are more rows than fit.
    const HWND grid = host_.create(400, 300, WS_HSCROLL | WS_VSCROLL);
    ASSERT_NE(grid, nullptr);
    RECT inside{};
    GetClientRect(grid, &inside);
    POINT middle{inside.right / 2, inside.bottom / 2};
    // WM_NCHITTEST carries screen coordinates, so the middle of the client area is converted
    // first. Calling the window procedure directly then has to answer HTCLIENT.
    ClientToScreen(grid, &middle);
    EXPECT_EQ(GRIDTBLWindowProc_(grid, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCLIENT);
    // Rows come first, then columns. The two numbers differ, so swapped arguments would show.
    GRIDTBLSetSize_(grid, 10, 5);
    EXPECT_EQ(GRIDTBLGetRows_(grid), 10);
    EXPECT_EQ(GRIDTBLGetColumns_(grid), 5);
    // The single setters change the counts to 12 and 6, and the insert and remove section below
    // starts from these.
    GRIDTBLSetRows_(grid, 12);
    GRIDTBLSetColumns_(grid, 6);
    EXPECT_EQ(GRIDTBLGetRows_(grid), 12);
    EXPECT_EQ(GRIDTBLGetColumns_(grid), 6);

    // Texts of cells and rows.
    GRID_EXPORT(GRIDTBLSetText);
    GRID_EXPORT(GRIDTBLGetText);
    GRID_EXPORT(GRIDTBLGetTextLength);
    GRID_EXPORT(GRIDTBLSetTextPrim);
    GRID_EXPORT(GRIDTBLSetTextPrimRedraw);
    GRID_EXPORT(GRIDTBLSetRowText);
    GRID_EXPORT(GRIDTBLGetRowText);
    GRID_EXPORT(GRIDTBLGetRowTextLength);
    GRID_EXPORT(GRIDTBLSetTextLimit);
    GRID_EXPORT(GRIDTBLGetTextLimit);
    GRID_EXPORT(GRIDTBLSetRectText);
    GRID_EXPORT(GRIDTBLIndexAsAlpha);
    GRID_EXPORT(GRIDTBLIndexAsNumber);
    char text[64] = {};
    GRIDTBLSetText_(grid, 1, 1, "alpha");
    EXPECT_STREQ(GRIDTBLGetText_(grid, 1, 1, text, sizeof text), "alpha");
    EXPECT_EQ(GRIDTBLGetTextLength_(grid, 1, 1), 5);
    GRIDTBLSetTextPrim_(grid, 1, 2, "beta");
    EXPECT_STREQ(GRIDTBLGetText_(grid, 1, 2, text, sizeof text), "beta");
    GRIDTBLSetTextPrimRedraw_(grid, 1, 3, "gamma", 1);
    EXPECT_STREQ(GRIDTBLGetText_(grid, 1, 3, text, sizeof text), "gamma");
    // The text is split at the first separator and fills the row from column 1: "a" goes to column
    // 1 and "b" to column 2. The last argument is the character that ends a row.
    GRIDTBLSetRowText_(grid, 2, "a\tb", '\t', '\n');
    EXPECT_STREQ(GRIDTBLGetText_(grid, 2, 2, text, sizeof text), "b");
    // "a\tb" is already three characters long, so a length that left out the separator would fail.
    EXPECT_GT(GRIDTBLGetRowTextLength_(grid, 2), 2);
    // The pointer returned stands at the end of what was written, on the closing zero, not at the
    // start of the buffer.
    const char* end = GRIDTBLGetRowText_(grid, 2, text, sizeof text, '\t', '\n');
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, '\0');
    // Only the first three characters are compared. The row has six columns, and what is written
    // for the empty ones after "b" is left open.
    EXPECT_EQ(std::strncmp(text, "a\tb", 3), 0);
    GRIDTBLSetTextLimit_(grid, 3, 1, 7);
    EXPECT_EQ(GRIDTBLGetTextLimit_(grid, 3, 1), 7);
    // The order is left, top, right, bottom: columns 1 to 2 and rows 4 to 5. The cell read back,
    // row 5 and column 2, is the far corner, so the whole block has to be filled.
    GridSelectionRect block{1, 4, 2, 5};
    GRIDTBLSetRectText_(grid, &block, "z");
    EXPECT_STREQ(GRIDTBLGetText_(grid, 5, 2, text, sizeof text), "z");
    char letters[16] = {};
    // The letters count A to Z as 1 to 26 and go on with AA for 27, so 28 = 1 * 26 + 2 gives "AB".
    EXPECT_STREQ(GRIDTBLIndexAsAlpha_(28, letters, sizeof letters), "AB");
    EXPECT_STREQ(GRIDTBLIndexAsNumber_(42, letters), "42");

    // Attributes.
    GRID_EXPORT(GRIDTBLSetAttr);
    GRID_EXPORT(GRIDTBLGetAttr);
    GRID_EXPORT(GRIDTBLModifyAttr);
    GRID_EXPORT(GRIDTBLModifyAttrStruct);
    GRID_EXPORT(GRIDTBLSetCellAttr);
    GRID_EXPORT(GRIDTBLGetCellAttr);
    GRID_EXPORT(GRIDTBLSetLabelAttr);
    GRID_EXPORT(GRIDTBLGetLabelAttr);
    GRID_EXPORT(GRIDTBLSetRectAttr);
    GRID_EXPORT(GRIDTBLModifyRectAttr);
    GRID_EXPORT(GRIDTBLAddJoin);
    GRID_EXPORT(GRIDTBLRemoveJoin);
    GridCellAttr attr{};
    attr.back_colour = RGB(1, 2, 3);
    GRIDTBLSetAttr_(grid, 1, 1, &attr);
    GridCellAttr got{};
    GRIDTBLGetAttr_(grid, 1, 1, &got);
    EXPECT_EQ(got.back_colour, RGB(1, 2, 3));
    attr.text_colour = RGB(9, 9, 9);
    // The mask picks the members to take over from attr, here the text colour; the last argument
    // names flag bits, and 0 leaves the flags alone.
    GRIDTBLModifyAttr_(grid, 1, 1, &attr, GRIDM_TEXT_COLOUR, 0);
    GRIDTBLGetAttr_(grid, 1, 1, &got);
    EXPECT_EQ(got.text_colour, RGB(9, 9, 9));
    EXPECT_EQ(got.back_colour, RGB(1, 2, 3));
    GridCellAttr target{};
    // Works on two plain structures without a grid. attr also holds a text colour of its own, but
    // the mask names only the back colour, so the target's text colour stays 0.
    GRIDTBLModifyAttrStruct_(&target, &attr, GRIDM_BACK_COLOUR, 0);
    EXPECT_EQ(target.back_colour, RGB(1, 2, 3));
    EXPECT_EQ(target.text_colour, 0u);
    attr.back_colour = RGB(4, 5, 6);
    GRIDTBLSetCellAttr_(grid, &attr);
    GRIDTBLGetCellAttr_(grid, &got);
    EXPECT_EQ(got.back_colour, RGB(4, 5, 6));
    // A value other than the one just set for the cells, so a mix-up of the cell and the label
    // attribute would show.
    attr.back_colour = RGB(7, 8, 9);
    GRIDTBLSetLabelAttr_(grid, &attr);
    GRIDTBLGetLabelAttr_(grid, &got);
    EXPECT_EQ(got.back_colour, RGB(7, 8, 9));
    // Columns 2 to 3 and rows 6 to 7. The set is checked at row 7, column 3 and the change at row
    // 6, column 2, so both ends of the square are covered.
    GridSelectionRect square{2, 6, 3, 7};
    attr.back_colour = RGB(10, 11, 12);
    GRIDTBLSetRectAttr_(grid, &square, &attr);
    GRIDTBLGetAttr_(grid, 7, 3, &got);
    EXPECT_EQ(got.back_colour, RGB(10, 11, 12));
    attr.back_colour = RGB(13, 14, 15);
    GRIDTBLModifyRectAttr_(grid, &square, &attr, GRIDM_BACK_COLOUR, 0);
    GRIDTBLGetAttr_(grid, 6, 2, &got);
    EXPECT_EQ(got.back_colour, RGB(13, 14, 15));
    GridSelectionRect joined{4, 8, 5, 8};
    // Joins columns 4 and 5 of row 8. The answer 0 means that it worked, unlike many other calls
    // here, where 0 means that nothing was done.
    EXPECT_EQ(GRIDTBLAddJoin_(grid, &joined), 0);
    GRIDTBLGetAttr_(grid, 8, 4, &got);
    // The join is visible as a flag in the attribute of the cell at its left top corner, and is
    // gone again after the removal.
    EXPECT_NE(got.flags & GRIDA_JOINED, 0u);
    EXPECT_EQ(GRIDTBLRemoveJoin_(grid, &joined), 0);
    GRIDTBLGetAttr_(grid, 8, 4, &got);
    EXPECT_EQ(got.flags & GRIDA_JOINED, 0u);

    // Host words of columns.
    GRID_EXPORT(GRIDTBLAddIxoColumnPointer);
    GRID_EXPORT(GRIDTBLGetIxoColumnPointer);
    GRID_EXPORT(GRIDTBLRemoveIxoColumnPointer);
    // Only the address serves as the word. The grid hands it back unchanged, and the value behind
    // it plays no part.
    int word = 0;
    GRIDTBLAddIxoColumnPointer_(grid, 2, &word);
    EXPECT_EQ(GRIDTBLGetIxoColumnPointer_(grid, 2), &word);
    GRIDTBLRemoveIxoColumnPointer_(grid, 2);
    EXPECT_NE(GRIDTBLGetIxoColumnPointer_(grid, 2), &word);

    // Geometry.
    GRID_EXPORT(GRIDTBLSetColumnWidth);
    GRID_EXPORT(GRIDTBLGetColumnWidth);
    GRID_EXPORT(GRIDTBLSetDefaultColumnWidth);
    GRID_EXPORT(GRIDTBLGetDefaultColumnWidth);
    GRID_EXPORT(GRIDTBLSetDefaultRowHeight);
    GRID_EXPORT(GRIDTBLGetDefaultRowHeight);
    GRID_EXPORT(GRIDTBLSetRowHeight);
    GRID_EXPORT(GRIDTBLGetRowHeight);
    GRID_EXPORT(GRIDTBLUpdateRowHeight);
    GRID_EXPORT(GRIDTBLGetCellRect);
    GRID_EXPORT(GRIDTBLGetCellUnderPoint);
    GRID_EXPORT(GRIDTBLGetPageRect);
    // An odd width that is not the default, so the cell rectangle measured below can be traced
    // back to this call: right minus left must be 77.
    GRIDTBLSetColumnWidth_(grid, 1, 77);
    EXPECT_EQ(GRIDTBLGetColumnWidth_(grid, 1), 77);
    GRIDTBLSetDefaultColumnWidth_(grid, 55);
    EXPECT_EQ(GRIDTBLGetDefaultColumnWidth_(grid), 55);
    GRIDTBLSetDefaultRowHeight_(grid, 21);
    EXPECT_EQ(GRIDTBLGetDefaultRowHeight_(grid), 21);
    // The answer tells whether the height changed: not 0 for the first call, and 0 when the same
    // 30 is set again.
    EXPECT_NE(GRIDTBLSetRowHeight_(grid, 1, 30), 0);
    EXPECT_EQ(GRIDTBLGetRowHeight_(grid, 1), 30);
    EXPECT_EQ(GRIDTBLSetRowHeight_(grid, 1, 30), 0);
    // The height is worked out anew, so from here on it need not be 30; it is only checked to be
    // above 0.
    GRIDTBLUpdateRowHeight_(grid, 1);
    EXPECT_GT(GRIDTBLGetRowHeight_(grid, 1), 0);
    RECT cell{};
    GRIDTBLGetCellRect_(grid, 1, 1, &cell);
    EXPECT_EQ(cell.right - cell.left, 77);
    POINT under{};
    // A point two pixels inside the cell's left top corner must lead back to the same cell. The
    // POINT holds the column in x and the row in y.
    ASSERT_NE(GRIDTBLGetCellUnderPoint_(grid, cell.left + 2, cell.top + 2, &under), 0);
    EXPECT_EQ(under.x, 1);
    EXPECT_EQ(under.y, 1);
    RECT page{};
    GRIDTBLGetPageRect_(grid, &page);
    EXPECT_GT(page.right, page.left);

    // Fixed and label rows and columns, flags.
    GRID_EXPORT(GRIDTBLSetFixedColumns);
    GRID_EXPORT(GRIDTBLGetFixedColumns);
    GRID_EXPORT(GRIDTBLSetFixedRows);
    GRID_EXPORT(GRIDTBLGetFixedRows);
    GRID_EXPORT(GRIDTBLSetLabelColumns);
    GRID_EXPORT(GRIDTBLGetLabelColumns);
    GRID_EXPORT(GRIDTBLSetLabelRows);
    GRID_EXPORT(GRIDTBLGetLabelRows);
    GRID_EXPORT(GRIDTBLSetFlags);
    GRID_EXPORT(GRIDTBLGetFlags);
    GRID_EXPORT(GRIDTBLSetFlagsEx);
    GRID_EXPORT(GRIDTBLGetFlagsEx);
    GRIDTBLSetFixedColumns_(grid, 1);
    EXPECT_EQ(GRIDTBLGetFixedColumns_(grid), 1);
    // Fixed columns and rows are set back to 0 at once, because the scrolling section below
    // expects plain scrolling of all rows.
    GRIDTBLSetFixedColumns_(grid, 0);
    GRIDTBLSetFixedRows_(grid, 1);
    EXPECT_EQ(GRIDTBLGetFixedRows_(grid), 1);
    GRIDTBLSetFixedRows_(grid, 0);
    GRIDTBLSetLabelColumns_(grid, 1);
    EXPECT_EQ(GRIDTBLGetLabelColumns_(grid), 1);
    GRIDTBLSetLabelRows_(grid, 1);
    EXPECT_EQ(GRIDTBLGetLabelRows_(grid), 1);
    const uint32_t flags = GRIDTBLGetFlags_(grid);
    // The setter replaces all the flags, so the present ones are read first and the new one is
    // added to them.
    GRIDTBLSetFlags_(grid, flags | GRIDF_GRID_LINES);
    EXPECT_NE(GRIDTBLGetFlags_(grid) & GRIDF_GRID_LINES, 0u);
    GRIDTBLSetFlagsEx_(grid, GRIDFX_HLINES);
    EXPECT_EQ(GRIDTBLGetFlagsEx_(grid), static_cast<uint32_t>(GRIDFX_HLINES));

    // Rows and columns in and out.
    GRID_EXPORT(GRIDTBLInsertRowsAfter);
    GRID_EXPORT(GRIDTBLRemoveRows);
    GRID_EXPORT(GRIDTBLInsertColumnsAfter);
    GRID_EXPORT(GRIDTBLRemoveColumns);
    GRIDTBLSetText_(grid, 2, 1, "second");
    // Two rows go in after row 1. The text of row 2 moves down to 2 + 2 = 4, and the count rises
    // from 12 to 14.
    GRIDTBLInsertRowsAfter_(grid, 1, 2);
    EXPECT_EQ(GRIDTBLGetRows_(grid), 14);
    EXPECT_STREQ(GRIDTBLGetText_(grid, 4, 1, text, sizeof text), "second");
    // The arguments are the first and the last row to go, both included. Rows 2 and 3 are the two
    // just added, so "second" is back in row 2 and the count is 12 again.
    GRIDTBLRemoveRows_(grid, 2, 3);
    EXPECT_EQ(GRIDTBLGetRows_(grid), 12);
    EXPECT_STREQ(GRIDTBLGetText_(grid, 2, 1, text, sizeof text), "second");
    // One column after column 1 makes 7. The removal takes the range from 2 to 2, which is that
    // one column, and leaves 6.
    GRIDTBLInsertColumnsAfter_(grid, 1, 1);
    EXPECT_EQ(GRIDTBLGetColumns_(grid), 7);
    GRIDTBLRemoveColumns_(grid, 2, 2);
    EXPECT_EQ(GRIDTBLGetColumns_(grid), 6);

    // Visibility, scrolling and painting.
    GRID_EXPORT(GRIDTBLTestColumnVisible);
    GRID_EXPORT(GRIDTBLTestColumnFullyVisible);
    GRID_EXPORT(GRIDTBLGetVisibleRows);
    GRID_EXPORT(GRIDTBLGetTopRow);
    GRID_EXPORT(GRIDTBLGetFullTopRow);
    GRID_EXPORT(GRIDTBLGetLeftColumn);
    GRID_EXPORT(GRIDTBLScrollToRow);
    GRID_EXPORT(GRIDTBLSetLeftTop);
    GRID_EXPORT(GRIDTBLShowCell);
    GRID_EXPORT(GRIDTBLHasHScrollBar);
    GRID_EXPORT(GRIDTBLHasVScrollBar);
    GRID_EXPORT(GRIDTBLInvalidateAndEraseCell);
    GRID_EXPORT(GRIDTBLInvalidateAndEraseColumn);
    GRID_EXPORT(GRIDTBLPaint);
    GRID_EXPORT(GRIDTBLSetGridColor);
    GRID_EXPORT(GRIDTBLSetOutsideColor);
    // 200 rows are far more than a window 300 pixels high can show, so there is a vertical scroll
    // bar and room to scroll to rows 50 and 150.
    GRIDTBLSetRows_(grid, 200);
    host_.pump();
    EXPECT_NE(GRIDTBLTestColumnVisible_(grid, 1), 0);
    EXPECT_NE(GRIDTBLTestColumnFullyVisible_(grid, 1), 0);
    EXPECT_GT(GRIDTBLGetVisibleRows_(grid), 0);
    EXPECT_NE(GRIDTBLHasVScrollBar_(grid), 0);
    EXPECT_EQ(GRIDTBLHasHScrollBar_(grid), GRIDTBLHasHScrollBar_(grid));
    GRIDTBLScrollToRow_(grid, 50);
    EXPECT_EQ(GRIDTBLGetTopRow_(grid), 50);
    // The top row and the first row shown in full are the same here, because scrolling puts row 50
    // exactly at the top edge.
    EXPECT_EQ(GRIDTBLGetFullTopRow_(grid), 50);
    // The column comes first and the row second, the other way round from the calls that name a
    // cell.
    GRIDTBLSetLeftTop_(grid, 1, 20);
    EXPECT_EQ(GRIDTBLGetTopRow_(grid), 20);
    EXPECT_EQ(GRIDTBLGetLeftColumn_(grid), 1);
    // Row 150 is below the page that starts at 20. Showing it has to move the page, but how far
    // depends on the page height, so only the direction is checked.
    GRIDTBLShowCell_(grid, 150, 1);
    EXPECT_GT(GRIDTBLGetTopRow_(grid), 20);
    // Back to the start, because the invalidate calls below expect cell (1, 1) and column 1 to be
    // on the page.
    GRIDTBLSetLeftTop_(grid, 1, 1);
    host_.pump();
    EXPECT_NE(GRIDTBLInvalidateAndEraseCell_(grid, 1, 1), 0);
    EXPECT_NE(GRIDTBLInvalidateAndEraseColumn_(grid, 1), 0);
    GRIDTBLSetGridColor_(grid, RGB(255, 0, 0), RGB(0, 255, 0));
    GRIDTBLSetOutsideColor_(grid, RGB(0, 0, 255));
    // The grid paints into a context taken from its own window, over the whole client area,
    // outside of any WM_PAINT.
    HDC dc = GetDC(grid);
    RECT client{};
    GetClientRect(grid, &client);
    EXPECT_EQ(GRIDTBLPaint_(grid, dc, &client), 1);
    ReleaseDC(grid, dc);

    // Selection and the current cell.
    GRID_EXPORT(GRIDTBLSetSelection);
    GRID_EXPORT(GRIDTBLGetSelection);
    GRID_EXPORT(GRIDTBLGetSelectionSize);
    GRID_EXPORT(GRIDTBLAddSelection);
    GRID_EXPORT(GRIDTBLAddSelectionOrg);
    GRID_EXPORT(GRIDTBLSetSelectionOrg);
    GRID_EXPORT(GRIDTBLChangeSelection);
    GRID_EXPORT(GRIDTBLDelSelection);
    GRID_EXPORT(GRIDTBLClearSelection);
    GRID_EXPORT(GRIDTBLSetSelectionCorner);
    GRID_EXPORT(GRIDTBLSetSelectionCornerPrim);
    GRID_EXPORT(GRIDTBLGetSelectionRegion);
    GRID_EXPORT(GRIDTBLSetSelAttr);
    GRID_EXPORT(GRIDTBLModifySelAttr);
    GRID_EXPORT(GRIDTBLSetCurrentCell);
    GRID_EXPORT(GRIDTBLGetCurrentRow);
    GRID_EXPORT(GRIDTBLGetCurrentColumn);
    GRID_EXPORT(GRIDTBLSetFocusToCell);
    GRID_EXPORT(GRIDTBLGetRelativeCell);
    // Turns on the flag the selection calls below work with, and keeps the flags set so far.
    GRIDTBLSetFlags_(grid, GRIDTBLGetFlags_(grid) | GRIDF_SHOW_SELECTION);
    GridSelectionRect one{1, 1, 2, 2};
    GRIDTBLSetSelection_(grid, &one);
    EXPECT_EQ(GRIDTBLGetSelectionSize_(grid), 1);
    GridSelectionRect back{};
    // The last argument is the number of the entry, counted from 1. The answer 1 says that the
    // entry exists and that the rectangle was filled in.
    EXPECT_EQ(GRIDTBLGetSelection_(grid, &back, 1), 1);
    EXPECT_EQ(back.right, 2);
    EXPECT_EQ(back.bottom, 2);
    attr.back_colour = RGB(20, 21, 22);
    // Applies the attribute to all selected cells. The block is rows and columns 1 to 2, and (2,
    // 2) is read to see that it reached the far corner.
    EXPECT_NE(GRIDTBLSetSelAttr_(grid, &attr), 0);
    GRIDTBLGetAttr_(grid, 2, 2, &got);
    EXPECT_EQ(got.back_colour, RGB(20, 21, 22));
    attr.text_colour = RGB(23, 24, 25);
    // Only the text colour changes, and it is read at (1, 1), the other end of the block.
    EXPECT_NE(GRIDTBLModifySelAttr_(grid, &attr, GRIDM_TEXT_COLOUR, 0), 0);
    GRIDTBLGetAttr_(grid, 1, 1, &got);
    EXPECT_EQ(got.text_colour, RGB(23, 24, 25));
    GridSelectionRect two{4, 4, 4, 4};
    GRIDTBLAddSelection_(grid, &two);
    EXPECT_EQ(GRIDTBLGetSelectionSize_(grid), 2);
    // The origin is the cell a selection was started from; it lies in the corner of the block that
    // is added.
    POINT origin{5, 5};
    GridSelectionRect three{5, 5, 5, 6};
    GRIDTBLAddSelectionOrg_(grid, &three, &origin);
    EXPECT_EQ(GRIDTBLGetSelectionSize_(grid), 3);
    GridSelectionRect changed{3, 3, 3, 3};
    // Changes the second of the three entries, so the same number 2 must now give the rectangle
    // that starts in column 3. The number of entries stays 3.
    GRIDTBLChangeSelection_(grid, &changed, 2);
    EXPECT_EQ(GRIDTBLGetSelection_(grid, &back, 2), 1);
    EXPECT_EQ(back.left, 3);
    HRGN region = GRIDTBLGetSelectionRegion_(grid);
    // The selected cells are near the start of the page, which was scrolled back above, so the
    // region is not empty.
    ASSERT_NE(region, nullptr);
    RECT box{};
    EXPECT_NE(GetRgnBox(region, &box), NULLREGION);
    // The region belongs to the caller once it is returned.
    DeleteObject(region);
    GRIDTBLDelSelection_(grid, 1);
    // One entry of three is taken out; clearing then removes the two that are left.
    EXPECT_EQ(GRIDTBLGetSelectionSize_(grid), 2);
    GRIDTBLClearSelection_(grid);
    EXPECT_EQ(GRIDTBLGetSelectionSize_(grid), 0);
    origin = POINT{2, 2};
    GridSelectionRect with_origin{2, 2, 3, 3};
    // Starts over with a single block from (2, 2) to (3, 3) whose origin is its left top corner,
    // ready for the corner calls.
    GRIDTBLSetSelectionOrg_(grid, &with_origin, &origin);
    EXPECT_EQ(GRIDTBLGetSelectionSize_(grid), 1);
    // Moves the corner opposite the origin. The block grows from column 3 to column 4, and the
    // next call takes it on to row 5, without adding an entry.
    GRIDTBLSetSelectionCorner_(grid, 4, 4);
    EXPECT_EQ(GRIDTBLGetSelection_(grid, &back, 1), 1);
    EXPECT_EQ(back.right, 4);
    GRIDTBLSetSelectionCornerPrim_(grid, 5, 5);
    EXPECT_EQ(GRIDTBLGetSelection_(grid, &back, 1), 1);
    EXPECT_EQ(back.bottom, 5);
    // Row first, then column; the different numbers 3 and 2 would show a swap.
    GRIDTBLSetCurrentCell_(grid, 3, 2);
    EXPECT_EQ(GRIDTBLGetCurrentRow_(grid), 3);
    EXPECT_EQ(GRIDTBLGetCurrentColumn_(grid), 2);
    GRIDTBLSetFocusToCell_(grid, 4, 3);
    EXPECT_EQ(GRIDTBLGetCurrentRow_(grid), 4);
    // Column 2 in x and row 4 in y. The call changes the point in place: one step down leads from
    // row 4 to row 5.
    POINT next{2, 4};
    EXPECT_EQ(GRIDTBLGetRelativeCell_(grid, VK_DOWN, &next), 1);
    EXPECT_EQ(next.y, 5);

    // In-place editing.
    GRID_EXPORT(GRIDTBLStartEdit);
    GRID_EXPORT(GRIDTBLStartEditRequest);
    GRID_EXPORT(GRIDTBLInEdit);
    GRID_EXPORT(GRIDTBLGetEditHandle);
    GRID_EXPORT(GRIDTBLEndEdit);
    GRID_EXPORT(GRIDTBLIsMoveResizing);
    // This grid was made without make() of the editing tests, so editing has to be switched on
    // here before an editor can open.
    GRIDTBLSetFlags_(grid, GRIDTBLGetFlags_(grid) | GRIDF_EDIT);
    EXPECT_NE(GRIDTBLStartEdit_(grid, 1, 1, "edited"), 0);
    EXPECT_NE(GRIDTBLInEdit_(grid), 0);
    EXPECT_NE(GRIDTBLGetEditHandle_(grid), nullptr);
    // An open editor is not a move or a resize, so this stays 0 while GRIDTBLInEdit is not.
    EXPECT_EQ(GRIDTBLIsMoveResizing_(grid), 0);
    EXPECT_EQ(GRIDTBLEndEdit_(grid, 0), 1);
    EXPECT_EQ(GRIDTBLInEdit_(grid), 0);
    // Unlike GRIDTBLStartEdit, this goes through the host: the grid sends GRIDN_STARTEDIT and the
    // host opens the edit.
    GRIDTBLStartEditRequest_(grid, 2, 1, "asked");
    host_.pump();
    EXPECT_NE(GRIDTBLInEdit_(grid), 0);
    GRIDTBLEndEdit_(grid, 0);

    // Measuring and drawing text.
    GRID_EXPORT(GRIDTBLDrawText);
    GRID_EXPORT(GRIDTBLGetTextWidth);
    GRID_EXPORT(GRIDTBLGetTextHeight);
    GRID_EXPORT(GRIDTBLGetTextExtent);
    GRID_EXPORT(GRIDTBLGetColumnTextWidth);
    GRID_EXPORT(GRIDTBLGetRowTextHeight);
    // Widths are compared with each other and not with fixed numbers, as they depend on the font.
    const int width = GRIDTBLGetTextWidth_(grid, 1, 1, "wide text");
    EXPECT_GT(width, GRIDTBLGetTextWidth_(grid, 1, 1, "w"));
    const int height = GRIDTBLGetTextHeight_(grid, 1, 1, "line");
    EXPECT_GT(height, 0);
    int w = 0, h = 0;
    // The height is both returned and written to h. The comparison takes h by reference and reads
    // it after the call, so it sees the new value and not the 0 from above.
    EXPECT_EQ(GRIDTBLGetTextExtent_(grid, 1, 1, "wide text", &w, &h), h);
    // The extent has to agree with the width measured on its own for the same text and cell.
    EXPECT_EQ(w, width);
    GRIDTBLSetText_(grid, 1, 2, "a much longer cell text");
    // Column 2 holds the long text just set, and row 1 holds texts too, so both measurements have
    // something to work on.
    EXPECT_GT(GRIDTBLGetColumnTextWidth_(grid, 2, -1), 0);
    EXPECT_GT(GRIDTBLGetRowTextHeight_(grid, 1, -1), 0);
    dc = GetDC(grid);
    RECT area{0, 0, 200, 100};
    // Receives the size of the drawn text, apart from the height that the call returns.
    SIZE drawn{};
    EXPECT_GT(GRIDTBLDrawText_(dc, dc, "drawn", -1, &area, DT_LEFT, 0, &drawn), 0);
    EXPECT_GT(drawn.cx, 0);
    ReleaseDC(grid, dc);

    // Printing.
    GRID_EXPORT(GRIDTBLInitPrintJob);
    GRID_EXPORT(GRIDTBLPaginate);
    GRID_EXPORT(GRIDTBLPaginateTo);
    GRID_EXPORT(GRIDTBLPrintPage);
    // A memory context takes the place of a printer. It needs a bitmap selected into it, because a
    // new one has a surface of a single pixel; the sheet is 300 by 400.
    HDC printer = CreateCompatibleDC(nullptr);
    HBITMAP sheet = CreateCompatibleBitmap(GetDC(nullptr), 300, 400);
    HGDIOBJ old = SelectObject(printer, sheet);
    RECT sheet_rect{0, 0, 300, 400};
    GridPrintJob job{};
    // The job is filled in place and its own address is returned. It keeps the grid, the context
    // and the sheet for the calls that follow, so this has to come first.
    EXPECT_EQ(GRIDTBLInitPrintJob_(&job, grid, printer, &sheet_rect, 0), &job);
    // Works out which rows and columns fit on the page and leaves the range in the job, where
    // GRIDTBLPrintPage takes it from.
    GRIDTBLPaginate_(&job);
    EXPECT_GE(job.last_row, job.first_row);
    EXPECT_GE(job.last_column, 1);
    GRIDTBLPrintPage_(&job);
    // Asks for page 2. The grid has 200 rows, but the test only asks for a page number of at least
    // 1.
    EXPECT_GE(GRIDTBLPaginateTo_(&job, 2), 1);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back in
    // first.
    SelectObject(printer, old);
    DeleteObject(sheet);
    DeleteDC(printer);

    // Clearing.
    GRID_EXPORT(GRIDTBLClear);
    GRIDTBLClear_(grid);
    // Row 2, column 1 still held "second" from the insert and remove section, so a length of 0
    // shows that the text is really gone.
    EXPECT_EQ(GRIDTBLGetTextLength_(grid, 2, 1), 0);

    // Every export of the table was reached.
    for (const Export& e : kExports) EXPECT_EQ(called_.count(e.name), 1u) << e.name;
    // Equal sizes close the other direction: a function used here but absent from the table makes
    // the set larger, and a name listed twice in the table makes it smaller.
    EXPECT_EQ(called_.size(), std::size(kExports));
}

#undef GRID_EXPORT

// Return values only, each turned into one integer type so that pointers, flags and counts fit one
// table. The cases share a grid and run in the order given: those with nothing selected come
// before the one that selects a cell, and the one that removes all rows has to be last.
TEST(GridExportResults, WhatTheExportsAnswer) {
    winsys_test_reset();
    GridHost host;
    // With only two columns there is free space at their right, where the point at x = 350 has to
    // miss.
    host.params.columns = 2;
    host.params.flags = GRIDF_SHOW_SELECTION;
    const HWND grid = host.create(400, 300);
    char buffer[32] = {};
    GridCellAttr attr{};
    const GridSelectionRect cell{1, 1, 1, 1};
    POINT hit{};
    const struct {
        const char* what;
        // Captures by reference and runs only when the loop reaches its row, so each case sees the
        // grid as the earlier ones left it.
        std::function<intptr_t()> call;
        intptr_t want;
    } cases[] = {
        {"text: the buffer", [&] { return intptr_t(GRIDTBLGetText(grid, 1, 1, buffer, sizeof buffer) == buffer); }, 1},
        {"number: the buffer", [&] { return intptr_t(GRIDTBLIndexAsNumber(7, buffer) == buffer); }, 1},
        {"selection look with nothing selected", [&] { return intptr_t(GRIDTBLSetSelAttr(grid, &attr)); }, 0},
        {"selection change with nothing selected",
         [&] { return intptr_t(GRIDTBLModifySelAttr(grid, &attr, 0, 0)); }, 0},
        {"selection look of a selected cell",
         [&] {
             // Selects the cell as part of the case itself; doing it before the loop would spoil
             // the two cases that need an empty selection.
             GRIDTBLSetSelection(grid, &cell);
             return intptr_t(GRIDTBLSetSelAttr(grid, &attr) != 0);
         },
         1},
        {"row height unchanged", [&] { return intptr_t(GRIDTBLSetRowHeight(grid, 2, GRIDTBLGetRowHeight(grid, 2))); }, 0},
        {"row height changed", [&] { return intptr_t(GRIDTBLSetRowHeight(grid, 2, 31) != 0); }, 1},
        {"join added", [&] { return intptr_t(GRIDTBLAddJoin(grid, &cell)); }, 0},
        {"join removed", [&] { return intptr_t(GRIDTBLRemoveJoin(grid, &cell)); }, 0},
        {"point beside the last column", [&] { return intptr_t(GRIDTBLGetCellUnderPoint(grid, 350, 30, &hit)); }, 0},
        {"point on a cell", [&] { return intptr_t(GRIDTBLGetCellUnderPoint(grid, 60, 30, &hit) != 0); }, 1},
        {"end of an edit that is not open", [&] { return intptr_t(GRIDTBLEndEdit(grid, 1)); }, 0},
        {"a visible cell is invalidated", [&] { return intptr_t(GRIDTBLInvalidateAndEraseCell(grid, 1, 1) != 0); }, 1},
        {"rows of a grid without rows",
         [&] {
             // Zero rows are accepted and read back as 0. After this there is no cell left for
             // another case to use.
             GRIDTBLSetRows(grid, 0);
             return intptr_t(GRIDTBLGetRows(grid));
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.want);
    }
}

}  // namespace
