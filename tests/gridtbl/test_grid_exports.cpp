// The exported interface of libgridtbl32.so: every function resolves under
// its plain name, and each declaration of gridtbl32.h is the exported symbol.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "gridtbl32.h"

namespace {

struct Export {
    const char* name;
    void* address;  // the declaration's address, taken at link time
    bool host_imports;
};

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

TEST(GridExports, EveryFunctionResolvesUnderItsPlainName) {
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GRIDTBLWindowProc), &info), 0);
    void* library = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    int imported = 0;
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(dlsym(library, e.name), e.address);
        if (e.host_imports) ++imported;
    }
    EXPECT_EQ(std::size(kExports), 114u);
    EXPECT_EQ(imported, 48);
    dlclose(library);
}

}  // namespace
