// In-place editing of a grid's cells through the test host's edit control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gridhost.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

// Drives in-place cell editing from the opening request to the stored or dropped text, and checks
// what the grid tells its host on the way. A test sets host.params, calls make() for a focused
// grid with editing on, opens an editor with GRIDTBLStartEdit or GRIDTBLStartEditRequest, and
// sends input through run(). Results are read from the grid's getters and from the host's logs,
// such as notes and edit_requests. The notes pile up until clear_logs(), so tests clear them after
// opening when only later messages matter. GoogleTest builds a new fixture for each test, so host
// and grid start afresh.
class GridEdit : public ::testing::Test {
protected:
    // Runs after host is constructed but before a test can create the grid, so the windows of a
    // test are made after the reset.
    void SetUp() override { winsys_test_reset(); }
    // Overwrites only flags, flags_ex and text_inset. Other parameters, such as host.params.rows,
    // keep what the test gave them, but must be set before this call because the grid is created
    // here. GRIDF_EDIT is always added, so a test that wants editing off has to take it away later
    // with GRIDTBLSetFlags.
    void make(uint32_t flags, uint32_t flags_ex = 0, uint32_t inset = 0) {
        host.params.flags = flags | GRIDF_EDIT;
        host.params.flags_ex = flags_ex;
        host.params.text_inset = inset;
        grid = host.create();
        SetFocus(grid);
        host.pump();
    }
    // Plays the script, then pumps so that messages posted by the input are handled before the
    // test looks at the result. The ASSERT leaves only this helper when it fails: the failure is
    // recorded, but the calling test goes on.
    void run(const winsys::Script& script) {
        ASSERT_TRUE(winsys::run_script(script));
        host.pump();
    }
    // The buffer starts as zeros, so an editor without text reads as an empty string. Text beyond
    // 255 characters would be cut by GetWindowText.
    std::string editor_text() {
        char text[256] = {};
        GetWindowText(GRIDTBLGetEditHandle(grid), text, sizeof text);
        return text;
    }
    // Reads the text the grid holds for the cell, not what is in an open editor; comparing it with
    // editor_text() tells typed text from stored text.
    std::string cell_text(int row, int column) {
        char text[256] = {};
        GRIDTBLGetText(grid, row, column, text, sizeof text);
        return text;
    }
    // Adds flags to those the cell already has. The same bits go in twice: inside the attribute as
    // values, and as the last argument, which names the flag bits to change, so the cell's other
    // flags stay as they are.
    void set_flags(int row, int column, uint32_t flags) {
        GridCellAttr a{};
        GRIDTBLGetAttr(grid, row, column, &a);
        a.flags |= flags;
        GRIDTBLModifyAttr(grid, row, column, &a, GRIDM_FLAGS, flags);
    }
    // The order of the editing notifications.
    std::vector<UINT> edit_notes() {
        // notes_of() picks out one message at a time and cannot show how two kinds follow each
        // other, so the whole log is walked and both kinds are kept in the order they came.
        std::vector<UINT> out;
        for (const GridHostNote& n : host.notes)
            if (n.message == GRIDN_ENDINGEDIT || n.message == GRIDN_STORETEXT) out.push_back(n.message);
        return out;
    }
    GridHost host;
    HWND grid = nullptr;
};

TEST_F(GridEdit, RequestsOnLabelRowCells) {
    make(GRIDF_COLUMN_LETTERS);
    // Row 0 is the label row here. With GRIDF_EDIT alone the request is dropped before the host
    // hears of it, so no GRIDN_STARTEDIT is logged.
    GRIDTBLStartEditRequest(grid, 0, 2, nullptr);
    EXPECT_TRUE(host.notes_of(GRIDN_STARTEDIT).empty());
    // The call replaces the whole flag set, so the letters and GRIDF_EDIT are named again beside
    // the new flag.
    GRIDTBLSetFlags(grid, GRIDF_COLUMN_LETTERS | GRIDF_EDIT | GRIDF_EDIT_LABEL_ROWS);
    GRIDTBLStartEditRequest(grid, 0, 2, nullptr);
    const auto notes = host.notes_of(GRIDN_STARTEDIT);
    ASSERT_EQ(notes.size(), 1u);
    // The label cell has no text of its own; column 2 is lettered "B", and that generated letter
    // is the text offered for editing.
    EXPECT_EQ(notes[0].text, "B");
    EXPECT_EQ(GRIDTBLInEdit(grid), 1);
}

TEST_F(GridEdit, TheEditorIsPlacedStyledAndSubclassed) {
    const struct {
        const char* what;
        uint32_t flags_ex;
        uint32_t inset;
        // want_inset is taken off both the top and the bottom, want_extra once from the height.
        // With the automatic inset and a full horizontal line, a cell 20 pixels high would give 20
        // - 2 * 2 - 1 = 15; with thin lines the extra pixel stays and it would give 16.
        int want_inset, want_extra;
    } cases[] = {
        {"no inset", 0, 0, 0, 0},
        {"inset 3", 0, 3, 3, 0},
        {"automatic inset with horizontal lines", GRIDFX_HLINES, 0xFFFF, 2, 1},
        {"thin horizontal lines", GRIDFX_HLINES | GRIDFX_THIN_HLINES, 0xFFFF, 2, 0},
    };
    // A plain Edit control that no grid has touched supplies the class's own window procedure.
    // Only that value is used later, so it does not matter that the loop resets the window system.
    HWND plain_edit = CreateWindowExA(0, "Edit", "", WS_CHILD, 0, 0, 10, 10, GetDesktopWindow(), nullptr, nullptr, nullptr);
    const LONG_PTR edit_proc = GetWindowLongPtr(plain_edit, GWLP_WNDPROC);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        winsys_test_reset();
        // Each case has its own host, so edit_requests starts empty and must hold exactly one
        // entry after the edit opens. The fixture's host and grid are not used in this test.
        GridHost h;
        h.params.flags = GRIDF_EDIT;
        h.params.flags_ex = c.flags_ex;
        h.params.text_inset = c.inset;
        HWND g = h.create();
        ASSERT_EQ(GRIDTBLStartEdit(g, 2, 3, nullptr), 1);
        RECT cell{};
        GRIDTBLGetCellRect(g, 2, 3, &cell);
        ASSERT_EQ(h.edit_requests.size(), 1u);
        const GridEditRequest& r = h.edit_requests[0];
        // Sideways the margin is 3 pixels on each side in every case, whatever the text inset: x
        // moves by 3 and the width loses 6.
        EXPECT_EQ(r.x, cell.left + 3);
        EXPECT_EQ(r.y, cell.top + c.want_inset);
        EXPECT_EQ(r.width, cell.right - cell.left - 6);
        EXPECT_EQ(r.height, cell.bottom - cell.top - 2 * c.want_inset - c.want_extra);
        EXPECT_EQ(r.row, 2);
        EXPECT_EQ(r.column, 3);
        HWND editor = GRIDTBLGetEditHandle(g);
        EXPECT_EQ(GetWindowLongPtr(editor, GWL_STYLE) & WS_BORDER, 0);
        // A procedure other than the class's own shows that the grid has subclassed the control,
        // which is how it gets to see the editor's keys.
        EXPECT_NE(GetWindowLongPtr(editor, GWLP_WNDPROC), edit_proc);
        auto font = reinterpret_cast<HFONT>(SendMessage(editor, WM_GETFONT, 0, 0));
        LOGFONTA lf{};
        ASSERT_NE(font, nullptr);
        GetObjectA(font, sizeof lf, &lf);
        EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
        EXPECT_EQ(GetFocus(), editor);
    }
    // A cell partly below the page: the request is cut to the page.
    winsys_test_reset();
    GridHost h;
    h.params.flags = GRIDF_EDIT;
    // A window only 110 pixels high leaves row 5 cut off at the bottom, so the full cell height
    // would reach beyond the client area.
    HWND g = h.create(400, 110);
    ASSERT_EQ(GRIDTBLStartEdit(g, 5, 1, nullptr), 1);
    ASSERT_EQ(h.edit_requests.size(), 1u);
    RECT client{};
    GetClientRect(g, &client);
    // y plus height is the first pixel below the editor, so it may equal client.bottom but not
    // pass it.
    EXPECT_LE(h.edit_requests[0].y + h.edit_requests[0].height, client.bottom);
}

TEST_F(GridEdit, TheHostsTextWinsOverTheCells) {
    make(0);
    GRIDTBLSetText(grid, 2, 3, "own");
    // host.texts is keyed by row and column. While an entry exists the host answers with it, and
    // the editor opens with that text although the cell has one too.
    host.texts[{2, 3}] = "host";
    GRIDTBLStartEditRequest(grid, 2, 3, nullptr);
    EXPECT_EQ(editor_text(), "host");
    // An argument of 0 closes the editor without storing, so the cell still holds "own" for the
    // second half, where the host has no answer left.
    GRIDTBLEndEdit(grid, 0);
    host.texts.clear();
    GRIDTBLStartEditRequest(grid, 2, 3, nullptr);
    EXPECT_EQ(editor_text(), "own");
}

TEST_F(GridEdit, EscapeCancelsAndEnterStores) {
    make(GRIDF_FIT_ROWS);
    // The row is first made 50 high, so that the fitting done after the text is stored shows as a
    // change of height.
    GRIDTBLSetRowHeight(grid, 2, 50);
    GRIDTBLSetText(grid, 2, 3, "old");
    GRIDTBLStartEditRequest(grid, 2, 3, nullptr);
    // Drops the notes of the opening, so the comparison below sees only what closing the editor
    // sent.
    host.clear_logs();
    run(winsys::Script().type("xy").key(VK_ESCAPE));
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);
    EXPECT_EQ(edit_notes(), (std::vector<UINT>{GRIDN_ENDINGEDIT}));
    EXPECT_EQ(cell_text(2, 3), "old");

    GRIDTBLStartEditRequest(grid, 2, 3, nullptr);
    // The editor opens with "old" in it. It is emptied first, so the text stored is "xy" alone and
    // does not depend on where the caret stood.
    SendMessage(GRIDTBLGetEditHandle(grid), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    host.clear_logs();
    run(winsys::Script().type("xy").key(VK_RETURN));
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);
    // The order counts: the host hears that the edit is ending before it is given the text. Escape
    // above sends the first note only.
    EXPECT_EQ(edit_notes(), (std::vector<UINT>{GRIDN_ENDINGEDIT, GRIDN_STORETEXT}));
    const auto stored = host.notes_of(GRIDN_STORETEXT);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text, "xy");
    const auto ending = host.notes_of(GRIDN_ENDINGEDIT);
    // The ending note carries the row in wparam and the column in lparam.
    EXPECT_EQ(ending[0].wparam, 2u);
    EXPECT_EQ(ending[0].lparam, 3);
    EXPECT_EQ(cell_text(2, 3), "xy");
    // With GRIDF_FIT_ROWS the stored text sets the row height, down from 50 to just what "xy"
    // needs in that cell.
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 2), GRIDTBLGetTextHeight(grid, 2, 3, "xy"));
}

TEST_F(GridEdit, EditorKeysReachTheGridWithTheirModifiers) {
    make(0);
    GRIDTBLStartEditRequest(grid, 2, 3, nullptr);
    host.clear_logs();
    // The three function keys each carry one modifier; "k" is typed without any, so its character
    // note must show 0.
    run(winsys::Script().key(VK_F5, winsys::kShift).key(VK_F6, winsys::kCtrl).key(VK_F7, winsys::kAlt).type("k"));
    const struct {
        UINT message;
        WPARAM key;
        // Modifier bits as the notes report them: 1 for Shift, 2 for Ctrl, 4 for Alt.
        LPARAM modifiers;
    } want[] = {{GRIDN_EDITKEYDOWN, VK_F5, 1}, {GRIDN_EDITKEYDOWN, VK_F6, 2}, {GRIDN_EDITKEYDOWN, VK_F7, 4},
                {GRIDN_EDITKEYUP, VK_F5, 1},   {GRIDN_EDITCHAR, 'k', 0}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.key);
        bool found = false;
        // The log may hold further notes of the same message, so each expected one is searched for
        // instead of being compared by position.
        for (const GridHostNote& n : host.notes_of(w.message))
            if (n.wparam == w.key && n.lparam == w.modifiers) found = true;
        EXPECT_TRUE(found);
    }
    // The function keys leave nothing in the editor; only the typed character does.
    EXPECT_EQ(editor_text(), "k");
}

TEST_F(GridEdit, AFullLimitMovesToTheNextCell) {
    make(0);
    // Three characters fill the cell: "a" and "b" leave the editor where it is, and "c" reaches
    // the limit, stores "abc" and opens an editor in column 3.
    GRIDTBLSetTextLimit(grid, 2, 2, 3);
    set_flags(2, 2, GRIDA_LIMIT_JUMPS);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    run(winsys::Script().type("abc"));
    EXPECT_EQ(cell_text(2, 2), "abc");
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 3);
    // One request opened the editor in column 2, and the second is the jump, so no further cell
    // was opened on the way.
    ASSERT_EQ(host.edit_requests.size(), 2u);
    EXPECT_EQ(host.edit_requests[1].column, 3);
}

TEST_F(GridEdit, UpInAMultiLineCellMovesTheCaretAndCtrlUpTheCell) {
    make(0);
    set_flags(3, 2, GRIDA_MULTILINE);
    GRIDTBLStartEditRequest(grid, 3, 2, nullptr);
    // In a multi-line cell Up belongs to the text, so the edit stays open in row 3.
    run(winsys::Script().key(VK_UP));
    EXPECT_EQ(GRIDTBLInEdit(grid), 1);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3);
    // With Ctrl the key leaves the cell: "z" is stored in row 3 and editing goes on in row 2,
    // which has no multi-line flag. That is why a plain Up is enough for the next step.
    run(winsys::Script().type("z").key(VK_UP, winsys::kCtrl));
    EXPECT_EQ(cell_text(3, 2), "z");
    EXPECT_EQ(GRIDTBLInEdit(grid), 1);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 2);
    // a single-line cell moves on Up alone
    run(winsys::Script().key(VK_UP));
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 1);
}

TEST_F(GridEdit, EditingALabelColumnCellEndsAtTheLeftVisibleColumn) {
    make(GRIDF_EDIT_LABEL_COLUMNS);
    // The arguments are the left column and then the top row, so column 4 becomes the first one
    // shown after the labels.
    GRIDTBLSetLeftTop(grid, 4, 1);
    host.pump();
    GRIDTBLStartEditRequest(grid, 3, 0, nullptr);
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 0);
    GRIDTBLEndEdit(grid, 1);
    // A label cell may be current only while it is edited. Ending the edit moves the current cell
    // to the leftmost visible column and keeps the row.
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), GRIDTBLGetLeftColumn(grid));
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 3);
}

TEST_F(GridEdit, LeavingTheAppOrScrollingTheCellAwayCancels) {
    // Sixty rows make the grid tall enough to scroll row 2 off the page. The count must be set
    // before make() creates the grid.
    host.params.rows = 60;
    make(0);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    run(winsys::Script().type("q").switch_app(winsys::App::away));
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);
    // The log has not been cleared since the grid was made, so this rules out any store up to now.
    EXPECT_TRUE(host.notes_of(GRIDN_STORETEXT).empty());
    EXPECT_EQ(cell_text(2, 2), "");
    run(winsys::Script().switch_app(winsys::App::back));
    // The focus is put back on the grid before the second edit is opened.
    SetFocus(grid);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    // Row 30 at the top pushes row 2 off the page, and an edit whose cell is no longer shown is
    // dropped without storing.
    GRIDTBLScrollToRow(grid, 30);
    host.pump();
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);
    EXPECT_TRUE(host.notes_of(GRIDN_STORETEXT).empty());
}

TEST_F(GridEdit, TypingFitsTheRowAndTheColoursAreTheCells) {
    make(0);
    set_flags(2, 2, GRIDA_MULTILINE | GRIDA_WORDBREAK | GRIDA_ROW_GROWS);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    // The 29 characters wrap to several lines in the column. The height is checked while the
    // editor is still open, so the row has to grow during typing and not only on storing.
    run(winsys::Script().type("aaaa bbbb cccc dddd eeee ffff"));
    EXPECT_GT(GRIDTBLGetRowHeight(grid, 2), 20);
    GRIDTBLEndEdit(grid, 0);

    set_flags(4, 2, GRIDA_ROW_SHRINKS);
    // A height of 90 is far more than one line needs; typing a single "a" must bring the row down
    // to the measured height of that text.
    GRIDTBLSetRowHeight(grid, 4, 90);
    GRIDTBLStartEditRequest(grid, 4, 2, nullptr);
    run(winsys::Script().type("a"));
    EXPECT_LT(GRIDTBLGetRowHeight(grid, 4), 90);
    EXPECT_EQ(GRIDTBLGetRowHeight(grid, 4), GRIDTBLGetTextHeight(grid, 4, 2, "a"));

    GridCellAttr a{};
    GRIDTBLGetAttr(grid, 4, 2, &a);
    // A memory device context is enough, because only the colours the grid sets in it are read
    // back.
    HDC dc = CreateCompatibleDC(nullptr);
    const LRESULT brush = SendMessage(grid, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(GRIDTBLGetEditHandle(grid)));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(GetTextColor(dc), a.text_colour);
    EXPECT_EQ(GetBkColor(dc), a.back_colour);
    // The message names the grid itself as the control. That window is not the open editor, so the
    // grid answers 0 and gives no brush.
    EXPECT_EQ(SendMessage(grid, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(grid)), 0);
    DeleteDC(dc);
}

TEST_F(GridEdit, OpeningEmptiesTheSelectionAndDraggingOutGoesOnSelecting) {
    make(GRIDF_SHOW_SELECTION | GRIDF_SELECT_CELLS | GRIDF_DRAG_SELECT);
    const GridSelectionRect square{1, 1, 2, 2};
    GRIDTBLSetSelection(grid, &square);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    EXPECT_EQ(GRIDTBLGetSelectionSize(grid), 0);
    // A selection added while the editor is open must not show: the region leaves out both test
    // points.
    GRIDTBLAddSelection(grid, &square);
    HRGN shown = GRIDTBLGetSelectionRegion(grid);
    EXPECT_FALSE(PtInRegion(shown, 80, 30));
    EXPECT_FALSE(PtInRegion(shown, 160, 50));
    // The region handed back belongs to the caller and is deleted here.
    DeleteObject(shown);
    GRIDTBLEndEdit(grid, 0);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    HWND editor = GRIDTBLGetEditHandle(grid);
    // The button goes down inside the editor and the pointer leaves it for a point of the grid in
    // row 5. Leaving stores the typed "w", closes the editor and turns the drag into a selection.
    run(winsys::Script().type("w").press(winsys::Where(editor, POINT{5, 5})).move_mouse(winsys::Where(grid, POINT{120, 110})).release(winsys::Where(grid, POINT{120, 110})));
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);
    EXPECT_EQ(cell_text(2, 2), "w");
    GridSelectionRect r{};
    ASSERT_EQ(GRIDTBLGetSelection(grid, &r, 1), 1);
    // The selection starts at the edited cell (2, 2) and runs down column 2 to row 5, where the
    // button was released.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.bottom, 5);
}

// Mended: a host that answers no editor leaves editing closed, with the
// cell's attribute reference given back and nothing sent to a null window.
TEST_F(GridEdit, NoEditorFromTheHostStartsNoEdit) {
    make(0);
    // Counted before the cell gets its own attribute, so the number can be compared again once
    // that attribute is gone.
    const int fonts = winsys::gdi_object_count(OBJ_FONT);
    GridCellAttr a{};
    GRIDTBLGetAttr(grid, 2, 2, &a);
    // A size of its own gives the cell an attribute entry apart from the grid's common one, and
    // with it a font that the count can follow.
    a.size = 140;
    GRIDTBLSetAttr(grid, 2, 2, &a);
    host.make_editor = false;
    EXPECT_EQ(GRIDTBLStartEdit(grid, 2, 2, nullptr), 0);
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);
    // No edit was opened, so ending one answers 0 and the host gets no ending note.
    EXPECT_EQ(GRIDTBLEndEdit(grid, 1), 0);
    EXPECT_TRUE(host.notes_of(GRIDN_ENDINGEDIT).empty());
    // the cell's own entry is freed with its last reference
    GRIDTBLGetCellAttr(grid, &a);
    // Giving the cell the common attribute again drops its own entry. A reference still held by
    // the failed opening would keep the entry and its font alive, and the count would stay too
    // high.
    GRIDTBLSetAttr(grid, 2, 2, &a);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_FONT), fonts);
}

}  // namespace

namespace {

// What the editor saw of its own visibility while the grid scrolled.
std::vector<std::string> g_editor_seen;
// The procedure watch_editor passes on to. It is a global, as is the log, because a window
// procedure gets no argument of its own through which a test could reach them.
WNDPROC g_editor_previous = nullptr;

// Records hiding and showing only, and hands every message on, so the editor behaves as it would
// without the watcher. It reads WM_WINDOWPOSCHANGED because the flags there tell that the
// visibility really changed, not just that a call was made.
LRESULT CALLBACK watch_editor(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_WINDOWPOSCHANGED) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
        if ((pos->flags & SWP_HIDEWINDOW) != 0) g_editor_seen.push_back("hidden");
        if ((pos->flags & SWP_SHOWWINDOW) != 0) g_editor_seen.push_back("shown");
    }
    return CallWindowProc(g_editor_previous, hwnd, message, wparam, lparam);
}


// Which requests reach 1124 and with what: a case sets the grid's flags, asks
// for a cell (with or without a text) and reads the request sent.
TEST_F(GridEdit, WhichRequestsAreSent) {
    const struct {
        const char* what;
        uint32_t flags;
        int row, column;
        const char* text;
        bool sent;
        // Looked at only when sent is true; the other cases fill in zeros and an empty text.
        int want_row, want_column;
        const char* want_text;
    } cases[] = {
        {"a data cell", GRIDF_EDIT, 2, 2, nullptr, true, 2, 2, "cell"},
        {"the caller's text", GRIDF_EDIT, 2, 2, "zz", true, 2, 2, "zz"},
        {"no editing", 0, 2, 2, nullptr, false, 0, 0, ""},
        {"the corner", GRIDF_EDIT | GRIDF_EDIT_LABEL_ROWS | GRIDF_EDIT_LABEL_COLUMNS, 0, 0, nullptr, false, 0, 0, ""},
        {"a label column without its flag", GRIDF_EDIT | GRIDF_ROW_NUMBERS, 3, 0, nullptr, false, 0, 0, ""},
        {"a label column", GRIDF_EDIT | GRIDF_ROW_NUMBERS | GRIDF_EDIT_LABEL_COLUMNS, 3, 0, nullptr, true, 3, 0, "3"},
        {"clamped to the counts", GRIDF_EDIT, 99, 99, nullptr, true, 10, 10, "last"},
        {"clamped below", GRIDF_EDIT | GRIDF_EDIT_LABEL_ROWS | GRIDF_EDIT_LABEL_COLUMNS, -5, 2, nullptr, true, 0, 2,
         ""},
    };
    make(0);
    GRIDTBLSetText(grid, 2, 2, "cell");
    // Text in the last cell of the 10 by 10 grid shows that a request for (99, 99) really ended
    // there.
    GRIDTBLSetText(grid, 10, 10, "last");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one grid, so an editor left open by the case before is closed first,
        // without storing.
        GRIDTBLEndEdit(grid, 0);
        // Sets the case's flags exactly. This also takes away the GRIDF_EDIT that make() added,
        // which the "no editing" case needs.
        GRIDTBLSetFlags(grid, c.flags);
        host.clear_logs();
        GRIDTBLStartEditRequest(grid, c.row, c.column, c.text);
        const auto notes = host.notes_of(GRIDN_STARTEDIT);
        ASSERT_EQ(notes.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(notes[0].text, c.want_text);
        EXPECT_EQ(GRIDTBLGetCurrentRow(grid), c.want_row);
        EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), c.want_column);
    }
}

// The editor's keys: a case opens the editor on single-line cell (4, 4),
// sends a key with its modifiers, and reads where editing went on.
TEST_F(GridEdit, EditorKeysStepByStep) {
    const struct {
        const char* what;
        int vk;
        unsigned mods;
        bool open;       // an editor afterwards
        int row, column; // the current cell afterwards
        bool stored;     // 1125 for (4, 4)
    } cases[] = {
        {"Tab", VK_TAB, 0, true, 4, 5, true},
        {"Shift+Tab", VK_TAB, winsys::kShift, true, 4, 3, true},
        {"Right alone stays", VK_RIGHT, 0, true, 4, 4, false},
        {"Ctrl+Right", VK_RIGHT, winsys::kCtrl, true, 4, 5, true},
        {"Ctrl+Left", VK_LEFT, winsys::kCtrl, true, 4, 3, true},
        {"Down", VK_DOWN, 0, true, 5, 4, true},
        {"Page down", VK_NEXT, 0, true, -1, 4, true},
        {"Page up at the top stays", VK_PRIOR, 0, true, 4, 4, false},
        {"Enter", VK_RETURN, 0, false, 4, 4, true},
        {"Escape", VK_ESCAPE, 0, false, 4, 4, false},
    };
    // More rows than fit on a page, so that Page down has somewhere to go.
    host.params.rows = 60;
    make(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GRIDTBLEndEdit(grid, 0);
        // Page down moves the page, so each case starts again from the top; otherwise Page up
        // would not stay in place.
        GRIDTBLScrollToRow(grid, 1);
        GRIDTBLStartEditRequest(grid, 4, 4, nullptr);
        ASSERT_EQ(GRIDTBLInEdit(grid), 1);
        host.clear_logs();
        // The "w" gives the key something to store, and marks the store as coming from this case.
        run(winsys::Script().type("w").key(c.vk, c.mods));
        EXPECT_EQ(GRIDTBLInEdit(grid), c.open ? 1 : 0);
        // A row of -1 stands for a page move: how far it goes depends on the page, so only a row
        // beyond 5 is asked for.
        if (c.row >= 0)
            EXPECT_EQ(GRIDTBLGetCurrentRow(grid), c.row);
        else
            EXPECT_GT(GRIDTBLGetCurrentRow(grid), 5);
        EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), c.column);
        bool stored = false;
        for (const GridHostNote& n : host.notes_of(GRIDN_STORETEXT)) stored = stored || n.text == "w";
        EXPECT_EQ(stored, c.stored);
        // Empties the cell, so the next case does not open its editor with the "w" of this one.
        GRIDTBLSetText(grid, 4, 4, "");
    }
}

// Messages of the editor's own procedure: its dialog code, a Tab character,
// a system key and a key release.
TEST_F(GridEdit, TheEditorsProcedure) {
    make(0);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    HWND editor = GRIDTBLGetEditHandle(grid);
    ASSERT_NE(editor, nullptr);
    // 4 is DLGC_WANTALLKEYS: the editor asks for all keys, so a dialog around the grid does not
    // take Tab or Enter from it.
    EXPECT_EQ(SendMessage(editor, WM_GETDLGCODE, 0, 0), 4);
    host.clear_logs();
    // A Tab character must neither enter the text nor reach the host as a character note; moving
    // to the next cell belongs to the key press.
    SendMessage(editor, WM_CHAR, '\t', 0);
    host.pump();
    EXPECT_EQ(editor_text(), "");
    EXPECT_TRUE(host.notes_of(GRIDN_EDITCHAR).empty());
    // Bit 29 of lparam is the mark Windows sets when Alt is held. The host's note therefore shows
    // 4, and Alt+Tab does not move the edit as Tab alone does.
    SendMessage(editor, WM_SYSKEYDOWN, VK_TAB, 1 << 29);
    host.pump();
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 2);  // passed on, not moved
    ASSERT_EQ(host.notes_of(GRIDN_EDITKEYDOWN).size(), 1u);
    EXPECT_EQ(host.notes_of(GRIDN_EDITKEYDOWN)[0].lparam, 4);
    SendMessage(editor, WM_KEYUP, VK_F2, 0);
    host.pump();
    ASSERT_EQ(host.notes_of(GRIDN_EDITKEYUP).size(), 1u);
    EXPECT_EQ(host.notes_of(GRIDN_EDITKEYUP)[0].wparam, static_cast<WPARAM>(VK_F2));
    // The release note is posted, not sent, so it is found only after the pump.
    EXPECT_TRUE(host.notes_of(GRIDN_EDITKEYUP)[0].posted);
    // The first call closes the open editor and answers 1; the second finds none and answers 0.
    EXPECT_EQ(GRIDTBLEndEdit(grid, 0), 1);
    EXPECT_EQ(GRIDTBLEndEdit(grid, 0), 0);
    EXPECT_EQ(GRIDTBLGetEditHandle(grid), nullptr);
}

// Callback 1343 keeps the grid where it is for an edit in the column edited
// before; the editor's font is the look's; a label row's edit ends on the top
// visible row.
TEST_F(GridEdit, KeepScrollTheLooksFontAndLabelRowEnds) {
    host.params.rows = 60;
    make(GRIDF_EDIT_LABEL_ROWS);
    // Opening and closing an edit in column 2 makes that the column edited before, on which the
    // callback's answer depends.
    GRIDTBLStartEdit(grid, 2, 2, nullptr);
    GRIDTBLEndEdit(grid, 0);
    host.answers[GRIDCB_KEEPSCROLL] = 1;
    // Same column, so the grid asks the host and stays where it is. Row 40 is then off the page
    // and no editor remains.
    GRIDTBLStartEdit(grid, 40, 2, nullptr);
    host.pump();
    EXPECT_EQ(GRIDTBLGetTopRow(grid), 1);  // not scrolled
    EXPECT_EQ(GRIDTBLInEdit(grid), 0);     // the cell is off the page
    // A different column: the answer does not count, the grid scrolls to row 40 and the editor
    // stays open.
    GRIDTBLStartEdit(grid, 40, 3, nullptr);
    host.pump();
    EXPECT_GT(GRIDTBLGetTopRow(grid), 1);
    EXPECT_EQ(GRIDTBLInEdit(grid), 1);
    GRIDTBLEndEdit(grid, 0);
    host.answers.erase(GRIDCB_KEEPSCROLL);

    LOGFONT lf{};
    lf.lfHeight = -20;
    HFONT big = CreateFontIndirect(&lf);
    GridCellLook look{};
    look.font = big;
    host.looks[{5, 5}] = look;
    GRIDTBLScrollToRow(grid, 1);
    GRIDTBLStartEdit(grid, 5, 5, nullptr);
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    // The handle itself is compared, so the editor uses the host's font and not a copy of it.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(GRIDTBLGetEditHandle(grid), WM_GETFONT, 0, 0)), big);
    GRIDTBLEndEdit(grid, 0);
    host.looks.clear();

    GRIDTBLScrollToRow(grid, 7);
    host.pump();
    GRIDTBLStartEdit(grid, 0, 3, nullptr);
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    // Row 0 cannot stay current after the edit. The current row becomes 7, the top one after the
    // scroll, while the column stays 3.
    GRIDTBLEndEdit(grid, 1);
    EXPECT_EQ(GRIDTBLGetCurrentRow(grid), 7);
    EXPECT_EQ(GRIDTBLGetCurrentColumn(grid), 3);
    // The test made the font and frees it only after the edit has ended and the look that names it
    // is gone.
    DeleteObject(big);
}


// Exports that change cells, counts or attributes end an open edit without
// storing it.
TEST_F(GridEdit, ChangingExportsCancelTheEdit) {
    const struct {
        const char* what;
        std::function<void(HWND)> change;
    } cases[] = {
        {"a text", [](HWND g) { GRIDTBLSetText(g, 5, 5, "x"); }},
        {"an attribute",
         [](HWND g) {
             GridCellAttr a{};
             GRIDTBLGetAttr(g, 5, 5, &a);
             a.text_colour = 0x123456;
             GRIDTBLSetAttr(g, 5, 5, &a);
         }},
        {"the row count", [](HWND g) { GRIDTBLSetRows(g, 12); }},
        {"the column count", [](HWND g) { GRIDTBLSetColumns(g, 12); }},
        {"cleared", [](HWND g) { GRIDTBLClear(g); }},
    };
    make(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
        ASSERT_EQ(GRIDTBLInEdit(grid), 1);
        run(winsys::Script().type("k"));
        host.clear_logs();
        c.change(grid);
        host.pump();
        EXPECT_EQ(GRIDTBLInEdit(grid), 0);
        // Just the ending note and no GRIDN_STORETEXT, and the typed "k" does not reach the cell.
        EXPECT_EQ(edit_notes(), (std::vector<UINT>{GRIDN_ENDINGEDIT}));
        EXPECT_EQ(cell_text(2, 2), "");
        // The focus goes back to the grid before the next case opens its editor.
        SetFocus(grid);
    }
    // The grid's end takes the editor with it, unstored.
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    HWND editor = GRIDTBLGetEditHandle(grid);
    ASSERT_NE(editor, nullptr);
    host.clear_logs();
    // The handle was saved above, because the grid can no longer be asked for it once it is
    // destroyed.
    DestroyWindow(grid);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_TRUE(host.notes_of(GRIDN_STORETEXT).empty());
    // Keeps the fixture from holding the handle of a destroyed window.
    grid = nullptr;
}

}  // namespace

// The editor is hidden while its cell scrolls and shown again at the cell's new
// place; it keeps the focus and the typed text.
TEST_F(GridEdit, TheEditorHidesWhileItsCellScrolls) {
    host.params.rows = 60;
    make(0);
    GRIDTBLStartEditRequest(grid, 5, 2, nullptr);
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    run(winsys::Script().type("ab"));
    HWND editor = GRIDTBLGetEditHandle(grid);
    RECT before{};
    GetWindowRect(editor, &before);
    // The log is global and would otherwise carry over entries from an earlier run of the test.
    g_editor_seen.clear();
    // The watcher goes in front of the procedure the grid installed, so the grid's own handling of
    // the editor still runs. It is put in after the opening, so the first showing is not logged.
    g_editor_previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watch_editor)));
    SendMessage(grid, WM_VSCROLL, SB_LINEDOWN, 0);
    host.pump();
    // The grid's procedure is put back before the checks, so an ASSERT that leaves the test does
    // not leave the watcher in place.
    SetWindowLongPtr(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editor_previous));
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    EXPECT_EQ(g_editor_seen, (std::vector<std::string>{"hidden", "shown"}));
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(GetFocus(), editor);
    RECT after{};
    GetWindowRect(editor, &after);
    // Scrolling a line down moves the contents up, so the editor's top lies higher on the screen
    // than before.
    EXPECT_LT(after.top, before.top);
    EXPECT_EQ(editor_text(), "ab");
}

// An editor the host made hidden and without a border is shown by the grid.
TEST_F(GridEdit, AnEditorMadeHiddenIsShown) {
    // WS_VISIBLE is missing on purpose. The style has to be set before the edit is requested, as
    // that is when the host makes the editor.
    host.editor_style = WS_CHILD | ES_AUTOHSCROLL;
    make(0);
    GRIDTBLStartEditRequest(grid, 2, 2, nullptr);
    ASSERT_EQ(GRIDTBLInEdit(grid), 1);
    EXPECT_TRUE(IsWindowVisible(GRIDTBLGetEditHandle(grid)));
    // Typing and Enter show that the editor is not only visible but also takes the input and
    // stores it.
    run(winsys::Script().type("k").key(VK_RETURN));
    EXPECT_EQ(cell_text(2, 2), "k");
}
