// MDI: the "MDIClient" window, which makes, activates, maximises, arranges and
// destroys a frame's child windows, and the default procedures of the frame
// (DefFrameProc) and of the children (DefMDIChildProc).
//
// The client keeps its children in creation order; their identifiers run from
// the first child identifier of its CLIENTCREATESTRUCT and close up when one
// goes. Activation tells the child being deactivated first, then the one
// activated, with WM_MDIACTIVATE, then sends WM_CHILDACTIVATE. A maximised
// child covers the client with its client area; while one is, the frame's
// bar carries its system menu as the first entry and its minimise, restore
// and close buttons as the last three, so the bar's own entries sit one
// position further on. The window menu lists the children, after a separator,
// as numbered entries with the children's identifiers.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/world.h"
#include "menus/menu.h"

namespace ws {

namespace {

// Runs an MDI client window from a record per client, made on WM_CREATE and dropped on
// WM_NCDESTROY. The client's procedure, the frame's and the children's default procedures meet in
// that record: requests go to the client, while a child's own WM_SIZE reports that it became
// maximised or stopped being so. Changes of activation or maximising end in refresh_frame, which
// rebuilds the bar entries, the window menu and the scroll bars. Sending a message or showing a
// window can run procedures that destroy the child or the client, so longer operations look the
// record up again with state_of before going on.
constexpr char kClientClass[] = "MDIClient";
// Nine keeps each number to a single digit, so the character after the "&" is a complete mnemonic.
// Children past the ninth shown one get no entry.
constexpr int kMaxListed = 9;
// The SC_ command values start here. DefFrameProcA uses the bound to tell a button of the
// maximised child from an ordinary menu command.
constexpr UINT kFirstSystemCommand = 0xF000;

// The handles here are borrowed: dropping the record destroys neither windows nor menus.
struct ClientState {
    HMENU window_menu = nullptr;
    // The child at index i of children has the identifier first_id + i; create_child and
    // child_gone both keep to this.
    UINT first_id = 0;
    std::vector<HWND> children;  // creation order
    HWND active = nullptr;
    // Null while no child is maximised. It is set before the windows are shown in their new state,
    // so that their WM_SIZE handling finds the change already made.
    HWND maximized = nullptr;
    int listed = 0;            // entries added to the window menu, separator included
    HMENU bar_with_buttons = nullptr;  // the frame bar that holds the maximised child's entries
    bool scrolling = false;            // the bars are being set: the sizes they change are not looked at
};

// Keyed by the handle's value. A map leaves its other elements in place on insert and erase, so a
// ClientState pointer stays good until its own client's record is erased.
std::map<uint32_t, ClientState> g_clients;

// Null means that the window is not an MDI client with a record, so this also serves as the test
// for being one.
ClientState* state_of(HWND client) {
    auto it = g_clients.find(value_of(client));
    return it == g_clients.end() ? nullptr : &it->second;
}

// Looks one level up only: a control inside an MDI child gives null, because its parent has no
// record.
HWND client_of_child(HWND child) {
    const Window* w = window_of(child);
    if (w == nullptr || !(w->style & WS_CHILD)) return nullptr;
    return state_of(w->parent) != nullptr ? w->parent : nullptr;
}

HWND frame_of_client(HWND client) { return GetParent(client); }

// ---- The window menu ------------------------------------------------------------------

void unlist(ClientState& s) {
    // The added entries are taken to be the last ones in the menu, so they are cut from its end by
    // count. The minimum keeps the cut within the menu if it has become shorter than the count.
    Menu* m = menu_of(s.window_menu);
    if (m != nullptr) {
        const size_t n = std::min<size_t>(static_cast<size_t>(s.listed), m->items.size());
        m->items.erase(m->items.end() - static_cast<std::ptrdiff_t>(n), m->items.end());
    }
    s.listed = 0;
}

// Rebuilds the list from nothing, so it may be called after any change of title, visibility or
// activation. Two shown children titled "One" and "Two" give a separator, "&1 One" and "&2 Two",
// and listed becomes 3. With no child shown there is no separator either.
void list_children(ClientState& s) {
    unlist(s);
    if (menu_of(s.window_menu) == nullptr) return;
    std::vector<HWND> shown;
    for (HWND c : s.children)
        if (IsWindowVisible(c)) shown.push_back(c);
    if (shown.empty()) return;
    AppendMenuA(s.window_menu, MF_SEPARATOR, 0, nullptr);
    s.listed = 1;
    int number = 0;
    for (HWND c : shown) {
        if (number == kMaxListed) break;
        ++number;
        char title[256];
        GetWindowTextA(c, title, sizeof title);
        const std::string text = "&" + std::to_string(number) + " " + title;
        const Window* w = window_of(c);
        // The number counts shown children, but the command is the child's own identifier, which
        // DefFrameProcA looks for. If the first child is hidden, the second reads "&1" yet still
        // sends first_id + 1.
        AppendMenuA(s.window_menu, MF_STRING | (c == s.active ? MF_CHECKED : 0), static_cast<UINT_PTR>(w->id), text.c_str());
        ++s.listed;
    }
}

// ---- The maximised child's entries on the frame's bar --------------------------------------

bool is_child_entry(const MenuItem& item) {
    // The entries are known by their bitmap handles, not by position, so they are found even when
    // other entries have been put around them.
    const HBITMAP b = item.bitmap;
    return b == HBMMENU_SYSTEM || b == HBMMENU_MBAR_MINIMIZE || b == HBMMENU_MBAR_RESTORE || b == HBMMENU_MBAR_CLOSE;
}

// Works on the bar that was given the entries, which need not be the one the frame has now. The
// handle is forgotten before the null test, so a bar that no longer exists is not kept.
void remove_buttons(ClientState& s) {
    Menu* m = menu_of(s.bar_with_buttons);
    s.bar_with_buttons = nullptr;
    if (m == nullptr) return;
    m->items.erase(std::remove_if(m->items.begin(), m->items.end(), is_child_entry), m->items.end());
}

// Removes earlier entries first, so repeated refreshes do not pile up copies. A frame without a
// menu bar, or a client without a maximised child, ends with none.
void add_buttons(ClientState& s, HWND frame) {
    remove_buttons(s);
    HMENU bar = GetMenu(frame);
    Menu* m = menu_of(bar);
    if (m == nullptr || s.maximized == nullptr) return;
    HMENU system = GetSystemMenu(s.maximized, FALSE);
    if (system != nullptr) {
        MenuItem icon;
        icon.type = MFT_BITMAP;
        icon.bitmap = HBMMENU_SYSTEM;
        icon.submenu = system;
        m->items.insert(m->items.begin(), icon);
    }
    const struct {
        UINT command;
        HBITMAP picture;
    } kButtons[] = {{SC_MINIMIZE, HBMMENU_MBAR_MINIMIZE}, {SC_RESTORE, HBMMENU_MBAR_RESTORE}, {SC_CLOSE, HBMMENU_MBAR_CLOSE}};
    for (const auto& b : kButtons) {
        MenuItem button;
        button.type = MFT_BITMAP | MFT_RIGHTJUSTIFY;
        button.bitmap = b.picture;
        // The identifier is the SC_ value itself; it comes back to DefFrameProcA in a WM_COMMAND
        // and is passed on to the maximised child.
        button.id = b.command;
        m->items.push_back(button);
    }
    s.bar_with_buttons = bar;
}

void update_scroll(HWND client);

// The bar's entries are settled before DrawMenuBar, so the bar is drawn with its new contents. The
// record passed in must be the client's current one.
void refresh_frame(HWND client, ClientState& s) {
    HWND frame = frame_of_client(client);
    if (s.maximized != nullptr) add_buttons(s, frame);
    else remove_buttons(s);
    list_children(s);
    DrawMenuBar(frame);
    update_scroll(client);
}

// ---- Scroll bars ----------------------------------------------------------------------
//
// The client's bars show only while a child lies outside its client area; the
// range covers the client area and every shown child, and the position is
// where the client area's origin lies in it. Scrolling moves the children.

constexpr int kScrollLine = 8;

void update_scroll(HWND client) {
    ClientState* s = state_of(client);
    // Setting a scroll bar can resize the client area, whose WM_SIZE calls this function again.
    // The flag makes that inner call return at once.
    if (s == nullptr || s->scrolling) return;
    s->scrolling = true;
    // Twice: a bar shown or hidden changes the client area the other one covers.
    for (int pass = 0; pass < 2; ++pass) {
        RECT area{};
        GetClientRect(client, &area);
        // Starting from the client area keeps the range at least as large as the page. With an
        // area 400 wide and a child from -50 to 300, the union is -50 to 400: the range is -50 to
        // 399 (its end is inclusive), the page 400 and the position 0, so the bar shows.
        RECT all = area;
        // A maximised child's frame hangs over the client's edges by design; counting it would
        // bring up bars with nothing to scroll to.
        if (s->maximized == nullptr) {
            for (HWND c : s->children) {
                if (!IsWindowVisible(c)) continue;
                RECT r{};
                GetWindowRect(c, &r);
                MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
                UnionRect(&all, &all, &r);
            }
        }
        // In client coordinates: the view starts at 0.
        SCROLLINFO h{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, all.left, all.right - 1,
                     static_cast<UINT>(area.right), 0, 0};
        SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, all.top, all.bottom - 1,
                     static_cast<UINT>(area.bottom), 0, 0};
        SetScrollInfo(client, SB_HORZ, &h, TRUE);
        SetScrollInfo(client, SB_VERT, &v, TRUE);
    }
    // The record may have gone while the bars were being set, so the flag is cleared through a
    // fresh lookup.
    if ((s = state_of(client)) != nullptr) s->scrolling = false;
}

void scroll(HWND client, int bar, WPARAM code) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(client, bar, &info)) return;
    int pos = info.nPos;
    const int page = static_cast<int>(info.nPage);
    switch (LOWORD(code)) {
        case SB_LINEUP: pos -= kScrollLine; break;
        case SB_LINEDOWN: pos += kScrollLine; break;
        case SB_PAGEUP: pos -= page; break;
        case SB_PAGEDOWN: pos += page; break;
        case SB_THUMBTRACK:
        // The position travels in 16 bits and is read as signed, because positions are negative
        // when a child lies left of or above the client area.
        case SB_THUMBPOSITION: pos = static_cast<SHORT>(HIWORD(code)); break;
        case SB_TOP: pos = info.nMin; break;
        case SB_BOTTOM: pos = info.nMax; break;
        default: return;
    }
    // The last position is the one where the page ends at nMax. For a range of -50 to 399 and a
    // page of 400 that is 0, so the position stays within -50 to 0. The inner maximum keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    pos = std::clamp(pos, info.nMin, std::max(info.nMin, info.nMax - std::max(page, 1) + 1));
    // The contents move against the position: going from 0 to -8 gives 8, which shifts the
    // children right. update_scroll then takes the new client origin as 0 again, and the range
    // moves instead.
    const int by = info.nPos - pos;
    if (by == 0) return;
    ScrollWindowEx(client, bar == SB_HORZ ? by : 0, bar == SB_VERT ? by : 0, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    update_scroll(client);
}

// ---- Activation --------------------------------------------------------------------

void activate_child(HWND client, HWND child) {
    ClientState* s = state_of(client);
    if (s == nullptr || child == nullptr || client_of_child(child) != client) return;
    HWND old = s->active;
    // This return also ends the recursion: WM_CHILDACTIVATE and the focus change below can lead
    // back here through DefMDIChildProcA, and by then the child is already recorded as active.
    if (old == child) return;
    const bool was_maximized = old != nullptr && s->maximized == old;
    // Recorded before any message goes out, so a handler that asks for the active child gets the
    // new one.
    s->active = child;
    if (old != nullptr && IsWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    if ((s = state_of(client)) == nullptr || !IsWindow(child)) return;
    if (was_maximized) {
        // The next child shown is maximised in its place.
        s->maximized = child;
        // The record already names the new child, so its WM_SIZE does not start a second exchange,
        // and the old child's restore does not clear the field.
        ShowWindow(child, SW_MAXIMIZE);
        if (IsWindow(old)) ShowWindow(old, SW_RESTORE);
        if ((s = state_of(client)) == nullptr) return;
    }
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
    // Both children receive the same pair, the one losing activation in wparam and the one gaining
    // it in lparam; each finds its role by comparing them with its own handle.
    SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    SendMessageA(child, WM_CHILDACTIVATE, 0, 0);
    if (!IsWindow(child) || (s = state_of(client)) == nullptr) return;
    // The focus moves only if it is already within the same top-level window and not yet inside
    // the child. Activating a child therefore does not pull the focus from another top-level
    // window, nor from a control in the child.
    if (!is_descendant(child, world().focus) && is_descendant(top_level_of(client), world().focus)) SetFocus(child);
    refresh_frame(client, *s);
}

// The next (or previous) visible child after one in z-order.
HWND next_child(HWND client, HWND from, bool previous) {
    // Walks the window's own child list, which is in z-order, unlike the record's creation order.
    // With A, B, C from the top, the next after A is B and the previous is C; the previous of C,
    // itself at the bottom, is B. Hidden and disabled children are passed over, and fewer than two
    // candidates give null. A starting window not among them gives the topmost.
    const Window* cw = window_of(client);
    if (cw == nullptr) return nullptr;
    std::vector<HWND> order;
    for (HWND c : cw->children)
        if (IsWindowVisible(c) && IsWindowEnabled(c)) order.push_back(c);
    if (order.size() < 2) return nullptr;
    auto it = std::find(order.begin(), order.end(), from);
    if (it == order.end()) return order.front();
    // z-order is top first: the next is the one just behind, the previous
    // the bottom-most.
    if (previous) return order.back() != from ? order.back() : order[order.size() - 2];
    return it + 1 == order.end() ? order.front() : *(it + 1);
}

// ---- Arranging ----------------------------------------------------------------------

std::vector<HWND> arrangeable(const ClientState& s, bool skip_disabled) {
    // Minimised children are left to arrange_icons. The result is a separate vector, so moving the
    // windows cannot disturb the caller's loop by changing the record's list.
    std::vector<HWND> out;
    for (HWND c : s.children)
        if (IsWindowVisible(c) && !IsIconic(c) && (!skip_disabled || IsWindowEnabled(c))) out.push_back(c);
    return out;
}

// The field is not cleared here: the child's WM_SIZE does that in DefMDIChildProcA, which also
// takes the buttons off the bar.
void restore_maximized(ClientState& s) {
    if (s.maximized != nullptr) ShowWindow(s.maximized, SW_RESTORE);
}

void tile(HWND client, ClientState& s, UINT how) {
    restore_maximized(s);
    const std::vector<HWND> kids = arrangeable(s, (how & MDITILE_SKIPDISABLED) != 0);
    // Without this, n would be 0 and the division by across below would be by zero.
    if (kids.empty()) return;
    RECT area{};
    GetClientRect(client, &area);
    const int n = static_cast<int>(kids.size());
    // Five children give across = 3 and down = 2. By default they fill columns: two, two, then
    // one. With MDITILE_HORIZONTAL the counts swap to 2 across and 3 down and rows are filled:
    // two, two, one. Cells left over stay empty.
    int across = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    int down = (n + across - 1) / across;
    if (how & MDITILE_HORIZONTAL) std::swap(across, down);
    // Whole division leaves the remainder uncovered at the right and bottom: 800 pixels over 3
    // columns gives 266 each and 2 spare.
    const int w = area.right / across, h = area.bottom / down;
    for (int i = 0; i < n; ++i) {
        const int col = (how & MDITILE_HORIZONTAL) ? i % across : i / down;
        const int row = (how & MDITILE_HORIZONTAL) ? i / across : i % down;
        SetWindowPos(kids[static_cast<size_t>(i)], nullptr, col * w, row * h, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void cascade(HWND client, ClientState& s, UINT how) {
    restore_maximized(s);
    const std::vector<HWND> kids = arrangeable(s, (how & MDITILE_SKIPDISABLED) != 0);
    if (kids.empty()) return;
    RECT area{};
    GetClientRect(client, &area);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const int w = std::max(area.right * 2 / 3, 1), h = std::max(area.bottom * 2 / 3, 1);
    int at = 0;
    for (HWND c : kids) {
        // Each child is raised in turn, so the last one created ends on top and the title bars of
        // those before it stay in view.
        SetWindowPos(c, HWND_TOP, at, at, w, h, SWP_NOACTIVATE);
        at += step;
        // Starts again at the corner once the next window would not fit whole. In an area of 600
        // by 600 the windows are 400 by 400; with a step of 30 the offsets run 0 to 180, and 210
        // goes back to 0.
        if (at + h > area.bottom || at + w > area.right) at = 0;
    }
}

// Lays the minimised children side by side from the left along the bottom edge, in creation order,
// keeping their sizes.
void arrange_icons(HWND client, ClientState& s) {
    RECT area{};
    GetClientRect(client, &area);
    int x = 0;
    for (HWND c : s.children) {
        if (!IsIconic(c)) continue;
        RECT r{};
        GetWindowRect(c, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        SetWindowPos(c, nullptr, x, area.bottom - h, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += w;
    }
}

// ---- Children made and destroyed ------------------------------------------------------

HWND create_child(HWND client, const MDICREATESTRUCTA* mcs) {
    ClientState* s = state_of(client);
    const Window* cw = window_of(client);
    if (s == nullptr || mcs == nullptr) return nullptr;
    DWORD style = mcs->style;
    // Unless the client has MDIS_ALLCHILDSTYLES, each child gets a caption, a sizing frame and the
    // standard boxes, whatever the caller asked for.
    if (!(cw->style & MDIS_ALLCHILDSTYLES))
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    style &= ~(WS_POPUP | WS_DISABLED);
    // A new child also takes over the maximised state when another child has it.
    const bool maximize = (style & WS_MAXIMIZE) != 0 || s->maximized != nullptr;
    // The window is made hidden and unmaximised; showing and maximising wait until it is in the
    // record's list.
    style &= ~(WS_VISIBLE | WS_MAXIMIZE);
    int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
    RECT area{};
    GetClientRect(client, &area);
    // A default x settles y as well, and a default cx settles cy. With a step of 30 and an area
    // 400 high, the fourth child starts at 90, while the ninth wraps: 240 modulo 200 is 40.
    if (x == CW_USEDEFAULT) {
        const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        x = y = (static_cast<int>(s->children.size()) * step) % std::max(area.bottom / 2, 1);
    }
    if (cx == CW_USEDEFAULT) {
        cx = area.right * 3 / 4;
        cy = area.bottom * 3 / 4;
    }
    // The child will be appended, so its index is the present count: with first_id 100 and two
    // children it gets 102.
    const UINT id = s->first_id + static_cast<UINT>(s->children.size());
    HINSTANCE instance = static_cast<HINSTANCE>(mcs->hOwner);
    // The creation parameter is the MDICREATESTRUCT itself, so a child's WM_CREATE reaches the
    // caller's own value through that structure.
    HWND child = CreateWindowExA(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), instance,
                                 const_cast<MDICREATESTRUCTA*>(mcs));
    if (child == nullptr || (s = state_of(client)) == nullptr) return nullptr;
    s->children.push_back(child);
    ShowWindow(child, SW_SHOW);
    if (!IsWindow(child)) return nullptr;
    activate_child(client, child);
    if (maximize && IsWindow(child)) ShowWindow(child, SW_MAXIMIZE);
    if ((s = state_of(client)) != nullptr) refresh_frame(client, *s);
    return IsWindow(child) ? child : nullptr;
}

// The child is going: the identifiers after it close up and another child
// becomes active.
void child_gone(HWND client, HWND child) {
    // Runs from the destroy notification, while the window still exists; that is why the search
    // for a successor must skip it by handle.
    ClientState* s = state_of(client);
    if (s == nullptr) return;
    auto it = std::find(s->children.begin(), s->children.end(), child);
    if (it == s->children.end()) return;
    it = s->children.erase(it);
    // Keeps identifiers equal to first_id plus index: of 100, 101 and 102, when 101 goes, 102
    // becomes 101.
    for (; it != s->children.end(); ++it)
        if (Window* w = window_of(*it)) w->id = static_cast<LONG_PTR>(s->first_id + (it - s->children.begin()));
    const bool was_maximized = s->maximized == child;
    if (was_maximized) s->maximized = nullptr;
    if (s->active == child) {
        // Cleared first, so that activate_child sends no deactivation messages to the window being
        // destroyed.
        s->active = nullptr;
        for (HWND c : window_of(client)->children)
            if (c != child && IsWindowVisible(c)) {
                activate_child(client, c);
                // The next child takes the maximised one's place.
                if (was_maximized && IsWindow(c)) ShowWindow(c, SW_MAXIMIZE);
                // Stopping at the topmost visible child also matters because activating it
                // reorders the list being walked.
                break;
            }
    }
    if ((s = state_of(client)) != nullptr) refresh_frame(client, *s);
}

// A null handle leaves that menu as it is. The old menus are stripped of their added entries
// before they are replaced, then refresh_frame adds the entries to the new ones. The result is the
// bar the frame had before; it is not destroyed.
LRESULT set_menu(HWND client, ClientState& s, HMENU bar, HMENU window_menu) {
    HWND frame = frame_of_client(client);
    HMENU old = GetMenu(frame);
    if (window_menu != nullptr && window_menu != s.window_menu) {
        unlist(s);
        s.window_menu = window_menu;
    }
    if (bar != nullptr && bar != old) {
        remove_buttons(s);
        SetMenu(frame, bar);
    }
    refresh_frame(client, s);
    return reinterpret_cast<LRESULT>(old);
}

// Has two stages: the first switch takes the messages that create, drop or can do without the
// record, the second those that need it. Messages that arrive before WM_CREATE or after
// WM_NCDESTROY go to the default procedure.
LRESULT CALLBACK client_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ClientState* s = state_of(hwnd);
    switch (message) {
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
            const auto* ccs = cs != nullptr ? static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr;
            ClientState fresh;
            if (ccs != nullptr) {
                fresh.window_menu = static_cast<HMENU>(ccs->hWindowMenu);
                fresh.first_id = ccs->idFirstChild;
            }
            // The record has to be stored before update_scroll, which returns at once for a client
            // without one.
            g_clients[value_of(hwnd)] = fresh;
            update_scroll(hwnd);
            return 0;
        }
        case WM_NCDESTROY:
            if (s != nullptr) {
                // The menus can outlive the client, so its entries are taken out while the record
                // still tells where they are.
                unlist(*s);
                remove_buttons(*s);
            }
            g_clients.erase(value_of(hwnd));
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_PARENTNOTIFY:
            if (s != nullptr && LOWORD(wparam) == WM_DESTROY) child_gone(hwnd, reinterpret_cast<HWND>(lparam));
            return 0;
        default:
            break;
    }
    if (s == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_MDICREATE:
            return reinterpret_cast<LRESULT>(create_child(hwnd, reinterpret_cast<const MDICREATESTRUCTA*>(lparam)));
        case WM_MDIDESTROY: {
            HWND child = reinterpret_cast<HWND>(wparam);
            if (client_of_child(child) != hwnd) return 0;
            // The record is not touched here; the destroy notification that follows leads to
            // child_gone, the same path as for a child destroyed directly.
            DestroyWindow(child);
            return 0;
        }
        case WM_MDIACTIVATE:
            activate_child(hwnd, reinterpret_cast<HWND>(wparam));
            return 0;
        case WM_MDIGETACTIVE:
            if (lparam != 0) *reinterpret_cast<BOOL*>(lparam) = s->active != nullptr && s->maximized == s->active;
            return reinterpret_cast<LRESULT>(s->active);
        case WM_MDINEXT: {
            HWND from = wparam != 0 ? reinterpret_cast<HWND>(wparam) : s->active;
            HWND next = next_child(hwnd, from, lparam != 0);
            if (next == nullptr) return 0;
            // With A, B, C from the top, activating B alone gives B, A, C, and the next step would
            // return to A. Sinking A gives B, C, A, so repeated steps reach C.
            activate_child(hwnd, next);
            // Going forward, the one left sinks to the bottom.
            if (lparam == 0 && IsWindow(from)) SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        }
        case WM_MDIMAXIMIZE:
            // Only shows the window; its own WM_SIZE brings the record and the frame up to date. A
            // window that is not a child of this client is ignored.
            if (client_of_child(reinterpret_cast<HWND>(wparam)) == hwnd) ShowWindow(reinterpret_cast<HWND>(wparam), SW_MAXIMIZE);
            return 0;
        case WM_MDIRESTORE:
            if (client_of_child(reinterpret_cast<HWND>(wparam)) == hwnd) ShowWindow(reinterpret_cast<HWND>(wparam), SW_RESTORE);
            return 0;
        case WM_MDITILE:
            tile(hwnd, *s, static_cast<UINT>(wparam));
            update_scroll(hwnd);
            return TRUE;
        case WM_MDICASCADE:
            cascade(hwnd, *s, static_cast<UINT>(wparam));
            update_scroll(hwnd);
            return TRUE;
        case WM_MDIICONARRANGE:
            arrange_icons(hwnd, *s);
            update_scroll(hwnd);
            return 0;
        case WM_MDISETMENU:
            return set_menu(hwnd, *s, reinterpret_cast<HMENU>(wparam), reinterpret_cast<HMENU>(lparam));
        case WM_MDIREFRESHMENU:
            refresh_frame(hwnd, *s);
            return reinterpret_cast<LRESULT>(GetMenu(frame_of_client(hwnd)));
        case WM_SIZE:
            // A maximised child keeps covering the client.
            if (s->maximized != nullptr) ShowWindow(s->maximized, SW_MAXIMIZE);
            update_scroll(hwnd);
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_HSCROLL:
        case WM_VSCROLL:
            scroll(hwnd, message == WM_HSCROLL ? SB_HORZ : SB_VERT, wparam);
            return 0;
        case WM_SETFOCUS:
            // The client hands the focus on to the active child, but not to a minimised one.
            if (s->active != nullptr && IsWindow(s->active) && !IsIconic(s->active)) SetFocus(s->active);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

// Forgets the records without touching windows or menus; from then on state_of finds no client.
void mdi_reset() { g_clients.clear(); }

bool mdi_child_active(HWND hwnd) {
    const ClientState* s = state_of(client_of_child(hwnd));
    return s != nullptr && s->active == hwnd;
}

// The bar's first entry holds the maximised child's system menu handle, so it must be rebuilt when
// that menu changes. For other children there is nothing on the bar to update.
void mdi_system_menu_changed(HWND hwnd) {
    HWND client = client_of_child(hwnd);
    ClientState* s = state_of(client);
    if (s != nullptr && s->maximized == hwnd) refresh_frame(client, *s);
}

// Climbs from the window to the nearest MDI child that contains it, or is it, and returns that
// child if it is inactive. An active one gives null, as does reaching a window without WS_CHILD
// first.
HWND mdi_inactive_child_of(HWND hwnd) {
    for (HWND h = hwnd; h != nullptr; h = GetParent(h)) {
        const Window* w = window_of(h);
        if (w == nullptr || !(w->style & WS_CHILD)) return nullptr;
        if (state_of(client_of_child(h)) != nullptr) return mdi_child_active(h) ? nullptr : h;
    }
    return nullptr;
}

void register_mdi_classes() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = client_proc;
    wc.lpszClassName = kClientClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    register_system_class(wc);
}

}  // namespace ws

using namespace ws;

extern "C" {

// A client without a record leaves the messages to DefWindowProcA, apart from WM_SIZE and
// WM_SETFOCUS, which return 0 either way.
LRESULT DefFrameProcA(HWND hwnd, HWND client, UINT message, WPARAM wparam, LPARAM lparam) {
    ClientState* s = state_of(client);
    switch (message) {
        case WM_COMMAND:
            // A zero high word marks a menu choice. Children's identifiers are tried before the
            // system commands, and a command matching neither goes on to the default procedure.
            if (s != nullptr && HIWORD(wparam) == 0) {
                const UINT id = LOWORD(wparam);
                for (HWND c : s->children) {
                    const Window* w = window_of(c);
                    if (w == nullptr || static_cast<UINT>(w->id) != id) continue;
                    if (IsIconic(c)) ShowWindow(c, SW_RESTORE);
                    activate_child(client, c);
                    return 0;
                }
                // The maximised child's buttons on the bar are its system commands.
                if (id >= kFirstSystemCommand && s->maximized != nullptr) {
                    SendMessageA(s->maximized, WM_SYSCOMMAND, id, lparam);
                    return 0;
                }
            }
            break;
        case WM_SIZE:
            if (s != nullptr && !IsIconic(hwnd)) {
                RECT r{};
                GetClientRect(hwnd, &r);
                // The client is made to fill the frame, so a frame that keeps room for other
                // windows has to place the client itself and not pass this message on.
                MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
            }
            return 0;
        case WM_SETFOCUS:
            if (s != nullptr) SetFocus(client);
            return 0;
        case WM_NCACTIVATE:
            // The active child's caption follows the frame's; the break then lets the default
            // procedure handle the frame's own.
            if (s != nullptr && s->active != nullptr) SendMessageA(s->active, WM_NCACTIVATE, wparam, lparam);
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT DefMDIChildProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND client = client_of_child(hwnd);
    ClientState* s = state_of(client);
    if (s == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_SETFOCUS:
        case WM_CHILDACTIVATE:
            // Focus arriving in an inactive child activates it. During activate_child the child is
            // already recorded, so the test fails and nothing repeats.
            if (s->active != hwnd) activate_child(client, hwnd);
            return message == WM_SETFOCUS ? DefWindowProcA(hwnd, message, wparam, lparam) : 0;
        case WM_GETMINMAXINFO: {
            // Maximised, the child's client area covers the client's.
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            const Window* w = window_of(hwnd);
            RECT area{};
            GetClientRect(client, &area);
            const Frame f = frame_of(w->style, w->ex_style, false);
            // The frame is pushed outside the client. With borders of 4 and a top of 23 in a
            // client of 400 by 300, the child goes to -4, -23 with a size of 408 by 327.
            info->ptMaxPosition = {-f.left, -f.top};
            info->ptMaxSize = {area.right + f.left + f.right, area.bottom + f.top + f.bottom};
            return 0;
        }
        case WM_SIZE: {
            const LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
            if ((s = state_of(client)) == nullptr) return r;
            if (wparam == SIZE_MAXIMIZED && s->maximized != hwnd) {
                HWND before = s->maximized;
                // Set before the earlier child is restored, so that child's WM_SIZE no longer
                // matches the field and cannot clear it.
                s->maximized = hwnd;
                if (before != nullptr && IsWindow(before)) ShowWindow(before, SW_RESTORE);
                if ((s = state_of(client)) != nullptr) {
                    if (s->active != hwnd) activate_child(client, hwnd);
                    if ((s = state_of(client)) != nullptr) refresh_frame(client, *s);
                }
            } else if (wparam != SIZE_MAXIMIZED && s->maximized == hwnd) {
                // Reached on minimising as well as on restoring, since either ends the maximised
                // state.
                s->maximized = nullptr;
                refresh_frame(client, *s);
            }
            return r;
        }
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
            // Runs after the default procedure has stored the text, because the list reads the
            // titles back from the windows.
            if ((s = state_of(client)) != nullptr) list_children(*s);
            return r;
        }
        case WM_WINDOWPOSCHANGED: {
            const LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
            update_scroll(client);
            return r;
        }
        case WM_SYSCOMMAND:
            // The low four bits of a system command are used by the system, so they are masked off
            // before comparing.
            switch (wparam & 0xFFF0) {
                case SC_NEXTWINDOW:
                case SC_PREVWINDOW:
                    SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hwnd), (wparam & 0xFFF0) == SC_PREVWINDOW);
                    return 0;
                case SC_KEYMENU:
                case SC_MOUSEMENU:
                    // The frame runs the menu bar.
                    return SendMessageA(frame_of_client(client), WM_SYSCOMMAND, wparam, lparam);
                default:
                    break;
            }
            break;
        case WM_CLOSE:
            // Closing goes through the client, as a WM_MDIDESTROY from the program would.
            SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
            return 0;
        case WM_MENUCHAR:
            return SendMessageA(frame_of_client(client), message, wparam, lparam);
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// TRUE means that the key was used and the message should not be translated or dispatched further.
BOOL TranslateMDISysAccel(HWND client, LPMSG msg) {
    ClientState* s = state_of(client);
    if (s == nullptr || msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // A negative key state means the key is down, so this asks for Ctrl held and Alt not held.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return FALSE;
    HWND active = s->active;
    if (active == nullptr || !IsWindowEnabled(active)) return FALSE;
    WPARAM command = 0;
    if (msg->wParam == static_cast<WPARAM>(VK_F6) || msg->wParam == static_cast<WPARAM>(VK_TAB)) command = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW;
    else if (msg->wParam == static_cast<WPARAM>(VK_F4)) command = SC_CLOSE;
    else return FALSE;
    // Sent to the child as a system command, so its own procedure sees it first. DefMDIChildProcA
    // turns the next and previous commands into WM_MDINEXT and leaves SC_CLOSE to the default
    // procedure.
    SendMessageA(active, WM_SYSCOMMAND, command, 0);
    return TRUE;
}

}  // extern "C"
