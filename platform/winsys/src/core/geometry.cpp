// Window geometry: the non-client rule, positions and z-order, showing,
// minimising and maximising with restored rectangles, placements, coordinate
// mapping, the fixed system metrics and the monitors.
//
// One frame width per window, the widest that applies: a sizing frame 4
// (WS_THICKFRAME), else a dialog frame 3 (WS_DLGFRAME, WS_CAPTION or
// WS_EX_DLGMODALFRAME), else a border 1 (WS_BORDER). Inside the frame come the
// caption (18), the menu bar (18) and the client edge (2, WS_EX_CLIENTEDGE); a
// shown scroll bar takes 16 from the client. AdjustWindowRectEx,
// WM_NCCALCSIZE, WM_NCHITTEST and GetSystemMetrics all answer from this rule.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/world.h"

namespace ws {

namespace {

constexpr int kMenuBar = 18;
constexpr int kBorder = 1;
constexpr int kSizingFrame = 4;
constexpr int kDialogFrame = 3;
constexpr int kClientEdge = 2;
constexpr int kIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kDoubleClickArea = 4;
// The caption's buttons: 16 x 14, 2 pixels inside the caption band, the
// close button apart from the other two.
constexpr int kCaptionButtonWidth = 16;
// This gap is used twice in caption_buttons: as the margin between a button and the edges of the
// caption band, and as the space between the close button and the maximise button.
constexpr int kCaptionButtonGap = 2;
constexpr int kMinTrackWidth = 112;
constexpr int kMinTrackHeight = 27;
constexpr int kMinimizedWidth = 160;
constexpr int kMinimizedOffscreen = -32000;
// Set in a position change that changes the minimised or maximised state, so
// that WM_SIZE reports the new state even when the client keeps its size.
constexpr UINT kStateChanged = 0x8000;


// A child window counts as having no bar whatever its menu field holds, so neither its client area
// nor its hit test gives up 18 pixels for one.
bool has_menu_bar(const Window* w) { return w->menu != nullptr && !(w->style & WS_CHILD); }

Monitor* monitor_of(HMONITOR m) { return world().kernel.get_as<Monitor>(value_of(m), Kind::monitor); }

// Squared distance from a point to the nearest pixel of a rectangle, 0 for a point inside. The
// right and bottom edges are exclusive, hence the + 1: with r.right at 800, x = 800 is 1 away and
// x = 799 is 0 away. The result is only compared with other distances, so no square root is taken.
long long distance_to(const RECT& r, POINT p) {
    long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

// The monitor with the largest overlap wins, and `flags` matters only when nothing overlaps. An
// empty area overlaps nothing, so it goes straight to the flags. The list must hold at least one
// monitor, the primary first, because the fallback takes front().
HMONITOR nearest_monitor(const RECT& area, DWORD flags) {
    World& w = world();
    HMONITOR best = nullptr;
    long long best_area = 0;
    for (HMONITOR h : w.monitors) {
        RECT i{};
        if (IntersectRect(&i, &monitor_of(h)->rect, &area)) {
            long long a = static_cast<long long>(width_of(i)) * height_of(i);
            // The strict comparison lets the earlier monitor in the list keep a tie, so an area
            // split evenly between the primary and another monitor belongs to the primary.
            if (a > best_area) {
                best_area = a;
                best = h;
            }
        }
    }
    if (best != nullptr) return best;
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return w.monitors.front();
    long long best_distance = LLONG_MAX;
    // With no overlap, the distance is measured from the middle of the area rather than from its
    // nearest edge.
    POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    for (HMONITOR h : w.monitors) {
        long long d = distance_to(monitor_of(h)->rect, centre);
        if (d < best_distance) {
            best_distance = d;
            best = h;
        }
    }
    return best;
}

// Packs the client size for WM_SIZE, width in the low word and height in the high word. A
// minimised window reports 0 by 0, even if its own WM_NCCALCSIZE answer left it a client area.
LPARAM size_lparam(const Window* w) {
    if (w->style & WS_MINIMIZE) return 0;
    return MAKELPARAM(static_cast<WORD>(width_of(w->client)), static_cast<WORD>(height_of(w->client)));
}

// The parent's child list is the z-order, front first, with the topmost windows ahead of the
// others. HWND_TOP is the null handle, so a null `after` asks for the top. The desktop has no
// parent to be ordered in, and a window without one is left alone.
void place_in_z_order(Window* w, HWND after) {
    Window* parent = window_of(w->parent);
    if (parent == nullptr) return;
    auto& list = parent->children;
    // The window leaves the list before any position is looked up. Otherwise topmost_end could
    // count the window itself, and the insert would list it twice.
    unlink_child(parent, w->self);
    auto topmost_end = [&] {
        // Finds the first place after the leading topmost windows. With T1 and T2 topmost in [T1,
        // T2, A, B], it points at A, so a plain window raised to the top lands behind T2 and in
        // front of A.
        auto it = list.begin();
        while (it != list.end() && window_of(*it) != nullptr && (window_of(*it)->ex_style & WS_EX_TOPMOST)) ++it;
        return it;
    };
    if (after == HWND_TOPMOST) {
        w->ex_style |= WS_EX_TOPMOST;
        list.insert(list.begin(), w->self);
    } else if (after == HWND_NOTOPMOST) {
        w->ex_style &= ~WS_EX_TOPMOST;
        list.insert(topmost_end(), w->self);
    } else if (after == HWND_TOP) {
        list.insert((w->ex_style & WS_EX_TOPMOST) ? list.begin() : topmost_end(), w->self);
    } else if (after == HWND_BOTTOM) {
        list.push_back(w->self);
    } else {
        // Any other value is a sibling's handle, and the window goes directly behind it.
        auto it = std::find(list.begin(), list.end(), after);
        list.insert(it == list.end() ? list.begin() : it + 1, w->self);
    }
}

}  // namespace

// The tests run from the widest frame to the narrowest, so the first match is the answer.
// WS_CAPTION contains the WS_DLGFRAME bit, which is how a captioned window without a sizing frame
// gets 3 with no test of its own.
int frame_width(DWORD style, DWORD ex_style) {
    if (style & WS_THICKFRAME) return kSizingFrame;
    if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) return kDialogFrame;
    if (style & WS_BORDER) return kBorder;
    return 0;
}

// For a window marked framed_outside, the frame and caption take no room in the window rectangle,
// though w->style still reports them to the program. Clearing WS_CAPTION also clears WS_BORDER and
// WS_DLGFRAME, so frame_width finds no frame in the style. Layout code has to use this value, not
// the raw style.
DWORD drawn_style(const Window* w) {
    return w->framed_outside ? w->style & ~(WS_CAPTION | WS_THICKFRAME) : w->style;
}

// The extended half of the same rule: WS_EX_DLGMODALFRAME alone would still make frame_width
// answer 3. WS_EX_CLIENTEDGE stays, since the client edge is still part of the window.
DWORD drawn_ex_style(const Window* w) {
    return w->framed_outside ? w->ex_style & ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE) : w->ex_style;
}

// Returns the thickness of the non-client area on each side, scroll bars excluded. A captioned
// sizing window with a menu has 4 + 18 + 18 = 40 at the top and 4 on the other sides; a client
// edge makes that 42 and 6.
Frame frame_of(DWORD style, DWORD ex_style, bool menu) {
    const int f = frame_width(style, ex_style);
    const int edge = (ex_style & WS_EX_CLIENTEDGE) ? kClientEdge : 0;
    // WS_CAPTION is two bits, so the whole mask is compared. A plain bit test would give a caption
    // to a window that has WS_BORDER alone.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    const int bar = menu ? kMenuBar : 0;
    return {f + edge, f + caption + bar + edge, f + edge, f + edge};
}

// The client rectangle DefWindowProc gives for a window rectangle.
RECT default_client(const Window* w, const RECT& rect) {
    // A minimised window gets an empty client area at its top left corner. No point lies inside
    // it, so default_hit_test goes on to answer HTCAPTION.
    if (w->style & WS_MINIMIZE) return {rect.left, rect.top, rect.left, rect.top};
    Frame f = frame_of(drawn_style(w), drawn_ex_style(w), has_menu_bar(w));
    RECT c{rect.left + f.left, rect.top + f.top, rect.right - f.right, rect.bottom - f.bottom};
    if (w->style & WS_VSCROLL) c.right -= kScrollBarWidth;
    if (w->style & WS_HSCROLL) c.bottom -= kScrollBarWidth;
    // A window smaller than its own frame gets an empty client area, not an inverted one. For a
    // window 10 wide with a frame of 4 and a vertical bar, left is 4 and right comes to 10 - 4 -
    // 16 = -10, which is raised to 4.
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

// Asks the window for its client rectangle, starting from w->rect, which the caller must already
// have set. With wparam FALSE, lparam is a plain RECT, in the same coordinates as w->rect. The
// handler may destroy the window, so a caller must look its own pointer up again afterwards, as
// set_window_pos does.
void calc_client(Window* w) {
    RECT r = w->rect;
    HWND hwnd = w->self;
    deliver(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    if ((w = window_of(hwnd)) != nullptr) w->client = r;
}

// Places the buttons relative to the window's top left corner. For a sizing window 200 wide, right
// is 200 - 4 - 2 = 194, so close spans 178 to 194, maximise 160 to 176 and minimise 144 to 160,
// all from y = 6 to y = 20. default_hit_test checks all four rectangles without asking which
// exist, so a button that is left out has to stay an empty rectangle.
CaptionButtons caption_buttons(const Window* w) {
    CaptionButtons b;
    if ((drawn_style(w) & WS_CAPTION) != WS_CAPTION || !(w->style & WS_SYSMENU)) return b;
    const RECT r = w->rect;
    // The raw style is enough here: a window framed outside has no WS_CAPTION in its drawn style
    // and has already returned.
    const int f = frame_width(w->style, w->ex_style);
    const int top = f + kCaptionButtonGap, bottom = f + kCaptionHeight - kCaptionButtonGap;
    const int right = (r.right - r.left) - f - kCaptionButtonGap;
    b.close = {right - kCaptionButtonWidth, top, right, bottom};
    // Either box style reserves the places of both buttons, so a window with just one of them
    // still has the two rectangles.
    if (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        b.maximise = {b.close.left - kCaptionButtonGap - kCaptionButtonWidth, top, b.close.left - kCaptionButtonGap, bottom};
        b.minimise = {b.maximise.left - kCaptionButtonWidth, top, b.maximise.left, bottom};
    }
    b.system = {f, f, f + kCaptionHeight, f + kCaptionHeight};
    return b;
}

// Works from the outside inwards, in screen coordinates, and each test relies on the earlier ones
// having returned. The client area is asked before the frame, so a window that enlarged its client
// through WM_NCCALCSIZE gets HTCLIENT even where a frame would be.
LRESULT default_hit_test(Window* w, POINT p) {
    RECT rect = screen_rect(w);
    if (!PtInRect(&rect, p)) return HTNOWHERE;
    RECT client = screen_client(w);
    if (PtInRect(&client, p)) return HTCLIENT;
    if (w->style & WS_MINIMIZE) return HTCAPTION;
    const DWORD style = drawn_style(w);
    const int f = frame_width(style, drawn_ex_style(w));
    if (f > 0) {
        RECT inner{rect.left + f, rect.top + f, rect.right - f, rect.bottom - f};
        if (!PtInRect(&inner, p)) {
            if (!(w->style & WS_THICKFRAME)) return HTBORDER;
            // The corners take the caption's size along each edge.
            const bool left = p.x < rect.left + kCaptionHeight, right = p.x >= rect.right - kCaptionHeight;
            const bool top = p.y < rect.top + kCaptionHeight, bottom = p.y >= rect.bottom - kCaptionHeight;
            // In a 200 by 100 sizing window at the origin, (10, 2) lies in the top frame and
            // within 18 of the left edge, so it answers HTTOPLEFT. (2, 10) gives the same corner
            // from the side, while (2, 50) is plain HTLEFT.
            if (p.y < inner.top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
            if (p.y >= inner.bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
            if (p.x < inner.left) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
            return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
        }
    }
    // y is the top of the band being tested and moves down past each band the window has. Points
    // above it have already been answered, so each band needs only its lower limit checked.
    int y = rect.top + f;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        if (p.y < y + kCaptionHeight) {
            // The buttons in window coordinates.
            const CaptionButtons b = caption_buttons(w);
            const POINT in{p.x - rect.left, p.y - rect.top};
            if (PtInRect(&b.close, in)) return HTCLOSE;
            if (PtInRect(&b.maximise, in)) return HTMAXBUTTON;
            if (PtInRect(&b.minimise, in)) return HTMINBUTTON;
            if (PtInRect(&b.system, in)) return HTSYSMENU;
            return HTCAPTION;
        }
        y += kCaptionHeight;
    }
    if (has_menu_bar(w)) {
        if (p.y < y + kMenuBar) return HTMENU;
    }
    // The bars lie just past the client's right and bottom edges. Each test stops at the client's
    // other edge, which leaves the square where two bars meet for HTSIZE.
    if ((w->style & WS_VSCROLL) && p.x >= client.right && p.y < client.bottom) return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && p.y >= client.bottom && p.x < client.right) return HTHSCROLL;
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL) && p.x >= client.right && p.y >= client.bottom)
        return HTSIZE;
    // What remains belongs to no named part, such as the client edge, and cannot be dragged.
    return HTBORDER;
}

// Fills in the answers a window starts from before WM_GETMINMAXINFO lets it change them. Maximised
// means the whole of the monitor the window overlaps most. The largest tracking size adds a sizing
// frame on both sides of the virtual screen, so a 1920 wide screen gives 1928.
void default_min_max(Window* w, MINMAXINFO* info) {
    HMONITOR m = nearest_monitor(screen_rect(w), MONITOR_DEFAULTTONEAREST);
    RECT area = monitor_of(m)->rect;
    info->ptMaxSize = {width_of(area), height_of(area)};
    info->ptMaxPosition = {area.left, area.top};
    info->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
    info->ptMaxTrackSize = {GetSystemMetrics(SM_CXVIRTUALSCREEN) + 2 * kSizingFrame,
                            GetSystemMetrics(SM_CYVIRTUALSCREEN) + 2 * kSizingFrame};
}

// Adds up the client offsets from the window to the desktop, as every rectangle is stored relative
// to its parent's client area. A child whose client is at (10, 20), in a top-level window whose
// client is at (104, 122), starts at (114, 142) on the screen. A null window gives (0, 0).
POINT client_origin(const Window* w) {
    POINT p{0, 0};
    HWND desktop = world().desktop;
    for (; w != nullptr && w->self != desktop; w = window_of(w->parent)) {
        p.x += w->client.left;
        p.y += w->client.top;
    }
    return p;
}

// The rectangle is relative to the parent's client area, so the parent's origin is added, not the
// window's own. The desktop has no parent to offset by and is returned as stored.
RECT screen_rect(const Window* w) {
    if (w->self == world().desktop) return w->rect;
    POINT o = client_origin(window_of(w->parent));
    RECT r = w->rect;
    OffsetRect(&r, o.x, o.y);
    return r;
}

RECT screen_client(const Window* w) {
    if (w->self == world().desktop) return w->client;
    POINT o = client_origin(window_of(w->parent));
    RECT r = w->client;
    OffsetRect(&r, o.x, o.y);
    return r;
}

// The one path for moving, sizing, reordering, showing and hiding. The window may alter the
// request in WM_WINDOWPOSCHANGING; then the rectangle, client area, z-order and visibility are
// applied in that order, and WM_WINDOWPOSCHANGED reports the result. Handlers can destroy the
// window, so `w` is looked up again by handle after each step that may run one.
void set_window_pos(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags) {
    HWND hwnd = w->self;
    WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
    // The current position and size stand in for the ignored arguments, so wp holds a complete
    // rectangle for the handler and for new_rect below.
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = width_of(w->rect);
        wp.cy = height_of(w->rect);
    }
    // A request that names the present position or size is marked as no change, so handlers see
    // what will really happen.
    if (wp.x == w->rect.left && wp.y == w->rect.top) wp.flags |= SWP_NOMOVE;
    if (wp.cx == width_of(w->rect) && wp.cy == height_of(w->rect)) wp.flags |= SWP_NOSIZE;
    // The private bit is taken out before any handler sees the flags and is kept in `internal` for
    // the two decisions below.
    const UINT internal = wp.flags & kStateChanged;
    wp.flags &= ~kStateChanged;
    if (!(wp.flags & SWP_NOSENDCHANGING)) {
        deliver(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if ((w = window_of(hwnd)) == nullptr) return;
    }
    // Clamped after the handler has run, so its changes are bounded too. A negative side becomes
    // 0.
    wp.cx = std::clamp(wp.cx, 0, kMaxWindowSide);
    wp.cy = std::clamp(wp.cy, 0, kMaxWindowSide);
    const RECT old_client = w->client;
    const RECT old_rect = w->rect;
    const RECT new_rect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    // Compares the rectangles, not SWP_NOSIZE, because the handler may have changed cx or cy and
    // left the flag as it was.
    const bool resized = width_of(new_rect) != width_of(w->rect) || height_of(new_rect) != height_of(w->rect);
    w->rect = new_rect;
    if (resized || (wp.flags & SWP_FRAMECHANGED) || internal) {
        calc_client(w);
        if ((w = window_of(hwnd)) == nullptr) return;
    } else {
        // Moved only: the client area moves with the window.
        OffsetRect(&w->client, new_rect.left - old_rect.left, new_rect.top - old_rect.top);
    }
    if (!(wp.flags & SWP_NOZORDER)) place_in_z_order(w, wp.hwndInsertAfter);
    // Read before the style bits change, since the drawing step needs the old visibility along
    // with the old rectangles.
    const bool was_visible = IsWindowVisible(hwnd) != FALSE;
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    draw_window_changed(hwnd, old_rect, old_client, was_visible);
    if ((w = window_of(hwnd)) == nullptr) return;
    // SWP_NOCLIENTSIZE and SWP_NOCLIENTMOVE tell default_pos_changed which of WM_SIZE and WM_MOVE
    // to leave out. A change of state withholds the first flag, so WM_SIZE goes out even at an
    // equal size.
    if (width_of(w->client) == width_of(old_client) && height_of(w->client) == height_of(old_client) && !internal)
        wp.flags |= SWP_NOCLIENTSIZE;
    if (w->client.left == old_client.left && w->client.top == old_client.top) wp.flags |= SWP_NOCLIENTMOVE;
    deliver(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = window_of(hwnd)) == nullptr) return;
    // SWP_NOACTIVATE is read from the caller's flags, so a handler cannot add or remove it, while
    // SWP_SHOWWINDOW is read from the flags the handler may have edited.
    if (!(flags & SWP_NOACTIVATE) && is_top_level(w) && (w->style & WS_VISIBLE) && !(w->style & WS_CHILD) &&
        (wp.flags & SWP_SHOWWINDOW))
        activate(hwnd, WA_ACTIVE);
}

// The primary monitor has to be added first: nearest_monitor, GetSystemMetrics and SPI_GETWORKAREA
// all take the front of the list as the primary. Its corner is (0, 0), and the further monitors
// bring their own rectangles in the same coordinates.
void make_monitors(World& w) {
    w.monitors.clear();
    auto add = [&](RECT r, bool primary) {
        auto m = std::make_unique<Monitor>();
        m->rect = r;
        m->primary = primary;
        w.monitors.push_back(handle_of<HMONITOR>(w.kernel.add(std::move(m))));
    };
    add({0, 0, w.options.width, w.options.height}, true);
    for (const RECT& r : w.options.monitors) add(r, false);
}

// The size is held in three places that must agree: the options, which GetSystemMetrics reads, the
// desktop window, and the primary monitor. The other monitors keep their rectangles, and no window
// is told from here.
void set_screen_size(int width, int height) {
    World& w = world();
    w.options.width = width;
    w.options.height = height;
    Window* desktop = window_of(w.desktop);
    desktop->rect = desktop->client = {0, 0, width, height};
    if (Monitor* m = monitor_of(w.monitors.front())) m->rect = {0, 0, width, height};
}

// The default answer to WM_WINDOWPOSCHANGED: WM_MOVE and WM_SIZE when the
// client area moved or changed size.
void default_pos_changed(HWND hwnd, const WINDOWPOS* wp) {
    // Runs when WM_WINDOWPOSCHANGED reaches DefWindowProc, so a window that handles that message
    // without passing it on gets no WM_MOVE or WM_SIZE from it. WM_MOVE goes first and may destroy
    // the window, hence the second lookup.
    Window* w = window_of(hwnd);
    if (w == nullptr || wp == nullptr) return;
    if (!(wp->flags & SWP_NOCLIENTMOVE))
        deliver(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
    if ((w = window_of(hwnd)) == nullptr) return;
    if (!(wp->flags & SWP_NOCLIENTSIZE)) {
        // Minimised is tested before maximised, and the style bits were set by ShowWindow before
        // the position change, so they already describe the new state.
        WPARAM type = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        deliver(hwnd, WM_SIZE, type, size_lparam(w));
    }
}

// Sends the creation's WM_SIZE and WM_MOVE.
void send_size_and_move(HWND hwnd) {
    // Here the size comes before the move, and both are sent without comparing anything, as a new
    // window has no earlier client area to compare with.
    Window* w = window_of(hwnd);
    if (w == nullptr) return;
    deliver(hwnd, WM_SIZE, SIZE_RESTORED, size_lparam(w));
    if ((w = window_of(hwnd)) == nullptr) return;
    deliver(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
}

// A window that hides keeps no focus inside it. As a desktop does, the
// focus goes to the parent of a child window (when that can take it), and
// nowhere for a top-level window, whose activation moves on.
void focus_leave_hidden(HWND hwnd) {
    World& w = world();
    if (!is_descendant(hwnd, w.focus)) return;
    const Window* win = window_of(hwnd);
    const HWND parent = win != nullptr && (win->style & WS_CHILD) ? win->parent : nullptr;
    if (parent != nullptr && parent != w.desktop && IsWindowVisible(parent)) SetFocus(parent);
    // Tested afresh because SetFocus may have moved the focus. It is still inside when there was
    // no visible parent to take it, or when the parent did not.
    if (is_descendant(hwnd, w.focus)) SetFocus(nullptr);
}

}  // namespace ws

using namespace ws;

extern "C" {

// The private state bit is masked off, so only ShowWindow can raise it. TRUE means the request was
// carried through to set_window_pos, even if a handler refused the change or destroyed the window
// on the way.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    Window* w = window_of(hwnd);
    if (w == nullptr || hwnd == world().desktop) return FALSE;
    set_window_pos(w, insert_after, x, y, cx, cy, flags & ~kStateChanged);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each command picks a target rectangle, the new state bits and whether to activate; one call to
// set_window_pos then carries it out. The return value is whether the window's own WS_VISIBLE was
// set before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
    World& world_state = world();
    Window* w = window_of(hwnd);
    if (w == nullptr || hwnd == world_state.desktop) return FALSE;
    const BOOL was_visible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    const bool top = is_top_level(w) && !(w->style & WS_CHILD);
    bool activate_it = top;
    // SWP_NOACTIVATE keeps set_window_pos from activating, because the decision depends on the
    // command and is acted on at the end.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    RECT target = w->rect;
    bool state_change = false;

    // Saves the rectangle only from the normal state. A window at (100, 100, 500, 400) that is
    // maximised and then minimised still restores there, since the second step does not overwrite
    // it with the maximised rectangle. It must run before the style bits change.
    auto save_normal = [&] {
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->rect;
    };
    switch (command) {
        case SW_HIDE:
            if (!was_visible) return FALSE;
            deliver(hwnd, WM_SHOWWINDOW, FALSE, 0);
            if ((w = window_of(hwnd)) == nullptr) return was_visible;
            set_window_pos(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (window_of(hwnd) != nullptr) {
                // The focus moves once the window is hidden, and the activation follows after
                // that. Both need the window to have survived the hide.
                focus_leave_hidden(hwnd);
                if (world_state.active == hwnd) activate_other(hwnd);
            }
            return was_visible;
        case SW_MAXIMIZE: {
            save_normal();
            // Worked out before the next line sets the bit. Maximising a window that is already
            // maximised is therefore no state change and forces no WM_SIZE.
            state_change = !(w->style & WS_MAXIMIZE);
            w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
            if (top) {
                MINMAXINFO info{};
                default_min_max(w, &info);
                deliver(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
                if ((w = window_of(hwnd)) == nullptr) return was_visible;
                target = {info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                          info.ptMaxPosition.y + info.ptMaxSize.y};
            } else if (Window* p = window_of(w->parent)) {
                // A child fills its parent's client area unless it asks for
                // another place (an MDI child covers it with its client area).
                MINMAXINFO info{};
                // The call supplies the tracking limits; the position and size are then replaced
                // by the parent's client area, in the parent's coordinates, before the window is
                // asked.
                default_min_max(w, &info);
                info.ptMaxPosition = {0, 0};
                info.ptMaxSize = {width_of(p->client), height_of(p->client)};
                deliver(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
                if ((w = window_of(hwnd)) == nullptr) return was_visible;
                target = {info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                          info.ptMaxPosition.y + info.ptMaxSize.y};
            }
            break;
        }
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            save_normal();
            state_change = !(w->style & WS_MINIMIZE);
            w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
            if (top) {
                // A minimised top-level window is parked far off the screen instead of being
                // hidden, and it keeps WS_VISIBLE. With a sizing frame its height is 18 + 2 * 4 =
                // 26.
                target = {kMinimizedOffscreen, kMinimizedOffscreen, kMinimizedOffscreen + kMinimizedWidth,
                          kMinimizedOffscreen + kCaptionHeight + 2 * frame_width(w->style, w->ex_style)};
            } else if (Window* p = window_of(w->parent)) {
                // A minimised child becomes a caption strip at the bottom left of its parent. With
                // a parent client 300 high and h = 26, it spans 274 to 300.
                const int h = kCaptionHeight + 2 * frame_width(w->style, w->ex_style);
                target = {0, height_of(p->client) - h, kMinimizedWidth, height_of(p->client)};
            }
            activate_it = command == SW_SHOWMINIMIZED && top;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
        case SW_SHOWNOACTIVATE:
            // A window already in the normal state keeps its present rectangle, because w->normal
            // may be out of date for it.
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
                state_change = true;
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                target = w->normal;
            }
            activate_it = top && command != SW_SHOWNOACTIVATE;
            break;
        case SW_SHOWNA:
            activate_it = false;
            break;
        case SW_SHOW:
        default:
            break;
    }
    // WM_SHOWWINDOW goes out only on a real change from hidden, and before WS_VISIBLE is set.
    if (!was_visible) {
        deliver(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if ((w = window_of(hwnd)) == nullptr) return was_visible;
    }
    flags |= SWP_SHOWWINDOW;
    // SWP_FRAMECHANGED makes the client area be calculated again even at an equal size, because
    // the minimised bit alone changes the answer of default_client.
    if (state_change) flags |= SWP_FRAMECHANGED | kStateChanged;
    set_window_pos(w, nullptr, target.left, target.top, width_of(target), height_of(target), flags);
    if (window_of(hwnd) != nullptr && activate_it) activate(hwnd, WA_ACTIVE);
    return was_visible;
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL IsIconic(HWND hwnd) {
    const Window* w = window_of(hwnd);
    return w != nullptr && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    const Window* w = window_of(hwnd);
    return w != nullptr && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out) {
    const Window* w = window_of(hwnd);
    if (w == nullptr || out == nullptr || out->length != sizeof(WINDOWPLACEMENT)) return FALSE;
    out->flags = 0;
    out->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    out->ptMinPosition = w->min_pos;
    out->ptMaxPosition = w->max_pos;
    // w->normal is refreshed only when a window leaves the normal state or by SetWindowPlacement,
    // so a window in the normal state reports its current rectangle instead.
    out->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normal : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    Window* w = window_of(hwnd);
    if (w == nullptr || placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // Stored first, so a minimised or maximised window returns to this rectangle when it is
    // restored. A normal window is moved there at once, which also means that a maximise through
    // showCmd saves the new rectangle and not the old one.
    w->normal = r;
    w->min_pos = placement->ptMinPosition;
    w->max_pos = placement->ptMaxPosition;
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE)))
        SetWindowPos(hwnd, nullptr, r.left, r.top, width_of(r), height_of(r), SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT out) {
    const Window* w = window_of(hwnd);
    if (w == nullptr || out == nullptr) return FALSE;
    *out = screen_rect(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT out) {
    const Window* w = window_of(hwnd);
    if (w == nullptr || out == nullptr) return FALSE;
    *out = {0, 0, width_of(w->client), height_of(w->client)};
    return TRUE;
}

// The reverse of default_client for a window without scroll bars, which it does not count. A
// client of (0, 0, 640, 480) with a caption, sizing frame and menu becomes (-4, -40, 644, 484).
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) {
    if (rect == nullptr) return FALSE;
    Frame f = frame_of(style, ex_style, menu != FALSE);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    const Window* w = window_of(hwnd);
    if (w == nullptr || point == nullptr) return FALSE;
    POINT o = client_origin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    const Window* w = window_of(hwnd);
    if (w == nullptr || point == nullptr) return FALSE;
    POINT o = client_origin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    const Window* a = window_or_desktop(from);
    const Window* b = window_or_desktop(to);
    if (a == nullptr || b == nullptr) return 0;
    // Both origins are taken in screen coordinates, and their difference is the shift. From a
    // client at (110, 220) to one at (100, 200), each point gains (10, 20), and the same pair is
    // returned with dx in the low word. Null `points` still gets the shift.
    POINT oa = client_origin(a), ob = client_origin(b);
    const int dx = oa.x - ob.x, dy = oa.y - ob.y;
    for (UINT i = 0; points != nullptr && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    const Window* p = window_of(parent);
    if (p == nullptr) return nullptr;
    RECT client{0, 0, width_of(p->client), height_of(p->client)};
    if (!PtInRect(&client, point)) return nullptr;
    // The children are in z-order, so the first match is the frontmost. Their rectangles are
    // relative to the parent's client area, as the point is, and no conversion is needed.
    // Grandchildren are not searched.
    for (HWND c : p->children) {
        const Window* w = window_of(c);
        if (w == nullptr) continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(w->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (w->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (w->ex_style & WS_EX_TRANSPARENT)) continue;
        if (PtInRect(&w->rect, point)) return c;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

int GetSystemMetrics(int index) {
    World& w = world();
    // The virtual screen is the union of the monitors, worked out on each call. A 1920 wide
    // primary with a 1280 wide monitor to its left starts at -1280 and is 3200 wide.
    RECT virt = monitor_of(w.monitors.front())->rect;
    for (HMONITOR m : w.monitors) UnionRect(&virt, &virt, &monitor_of(m)->rect);
    switch (index) {
        case SM_CXSCREEN: case SM_CXFULLSCREEN: return w.options.width;
        case SM_CYSCREEN: return w.options.height;
        case SM_CYFULLSCREEN: return w.options.height - kCaptionHeight;
        case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
        case SM_CYVTHUMB: case SM_CXHTHUMB: return kScrollBarWidth;
        case SM_CYCAPTION: case SM_CXSIZE: case SM_CYSIZE: return kCaptionHeight;
        case SM_CYSMCAPTION: return kCaptionHeight - 3;
        case SM_CXBORDER: case SM_CYBORDER: return kBorder;
        case SM_CXDLGFRAME: case SM_CYDLGFRAME: return kDialogFrame;
        case SM_CXFRAME: case SM_CYFRAME: return kSizingFrame;
        case SM_CXEDGE: case SM_CYEDGE: return kClientEdge;
        case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return kIcon;
        case SM_CXSMICON: case SM_CYSMICON: return kSmallIcon;
        case SM_CYMENU: return kMenuBar;
        case SM_CXMIN: case SM_CXMINTRACK: return kMinTrackWidth;
        case SM_CYMIN: case SM_CYMINTRACK: return kMinTrackHeight;
        case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return kDoubleClickArea;
        case SM_CXMAXIMIZED: return w.options.width;
        case SM_CYMAXIMIZED: return w.options.height;
        case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: return 1;
        case SM_CMOUSEBUTTONS: return 3;
        case SM_XVIRTUALSCREEN: return virt.left;
        case SM_YVIRTUALSCREEN: return virt.top;
        case SM_CXVIRTUALSCREEN: return width_of(virt);
        case SM_CYVIRTUALSCREEN: return height_of(virt);
        case SM_CMONITORS: return static_cast<int>(w.monitors.size());
        default: return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID data, UINT) {
    if (data == nullptr) return FALSE;
    switch (action) {
        // The work area is the whole primary monitor; nothing is set aside for a task bar.
        // GetMonitorInfoA likewise gives equal rectangles for the two.
        case SPI_GETWORKAREA:
            *static_cast<RECT*>(data) = monitor_of(world().monitors.front())->rect;
            return TRUE;
        case SPI_GETSNAPTODEFBUTTON:
            *static_cast<BOOL*>(data) = world().options.snap_to_default_button ? TRUE : FALSE;
            return TRUE;
        case SPI_GETWHEELSCROLLLINES:
            *static_cast<UINT*>(data) = 3;
            return TRUE;
        case SPI_GETNONCLIENTMETRICS: {
            auto* m = static_cast<NONCLIENTMETRICSA*>(data);
            // The caller must fill in cbSize first, and any other size is refused before a field
            // is written.
            if (m->cbSize != sizeof(NONCLIENTMETRICSA)) return FALSE;
            // Every font is the dialog font, "MS Sans Serif" at 8 points.
            LOGFONTA font{};
            // A negative height asks for the character height without the internal leading. At 96
            // dpi, 8 points is 8 * 96 / 72 = 10.67, which MulDiv rounds to 11, so lfHeight is -11.
            font.lfHeight = -MulDiv(8, world().options.dpi, 72);
            font.lfWeight = 400;
            std::strcpy(font.lfFaceName, "MS Sans Serif");
            m->iBorderWidth = kBorder;
            m->iScrollWidth = m->iScrollHeight = kScrollBarWidth;
            m->iCaptionWidth = m->iCaptionHeight = kCaptionHeight;
            m->iSmCaptionWidth = m->iSmCaptionHeight = kCaptionHeight - 3;
            m->iMenuWidth = m->iMenuHeight = kMenuBar;
            m->lfCaptionFont = m->lfSmCaptionFont = m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = font;
            // Has to follow the shared assignment, which would set the weight back to 400.
            m->lfCaptionFont.lfWeight = 700;
            return TRUE;
        }
        default:
            return FALSE;
    }
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    // One pixel wide and high, because an empty rectangle would intersect no monitor at all.
    RECT r{point.x, point.y, point.x + 1, point.y + 1};
    return nearest_monitor(r, flags);
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
    if (rect == nullptr) return nullptr;
    return nearest_monitor(*rect, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return flags == MONITOR_DEFAULTTONULL ? nullptr : world().monitors.front();
    RECT r = screen_rect(w);
    // A minimised top-level window sits at -32000, which says nothing about its monitor, so the
    // rectangle it would restore to is used.
    if (IsIconic(hwnd)) r = w->normal;
    return nearest_monitor(r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* out) {
    const Monitor* m = monitor_of(monitor);
    if (m == nullptr || out == nullptr || out->cbSize < sizeof(MONITORINFO)) return FALSE;
    out->rcMonitor = m->rect;
    out->rcWork = m->rect;
    out->dwFlags = m->primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM param) {
    if (proc == nullptr) return FALSE;
    // Iterates over a copy, so the callback may change world().monitors without invalidating the
    // loop.
    std::vector<HMONITOR> list = world().monitors;
    for (HMONITOR h : list) {
        RECT r = monitor_of(h)->rect;
        // The callback gets the part of the monitor inside `clip`, and monitors wholly outside it
        // are skipped.
        if (clip != nullptr && !IntersectRect(&r, &r, clip)) continue;
        if (!proc(h, nullptr, &r, param)) break;
    }
    return TRUE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect == nullptr) return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT to, const RECT* from) {
    if (to == nullptr || from == nullptr) return FALSE;
    *to = *from;
    return TRUE;
}

// A null rectangle counts as empty, and so does an inverted one.
BOOL IsRectEmpty(const RECT* rect) {
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

// The left and top edges are inside, the right and bottom edges outside, so two rectangles that
// share an edge never both contain a point. For 0 to 10, x = 10 is out.
BOOL PtInRect(const RECT* rect, POINT point) {
    return rect != nullptr && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// Negative amounts shrink the rectangle and may invert it, after which IsRectEmpty calls it empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (rect == nullptr) return FALSE;
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
    // Built in a local first, so `out` may be the same rectangle as `a` or `b`, as it is in
    // EnumDisplayMonitors. Rectangles that only touch, such as 0 to 10 and 10 to 20, give left =
    // right = 10, which is empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *out = {0, 0, 0, 0};
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    if (out == nullptr || a == nullptr || b == nullptr) return FALSE;
    // An empty rectangle is left out of the union, or its position would stretch the result. `out`
    // may be the same as `a`, which GetSystemMetrics relies on as it gathers the monitors.
    if (IsRectEmpty(a)) {
        *out = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
    } else if (IsRectEmpty(b)) {
        *out = *a;
    } else {
        *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    }
    return IsRectEmpty(out) ? FALSE : TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    // A null pointer equals nothing, not even another null.
    return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top && a->right == b->right &&
                   a->bottom == b->bottom
               ? TRUE
               : FALSE;
}

}  // extern "C"
