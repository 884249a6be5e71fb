// The menu loop: a modal loop over the one queue that runs while a menu bar or
// a popup menu is in use. It takes keys (mnemonics, arrows, Enter, Escape,
// Alt and F10) and the mouse (with the capture held, so every click comes to
// it, wherever it lands), hands each message first to the message filter
// with MSGF_MENU, and dispatches what it does not use (painting, timers,
// posted messages). It tells the owner what happens: WM_ENTERMENULOOP,
// WM_INITMENU, WM_INITMENUPOPUP before a popup opens, WM_MENUSELECT for each
// highlighted entry and once with 0xFFFF when the menu closes, WM_MENUCHAR for
// a letter no entry has, WM_EXITMENULOOP; then the chosen command arrives
// posted, as WM_COMMAND, or WM_SYSCOMMAND for a system-menu entry.
//
// Open popups are plain top-level windows of the class "#32768", so the
// window tree and snapshots show them. The script's menu step walks the same
// states without input.
#include <algorithm>
#include <cctype>

#include "menus/menu.h"

namespace ws {

namespace {

// register_menu_classes registers this name and show_popup creates windows with it, so both must
// keep using the same one.
constexpr char kPopupClass[] = "#32768";
// The client width popup_layout starts from; a menu with no entries comes out 60 wide and 1 high.
constexpr int kPopupMinWidth = 60;
// Space between label and accelerator, added only for an entry whose text has something after a
// tab.
constexpr int kAcceleratorGap = 16;

// One level of open menu. The entry owns its window, which close_popups_from destroys, but not the
// menu. The selection is a position, -1 for none, and the window may be null when its creation
// failed.
struct OpenPopup {
    HMENU menu = nullptr;
    HWND window = nullptr;
    int selected = -1;
};

// The state of one run, kept on the stack of the function that starts it. The list of open popups
// goes from the outermost to the deepest, each opened from the one before it, and keys act on the
// last. In popup mode the first is the tracked menu itself and the bar stays null.
struct MenuLoop {
    HWND owner = nullptr;
    HMENU bar = nullptr;  // the owner's bar in bar mode
    bool popup_mode = false;
    UINT flags = 0;  // TPM_ flags
    // A position in the bar, or -1. It can be set while no popup is open, as after F10 alone.
    int bar_selected = -1;
    std::vector<OpenPopup> open;
    // Set by finish or menu_forget_window; run tests it before it takes the next message.
    bool done = false;
    // Tells a choice from a cancel: when done is set without it, end_loop posts nothing and
    // returns 0.
    bool chosen = false;
    UINT command = 0;
    HWND target = nullptr;  // WM_SYSCOMMAND goes to it when set
};

// At most one loop runs at a time. Painting, EndMenu and the entry functions find it here, and a
// non-null value makes a second start fail. It points into a stack frame, so end_loop must clear
// it before that frame is left.
MenuLoop* g_loop = nullptr;

// Flags stay 0 for a bar, so only a tracked popup can turn the notices off.
bool menu_notify(const MenuLoop& loop) { return !(loop.flags & TPM_NONOTIFY); }

// The owner handles the message before this returns and may end the loop or change menus in the
// meantime, so callers check their state again afterwards. WM_MENUCHAR does not go through here,
// because its answer is needed.
void send(MenuLoop& loop, UINT message, WPARAM wparam, LPARAM lparam) {
    if (menu_notify(loop)) SendMessageA(loop.owner, message, wparam, lparam);
}

// False for a handle that no longer names a menu.
bool is_system(HMENU menu) {
    const Menu* m = menu_of(menu);
    return m != nullptr && m->system_of != nullptr;
}

bool selectable(const MenuItem& item) { return !(item.type & MFT_SEPARATOR); }
// A greyed entry is still selectable: it can be highlighted and is reported to the owner, but
// gives no command.
bool enabled(const MenuItem& item) { return !(item.state & MFS_GRAYED); }

// ---- Popup layout and painting ------------------------------------------------------

struct PopupLayout {
    // Separators get a rectangle too, so an index here is also the entry's position in the menu.
    std::vector<RECT> items;  // client coordinates
    SIZE size{0, 0};          // the client size
};

// Without a tab, find gives npos and substr returns the whole text. "Open\tCtrl+O" splits into
// "Open" and "Ctrl+O".
std::string left_part(const std::string& text) { return text.substr(0, text.find('\t')); }
// The missing tab needs its own case: npos + 1 wraps to 0, and the whole label would come back as
// the accelerator.
std::string right_part(const std::string& text) {
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Measured afresh at each use and not stored, so painting, hit testing and placing all follow the
// menu as it is at that moment.
PopupLayout popup_layout(HMENU menu) {
    PopupLayout layout;
    const Menu* m = menu_of(menu);
    if (m == nullptr) return layout;
    int width = kPopupMinWidth, y = 0;
    for (const MenuItem& item : m->items) {
        const int h = (item.type & MFT_SEPARATOR) ? kMenuSeparatorHeight : kMenuItemHeight;
        // The right edge is filled in at the end, once the widest entry is known.
        layout.items.push_back({0, y, 0, y + h});
        y += h;
        if (item.type & MFT_SEPARATOR) continue;
        int w = menu_text_width(left_part(item.text)) + 2 * kMenuPopupMargin;
        const std::string accel = right_part(item.text);
        // A label 50 wide with an accelerator 40 wide needs 50 + 16 + 40 = 106, plus the two
        // margins.
        if (!accel.empty()) w += kAcceleratorGap + menu_text_width(accel);
        width = std::max(width, w);
    }
    for (RECT& r : layout.items) r.right = width;
    // The height is at least 1, so that a menu without entries still gives a window with a client
    // area.
    layout.size = {width, std::max(y, 1)};
    return layout;
}

// Null while the window is not in the list: during its creation, and once close_popups_from has
// taken it out. The pointer leads into the list and is good only until a popup opens or closes.
const OpenPopup* popup_of_window(HWND hwnd) {
    if (g_loop == nullptr) return nullptr;
    for (const OpenPopup& p : g_loop->open)
        if (p.window == hwnd) return &p;
    return nullptr;
}

void paint_popup(HWND hwnd) {
    // BeginPaint and EndPaint run even when no menu is found, since without them the window would
    // stay marked for painting and WM_PAINT would keep coming.
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    const OpenPopup* p = popup_of_window(hwnd);
    const Menu* m = p != nullptr ? menu_of(p->menu) : nullptr;
    if (m != nullptr) {
        const PopupLayout layout = popup_layout(p->menu);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; i < m->items.size() && i < layout.items.size(); ++i) {
            const MenuItem& item = m->items[i];
            RECT r = layout.items[i];
            if (item.type & MFT_SEPARATOR) {
                // Two one-pixel rows make the groove. For a separator from 20 to 28 the middle is
                // 24: row 23 is the shadow and row 24 the highlight.
                const int mid = (r.top + r.bottom) / 2;
                RECT line{r.left + 1, mid - 1, r.right - 1, mid};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                OffsetRect(&line, 0, 1);
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                continue;
            }
            const bool lit = static_cast<int>(i) == p->selected;
            if (lit) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            // The highlight wins over grey, so a greyed entry under the selection is drawn in the
            // highlight text colour.
            const int colour = lit ? COLOR_HIGHLIGHTTEXT : enabled(item) ? COLOR_MENUTEXT : COLOR_GRAYTEXT;
            SetTextColor(dc, GetSysColor(colour));
            if (item.state & MFS_CHECKED) {
                // The check: a small filled square in the margin.
                RECT mark{r.left + 6, r.top + 6, r.left + 12, r.top + 12};
                FillRect(dc, &mark, GetSysColorBrush(colour));
            }
            // Only the texts are inset by the margin; the check and the submenu mark are placed
            // from the full rectangle.
            RECT text = r;
            text.left += kMenuPopupMargin;
            text.right -= kMenuPopupMargin;
            const std::string left = left_part(item.text);
            DrawTextA(dc, left.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            const std::string accel = right_part(item.text);
            // DT_NOPREFIX draws an ampersand in the accelerator as it is, while in the label it
            // marks the mnemonic.
            if (!accel.empty()) DrawTextA(dc, accel.c_str(), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (item.submenu != nullptr) {
                // A bar 4 pixels wide near the right edge stands for the submenu arrow.
                RECT arrow{r.right - 10, r.top + 5, r.right - 6, r.bottom - 5};
                FillRect(dc, &arrow, GetSysColorBrush(colour));
            }
        }
    }
    EndPaint(hwnd, &ps);
}

// Mouse input needs no case here: the capture sends it to the owner, and the loop handles it
// before it is dispatched.
LRESULT CALLBACK popup_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            paint_popup(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, because paint_popup fills the whole client area
            // itself; erasing first would only add flicker.
            return 1;
        case WM_MOUSEACTIVATE:
            // Keeps the activation with the owner when a popup is clicked.
            return MA_NOACTIVATE;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

// ---- Opening, selecting, choosing -----------------------------------------------------

RECT screen_of_window(HWND hwnd) {
    // Zeroed first, so the result is defined even if the call does not fill it in.
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Shows a popup with its top-left corner at a screen point, kept on the screen.
void show_popup(MenuLoop& loop, HMENU menu, int index_in_parent, POINT at) {
    // Sent before anything is measured, because owners add, remove and grey entries in answer to
    // it and the size must take that in.
    send(loop, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
         MAKELPARAM(static_cast<WORD>(index_in_parent), is_system(menu) ? 1 : 0));
    // The owner may have ended the loop or destroyed the menu while it was told; then no popup is
    // added.
    if (loop.done || menu_of(menu) == nullptr) return;
    const PopupLayout layout = popup_layout(menu);
    // One pixel of border on each side. Hit testing and GetMenuItemRect allow for the same pixel.
    const int width = layout.size.cx + 2, height = layout.size.cy + 2;
    const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 800 wide, a popup 120 wide asked for at 750 moves to 680. If it is wider than
    // the screen the outer max gives 0, so its left edge stays visible.
    at.x = std::max(0, std::min<int>(at.x, screen_w - width));
    at.y = std::max(0, std::min<int>(at.y, screen_h - height));
    HWND window = CreateWindowExA(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS, at.x, at.y,
                                  width, height, loop.owner, nullptr, nullptr, nullptr);
    // Added before the window is shown, so that its painting can find the menu. A null window is
    // added too: the keys still work on that level, and repaint and close_popups_from test for
    // null.
    loop.open.push_back({menu, window, -1});
    // Shows the window without activating it, so the owner stays the active window.
    if (window != nullptr) ShowWindow(window, SW_SHOWNA);
}

void repaint(HWND hwnd) {
    if (hwnd != nullptr) InvalidateRect(hwnd, nullptr, TRUE);
}

// Moves the highlight of one level and tells the owner. A repeated index returns early, so a mouse
// moving within one entry sends a single WM_MENUSELECT. A negative index clears the highlight
// without a notice.
void select_in_popup(MenuLoop& loop, size_t level, int index, bool mouse) {
    if (level >= loop.open.size()) return;
    OpenPopup& p = loop.open[level];
    if (p.selected == index) return;
    p.selected = index;
    repaint(p.window);
    const MenuItem* item = index < 0 ? nullptr : menu_find(p.menu, static_cast<UINT>(index), true);
    if (item == nullptr) return;
    UINT flags = menu_item_flags(*item) | MF_HILITE | (mouse ? MF_MOUSESELECT : 0);
    if (is_system(p.menu)) flags |= MF_SYSMENU;
    // An entry with a submenu is reported by position, any other by its identifier: a submenu at
    // position 2 gives 2, a command with identifier 101 gives 101.
    const UINT word = item->submenu != nullptr ? static_cast<UINT>(index) : item->id;
    // Must stay last: the owner may open or close popups in answer, and the reference into the
    // list would then be stale.
    send(loop, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(word), static_cast<WORD>(flags)),
         reinterpret_cast<LPARAM>(p.menu));
}

// Skips separators only, so the answer may be a greyed entry. It is -1 when there is nothing to
// select.
int first_selectable(HMENU menu) {
    const Menu* m = menu_of(menu);
    if (m == nullptr) return -1;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (selectable(m->items[i])) return static_cast<int>(i);
    return -1;
}

// Keeps the first levels and closes the rest from the deepest up: with three open, level 1 closes
// two and level 0 closes all.
void close_popups_from(MenuLoop& loop, size_t level) {
    while (loop.open.size() > level) {
        HWND window = loop.open.back().window;
        // Taken out before the window is destroyed, so code that runs during the destruction no
        // longer finds this level in the list.
        loop.open.pop_back();
        if (window != nullptr) DestroyWindow(window);
    }
}

// Changes the highlight of the bar only; open popups are left to the caller. The new index is
// stored before frame_changed, so menu_bar_hilite already reports it.
void select_bar(MenuLoop& loop, int index, bool mouse) {
    if (loop.bar_selected == index) return;
    loop.bar_selected = index;
    frame_changed(loop.owner);
    const MenuItem* item = index < 0 ? nullptr : menu_find(loop.bar, static_cast<UINT>(index), true);
    if (item == nullptr) return;
    const UINT flags = menu_item_flags(*item) | MF_HILITE | (mouse ? MF_MOUSESELECT : 0);
    const UINT word = item->submenu != nullptr ? static_cast<UINT>(index) : item->id;
    send(loop, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(word), static_cast<WORD>(flags)),
         reinterpret_cast<LPARAM>(loop.bar));
}

// Opens the popup of the selected bar entry below it.
void open_bar_popup(MenuLoop& loop, bool select_first) {
    // Done before the checks, so moving to a bar entry that has no popup, or a greyed one, still
    // closes the previous popup.
    close_popups_from(loop, 0);
    const MenuItem* item = loop.bar_selected < 0 ? nullptr : menu_find(loop.bar, static_cast<UINT>(loop.bar_selected), true);
    if (item == nullptr || item->submenu == nullptr || !enabled(*item)) return;
    const std::vector<RECT> rects = menu_bar_layout(loop.owner);
    if (static_cast<size_t>(loop.bar_selected) >= rects.size()) return;
    // The bar's rectangles count from the window's corner, not from the client area, so the window
    // rectangle turns them into screen points.
    const RECT wr = screen_of_window(loop.owner);
    const RECT r = rects[static_cast<size_t>(loop.bar_selected)];
    // The owner may change the menus while it is told: nothing is read from
    // the item after it.
    HMENU submenu = item->submenu;
    show_popup(loop, submenu, loop.bar_selected, {wr.left + r.left, wr.top + r.bottom});
    // show_popup may have added nothing, hence the test for an empty list.
    if (select_first && !loop.open.empty()) select_in_popup(loop, loop.open.size() - 1, first_selectable(submenu), false);
}

// Opens the submenu of the selected entry of the deepest popup beside it.
void open_sub_popup(MenuLoop& loop, bool select_first) {
    if (loop.open.empty()) return;
    const size_t level = loop.open.size() - 1;
    // A copy, not a reference: show_popup adds to the list, which may move its elements.
    const OpenPopup p = loop.open[level];
    const MenuItem* item = p.selected < 0 ? nullptr : menu_find(p.menu, static_cast<UINT>(p.selected), true);
    if (item == nullptr || item->submenu == nullptr || !enabled(*item)) return;
    const PopupLayout layout = popup_layout(p.menu);
    const RECT wr = screen_of_window(p.window);
    const RECT r = layout.items[static_cast<size_t>(p.selected)];
    HMENU submenu = item->submenu;
    // Overlaps the parent by 2 pixels and starts level with the entry. For a parent from 100 to
    // 222 across with its top at 100, an entry at 20 puts the submenu at 220, 121.
    show_popup(loop, submenu, p.selected, {wr.right - 2, wr.top + 1 + r.top});
    // Selects only if a level was really added; otherwise the index would be applied to the parent
    // popup.
    if (select_first && loop.open.size() > level + 1)
        select_in_popup(loop, loop.open.size() - 1, first_selectable(submenu), false);
}

void open_system_popup(MenuLoop& loop) {
    HMENU system = GetSystemMenu(loop.owner, FALSE);
    if (system == nullptr) return;
    // The entries follow the window's state.
    const Window* w = window_of(loop.owner);
    const bool min = (w->style & WS_MINIMIZE) != 0, max = (w->style & WS_MAXIMIZE) != 0;
    // A maximized window gets Restore enabled and Move, Size and Maximize greyed. This comes
    // before show_popup sends WM_INITMENUPOPUP, so the owner can still change the states after it.
    EnableMenuItem(system, SC_RESTORE, (min || max) ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(system, SC_MOVE, max ? MF_GRAYED : MF_ENABLED);
    EnableMenuItem(system, SC_SIZE, (!(w->style & WS_THICKFRAME) || min || max) ? MF_GRAYED : MF_ENABLED);
    EnableMenuItem(system, SC_MINIMIZE, (!(w->style & WS_MINIMIZEBOX) || min) ? MF_GRAYED : MF_ENABLED);
    EnableMenuItem(system, SC_MAXIMIZE, (!(w->style & WS_MAXIMIZEBOX) || max) ? MF_GRAYED : MF_ENABLED);
    const RECT wr = screen_of_window(loop.owner);
    // Below the caption's system-menu box; from the top left corner when the
    // window manager draws the caption.
    const int f = frame_width(drawn_style(w), drawn_ex_style(w));
    // WS_CAPTION is made of two style bits, so the whole mask is compared; one bit alone means a
    // border without a caption.
    const int caption = (drawn_style(w) & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    close_popups_from(loop, 0);
    show_popup(loop, system, 0, {wr.left + f, wr.top + f + caption});
    if (!loop.open.empty()) select_in_popup(loop, 0, first_selectable(system), false);
}

// Only records the outcome, so it can be called from deep inside a handler. The popups stay open
// until end_loop closes them.
void finish(MenuLoop& loop, bool chosen, UINT command, HWND target) {
    loop.done = true;
    loop.chosen = chosen;
    loop.command = command;
    loop.target = target;
}

// Chooses an entry: a popup entry opens, a greyed one closes the menu without
// a command, any other is the loop's answer.
void choose(MenuLoop& loop, HMENU menu, int index) {
    const MenuItem* item = menu_find(menu, static_cast<UINT>(index), true);
    if (item == nullptr || !selectable(*item)) return;
    // Tested before the grey state: a greyed entry with a submenu goes to the opening functions,
    // which refuse it, and the menu stays open.
    if (item->submenu != nullptr) {
        if (menu == loop.bar) {
            select_bar(loop, index, false);
            open_bar_popup(loop, true);
        } else {
            // Opens from the selected entry of the deepest popup and not from the index, so a
            // caller must have selected the entry there first.
            open_sub_popup(loop, true);
        }
        return;
    }
    if (!enabled(*item)) {
        finish(loop, false, 0, nullptr);
        return;
    }
    const Menu* m = menu_of(menu);
    // A system-menu entry is a system command of its window.
    finish(loop, true, item->id, m->system_of);
}

// The menu that keys act on: the deepest open popup, else the bar.
HMENU current_menu(const MenuLoop& loop) {
    if (!loop.open.empty()) return loop.open.back().menu;
    return loop.bar;
}

// Steps over separators and wraps at both ends. With nothing selected, Down starts at the first
// entry and Up at the last. The n tries bound the search, so a menu made only of separators ends
// it without a selection.
void move_in_popup(MenuLoop& loop, int step) {
    if (loop.open.empty()) return;
    OpenPopup& p = loop.open.back();
    const Menu* m = menu_of(p.menu);
    if (m == nullptr || m->items.empty()) return;
    const int n = static_cast<int>(m->items.size());
    int at = p.selected;
    for (int tries = 0; tries < n; ++tries) {
        // Adding n keeps the remainder from going negative: with 5 entries, Up from 0 gives (0 - 1
        // + 5) % 5 = 4, and Down from 4 gives 0.
        at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
        if (selectable(m->items[static_cast<size_t>(at)])) {
            select_in_popup(loop, loop.open.size() - 1, at, false);
            return;
        }
    }
}

void move_in_bar(MenuLoop& loop, int step) {
    const int n = GetMenuItemCount(loop.bar);
    if (n <= 0) return;
    // Read before the popups close, so that an open menu stays open as the highlight moves along
    // the bar.
    const bool was_open = !loop.open.empty();
    // With nothing selected either arrow goes to the first entry; this is how the arrows lead from
    // the system menu into the bar.
    const int at = loop.bar_selected < 0 ? 0 : (loop.bar_selected + step + n) % n;
    close_popups_from(loop, 0);
    select_bar(loop, at, false);
    if (was_open) open_bar_popup(loop, true);
}

// Looks for a mnemonic in the deepest menu only, ignoring case. The first match wins when several
// entries share a letter, and the owner is asked only when there is none.
void take_char(MenuLoop& loop, int ch) {
    HMENU menu = current_menu(loop);
    const Menu* m = menu_of(menu);
    if (m == nullptr) return;
    const int lower = std::tolower(ch & 0xFF);
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (menu_mnemonic(m->items[i]) != lower || !selectable(m->items[i])) continue;
        // The entry is selected first because choose opens a submenu from the current selection.
        if (menu == loop.bar) select_bar(loop, static_cast<int>(i), false);
        else select_in_popup(loop, loop.open.size() - 1, static_cast<int>(i), false);
        choose(loop, menu, static_cast<int>(i));
        return;
    }
    // Tells the owner which kind of menu had no match: 0 for the bar, MF_POPUP for an open popup,
    // with MF_SYSMENU added for a system menu.
    UINT flags = menu == loop.bar ? 0 : MF_POPUP;
    if (is_system(menu)) flags |= MF_SYSMENU;
    const LRESULT answer = SendMessageA(loop.owner, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(ch & 0xFF), static_cast<WORD>(flags)),
                                        reinterpret_cast<LPARAM>(menu));
    // The low word is a position and the high word the action: 0x00020003 means MNC_EXECUTE on the
    // entry at position 3.
    const int index = LOWORD(static_cast<uintptr_t>(answer));
    // The owner may have changed or destroyed the menu meanwhile.
    m = menu_of(menu);
    if (m == nullptr) {
        finish(loop, false, 0, nullptr);
        return;
    }
    switch (HIWORD(static_cast<uintptr_t>(answer))) {
        case MNC_CLOSE:
            finish(loop, false, 0, nullptr);
            return;
        case MNC_EXECUTE:
        case MNC_SELECT:
            // The low word cannot be negative, so only the upper bound needs a test; a position
            // past the end is ignored.
            if (index >= static_cast<int>(m->items.size())) return;
            if (menu == loop.bar) select_bar(loop, index, false);
            else select_in_popup(loop, loop.open.size() - 1, index, false);
            if (HIWORD(static_cast<uintptr_t>(answer)) == MNC_EXECUTE) choose(loop, menu, index);
            return;
        // MNC_IGNORE comes here: a beep, and the menu stays as it is.
        default:
            MessageBeep(0);
            return;
    }
}

// True when the key was the loop's; others are translated into characters.
bool menu_take_key(MenuLoop& loop, int vk) {
    // In popup mode the first popup is the tracked menu itself, so Escape on it ends the loop
    // instead of closing a level.
    const size_t base = loop.popup_mode ? 1 : 0;
    switch (vk) {
        case VK_ESCAPE:
            if (loop.open.size() > base) {
                close_popups_from(loop, loop.open.size() - 1);
                // Escape from a bar popup leaves the bar highlighted, and a second Escape ends the
                // loop. A system menu opened without a bar entry selected has no such step to
                // return to, so the loop ends at once.
                if (!loop.popup_mode && loop.open.empty() && loop.bar_selected < 0) finish(loop, false, 0, nullptr);
            } else {
                finish(loop, false, 0, nullptr);
            }
            return true;
        case VK_MENU:
        case VK_F10:
            finish(loop, false, 0, nullptr);
            return true;
        case VK_RETURN:
            if (!loop.open.empty()) {
                const OpenPopup& p = loop.open.back();
                // Menu and index are passed by value, so it does no harm that choose may add to
                // the list the reference points into. With nothing selected Enter does nothing,
                // but the key is still taken.
                if (p.selected >= 0) choose(loop, p.menu, p.selected);
            } else if (loop.bar_selected >= 0) {
                choose(loop, loop.bar, loop.bar_selected);
            }
            return true;
        case VK_UP:
        case VK_DOWN:
            // On the bar alone, Up and Down both open the popup with its first entry selected.
            if (!loop.open.empty()) move_in_popup(loop, vk == VK_DOWN ? 1 : -1);
            else if (loop.bar_selected >= 0) open_bar_popup(loop, true);
            return true;
        case VK_LEFT:
            if (loop.open.size() > base + 1) close_popups_from(loop, loop.open.size() - 1);
            else if (!loop.popup_mode && loop.bar != nullptr) move_in_bar(loop, -1);
            return true;
        case VK_RIGHT: {
            if (!loop.open.empty()) {
                const OpenPopup& p = loop.open.back();
                const MenuItem* item = p.selected < 0 ? nullptr : menu_find(p.menu, static_cast<UINT>(p.selected), true);
                // A greyed submenu counts here as well: nothing opens, but Right does not move on
                // along the bar either.
                if (item != nullptr && item->submenu != nullptr) {
                    open_sub_popup(loop, true);
                    return true;
                }
            }
            if (!loop.popup_mode && loop.bar != nullptr) move_in_bar(loop, 1);
            return true;
        }
        default:
            // run then translates the key, and the resulting character comes back through the
            // queue to take_char.
            return false;
    }
}

// The popup level and entry under a screen point; level -1 when none.
void popup_hit(const MenuLoop& loop, POINT pt, int* level, int* index) {
    *level = -1;
    *index = -1;
    // Deepest first, because a submenu overlaps its parent and lies on top. The test comes before
    // the decrement, so the unsigned counter stops after level 0 without wrapping.
    for (size_t l = loop.open.size(); l-- > 0;) {
        const OpenPopup& p = loop.open[l];
        const RECT wr = screen_of_window(p.window);
        if (!PtInRect(&wr, pt)) continue;
        *level = static_cast<int>(l);
        const PopupLayout layout = popup_layout(p.menu);
        // Takes off the one-pixel border. A point on the border gives a level but no entry, and
        // take_mouse ignores it instead of closing the menu.
        POINT c{pt.x - wr.left - 1, pt.y - wr.top - 1};
        for (size_t i = 0; i < layout.items.size(); ++i)
            if (PtInRect(&layout.items[i], c)) *index = static_cast<int>(i);
        return;
    }
}

int bar_hit(const MenuLoop& loop, POINT pt) {
    if (loop.bar == nullptr) return -1;
    const RECT wr = screen_of_window(loop.owner);
    const std::vector<RECT> rects = menu_bar_layout(loop.owner);
    POINT c{pt.x - wr.left, pt.y - wr.top};
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], c)) return static_cast<int>(i);
    return -1;
}

// Works from screen points. A press opens or closes, a release chooses, and any other message only
// moves the highlight.
void take_mouse(MenuLoop& loop, UINT message, POINT pt) {
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN ||
                       message == WM_NCRBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    const bool release = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_NCLBUTTONUP ||
                         message == WM_NCRBUTTONUP;
    int level = -1, index = -1;
    popup_hit(loop, pt, &level, &index);
    // Popups are tried before the bar, since one that was shifted to fit the screen may cover it.
    if (level >= 0) {
        if (index < 0) return;
        const size_t l = static_cast<size_t>(level);
        close_popups_from(loop, l + 1);
        const MenuItem* item = menu_find(loop.open[l].menu, static_cast<UINT>(index), true);
        if (item == nullptr || !selectable(*item)) return;
        // Read before the selection is announced, as the owner may change the menu in answer and
        // the item pointer would no longer hold.
        const bool has_popup = item->submenu != nullptr, can_choose = enabled(*item);
        HMENU menu = loop.open[l].menu;
        select_in_popup(loop, l, index, true);
        // The owner may have closed this level or put another menu in its place.
        if (loop.open.size() <= l || loop.open[l].menu != menu) return;
        if (has_popup && press) open_sub_popup(loop, false);
        else if (release && !has_popup && can_choose) choose(loop, menu, index);
        return;
    }
    const int bar = bar_hit(loop, pt);
    if (bar >= 0) {
        // A press on the bar entry whose popup is open closes the menu.
        if (press && bar == loop.bar_selected && !loop.open.empty()) {
            finish(loop, false, 0, nullptr);
        } else if (press || (bar != loop.bar_selected && !loop.open.empty())) {
            // Reached by a press, or by plain movement onto another entry while a popup is open.
            // With none open, moving over the bar changes nothing.
            select_bar(loop, bar, true);
            open_bar_popup(loop, false);
        }
        return;
    }
    // A press elsewhere ends the menu and is used up by it. A release elsewhere is ignored, so
    // letting go of the button that brought up a popup does not close it.
    if (press) finish(loop, false, 0, nullptr);
}

// Client and non-client mouse messages have separate number ranges.
bool is_mouse(UINT m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// Takes messages for every window of the thread until a choice, a cancel, WM_QUIT or the end of
// the owner. It closes nothing itself; end_loop must follow.
void run(MenuLoop& loop) {
    HWND owner = loop.owner;
    SetCapture(owner);
    while (!loop.done) {
        MSG msg{};
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            wait_idle();
            // The owner can go away while the loop waits, with no message left to wake the check
            // at the bottom.
            if (!IsWindow(owner)) break;
            continue;
        }
        if (msg.message == WM_QUIT) {
            // Posted again so that the message loop outside this one also sees it. Nothing has
            // been chosen, so no command follows.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (CallMsgFilterA(&msg, MSGF_MENU)) continue;
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            if (!menu_take_key(loop, static_cast<int>(msg.wParam))) TranslateMessage(&msg);
        } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            take_char(loop, static_cast<int>(msg.wParam));
        } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
            // Releases belong to the keys the loop took.
        } else if (is_mouse(msg.message)) {
            if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE || msg.message == WM_MOUSEWHEEL) {
                // The wheel counts as a plain move. The message's own point is in screen
                // coordinates for client and non-client messages alike, which their lParam is not.
                take_mouse(loop, WM_MOUSEMOVE, msg.pt);
            } else {
                take_mouse(loop, msg.message, msg.pt);
            }
        } else {
            DispatchMessageA(&msg);
        }
        // A dispatched message or a notice may have destroyed the owner.
        if (!IsWindow(owner)) break;
    }
}

// Closes what is open, tells the owner, and sends the command.
UINT end_loop(MenuLoop& loop) {
    close_popups_from(loop, 0);
    // Released only if the owner still holds it; another window may have taken the capture
    // meanwhile.
    if (world().capture == loop.owner) ReleaseCapture();
    const bool alive = IsWindow(loop.owner) != FALSE;
    if (alive) frame_changed(loop.owner);
    MenuLoop done = loop;
    // Cleared before the last notices, so a handler that gets them can already start another menu.
    g_loop = nullptr;
    if (!alive) return 0;
    send(done, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    send(done, WM_EXITMENULOOP, done.popup_mode ? TRUE : FALSE, 0);
    if (!done.chosen) return 0;
    // The caller gets the identifier as the result, and nothing is posted.
    if (done.flags & TPM_RETURNCMD) return done.command;
    // Posted, not sent, so the command is handled only after the menu code has returned to a
    // message loop.
    if (done.target != nullptr) PostMessageA(done.target, WM_SYSCOMMAND, done.command, 0);
    else PostMessageA(done.owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(done.command), 0), 0);
    return done.command;
}

// Enters the loop on a window's bar: WM_ENTERMENULOOP and WM_INITMENU.
bool enter_bar(MenuLoop& loop, HWND hwnd, HMENU init) {
    // On success the caller must go on to end_loop, which clears the pointer and sends the
    // matching WM_EXITMENULOOP.
    if (g_loop != nullptr) return false;
    loop.owner = hwnd;
    loop.bar = GetMenu(hwnd);
    // Set before the first notice, so EndMenu already works from the handlers of these two
    // messages.
    g_loop = &loop;
    send(loop, WM_ENTERMENULOOP, FALSE, 0);
    send(loop, WM_INITMENU, reinterpret_cast<WPARAM>(init), 0);
    return true;
}

std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The start may equal the size, so a trailing slash gives an empty last part: "File/" becomes
    // "File" and "", and an empty path gives one empty part.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The first match wins when two entries have the same text, and greyed entries are found as well.
int find_by_text(HMENU menu, const std::string& text) {
    const Menu* m = menu_of(menu);
    if (m == nullptr) return -1;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (selectable(m->items[i]) && equal_nocase(menu_plain_text(m->items[i].text), text)) return static_cast<int>(i);
    return -1;
}

}  // namespace

// The bar entry to show highlighted, or -1. A tracked popup does not use the bar, so its loop
// counts as none.
int menu_bar_hilite(HWND hwnd) {
    if (g_loop == nullptr || g_loop->owner != hwnd || g_loop->popup_mode) return -1;
    return g_loop->bar_selected;
}

void menus_reset() {
    // The windows went without messages; the loop that ran is abandoned.
    g_loop = nullptr;
    mdi_reset();
}

void register_menu_classes() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = popup_proc;
    wc.lpszClassName = kPopupClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    register_system_class(wc);
}

void menu_forget_window(HWND hwnd) {
    // Only marks the loop as done. Its state is still on the stack of the function that runs it,
    // and end_loop there clears the pointer.
    if (g_loop != nullptr && g_loop->owner == hwnd) g_loop->done = true;
    menu_forget_window_objects(hwnd);
}

// Starts the menu for a keyboard or mouse system command and returns when it has closed. While a
// loop already runs the call does nothing, so loops do not nest.
void menu_system_command(HWND hwnd, WPARAM command, LPARAM lparam) {
    Window* w = window_of(hwnd);
    if (w == nullptr || g_loop != nullptr) return;
    MenuLoop loop;
    // The low four bits carry the hit-test code: 0xF093 is SC_MOUSEMENU (0xF090) with HTSYSMENU
    // (3).
    const UINT which = static_cast<UINT>(command & 0xFFF0);
    if (which == SC_KEYMENU) {
        // The letter typed with Alt, or 0 when the menu key was used alone; a space asks for the
        // system menu.
        const int ch = static_cast<int>(lparam & 0xFF);
        if (ch == ' ') {
            if (!(w->style & WS_SYSMENU)) return;
            if (!enter_bar(loop, hwnd, GetSystemMenu(hwnd, FALSE))) return;
            open_system_popup(loop);
        } else {
            HMENU bar = GetMenu(hwnd);
            if (GetMenuItemCount(bar) <= 0) {
                // Without a bar a letter is offered to the owner with its
                // system menu, and the menu never opens.
                if (ch == 0 || !(w->style & WS_SYSMENU)) {
                    if (ch != 0) MessageBeep(0);
                    return;
                }
                HMENU system = GetSystemMenu(hwnd, FALSE);
                if (!enter_bar(loop, hwnd, system)) return;
                const LRESULT answer = SendMessageA(hwnd, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(ch), MF_SYSMENU),
                                                    reinterpret_cast<LPARAM>(system));
                if (HIWORD(static_cast<uintptr_t>(answer)) == MNC_IGNORE) MessageBeep(0);
                // WM_ENTERMENULOOP has gone out by now, so the loop is ended in the usual way for
                // the owner to get the closing notices.
                finish(loop, false, 0, nullptr);
                end_loop(loop);
                return;
            }
            if (!enter_bar(loop, hwnd, bar)) return;
            if (ch == 0) {
                // Highlights the first entry without opening it; Enter or an arrow opens it later.
                select_bar(loop, 0, false);
            } else {
                take_char(loop, ch);
                // A letter that selected nothing leaves the loop at once.
                if (loop.bar_selected < 0 && loop.open.empty()) finish(loop, false, 0, nullptr);
            }
        }
    } else if (which == SC_MOUSEMENU) {
        const bool system = (command & 0xF) == static_cast<WPARAM>(HTSYSMENU);
        if (system && !(w->style & WS_SYSMENU)) return;
        if (!enter_bar(loop, hwnd, system ? GetSystemMenu(hwnd, FALSE) : GetMenu(hwnd))) return;
        if (system) {
            open_system_popup(loop);
        } else {
            // Handles the click that started the menu as if the loop had received it, with the
            // screen point from lparam. If it misses the bar's entries the loop ends at once.
            take_mouse(loop, WM_NCLBUTTONDOWN, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        }
    } else {
        return;
    }
    // Also called when the loop is already done: it then takes no message, and end_loop cleans up.
    run(loop);
    end_loop(loop);
}

// Walks a path such as "File/Open" by entry text, without calling run. The command is posted, so
// it has not been handled yet on return. The reason is written only on failure.
bool menu_step(const std::string& path, std::string* why) {
    World& world_state = world();
    // The active window's top-level window is preferred; without a menu there, the first visible
    // top-level window that has one is taken.
    HWND owner = top_level_of(world_state.active);
    if (GetMenu(owner) == nullptr) {
        owner = nullptr;
        for (HWND t : window_of(world_state.desktop)->children)
            if (IsWindowVisible(t) && GetMenu(t) != nullptr) {
                owner = t;
                break;
            }
    }
    if (owner == nullptr) {
        *why = "no window with a menu bar";
        return false;
    }
    if (g_loop != nullptr) {
        *why = "a menu is already open";
        return false;
    }
    if (!IsWindowEnabled(owner)) {
        *why = "the window with the menu bar is disabled";
        return false;
    }
    const std::vector<std::string> parts = split_path(path);
    MenuLoop loop;
    enter_bar(loop, owner, GetMenu(owner));
    bool found = true;
    for (size_t i = 0; i < parts.size() && !loop.done; ++i) {
        const bool last = i + 1 == parts.size();
        // Read again at each step, since a popup opened by the step before is now the deepest
        // menu.
        HMENU menu = current_menu(loop);
        const int index = find_by_text(menu, parts[i]);
        if (index < 0) {
            *why = "no menu entry \"" + parts[i] + "\" in \"" + path + "\"";
            found = false;
            finish(loop, false, 0, nullptr);
            break;
        }
        // Read before the selection is announced, as the owner may change the menu in answer.
        const bool has_popup = menu_find(menu, static_cast<UINT>(index), true)->submenu != nullptr;
        if (menu == loop.bar) {
            select_bar(loop, index, false);
            if (has_popup) open_bar_popup(loop, false);
        } else {
            select_in_popup(loop, loop.open.size() - 1, index, false);
            if (has_popup && !last) open_sub_popup(loop, false);
        }
        if (last) {
            if (has_popup) {
                *why = "\"" + parts[i] + "\" opens a menu";
                found = false;
                finish(loop, false, 0, nullptr);
            } else {
                // A greyed entry counts as found: choose ends the loop without a command, and the
                // step still returns true.
                choose(loop, menu, index);
            }
        }
    }
    // Runs after a failure too, so the popups close and the owner gets its closing notices.
    end_loop(loop);
    return found;
}

}  // namespace ws

using namespace ws;

extern "C" {

// Returns only when the menu has closed. With TPM_RETURNCMD the result is the chosen identifier,
// or 0 for none; otherwise it is TRUE even after a cancel.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    if (g_loop != nullptr || menu_of(menu) == nullptr || window_of(owner) == nullptr) return FALSE;
    MenuLoop loop;
    loop.owner = owner;
    loop.popup_mode = true;
    loop.flags = flags;
    g_loop = &loop;
    send(loop, WM_ENTERMENULOOP, TRUE, 0);
    send(loop, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    // Measured after WM_INITMENU, so changes the owner makes there count for the alignment.
    const PopupLayout layout = popup_layout(menu);
    const int width = layout.size.cx + 2, height = layout.size.cy + 2;
    // With x at 300 and a width of 122, right alignment starts the popup at 178 and centring at
    // 239.
    if (flags & TPM_RIGHTALIGN) x -= width;
    else if (flags & TPM_CENTERALIGN) x -= width / 2;
    if (flags & TPM_BOTTOMALIGN) y -= height;
    else if (flags & TPM_VCENTERALIGN) y -= height / 2;
    if (!loop.done) show_popup(loop, menu, 0, {x, y});
    run(loop);
    const UINT command = end_loop(loop);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(command);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
    if (g_loop == nullptr) return FALSE;
    // Marks the loop only, so a message handler may call it while the loop is running.
    finish(*g_loop, false, 0, nullptr);
    return TRUE;
}

// Gives screen coordinates for an entry by position, either in the window's bar or in a popup open
// at the moment. A popup that is not open has no rectangle, and the result is FALSE.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect) {
    if (rect == nullptr) return FALSE;
    if (hwnd != nullptr && GetMenu(hwnd) == menu && menu != nullptr) {
        const std::vector<RECT> rects = menu_bar_layout(hwnd);
        if (item >= rects.size()) return FALSE;
        const RECT wr = screen_of_window(hwnd);
        *rect = rects[item];
        OffsetRect(rect, wr.left, wr.top);
        return TRUE;
    }
    if (g_loop == nullptr) return FALSE;
    for (const OpenPopup& p : g_loop->open) {
        if (p.menu != menu) continue;
        const PopupLayout layout = popup_layout(menu);
        if (item >= layout.items.size()) return FALSE;
        const RECT wr = screen_of_window(p.window);
        *rect = layout.items[item];
        // Popup rectangles count from the client area, inside the one-pixel border, so they need 1
        // more than the bar's: a popup at 100, 50 has its first entry at 101, 51.
        OffsetRect(rect, wr.left + 1, wr.top + 1);
        return TRUE;
    }
    return FALSE;
}

}  // extern "C"
