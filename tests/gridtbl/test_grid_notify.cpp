// The class procedure's answers to the grid's notifications that reach it,
// and what a host that swallows them keeps from the grid.
#include <gtest/gtest.h>

#include "gridhost.h"
#include "support/winsys_harness.h"

namespace {

// Sends notification messages straight to the grid window and checks the class procedure's default
// handling: its answers, and the sizes, texts and cursors it sets. The host sees each message
// first and records it; one listed in its swallow set goes no further, so the default action does
// not happen.
class GridNotify : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        grid = host.create();
    }
    GridHost host;
    HWND grid = nullptr;
};

TEST_F(GridNotify, ClassAnswers) {
    const struct {
        UINT message;
        LRESULT answer;
    } cases[] = {{1134, 1}, {1135, 1}, {1136, 1}, {GRIDN_MAYRESIZECOLUMN, 1}, {GRIDN_MAYRESIZEROW, 1},
                 {GRIDN_ENDINGEDIT, 0}, {GRIDN_COLUMNMOVED, 0}, {GRIDN_SCROLLED, 0}, {GRIDN_SELECTIONFRAME, 0},
                 {GRIDN_DRAWRESIZELINE, 0}, {GRIDN_COLUMNSCHANGED, 0}, {WM_GETDLGCODE, DLGC_WANTALLKEYS}};
    // Zero parameters are enough here, as only the returned value is compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(SendMessage(grid, c.message, 0, 0), c.answer);
    }
}

TEST_F(GridNotify, ResizeNotificationsSetTheSizeUnlessSwallowed) {
    SendMessage(grid, GRIDN_COLUMNRESIZED, 2, 120);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 2), 120);
    SendMessage(grid, GRIDN_ROWRESIZED, 3, 33);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 33);
    // From here both messages stop at the host, so the sizes set above must stay.
    host.swallow = {GRIDN_COLUMNRESIZED, GRIDN_ROWRESIZED};
    SendMessage(grid, GRIDN_COLUMNRESIZED, 2, 60);
    SendMessage(grid, GRIDN_ROWRESIZED, 3, 50);
    EXPECT_EQ(GRIDTBLGetColumnWidth(grid, 2), 120);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 3), 33);
    // Both sends are counted: swallowing does not keep a note out of the log.
    EXPECT_EQ(host.notes_of(GRIDN_COLUMNRESIZED).size(), 2u);
}

TEST_F(GridNotify, StoringAnEditedTextSetsTheCell) {
    char text[] = "edited";
    GridCellText cell{2, 3, text};
    // SendMessage returns after the handling, so passing the address of a local is fine.
    SendMessage(grid, GRIDN_STORETEXT, 0, reinterpret_cast<LPARAM>(&cell));
    char buffer[16];
    EXPECT_STREQ(GRIDTBLGetText(grid, 2, 3, buffer, 16), "edited");
}

TEST_F(GridNotify, CursorKindsLoadTheirCursors) {
    SendMessage(grid, GRIDN_CURSORKIND, 2, 0);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZENS));
    SendMessage(grid, GRIDN_CURSORKIND, 3, 0);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    // Without a move inside since the last non-client move, the held cursor
    // is dropped and none is asked of the host.
    SendMessage(grid, WM_NCMOUSEMOVE, HTBORDER, 0);
    host.clear_logs();
    SendMessage(grid, WM_SETCURSOR, reinterpret_cast<WPARAM>(grid), 1);
    ASSERT_FALSE(host.notes_of(GRIDN_CURSORKIND).empty());
    EXPECT_EQ(host.notes_of(GRIDN_CURSORKIND).back().wparam, 0u);
    SendMessage(grid, WM_SETCURSOR, reinterpret_cast<WPARAM>(grid), 1);
    // The log was cleared before the first WM_SETCURSOR, so this one call covers both of them.
    EXPECT_EQ(host.calls_of(GRIDCB_SETCURSOR).size(), 1u);
}

}  // namespace
