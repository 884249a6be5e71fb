// The system classes of the standard controls, and what they share. Each is
// an ordinary window procedure registered like any class, so a program may
// subclass its windows and call the procedure it replaced. Class names are
// spelled as Win32 spells them; lookup ignores case.
#include "controls/controls.h"

namespace ws {

HWND notify_window(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    return w->owner;
}

void notify_parent(HWND hwnd, WORD code) {
    HWND parent = notify_window(hwnd);
    if (parent == nullptr) return;
    const WORD id = static_cast<WORD>(GetDlgCtrlID(hwnd));
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH parent_brush(HWND hwnd, HDC dc, UINT message) {
    HWND parent = notify_window(hwnd);
    LRESULT brush = 0;
    if (parent != nullptr)
        brush = SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    if (brush == 0) brush = DefWindowProcA(hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    return reinterpret_cast<HBRUSH>(brush);
}

HFONT control_font(HFONT font) {
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The classes name no cursor: cursors are the world's and go with it, while
// system classes stay. So the controls set theirs when the parent does not.
LRESULT control_set_cursor(HWND hwnd, WPARAM wparam, LPARAM lparam, LPCSTR cursor) {
    if (DefWindowProcA(hwnd, WM_SETCURSOR, wparam, lparam)) return TRUE;
    if (LOWORD(static_cast<uintptr_t>(lparam)) != HTCLIENT) return FALSE;
    SetCursor(LoadCursorA(nullptr, cursor));
    return TRUE;
}

void register_control_classes() {
    struct Entry {
        const char* name;
        WNDPROC proc;
        UINT style;
    };
    const Entry entries[] = {
        {"Button", button_proc, CS_DBLCLKS},
        {"Static", static_proc, CS_DBLCLKS},
        {"Edit", edit_proc, CS_DBLCLKS},
    };
    for (const Entry& e : entries) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = e.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = e.proc;
        wc.lpszClassName = e.name;
        register_system_class(wc);
    }
}

}  // namespace ws
