// DefWindowProc: the default answers of a window to the messages the layer
// sends. Window text, the non-client calculations and hit tests, position
// changes turned into WM_MOVE and WM_SIZE, the cursor (the parent is asked
// first, then the class cursor is used), mouse activation, context menus and
// the wheel handed on to the parent, closing, and the system commands that
// move, size, minimise, maximise, restore and close; a press on a window
// scroll bar, the caption, an edge or a caption button, and a double click on
// the caption.
#include <cstring>
#include <utility>

#include "core/world.h"

namespace ws {

namespace {

HWND parent_of_child(const Window* w) { return (w->style & WS_CHILD) ? w->parent : nullptr; }

LRESULT set_cursor(Window* w, WPARAM wparam, LPARAM lparam) {
    if (HWND parent = parent_of_child(w)) {
        if (deliver(parent, WM_SETCURSOR, wparam, lparam)) return TRUE;
    }
    const LRESULT hit = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lparam)));
    LPCSTR cursor = nullptr;
    switch (hit) {
        case HTCLIENT: {
            // The class cursor of the window under the pointer (the one the
            // message names), also when a parent answers for its child.
            const Window* under = window_of(reinterpret_cast<HWND>(wparam));
            if (under == nullptr) under = w;
            if (under->cls->cursor == nullptr) return FALSE;
            SetCursor(under->cls->cursor);
            return TRUE;
        }
        case HTLEFT: case HTRIGHT: cursor = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM: cursor = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: cursor = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: cursor = IDC_SIZENESW; break;
        case HTERROR:
            if (HIWORD(static_cast<uintptr_t>(lparam)) == WM_LBUTTONDOWN) MessageBeep(0);
            return FALSE;
        default: cursor = IDC_ARROW; break;
    }
    SetCursor(LoadCursorA(nullptr, cursor));
    return TRUE;
}

LRESULT system_command(HWND hwnd, WPARAM command, LPARAM lparam) {
    switch (command & 0xFFF0) {
        case SC_KEYMENU:
        case SC_MOUSEMENU:
            menu_system_command(hwnd, command, lparam);
            return 0;
        case SC_MOVE:
        case SC_SIZE:
            size_move_loop(hwnd, command, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            return 0;
        case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        default: return 0;
    }
}

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return 0;
    // A press on a window scroll bar is followed until the button comes up.
    if ((message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK) && (wparam == HTVSCROLL || wparam == HTHSCROLL)) {
        track_scroll_bar(hwnd, wparam == HTVSCROLL ? SB_VERT : SB_HORZ,
                         POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return 0;
    }
    switch (message) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
            if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
            return TRUE;
        }
        case WM_NCCALCSIZE: {
            if (lparam == 0) return 0;
            RECT* r = wparam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0] : reinterpret_cast<RECT*>(lparam);
            *r = default_client(w, *r);
            return 0;
        }
        case WM_NCHITTEST:
            return default_hit_test(w, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        case WM_SETTEXT:
            w->text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
            return TRUE;
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lparam);
            if (out == nullptr || wparam == 0) return 0;
            size_t n = std::min(w->text.size(), static_cast<size_t>(wparam - 1));
            std::memcpy(out, w->text.data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_WINDOWPOSCHANGED:
            default_pos_changed(hwnd, reinterpret_cast<const WINDOWPOS*>(lparam));
            return 0;
        case WM_SETCURSOR:
            return set_cursor(w, wparam, lparam);
        case WM_MOUSEACTIVATE:
            if (HWND parent = parent_of_child(w)) {
                if (LRESULT r = deliver(parent, WM_MOUSEACTIVATE, wparam, lparam)) return r;
            }
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            if (LOWORD(wparam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
            return 0;
        case WM_NCACTIVATE:
            draw_nonclient(hwnd, wparam ? 1 : 0);
            return TRUE;
        case WM_NCPAINT:
            draw_nonclient(hwnd);
            return 0;
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL:
            if (HWND parent = parent_of_child(w)) return deliver(parent, message, wparam, lparam);
            return 0;
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            ClientToScreen(hwnd, &p);
            deliver(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                    MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
            return 0;
        }
        case WM_NCRBUTTONUP:
            deliver(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lparam);
            return 0;
        case WM_SYSCOMMAND:
            return system_command(hwnd, wparam, lparam);
        case WM_NCLBUTTONDOWN: {
            // A press on the bar or the system-menu box runs the menu loop;
            // on the caption it moves the window, on an edge or the size grip
            // it sizes it, on a caption button it follows the button.
            const LRESULT hit = static_cast<LRESULT>(wparam);
            if (hit == HTMENU || hit == HTSYSMENU)
                SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | wparam, lparam);
            else if (hit == HTCAPTION)
                SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | static_cast<WPARAM>(HTCAPTION), lparam);
            else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
                SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(hit - HTLEFT) + WMSZ_LEFT, lparam);
            else if (hit == HTSIZE)
                SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lparam);
            else if (hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON)
                track_caption_button(hwnd, hit);
            return 0;
        }
        case WM_NCLBUTTONDBLCLK:
            // A double click on the caption maximises or restores; on the
            // system-menu box it closes.
            if (wparam == static_cast<WPARAM>(HTCAPTION) && (w->style & WS_MAXIMIZEBOX))
                SendMessageA(hwnd, WM_SYSCOMMAND, (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, lparam);
            else if (wparam == static_cast<WPARAM>(HTSYSMENU) && (w->style & WS_SYSMENU))
                SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
            return 0;
        case WM_SYSKEYDOWN:
            if (wparam == static_cast<WPARAM>(VK_F4) && (lparam & (1 << 29)))
                SendMessageA(top_level_of(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSKEYUP:
            // F10, or Alt pressed and released with nothing between, opens the bar.
            if (wparam == static_cast<WPARAM>(VK_F10) ||
                (wparam == static_cast<WPARAM>(VK_MENU) && std::exchange(world().alt_alone, false)))
                SendMessageA(top_level_of(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        case WM_SYSCHAR:
            if (wparam != static_cast<WPARAM>(VK_RETURN) && wparam != static_cast<WPARAM>(VK_ESCAPE))
                SendMessageA(top_level_of(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wparam));
            return 0;
        case WM_CANCELMODE:
            EndMenu();
            if (world().capture == hwnd) ReleaseCapture();
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            // Editable controls on the window colour, the others on the button face.
            const bool window_colour = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
            const int back = window_colour ? COLOR_WINDOW : message == WM_CTLCOLORSCROLLBAR ? COLOR_SCROLLBAR : COLOR_BTNFACE;
            HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(back));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
        }
        case WM_SETICON: {
            // Answers the icon it replaces, which the caller may destroy.
            HICON& slot = wparam == ICON_SMALL ? w->small_icon : w->big_icon;
            HICON old = slot;
            slot = reinterpret_cast<HICON>(lparam);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wparam == ICON_SMALL ? w->small_icon : w->big_icon);
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = w->cls->brush;
            if (brush == nullptr) return 0;
            RECT r{};
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wparam), &r, brush);
            return 1;
        }
        default:
            return 0;
    }
}
