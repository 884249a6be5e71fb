// "Static": texts placed left, centred or right (wrapped at words, or on one
// line with SS_LEFTNOWORDWRAP; "&" underlines the next character unless
// SS_NOPREFIX), white rectangles, and icons (SS_ICON) set with STM_SETICON or
// STM_SETIMAGE, which also takes a bitmap. The background is the brush of the
// parent's WM_CTLCOLORSTATIC. Without SS_NOTIFY the mouse passes through to
// the window below.
#include "controls/controls.h"

namespace ws {

namespace {

// What the control keeps for one window. image is a bare handle whose kind is told only by
// image_type, so the two change together. The starting value IMAGE_ICON is also what makes an icon
// loaded at creation count as one.
struct StaticState : ControlState {
    HANDLE image = nullptr;
    UINT image_type = IMAGE_ICON;
    HFONT font = nullptr;
};

// The low bits of the style hold one number, not separate flags, so they are masked and compared
// whole. SS_ICON is 3, which contains the bits of both SS_CENTER (1) and SS_RIGHT (2); testing
// single bits would confuse them.
DWORD type_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & SS_TYPEMASK; }

void static_paint(HWND hwnd, HDC dc, StaticState* s) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_WHITERECT) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        return;
    }
    // Font, colours and background mode changed below are put back by RestoreDC, so the caller
    // gets its DC as it was. The white rectangle returns earlier because it selects nothing.
    const int saved = SaveDC(dc);
    SelectObject(dc, control_font(s->font));
    // The parent is asked after the font is selected and before the text colour is set, so the
    // grey of a disabled control wins over a colour the parent chose.
    FillRect(dc, &client, parent_brush(hwnd, dc, WM_CTLCOLORSTATIC));
    if (type == SS_ICON) {
        if (s->image != nullptr && s->image_type == IMAGE_ICON) {
            DrawIcon(dc, 0, 0, static_cast<HICON>(s->image));
        } else if (s->image != nullptr && s->image_type == IMAGE_BITMAP) {
            // The bitmap's own size decides the area copied: it is drawn unscaled from the top
            // left corner.
            BITMAP bm{};
            GetObjectA(s->image, sizeof bm, &bm);
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, s->image);
            BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
            // The bitmap must leave the memory DC before that is deleted, as a bitmap can be
            // selected into only one DC at a time.
            SelectObject(source, old);
            DeleteDC(source);
        }
    } else {
        UINT format = DT_EXPANDTABS;
        switch (type) {
            case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
            case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
            case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
            default: format |= DT_LEFT | DT_WORDBREAK; break;
        }
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        if (style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        const std::string& text = window_of(hwnd)->text;
        if (!text.empty()) DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
    }
    RestoreDC(dc, saved);
}

// Sets the shown image; answers the one it replaces.
HANDLE set_image(HWND hwnd, StaticState* s, UINT type, HANDLE image) {
    // The old handle is not deleted here; it goes back to the sender, who decides what becomes of
    // it. A null image clears the control.
    HANDLE old = s->image;
    s->image = image;
    s->image_type = type;
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

}  // namespace

LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    StaticState* s = control_state<StaticState>(hwnd);
    if (message == WM_NCCREATE) {
        s = make_control_state<StaticState>(hwnd);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        // An icon static names its icon resource in place of a text.
        if (cs != nullptr && (static_cast<DWORD>(cs->style) & SS_TYPEMASK) == SS_ICON && cs->lpszName != nullptr) {
            // The number test comes first: a resource given by number is no address, and reading
            // its first character would fault. An empty text loads nothing and leaves the image
            // null.
            if (IS_INTRESOURCE(cs->lpszName) || *cs->lpszName != '\0')
                s->image = LoadIconA(cs->hInstance, cs->lpszName);
            return TRUE;
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE has made the state get the default handling, so the
    // cases below can use s freely.
    if (s == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            static_paint(hwnd, dc, s);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the painting fills the whole control
        case WM_NCHITTEST:
            if (!(GetWindowLongA(hwnd, GWL_STYLE) & SS_NOTIFY)) return HTTRANSPARENT;
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_SETCURSOR:
            return control_set_cursor(hwnd, wparam, lparam, IDC_ARROW);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        // The text colour depends on WS_DISABLED, so a change of state needs a repaint.
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_SETTEXT: {
            // An icon control reports success but drops the text, since it never draws one.
            if (type_of(hwnd) == SS_ICON) return TRUE;
            LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wparam);
            if (lparam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case STM_SETICON:
            return reinterpret_cast<LRESULT>(set_image(hwnd, s, IMAGE_ICON, reinterpret_cast<HANDLE>(wparam)));
        case STM_GETICON:
            // A control showing a bitmap answers 0 here, so a sender cannot take the bitmap's
            // handle for an icon.
            return s->image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
        case STM_SETIMAGE:
            // Other image types are refused before anything changes, so the present image stays.
            if (wparam != IMAGE_ICON && wparam != IMAGE_BITMAP) return 0;
            return reinterpret_cast<LRESULT>(
                set_image(hwnd, s, static_cast<UINT>(wparam), reinterpret_cast<HANDLE>(lparam)));
        case STM_GETIMAGE:
            return s->image_type == wparam ? reinterpret_cast<LRESULT>(s->image) : 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace ws
