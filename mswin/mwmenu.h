// The driver's menus: the frame's menu bars and pop-up menus built item by
// item from the presentation layer's menus, the Window and Edit entries, the
// menu commands, the status texts and help of highlighted entries, and the
// toolbar operations of the menu module (ops 2048-2064).
//
// The screen manager owns the menus' contents: every property of an item is
// read when it is needed (pi_menu_item_prop), and the driver keeps nothing of
// an item beyond what the window layer's menu handles store. An item with
// index i in the presentation layer's item table has the command id 1000 + i;
// 21 to 27 are the Edit entries, 100 to 102 the Window options (Arrange
// Icons, Tile, Cascade), ids above 0xEFFF system commands.
//
// The frame's menu handles: the menu bar shown (an application or form menu
// bar, or none), the default menu (one disabled entry with an empty text
// whose pop-up is the frame's window-list menu), made at frame creation and
// installed whenever no bar is, and the right button's pop-up (made on first
// use, kept in DriverContext::popup_menu). Each menu bar built has a
// MenuBarNode that remembers which of its pop-ups lists the MDI children.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/win32.h"

struct PiMenuBarBlock;
struct PiMenuBlock;

// The built-in entries' command ids.
inline constexpr int MW_EDIT_CUT = 21;
inline constexpr int MW_EDIT_DELETE = 22;
inline constexpr int MW_EDIT_PASTE = 23;
inline constexpr int MW_EDIT_SELECT = 24;
inline constexpr int MW_EDIT_COPY = 25;
inline constexpr int MW_EDIT_CLEAR = 26;
inline constexpr int MW_EDIT_SPECIAL = 27;
inline constexpr int MW_WINDOW_ARRANGE = 100;
inline constexpr int MW_WINDOW_TILE = 101;
inline constexpr int MW_WINDOW_CASCADE = 102;
inline constexpr int MW_SYSTEM_COMMANDS = 0xEFFF;  // ids above it are system commands

// One menu bar built (newest first in MenuDriverState::nodes).
struct MenuBarNode {
    HMENU bar = nullptr;
    HMENU window_list = nullptr;  // the pop-up of the bar listing the MDI children, or null
    int position = 0;             // that pop-up's position in the bar
};

// The driver's menu record.
struct MenuDriverState {
    HMENU shown_bar = nullptr;     // the bar installed in the frame, or null
    HMENU default_menu = nullptr;
    HMENU window_list_popup = nullptr;  // the shown bar's window-list pop-up, or null
    int32_t depth = 0;             // submenus being built inside each other
    bool default_installed = false;
    std::vector<MenuBarNode> nodes;  // newest first
    bool texts_read = false;
    std::vector<std::string> texts;  // the 15 "label\taccelerator" texts of the built-in entries
};

// The record (one per process).
MenuDriverState& mw_menu_state();

// ---- Driver operations ------------------------------------------------------------------

// 2048: shows the right button's pop-up at the pointer (rebuilt from the
// current menu bar first when rebuild is 1). 0.
int wc_menu_popup(int rebuild, void* data);
// 2049: a new toolbar set filled through pi_toolbar_build; its answer.
int wc_toolbar_build(PiMenuBlock* block);
// 2050: destroys every toolbar of the set. 0.
int wc_toolbar_destroy(void* set);
// 2051: the set becomes the frame's shown one; null hides the current set. 0.
int wc_toolbar_show_set(PiMenuBarBlock* block);
// 2052: adds the item as a button or separator of its toolbar. 0.
int wc_toolbar_add_item(PiMenuBlock* block);
// 2053: removes the button at the item's position. 0.
int wc_toolbar_remove_item(PiMenuBlock* block);
// 2054: applies one changed item property to its button. 0.
int wc_toolbar_item_changed(PiMenuBlock* block);
// 2056: removes the item's entries from its menu. 0.
int wc_menu_delete_item(PiMenuBlock* block);
// 2059: destroys a menu; installed is 1 when it is its owner's installed bar. 0.
int wc_menu_destroy(int installed, HMENU menu);
// 2060: inserts the item's entries, or builds a new menu bar when the block's
// handle is null. 0, -1 when the window layer refuses an entry, or the
// menu-bar build's answer.
int wc_menu_insert_item(PiMenuBlock* block);
// 2062: installs the bar in the frame (null: the default menu). 0.
int wc_menu_set_bar(PiMenuBarBlock* block);
// 2063: applies one changed item property to its entry. 0.
int wc_menu_item_changed(PiMenuBlock* block);
// 2064: toolbar tooltip texts on (non-zero) or off. 0.
int wc_toolbar_tooltip_option(int value);

// ---- Called by the frame -----------------------------------------------------------------

// WM_COMMAND: 1 when handled, 0 for the default frame processing.
int wc_menu_command(int id, int code);
// WM_INITMENU (and after a bar is installed): enables and greys the Edit
// entries of the menu for the current field.
void wc_menu_enable_edit_items(HMENU menu);
// WM_MENUSELECT: 1 when handled, 0 for the default frame processing.
int wc_menu_select(WPARAM item, HMENU menu);
// Help (F1) on the entry the last WM_MENUSELECT named.
void wc_menu_help_key(WPARAM item, HMENU menu);
// Frame creation: makes and installs the default menu.
void wc_menu_frame_init();
// Shut-down: destroys every menu still known.
void wc_menu_shutdown();

// ---- Texts ---------------------------------------------------------------------------------

// The label with every "&" doubled and an "&" before the character at index
// mnemonic (counted from 0; negative or beyond the label: none).
std::string mw_label_with_mnemonic(std::string_view label, int mnemonic);
