// "msctls_trackbar32": a thumb on a channel over a range of positions.
//
// Horizontal by default, vertical with TBS_VERT; the parent hears of every
// move through WM_HSCROLL or WM_VSCROLL with a TB_ code in the low word (the
// position in the high word for TB_THUMBTRACK and TB_THUMBPOSITION) and the
// trackbar as lParam. The arrow keys move by the line size, Page Up and Page
// Down by the page size, Home and End to the ends, each gesture ending with
// TB_ENDTRACK when the key comes up. A press on the thumb drags it
// (TB_THUMBTRACK at each move, TB_THUMBPOSITION at the release); a press on
// the channel beside it moves by a page towards the press. Ticks are drawn
// at both ends, and with TBS_AUTOTICKS at every multiple of the tick
// frequency from the minimum.
#include <algorithm>

#include "commctrl/controls.h"

namespace ws {

namespace {

// More than kThumbHalf, so the thumb stays within the window when it stands at either end.
constexpr int kInset = 8;       // from the window's ends to the channel's usable ends
constexpr int kThumbHalf = 5;   // half the thumb's length along the channel
constexpr int kThumbDepth = 18;
constexpr int kTickLength = 3;

struct Trackbar {
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = 20;
    // Zero or less turns the automatic ticks off, leaving the two at the ends.
    int frequency = 1;
    // A press sets either dragging, on the thumb, or paging, beside it. The release or the loss of
    // the capture clears both.
    bool dragging = false;
    bool paging = false;
};

ControlStates<Trackbar> g_trackbars;

bool vertical(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & TBS_VERT) != 0; }

// The usable length of the channel, from the first to the last position.
int span(HWND hwnd) {
    RECT c{};
    GetClientRect(hwnd, &c);
    const int length = vertical(hwnd) ? c.bottom : c.right;
    // At least 1, because pos_at divides by it even when the window is shorter than both insets.
    return std::max(1, length - 2 * kInset);
}

// Where a position lies along the channel, in client coordinates.
int offset_of(HWND hwnd, const Trackbar& b, int pos) {
    // With a range of 0 to 100 in a control 216 long, the span is 200 and position 25 lies at 8 +
    // 25 * 200 / 100 = 58. An empty or reversed range puts everything at the start.
    const int range = b.max - b.min;
    if (range <= 0) return kInset;
    // The product is formed in 64 bits, since a large range times the span can exceed an int.
    return kInset + static_cast<int>(static_cast<long long>(pos - b.min) * span(hwnd) / range);
}

// The inverse of offset_of, rounded to the nearest position by adding half the span. With a range
// of 0 to 100 and a span of 200, offset 58 gives (5000 + 100) / 200 = 25 and offset 59 gives (5100
// + 100) / 200 = 26. Offsets beyond the channel are clamped to the ends, so a drag may leave the
// window.
int pos_at(HWND hwnd, const Trackbar& b, int offset) {
    const int range = b.max - b.min;
    if (range <= 0) return b.min;
    const long long s = span(hwnd);
    const long long p = b.min + ((static_cast<long long>(offset) - kInset) * range + s / 2) / s;
    return static_cast<int>(std::clamp<long long>(p, b.min, b.max));
}

// Centred on the position along the channel, at a fixed distance from the edge across it.
// Painting, hit testing and TBM_GETTHUMBRECT share it, so they agree.
RECT thumb_rect(HWND hwnd, const Trackbar& b) {
    const int at = offset_of(hwnd, b, b.pos);
    if (vertical(hwnd)) return {2, at - kThumbHalf, 2 + kThumbDepth, at + kThumbHalf};
    return {at - kThumbHalf, 2, at + kThumbHalf, 2 + kThumbDepth};
}

RECT channel_rect(HWND hwnd) {
    RECT c{};
    GetClientRect(hwnd, &c);
    // The middle of the thumb's depth, 2 + 18 / 2 = 11, so the channel runs from 9 to 13 across.
    // Along its length it reaches half a thumb past the first and last positions.
    const int centre = 2 + kThumbDepth / 2;
    if (vertical(hwnd)) return {centre - 2, kInset - kThumbHalf, centre + 2, c.bottom - kInset + kThumbHalf};
    return {kInset - kThumbHalf, centre - 2, c.right - kInset + kThumbHalf, centre + 2};
}

void tell(HWND hwnd, int code, int pos) {
    // The high word has 16 bits, so position 70000 arrives as 4464; TBM_GETPOS gives the full
    // value.
    const WORD high = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
    SendMessageA(GetParent(hwnd), vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(static_cast<WORD>(code), high), reinterpret_cast<LPARAM>(hwnd));
}

// Clamps, stores and repaints but does not tell the parent; the input handlers call tell
// themselves, and TBM_SETPOS stays silent.
void set_pos(HWND hwnd, Trackbar& b, int pos) {
    // The upper bound is raised to min for a reversed range, since std::clamp needs its bounds in
    // order; the position is then min.
    pos = std::clamp(pos, b.min, std::max(b.min, b.max));
    if (pos == b.pos) return;
    b.pos = pos;
    InvalidateRect(hwnd, nullptr, TRUE);
}

void draw_tick(HDC dc, HWND hwnd, int at) {
    // Two pixels beyond the thumb's far side, so the thumb does not cover the ticks.
    const int base = 2 + kThumbDepth + 2;
    if (vertical(hwnd)) {
        MoveToEx(dc, base, at, nullptr);
        LineTo(dc, base + kTickLength, at);
    } else {
        MoveToEx(dc, at, base, nullptr);
        LineTo(dc, at, base + kTickLength);
    }
}

void trackbar_paint(HWND hwnd, const Trackbar& b) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT channel = channel_rect(hwnd);
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    if (!(style & TBS_NOTICKS)) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        if ((style & TBS_AUTOTICKS) && b.frequency > 0) {
            // Counted in 64 bits, so adding the frequency near the largest int cannot overflow and
            // keep the loop from ending.
            for (long long v = b.min; v <= b.max; v += b.frequency) draw_tick(dc, hwnd, offset_of(hwnd, b, static_cast<int>(v)));
            // The maximum gets its own tick when the frequency does not reach it: 0 to 10 by 3 has
            // ticks at 0, 3, 6, 9 and then 10.
            if ((b.max - b.min) % b.frequency != 0) draw_tick(dc, hwnd, offset_of(hwnd, b, b.max));
        } else {
            draw_tick(dc, hwnd, offset_of(hwnd, b, b.min));
            draw_tick(dc, hwnd, offset_of(hwnd, b, b.max));
        }
        SelectObject(dc, old);
    }
    // Drawn last so that it lies over the channel.
    RECT thumb = thumb_rect(hwnd, b);
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    EndPaint(hwnd, &ps);
}

// Moves by a key's step and tells the parent.
void key_step(HWND hwnd, Trackbar& b, int vk) {
    int code = -1, target = b.pos;
    switch (vk) {
        case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN; target = b.pos + b.line; break;
        case VK_LEFT: case VK_UP: code = TB_LINEUP; target = b.pos - b.line; break;
        case VK_NEXT: code = TB_PAGEDOWN; target = b.pos + b.page; break;
        case VK_PRIOR: code = TB_PAGEUP; target = b.pos - b.page; break;
        case VK_HOME: code = TB_TOP; target = b.min; break;
        case VK_END: code = TB_BOTTOM; target = b.max; break;
        default: return;
    }
    set_pos(hwnd, b, target);
    tell(hwnd, code, b.pos);
}

LRESULT CALLBACK trackbar_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        g_trackbars.make(hwnd);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    Trackbar* b = g_trackbars.get(hwnd);
    if (b == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    // The range messages carry their redraw flag in wParam; for other messages this value has no
    // use.
    const bool redraw = wparam != 0;
    switch (message) {
        case WM_NCDESTROY:
            g_trackbars.drop(hwnd);
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_PAINT:
            trackbar_paint(hwnd, *b);
            return 0;
        case WM_ERASEBKGND:
            // Painting fills the whole client area, so erasing first would just add flicker.
            return 1;
        case WM_GETDLGCODE:
            // Makes a dialog pass the arrow keys on instead of moving the focus with them.
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            key_step(hwnd, *b, static_cast<int>(wparam));
            return 0;
        case WM_KEYUP:
            switch (static_cast<int>(wparam)) {
                // The same keys that key_step handles, so a key that moved nothing does not end a
                // gesture.
                case VK_RIGHT: case VK_DOWN: case VK_LEFT: case VK_UP: case VK_NEXT: case VK_PRIOR: case VK_HOME:
                case VK_END:
                    tell(hwnd, TB_ENDTRACK, b->pos);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            // SetFocus sends messages whose handlers may destroy the control, so the state is
            // fetched again.
            b = g_trackbars.get(hwnd);
            if (b == nullptr) return 0;
            const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            const RECT thumb = thumb_rect(hwnd, *b);
            // With the capture, the moves and the release arrive even when the pointer is outside
            // the window.
            SetCapture(hwnd);
            if (PtInRect(&thumb, p)) {
                b->dragging = true;
                return 0;
            }
            const int at = vertical(hwnd) ? p.y : p.x;
            const int thumb_at = offset_of(hwnd, *b, b->pos);
            // Set even when the press lies level with the thumb's centre and moves nothing, so the
            // release still sends TB_ENDTRACK.
            b->paging = true;
            if (at > thumb_at) {
                set_pos(hwnd, *b, b->pos + b->page);
                tell(hwnd, TB_PAGEDOWN, b->pos);
            } else if (at < thumb_at) {
                set_pos(hwnd, *b, b->pos - b->page);
                tell(hwnd, TB_PAGEUP, b->pos);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (b->dragging) {
                const int at = vertical(hwnd) ? GET_Y_LPARAM(lparam) : GET_X_LPARAM(lparam);
                // The thumb's centre goes to the pointer, wherever on the thumb the press was.
                set_pos(hwnd, *b, pos_at(hwnd, *b, at));
                tell(hwnd, TB_THUMBTRACK, b->pos);
            }
            return 0;
        case WM_LBUTTONUP:
            if (b->dragging || b->paging) {
                // Kept because ReleaseCapture sends WM_CAPTURECHANGED, which clears both flags;
                // clearing them first also makes that message harmless here. The final position is
                // told before the end of the gesture.
                const bool dragged = b->dragging;
                b->dragging = b->paging = false;
                if (GetCapture() == hwnd) ReleaseCapture();
                if (dragged) tell(hwnd, TB_THUMBPOSITION, b->pos);
                tell(hwnd, TB_ENDTRACK, b->pos);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // When another window takes the capture, the gesture stops where it is and the parent
            // gets no closing message.
            b->dragging = b->paging = false;
            return 0;
        case TBM_GETPOS:
            return b->pos;
        case TBM_GETRANGEMIN:
            return b->min;
        case TBM_GETRANGEMAX:
            return b->max;
        case TBM_SETPOS:
            set_pos(hwnd, *b, static_cast<int>(lparam));
            return 0;
        case TBM_SETRANGE:
            // Both ends are signed 16-bit halves, the minimum low and the maximum high, so -10 to
            // 10 can be passed. TBM_SETRANGEMIN and TBM_SETRANGEMAX take a full int.
            b->min = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lparam)));
            b->max = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lparam)));
            // The position must stay inside the new range: at 80, a change to 0 to 50 moves it to
            // 50. The parent is not told.
            b->pos = std::clamp(b->pos, b->min, std::max(b->min, b->max));
            if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case TBM_SETRANGEMIN:
            b->min = static_cast<int>(lparam);
            b->pos = std::clamp(b->pos, b->min, std::max(b->min, b->max));
            if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case TBM_SETRANGEMAX:
            b->max = static_cast<int>(lparam);
            b->pos = std::clamp(b->pos, b->min, std::max(b->min, b->max));
            if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case TBM_SETTICFREQ:
            b->frequency = static_cast<int>(wparam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case TBM_GETNUMTICS: {
            // Without automatic ticks there are the two at the ends.
            if (!(GetWindowLongA(hwnd, GWL_STYLE) & TBS_AUTOTICKS) || b->frequency <= 0) return 2;
            const int range = std::max(0, b->max - b->min);
            // Agrees with the drawing: 0 to 10 by 3 gives 10 / 3 + 1 = 4, plus 1 for the maximum,
            // which makes 5.
            return range / b->frequency + 1 + (range % b->frequency != 0 ? 1 : 0);
        }
        case TBM_SETPAGESIZE: {
            const int old = b->page;
            b->page = static_cast<int>(lparam);
            return old;
        }
        case TBM_GETPAGESIZE:
            return b->page;
        case TBM_SETLINESIZE: {
            const int old = b->line;
            b->line = static_cast<int>(lparam);
            return old;
        }
        case TBM_GETLINESIZE:
            return b->line;
        case TBM_GETTHUMBRECT:
            // A null pointer is ignored.
            if (RECT* out = reinterpret_cast<RECT*>(lparam)) *out = thumb_rect(hwnd, *b);
            return 0;
        case TBM_GETCHANNELRECT:
            if (RECT* out = reinterpret_cast<RECT*>(lparam)) *out = channel_rect(hwnd);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void trackbar_register() { cc_register_class(TRACKBAR_CLASSA, trackbar_proc, 0); }

}  // namespace ws
