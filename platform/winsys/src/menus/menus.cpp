// Menus and their items: building and changing them, reading items back, the
// window's menu bar and system menu, and the bar drawn in the frame's
// non-client area. An item is found by position or by command; by command
// the popups are searched depth first, as Win32 does. A menu's popups belong
// to it: DestroyMenu and DeleteMenu destroy them, RemoveMenu hands them back.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "menus/menu.h"

namespace ws {

namespace {

// The type bits apply_info accepts from a caller's fType; others are dropped. MFT_STRING is zero,
// so a plain text item is one with none of the content bits set.
constexpr UINT kTypeBits = MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_RADIOCHECK |
                           MFT_SEPARATOR | MFT_RIGHTORDER | MFT_RIGHTJUSTIFY;
// MFS_GRAYED is two bits in Win32, covering both MF_GRAYED and MF_DISABLED. Tests of the form
// state & MFS_GRAYED therefore hold when either one is set.
constexpr UINT kStateBits = MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT;

// The object table in world() takes ownership of the menu. Everything else keeps just the handle
// and goes through menu_of each time it needs the object.
HMENU new_menu(bool popup) {
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    return handle_of<HMENU>(world().user.add(std::move(m)));
}

// The popup handles are copied out first because removing the menu ends m and its items. The menu
// leaves the table before its popups are visited, so a menu that contains itself is met as an
// unknown handle the second time and the recursion stops.
void destroy_menu(HMENU menu) {
    Menu* m = menu_of(menu);
    if (m == nullptr) return;
    std::vector<HMENU> popups;
    for (const MenuItem& i : m->items)
        if (i.submenu != nullptr) popups.push_back(i.submenu);
    world().user.remove(value_of(menu));
    for (HMENU p : popups) destroy_menu(p);
}

// An item from the MF_ flags of AppendMenu and its kin.
bool item_from_flags(UINT flags, UINT_PTR id_or_popup, LPCSTR text, MenuItem* out) {
    // The item is built in a local and moved to *out at the end, so a refused call leaves the
    // caller's item as it was.
    MenuItem item;
    // The MF_ and MFT_ constants share their values, so these bits can be stored directly as a
    // type. MF_HELP has the value of MFT_RIGHTJUSTIFY, which is what sends such an entry to the
    // right end of the bar.
    item.type = flags & (MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_SEPARATOR | MF_HELP);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // With MF_POPUP the same argument carries a menu handle instead of a command. The item's id
    // then stays 0, and searches by command pass over the entry itself and look inside its popup.
    if (flags & MF_POPUP) {
        item.submenu = reinterpret_cast<HMENU>(id_or_popup);
        if (menu_of(item.submenu) == nullptr) return false;
        menu_of(item.submenu)->popup = true;
    } else {
        item.id = static_cast<UINT>(id_or_popup);
    }
    // The text argument has three meanings: a bitmap handle, the owner's data value or a string.
    // MF_BITMAP is tested first, so it wins when both it and MF_OWNERDRAW are given. A separator
    // stores none of them.
    if (flags & MF_BITMAP) {
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
    } else if (flags & MF_OWNERDRAW) {
        item.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (!(flags & MF_SEPARATOR) && text != nullptr) {
        item.text = text;
    }
    *out = std::move(item);
    return true;
}

// A position of -1 appends, whatever the flags say. By position, a value past the end is clamped:
// 9 in a menu of three items inserts at 3. By command, the new item goes just before the one
// found, and if none is found it is appended to the menu that was passed in.
BOOL menu_insert_item(HMENU menu, UINT position, UINT flags, MenuItem item) {
    Menu* m = menu_of(menu);
    if (m == nullptr) return FALSE;
    size_t at = m->items.size();
    if (position != static_cast<UINT>(-1)) {
        if (flags & MF_BYPOSITION) {
            at = std::min<size_t>(position, m->items.size());
        } else {
            HMENU holder = nullptr;
            int index = 0;
            if (menu_find(menu, position, false, &holder, &index) == nullptr) {
                at = m->items.size();
            } else {
                // The command may lie in a nested popup, and the index counts within that popup,
                // so the insertion has to move to the menu that holds it.
                m = menu_of(holder);
                at = static_cast<size_t>(index);
            }
        }
    }
    // Inserting can move the whole vector, so a MenuItem pointer obtained earlier from menu_find
    // for this menu must not be used afterwards.
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
}

BOOL remove_item(HMENU menu, UINT position, UINT flags, bool destroy_popup) {
    HMENU holder = nullptr;
    int index = 0;
    MenuItem* item = menu_find(menu, position, (flags & MF_BYPOSITION) != 0, &holder, &index);
    if (item == nullptr) return FALSE;
    // The popup handle is read now because item points into the vector and is no longer usable
    // after the erase below. The popup is destroyed last, when the entry that referred to it is
    // already gone.
    HMENU popup = item->submenu;
    Menu* m = menu_of(holder);
    m->items.erase(m->items.begin() + index);
    if (destroy_popup && popup != nullptr) destroy_menu(popup);
    return TRUE;
}

// Applies the parts of an item record its mask names.
void apply_info(MenuItem& item, const MENUITEMINFOA& info) {
    // MIIM_TYPE replaces type and content together, so the old bitmap and text are cleared first.
    // What dwTypeData means depends on fType: a bitmap handle, a string, or nothing for separators
    // and owner-drawn items.
    if (info.fMask & MIIM_TYPE) {
        item.type = info.fType & kTypeBits;
        item.bitmap = nullptr;
        item.text.clear();
        if (info.fType & MFT_BITMAP) item.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
        else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info.dwTypeData != nullptr) item.text = info.dwTypeData;
    }
    // Unlike MIIM_TYPE, this changes the type alone and keeps the item's text and bitmap.
    if (info.fMask & MIIM_FTYPE) item.type = info.fType & kTypeBits;
    // MIIM_TYPE has already dealt with dwTypeData, possibly as a bitmap handle, so MIIM_STRING is
    // ignored beside it. A null pointer gives an empty text.
    if ((info.fMask & MIIM_STRING) && !(info.fMask & MIIM_TYPE)) item.text = info.dwTypeData != nullptr ? info.dwTypeData : "";
    if (info.fMask & MIIM_BITMAP) item.bitmap = info.hbmpItem;
    // The state is replaced as a whole: a bit missing from fState is cleared, not kept.
    if (info.fMask & MIIM_STATE) item.state = info.fState & kStateBits;
    if (info.fMask & MIIM_ID) item.id = info.wID;
    if (info.fMask & MIIM_SUBMENU) {
        item.submenu = info.hSubMenu;
        if (Menu* sub = menu_of(info.hSubMenu)) sub->popup = true;
    }
    if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
}

// Runs before apply_info, which has no way to report failure, so a refused record changes nothing.
// The size must match exactly. A null hSubMenu is accepted and makes the item a plain command; any
// other handle must name an existing menu.
bool info_valid(LPCMENUITEMINFOA info) {
    if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOA)) return false;
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu != nullptr && menu_of(info->hSubMenu) == nullptr) return false;
    return true;
}

// The default system menu, the one GetSystemMenu copies.
HMENU make_system_menu(HWND hwnd) {
    HMENU m = new_menu(true);
    const Window* w = window_of(hwnd);
    const bool mdi_child = w != nullptr && (w->ex_style & WS_EX_MDICHILD);
    AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    // The part after the tab names the shortcut key. menu_plain_text cuts it off and menu_mnemonic
    // does not look beyond it.
    AppendMenuA(m, MF_STRING, SC_CLOSE, mdi_child ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
    if (mdi_child) {
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(m, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
    }
    menu_of(m)->system_of = hwnd;
    return m;
}

// Sets the state bits of an item from the flags; answers the bits before, or
// -1 when the item does not exist.
DWORD change_state(HMENU menu, UINT position, UINT flags, UINT bits) {
    // The bits argument limits both what is reported and what changes, so MF_BYPOSITION in the
    // flags never reaches the state. For example, EnableMenuItem with MF_GRAYED (1) on a checked
    // item (8) uses the mask 3: it answers 0 and the state becomes 9.
    MenuItem* item = menu_find(menu, position, (flags & MF_BYPOSITION) != 0);
    if (item == nullptr) return static_cast<DWORD>(-1);
    const DWORD before = item->state & bits;
    item->state = (item->state & ~bits) | (flags & bits);
    return before;
}

// For a child window Win32 uses the menu handle's place for the control's id, so the field counts
// as a menu bar only without WS_CHILD.
bool has_bar(const Window* w) { return w != nullptr && w->menu != nullptr && !(w->style & WS_CHILD); }

// Where the menu bar band lies in window coordinates.
void bar_band(const Window* w, int* left, int* top, int* right) {
    // WS_CAPTION consists of two bits, one of them WS_BORDER, hence the comparison with the full
    // value below. With a frame of 4, a caption of 20 and a window 200 wide, the band starts at
    // left 4 and top 24 and ends at right 196.
    const int f = frame_width(drawn_style(w), drawn_ex_style(w));
    *left = f;
    *top = f + ((drawn_style(w) & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0);
    *right = (w->rect.right - w->rect.left) - f;
}

// The mark on a bar button: a bar for minimise, a box for restore, a cross
// for close and a filled box for the system menu.
void draw_button_mark(HDC dc, HBITMAP picture, const RECT& b) {
    // The picture is compared with the predefined HBMMENU_ handles and is never drawn as a bitmap.
    // Any other handle leaves the button without a mark.
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    if (picture == HBMMENU_MBAR_MINIMIZE) {
        RECT line{cx - 3, cy + 2, cx + 3, cy + 4};
        FillRect(dc, &line, ink);
    } else if (picture == HBMMENU_MBAR_RESTORE) {
        RECT box{cx - 4, cy - 3, cx + 3, cy + 4};
        FrameRect(dc, &box, ink);
    } else if (picture == HBMMENU_MBAR_CLOSE) {
        // Each step fills one pixel on each diagonal, so i from -3 to 3 gives a cross seven pixels
        // wide.
        for (int i = -3; i <= 3; ++i) {
            RECT a{cx + i, cy + i, cx + i + 1, cy + i + 1}, c{cx + i, cy - i, cx + i + 1, cy - i + 1};
            FillRect(dc, &a, ink);
            FillRect(dc, &c, ink);
        }
    } else if (picture == HBMMENU_SYSTEM) {
        RECT box{cx - 4, cy - 4, cx + 4, cy + 4};
        FillRect(dc, &box, GetSysColorBrush(COLOR_ACTIVECAPTION));
    }
}

// The test for a picture entry must match the one in draw_menu_bar, or entries would be drawn into
// rectangles sized for the other kind. A picture takes 18 pixels; a text 40 pixels wide takes 52.
int entry_width(const MenuItem& item) {
    if ((item.type & MFT_BITMAP) || item.bitmap != nullptr) return kMenuButton + 2;
    return menu_text_width(item.text) + 2 * kMenuBarPad;
}

}  // namespace

// The pointer is borrowed from the object table. It may be null, so callers check it, and it must
// not be kept across a destroy_menu of the same menu.
Menu* menu_of(HMENU menu) { return world().user.get_as<Menu>(value_of(menu), Kind::menu); }

namespace {

// Popups nest at most this deep in a search by command, so a menu that was
// made to hold itself ends the search instead of recursing without end.
constexpr int kMaxDepth = 32;

// *holder and *index are written only on a match, so a caller's initial values survive a failed
// search. When several items share a command, the first in depth-first order wins.
MenuItem* find_by_command(HMENU menu, UINT item, HMENU* holder, int* index, int depth) {
    Menu* m = menu_of(menu);
    if (m == nullptr || depth > kMaxDepth) return nullptr;
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // Popup entries and separators usually have id 0. Leaving them out keeps a search for
        // command 0 from stopping at one of them.
        if (it.submenu == nullptr && it.id == item && !(it.type & MFT_SEPARATOR)) {
            if (holder != nullptr) *holder = menu;
            if (index != nullptr) *index = static_cast<int>(i);
            return &it;
        }
        if (it.submenu != nullptr) {
            if (MenuItem* found = find_by_command(it.submenu, item, holder, index, depth + 1)) return found;
        }
    }
    return nullptr;
}

}  // namespace

// By position only this menu is looked at, never its popups. The result points into the menu's
// vector and is good only until items are inserted or erased, or the menu is destroyed.
MenuItem* menu_find(HMENU menu, UINT item, bool by_position, HMENU* holder, int* index) {
    Menu* m = menu_of(menu);
    if (m == nullptr) return nullptr;
    if (by_position) {
        // The position is unsigned, so -1 arrives as a huge number and is refused here as well.
        if (item >= m->items.size()) return nullptr;
        if (holder != nullptr) *holder = menu;
        if (index != nullptr) *index = static_cast<int>(item);
        return &m->items[item];
    }
    return find_by_command(menu, item, holder, index, 0);
}

UINT menu_item_flags(const MenuItem& item) {
    UINT flags = (item.type & (MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_SEPARATOR |
                               MFT_RIGHTJUSTIFY)) |
                 (item.state & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT));
    // A bitmap set through MIIM_BITMAP leaves the type bits alone, and a popup is recorded only by
    // its handle, so both flags are derived here.
    if (item.bitmap != nullptr) flags |= MF_BITMAP;
    if (item.submenu != nullptr) flags |= MF_POPUP;
    return flags;
}

std::string menu_plain_text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // As an example, "&Close\tAlt+F4" gives "Close": the mark is skipped, the letters are
        // copied and the tab ends the loop.
        if (text[i] == '\t') break;
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out.push_back('&');
            ++i;
            // A mark at the very end, or directly before the tab, has no letter to stand for and
            // ends the text.
            if (i >= text.size() || text[i] == '\t') break;
        }
        out.push_back(text[i]);
    }
    return out;
}

int menu_mnemonic(const MenuItem& item) {
    const std::string& t = item.text;
    // The bound i + 1 < size keeps t[i + 1] inside the text, so a lone mark at the end yields 0. A
    // doubled mark is stepped over as a pair: "Save && E&xit" answers 'x'.
    for (size_t i = 0; i + 1 < t.size() && t[i] != '\t'; ++i) {
        if (t[i] != '&') continue;
        // The cast matters because tolower is undefined for negative values, which a signed char
        // above 127 would give.
        if (t[i + 1] != '&') return std::tolower(static_cast<unsigned char>(t[i + 1]));
        ++i;
    }
    return 0;
}

int menu_text_width(const std::string& text) {
    const std::string plain = menu_plain_text(text);
    HDC dc = CreateCompatibleDC(nullptr);
    // This must be the font draw_menu_bar selects, or the entries would not fit their text. It is
    // a stock object, so it needs no deletion.
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, plain.data(), static_cast<int>(plain.size()), &size);
    DeleteDC(dc);
    return size.cx;
}

// Gives one rectangle per item, in item order, so an index into the result is also the item's
// position. The result is empty when the window has no bar or its menu handle is no longer valid.
std::vector<RECT> menu_bar_layout(HWND hwnd) {
    std::vector<RECT> rects;
    const Window* w = window_of(hwnd);
    if (!has_bar(w)) return rects;
    const Menu* m = menu_of(w->menu);
    if (m == nullptr) return rects;
    int left = 0, top = 0, right = 0;
    bar_band(w, &left, &top, &right);
    // Entries run from the left; from the first right-justified one on, the
    // rest stand at the right end.
    size_t split = m->items.size();
    // The split is made at the first right-justified entry, so later entries go to the right even
    // without the flag themselves.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].type & MFT_RIGHTJUSTIFY) {
            split = i;
            break;
        }
    int x = left;
    for (size_t i = 0; i < split; ++i) {
        const int width = entry_width(m->items[i]);
        rects.push_back({x, top, x + width, top + kMenuBarHeight});
        x += width;
    }
    int tail = 0;
    for (size_t i = split; i < m->items.size(); ++i) tail += entry_width(m->items[i]);
    // With right at 196 and a tail of 36 the group starts at 160. If the left entries already
    // reach 170, it starts there instead and runs past the right edge rather than overlapping
    // them.
    x = std::max(x, right - tail);
    for (size_t i = split; i < m->items.size(); ++i) {
        const int width = entry_width(m->items[i]);
        rects.push_back({x, top, x + width, top + kMenuBarHeight});
        x += width;
    }
    return rects;
}

// The band comes from the caller, but the entries come from menu_bar_layout in window coordinates.
// The dc must therefore use window coordinates and the two bands must agree.
void draw_menu_bar(HWND hwnd, HDC dc, int left, int top, int right) {
    const Window* w = window_of(hwnd);
    if (!has_bar(w)) return;
    const Menu* m = menu_of(w->menu);
    RECT band{left, top, right, top + kMenuBarHeight};
    FillRect(dc, &band, GetSysColorBrush(COLOR_MENU));
    // The band is already filled, so a window whose menu has been destroyed shows an empty bar.
    if (m == nullptr) return;
    const std::vector<RECT> rects = menu_bar_layout(hwnd);
    const int hilite = menu_bar_hilite(hwnd);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < m->items.size() && i < rects.size(); ++i) {
        const MenuItem& item = m->items[i];
        RECT r = rects[i];
        const bool lit = static_cast<int>(i) == hilite;
        if (lit) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        if ((item.type & MFT_BITMAP) || item.bitmap != nullptr) {
            // A small raised button with a plain mark stands for the picture entries.
            RECT b{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
            DrawEdge(dc, &b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
            draw_button_mark(dc, item.bitmap, b);
            continue;
        }
        const bool grey = (item.state & MFS_GRAYED) != 0;
        // The highlight takes precedence, so a grayed entry that is highlighted gets the highlight
        // text colour.
        SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        // The raw text is passed because DrawTextA itself turns the "&" mark into an underline;
        // the rectangle was measured without the mark.
        DrawTextA(dc, item.text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

}  // namespace ws

using namespace ws;

extern "C" {

HMENU CreateMenu() { return new_menu(false); }
HMENU CreatePopupMenu() { return new_menu(true); }

BOOL DestroyMenu(HMENU menu) {
    if (menu_of(menu) == nullptr) return FALSE;
    destroy_menu(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return menu_of(menu) != nullptr ? TRUE : FALSE; }

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id_or_popup, LPCSTR item) {
    return InsertMenuA(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id_or_popup, item);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_popup, LPCSTR text) {
    MenuItem item;
    // The target menu is checked first because item_from_flags marks the given popup as one, and a
    // call on an invalid menu should not touch it.
    if (menu_of(menu) == nullptr || !item_from_flags(flags, id_or_popup, text, &item)) return FALSE;
    return menu_insert_item(menu, position, flags, std::move(item));
}

BOOL InsertMenuItemA(HMENU menu, UINT position, BOOL by_position, LPCMENUITEMINFOA info) {
    if (menu_of(menu) == nullptr || !info_valid(info)) return FALSE;
    // Fields the mask does not name keep their defaults: a plain string item with id 0, no state
    // and no popup.
    MenuItem item;
    apply_info(item, *info);
    return menu_insert_item(menu, position, by_position ? MF_BYPOSITION : MF_BYCOMMAND, std::move(item));
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id_or_popup, LPCSTR text) {
    MenuItem* item = menu_find(menu, position, (flags & MF_BYPOSITION) != 0);
    MenuItem changed;
    // The new item replaces the old one entirely, state included: a check mark is lost unless the
    // flags contain MF_CHECKED. Both failures are found before anything is destroyed.
    if (item == nullptr || !item_from_flags(flags, id_or_popup, text, &changed)) return FALSE;
    // A popup the item held and no longer holds is destroyed, as Win32 does.
    if (item->submenu != nullptr && item->submenu != changed.submenu) destroy_menu(item->submenu);
    *item = std::move(changed);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return remove_item(menu, position, flags, false); }

BOOL GetMenuItemInfoA(HMENU menu, UINT position, BOOL by_position, LPMENUITEMINFOA info) {
    if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOA)) return FALSE;
    const MenuItem* item = menu_find(menu, position, by_position != FALSE);
    if (item == nullptr) return FALSE;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) {
        // A bitmap set by MIIM_BITMAP is reported as MFT_BITMAP only to callers using MIIM_TYPE,
        // since they read dwTypeData as the handle. MIIM_FTYPE gives the stored type.
        info->fType = item->type | (item->bitmap != nullptr && (info->fMask & MIIM_TYPE) ? MFT_BITMAP : 0);
    }
    if (info->fMask & (MIIM_TYPE | MIIM_STRING)) {
        if ((info->fMask & MIIM_TYPE) && (item->type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW))) {
            info->dwTypeData = reinterpret_cast<LPSTR>(item->bitmap);
            info->cch = 0;
        } else {
            // The text is copied within cch bytes; cch comes back as its length.
            if (info->dwTypeData != nullptr && info->cch > 0) {
                // The check for cch > 0 keeps the unsigned cch - 1 from wrapping. With cch 5 and
                // the text "Restore", four characters and the terminator are written.
                const size_t n = std::min<size_t>(item->text.size(), info->cch - 1);
                std::memcpy(info->dwTypeData, item->text.data(), n);
                info->dwTypeData[n] = '\0';
            }
            // The full length is returned even when the copy was cut short, so a caller can pass a
            // null dwTypeData, read cch, and call again with a buffer of cch + 1.
            info->cch = static_cast<UINT>(item->text.size());
        }
    }
    if (info->fMask & MIIM_BITMAP) info->hbmpItem = item->bitmap;
    if (info->fMask & MIIM_STATE) info->fState = item->state;
    if (info->fMask & MIIM_ID) info->wID = item->id;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = item->submenu;
    // Items hold no check mark bitmaps of their own, so the answer is always null.
    if (info->fMask & MIIM_CHECKMARKS) info->hbmpChecked = info->hbmpUnchecked = nullptr;
    if (info->fMask & MIIM_DATA) info->dwItemData = item->data;
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT position, BOOL by_position, LPCMENUITEMINFOA info) {
    if (!info_valid(info)) return FALSE;
    MenuItem* item = menu_find(menu, position, by_position != FALSE);
    if (item == nullptr) return FALSE;
    apply_info(*item, *info);
    return TRUE;
}

// MF_ENABLED is zero, so passing it clears both disabling bits. CheckMenuItem works the same way
// with MF_UNCHECKED.
DWORD EnableMenuItem(HMENU menu, UINT position, UINT flags) { return change_state(menu, position, flags, MFS_GRAYED); }
DWORD CheckMenuItem(HMENU menu, UINT position, UINT flags) { return change_state(menu, position, flags, MFS_CHECKED); }

UINT GetMenuState(HMENU menu, UINT position, UINT flags) {
    const MenuItem* item = menu_find(menu, position, (flags & MF_BYPOSITION) != 0);
    if (item == nullptr) return static_cast<UINT>(-1);
    UINT state = menu_item_flags(*item);
    if (item->submenu != nullptr) {
        const Menu* sub = menu_of(item->submenu);
        const UINT count = sub != nullptr ? static_cast<UINT>(std::min<size_t>(sub->items.size(), 255)) : 0;
        // For a popup the second byte is the item count, so flags above the low byte, such as
        // MFS_DEFAULT, are dropped to keep them out of it. A plain popup with five items answers
        // 0x510. The cap of 255 keeps the count within its byte.
        state = (state & 0xFF) | (count << 8);
    }
    return state;
}

// An invalid handle gives -1, which keeps it distinct from an empty menu's 0.
int GetMenuItemCount(HMENU menu) {
    const Menu* m = menu_of(menu);
    return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    const MenuItem* item = position < 0 ? nullptr : menu_find(menu, static_cast<UINT>(position), true);
    if (item == nullptr || item->submenu != nullptr) return static_cast<UINT>(-1);
    return item->id;
}

int GetMenuStringA(HMENU menu, UINT position, LPSTR text, int max, UINT flags) {
    const MenuItem* item = menu_find(menu, position, (flags & MF_BYPOSITION) != 0);
    if (item == nullptr) return 0;
    // Without a usable buffer the answer is the full length. Otherwise it is the number of
    // characters copied: "Restore" with max 4 writes "Res" and answers 3.
    if (text == nullptr || max <= 0) return static_cast<int>(item->text.size());
    const size_t n = std::min<size_t>(item->text.size(), static_cast<size_t>(max - 1));
    std::memcpy(text, item->text.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

HMENU GetSubMenu(HMENU menu, int position) {
    // Null is the answer both for a position that does not exist and for an item that is not a
    // popup.
    const MenuItem* item = position < 0 ? nullptr : menu_find(menu, static_cast<UINT>(position), true);
    return item != nullptr ? item->submenu : nullptr;
}

HMENU GetMenu(HWND hwnd) {
    const Window* w = window_of(hwnd);
    return w != nullptr && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = window_of(hwnd);
    if (w == nullptr || (w->style & WS_CHILD)) return FALSE;
    if (menu != nullptr) {
        Menu* m = menu_of(menu);
        if (m == nullptr) return FALSE;
        m->popup = false;
    }
    // The previous menu is only detached. It stays alive, and whoever replaces it must destroy it
    // or use it again.
    w->menu = menu;
    // The bar's band comes or goes: the client area changes.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame_changed(hwnd);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    const Window* w = window_of(hwnd);
    if (w == nullptr) return FALSE;
    frame_changed(hwnd);
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return nullptr;
    // Reverting only discards the menu and answers null; the default one is built by the next call
    // without revert.
    if (revert) {
        if (w->system_menu != nullptr) destroy_menu(w->system_menu);
        w->system_menu = nullptr;
        // The field is cleared before this call, so code that asks for the system menu from there
        // cannot receive the destroyed handle.
        mdi_system_menu_changed(hwnd);
        return nullptr;
    }
    if (!(w->style & WS_SYSMENU)) return nullptr;
    // The handle is looked up rather than compared with null, so a system menu that was ended
    // through DestroyMenu is rebuilt too.
    if (menu_of(w->system_menu) == nullptr) w->system_menu = make_system_menu(hwnd);
    return w->system_menu;
}

}  // extern "C"

namespace ws {

// Both fields end up null, so a second call does nothing. A child window's menu field is cleared
// without being destroyed, because has_bar does not count it as a menu.
void menu_forget_window_objects(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (w == nullptr) return;
    if (w->system_menu != nullptr) destroy_menu(w->system_menu);
    w->system_menu = nullptr;
    // A window's bar goes with it.
    if (has_bar(w)) destroy_menu(w->menu);
    w->menu = nullptr;
}

}  // namespace ws

namespace winsys {

namespace {

void dump(HMENU menu, int depth, std::string* out) {
    const ws::Menu* m = ws::menu_of(menu);
    // The depth limit ends the listing of a menu that contains itself, as kMaxDepth does for
    // searches.
    if (m == nullptr || depth > 32) return;
    for (const ws::MenuItem& item : m->items) {
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        if (item.type & MFT_SEPARATOR) line += "separator";
        else if ((item.type & MFT_BITMAP) || item.bitmap != nullptr) line += "picture";
        else line += "\"" + item.text + "\"";
        // Popup entries and separators are listed without a number, since neither can be found by
        // command.
        if (item.submenu == nullptr && !(item.type & MFT_SEPARATOR)) line += " #" + std::to_string(item.id);
        if (item.state & MFS_GRAYED) line += " grayed";
        if (item.state & MFS_CHECKED) line += " checked";
        if (item.state & MFS_DEFAULT) line += " default";
        if (item.type & MFT_RIGHTJUSTIFY) line += " right";
        *out += line + "\n";
        if (item.submenu != nullptr) dump(item.submenu, depth + 1, out);
    }
}

}  // namespace

// Each item is one line, with a popup's items following its entry, indented two spaces per level.
// A grayed command 100 directly inside a popup reads "&Save" #100 grayed after two spaces. An
// invalid handle gives an empty string.
std::string menu_dump(HMENU menu) {
    std::string out;
    dump(menu, 0, &out);
    return out;
}

}  // namespace winsys
