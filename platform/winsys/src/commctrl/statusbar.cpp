// "msctls_statusbar32": a bar of parts along its parent's bottom edge.
//
// Parts are given by their right edges (-1 runs to the bar's right end); a
// part's rectangle runs from the previous part's right edge to its own, less
// the bar's vertical border. Each part has a text and a type: SBT_NOBORDERS
// draws it without its sunken frame, SBT_OWNERDRAW hands it to the parent as
// WM_DRAWITEM with the part's rectangle and the value given as item data.
// A tab in a text centres what follows it, a second tab right-aligns the
// rest. The bar is as high as its font's text, or its minimum height when
// that is more, plus its borders; WM_SIZE, whatever its arguments, moves the
// bar to its parent's bottom at the parent's client width. The size grip
// (SBARS_SIZEGRIP), drawn unless the top-level window is maximised, answers
// the hit test as the bottom-right corner, and a press there sizes the
// top-level window.
#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/controls.h"

namespace ws {

namespace {

constexpr int kBorderX = 0;      // SB_GETBORDERS: left and right of the bar
constexpr int kBorderY = 2;      // above and below the parts
constexpr int kBorderGap = 2;    // between parts
constexpr int kMaxParts = 256;
constexpr int kGrip = 12;
constexpr int kSimple = 255;     // the part index of the simple bar's text

struct StatusPart {
    std::string text;
    UINT type = 0;
    LPARAM data = 0;
};

struct StatusBar {
    std::vector<int> rights{-1};
    std::vector<StatusPart> parts{StatusPart{}};
    StatusPart simple_part;
    bool simple = false;
    int min_height = 0;
    HFONT font = nullptr;
    bool placing = false;
};

ControlStates<StatusBar> g_status_bars;

int bar_height(HWND hwnd, const StatusBar& s) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, cc_font(s.font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return std::max(static_cast<int>(tm.tmHeight) + 4, s.min_height) + 2 * kBorderY;
}

RECT part_rect(HWND hwnd, const StatusBar& s, int index) {
    RECT c{};
    GetClientRect(hwnd, &c);
    if (s.simple) return {0, kBorderY, c.right, c.bottom - kBorderY};
    const int left = index == 0 ? kBorderX : s.rights[static_cast<size_t>(index - 1)];
    int right = s.rights[static_cast<size_t>(index)];
    if (right < 0 || right > c.right) right = c.right;
    return {left, kBorderY, right, c.bottom - kBorderY};
}

// Moves the bar to the parent's bottom at the parent's width.
void status_place(HWND hwnd, StatusBar& s) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    HWND parent = GetParent(hwnd);
    if (s.placing || parent == nullptr || (style & CCS_NOPARENTALIGN) || (style & CCS_NORESIZE)) return;
    RECT pc{};
    GetClientRect(parent, &pc);
    const int height = bar_height(hwnd, s);
    s.placing = true;
    SetWindowPos(hwnd, nullptr, 0, pc.bottom - height, pc.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (StatusBar* again = g_status_bars.get(hwnd)) again->placing = false;
}

void status_draw_text(HDC dc, const std::string& text, RECT r) {
    // Up to three pieces separated by tabs: left, centred, right.
    std::string pieces[3];
    int at = 0;
    for (char c : text) {
        if (c == '\t' && at < 2) ++at;
        else pieces[at].push_back(c);
    }
    const UINT aligns[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    for (int i = 0; i < 3; ++i) {
        if (pieces[i].empty()) continue;
        DrawTextA(dc, pieces[i].c_str(), static_cast<int>(pieces[i].size()), &r,
                  aligns[i] | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

// Draws a part in its rectangle (SB_GETRECT's); an owner-drawn part gets
// exactly that rectangle. keep: pixels at the right the text leaves free.
void paint_part(HWND hwnd, HDC dc, const StatusPart& part, RECT r, int index, int keep) {
    if (!(part.type & SBT_NOBORDERS)) {
        RECT frame{r.left + (index > 0 && index != kSimple ? kBorderGap : 0), r.top, r.right, r.bottom};
        DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
    }
    if (part.type & SBT_OWNERDRAW) {
        DRAWITEMSTRUCT item{};
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        item.itemID = static_cast<UINT>(index);
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = hwnd;
        item.hDC = dc;
        item.rcItem = r;
        item.itemData = static_cast<ULONG_PTR>(part.data);
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return;
    }
    RECT inner{r.left + kBorderGap + 2, r.top + 1, std::max(r.left, r.right - 2 - keep), r.bottom - 1};
    status_draw_text(dc, part.text, inner);
}

// The size grip shows while the top-level window can be sized: not when it
// is maximised.
bool has_grip(HWND hwnd) {
    return (GetWindowLongA(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) && !IsZoomed(GetAncestor(hwnd, GA_ROOT));
}

void status_paint(HWND hwnd, const StatusBar& s) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, cc_font(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const StatusBar copy = s;  // a WM_DRAWITEM answer may change the bar
    if (copy.simple) {
        paint_part(hwnd, dc, copy.simple_part, part_rect(hwnd, copy, 0), kSimple, 0);
    } else {
        const bool grip = has_grip(hwnd);
        for (size_t i = 0; i < copy.parts.size(); ++i) {
            // The last part's text leaves the size grip's corner free.
            const int keep = grip && i + 1 == copy.parts.size() ? kGrip : 0;
            paint_part(hwnd, dc, copy.parts[i], part_rect(hwnd, copy, static_cast<int>(i)), static_cast<int>(i), keep);
        }
    }
    if (has_grip(hwnd)) {
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int k = 3; k < kGrip; k += 4) {
            MoveToEx(dc, client.right - k, client.bottom - 1, nullptr);
            LineTo(dc, client.right - 1, client.bottom - k);
        }
        SelectObject(dc, pen);
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

StatusPart* part_of(StatusBar& s, int index) {
    if (index == kSimple) return &s.simple_part;
    if (index < 0 || index >= static_cast<int>(s.parts.size())) return nullptr;
    return &s.parts[static_cast<size_t>(index)];
}

LRESULT CALLBACK statusbar_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        g_status_bars.make(hwnd);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    StatusBar* s = g_status_bars.get(hwnd);
    if (s == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_NCDESTROY:
            g_status_bars.drop(hwnd);
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_CREATE: {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
            if (cs != nullptr && cs->lpszName != nullptr) s->parts[0].text = cs->lpszName;
            status_place(hwnd, *s);
            return 0;
        }
        case WM_SIZE:
            status_place(hwnd, *s);
            return 0;
        case WM_PAINT:
            status_paint(hwnd, *s);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_NCHITTEST: {
            // The size grip sizes the top-level window from its bottom-right
            // corner, unless that window is maximised.
            const LRESULT hit = DefWindowProcA(hwnd, message, wparam, lparam);
            if (hit != HTCLIENT || !has_grip(hwnd)) return hit;
            POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            ScreenToClient(hwnd, &p);
            RECT client{};
            GetClientRect(hwnd, &client);
            return p.x >= client.right - kGrip ? HTBOTTOMRIGHT : hit;
        }
        case WM_NCLBUTTONDOWN:
            if (wparam == static_cast<WPARAM>(HTBOTTOMRIGHT)) {
                SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lparam);
                return 0;
            }
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wparam);
            if (lparam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_SETTEXT:
            s->parts[0].text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
            s->parts[0].type = 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case SB_SETPARTS: {
            const int count = static_cast<int>(wparam);
            const int* rights = reinterpret_cast<const int*>(lparam);
            if (count <= 0 || count > kMaxParts || rights == nullptr) return FALSE;
            s->rights.assign(rights, rights + count);
            s->parts.resize(static_cast<size_t>(count));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case SB_GETPARTS: {
            int* out = reinterpret_cast<int*>(lparam);
            const int n = static_cast<int>(s->rights.size());
            if (out != nullptr)
                for (int i = 0; i < std::min(n, static_cast<int>(wparam)); ++i) out[i] = s->rights[static_cast<size_t>(i)];
            return n;
        }
        case SB_GETBORDERS: {
            int* out = reinterpret_cast<int*>(lparam);
            if (out == nullptr) return FALSE;
            out[0] = kBorderX;
            out[1] = kBorderY;
            out[2] = kBorderGap;
            return TRUE;
        }
        case SB_SETMINHEIGHT:
            s->min_height = static_cast<int>(wparam);
            status_place(hwnd, *s);
            return 0;
        case SB_SIMPLE:
            s->simple = wparam != 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case SB_ISSIMPLE:
            return s->simple ? TRUE : FALSE;
        case SB_GETRECT: {
            const int i = static_cast<int>(wparam);
            RECT* out = reinterpret_cast<RECT*>(lparam);
            if (out == nullptr || (!s->simple && (i < 0 || i >= static_cast<int>(s->parts.size())))) return FALSE;
            *out = part_rect(hwnd, *s, s->simple ? 0 : i);
            return TRUE;
        }
        case SB_SETTEXTA: {
            StatusPart* part = part_of(*s, static_cast<int>(wparam & 0xFF));
            if (part == nullptr) return FALSE;
            part->type = static_cast<UINT>(wparam & 0xFF00);
            if (part->type & SBT_OWNERDRAW) {
                part->data = lparam;
                part->text.clear();
            } else {
                part->data = 0;
                part->text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case SB_GETTEXTA:
        case SB_GETTEXTLENGTHA: {
            const StatusPart* part = part_of(*s, static_cast<int>(wparam));
            if (part == nullptr) return 0;
            if (part->type & SBT_OWNERDRAW) return part->data;
            if (message == SB_GETTEXTA && lparam != 0) {
                part->text.copy(reinterpret_cast<char*>(lparam), part->text.size());
                reinterpret_cast<char*>(lparam)[part->text.size()] = '\0';
            }
            return MAKELONG(static_cast<WORD>(part->text.size()), static_cast<WORD>(part->type));
        }
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void statusbar_register() { cc_register_class(STATUSCLASSNAMEA, statusbar_proc, 0); }

}  // namespace ws
