// Windows: creation and destruction, the window tree (parents, owners and
// z-order), window data (longs, extra bytes, text, properties) and the
// desktop window that holds the top-level windows.
//
// Creation sends WM_GETMINMAXINFO (top-level windows only), WM_NCCREATE,
// WM_NCCALCSIZE and WM_CREATE; an answer of -1 to WM_CREATE destroys the
// window and fails the call. Then come WM_SIZE and WM_MOVE, WM_SHOWWINDOW for
// a visible window, and WM_PARENTNOTIFY to a child's parent. Destruction sends
// WM_DESTROY from the window down to its descendants, then WM_NCDESTROY from
// the descendants up, so each window's last message is WM_NCDESTROY; owned
// windows go first, and timers, properties, focus, capture and activation go
// with the window.
#include <algorithm>
#include <cstring>

#include "core/world.h"

namespace ws {

namespace {

// A top-level window created with CW_USEDEFAULT starts here; a child starts at 0, 0 of its parent
// instead.
constexpr int kDefaultX = 40;
constexpr int kDefaultY = 40;

LRESULT CALLBACK desktop_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The children list is the z-order, front first. A window added at the top goes before all others
// if it is topmost, or else behind the leading topmost ones: N added to [T1, T2, A] gives [T1, T2,
// N, A]. The list stores child->self, so the handle must be set before the call.
void link_child(Window* parent, Window* child, bool at_top) {
    auto& list = parent->children;
    if (at_top) {
        // Topmost top-level windows stay above the others.
        auto pos = list.begin();
        if (!(child->ex_style & WS_EX_TOPMOST))
            while (pos != list.end() && window_of(*pos) != nullptr && (window_of(*pos)->ex_style & WS_EX_TOPMOST)) ++pos;
        list.insert(pos, child->self);
    } else {
        list.push_back(child->self);
    }
}

// Sends WM_DESTROY parent first. The subtree is already marked as destroying, so a handler that
// calls DestroyWindow on one of these windows gets TRUE at once and nothing is sent twice.
void send_destroy(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return;
    deliver(hwnd, WM_DESTROY, 0, 0);
    // A copy, because the handlers run by the recursion may change the list; a handle that died
    // meanwhile is skipped by the lookup at the top.
    std::vector<HWND> children = w->children;
    for (HWND c : children) send_destroy(c);
}

// Frees the descendants first, then the window itself. CreateWindowExA also calls it directly when
// WM_NCCREATE is refused, and then no WM_DESTROY is sent.
void free_window(HWND hwnd) {
    World& world_state = world();
    Window* w = window_of(hwnd);
    if (w == nullptr) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) free_window(c);
    w = window_of(hwnd);
    if (w == nullptr) return;
    // The handle still resolves and the window is still linked to its parent here, so the
    // procedure can read its window data one last time.
    deliver(hwnd, WM_NCDESTROY, 0, 0);
    kill_window_timers(hwnd);
    draw_forget(hwnd);
    w = window_of(hwnd);
    if (w == nullptr) return;
    if (Window* parent = window_of(w->parent)) unlink_child(parent, hwnd);
    // Balances the count raised when the window was created.
    if (w->cls != nullptr) --w->cls->windows;
    // Messages still posted to the window are dropped with it.
    auto& posted = world_state.posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 posted.end());
    // The cooked message is kept outside the posted list, so it needs its own check.
    if (world_state.has_cooked && world_state.cooked.hwnd == hwnd) world_state.has_cooked = false;
    // The table owns the window object, so this comes last: w dangles from here on.
    world_state.user.remove(value_of(hwnd));
}

// Flags the whole subtree before any destroy message goes out, which is what makes DestroyWindow
// return early for a window already on its way down.
void mark_destroying(Window* w) {
    w->destroying = true;
    for (HWND c : w->children)
        if (Window* cw = window_of(c)) mark_destroying(cw);
}

}  // namespace

// Gives null for a handle that is not a live window. Any call that runs a window procedure may
// destroy windows, so the code looks the handle up again after such calls instead of keeping the
// old pointer.
Window* window_of(HWND hwnd) { return world().user.get_as<Window>(value_of(hwnd), Kind::window); }

Window* window_or_desktop(HWND hwnd) { return hwnd == nullptr ? window_of(world().desktop) : window_of(hwnd); }

bool is_top_level(const Window* w) { return w != nullptr && w->parent == world().desktop; }

// Climbs until the parent is the desktop: with desktop > A > B > C, C leads to B, then to A, which
// is returned. The desktop itself and an unknown handle give null.
HWND top_level_of(HWND hwnd) {
    Window* w = window_of(hwnd);
    HWND desktop = world().desktop;
    if (w == nullptr || hwnd == desktop) return nullptr;
    while (w != nullptr && w->parent != desktop && w->parent != nullptr) {
        hwnd = w->parent;
        w = window_of(hwnd);
    }
    return hwnd;
}

// A live window counts as its own descendant. EnableWindow needs this to find the focus on the
// window itself, and SetParent needs it to refuse a window as its own parent.
bool is_descendant(HWND ancestor, HWND hwnd) {
    for (Window* w = window_of(hwnd); w != nullptr; w = window_of(w->parent)) {
        if (w->self == ancestor) return true;
        if (w->parent == nullptr) break;
    }
    return false;
}

void unlink_child(Window* parent, HWND child) {
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
}

// Must run before any window is created, since CreateWindowExA links every top-level window under
// the desktop. The desktop has no parent, and that null ends the climbs up the tree.
void make_desktop(World& w) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = desktop_proc;
    wc.lpszClassName = "#32769";
    register_system_class(wc);
    auto desktop = std::make_unique<Window>();
    Window* d = desktop.get();
    d->cls = find_class("#32769", nullptr);
    d->cls->windows++;
    d->proc = desktop_proc;
    d->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    d->rect = d->client = {0, 0, w.options.width, w.options.height};
    w.desktop = handle_of<HWND>(w.user.add(std::move(desktop)));
    // The handle is known only once the table has taken the object; d still points at it, because
    // moving the unique_ptr does not move the window.
    d->self = w.desktop;
}

}  // namespace ws

using namespace ws;

extern "C" {

// The window is entered in the table and linked to its parent before the first message, so its
// procedure can use the handle from the start. Each later step may run code that destroys the
// window, so w is looked up again after it and the call returns null if the window is gone.
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    World& world_state = world();
    Class* cls = class_by_name(class_name, instance);
    if (cls == nullptr) return nullptr;
    Window* parent_window = nullptr;
    HWND owner = nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child) {
        parent_window = window_of(parent);
        if (parent_window == nullptr) return nullptr;
    } else {
        if (parent != nullptr) {
            if (window_of(parent) == nullptr) return nullptr;
            // An owner is always a top-level window here: naming a button inside a dialog as
            // parent makes the dialog the owner. Naming the desktop gives no owner.
            owner = top_level_of(parent);
        }
        parent_window = window_of(world_state.desktop);
        display_prepare();
    }

    auto object = std::make_unique<Window>();
    Window* w = object.get();
    w->cls = cls;
    w->parent = parent_window->self;
    w->owner = owner;
    // These three bits are held back and applied through ShowWindow at the end, so the window
    // stays hidden during WM_NCCREATE and WM_CREATE. The CREATESTRUCT still carries the style as
    // the caller gave it.
    w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    // A window with a caption always has a border; an overlapped window has one.
    if (!child && !(style & WS_POPUP)) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;
    w->ex_style = ex_style;
    // The menu argument has two meanings: a child's numeric id, or a top-level window's menu.
    w->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
    w->menu = child ? nullptr : menu;
    w->instance = instance;
    // Each window has its own copy of the procedure, so replacing it through GWLP_WNDPROC leaves
    // other windows of the class alone.
    w->proc = cls->proc;
    w->extra.assign(static_cast<size_t>(cls->wnd_extra), 0);
    // Only x is tested: CW_USEDEFAULT there replaces y as well, whatever y holds. Width decides
    // for height in the same way, and a 1024 by 768 screen gives a top-level window of 768 by 576.
    if (x == CW_USEDEFAULT) {
        x = child ? 0 : kDefaultX;
        y = child ? 0 : kDefaultY;
    }
    if (width == CW_USEDEFAULT) {
        width = child ? 0 : world_state.options.width * 3 / 4;
        height = child ? 0 : world_state.options.height * 3 / 4;
    }
    // A negative side becomes 0, so x = 10 with width = -5 gives left and right both 10. The
    // CREATESTRUCT below gets the width and height before this clamping.
    w->rect = {x, y, x + std::clamp(width, 0, kMaxWindowSide), y + std::clamp(height, 0, kMaxWindowSide)};
    w->client = w->rect;
    w->normal = w->rect;
    // The table owns the object from here on, and w is only a borrowed pointer to it.
    HWND hwnd = handle_of<HWND>(world_state.user.add(std::move(object)));
    if (hwnd == nullptr) return nullptr;
    w->self = hwnd;
    cls->windows++;
    // A new top-level window goes to the top of the z-order. A child goes to the bottom, so
    // siblings stay in the order they were created, with the first one in front.
    link_child(parent_window, w, !child);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = child ? parent : owner;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;

    if (!child) {
        MINMAXINFO info{};
        default_min_max(w, &info);
        deliver(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if ((w = window_of(hwnd)) == nullptr) return nullptr;
    }
    // A refusal here skips WM_DESTROY: free_window sends only WM_NCDESTROY. A refused WM_CREATE
    // below takes the full DestroyWindow path instead.
    if (!deliver(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (window_of(hwnd) != nullptr) free_window(hwnd);
        return nullptr;
    }
    if ((w = window_of(hwnd)) == nullptr) return nullptr;
    // Until now client was just a copy of rect; it has to be worked out before WM_CREATE, whose
    // handler may ask for the client size to lay out its children.
    calc_client(w);
    if (window_of(hwnd) == nullptr) return nullptr;
    if (deliver(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (window_of(hwnd) != nullptr) DestroyWindow(hwnd);
        return nullptr;
    }
    if ((w = window_of(hwnd)) == nullptr) return nullptr;
    send_size_and_move(hwnd);
    if ((w = window_of(hwnd)) == nullptr) return nullptr;
    if (style & WS_MAXIMIZE) ShowWindow(hwnd, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_MAXIMIZE);
    else if (style & WS_MINIMIZE) ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
    if ((w = window_of(hwnd)) == nullptr) return nullptr;
    // Showing the window maximised or minimised may have made it visible already, so the current
    // style is tested as well as the requested one.
    if ((style & WS_VISIBLE) && !(w->style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
    if ((w = window_of(hwnd)) == nullptr) return nullptr;
    // The low word carries the event and the high word the id cut to 16 bits: a child with id 5
    // sends 0x00050001, as WM_CREATE is 1.
    if (child && !(ex_style & WS_EX_NOPARENTNOTIFY))
        deliver(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
                reinterpret_cast<LPARAM>(hwnd));
    return window_of(hwnd) != nullptr ? hwnd : nullptr;
}

// Works in a fixed order: notify the parent, destroy owned windows, mark and hide the subtree,
// send every WM_DESTROY, then free from the bottom up. The messages go out in a pass of their own
// so that a parent handling WM_DESTROY still finds its children alive.
BOOL DestroyWindow(HWND hwnd) {
    World& world_state = world();
    Window* w = window_of(hwnd);
    if (w == nullptr || hwnd == world_state.desktop) return FALSE;
    // A repeated call from inside a destroy handler ends here and counts as success.
    if (w->destroying) return TRUE;
    const bool child = (w->style & WS_CHILD) != 0;
    if (child && !(w->ex_style & WS_EX_NOPARENTNOTIFY))
        deliver(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
                reinterpret_cast<LPARAM>(hwnd));
    if ((w = window_of(hwnd)) == nullptr) return TRUE;
    // Owned windows go before their owner.
    if (!child) {
        // The recursion handles chains of owners: if A owns B and B owns C, destroying A frees C,
        // then B, then A. One of these calls may take other listed windows with it, hence the null
        // test on each lookup.
        for (uint32_t v : world_state.user.values(Kind::window)) {
            Window* o = world_state.user.get_as<Window>(v, Kind::window);
            if (o != nullptr && o->owner == hwnd && !o->destroying) DestroyWindow(o->self);
        }
    }
    if ((w = window_of(hwnd)) == nullptr) return TRUE;
    // Must be read before WS_VISIBLE is cleared below, or the repaint would be told that the
    // window was never on screen.
    const bool was_visible = IsWindowVisible(hwnd) != FALSE;
    mark_destroying(w);
    w->style &= ~WS_VISIBLE;
    // The parent shows again where a visible child was.
    draw_window_changed(hwnd, w->rect, w->client, was_visible);
    if ((w = window_of(hwnd)) == nullptr) return TRUE;
    forget_window(hwnd);
    menu_forget_window(hwnd);
    send_destroy(hwnd);
    free_window(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return window_of(hwnd) != nullptr ? TRUE : FALSE; }

// Each window on the way up to the desktop must have WS_VISIBLE, so a child with the bit set
// inside a hidden parent is not visible.
BOOL IsWindowVisible(HWND hwnd) {
    HWND desktop = world().desktop;
    for (Window* w = window_of(hwnd); w != nullptr; w = window_of(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (w->self == desktop || w->parent == desktop) return TRUE;
    }
    return FALSE;
}

// Looks at the window's own style only; a disabled parent does not change the answer.
BOOL IsWindowEnabled(HWND hwnd) {
    const Window* w = window_of(hwnd);
    return w != nullptr && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
// WM_ENABLE is sent only on a real change, and after the style is updated, so the handler sees the
// new state.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return FALSE;
    const BOOL was_disabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && was_disabled) {
        w->style &= ~WS_DISABLED;
        deliver(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !was_disabled) {
        // A disabled window keeps no focus and no capture.
        World& world_state = world();
        // The test covers descendants too, so the focus also leaves a control nested inside the
        // disabled window.
        if (is_descendant(hwnd, world_state.focus)) SetFocus(nullptr);
        if (is_descendant(hwnd, world_state.capture)) ReleaseCapture();
        if ((w = window_of(hwnd)) == nullptr) return was_disabled;
        w->style |= WS_DISABLED;
        deliver(hwnd, WM_ENABLE, FALSE, 0);
    }
    return was_disabled;
}

// The climb goes on only while WS_CHILD is set, so it stops at a top-level window and never
// follows owners: an owned popup is not a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
    if (parent == nullptr || parent == hwnd || window_of(parent) == nullptr) return FALSE;
    for (Window* w = window_of(hwnd); w != nullptr && (w->style & WS_CHILD); w = window_of(w->parent))
        if (w->parent == parent) return TRUE;
    return FALSE;
}

// A top-level window without WS_POPUP gives null even if it has an owner, and the desktop is not
// reported as its parent; GetAncestor with GA_PARENT does report it.
HWND GetParent(HWND hwnd) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// A null parent means the desktop. The new parent may not be the window or one of its descendants,
// since that would close the tree into a loop and the climbs would not end. Null is returned on
// failure and also when the old parent was the desktop. WS_CHILD stays as it was.
HWND SetParent(HWND hwnd, HWND parent) {
    World& world_state = world();
    Window* w = window_of(hwnd);
    Window* p = window_or_desktop(parent);
    if (w == nullptr || p == nullptr || hwnd == world_state.desktop || is_descendant(hwnd, p->self)) return nullptr;
    HWND old = w->parent;
    if (Window* op = window_of(old)) unlink_child(op, hwnd);
    w->parent = p->self;
    link_child(p, w, true);
    calc_client(w);
    return old == world_state.desktop ? nullptr : old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    World& world_state = world();
    Window* w = window_of(hwnd);
    if (w == nullptr || hwnd == world_state.desktop) return nullptr;
    switch (flags) {
        case GA_PARENT: return w->parent;
        case GA_ROOT: return top_level_of(hwnd);
        // Follows owners from the top-level window: a dialog owned by a tool window that the main
        // window owns leads to the main window.
        case GA_ROOTOWNER: {
            HWND root = top_level_of(hwnd);
            while (Window* r = window_of(root)) {
                if (r->owner == nullptr) break;
                root = r->owner;
            }
            return root;
        }
        default: return nullptr;
    }
}

// In the sibling list the front is the top, so GW_HWNDNEXT goes one window down and GW_HWNDPREV
// one window up.
HWND GetWindow(HWND hwnd, UINT command) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return nullptr;
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (command == GW_OWNER) return w->owner;
    if (command == GW_ENABLEDPOPUP) {
        // Takes the first match in the order of the handle table, not in z-order.
        for (uint32_t v : world().user.values(Kind::window)) {
            const Window* o = world().user.get_as<Window>(v, Kind::window);
            if (o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->self;
        }
        return nullptr;
    }
    const Window* p = window_of(w->parent);
    if (p == nullptr) return nullptr;
    const auto& list = p->children;
    auto it = std::find(list.begin(), list.end(), hwnd);
    if (it == list.end()) return nullptr;
    switch (command) {
        case GW_HWNDFIRST: return list.front();
        case GW_HWNDLAST: return list.back();
        case GW_HWNDNEXT: return it + 1 == list.end() ? nullptr : *(it + 1);
        case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
        default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    const Window* w = window_or_desktop(hwnd);
    return w == nullptr || w->children.empty() ? nullptr : w->children.front();
}

HWND GetDesktopWindow() { return world().desktop; }

// Searches direct children only, from the top of the z-order; if two share an id, the upper one is
// found.
HWND GetDlgItem(HWND parent, int id) {
    const Window* p = window_of(parent);
    if (p == nullptr) return nullptr;
    for (HWND c : p->children) {
        const Window* w = window_of(c);
        if (w != nullptr && static_cast<int>(w->id) == id) return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    const Window* w = window_of(hwnd);
    return w != nullptr && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

namespace {
// Visits each window before its own children, and a false from the callback unwinds every level.
bool enum_descendants(HWND parent, WNDENUMPROC proc, LPARAM param) {
    const Window* p = window_of(parent);
    if (p == nullptr) return true;
    // The callback may create or destroy windows, so the loop runs over a copy and skips handles
    // that died. A sibling added meanwhile is not visited, but a child added to c during its own
    // callback is, as that list is read afterwards.
    std::vector<HWND> children = p->children;
    for (HWND c : children) {
        if (window_of(c) == nullptr) continue;
        if (!proc(c, param)) return false;
        if (!enum_descendants(c, proc, param)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    if (proc == nullptr) return FALSE;
    // With a null parent this reaches all windows below the desktop at every depth, while
    // EnumWindows stops at the top level.
    enum_descendants(parent != nullptr ? parent : world().desktop, proc, param);
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (proc == nullptr) return FALSE;
    std::vector<HWND> tops = window_of(world().desktop)->children;
    for (HWND h : tops)
        if (window_of(h) != nullptr && !proc(h, param)) break;
    return TRUE;
}

// A null class or title matches any window, and the topmost match wins. The title is compared with
// the stored text and no message is sent, so the live list can be walked without a copy.
HWND FindWindowA(LPCSTR class_name, LPCSTR window_name) {
    Class* cls = class_name != nullptr ? class_by_name(class_name, nullptr) : nullptr;
    if (class_name != nullptr && cls == nullptr) return nullptr;
    for (HWND h : window_of(world().desktop)->children) {
        const Window* w = window_of(h);
        if (w == nullptr) continue;
        if (cls != nullptr && w->cls != cls) continue;
        if (window_name != nullptr && w->text != window_name) continue;
        return h;
    }
    return nullptr;
}

// Negative indexes name fields of the window and the rest are byte offsets into its extra bytes.
// An index that cannot be read gives 0, the same as a stored zero.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return 0;
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
        case GWLP_ID: return w->id;
        case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
        case GWLP_USERDATA: return w->user_data;
        default: break;
    }
    LONG_PTR v = 0;
    return extra_read(w->extra, index, &v) ? v : 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return 0;
    const LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    switch (index) {
        case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
        case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
        case GWLP_HWNDPARENT:
            // A child's parent is not changed this way; SetParent does that, as the sibling lists
            // must change with it.
            if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
            return old;
        case GWLP_ID: w->id = value; return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            // The procedure may edit styleNew while handling WM_STYLECHANGING, and the edited
            // value is the one stored.
            STYLESTRUCT change{static_cast<DWORD>(old), static_cast<DWORD>(value)};
            deliver(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
            if ((w = window_of(hwnd)) == nullptr) return old;
            if (index == GWL_STYLE)
                w->style = change.styleNew;
            else
                w->ex_style = change.styleNew;
            deliver(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
            return old;
        }
        case GWLP_USERDATA: w->user_data = value; return old;
        default: break;
    }
    return extra_write(w->extra, index, value) ? old : 0;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return 0;
    // Named fields share the LONG_PTR version and are cut to a LONG, so a pointer may lose its
    // upper half. Extra bytes are read directly as a LONG below.
    if (index < 0) return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
    LONG v = 0;
    return extra_read(w->extra, index, &v) ? v : 0;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return 0;
    if (index < 0) return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
    LONG old = 0;
    // Reading first also tests the index, so a bad one returns 0 with nothing written.
    if (!extra_read(w->extra, index, &old)) return 0;
    extra_write(w->extra, index, value);
    return old;
}

// Calls the given procedure directly, whatever the window's current one is. A replacement
// procedure uses it to pass messages on to the one that SetWindowLongPtrA returned.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (proc == nullptr) return 0;
    return proc(hwnd, message, wparam, lparam);
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (window_of(hwnd) == nullptr) return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (window_of(hwnd) == nullptr || buffer == nullptr || size <= 0) return 0;
    // If the procedure writes nothing, the caller still gets an empty string.
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
    if (window_of(hwnd) == nullptr) return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

namespace {
// A property is named by an atom: a text name stands for the global atom of
// that text, so SetProp by name and GetProp by the name's atom meet.
ATOM prop_atom(LPCSTR name, bool add) {
    if (IS_INTRESOURCE(name)) return static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    // Only setting a property may create an atom. Reading or removing an unknown name yields 0,
    // which find_prop treats as not found.
    return add ? GlobalAddAtomA(name) : GlobalFindAtomA(name);
}

// The result points into the props vector and is good only until an entry is added or removed.
Prop* find_prop(Window* w, ATOM atom) {
    if (atom == 0) return nullptr;
    for (Prop& p : w->props)
        if (p.atom == atom) return &p;
    return nullptr;
}
}  // namespace

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
    Window* w = window_of(hwnd);
    if (w == nullptr || name == nullptr) return FALSE;
    const ATOM atom = prop_atom(name, true);
    if (atom == 0) return FALSE;
    // Replacing the value in place keeps one entry per atom, so RemovePropA leaves no older value
    // behind.
    if (Prop* p = find_prop(w, atom)) {
        p->data = data;
        return TRUE;
    }
    w->props.push_back(Prop{atom, data});
    return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
    Window* w = window_of(hwnd);
    if (w == nullptr || name == nullptr) return nullptr;
    const Prop* p = find_prop(w, prop_atom(name, false));
    // Null means either no such property or one stored with null data.
    return p != nullptr ? p->data : nullptr;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
    Window* w = window_of(hwnd);
    if (w == nullptr || name == nullptr) return nullptr;
    Prop* p = find_prop(w, prop_atom(name, false));
    if (p == nullptr) return nullptr;
    // Copied out before the erase, which shifts later entries into the place p points at. The
    // distance from the start of the vector gives the index, 2 for the third entry.
    HANDLE data = p->data;
    w->props.erase(w->props.begin() + (p - w->props.data()));
    return data;
}

}  // extern "C"
