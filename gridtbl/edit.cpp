// In-place editing of a grid's cells.
//
// The host makes an edit control on request (callback 1335); the grid places
// it over the cell, fills it, takes its border away and subclasses it. While
// it is open, the editor's keys move from cell to cell (storing on the way),
// its keys and characters are reported to the host, a full text limit can
// jump to the next cell, and dragging out of it goes on as a cell selection.
// Ending an edit sends 1126 while the editor still exists, destroys it and,
// when storing, sends 1125 with its text, which the class answer stores.
#include <algorithm>
#include <string>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

constexpr UINT kMultiLine = GRIDA_MULTILINE;
// Both bits must be set. WM_CHAR compares the masked flags with this whole value, so a text limit
// without the jump bit, or the reverse, leaves the caret in the cell.
constexpr uint32_t kAutoAdvance = GRIDA_TEXT_LIMIT | GRIDA_LIMIT_JUMPS;

// The placement of the editor over its cell; false when none of it is on the page.
bool place_editor(GridState* g) {
    // Works from the place_ fields alone, so they must be set before the call. A cell at
    // {100,40,180,60} with an inset of 2 and a full horizontal line gives {103,42,177,57}, which
    // is then cut to the page.
    RECT w = grid_cell_window_rect(g, g->place_row, g->place_column);
    w.left += 3;
    w.right -= 3;
    w.top += g->place_inset;
    w.bottom -= g->place_inset;
    // A full horizontal line takes the cell's last pixel row, and the editor must not cover it.
    if ((g->place_flags & GRIDFX_HLINES) != 0 && (g->place_flags & GRIDFX_THIN_HLINES) == 0) w.bottom -= 1;
    RECT page{};
    GRIDTBLGetPageRect(g->hwnd, &page);
    // The page begins after the label rows and columns, so an edited label in row 0 or column 0
    // would be clipped away. Moving that edge to 0 lets it show.
    if (g->place_row == 0) page.top = 0;
    if (g->place_column == 0) page.left = 0;
    g->place_rect = RECT{std::max(w.left, page.left), std::max(w.top, page.top), std::min(w.right, page.right),
                         std::min(w.bottom, page.bottom)};
    // A cell wholly outside the page leaves left at or beyond right, or top at or beyond bottom,
    // after the min and max.
    return g->place_rect.left < g->place_rect.right && g->place_rect.top < g->place_rect.bottom;
}

// Answers 0 without an attribute, so a set bit in the result also proves that edit_attr may be
// dereferenced. WM_CHAR relies on this before it reads text_limit.
uint32_t edit_flags(const GridState* g) { return g->edit_attr != nullptr ? g->edit_attr->attr.flags : 0; }

// Packs Shift as 1, Control as 2 and Alt as 4, so Control with Shift gives 3. Alt comes from bit
// 29 of the key message's lparam, not from the key state.
WPARAM modifiers(LPARAM lparam) {
    WPARAM m = 0;
    if (GetKeyState(VK_SHIFT) < 0) m |= 1;
    if (GetKeyState(VK_CONTROL) < 0) m |= 2;
    if ((lparam & (1 << 29)) != 0) m |= 4;
    return m;
}

// The editor's keys (WM_KEYDOWN); true when the key is not passed on.
bool edit_key(GridState* g, int key) {
    const bool multi = (edit_flags(g) & kMultiLine) != 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (key) {
    case VK_TAB:
        // The sign carries the direction: 9 is VK_TAB and goes forward, -9 goes back.
        grid_key_move(g, GetKeyState(VK_SHIFT) < 0 ? -9 : 9);
        return true;
    case VK_RETURN:
        // A multi-line editor keeps Return for its line breaks, so there it does not end the edit.
        if (multi) return false;
        grid_end_edit(g, true);
        return true;
    case VK_ESCAPE:
        grid_end_edit(g, false);
        return true;
    case VK_PRIOR:
    case VK_NEXT:
        grid_key_move(g, key);
        return true;
    case VK_LEFT:
    case VK_RIGHT:
        // Without Control these keys move the caret inside the text.
        if (!ctrl) return false;
        grid_key_move(g, key);
        return true;
    case VK_UP:
    case VK_DOWN:
        // In a multi-line editor plain Up and Down move between lines and Control is needed to
        // leave the cell. A single-line editor has no other line, so they leave it at once.
        if (multi && !ctrl) return false;
        grid_key_move(g, key);
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK edit_proc(HWND editor, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND grid = GetParent(editor);
    GridState* g = grid != nullptr ? grid_state(grid) : nullptr;
    // editor_proc belongs to the grid's current editor. A window that is not, or is no longer,
    // that editor must not be forwarded through it.
    if (g == nullptr || g->editor != editor) return DefWindowProc(editor, message, wparam, lparam);
    WNDPROC previous = g->editor_proc;
    switch (message) {
    case WM_KILLFOCUS:
        // Posted, not handled here, because ending the edit destroys this window, which must not
        // happen in the middle of a focus change. The control does not see the message.
        PostMessage(editor, GRIDN_EDITLOSTFOCUS, 0, 0);
        return 0;
    case GRIDN_EDITLOSTFOCUS:
        // Losing the focus drops the text; nothing is stored.
        grid_end_edit(g, false);
        return 0;
    case WM_GETDLGCODE:
        // Inside a dialog, Tab, Return, Escape and the arrows would otherwise be taken by the
        // dialog manager and never reach edit_key.
        return DLGC_WANTALLKEYS;
    case WM_CHAR: {
        // The key press was already used to change cells, so its character must not enter the text
        // or be reported.
        if (wparam == '\t') return 0;
        PostMessage(grid, GRIDN_EDITCHAR, wparam, 0);
        const LRESULT r = CallWindowProc(previous, editor, message, wparam, lparam);
        // The control's handling of the character can notify the grid and end the edit, so the
        // editor is checked again before edit_attr is read. A limit of 0 means no jump.
        if (g->editor == editor && (edit_flags(g) & kAutoAdvance) == kAutoAdvance &&
            g->edit_attr->attr.text_limit != 0) {
            DWORD start = 0;
            SendMessage(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
            // Tests the caret, not the text length. With a limit of 5, typing the fifth character
            // at the end puts the caret at 5 and moves on, while typing with the caret at 3 stays.
            if (start >= g->edit_attr->attr.text_limit) grid_key_move(g, 9);
        }
        return r;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Posted before the key is acted on, so the report survives even when the key ends this
        // editor.
        PostMessage(grid, GRIDN_EDITKEYDOWN, wparam, static_cast<LPARAM>(modifiers(lparam)));
        // Keys pressed with Alt arrive as WM_SYSKEYDOWN. They are reported but move no cell.
        if (message == WM_KEYDOWN && edit_key(g, static_cast<int>(wparam))) return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        PostMessage(grid, GRIDN_EDITKEYUP, wparam, static_cast<LPARAM>(modifiers(lparam)));
        break;
    case WM_MOUSEMOVE: {
        if ((wparam & MK_LBUTTON) == 0) break;
        RECT r{};
        GetClientRect(editor, &r);
        // Widens the client area by about the margin place_editor leaves, so a drag counts as
        // leaving the editor only near the cell's own edge.
        InflateRect(&r, 4, g->place_inset);
        const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        if (PtInRect(&r, p)) break;
        // The control gets a button release first, so it ends its own capture and text selection
        // before the grid starts selecting cells.
        const LRESULT result = CallWindowProc(previous, editor, WM_LBUTTONUP, wparam, lparam);
        SendMessage(editor, EM_SETSEL, 0, 0);
        // The press is placed at the editor's middle so that the selection starts from the edited
        // cell, not from where the mouse is now. A 73 by 14 client area with an inset of 2 gives
        // (36, 7).
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        MapWindowPoints(editor, grid, &centre, 1);
        // The grid saw no move while the editor held the mouse: the press it
        // gets is one that selects.
        g->cursor_kind = 1;
        PostMessage(grid, WM_LBUTTONDOWN, wparam, MAKELPARAM(centre.x, centre.y));
        return result;
    }
    default:
        break;
    }
    return CallWindowProc(previous, editor, message, wparam, lparam);
}

}  // namespace

bool grid_end_edit(GridState* g, bool store) {
    // ending_edit stops a second call made while the host answers the message below, when the
    // editor still exists.
    if (g->editor == nullptr || g->ending_edit) return false;
    g->ending_edit = true;
    // Taken before any message goes out: a handler may change the current cell, and the text
    // belongs to the cell that was edited.
    const int row = g->current_row, column = g->current_column;
    SendMessage(g->hwnd, GRIDN_ENDINGEDIT, static_cast<WPARAM>(row), column);
    HWND editor = g->editor;
    g->editor = nullptr;
    std::string text;
    // The host may have destroyed the editor while answering. Then nothing is stored, even if
    // storing was asked for.
    const bool has_text = store && IsWindow(editor);
    if (has_text) {
        text.resize(static_cast<size_t>(GetWindowTextLength(editor)) + 1);
        const int n = GetWindowText(editor, text.data(), static_cast<int>(text.size()));
        text.resize(static_cast<size_t>(std::max(0, n)));
    }
    // Gives back the reference GRIDTBLStartEdit took.
    grid_attr_release(g->edit_attr);
    g->edit_attr = nullptr;
    if (IsWindow(editor)) {
        // The control's own procedure goes back first, so messages sent during destruction, such
        // as the loss of focus, do not come through edit_proc.
        SetWindowLongPtr(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g->editor_proc));
        DestroyWindow(editor);
    }
    g->editor_proc = nullptr;
    // Cleared before the text is sent, so the handler finds a grid with no edit open or ending.
    g->ending_edit = false;
    if (has_text) {
        GridCellText cell{row, column, text.data()};
        // The text lives in a local string and is valid only during this call.
        SendMessage(g->hwnd, GRIDN_STORETEXT, 0, reinterpret_cast<LPARAM>(&cell));
    }
    // A label cell does not stay current after its edit. The current cell goes to the top visible
    // row of the same column or, for a label column, to the left visible column of the same row.
    if (row < g->label_rows)
        GRIDTBLSetCurrentCell(g->hwnd, GRIDTBLGetTopRow(g->hwnd), column);
    else if (column < g->label_columns)
        GRIDTBLSetCurrentCell(g->hwnd, row, GRIDTBLGetLeftColumn(g->hwnd));
    return true;
}

// Called after sizes or counts change. If the cell has left the page, the edit ends without
// storing.
void grid_move_editor(GridState* g, bool repaint) {
    if (g->editor == nullptr || g->ending_edit) return;
    if (!place_editor(g)) {
        grid_end_edit(g, false);
        return;
    }
    const RECT& r = g->place_rect;
    MoveWindow(g->editor, r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1, repaint ? TRUE : FALSE);
}

LRESULT grid_on_edit_command(GridState* g, WPARAM wparam, LPARAM lparam) {
    if (g->editor == nullptr || reinterpret_cast<HWND>(lparam) != g->editor || HIWORD(wparam) != EN_UPDATE) return 0;
    const uint32_t flags = edit_flags(g);
    const bool shrinks = (flags & GRIDA_ROW_SHRINKS) != 0, grows = (flags & GRIDA_ROW_GROWS) != 0;
    if (!shrinks && !grows) return 0;
    std::string text(static_cast<size_t>(GetWindowTextLength(g->editor)) + 1, '\0');
    text.resize(static_cast<size_t>(std::max(0, GetWindowText(g->editor, text.data(), static_cast<int>(text.size())))));
    // The row never shrinks below edit_tallest, recorded when the edit began, however short the
    // typed text becomes.
    const int needed =
        std::max(GRIDTBLGetTextHeight(g->hwnd, g->place_row, g->place_column, text.c_str()), g->edit_tallest);
    const int height = GRIDTBLGetRowHeight(g->hwnd, g->place_row);
    // With a height of 20 and 36 needed, the row becomes 36 if it may grow and stays at 20 if it
    // may only shrink. GRIDTBLSetRowHeight then moves the editor to fit.
    if ((needed < height && shrinks) || (needed > height && grows)) GRIDTBLSetRowHeight(g->hwnd, g->place_row, needed);
    return 0;
}

LRESULT grid_on_ctlcoloredit(GridState* g, WPARAM wparam, LPARAM lparam) {
    if (g->editor == nullptr || reinterpret_cast<HWND>(lparam) != g->editor || g->edit_attr == nullptr) return 0;
    HDC dc = reinterpret_cast<HDC>(wparam);
    SetTextColor(dc, g->edit_attr->attr.text_colour);
    SetBkColor(dc, g->edit_attr->attr.back_colour);
    UnrealizeObject(g->edit_attr->brush);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    // The brush still belongs to the attribute; Windows does not delete a brush returned here.
    return reinterpret_cast<LRESULT>(g->edit_attr->brush);
}

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

void GRIDTBLStartEditRequest(HWND hwnd, int row, int column, const char* text) {
    GridState* g = grid_state(hwnd);
    // The counts are the last valid indexes, as index 0 exists too, so clamping to the count
    // itself is right.
    column = std::clamp(column, 0, std::max(0, g->column_count));
    row = std::clamp(row, 0, std::max(0, g->row_count));
    const bool label_row = row < g->label_rows, label_column = column < g->label_columns;
    // The corner where label rows and label columns cross is never edited. Other labels need their
    // own flag as well as GRIDF_EDIT.
    if (label_row && label_column) return;
    if (label_column && (g->flags & GRIDF_EDIT_LABEL_COLUMNS) == 0) return;
    if (label_row && (g->flags & GRIDF_EDIT_LABEL_ROWS) == 0) return;
    if ((g->flags & GRIDF_EDIT) == 0) return;
    char label[16];
    // Copied, so the message carries a writable buffer that does not depend on the caller's string
    // or the cell's storage.
    std::string own = text != nullptr ? text : grid_lookup_cell(g, row, column, label).text;
    GridCellText cell{row, column, own.data()};
    SendMessage(hwnd, GRIDN_STARTEDIT, 0, reinterpret_cast<LPARAM>(&cell));
}

int GRIDTBLStartEdit(HWND hwnd, int row, int column, const char* text) {
    (void)text;  // the editor shows the host's text or the cell's own
    GridState* g = grid_state(hwnd);
    column = std::clamp(column, 0, std::max(0, g->column_count));
    row = std::clamp(row, 0, std::max(0, g->row_count));
    grid_end_edit(g, true);
    // Still set when this is called while another edit is ending; a new one is refused then.
    if (g->editor != nullptr) return 0;
    g->edit_tallest = GRIDTBLGetRowTextHeight(hwnd, row, column);
    // The cell is scrolled into view unless the host asks to keep the scroll position and the
    // column is that of the last edit. place_column still holds that older column here.
    if (grid_callback(g, GRIDCB_KEEPSCROLL, 0, 0) == 0 || column != g->place_column) GRIDTBLShowCell(hwnd, row, column);
    GridCellText asked{row, column, nullptr};
    const auto* look = reinterpret_cast<const GridCellLook*>(grid_callback(g, GRIDCB_EMPTYTEXT, 0, reinterpret_cast<LPARAM>(&asked)));
    // Copied at once, since more callbacks follow before the text is used.
    const std::string host_text = asked.text != nullptr ? asked.text : "";
    g->place_row = row;
    g->place_column = column;
    g->place_inset = grid_text_inset(g);
    g->place_flags = g->flags_ex;
    const GridCellView cell = grid_lookup_cell(g, row, column, g->edit_label);
    // An empty host text counts as none, and the cell's own text is shown.
    const std::string shown = !host_text.empty() ? host_text : cell.text;
    // The host can hand over ownership of the brush in its answer, so each way out from here on
    // must call this.
    auto drop_look_brush = [&] {
        if (look != nullptr && look->delete_brush != 0 && look->brush != nullptr) DeleteObject(look->brush);
    };
    if (!place_editor(g)) {
        drop_look_brush();
        return 0;
    }
    g->edit_attr = cell.attr;
    // Keeps the attribute alive while the edit is open, even if the cell is given another one
    // meanwhile.
    grid_attr_ref(g->edit_attr);
    grid_clear_selection(g);
    // grid_end_edit stores under the current cell, so the edited cell must become current before
    // the editor opens.
    if (g->current_row != row || g->current_column != column) {
        grid_repaint_cell(g, g->current_row, g->current_column, false);
        g->current_row = row;
        g->current_column = column;
        grid_repaint_cell(g, row, column, false);
    }
    const RECT& p = g->place_rect;
    GridEditRequest request{p.left, p.top, p.right - p.left, p.bottom - p.top, row, column};
    // The host must create the editor as a child of the grid: edit_proc finds the grid's state
    // through GetParent.
    HWND editor = reinterpret_cast<HWND>(
        grid_callback(g, GRIDCB_EDITOR, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&request)));
    if (editor == nullptr || !IsWindow(editor)) {
        // No editor: editing does not start and the cell's reference goes back.
        grid_attr_release(g->edit_attr);
        g->edit_attr = nullptr;
        drop_look_brush();
        return 0;
    }
    // Set before the text goes in, because the grid's handlers for EN_UPDATE and the edit colours
    // ignore a window that is not g->editor.
    g->editor = editor;
    SetWindowText(editor, shown.c_str());
    SetFocus(editor);
    HFONT font = look != nullptr && look->font != nullptr ? look->font : g->edit_attr->font;
    SendMessage(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    drop_look_brush();
    // The grid draws the cell's frame itself: the editor's border goes. The
    // editor is shown, however the host made it.
    const LONG_PTR style = GetWindowLongPtr(editor, GWL_STYLE);
    if ((style & WS_BORDER) != 0) SetWindowLongPtr(editor, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_BORDER));
    // Without SWP_FRAMECHANGED the removed border would still take up room. Position and size stay
    // as the host made them.
    SetWindowPos(editor, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    // Subclassed last, so the filling and focusing above run in the control's own procedure.
    g->editor_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&edit_proc)));
    return 1;
}

int GRIDTBLEndEdit(HWND hwnd, int store) { return grid_end_edit(grid_state(hwnd), store != 0) ? 1 : 0; }

int GRIDTBLInEdit(HWND hwnd) { return grid_state(hwnd)->editor != nullptr ? 1 : 0; }

HWND GRIDTBLGetEditHandle(HWND hwnd) { return grid_state(hwnd)->editor; }

}  // extern "C"
