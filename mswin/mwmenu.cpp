// The driver's menus (see mwmenu.h).
//
// Positions: the presentation layer names an item by its position p among the
// shown items of its menu. In the window layer's menu a Window-options item
// is three entries (ids 100, 101, 102), so the entry of p is found by passing
// over p items, the Window-options group counting once. While the active MDI
// child is maximised, the frame's bar carries the child's system menu as its
// first entry, and every position of the shown bar moves one further.
#include "mswin/mwmenu.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "mswin/mwcontext.h"
#include "mswin/mwframebars.h"
#include "mswin/mwinit.h"
#include "mswin/mwtoolbar.h"
#include "pi/piedit.h"
#include "pi/pimenu.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_menu.h"
#include "sm_prop.h"

namespace {

// Turns the presentation layer's menu and toolbar requests into native menus and toolbar calls,
// and leads the commands chosen there back to menu items, Edit actions or the MDI client. A
// request without a handle builds a bar; pi_menu_build fills bars and submenus, and each item
// request names its menu by handle and position. The shared MenuDriverState records the bars, the
// bar shown in the frame, the window-list pop-up and whether the default menu is installed. Code
// that destroys or replaces a menu must bring these records up to date as well. wc_menu_frame_init
// sets the state up for a frame, and wc_menu_shutdown empties it so that a new start begins
// afresh.
constexpr int kHookMenuMade = 1002;
constexpr int kHookMenuEntry = 1003;
constexpr int kMaxDepth = 11;          // deepest level a submenu is still filled from
constexpr int kEntryTextRoom = 253;
constexpr int kPopupExclude = 20;      // pixels around the pointer the pop-up keeps clear
constexpr int kHonorIsHelp = 527;      // the application's windows_honor_is_help
constexpr int kProtectEntry = 1;       // EPROTECT
constexpr int kProtectClear = 4;       // CPROTECT

// The built-in entries' texts: {section, label key, label default,
// accelerator key, accelerator default}. Rows 3-12 come in pairs: the first
// for entries directly in a menu bar, the second for pop-up entries.
struct TextRow {
    const char* section;
    const char* label_key;
    const char* label;
    const char* accel_key;
    const char* accel;
};
constexpr const char* kWindows = "Ostrivans WindowsMenu";
constexpr const char* kEdit = "Ostrivans EditMenu";
// The order is fixed by the code that indexes it: the Window-options loop takes rows 0-2 by its
// counter, and edit_row computes the others. Moving a row gives its text to another entry.
constexpr std::array<TextRow, 15> kTextRows{{
    {kWindows, "ArrangeIconsLabelAndMnemonic", "Arrange &Icons", "ArrangeIconsAccelerator", ""},
    {kWindows, "TileLabelAndMnemonic", "&Tile", "TileAccelerator", ""},
    {kWindows, "CascadeLabelAndMnemonic", "&Cascade", "CascadeAccelerator", ""},
    {kEdit, "CutLabelAndMnemonic", "Cu&t", "CutAccelerator", ""},
    {kEdit, "CutLabelAndMnemonic", "Cu&t", "CutAccelerator", "Ctrl+X"},
    {kEdit, "DeleteLabelAndMnemonic", "Delete", "DeleteAccelerator", ""},
    {kEdit, "DeleteLabelAndMnemonic", "Delete", "DeleteAccelerator", "Del"},
    {kEdit, "PasteLabelAndMnemonic", "&Paste", "PasteAccelerator", ""},
    {kEdit, "PasteLabelAndMnemonic", "&Paste", "PasteAccelerator", "Ctrl+V"},
    {kEdit, "SelectAllLabelAndMnemonic", "&Select All", "SelectAllAccelerator", ""},
    {kEdit, "SelectAllLabelAndMnemonic", "&Select All", "SelectAllAccelerator", "Ctrl+A"},
    {kEdit, "CopyLabelAndMnemonic", "&Copy", "CopyAccelerator", ""},
    {kEdit, "CopyLabelAndMnemonic", "&Copy", "CopyAccelerator", "Ctrl+C"},
    {kEdit, "ClearLabelAndMnemonic", "Clear", "ClearAccelerator", ""},
    // The key of this row is spelt so in the files that exist.
    {kEdit, "PasteSpecialLabelAndMnemonic", "Paste &Special", "PasetSpecialAccelerator", ""},
}};

MenuDriverState& state() { return mw_menu_state(); }

// Builds one string per table row, label, TAB, accelerator, each part replaceable in the profile.
// With the defaults row 4 becomes Cu&t, TAB, Ctrl+X; the TAB is there even when the accelerator is
// empty. The flag keeps later calls from reading the profile again until wc_menu_shutdown clears
// it.
void texts_read() {
    MenuDriverState& s = state();
    if (s.texts_read) return;
    s.texts.clear();
    for (const TextRow& row : kTextRows) {
        std::string text = mw_profile_string(row.section, row.label_key, row.label);
        text += '\t';
        text += mw_profile_string(row.section, row.accel_key, row.accel);
        s.texts.push_back(std::move(text));
    }
    s.texts_read = true;
}

// The pointer refers into the state's strings and holds until wc_menu_shutdown clears them. The
// row must be an index into kTextRows, as it is not checked.
const char* row_text(size_t row) {
    texts_read();
    return state().texts[row].c_str();
}

// A property that cannot be read counts as 0, so callers cannot tell it from a stored 0.
int item_int(PiMenuItem* item, int code) {
    int value = 0;
    if (pi_menu_item_prop(item, code, &value) != 0) return 0;
    return value;
}

// Both a failed read and a null value give the empty string, so callers may look at the first
// character without a null test.
const char* item_text(PiMenuItem* item, int code) {
    const char* value = nullptr;
    if (pi_menu_item_prop(item, code, &value) != 0 || value == nullptr) return "";
    return value;
}

int item_index(PiMenuItem* item) { return item_int(item, PI_MENU_ITEM_PROP_INDEX); }

// Only the node list tells a bar from a pop-up. bar_build therefore adds the node before it fills
// the menu, as entry_text and edit_row choose their texts by this answer.
bool is_bar(HMENU menu) {
    const auto& nodes = state().nodes;
    return std::any_of(nodes.begin(), nodes.end(), [menu](const MenuBarNode& n) { return n.bar == menu; });
}

HWND frame() { return mw_context().frame; }

// Windows does not repaint the frame's bar when its entries change; a pop-up needs nothing, as it
// is drawn when it opens.
void redraw_if_frame_menu(HMENU menu) {
    if (frame() != nullptr && GetMenu(frame()) == menu) DrawMenuBar(frame());
}

// The system menu of the active MDI child when it is maximised and its
// system menu is the first entry of the menu; null otherwise.
HMENU maximised_system_entry(HMENU menu) {
    const DriverContext& c = mw_context();
    if (c.mdi_client == nullptr) return nullptr;
    BOOL maximised = FALSE;
    auto active = reinterpret_cast<HWND>(SendMessageA(c.mdi_client, WM_MDIGETACTIVE, 0,
                                                      reinterpret_cast<LPARAM>(&maximised)));
    if (active == nullptr || !maximised) return nullptr;
    HMENU system = GetSystemMenu(active, FALSE);
    // A maximised child alone is not enough: the menu's first entry must really be the child's
    // system menu, or positions would be moved for an entry that is not there.
    if (system == nullptr || GetSubMenu(menu, 0) != system) return nullptr;
    return system;
}

// The entry position of the screen-manager position p.
int entry_position(HMENU menu, int p) {
    // For a bar with File, the three Window-options entries and Help, position 2 passes File
    // (entry 1) and then the group (entry 4), which is Help. With the maximised child's system
    // menu in front the count starts at 1 and gives 5.
    const int count = GetMenuItemCount(menu);
    int entry = 0;
    if (menu == state().shown_bar && maximised_system_entry(menu) != nullptr) entry = 1;
    // The walk stops at the entry count, so a position past the end gives the count itself, which
    // insert_entry treats as an append.
    for (int passed = 0; passed < p && entry < count; ++passed) {
        // All three ids must follow each other to count as one item, and the bound on entry + 2
        // keeps the lookups inside the menu.
        if (GetMenuItemID(menu, entry) == static_cast<UINT>(MW_WINDOW_ARRANGE) && entry + 2 < count &&
            GetMenuItemID(menu, entry + 1) == static_cast<UINT>(MW_WINDOW_TILE) &&
            GetMenuItemID(menu, entry + 2) == static_cast<UINT>(MW_WINDOW_CASCADE))
            entry += 3;
        else
            entry += 1;
    }
    return entry;
}

// Inserts before the entry now at the position, moving that one and its successors up by one; at
// or past the end it appends.
bool insert_entry(HMENU menu, int position, UINT flags, UINT_PTR id, const char* text) {
    if (position >= GetMenuItemCount(menu)) return AppendMenuA(menu, flags & ~MF_BYPOSITION, id, text) != 0;
    return InsertMenuA(menu, static_cast<UINT>(position), flags | MF_BYPOSITION, id, text) != 0;
}

// The text of an item's entry: the label with its mnemonic, and in a pop-up
// the accelerator's key label after a TAB.
std::string entry_text(PiMenuItem* item, HMENU menu) {
    std::string text = mw_label_with_mnemonic(item_text(item, MNI_LABEL), item_int(item, MNI_MNEMONIC));
    // In a bar the accelerator is left out even when the item asks for it; in a pop-up the TAB
    // makes Windows set the key label in its own column.
    const int accel = item_int(item, MNI_ACCEL);
    if (accel != 0 && item_int(item, MNI_SHOW_ACCEL) != 0 && !is_bar(menu)) {
        const char* label = sm_keylabel(accel);
        text += '\t';
        text += label != nullptr ? label : "";
    }
    return text;
}

bool help_entry(PiMenuItem* item) {
    return sm_prop_get_int(PR_APPLICATION, kHonorIsHelp) == 1 && item_int(item, MNI_IS_HELP) != 0;
}

// Makes the window-list pop-up of every bar holding menu as a direct submenu.
void window_list_take(HMENU menu) {
    // Looks at the direct entries of each bar only. The entry's index is kept beside the handle so
    // that install_bar can check later that the pop-up is still in that place.
    MenuDriverState& s = state();
    for (MenuBarNode& node : s.nodes) {
        const int count = GetMenuItemCount(node.bar);
        for (int i = 0; i < count; ++i) {
            if (GetSubMenu(node.bar, i) != menu) continue;
            node.window_list = menu;
            node.position = i;
        }
    }
    // Windows puts a separator of its own above the child windows it lists, so one left at the end
    // of the pop-up would show twice.
    const int last = GetMenuItemCount(menu) - 1;
    if (last >= 0 && (GetMenuState(menu, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR) != 0)
        DeleteMenu(menu, static_cast<UINT>(last), MF_BYPOSITION);
}

// Does nothing while the flag is set, so a caller that needs the default menu sent again clears
// default_installed first. Without an MDI client the flag stays false, and a later call still
// installs the menu.
void install_default() {
    DriverContext& c = mw_context();
    MenuDriverState& s = state();
    if (c.mdi_client == nullptr || s.default_installed) return;
    SendMessageA(c.mdi_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(s.default_menu),
                 reinterpret_cast<LPARAM>(c.frame_menu));
    s.default_installed = true;
}

// Installs the bar (null: the default menu) in the frame.
void install_bar(HMENU bar) {
    DriverContext& c = mw_context();
    MenuDriverState& s = state();
    if (bar != nullptr) {
        s.shown_bar = bar;
        // Going through the default menu first moves the MDI window list to frame_menu.
        // WM_MDISETMENU with a null list keeps the previous window pop-up, so a bar without a list
        // would otherwise leave the former bar's pop-up in use.
        install_default();
        HMENU list = nullptr;
        // A recorded list counts only while the bar still has it as the submenu at the recorded
        // position; after entries have moved or gone the list stays null.
        for (const MenuBarNode& node : s.nodes)
            if (node.bar == bar && node.window_list != nullptr && GetSubMenu(bar, node.position) == node.window_list)
                list = node.window_list;
        s.window_list_popup = list;
        if (c.mdi_client != nullptr)
            SendMessageA(c.mdi_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(list));
        // The bar has taken the default menu's place, so the next install_default must send it
        // again.
        s.default_installed = false;
        wc_menu_enable_edit_items(bar);
    } else {
        install_default();
        s.shown_bar = nullptr;
        s.window_list_popup = nullptr;
    }
    // WM_MDISETMENU alone does not show the change: the client first refreshes its window list,
    // then the frame's bar is drawn.
    if (c.mdi_client != nullptr) SendMessageA(c.mdi_client, WM_MDIREFRESHMENU, 0, 0);
    if (frame() != nullptr) DrawMenuBar(frame());
}

// Goes through install_bar again with the same bar after its window list has changed, which is how
// the MDI client learns of the new pop-up or of its loss.
void reinstall_shown() { install_bar(state().shown_bar); }

// Clears every reference to the menu as a submenu in the menus below root.
void submenu_references_clear(HMENU root, HMENU gone, int depth) {
    // Walks the submenus recursively; the depth limit ends the walk should menus refer to each
    // other in a circle.
    if (depth > 64 || !IsMenu(root)) return;
    const int count = GetMenuItemCount(root);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(root, i);
        if (sub == nullptr) continue;
        if (sub == gone) {
            // Only the submenu handle is cleared. The entry itself stays, so the positions of its
            // neighbours do not move.
            MENUITEMINFOA info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_SUBMENU;
            info.hSubMenu = nullptr;
            SetMenuItemInfoA(root, static_cast<UINT>(i), TRUE, &info);
        } else {
            submenu_references_clear(sub, gone, depth + 1);
        }
    }
}

// A submenu entry at the position (attached to the entry already there when
// existing), filled from the item's submenu installation.
int add_submenu(PiMenuBlock* block, HMENU menu, int position, bool existing) {
    // Gives -1 when the pop-up cannot be created or attached. Once it is attached the result is 0
    // even if filling it fails: the pop-up is then destroyed again and its entry remains.
    MenuDriverState& s = state();
    PiMenuItem* item = block->item;
    const char* label = item_text(item, MNI_LABEL);
    const std::string text = mw_label_with_mnemonic(*label != '\0' ? label : "MenuItem", item_int(item, MNI_MNEMONIC));
    UINT flags = MF_POPUP;
    if (item_int(item, MNI_ACTIVE) == 0) flags |= MF_GRAYED;
    if (help_entry(item)) flags |= MF_HELP;
    HMENU popup = CreatePopupMenu();
    if (popup == nullptr) return -1;
    // The hook gets the flags by address before the insertion, so a change it makes reaches a new
    // entry. An entry that already exists only gets the submenu handle; its text and state stay as
    // they are.
    if (mw_context().hook != nullptr) mw_context().hook(kHookMenuEntry, nullptr, &flags);
    if (existing) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        info.hSubMenu = popup;
        if (!SetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) {
            // The pop-up belongs to no menu yet, so nothing else would free it.
            DestroyMenu(popup);
            return -1;
        }
    } else if (!insert_entry(menu, position, flags, reinterpret_cast<UINT_PTR>(popup), text.c_str())) {
        DestroyMenu(popup);
        return -1;
    }
    // The depth counts the submenu fills that are under way. When a fill leads back here for a
    // nested submenu, depths 0 to 11 are still filled, twelve levels below a bar; at 12 the entry
    // keeps an empty pop-up and is greyed. Raising and lowering it around the call keeps siblings
    // on the same level.
    if (s.depth <= kMaxDepth) {
        ++s.depth;
        const int built = pi_menu_build(block->installation, popup);
        --s.depth;
        // Destroying it through wc_menu_destroy also clears the references that the recorded bars
        // hold to it.
        if (built != 0) wc_menu_destroy(1, popup);
    } else {
        const int at = std::min(position, GetMenuItemCount(menu) - 1);
        EnableMenuItem(menu, static_cast<UINT>(at), MF_BYPOSITION | MF_DISABLED | MF_GRAYED);
    }
    return 0;
}

// A new menu bar filled from the installation.
int bar_build(PiMenuBlock* block) {
    // An empty bar that is already shown is filled again instead of being replaced, so the frame
    // keeps its menu handle. Otherwise a new bar is made, which appears only once wc_menu_set_bar
    // installs it.
    MenuDriverState& s = state();
    texts_read();
    HMENU bar = nullptr;
    if (s.shown_bar != nullptr && IsMenu(s.shown_bar) && GetMenuItemCount(s.shown_bar) == 0)
        bar = s.shown_bar;
    else
        bar = CreateMenu();
    if (bar == nullptr) return -1;
    if (mw_context().hook != nullptr) mw_context().hook(kHookMenuMade, reinterpret_cast<HWND>(bar), block->installation);
    s.depth = 0;
    // A reused bar has its node already, and a second one would survive wc_menu_destroy, which
    // erases only one.
    if (!is_bar(bar)) s.nodes.insert(s.nodes.begin(), MenuBarNode{bar, nullptr, 0});
    return pi_menu_build(block->installation, bar);
}

// The row of a built-in Edit entry's text.
size_t edit_row(int type, bool bar) {
    // Relies on the types from Cut to Copy being consecutive numbers in the table's order. The
    // type after MW_EDIT_CUT gives 3 + 2 * 1 = 5 in a bar and 6 in a pop-up, the two Delete rows;
    // Clear and Paste Special have one row each.
    if (type == MW_EDIT_CLEAR) return 13;
    if (type == MW_EDIT_SPECIAL) return 14;
    return static_cast<size_t>(3 + 2 * (type - MW_EDIT_CUT) + (bar ? 0 : 1));
}

// The current field for the Edit commands: its screen and number (0 none).
ScreenRecord* current_field(int* number) {
    *number = 0;
    // A screen without a current element is still returned, with number 0, so callers must test
    // the number as well as the screen.
    ScreenRecord* screen = xi_screen_current();
    if (screen == nullptr || screen->current_element == nullptr) return screen;
    *number = xi_elem_number(screen->current_element);
    return screen;
}

}  // namespace

MenuDriverState& mw_menu_state() {
    static MenuDriverState menus;
    return menus;
}

// The mnemonic is an index from 0 into the label; a negative one or one past the end marks
// nothing. An ampersand in the label is doubled so that Windows shows it: R&D with mnemonic 0
// becomes &R&&D.
std::string mw_label_with_mnemonic(std::string_view label, int mnemonic) {
    std::string out;
    out.reserve(label.size() + 2);
    for (size_t i = 0; i < label.size(); ++i) {
        if (mnemonic >= 0 && static_cast<size_t>(mnemonic) == i) out += '&';
        if (label[i] == '&') out += '&';
        out += label[i];
    }
    return out;
}

// ---- Menus ---------------------------------------------------------------------------------

int wc_menu_insert_item(PiMenuBlock* block) {
    if (block == nullptr) return 0;
    // Without a handle the request is for a whole bar, so the item and the position are not looked
    // at.
    if (block->handle == nullptr) return bar_build(block);
    auto menu = static_cast<HMENU>(block->handle);
    PiMenuItem* item = block->item;
    // The layer's position is translated before the insertion, while the menu still has the
    // entries it was counted against.
    const int position = entry_position(menu, block->position);
    const int type = item_int(item, MNI_TYPE);
    switch (type) {
        case MI_SEPARATOR:
            return insert_entry(menu, position, MF_SEPARATOR, 0, "") ? 0 : -1;
        case MI_SUBMENU:
            return add_submenu(block, menu, position, false);
        case MI_ACTION_BTTN:
        case MI_TOGGLE_BTTN: {
            UINT flags = MF_STRING;
            if (item_int(item, MNI_ACTIVE) == 0) flags |= MF_GRAYED;
            if (item_int(item, MNI_INDICATOR) != 0) flags |= MF_CHECKED;
            const std::string text = entry_text(item, menu);
            // The id carries the item's index: wc_menu_command, wc_menu_select and
            // wc_menu_help_key subtract the base to find the item again, so all of them must use
            // the same base.
            const auto id = static_cast<UINT_PTR>(PI_MENU_COMMAND_BASE + item_index(item));
            return insert_entry(menu, position, flags, id, text.c_str()) ? 0 : -1;
        }
        case MT_WINDOWS_OPT:
            // The ids must be consecutive and in this order, because entry_position recognises the
            // group by it. A failure part-way returns -1 and leaves the entries already inserted.
            for (int k = 0; k < 3; ++k)
                if (!insert_entry(menu, position + k, MF_STRING, static_cast<UINT_PTR>(MW_WINDOW_ARRANGE + k),
                                  row_text(static_cast<size_t>(k))))
                    return -1;
            return 0;
        case MT_WINDOWS_LIST:
            // This item adds no entry. The pop-up that contains it becomes the window list, and
            // reinstalling the shown bar hands that pop-up to the MDI client.
            window_list_take(menu);
            reinstall_shown();
            return 0;
        case MT_EDIT_CUT:
        case MT_EDIT_DELETE:
        case MT_EDIT_PASTE:
        case MT_EDIT_SELECT:
        case MT_EDIT_COPY:
        case MT_EDIT_CLEAR:
        case MT_EDIT_SPECIAL:
            // The item type itself serves as the command id, which wc_menu_command and edit_row
            // compare with the MW_EDIT values.
            return insert_entry(menu, position, MF_STRING, static_cast<UINT_PTR>(type),
                                row_text(edit_row(type, is_bar(menu))))
                       ? 0
                       : -1;
        default:
            return 0;
    }
}

// Reads the entry's present type, state and text, changes what the property concerns and writes
// the whole back, so that the rest is kept. An invalid menu or an entry that cannot be read is
// passed over with 0.
int wc_menu_item_changed(PiMenuBlock* block) {
    if (block == nullptr || block->position < 0) return 0;
    auto menu = static_cast<HMENU>(block->handle);
    if (menu == nullptr || !IsMenu(menu)) return 0;
    PiMenuItem* item = block->item;
    const int position = entry_position(menu, block->position);
    char buffer[kEntryTextRoom + 1] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_TYPE;
    info.dwTypeData = buffer;
    info.cch = kEntryTextRoom;
    if (!GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info)) return 0;
    // Worked out anew at each change. MF_HELP is the same bit as MFT_RIGHTJUSTIFY, which puts a
    // bar entry at the right end.
    if (help_entry(item)) info.fType |= MF_HELP;
    else info.fType &= ~MF_HELP;
    // Declared outside the switch because info.dwTypeData points into it until SetMenuItemInfoA
    // has run.
    std::string text;
    switch (block->property) {
        case MNI_SEP_STYLE:
            return 0;
        case MNI_SUBMENU:
            // Returns here because add_submenu writes to the entry itself; the values read above
            // are not written back.
            return add_submenu(block, menu, position, true);
        case MNI_INDICATOR:
            if (item_int(item, MNI_INDICATOR) != 0) info.fState |= MFS_CHECKED;
            else info.fState &= ~MFS_CHECKED;
            break;
        case MNI_ACTIVE:
            if (item_int(item, MNI_ACTIVE) != 0) info.fState &= ~(MFS_DISABLED | MFS_GRAYED);
            else info.fState |= MFS_DISABLED | MFS_GRAYED;
            break;
        default:
            // Any other property is taken to affect the text, which is built anew. The bitmap and
            // owner-draw bits must go, or Windows would not read dwTypeData as a string.
            text = entry_text(item, menu);
            info.fType &= ~(MFT_BITMAP | MFT_OWNERDRAW);
            info.dwTypeData = text.data();
            info.cch = static_cast<UINT>(text.size());
            break;
    }
    // Here the hook gets the address of the whole MENUITEMINFOA, while add_submenu passes its
    // flags under the same code.
    if (mw_context().hook != nullptr) mw_context().hook(kHookMenuEntry, nullptr, &info);
    SetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
    redraw_if_frame_menu(menu);
    return 0;
}

int wc_menu_delete_item(PiMenuBlock* block) {
    if (block == nullptr) return 0;
    auto menu = static_cast<HMENU>(block->handle);
    if (menu == nullptr || !IsMenu(menu)) return 0;
    MenuDriverState& s = state();
    const int type = item_int(block->item, MNI_TYPE);
    // The window list has no entry of its own, so it is handled before a position is worked out,
    // and the pop-up itself stays.
    if (type == MT_WINDOWS_LIST) {
        if (menu == s.window_list_popup) {
            for (MenuBarNode& node : s.nodes)
                if (node.window_list == menu) node.window_list = nullptr;
            s.window_list_popup = nullptr;
            // Clearing the flag makes install_default send the default menu again, which takes the
            // MDI window list out of this pop-up. The nodes have forgotten the pop-up by then, so
            // reinstalling the bar finds no list.
            s.default_installed = false;
            install_default();
            reinstall_shown();
        }
        return 0;
    }
    const int position = entry_position(menu, block->position);
    if (type == MT_WINDOWS_OPT) {
        // Each deletion moves the next entry to the same position, so the index does not advance.
        // The loop ends at the first entry that is not one of the three.
        while (position < GetMenuItemCount(menu)) {
            const UINT id = GetMenuItemID(menu, position);
            if (id != static_cast<UINT>(MW_WINDOW_ARRANGE) && id != static_cast<UINT>(MW_WINDOW_TILE) &&
                id != static_cast<UINT>(MW_WINDOW_CASCADE))
                break;
            DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
        }
        redraw_if_frame_menu(menu);
        return 0;
    }
    if (HMENU sub = GetSubMenu(menu, position)) {
        // The submenu goes first, so the bars forget it.
        RemoveMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
        // RemoveMenu has only detached the submenu. DeleteMenu would have destroyed it at once,
        // and wc_menu_destroy would then leave at its IsMenu test with the records still naming
        // it.
        wc_menu_destroy(1, sub);
    } else {
        DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }
    redraw_if_frame_menu(menu);
    return 0;
}

int wc_menu_destroy(int installed, HMENU menu) {
    if (menu == nullptr || !IsMenu(menu)) return 0;
    DriverContext& c = mw_context();
    MenuDriverState& s = state();
    // The frame must stop using the bar before it is destroyed, so the default menu takes its
    // place first.
    if (menu == s.shown_bar) {
        s.default_installed = false;
        install_default();
        // DestroyMenu takes submenus with it. If the maximised child's system menu is still the
        // bar's first entry, it is detached here so that the child keeps it.
        if (HMENU system = maximised_system_entry(menu)) {
            (void)system;
            RemoveMenu(menu, 0, MF_BYPOSITION);
        }
        if (frame() != nullptr) DrawMenuBar(frame());
    }
    DestroyMenu(menu);
    // Other bars may hold the same menu as a submenu; their entries must not keep a handle that is
    // now invalid.
    for (const MenuBarNode& node : s.nodes)
        if (node.bar != menu) submenu_references_clear(node.bar, menu, 0);
    if (menu == s.window_list_popup) {
        s.window_list_popup = nullptr;
        for (MenuBarNode& node : s.nodes)
            if (node.window_list == menu) node.window_list = nullptr;
        // The MDI client still has the destroyed pop-up as its window list; sending the default
        // menu again gives it frame_menu instead.
        s.default_installed = false;
        install_default();
    } else if (menu == s.shown_bar && installed == 1) {
        s.shown_bar = nullptr;
    }
    // bar_build allows one node per bar, so the search ends at the first match; the break is also
    // needed because erase makes the iterator invalid.
    for (auto it = s.nodes.begin(); it != s.nodes.end(); ++it) {
        if (it->bar != menu) continue;
        if (installed == 1 && IsMenu(it->bar)) DestroyMenu(it->bar);
        s.nodes.erase(it);
        break;
    }
    if (menu == c.popup_menu) c.popup_menu = nullptr;
    return 0;
}

// A null block and a null handle both bring the default menu back.
int wc_menu_set_bar(PiMenuBarBlock* block) {
    install_bar(block != nullptr ? static_cast<HMENU>(block->handle) : nullptr);
    return 0;
}

// With 1 the pop-up is built before it is shown, in a menu that is created once and kept in the
// context. Any other value shows the menu as it was last built, or nothing when there is none.
int wc_menu_popup(int rebuild, void* data) {
    DriverContext& c = mw_context();
    if (rebuild == 1) {
        if (c.popup_menu == nullptr) c.popup_menu = CreatePopupMenu();
        if (c.popup_menu == nullptr) return 0;
        pi_menubar_build_popup(c.popup_menu);
        if (c.hook != nullptr) c.hook(kHookMenuMade, reinterpret_cast<HWND>(c.popup_menu), data);
    }
    if (c.frame == nullptr || c.popup_menu == nullptr) return 0;
    POINT at{};
    GetCursorPos(&at);
    TPMPARAMS params{};
    params.cbSize = sizeof params;
    // With the pointer at 300, 200 the rectangle kept clear runs from 280, 180 to 320, 220.
    params.rcExclude = RECT{at.x - kPopupExclude, at.y - kPopupExclude, at.x + kPopupExclude, at.y + kPopupExclude};
    // Returns only when the menu has closed. The choice is not in the result, as TPM_RETURNCMD is
    // not set: it reaches the frame as WM_COMMAND.
    TrackPopupMenuEx(c.popup_menu, TPM_RIGHTBUTTON, at.x, at.y, c.frame, &params);
    return 0;
}

// ---- Frame services ----------------------------------------------------------------------

void wc_menu_frame_init() {
    DriverContext& c = mw_context();
    MenuDriverState& s = state();
    s.default_menu = CreateMenu();
    // frame_menu hangs in the default menu as a disabled pop-up without text, giving the MDI
    // client a place for its window list while no bar with a list is shown.
    AppendMenuA(s.default_menu, MF_POPUP | MF_DISABLED, reinterpret_cast<UINT_PTR>(c.frame_menu), "");
    s.default_installed = false;
    s.nodes.clear();
    c.menus = &s;
    install_bar(nullptr);
}

void wc_menu_shutdown() {
    DriverContext& c = mw_context();
    MenuDriverState& s = state();
    // The shown bar is left to the loop below, which also clears its pointer.
    for (const MenuBarNode& node : s.nodes)
        if (node.bar != s.shown_bar && IsMenu(node.bar)) DestroyMenu(node.bar);
    s.nodes.clear();
    // Destroying a menu destroys its submenus too, so frame_menu is normally gone once
    // default_menu has been destroyed; the IsMenu test keeps it from being destroyed twice.
    for (HMENU* menu : {&c.popup_menu, &s.shown_bar, &s.default_menu, &c.frame_menu}) {
        if (*menu != nullptr && IsMenu(*menu)) DestroyMenu(*menu);
        *menu = nullptr;
    }
    s.window_list_popup = nullptr;
    s.default_installed = false;
    s.depth = 0;
    // The next start reads the texts again.
    s.texts_read = false;
    s.texts.clear();
    c.menus = nullptr;
}

// Gives 1 when the command was dealt with and 0 when it is not one of the driver's. Ids above
// MW_SYSTEM_COMMANDS are refused first, those from PI_MENU_COMMAND_BASE up are menu items, and the
// rest are the built-in Edit and Window commands.
int wc_menu_command(int id, int) {
    DriverContext& c = mw_context();
    if (id > MW_SYSTEM_COMMANDS) return 0;
    if (id >= PI_MENU_COMMAND_BASE) return pi_menu_item_choose(pi_menu_item_by_index(id - PI_MENU_COMMAND_BASE)) == 0;
    int field = 0;
    ScreenRecord* screen = current_field(&field);
    switch (id) {
        case MW_EDIT_CUT:
        case MW_EDIT_DELETE:
        case MW_EDIT_PASTE:
            // Screen fields are numbered from 1 and the pi_edit calls count from 0, so field 3 is
            // passed as 2. On a protected field nothing is changed, yet the command still counts
            // as handled.
            if (screen != nullptr && field > 0 && scr_fld_occ_protected(screen, field, 1, kProtectEntry) == 0) {
                if (id == MW_EDIT_CUT) pi_edit_cut(field - 1);
                else if (id == MW_EDIT_DELETE) pi_edit_delete(field - 1, 0);
                else pi_edit_paste(field - 1, 1);
            }
            return 1;
        case MW_EDIT_SELECT:
            if (field > 0) pi_edit_select_all(field - 1);
            return 1;
        case MW_EDIT_COPY:
            if (field > 0) pi_edit_copy(field - 1);
            return 1;
        case MW_EDIT_CLEAR:
            if (field > 0) pi_edit_clear(field - 1);
            return 1;
        case MW_WINDOW_ARRANGE:
            if (c.mdi_client != nullptr) SendMessageA(c.mdi_client, WM_MDIICONARRANGE, 0, 0);
            return 1;
        case MW_WINDOW_TILE:
            if (c.mdi_client != nullptr) SendMessageA(c.mdi_client, WM_MDITILE, 0, 0);
            return 1;
        case MW_WINDOW_CASCADE:
            if (c.mdi_client != nullptr) SendMessageA(c.mdi_client, WM_MDICASCADE, 0, 0);
            return 1;
        default:
            return 0;
    }
}

void wc_menu_enable_edit_items(HMENU menu) {
    // These starting values grey all seven entries when there is no current field.
    bool selection = false, entry_protected = true, clear_protected = true, something = false;
    int field = 0;
    ScreenRecord* screen = current_field(&field);
    if (screen != nullptr && field > 0) {
        selection = pi_edit_has_selection(field - 1, screen) != 0;
        entry_protected = scr_fld_occ_protected(screen, field, 1, kProtectEntry) != 0;
        clear_protected = scr_fld_occ_protected(screen, field, 1, kProtectClear) != 0;
        ElementRecord* element = screen->current_element;
        // Select All needs something to select: occurrences in a word-wrapped multi-line text,
        // data in the other text kinds. Any other widget leaves it greyed.
        const int kind = xi_field_widget_kind(xi_elem_field(element));
        if (kind == PI_WK_MULTILINE_TEXT && xi_elem_is_wordwrap(element) != 0)
            something = xi_elem_num_occurs(element) > 0;
        else if (kind == PI_WK_MULTILINE_TEXT || kind == PI_WK_SINGLE_LINE_TEXT || kind == PI_WK_COMBO_BOX ||
                 kind == PI_WK_GRID_COLUMN)
            something = sm_dlength(field) > 0;
    }
    const bool clipboard = IsClipboardFormatAvailable(CF_TEXT) != 0;
    auto set = [menu](int id, bool grey) {
        // A menu need not hold every built-in entry, and -1 means that the id is absent. By
        // command both calls search the submenus too, so passing the bar is enough.
        if (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
        EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
    };
    set(MW_EDIT_PASTE, entry_protected || !clipboard);
    set(MW_EDIT_SPECIAL, entry_protected || !clipboard);
    set(MW_EDIT_COPY, !selection);
    set(MW_EDIT_CUT, entry_protected || !selection);
    set(MW_EDIT_DELETE, entry_protected || !selection);
    set(MW_EDIT_CLEAR, clear_protected);
    set(MW_EDIT_SELECT, !something);
}

int wc_menu_select(WPARAM item, HMENU menu) {
    const UINT id = LOWORD(item);
    const UINT flags = HIWORD(item);
    // Windows reports in this way that the menu has closed.
    if (flags == 0xFFFF && menu == nullptr) {
        pi_menu_clear_status_text();
        return 1;
    }
    // Entries of a system menu or with ids above the driver's range have no item behind them: the
    // status text is blanked and 0 tells the caller that the selection was not the driver's.
    if ((flags & MF_SYSMENU) != 0 || id > static_cast<UINT>(MW_SYSTEM_COMMANDS)) {
        pi_menu_show_status_text(PI_MENU_BY_TEXT, const_cast<char*>(""));
        sm_m_flush();
        return 0;
    }
    if ((flags & MF_POPUP) != 0) {
        // For an entry that opens a pop-up the low word is its position in the menu, not an id.
        HMENU sub = GetSubMenu(menu, static_cast<int>(id));
        pi_menu_run_entry_fnc(PI_MENU_BY_SUBMENU, sub);
        pi_menu_show_status_text(PI_MENU_BY_SUBMENU, sub);
    } else if (id < static_cast<UINT>(PI_MENU_COMMAND_BASE)) {
        pi_menu_show_status_text(PI_MENU_BY_TEXT, const_cast<char*>(""));
    } else {
        // Reaching a plain item runs the exit function for the menu that contains it, the
        // counterpart of the entry function run above when a pop-up entry is selected.
        pi_menu_run_exit_fnc(PI_MENU_BY_SUBMENU, menu);
        PiMenuItem* entry = pi_menu_item_by_index(static_cast<int>(id) - PI_MENU_COMMAND_BASE);
        if (entry == nullptr) return 0;
        pi_menu_show_status_text(PI_MENU_BY_ITEM, entry);
    }
    sm_m_flush();
    return 1;
}

// Decodes the selection as wc_menu_select does, but only submenus and the layer's own items are
// notified; built-in Edit and Window entries are passed over.
void wc_menu_help_key(WPARAM item, HMENU menu) {
    const UINT id = LOWORD(item);
    const UINT flags = HIWORD(item);
    if ((flags & MF_SYSMENU) != 0 || id > static_cast<UINT>(MW_SYSTEM_COMMANDS)) return;
    if ((flags & MF_POPUP) != 0) {
        if (menu != nullptr) pi_menu_select_notify(PI_MENU_BY_SUBMENU, GetSubMenu(menu, static_cast<int>(id)));
    } else if (id >= static_cast<UINT>(PI_MENU_COMMAND_BASE)) {
        PiMenuItem* entry = pi_menu_item_by_index(static_cast<int>(id) - PI_MENU_COMMAND_BASE);
        if (entry != nullptr) pi_menu_select_notify(PI_MENU_BY_ITEM, entry);
    }
}

// ---- Toolbars ------------------------------------------------------------------------------

int wc_toolbar_build(PiMenuBlock* block) {
    // No block counts as nothing to do, while a tool bar set that cannot be made gives -1;
    // otherwise the result is that of the fill.
    if (block == nullptr) return 0;
    SMPiMwToolBar* set = mw_toolbar_new_default();
    if (set == nullptr) return -1;
    return pi_toolbar_build(block->installation, set);
}

int wc_toolbar_destroy(void* set) {
    auto* chain = static_cast<SMPiMwToolBar*>(set);
    if (chain == nullptr) return 0;
    mw_toolbar_chain_delete(chain);
    return 0;
}

// A missing block or handle takes the tool bars away.
int wc_toolbar_show_set(PiMenuBarBlock* block) {
    auto* chain = block != nullptr ? static_cast<SMPiMwToolBar*>(block->handle) : nullptr;
    if (chain != nullptr) mw_toolbars_install(chain);
    else mw_toolbars_uninstall();
    return 0;
}

int wc_toolbar_add_item(PiMenuBlock* block) {
    if (block == nullptr) return 0;
    auto* chain = static_cast<SMPiMwToolBar*>(block->handle);
    PiMenuItem* item = block->item;
    const int type = item_int(item, MNI_TYPE);
    const auto index_id = static_cast<UINT>(PI_MENU_COMMAND_BASE + item_index(item));
    // Edit items run their Edit command and show their item's status text.
    const bool edit = type >= MT_EDIT_CUT && type <= MT_EDIT_CLEAR;
    // A Cut item gets its type as the command and base + index as the second id; an action item
    // gets base + index as the command and 0 as the second.
    const UINT command = edit ? static_cast<UINT>(type) : index_id;
    const UINT second = edit ? index_id : 0;
    const char* name = item_text(item, MNI_TOOLBAR_NAME);
    if (type == MI_SEPARATOR) {
        mw_toolbar_sep_add(chain, name, block->position, 0, second);
    } else if (type == MI_ACTION_BTTN || type == MI_TOGGLE_BTTN || edit) {
        // The flag after the ids is true for an inactive item. Item types outside this test and
        // the separator add nothing.
        mw_toolbar_button_add(chain, name, block->position, command, second, item_int(item, MNI_ACTIVE) == 0,
                              item_int(item, MNI_INDICATOR) != 0, item_text(item, MNI_ACT_PIXMAP),
                              item_text(item, MNI_ARM_PIXMAP), item_text(item, MNI_HOT_PIXMAP),
                              item_text(item, MNI_INACT_PIXMAP), item_text(item, MNI_TOOL_TIP),
                              item_text(item, MNI_BUTTON_LABEL));
    }
    return 0;
}

int wc_toolbar_remove_item(PiMenuBlock* block) {
    if (block == nullptr || block->handle == nullptr) return 0;
    mw_toolbar_item_remove(static_cast<SMPiMwToolBar*>(block->handle), block->position);
    return 0;
}

int wc_toolbar_item_changed(PiMenuBlock* block) {
    if (block == nullptr || block->handle == nullptr) return 0;
    auto* chain = static_cast<SMPiMwToolBar*>(block->handle);
    PiMenuItem* item = block->item;
    if (item_int(item, MNI_TYPE) == MI_SEPARATOR) return 0;
    const int index = block->position;
    // An empty name is passed as null, just like the three names that a call below does not
    // concern.
    auto picture = [item](int code) -> const char* {
        const char* name = item_text(item, code);
        return *name != '\0' ? name : nullptr;
    };
    switch (block->property) {
        case MNI_INDICATOR:
            mw_toolbar_item_check(chain, index, item_int(item, MNI_INDICATOR) != 0);
            break;
        case MNI_ACTIVE:
            // Passes true for an inactive item, the same sense as the flag given to
            // mw_toolbar_button_add.
            mw_toolbar_item_enable(chain, index, item_int(item, MNI_ACTIVE) == 0);
            break;
        case MNI_ACT_PIXMAP:
            // The four names stand in the order ACT, ARM, HOT, INACT; each of these cases fills
            // only its own place.
            mw_toolbar_item_texts_set(chain, index, picture(MNI_ACT_PIXMAP), nullptr, nullptr, nullptr);
            break;
        case MNI_ARM_PIXMAP:
            mw_toolbar_item_texts_set(chain, index, nullptr, picture(MNI_ARM_PIXMAP), nullptr, nullptr);
            break;
        case MNI_HOT_PIXMAP:
            mw_toolbar_item_texts_set(chain, index, nullptr, nullptr, picture(MNI_HOT_PIXMAP), nullptr);
            break;
        case MNI_INACT_PIXMAP:
            mw_toolbar_item_texts_set(chain, index, nullptr, nullptr, nullptr, picture(MNI_INACT_PIXMAP));
            break;
        case MNI_TOOL_TIP:
            mw_toolbar_item_tooltip_set(chain, index, item_text(item, MNI_TOOL_TIP));
            break;
        case MNI_BUTTON_LABEL:
            mw_toolbar_item_label_set(chain, index, item_text(item, MNI_BUTTON_LABEL));
            break;
        default:
            break;
    }
    return 0;
}

int wc_toolbar_tooltip_option(int value) {
    mw_tooltips_enable(value != 0);
    return 0;
}
