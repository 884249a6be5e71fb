// The grid window class "GRIDTBL32": loading of the library (which registers
// the class), the class procedure with creation and destruction of a grid's
// state, and the class answers to the grid's notifications.
//
// The state of a grid lives in the window's one pointer-sized extra word. The
// grid talks to its host through the callback of its creation record and by
// sending or posting notifications to its own window, which the host sees
// first by subclassing it; what the host passes on gets the class answers
// here. Mouse and keyboard handling, the in-place editor and the selection
// live in their own modules (mouse.cpp, keys.cpp, edit.cpp, selection.cpp).
#include <unistd.h>

#include <algorithm>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

constexpr DWORD kProcessAttach = 1;
// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, which the class procedure handles.
// CS_GLOBALCLASS lets other modules of the process create windows of a class this library
// registered.
constexpr UINT kClassStyle = CS_DBLCLKS | CS_GLOBALCLASS;

// Library-wide: whether the mouse moved inside a client area since the last
// non-client move. Shared by every grid of the process.
bool g_moved_inside = false;

// Fields not set here stay zero. The face points to a string literal, so nobody has to free it.
GridCellAttr default_attr(uint32_t flags, COLORREF text, COLORREF back, bool bold) {
    GridCellAttr a{};
    a.flags = flags;
    a.text_colour = text;
    a.back_colour = back;
    a.face = "MS Sans Serif";
    a.size = 80;
    a.bold = bold ? 1 : 0;
    return a;
}

// Builds the state from the host's creation record. The state goes into the window word first
// because the GRIDTBL calls further down receive only the window handle and must be able to find
// it.
void create_grid(HWND hwnd, const GridCreateParams& p) {
    auto* g = new GridState();
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(g));
    g->hwnd = hwnd;
    g->callback = p.callback;
    g->datum = p.datum;
    grid_make_store(g);
    g->default_row_height = 20;
    g->default_column_width = 80;
    // Bits that matter only at creation are not kept, which is why the label size test below reads
    // p.flags and not g->flags.
    g->flags = p.flags & ~static_cast<uint32_t>(GRIDF_CREATE_ONLY);
    g->flags_ex = p.flags_ex;
    if ((g->flags_ex & GRIDFX_HLINES) != 0 && (g->flags_ex & GRIDFX_THIN_HLINES) == 0) g->default_row_height = 21;
    g->text_inset = p.text_inset;
    g->outside = LOGBRUSH{BS_SOLID, 0xC0C0C0, 0};
    g->hpen = LOGPEN{static_cast<UINT>(PS_SOLID), POINT{1, 1}, 0xC0C0C0};
    g->vpen = g->hpen;
    GRIDTBLSetSize(hwnd, p.rows, p.columns);
    // Row 0 and column 0 are the labels. Their sizes are set after GRIDTBLSetSize has given the
    // grid its rows and columns.
    if ((p.flags & GRIDF_LABEL_SIZES) != 0) {
        GRIDTBLSetRowHeight(hwnd, 0, p.label_row_height);
        GRIDTBLSetColumnWidth(hwnd, 0, p.label_column_width);
    }
    // Labels take the system's button colours, which on_syscolorchange reads again when they
    // change; the cell colours are fixed values.
    grid_set_default_attr(g, &g->default_cell, default_attr(0x1080, 0, 0xE0E0E0, false));
    grid_set_default_attr(
        g, &g->default_label,
        default_attr(0x1081, GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE), true));
    g->selection.reserve(8);
    g->anchor = -1;
}

// The order matters: the editor is ended while the state can still be found through the window,
// then the word is cleared so that later messages fall through to DefWindowProc, and only then are
// the store and the state freed.
void destroy_grid(HWND hwnd) {
    GridState* g = grid_state(hwnd);
    if (g == nullptr) return;
    grid_end_edit(g, false);
    SetWindowLongPtr(hwnd, 0, 0);
    grid_destroy_store(g);
    delete g;
}

// The cursor of a cursor kind; null for kinds 0 and 1 (the host's).
HCURSOR cursor_of_kind(GridState* g, int kind) {
    switch (kind) {
    case 0:
    case 1:
        return nullptr;
    case 2:
        return LoadCursor(nullptr, IDC_SIZENS);
    case 3:
        return LoadCursor(nullptr, IDC_SIZEWE);
    default:
        // The remaining kinds show a cross while tracking is 6, else the arrow, so the same kind
        // can give different cursors at different times.
        return LoadCursor(nullptr, g->tracking == 6 ? IDC_CROSS : IDC_ARROW);
    }
}

// The class answers to the grid's notifications; false when the message is none.
bool notification_answer(GridState* g, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* answer) {
    *answer = 0;
    switch (message) {
    case GRIDN_STARTEDIT: {
        const auto* t = reinterpret_cast<const GridCellText*>(lparam);
        if (t != nullptr) *answer = GRIDTBLStartEdit(hwnd, t->row, t->column, t->text);
        return true;
    }
    // These need no action from the class. Returning true with an answer of 0 keeps them away from
    // DefWindowProc.
    case GRIDN_ENDINGEDIT:
    case GRIDN_COLUMNMOVED:
    case GRIDN_CURRENTCELL:
    case GRIDN_SELECTION:
    case GRIDN_BUTTONDOWN:
    case GRIDN_DOUBLECLICK:
    case GRIDN_MOUSEMOVE:
    case GRIDN_BUTTONUP:
    case GRIDN_LEFTOFSTART:
    case GRIDN_RIGHTOFEND:
    case GRIDN_ABOVETOP:
    case GRIDN_BELOWBOTTOM:
    case GRIDN_SCROLLED:
    case GRIDN_EDITLOSTFOCUS:
    case GRIDN_PAINTED:
    case GRIDN_BEFORESCROLL:
    case GRIDN_AFTERSCROLL:
    case GRIDN_SELECTIONFRAME:
    case GRIDN_COLUMNSCHANGED:
    case GRIDN_TRACKINGLOST:
    case GRIDN_DRAWRESIZELINE:
        return true;
    // The class answers 1 to these unless the host's subclass procedure has answered first, so a
    // column or row may be resized by default.
    case 1134:
    case 1135:
    case 1136:
    case GRIDN_MAYRESIZECOLUMN:
    case GRIDN_MAYRESIZEROW:
        *answer = 1;
        return true;
    case GRIDN_STORETEXT: {
        const auto* t = reinterpret_cast<const GridCellText*>(lparam);
        // A null text is stored as an empty one.
        if (t != nullptr) GRIDTBLSetText(hwnd, t->row, t->column, t->text != nullptr ? t->text : "");
        return true;
    }
    case GRIDN_COLUMNRESIZED: {
        const int width = static_cast<int>(lparam);
        GRIDTBLSetColumnWidth(hwnd, static_cast<int>(wparam), width);
        // Selections that start at row 0 cover whole columns, and their columns take the new width
        // too. With one label column, a selection of columns 0 to 3 sets columns 1, 2 and 3, as
        // std::max skips the label column. The loop walks g->selection itself, so setting a width
        // must not change that list.
        for (const GridSelectionRect& r : g->selection)
            if (r.top == 0)
                for (int c = std::max(r.left, g->label_columns); c <= r.right; ++c) GRIDTBLSetColumnWidth(hwnd, c, width);
        return true;
    }
    case GRIDN_ROWRESIZED: {
        const int height = static_cast<int>(lparam);
        GRIDTBLSetRowHeight(hwnd, static_cast<int>(wparam), height);
        // The same for rows: selections that start at column 0 pass the height on to their rows,
        // label rows excepted.
        for (const GridSelectionRect& r : g->selection)
            if (r.left == 0)
                for (int row = std::max(r.top, g->label_rows); row <= r.bottom; ++row)
                    GRIDTBLSetRowHeight(hwnd, row, height);
        return true;
    }
    case GRIDN_CURSORKIND: {
        const int kind = static_cast<int>(wparam);
        HCURSOR cursor = cursor_of_kind(g, kind);
        g->cursor_kind = kind;
        // The kind is recorded in any case, but the cursor is touched only when it differs. A
        // change to null leaves the visible cursor alone; the next WM_SETCURSOR then asks the host
        // through GRIDCB_SETCURSOR.
        if (cursor != g->cursor) {
            g->cursor = cursor;
            if (cursor != nullptr) SetCursor(cursor);
        }
        return true;
    }
    default:
        return false;
    }
}

// Serves WM_SIZE and WM_SHOWWINDOW. The offsets are saved first because updating the scroll ranges
// and positions can shift the origin; only then is the whole grid repainted.
LRESULT on_size(GridState* g, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const int x = g->xoff, y = g->yoff;
    const LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
    grid_update_scroll_ranges(g, false);
    grid_update_scroll_pos(g, true);
    if (g->xoff != x || g->yoff != y) grid_repaint_all(g);
    return r;
}

// Painting is left to the host's callback, which receives the default painter in the request and
// can run it or draw by itself. BeginPaint and EndPaint must stay paired around it: they validate
// the update region, and without that WM_PAINT would keep coming. GRIDN_PAINTED follows once the
// paint is finished.
void on_paint(GridState* g, HWND hwnd) {
    GridPaintRequest request{};
    BeginPaint(hwnd, &request.paint);
    request.painter = grid_default_painter;
    grid_callback(g, GRIDCB_PAINT, reinterpret_cast<WPARAM>(&request), reinterpret_cast<LPARAM>(hwnd));
    EndPaint(hwnd, &request.paint);
    SendMessage(hwnd, GRIDN_PAINTED, 0, 0);
}

// Changes only the two colours of the label attribute and writes the rest back as read. The face
// and the join are copied to locals because their pointers may lead into the attribute being
// replaced; the copies have to live until GRIDTBLSetLabelAttr returns.
void on_syscolorchange(HWND hwnd) {
    GridCellAttr label{};
    GRIDTBLGetLabelAttr(hwnd, &label);
    std::string face = label.face != nullptr ? label.face : "";
    if (label.face != nullptr) label.face = face.c_str();
    GridSelectionRect join{};
    if (label.join != nullptr) {
        join = *label.join;
        label.join = &join;
    }
    label.text_colour = GetSysColor(COLOR_BTNTEXT);
    label.back_colour = GetSysColor(COLOR_BTNFACE);
    GRIDTBLSetLabelAttr(hwnd, &label);
}

LRESULT on_setcursor(GridState* g, HWND hwnd) {
    // After a non-client move, a cursor the grid had set is given up: kind 0 makes g->cursor null,
    // so later WM_SETCURSOR messages reach the callback in the last branch. The reset is sent as a
    // notification so that the host sees it as well.
    if (!g_moved_inside && g->cursor != nullptr) {
        SendMessage(hwnd, GRIDN_CURSORKIND, 0, 0);
    } else if (g->cursor != nullptr) {
        SetCursor(g->cursor);
    } else {
        grid_callback(g, GRIDCB_SETCURSOR, 0, 0);
    }
    return 0;
}

}  // namespace

// Gives null before create_grid and after destroy_grid, since the system zeroes a window's extra
// bytes. Use it only on windows of this class, as other windows keep something else, or nothing,
// at offset 0.
GridState* grid_state(HWND hwnd) { return reinterpret_cast<GridState*>(GetWindowLongPtr(hwnd, 0)); }

// Without a callback the answer is 0, which callers must accept as no answer; grid_text_extent,
// for one, then keeps the attribute's font.
LRESULT grid_callback(GridState* g, UINT code, WPARAM wparam, LPARAM lparam) {
    if (g->callback == nullptr) return 0;
    return g->callback(g->datum, code, wparam, lparam);
}

// Low 16 bits of 0xFFFF ask for an automatic inset: 2 pixels with horizontal lines, else 0. Any
// other value is the inset itself, so 3 gives 3 pixels above and 3 below the text.
int grid_text_inset(const GridState* g) {
    if ((g->text_inset & 0xFFFF) == 0xFFFF) return (g->flags_ex & GRIDFX_HLINES) != 0 ? 2 : 0;
    return static_cast<int>(g->text_inset);
}

// Lets code outside this module set the flag; WM_NCMOUSEMOVE below clears it.
void grid_set_moved_inside() { g_moved_inside = true; }

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

// Only the attach does work; other reasons succeed at once. A failed registration returns FALSE,
// on which gridtbl_load ends the process.
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != kProcessAttach) return TRUE;
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.style = kClassStyle;
    wc.lpfnWndProc = GRIDTBLWindowProc;
    wc.cbClsExtra = 0;
    // Room for the one GridState pointer that grid_state reads at offset 0.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.lpszClassName = "GRIDTBL32";
    if (RegisterClassEx(&wc) == 0) {
        MessageBox(nullptr, "DllMain(): RegisterClass() failed", "Error - GRIDTBL32.DLL", MB_ICONWARNING);
        return FALSE;
    }
    return TRUE;
}

LRESULT GRIDTBLWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // Handled before the state is looked up because there is none yet. Without a creation record
    // the result is -1, which makes the window's creation fail.
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lparam);
        const auto* params = cs != nullptr ? static_cast<const GridCreateParams*>(cs->lpCreateParams) : nullptr;
        if (params == nullptr) return -1;
        create_grid(hwnd, *params);
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
    GridState* g = grid_state(hwnd);
    // Covers messages sent before WM_CREATE, such as WM_NCCREATE, and those after WM_DESTROY. The
    // cases below may rely on g.
    if (g == nullptr) return DefWindowProc(hwnd, message, wparam, lparam);
    LRESULT answer = 0;
    switch (message) {
    // g is freed by destroy_grid, so nothing after it in this branch may use it.
    case WM_DESTROY:
        destroy_grid(hwnd);
        return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_SIZE:
    case WM_SHOWWINDOW:
        return on_size(g, hwnd, message, wparam, lparam);
    case WM_SETFOCUS:
        grid_repaint_cell(g, g->current_row, g->current_column, false);
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus during tracking 6 or 2 is reported to the host; the class itself does
        // nothing on that notification.
        if (g->tracking == 6 || g->tracking == 2) SendMessage(hwnd, GRIDN_TRACKINGLOST, 0, 0);
        grid_repaint_cell(g, g->current_row, g->current_column, false);
        return 0;
    case WM_PAINT:
        on_paint(g, hwnd);
        return 0;
    case WM_SYSCOLORCHANGE:
        on_syscolorchange(hwnd);
        return 0;
    case WM_SETCURSOR:
        return on_setcursor(g, hwnd);
    // This has to go on to DefWindowProc, which sends WM_SIZE from it; without that on_size would
    // not run.
    case WM_WINDOWPOSCHANGED:
        grid_move_editor(g);
        return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_GETDLGCODE:
        // In a dialog this sends Tab, Enter, Escape and the arrow keys to the grid instead of the
        // dialog's own navigation.
        return DLGC_WANTALLKEYS;
    case WM_NCMOUSEMOVE:
        g_moved_inside = false;
        return DefWindowProc(hwnd, message, wparam, lparam);
    case WM_KEYDOWN:
        return grid_on_keydown(g, wparam, lparam);
    case WM_CHAR:
        return grid_on_char(g, wparam, lparam);
    case WM_COMMAND:
        return grid_on_edit_command(g, wparam, lparam);
    case WM_CTLCOLOREDIT:
        return grid_on_ctlcoloredit(g, wparam, lparam);
    case WM_TIMER:
        return grid_on_timer(g);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return grid_on_mouse(g, message, wparam, lparam);
    // Both notifications carry the original parameters and are sent, not posted, so the host
    // handles the first before the grid scrolls and the second after it.
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        SendMessage(hwnd, GRIDN_BEFORESCROLL, wparam, lparam);
        if (message == WM_HSCROLL)
            grid_on_hscroll(g, wparam);
        else if (message == WM_VSCROLL)
            grid_on_vscroll(g, wparam);
        else
            grid_on_wheel(g, wparam);
        SendMessage(hwnd, GRIDN_AFTERSCROLL, wparam, lparam);
        return 0;
    // The grid's own notifications arrive here once the host's subclass procedure has passed them
    // on. What notification_answer does not know goes to DefWindowProc.
    default:
        if (notification_answer(g, hwnd, message, wparam, lparam, &answer)) return answer;
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

}  // extern "C"

namespace {

// Loading the library attaches it, as the platform's loader does for a
// library a program imports; a library that cannot attach ends the program.
__attribute__((constructor)) void gridtbl_load() {
    // Runs before main when the program is linked with the library, so the class exists by the
    // time main creates a grid. _exit ends the process without running exit handlers or static
    // destructors.
    HINSTANCE self = GetModuleHandle("gridtbl32.dll");
    if (!DllMain(self, kProcessAttach, nullptr)) _exit(1);
}

}  // namespace
