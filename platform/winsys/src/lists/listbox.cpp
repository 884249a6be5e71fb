// The list box: the system class "ListBox", and "ComboLBox", the same control
// as the popup list of a combo box.
//
// A list holds text items with a data word each. Selection is single, or
// with LBS_MULTIPLESEL a click toggles an item, or with LBS_EXTENDEDSEL a
// click selects one item, Shift+click the range from the anchor and
// Ctrl+click toggles one. The arrows, Page Up and Down, Home and End move the
// caret item (and the selection, but in a LBS_MULTIPLESEL list, where Space
// toggles); a letter moves to the next item beginning with it. With
// LBS_NOTIFY a change the user makes sends LBN_SELCHANGE and a double click
// LBN_DBLCLK; LBN_SETFOCUS and LBN_KILLFOCUS always follow the focus. Rows
// are the font's height; without LBS_NOINTEGRALHEIGHT the window is made as
// high as a whole number of rows fits. The window's own scroll bars, when it
// was made with them, follow the items (LBS_DISABLENOSCROLL keeps them shown).
// After WM_SETREDRAW FALSE nothing is painted, and the window's scroll bars
// stay as they were, until WM_SETREDRAW TRUE repaints what changed.
//
// The popup list of a combo box keeps the pointer captured while it is shown:
// moving over it highlights the row under the pointer, a click on a row
// chooses it and a click elsewhere cancels; its combo box is told. It never
// takes the activation.
//
// Owner-drawn lists, tab stops, several columns and directory listings are
// not modelled.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/world.h"
#include "lists/lists.h"

namespace ws {

namespace {

// Rows the list moves for each notch of the mouse wheel.
constexpr int kWheelLines = 3;

// One row of the list. The selected flag counts only in a list of multiple selection; a single
// selection list leaves it false and keeps its choice in cursel, so code that asks about selection
// goes through is_selected.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// All the state of one list window, made at WM_NCCREATE and fetched again by listbox_of for each
// later message. Every change of items, size or row height must leave top within 0 to max_top,
// caret and anchor on an item (0 when the list is empty) and cursel on an item or -1.
struct ListBox : ControlState {
    HWND self = nullptr;
    HWND combo = nullptr;  // the combo box of a popup list
    // Taken once at creation and adjusted there: LBS_COMBOBOX is added for a popup list, and
    // LBS_MULTIPLESEL dropped when LBS_EXTENDEDSEL is set too. Code here tests this copy, not the
    // window's own style.
    DWORD style = 0;
    std::vector<Item> items;
    // The item drawn in the first row.
    int top = 0;
    // The item the keyboard acts on. It is 0 in an empty list too, where no such item exists, so
    // check the count before using it as an index.
    int caret = 0;
    // The fixed end of a range selection; select_range reads it and leaves it where it is.
    int anchor = 0;
    int cursel = -1;  // single selection
    HFONT font = nullptr;
    // In pixels. It can be 0 if the font could not be measured at creation, which is why the
    // divisions by it use at least 1.
    int item_height = 16;
    // The width in pixels the program declared with LB_SETHORIZONTALEXTENT. It is not measured
    // from the texts, so without that message the list does not scroll sideways.
    int hextent = 0;
    int hpos = 0;
    bool vbar = false;  // made with WS_VSCROLL
    bool hbar = false;  // made with WS_HSCROLL
    bool redraw = true;
    bool dirty = false;  // something changed while redraw was off
    bool focused = false;
    bool tracking = false;       // a button press is being followed under capture
    bool changed = false;        // the selection changed during the gesture
    bool from_press = false;     // popup: opened under a button held on the combo box
    bool fitting = false;        // the height is being made whole rows
    bool scrolling = false;      // popup: its scroll bar follows the mouse
    int asked_height = 0;        // the window height asked for, before fitting
};

ListBox* listbox_of(HWND hwnd) { return control_state<ListBox>(hwnd); }

// True for both kinds of multiple selection. Where the two differ, extended is asked as well.
bool multiple(const ListBox& lb) { return (lb.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool extended(const ListBox& lb) { return (lb.style & LBS_EXTENDEDSEL) != 0; }
int count(const ListBox& lb) { return static_cast<int>(lb.items.size()); }

RECT list_client_of(const ListBox& lb) {
    RECT r{};
    GetClientRect(lb.self, &r);
    return r;
}

// Rows wholly shown, at least one.
int page_rows(const ListBox& lb) {
    const RECT c = list_client_of(lb);
    // A row cut off at the bottom does not count: a client height of 100 with rows of 16 gives 6.
    // The minimum of 1 keeps paging and scrolling working in a window lower than one row.
    return std::max(1, static_cast<int>(c.bottom - c.top) / std::max(1, lb.item_height));
}

// The largest top that still fills the page: 20 items with 6 rows shown give 14. It is 0 when all
// the items fit.
int max_top(const ListBox& lb) { return std::max(0, count(lb) - page_rows(lb)); }

// A popup list sends no LBN_ codes; its combo box hears of the outcome through combo_list_chosen
// and combo_list_cancelled instead.
void list_notify(const ListBox& lb, WORD code) {
    if (lb.combo != nullptr) return;
    notify_parent(lb.self, code);
}

// Every repaint but the pixel scroll in set_top and the final one of WM_SETREDRAW goes through
// here. With redraw off the area is not remembered, only that something changed, because
// WM_SETREDRAW TRUE repaints the whole client area. A null area means all of it.
void list_invalidate(ListBox& lb, const RECT* area) {
    if (!lb.redraw) {
        lb.dirty = true;
        return;
    }
    InvalidateRect(lb.self, area, TRUE);
}

// In client coordinates and without any range check: with top 3 and rows of 16, item 5 lies at 32
// to 48, and an item above top gets a negative y. An index just past the last item is valid too
// and gives the place where the next row would be.
RECT row_rect(const ListBox& lb, int index) {
    const RECT c = list_client_of(lb);
    const int y = (index - lb.top) * lb.item_height;
    return {0, y, c.right, y + lb.item_height};
}

// An index outside the items is ignored, so callers can pass a cursel of -1 or the caret of an
// empty list without testing first.
void invalidate_row(ListBox& lb, int index) {
    if (index < 0 || index >= count(lb)) return;
    RECT r = row_rect(lb, index);
    list_invalidate(lb, &r);
}

void list_update_bars(ListBox& lb) {
    if (!lb.redraw) {
        lb.dirty = true;
        return;
    }
    const UINT keep = (lb.style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
    if (lb.vbar) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | keep;
        si.nMin = 0;
        // The range is inclusive and the system stops the thumb at nMax - nPage + 1. With 20 items
        // and 6 rows that is 19 - 6 + 1 = 14, the same limit as max_top.
        si.nMax = std::max(0, count(lb) - 1);
        si.nPage = static_cast<UINT>(page_rows(lb));
        si.nPos = lb.top;
        SetScrollInfo(lb.self, SB_VERT, &si, TRUE);
    }
    if (lb.hbar) {
        // Read only after the vertical bar has been set, because showing or hiding that bar
        // changes the client width.
        const RECT c = list_client_of(lb);
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | keep;
        si.nMin = 0;
        si.nMax = std::max(0, lb.hextent - 1);
        si.nPage = static_cast<UINT>(std::max(0L, static_cast<long>(c.right)));
        si.nPos = lb.hpos;
        SetScrollInfo(lb.self, SB_HORZ, &si, TRUE);
    }
}

// Scrolling by keys, bars, wheel and messages ends here, so callers may pass a value out of range
// and leave the clamping to this method.
void set_top(ListBox& lb, int top) {
    top = std::clamp(top, 0, max_top(lb));
    if (top == lb.top) return;
    // Positive when the list moves towards its end. Going from top 3 to 5 gives 2, so with rows of
    // 16 the pixels move up by 32.
    const int rows = top - lb.top;
    lb.top = top;
    // Less than a page moves the pixels shown, and only the rows uncovered paint.
    if (lb.redraw && std::abs(rows) < page_rows(lb))
        ScrollWindowEx(lb.self, 0, -rows * lb.item_height, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    else
        list_invalidate(lb, nullptr);
    list_update_bars(lb);
}

// Scrolls no further than needed. An item above the view becomes the first row; one below it
// becomes the last whole row, so item 10 with 6 rows shown gives top 5.
void scroll_into_view(ListBox& lb, int index) {
    if (index < 0 || index >= count(lb)) return;
    if (index < lb.top)
        set_top(lb, index);
    else if (index >= lb.top + page_rows(lb))
        set_top(lb, index - page_rows(lb) + 1);
}

// Keeps the position within the part of the extent that does not fit: an extent of 200 in a client
// width of 120 allows 0 to 80. A sideways move repaints the whole list rather than moving pixels.
void set_hpos(ListBox& lb, int pos) {
    const RECT c = list_client_of(lb);
    pos = std::clamp(pos, 0, std::max(0, lb.hextent - static_cast<int>(c.right)));
    if (pos == lb.hpos) return;
    lb.hpos = pos;
    list_invalidate(lb, nullptr);
    list_update_bars(lb);
}

// Makes the window as high as a whole number of rows, from the height asked.
void fit_height(ListBox& lb) {
    // The SetWindowPos below leads back here through WM_SIZE; the fitting flag ends that second
    // call at once.
    if ((lb.style & LBS_NOINTEGRALHEIGHT) || lb.fitting || lb.item_height <= 0) return;
    RECT wr{}, c{};
    GetWindowRect(lb.self, &wr);
    GetClientRect(lb.self, &c);
    // What the window has around its client height: borders, and the horizontal scroll bar when it
    // is shown.
    const int frame = static_cast<int>((wr.bottom - wr.top) - c.bottom);
    // Starts from the height asked for, not the present one. Otherwise each change of font could
    // only make the window lower and it would never grow back.
    const int client = lb.asked_height - frame;
    // A list of one row or less keeps its height, as rounding down could leave it with no client
    // area.
    if (client <= lb.item_height) return;
    // With 105 asked, a frame of 4 and rows of 16, the client part is 101; the remainder 5 is cut
    // off, which makes the window 100 high.
    const int fitted = frame + client - client % lb.item_height;
    if (fitted == wr.bottom - wr.top) return;
    // While this is set, WM_WINDOWPOSCHANGED does not record the fitted height as the one asked
    // for.
    lb.fitting = true;
    SetWindowPos(lb.self, nullptr, 0, 0, static_cast<int>(wr.right - wr.left), fitted,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    lb.fitting = false;
}

void list_set_font(ListBox& lb, HFONT font) {
    lb.font = font;
    // The steps build on each other: the row height decides the fitted window height, both decide
    // how many rows a page has, and only then can top be clamped and the bars set. A height of 0
    // means the font could not be measured, and the former row height stays.
    const int h = font_row_height(font);
    if (h > 0) lb.item_height = h;
    fit_height(lb);
    lb.top = std::clamp(lb.top, 0, max_top(lb));
    list_update_bars(lb);
    list_invalidate(lb, nullptr);
}

// ---- Items ----------------------------------------------------------------------------

bool less_nocase(const std::string& a, const std::string& b) {
    // Compares byte by byte, and a text that is the beginning of another sorts before it. The
    // casts matter because tolower is undefined for a negative char, which bytes above 127 can be.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool starts_nocase(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && equal_nocase(std::string_view(text).substr(0, prefix.size()), prefix);
}

// Copies the caller's string, so the list keeps no pointer into foreign memory. A null pointer
// counts as an empty text.
std::string text_arg(LPARAM lparam) {
    const char* text = reinterpret_cast<const char*>(lparam);
    return text != nullptr ? std::string(text) : std::string();
}

// Moves an index along when an item is inserted at or before it. A cursel of -1 stays as it is,
// since at is never negative.
void shift_index(int* index, int at, int by) {
    if (*index >= at) *index += by;
}

LRESULT list_insert_item(ListBox& lb, int at, std::string text) {
    // A position outside the list means the end, which is how LB_INSERTSTRING with -1 appends.
    if (at < 0 || at > count(lb)) at = count(lb);
    lb.items.insert(lb.items.begin() + at, Item{std::move(text), 0, false});
    shift_index(&lb.cursel, at, 1);
    // The first item of an empty list must not push caret and anchor along: they are already 0 and
    // would become 1, past the end.
    if (count(lb) > 1) {
        shift_index(&lb.caret, at, 1);
        shift_index(&lb.anchor, at, 1);
    }
    RECT r = row_rect(lb, at);
    // Every row from the new item down moves by one, so the area reaches to the bottom of the
    // client.
    r.bottom = list_client_of(lb).bottom;
    list_invalidate(lb, &r);
    list_update_bars(lb);
    return at;
}

LRESULT add_item(ListBox& lb, std::string text) {
    int at = count(lb);
    if (lb.style & LBS_SORT) {
        // Goes past every item that is less or equal, so a new text lands after its equals: "b"
        // added to a, b, c gets index 2. The search relies on the items being in order already;
        // LB_INSERTSTRING does not sort.
        at = 0;
        while (at < count(lb) && !less_nocase(text, lb.items[static_cast<size_t>(at)].text)) ++at;
    }
    return list_insert_item(lb, at, std::move(text));
}

LRESULT delete_item(ListBox& lb, int at) {
    if (at < 0 || at >= count(lb)) return LB_ERR;
    lb.items.erase(lb.items.begin() + at);
    // Deleting the selected item leaves nothing selected; the selection does not pass to a
    // neighbour.
    if (lb.cursel == at) lb.cursel = -1;
    else if (lb.cursel > at) --lb.cursel;
    // When the caret or anchor item itself goes, its index stays and so names the item that
    // followed. If it was the last, the clamp moves it back: deleting item 4 of 5 takes a caret of
    // 4 to 3.
    for (int* i : {&lb.caret, &lb.anchor}) {
        if (*i > at) --*i;
        *i = std::clamp(*i, 0, std::max(0, count(lb) - 1));
    }
    // Fewer items can lower max_top, so top may have to come back.
    lb.top = std::clamp(lb.top, 0, max_top(lb));
    RECT r = row_rect(lb, at);
    r.bottom = list_client_of(lb).bottom;
    list_invalidate(lb, &r);
    list_update_bars(lb);
    return count(lb);
}

// Empties the items and everything that refers to them. Font, row height and the horizontal extent
// stay.
void reset_items(ListBox& lb) {
    lb.items.clear();
    lb.cursel = -1;
    lb.caret = lb.anchor = 0;
    lb.top = 0;
    lb.hpos = 0;
    list_invalidate(lb, nullptr);
    list_update_bars(lb);
}

// The next item after start (wrapping, start itself last) whose text matches.
LRESULT find_item(const ListBox& lb, int start, std::string_view text, bool exact) {
    const int n = count(lb);
    if (n == 0) return LB_ERR;
    // With -1 the search begins at item 0, and any start outside the items is treated the same
    // way.
    if (start < -1 || start >= n) start = -1;
    // Starting from 3 in a list of 5, the order is 4, 0, 1, 2, 3, so the start item is found only
    // if no other matches.
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const std::string& t = lb.items[static_cast<size_t>(i)].text;
        if (exact ? equal_nocase(t, text) : starts_nocase(t, text)) return i;
    }
    return LB_ERR;
}

// ---- Selection ------------------------------------------------------------------------

// Selects one item alone; true when the selection changed.
bool select_only(ListBox& lb, int index) {
    bool changed = false;
    // An index of -1 is allowed and clears the selection. Only the rows that really change are
    // repainted, here and in the loop below.
    if (!multiple(lb)) {
        if (lb.cursel == index) return false;
        invalidate_row(lb, lb.cursel);
        lb.cursel = index;
        invalidate_row(lb, index);
        return true;
    }
    for (int i = 0; i < count(lb); ++i) {
        const bool want = i == index;
        if (lb.items[static_cast<size_t>(i)].selected != want) {
            lb.items[static_cast<size_t>(i)].selected = want;
            invalidate_row(lb, i);
            changed = true;
        }
    }
    return changed;
}

// For multiple selection lists only. The caller must pass a valid index, as none is checked here.
bool set_selected(ListBox& lb, int index, bool selected) {
    Item& item = lb.items[static_cast<size_t>(index)];
    if (item.selected == selected) return false;
    item.selected = selected;
    invalidate_row(lb, index);
    return true;
}

// Selects the range between the anchor and index; keep leaves the others.
bool select_range(ListBox& lb, int index, bool keep) {
    // The range may run either way: anchor 7 and index 4 select 4 to 7.
    const int lo = std::min(lb.anchor, index), hi = std::max(lb.anchor, index);
    bool changed = false;
    for (int i = 0; i < count(lb); ++i) {
        const bool in = i >= lo && i <= hi;
        // The call stands on the left of the || on purpose. The other way round it would be
        // skipped after the first change, and the rest of the range would keep its old state.
        if (in || !keep) changed = set_selected(lb, i, in) || changed;
    }
    return changed;
}

// Repaints both rows because the focus rectangle leaves one and appears on the other. It does not
// scroll; callers that want the caret visible call scroll_into_view afterwards.
void move_caret(ListBox& lb, int index) {
    if (index == lb.caret) return;
    invalidate_row(lb, lb.caret);
    lb.caret = index;
    invalidate_row(lb, index);
}

bool is_selected(const ListBox& lb, int index) {
    return multiple(lb) ? lb.items[static_cast<size_t>(index)].selected : lb.cursel == index;
}

// ---- Keyboard and mouse ---------------------------------------------------------------

// The item the user moved to by a key; false for another key.
bool list_key_target(const ListBox& lb, int vk, int* out) {
    const int n = count(lb);
    const int from = lb.caret;
    switch (vk) {
        // The cases may compute a target outside the list, which the clamp after the switch brings
        // back to the first or last item.
        case VK_UP: *out = from - 1; break;
        case VK_DOWN: *out = from + 1; break;
        // A page move is one row less than a page, so one row of the old view remains: with 6 rows
        // a caret of 10 goes to 5, or to 15 with Page Down.
        case VK_PRIOR: *out = from - (page_rows(lb) - 1); break;
        case VK_NEXT: *out = from + (page_rows(lb) - 1); break;
        case VK_HOME: *out = 0; break;
        case VK_END: *out = n - 1; break;
        default: return false;
    }
    *out = std::clamp(*out, 0, std::max(0, n - 1));
    return true;
}

// Moves the user's choice to an item by the keyboard.
void key_choose(ListBox& lb, int index) {
    // GetKeyState returns a negative value while the key is held.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool changed = false;
    // In an extended list with Ctrl held, and in a LBS_MULTIPLESEL list, neither branch applies
    // and only the caret moves.
    if (!multiple(lb)) {
        changed = select_only(lb, index);
    } else if (extended(lb) && !ctrl) {
        if (shift) {
            // The anchor stays, so further Shift moves stretch or shrink the same range; a move
            // without Shift sets a new anchor.
            changed = select_range(lb, index, false);
        } else {
            changed = select_only(lb, index);
            lb.anchor = index;
        }
    }
    move_caret(lb, index);
    scroll_into_view(lb, index);
    // Sent last, so a parent that asks the list from its handler finds caret and scroll position
    // already up to date.
    if (changed && (lb.style & LBS_NOTIFY)) list_notify(lb, LBN_SELCHANGE);
}

void list_key_down(ListBox& lb, int vk) {
    if (count(lb) == 0) return;
    int target = 0;
    if (list_key_target(lb, vk, &target)) key_choose(lb, target);
}

void list_char_typed(ListBox& lb, int ch) {
    // Characters below the space, such as Enter or Escape, are no search letters.
    if (count(lb) == 0 || ch < ' ') return;
    if (ch == ' ' && multiple(lb)) {
        // Space toggles the caret item (with the anchor moved there when extended).
        if (extended(lb) && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
            // If the caret item was already the only one selected, nothing changed and no
            // LBN_SELCHANGE is sent.
            if (!select_only(lb, lb.caret)) return;
        } else if (extended(lb) && GetKeyState(VK_SHIFT) < 0) {
            if (!select_range(lb, lb.caret, false)) return;
        } else {
            set_selected(lb, lb.caret, !lb.items[static_cast<size_t>(lb.caret)].selected);
            lb.anchor = lb.caret;
        }
        if (lb.style & LBS_NOTIFY) list_notify(lb, LBN_SELCHANGE);
        return;
    }
    const char letter[2] = {static_cast<char>(ch), '\0'};
    // The search starts after the caret item, so typing the same letter again steps through all
    // items beginning with it and wraps round.
    const LRESULT found = find_item(lb, lb.caret, letter, false);
    if (found == LB_ERR) return;
    // The letter moves only the caret here, as choosing is left to Space.
    if (lb.style & LBS_MULTIPLESEL) {
        move_caret(lb, static_cast<int>(found));
        scroll_into_view(lb, static_cast<int>(found));
        return;
    }
    key_choose(lb, static_cast<int>(found));
}

// The item under a client point, clamped to the items; -1 without items.
int item_at(const ListBox& lb, POINT p, bool* inside) {
    const RECT c = list_client_of(lb);
    // Tells only whether the point is in the client area. A point in the blank space below the
    // last item is inside as well, so callers compare y with the end of the rows themselves.
    if (inside != nullptr) *inside = PtInRect(&c, p) != FALSE;
    if (count(lb) == 0) return -1;
    // Division would round a small negative y to row 0. The separate -1 gives the row above top
    // instead, so a drag above the list scrolls it up.
    const int row = p.y < 0 ? -1 : static_cast<int>(p.y) / std::max(1, lb.item_height);
    return std::clamp(lb.top + row, 0, count(lb) - 1);
}

void button_down(ListBox& lb, POINT p, WPARAM keys) {
    if (GetFocus() != lb.self) SetFocus(lb.self);
    bool inside = false;
    const int index = item_at(lb, p, &inside);
    lb.changed = false;
    // item_at clamps to the last item, so this test rejects the blank space: 3 items of 16 from
    // top 0 end at 48, and a click at 60 chooses nothing.
    if (index >= 0 && inside && static_cast<int>(p.y) < (count(lb) - lb.top) * lb.item_height) {
        if (!multiple(lb)) {
            lb.changed = select_only(lb, index);
        } else if (!extended(lb)) {
            lb.changed = set_selected(lb, index, !lb.items[static_cast<size_t>(index)].selected);
        } else if (keys & MK_SHIFT) {
            // The range replaces the selection, or with Ctrl held too is added to it. The anchor
            // does not move.
            lb.changed = select_range(lb, index, (keys & MK_CONTROL) != 0);
        } else if (keys & MK_CONTROL) {
            lb.changed = set_selected(lb, index, !lb.items[static_cast<size_t>(index)].selected);
            lb.anchor = index;
        } else {
            lb.changed = select_only(lb, index);
            lb.anchor = index;
        }
        move_caret(lb, index);
        scroll_into_view(lb, index);
    }
    // The gesture begins even when no item was hit, so a drag from the blank space onto the items
    // still selects. LBN_SELCHANGE waits for end_tracking, which sends one for the whole gesture.
    lb.tracking = true;
    SetCapture(lb.self);
}

// Follows a drag in single and extended lists; in a LBS_MULTIPLESEL list or with Ctrl held, moving
// does nothing. The changed flag only accumulates, so dragging away and back to the first item
// still counts as a change.
void button_move(ListBox& lb, POINT p, WPARAM keys) {
    if (!lb.tracking || count(lb) == 0) return;
    const int index = item_at(lb, p, nullptr);
    if (!multiple(lb)) {
        lb.changed = select_only(lb, index) || lb.changed;
    } else if (extended(lb) && !(keys & MK_CONTROL)) {
        lb.changed = select_range(lb, index, false) || lb.changed;
    } else {
        return;
    }
    move_caret(lb, index);
    scroll_into_view(lb, index);
}

// On release this is reached twice, from WM_CAPTURECHANGED, which ReleaseCapture sends, and from
// WM_LBUTTONUP itself. The tracking flag lets only the first call notify, and it is cleared before
// the notification so that a capture change during the parent's handler does nothing.
void end_tracking(ListBox& lb) {
    if (!lb.tracking) return;
    lb.tracking = false;
    if (lb.changed && (lb.style & LBS_NOTIFY)) list_notify(lb, LBN_SELCHANGE);
    lb.changed = false;
}

// ---- The popup list of a combo box ----------------------------------------------------

// A press on the popup's own scroll bar (it holds the capture, so the press
// comes as a client message) scrolls it; false for a press elsewhere.
bool scroll_bar_press(ListBox& lb, POINT p) {
    POINT screen = p;
    // WM_NCHITTEST takes screen coordinates, while the captured press came in client ones.
    ClientToScreen(lb.self, &screen);
    const LRESULT hit = SendMessageA(lb.self, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    if (hit != HTVSCROLL && hit != HTHSCROLL) return false;
    HWND self = lb.self;
    // Scroll bar tracking takes the capture for itself. This flag keeps WM_CAPTURECHANGED from
    // reading that as a cancel and closing the popup.
    lb.scrolling = true;
    track_scroll_bar(self, hit == HTVSCROLL ? SB_VERT : SB_HORZ, screen);
    // The list may be destroyed while the bar is tracked, so its state is looked up again by
    // handle and lb must not be used from here on. The press still counts as handled.
    ListBox* again = listbox_of(self);
    if (again == nullptr) return true;
    again->scrolling = false;
    // The popup needs the capture back to go on highlighting and to notice a click elsewhere, but
    // not if it was hidden meanwhile.
    if (IsWindowVisible(self)) SetCapture(self);
    return true;
}

void popup_mouse(ListBox& lb, UINT message, POINT p) {
    bool inside = false;
    const int index = item_at(lb, p, &inside);
    const bool on_item = inside && index >= 0 && static_cast<int>(p.y) < (count(lb) - lb.top) * lb.item_height;
    HWND combo = lb.combo;
    switch (message) {
        case WM_MOUSEMOVE:
            // Off the rows the last highlighted item stays selected. Moving only highlights; the
            // combo box is told nothing until the button is released.
            if (on_item) {
                select_only(lb, index);
                move_caret(lb, index);
            }
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            lb.from_press = false;
            if (inside) {
                if (on_item) {
                    select_only(lb, index);
                    move_caret(lb, index);
                }
                // Set for a press on the blank space too, so that sliding onto a row and releasing
                // there chooses it.
                lb.tracking = true;
                return;
            }
            // Outside the client area the press is either on the list's own scroll bar or a click
            // elsewhere, which cancels.
            if (scroll_bar_press(lb, p)) return;
            combo_list_cancelled(combo);
            return;
        case WM_LBUTTONUP: {
            // A release counts only if its press was in the list or on the combo box that opened
            // it. Released off the rows, it clears both flags and the popup stays open.
            const bool held = lb.tracking || lb.from_press;
            lb.tracking = lb.from_press = false;
            if (held && on_item) combo_list_chosen(combo);
            return;
        }
        default:
            return;
    }
}

// ---- Painting -------------------------------------------------------------------------

void list_paint(ListBox& lb) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(lb.self, &ps);
    if (dc == nullptr) return;
    // The popup of a combo box takes the combo box's colours.
    HBRUSH back = parent_brush(lb.combo != nullptr ? lb.combo : lb.self, dc, WM_CTLCOLORLISTBOX);
    // Read after parent_brush, because a handler of WM_CTLCOLORLISTBOX sets its text colour in
    // this dc.
    const COLORREF text_colour = IsWindowEnabled(lb.self) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    const RECT c = list_client_of(lb);
    FillRect(dc, &c, back);
    HGDIOBJ old_font = SelectObject(dc, control_font(lb.font));
    SetBkMode(dc, TRANSPARENT);
    // One row more than a page, for the row partly shown at the bottom.
    const int last = std::min(count(lb), lb.top + page_rows(lb) + 1);
    for (int i = lb.top; i < last; ++i) {
        const RECT row = row_rect(lb, i);
        if (row.top >= c.bottom) break;
        // Rows outside the update rectangle are skipped; after a scroll by a few rows only the
        // uncovered ones are drawn.
        if (row.bottom <= ps.rcPaint.top || row.top >= ps.rcPaint.bottom) continue;
        const Item& item = lb.items[static_cast<size_t>(i)];
        if (is_selected(lb, i)) {
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, text_colour);
        }
        ExtTextOutA(dc, kTextMargin - lb.hpos, row.top, ETO_CLIPPED, &row, item.text.data(),
                    static_cast<UINT>(item.text.size()), nullptr);
    }
    // A popup list shows no focus rectangle. DrawFocusRect inverts pixels, so it must be drawn
    // once, on top of the freshly painted row.
    if (lb.focused && lb.combo == nullptr && lb.caret >= lb.top && lb.caret < last) {
        const RECT row = row_rect(lb, lb.caret);
        DrawFocusRect(dc, &row);
    }
    // The font does not belong to the dc, so the old one goes back before EndPaint.
    SelectObject(dc, old_font);
    EndPaint(lb.self, &ps);
}

// ---- Messages -------------------------------------------------------------------------

LRESULT list_scroll_message(ListBox& lb, UINT message, WPARAM wparam) {
    const int code = LOWORD(wparam);
    // The position arrives in the high 16 bits and is read as signed.
    const int thumb = static_cast<SHORT>(HIWORD(wparam));
    if (message == WM_VSCROLL) {
        int top = lb.top;
        switch (code) {
            case SB_LINEUP: --top; break;
            case SB_LINEDOWN: ++top; break;
            case SB_PAGEUP: top -= page_rows(lb); break;
            case SB_PAGEDOWN: top += page_rows(lb); break;
            case SB_TOP: top = 0; break;
            // One past the last item is fine, since set_top clamps it to max_top.
            case SB_BOTTOM: top = count(lb); break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: top = thumb; break;
            default: return 0;
        }
        set_top(lb, top);
        return 0;
    }
    const RECT c = list_client_of(lb);
    // Half the font height for each arrow click, 8 pixels for a height of 16, and at least 1 if
    // the font cannot be measured.
    const int step = std::max(1, font_row_height(lb.font) / 2);
    int pos = lb.hpos;
    switch (code) {
        case SB_LINELEFT: pos -= step; break;
        case SB_LINERIGHT: pos += step; break;
        case SB_PAGELEFT: pos -= static_cast<int>(c.right); break;
        case SB_PAGERIGHT: pos += static_cast<int>(c.right); break;
        case SB_LEFT: pos = 0; break;
        case SB_RIGHT: pos = lb.hextent; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: pos = thumb; break;
        default: return 0;
    }
    set_hpos(lb, pos);
    return 0;
}

// The answer to an LB_ message; LB_ERR to those the list does not model
// (tab stops, columns, directory listings).
LRESULT list_message(ListBox& lb, UINT message, WPARAM wparam, LPARAM lparam) {
    const int n = count(lb);
    // Keeps a wparam of -1 as -1. Its meaning depends on the message: an item for most, the item
    // to search after for LB_FINDSTRING, the room in the caller's array for LB_GETSELITEMS. No
    // message handled here sends LBN_SELCHANGE, as that is kept for changes the user makes.
    const int index = static_cast<int>(static_cast<intptr_t>(wparam));
    switch (message) {
        case LB_ADDSTRING: return add_item(lb, text_arg(lparam));
        case LB_INSERTSTRING:
            // Only an index past the end fails; a negative one goes on and appends.
            if (index > n) return LB_ERR;
            return list_insert_item(lb, index, text_arg(lparam));
        case LB_DELETESTRING: return delete_item(lb, index);
        case LB_RESETCONTENT: reset_items(lb); return 0;
        case LB_INITSTORAGE:
            // Only a hint that saves reallocations, so it is limited to 1048576 items; a list can
            // still grow beyond that.
            lb.items.reserve(std::min<size_t>(lb.items.size() + wparam, 1u << 20));
            return n;
        case LB_GETCOUNT: return n;
        case LB_GETTEXT: {
            if (index < 0 || index >= n || lparam == 0) return LB_ERR;
            const std::string& t = lb.items[static_cast<size_t>(index)].text;
            char* out = reinterpret_cast<char*>(lparam);
            // The caller's buffer must hold the text and the terminating zero. LB_GETTEXTLEN gives
            // the length without that zero.
            std::copy(t.begin(), t.end(), out);
            out[t.size()] = '\0';
            return static_cast<LRESULT>(t.size());
        }
        case LB_GETTEXTLEN:
            if (index < 0 || index >= n) return LB_ERR;
            return static_cast<LRESULT>(lb.items[static_cast<size_t>(index)].text.size());
        case LB_GETITEMDATA:
            if (index < 0 || index >= n) return LB_ERR;
            return static_cast<LRESULT>(lb.items[static_cast<size_t>(index)].data);
        case LB_SETITEMDATA:
            if (index == -1) {
                for (Item& item : lb.items) item.data = static_cast<ULONG_PTR>(lparam);
                return LB_OKAY;
            }
            if (index < 0 || index >= n) return LB_ERR;
            lb.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lparam);
            return LB_OKAY;
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return find_item(lb, index, text_arg(lparam), message == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            if (multiple(lb)) return LB_ERR;
            const LRESULT found = find_item(lb, index, text_arg(lparam), false);
            // When nothing matches, the selection and the caret stay as they were.
            if (found == LB_ERR) return LB_ERR;
            select_only(lb, static_cast<int>(found));
            move_caret(lb, static_cast<int>(found));
            scroll_into_view(lb, static_cast<int>(found));
            return found;
        }
        case LB_SETCURSEL:
            if (multiple(lb)) return LB_ERR;
            // An index of -1 is the usual way to clear the selection, and it answers LB_ERR
            // although it did its work. The caret does not move.
            if (index < 0 || index >= n) {
                select_only(lb, -1);
                return LB_ERR;
            }
            select_only(lb, index);
            move_caret(lb, index);
            scroll_into_view(lb, index);
            return index;
        case LB_GETCURSEL:
            // Many items can be selected here, so the answer is the caret item, selected or not.
            if (multiple(lb)) return n > 0 ? lb.caret : LB_ERR;
            return lb.cursel;
        case LB_SETSEL: {
            // This message has its arguments the other way round: the item is in lparam and the
            // new state in wparam.
            const int at = static_cast<int>(lparam);
            if (!multiple(lb)) return LB_ERR;
            if (at == -1) {
                for (int i = 0; i < n; ++i) set_selected(lb, i, wparam != 0);
                return LB_OKAY;
            }
            if (at < 0 || at >= n) return LB_ERR;
            set_selected(lb, at, wparam != 0);
            lb.anchor = at;
            move_caret(lb, at);
            return LB_OKAY;
        }
        case LB_GETSEL:
            if (index < 0 || index >= n) return LB_ERR;
            return is_selected(lb, index) ? 1 : 0;
        case LB_GETSELCOUNT:
            if (!multiple(lb)) return LB_ERR;
            return std::count_if(lb.items.begin(), lb.items.end(), [](const Item& i) { return i.selected; });
        case LB_GETSELITEMS: {
            if (!multiple(lb)) return LB_ERR;
            int* out = reinterpret_cast<int*>(lparam);
            int filled = 0;
            // Stops when the caller's array is full: with room for 2 and items 1, 4 and 6
            // selected, it stores 1 and 4 and returns 2.
            for (int i = 0; i < n && out != nullptr && filled < index; ++i)
                if (lb.items[static_cast<size_t>(i)].selected) out[filled++] = i;
            return filled;
        }
        case LB_SELITEMRANGE:
        case LB_SELITEMRANGEEX: {
            if (!multiple(lb)) return LB_ERR;
            int first = message == LB_SELITEMRANGE ? LOWORD(static_cast<uintptr_t>(lparam)) : index;
            int last = message == LB_SELITEMRANGE ? HIWORD(static_cast<uintptr_t>(lparam)) : static_cast<int>(lparam);
            // LB_SELITEMRANGE packs both ends in lparam and the state in wparam. LB_SELITEMRANGEEX
            // tells the state by the order of the ends: 2 and 5 select items 2 to 5, 5 and 2
            // deselect them. So this must be worked out before the swap.
            bool select = message == LB_SELITEMRANGE ? wparam != 0 : first <= last;
            if (first > last) std::swap(first, last);
            for (int i = std::max(0, first); i <= std::min(last, n - 1); ++i) set_selected(lb, i, select);
            return LB_OKAY;
        }
        case LB_SETANCHORINDEX:
            if (index < 0 || index >= n) return LB_ERR;
            lb.anchor = index;
            return LB_OKAY;
        case LB_GETANCHORINDEX: return lb.anchor;
        case LB_SETCARETINDEX:
            if (index < 0 || index >= n) return LB_ERR;
            move_caret(lb, index);
            scroll_into_view(lb, index);
            return LB_OKAY;
        case LB_GETCARETINDEX: return lb.caret;
        case LB_GETTOPINDEX: return lb.top;
        case LB_SETTOPINDEX:
            // An empty list accepts any index that is not negative, and set_top then makes it 0.
            if (index < 0 || (index >= n && n > 0)) return LB_ERR;
            set_top(lb, index);
            return LB_OKAY;
        case LB_GETITEMRECT: {
            RECT* out = reinterpret_cast<RECT*>(lparam);
            // Item 0 of an empty list is allowed and gives the place where the first row would be.
            if (out == nullptr || index < 0 || (index >= n && !(index == 0 && n == 0))) return LB_ERR;
            *out = row_rect(lb, index);
            return 1;
        }
        case LB_ITEMFROMPOINT: {
            const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            bool inside = false;
            int at = item_at(lb, p, &inside);
            // The low word is the nearest item even for a point off the rows; the high word is 1
            // then. An empty list answers item 0 with 1 in the high word.
            const bool beyond = !inside || at < 0 || static_cast<int>(p.y) >= (n - lb.top) * lb.item_height;
            return MAKELRESULT(static_cast<WORD>(std::max(at, 0)), beyond ? 1 : 0);
        }
        case LB_SETITEMHEIGHT: {
            const int h = LOWORD(static_cast<uintptr_t>(lparam));
            if (h <= 0 || h > 255) return LB_ERR;
            lb.item_height = h;
            // Same order as in list_set_font: fit the window first, then clamp top to the new
            // page, then set the bars.
            fit_height(lb);
            lb.top = std::clamp(lb.top, 0, max_top(lb));
            list_update_bars(lb);
            list_invalidate(lb, nullptr);
            return LB_OKAY;
        }
        case LB_GETITEMHEIGHT: return lb.item_height;
        case LB_SETHORIZONTALEXTENT:
            lb.hextent = static_cast<int>(std::min<WPARAM>(wparam, 0x7FFF));
            // A smaller extent can leave hpos too far right, so it is clamped again. When it does
            // not change, set_hpos returns early, which is why the bars are updated separately
            // below.
            set_hpos(lb, lb.hpos);
            list_update_bars(lb);
            return 0;
        case LB_GETHORIZONTALEXTENT: return lb.hextent;
        default: return LB_ERR;
    }
}

LRESULT CALLBACK listbox_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The state has to exist before the other messages can be handled. Returning FALSE when it
        // cannot be made stops the creation of the window.
        ListBox* lb = make_control_state<ListBox>(hwnd);
        if (lb == nullptr) return FALSE;
        lb->self = hwnd;
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        lb->style = static_cast<DWORD>(cs->style);
        lb->vbar = (cs->style & WS_VSCROLL) != 0;
        lb->hbar = (cs->style & WS_HSCROLL) != 0;
        lb->asked_height = cs->cy;
        Window* w = window_of(hwnd);
        // Both classes share this procedure, and the class name decides which kind the window is.
        // Whoever creates a "ComboLBox" must pass the handle of its combo box as the creation
        // parameter.
        if (w != nullptr && equal_nocase(w->cls->name, "ComboLBox")) {
            lb->combo = static_cast<HWND>(cs->lpCreateParams);
            lb->style |= LBS_COMBOBOX;
        }
        // Single selection wins over the two multiple kinds mixed.
        if ((lb->style & LBS_MULTIPLESEL) && (lb->style & LBS_EXTENDEDSEL)) lb->style &= ~LBS_MULTIPLESEL;
        lb->item_height = font_row_height(nullptr);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    ListBox* lb = listbox_of(hwnd);
    // Messages that come before WM_NCCREATE find no state and get the default handling.
    if (lb == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    if (message >= LB_ADDSTRING && message <= LB_ITEMFROMPOINT) {
        return list_message(*lb, message, wparam, lparam);
    }
    switch (message) {
        case WM_CREATE:
            list_update_bars(*lb);
            return 0;
        case WM_SETCURSOR: return control_set_cursor(hwnd, wparam, lparam, IDC_ARROW);
        case WM_SIZE:
            // A new height changes the rows in a page, so top is clamped and the bars set only
            // after the fitting.
            fit_height(*lb);
            lb->top = std::clamp(lb->top, 0, max_top(*lb));
            list_update_bars(*lb);
            return 0;
        case WM_WINDOWPOSCHANGED: {
            const auto* wp = reinterpret_cast<const WINDOWPOS*>(lparam);
            // Recorded before the default handling, because that is what sends WM_SIZE, and
            // fit_height there already needs the new height.
            if (wp != nullptr && !(wp->flags & SWP_NOSIZE) && !lb->fitting) lb->asked_height = wp->cy;
            return DefWindowProcA(hwnd, message, wparam, lparam);
        }
        case WM_SETFONT:
            list_set_font(*lb, reinterpret_cast<HFONT>(wparam));
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(lb->font);
        case WM_SETREDRAW:
            if (wparam == 0) {
                lb->redraw = false;
            } else if (!lb->redraw) {
                // Must be set before the bars are updated, since list_update_bars would otherwise
                // only mark the list dirty again.
                lb->redraw = true;
                if (lb->dirty) {
                    lb->dirty = false;
                    list_update_bars(*lb);
                    InvalidateRect(hwnd, nullptr, TRUE);
                }
            }
            return 0;
        case WM_PAINT:
            list_paint(*lb);
            return 0;
        case WM_ERASEBKGND: return 1;  // the paint fills the background
        case WM_ENABLE:
            list_invalidate(*lb, nullptr);
            return 0;
        case WM_SETFOCUS:
            lb->focused = true;
            invalidate_row(*lb, lb->caret);
            list_notify(*lb, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            lb->focused = false;
            invalidate_row(*lb, lb->caret);
            list_notify(*lb, LBN_KILLFOCUS);
            return 0;
        // In a dialog this lets the arrows and letters reach the list instead of moving the focus
        // between controls.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_KEYDOWN:
            list_key_down(*lb, static_cast<int>(wparam));
            return 0;
        case WM_CHAR:
            list_char_typed(*lb, static_cast<int>(wparam & 0xFF));
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL: return list_scroll_message(*lb, message, wparam);
        case WM_MOUSEWHEEL: {
            const int notches = GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA;
            // Turning the wheel away from the user gives positive notches and moves towards the
            // first item: 2 notches from top 10 give 4.
            set_top(*lb, lb->top - notches * kWheelLines);
            return 0;
        }
        case WM_MOUSEACTIVATE:
            // Keeps the window of the combo box active when the popup is clicked.
            if (lb->combo != nullptr) return MA_NOACTIVATE;
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: {
            // Read as signed, because under capture the pointer can be left of or above the client
            // area.
            const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            if (lb->combo != nullptr) {
                popup_mouse(*lb, message, p);
                return 0;
            }
            if (message == WM_MOUSEMOVE) {
                button_move(*lb, p, wparam);
            } else if (message == WM_LBUTTONUP) {
                if (lb->tracking) ReleaseCapture();
                end_tracking(*lb);
            } else {
                // The second press of a double click is handled as a press first, so the selection
                // is settled when LBN_DBLCLK arrives.
                button_down(*lb, p, wparam);
                if (message == WM_LBUTTONDBLCLK && (lb->style & LBS_NOTIFY)) list_notify(*lb, LBN_DBLCLK);
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (lb->combo != nullptr) {
                // Another window took the pointer: the drop-down closes.
                lb->tracking = lb->from_press = false;
                // Losing the capture to the list itself or to its own scroll bar is no reason to
                // close.
                if (reinterpret_cast<HWND>(lparam) != hwnd && !lb->scrolling) combo_list_cancelled(lb->combo);
                return 0;
            }
            // If the capture is taken away in the middle of a drag, the gesture ends as on a
            // release, with its notification.
            end_tracking(*lb);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

// For a popup list shown while the button is still down on the combo box: the next release over a
// row then chooses it without a press in the list. A window without list state is left alone.
void list_track_from_press(HWND list) {
    if (ListBox* lb = listbox_of(list)) lb->from_press = true;
}

// Measures with an information context of the screen, so no window is needed. It returns 0 on
// failure, which callers must expect; list_set_font then keeps its old row height.
int font_row_height(HFONT font) {
    HDC dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    if (dc == nullptr) return 0;
    SelectObject(dc, control_font(font));
    TEXTMETRICA tm{};
    const BOOL ok = GetTextMetricsA(dc, &tm);
    DeleteDC(dc);
    return ok ? static_cast<int>(tm.tmHeight) : 0;
}

void register_listbox_classes() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the second press would arrive as a plain WM_LBUTTONDOWN and LBN_DBLCLK
    // would never be sent.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = listbox_proc;
    wc.lpszClassName = "ListBox";
    register_system_class(wc);
    // The popup list is shown for a short time only; CS_SAVEBITS lets the system keep what lies
    // beneath and put it back without a repaint. The other fields are reused from the first class.
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpszClassName = "ComboLBox";
    register_system_class(wc);
}

void register_list_classes() {
    register_listbox_classes();
    register_combobox_class();
}

}  // namespace ws
