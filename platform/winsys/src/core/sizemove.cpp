// Moving and sizing a window with the mouse or the keys, and the caption
// buttons held down.
//
// The loop of SC_MOVE and SC_SIZE holds the capture and reads the queue
// itself: WM_ENTERSIZEMOVE first, then for each pointer move or arrow key the
// new rectangle (screen coordinates) offered to the window in WM_MOVING or
// WM_SIZING, which may change it, and the window placed there at once (full
// dragging); the button's release or Enter ends it, Escape puts the window
// back; WM_EXITSIZEMOVE last. A size keeps within the window's minimum and
// maximum tracking sizes (WM_GETMINMAXINFO). By the keys each arrow moves
// 8 pixels; when sizing, the first arrow chooses the edge it moves.
//
// A caption button pressed is drawn sunken while the pointer is over it; the
// release over it sends its system command: close, maximise or restore,
// minimise.
#include <algorithm>

#include "core/world.h"

namespace ws {

namespace {

constexpr int kKeyStep = 8;

// The edges a WMSZ_ code moves.
struct Edges {
    bool left = false, top = false, right = false, bottom = false;
};

Edges edges_of(WPARAM code) {
    Edges e;
    e.left = code == WMSZ_LEFT || code == WMSZ_TOPLEFT || code == WMSZ_BOTTOMLEFT;
    e.right = code == WMSZ_RIGHT || code == WMSZ_TOPRIGHT || code == WMSZ_BOTTOMRIGHT;
    e.top = code == WMSZ_TOP || code == WMSZ_TOPLEFT || code == WMSZ_TOPRIGHT;
    e.bottom = code == WMSZ_BOTTOM || code == WMSZ_BOTTOMLEFT || code == WMSZ_BOTTOMRIGHT;
    return e;
}

// The rectangle a size by (dx, dy) from the start gives, within the tracking
// sizes.
RECT sized(const RECT& start, const Edges& e, int dx, int dy, const MINMAXINFO& limits) {
    RECT r = start;
    if (e.left) r.left += dx;
    if (e.right) r.right += dx;
    if (e.top) r.top += dy;
    if (e.bottom) r.bottom += dy;
    const int width = std::clamp(static_cast<int>(r.right - r.left), static_cast<int>(limits.ptMinTrackSize.x),
                                 static_cast<int>(std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x)));
    const int height = std::clamp(static_cast<int>(r.bottom - r.top), static_cast<int>(limits.ptMinTrackSize.y),
                                  static_cast<int>(std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y)));
    if (e.left) r.left = r.right - width;
    else r.right = r.left + width;
    if (e.top) r.top = r.bottom - height;
    else r.bottom = r.top + height;
    return r;
}

// Places the window at a screen rectangle.
void sizemove_place(HWND hwnd, const RECT& screen) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return;
    RECT r = screen;
    MapWindowPoints(nullptr, (w->style & WS_CHILD) ? w->parent : nullptr, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool is_input_message(UINT m) {
    return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) ||
           (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

void size_move_loop(HWND hwnd, WPARAM command, POINT screen_point) {
    Window* w = window_of(hwnd);
    if (w == nullptr || (w->style & (WS_MAXIMIZE | WS_MINIMIZE))) return;
    const bool moving = (command & 0xFFF0) == SC_MOVE;
    const WPARAM place_code = command & 0x000F;
    const bool by_mouse = place_code != 0;
    if (!moving && !(w->style & WS_THICKFRAME)) return;
    Edges edges = moving ? Edges{} : edges_of(place_code);
    MINMAXINFO limits{};
    default_min_max(w, &limits);
    if (!moving) {
        deliver(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        if ((w = window_of(hwnd)) == nullptr) return;
    }
    const RECT start = screen_rect(w);
    POINT anchor = screen_point;
    if (!by_mouse) GetCursorPos(&anchor);
    int key_dx = 0, key_dy = 0;
    SetCapture(hwnd);
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    bool cancelled = false;
    auto follow = [&](int dx, int dy) {
        RECT r = start;
        if (moving) {
            OffsetRect(&r, dx, dy);
            SendMessageA(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
        } else {
            r = sized(start, edges, dx, dy, limits);
            SendMessageA(hwnd, WM_SIZING, place_code != 0 ? place_code : WMSZ_BOTTOMRIGHT,
                         reinterpret_cast<LPARAM>(&r));
        }
        sizemove_place(hwnd, r);
    };
    MSG m{};
    while (GetCapture() == hwnd && window_of(hwnd) != nullptr) {
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.message == WM_MOUSEMOVE) {
            if (!by_mouse && !moving && !edges.left && !edges.right && !edges.top && !edges.bottom) continue;
            follow(m.pt.x - anchor.x + key_dx, m.pt.y - anchor.y + key_dy);
        } else if (m.message == WM_LBUTTONUP) {
            break;
        } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            const WPARAM key = m.wParam;
            if (key == static_cast<WPARAM>(VK_RETURN)) break;
            if (key == static_cast<WPARAM>(VK_ESCAPE)) {
                cancelled = true;
                break;
            }
            int dx = 0, dy = 0;
            if (key == static_cast<WPARAM>(VK_LEFT)) dx = -kKeyStep;
            else if (key == static_cast<WPARAM>(VK_RIGHT)) dx = kKeyStep;
            else if (key == static_cast<WPARAM>(VK_UP)) dy = -kKeyStep;
            else if (key == static_cast<WPARAM>(VK_DOWN)) dy = kKeyStep;
            else continue;
            if (!moving && !edges.left && !edges.right && !edges.top && !edges.bottom) {
                // The first arrow chooses the edge.
                edges.left = dx < 0;
                edges.right = dx > 0;
                edges.top = dy < 0;
                edges.bottom = dy > 0;
                anchor = m.pt;
                continue;
            }
            key_dx += dx;
            key_dy += dy;
            follow(m.pt.x - anchor.x + key_dx, m.pt.y - anchor.y + key_dy);
        } else if (!is_input_message(m.message)) {
            DispatchMessageA(&m);
        }
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    if (window_of(hwnd) == nullptr) return;
    if (cancelled) sizemove_place(hwnd, start);
    if (window_of(hwnd) != nullptr) SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void track_caption_button(HWND hwnd, LRESULT button) {
    auto over = [&](POINT p) {
        Window* w = window_of(hwnd);
        return w != nullptr && default_hit_test(w, p) == button;
    };
    auto show = [&](bool pressed) {
        set_pressed_caption_button(hwnd, pressed ? button : 0);
        draw_nonclient(hwnd);
    };
    show(true);
    bool pressed = true;
    SetCapture(hwnd);
    MSG m{};
    POINT released{};
    bool up = false;
    while (GetCapture() == hwnd && window_of(hwnd) != nullptr) {
        if (!GetMessageA(&m, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.message == WM_MOUSEMOVE) {
            if (over(m.pt) != pressed) show(pressed = !pressed);
        } else if (m.message == WM_LBUTTONUP) {
            up = true;
            released = m.pt;
            break;
        } else if (m.message == WM_KEYDOWN && m.wParam == static_cast<WPARAM>(VK_ESCAPE)) {
            break;
        } else if (!is_input_message(m.message)) {
            DispatchMessageA(&m);
        }
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    if (window_of(hwnd) == nullptr) return;
    show(false);
    if (!up || !over(released)) return;
    const Window* w = window_of(hwnd);
    WPARAM command = SC_CLOSE;
    if (button == HTMINBUTTON) command = SC_MINIMIZE;
    if (button == HTMAXBUTTON) command = (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
    SendMessageA(hwnd, WM_SYSCOMMAND, command,
                 MAKELPARAM(static_cast<WORD>(released.x), static_cast<WORD>(released.y)));
}

}  // namespace ws
