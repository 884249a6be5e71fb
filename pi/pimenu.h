// Menus and toolbars of the presentation layer, brought out through the
// driver.
//
// The menu manager (interaction/menumgr.h, menuinst.h) keeps menus, their
// items and their installations. This module mirrors what of them reaches the
// screen for the driver: a small record hangs as extension record 4 on every
// menu instance (a MenuLink), item (a MenuItemDef) and installation (a
// MenuInstance or MenuItemBinding) that the driver is told of, and each record
// has a dense index in one of the three index tables of the menu state
// (PiMenuState, piglobals.h), so that the driver can name it by a number: a
// menu item's command id is 1000 plus its index.
//
// Nothing goes out at once. Installations are queued per owner (a form when
// the driver keeps a menu bar per form window, else the application) and item
// property changes per item; the sync pass brings them out: the owner's
// installation requests (request kind 3, pi_menu_install_flush), then once per
// pass the application's bar, the item changes and the toolbars
// (pi_menu_sync). The driver fills its menus, pop-ups and toolbars by calling
// back pi_menu_build, pi_menubar_build_popup and pi_toolbar_build while it
// handles ops 2060, 2048 and 2049, and reports the user's menu actions through
// the other functions below.
//
// One thread.
#pragma once

#include <cstdint>

#include "props/objhdr.h"

struct MenuDef;
struct MenuItemDef;
struct MenuLink;
struct PiForm;
struct PiMenuBarRecord;
struct PiMouseReport;

// The number of extension record 4 in the menu manager's presentation words.
constexpr int16_t PI_MENU_EXT_CODE = 4;

// The driver's command id of a menu item is this plus the item's index.
constexpr int PI_MENU_COMMAND_BASE = 1000;

// The presentation record of a menu instance (menus table).
struct PiMenu {
    ExtRecord ext;        // number 4
    MenuLink* instance;
    int32_t index;
    void* menu_handle;    // the driver's menu, null when none
    void* popup_handle;   // the driver's pop-up, null when none
};

// The presentation record of a menu item (items table).
struct PiMenuItem {
    ExtRecord ext;        // number 4
    MenuItemDef* item;
    int32_t index;        // command id less 1000
};

// The presentation record of an installation (installations table): a
// MenuInstance or a MenuItemBinding (see pi/xiobjects.h).
struct PiMenuInstall {
    ExtRecord ext;         // number 4
    void* installation;
    PiForm* form;          // the owning form, null for the application
    int32_t index;
    void* toolbar_handle;  // the driver's toolbar, null when none
};

// The block of the driver's menu and toolbar ops (2048-2063 except 2051 and
// 2062), zeroed by the sender.
struct PiMenuBlock {
    PiMenuItem* item;              // the item concerned; null for installations other than submenus
    PiMenuInstall* installation;   // of the item's submenu (menu ops), of the toolbar (toolbar ops)
                                   // or of the installation shown
    int32_t position;              // index among the shown items of the menu, or among the toolbar entries
    int32_t non_separators;        // toolbar ops: entries before the item that are not separators
    int32_t last_separator;        // toolbar ops: position of the last separator before it, -2 none
    int32_t separator_run;         // toolbar ops: separators immediately before it
    int32_t property;              // the MN_ or MNI_ code of a property change
    PiForm* form;                  // the owning form, null for the application
    void* handle;                  // the driver's menu, pop-up or toolbar
};

// The block of ops 2062 (menu bar) and 2051 (toolbar).
struct PiMenuBarBlock {
    PiForm* form;          // null for the application
    void* handle;          // the driver menu of the bar (2062) or the toolbar (2051); null none
    PiMenuBarRecord* bar;  // the owner's bar record
};

// Bits of a pending item change (PiMenuChange::bits), sent in this order.
constexpr int32_t PI_MENU_CHANGE_LABEL = 0x1;
constexpr int32_t PI_MENU_CHANGE_ACCEL = 0x2;
constexpr int32_t PI_MENU_CHANGE_SHOW_ACCEL = 0x4;
constexpr int32_t PI_MENU_CHANGE_SEP_STYLE = 0x8;
constexpr int32_t PI_MENU_CHANGE_SUBMENU = 0x10;
constexpr int32_t PI_MENU_CHANGE_INDICATOR = 0x20;
constexpr int32_t PI_MENU_CHANGE_ACTIVE = 0x40;
constexpr int32_t PI_MENU_CHANGE_IS_HELP = 0x80;
constexpr int32_t PI_MENU_CHANGE_MNEMONIC = 0x100;
constexpr int32_t PI_MENU_CHANGE_ACT_PIXMAP = 0x200;
constexpr int32_t PI_MENU_CHANGE_INACT_PIXMAP = 0x400;
constexpr int32_t PI_MENU_CHANGE_ARM_PIXMAP = 0x800;
constexpr int32_t PI_MENU_CHANGE_HOT_PIXMAP = 0x1000;
constexpr int32_t PI_MENU_CHANGE_BUTTON_LABEL = 0x2000;
constexpr int32_t PI_MENU_CHANGE_RIGHT_2_LEFT = 0x4000;
constexpr int32_t PI_MENU_CHANGE_TOOL_TIP = 0x8000;

// ---- Control operations of the menu manager (1282-1292) ---------------------------
// The data are the menu manager's notice records: a MenuNotice {menu, item}
// for 1282 and 1286-1289, a MenuInstallNotice {screen, instance} for 1283, the
// MenuLink for 1285 and 1288, the MenuInstance for 1291.

// 1282: a menu property changed; MN_TITLE sends 2061 for every driver menu
// and pop-up of every instance of the menu. 0.
int pi_menu_prop_changed(int property, void* menu);
// 1283: a menu was installed in a scope: queues the installation for its
// owner and asks the sync pass for the owner's menu pass. 0, -1 out of memory.
int pi_menu_install_request(int scope, void* installation);
// 1285: an installation's menu instance is going away.
int pi_menu_install_remove(void* installation);
// 1286: an item leaves menus (flag 1), toolbars (2) or is deleted (4).
int pi_menu_item_remove(int flags, void* item);
// 1287: an item property changed: queued for the next sync pass. 0, -1, -2.
int pi_menu_item_prop_changed(int property, void* item);
// 1288: a menu instance is going away.
int pi_menu_instance_destroy(void* menu);
// 1289: an item joins menus (flag 1) or toolbars (2). 0, -1 or the driver's error.
int pi_menu_item_insert(int flags, void* item);
// 1290: opens the pop-up menu of the menu that applies now (2048). 0, -1.
int pi_menu_popup();
// 1291: an installation is going away: its record is freed.
int pi_menu_install_forget(void* installation);
// 1292: toolbars are wanted (value nonzero) or not; the next sync shows or
// hides them. 0.
int pi_menu_toolbars_wanted(int flag);

// ---- The sync pass ---------------------------------------------------------------------

// Request kind 3 of a form (null: the application): shows the owner's queued
// installations and sets the form's bar now due. 0, -1.
int pi_menu_install_flush(PiForm* form);
// Once per sync pass, after the requests: the application's bar, the pending
// item changes, the toolbars shown or hidden. 0.
int pi_menu_sync();
// The form's window opened: with a menu bar per form window, shows the
// screen's own menu as the form's bar. 0, -1.
int pi_form_menu_attach(PiForm* form);
// The form goes away: frees its queued installations and stacked bars and
// forgets it as the owner of installation records. Null is accepted.
void pi_form_menus_free(PiForm* form);

// ---- Called by the driver ------------------------------------------------------------

// Code -11: the item's index; other codes as xi_menu_item_prop. -2 for null.
constexpr int PI_MENU_ITEM_PROP_INDEX = -11;
int pi_menu_item_prop(PiMenuItem* item, int code, void* out);
// The item of an index (a command id less 1000); null when none.
PiMenuItem* pi_menu_item_by_index(int index);
// Fills a driver menu with the shown items of the installation's menu (2060
// each, into the pop-up handle while a pop-up is built). 0, -1, -2 nothing
// installed, or the driver's first error.
int pi_menu_build(PiMenuInstall* installation, void* handle);
// Fills a driver toolbar with the installation's toolbar entries (2052
// each). 0, -1, -2 or the driver's first error.
int pi_toolbar_build(PiMenuInstall* installation, void* handle);
// Fills the pop-up of the menu state; -2 when there is none.
int pi_menubar_build_popup(void* handle);
// The user chose an item: its control string goes to the input queue as a
// text event. 0, -1 queue full, -2 for a missing item.
int pi_menu_item_choose(PiMenuItem* item);
// What pi_menu_show_status_text and the notices are given.
constexpr int PI_MENU_BY_SUBMENU = 1;  // a driver submenu handle
constexpr int PI_MENU_BY_ITEM = 2;     // a PiMenuItem
constexpr int PI_MENU_BY_TEXT = 3;     // a text
constexpr int PI_MENU_BY_INSTALL = 0;  // a PiMenuInstall
// Shows the status text of an item (kind 2), of the item a submenu hangs from
// (kind 1) or a text (kind 3) on the status line. 0, -2 when nothing is found.
int pi_menu_show_status_text(int kind, void* object);
// Refreshes the status line. 0.
int pi_menu_clear_status_text();
// Posts the menu's entry or exit function (of a PiMenuInstall, kind 0, or of
// a driver submenu handle, kind 1) as a text event when it has one. 0, -1, -2
// when the menu is not found.
int pi_menu_run_entry_fnc(int kind, void* object);
int pi_menu_run_exit_fnc(int kind, void* object);
// An item is highlighted (kind 2; kind 1: the item a driver submenu hangs
// from): remembers it and pushes 4141, HELP, 4142. 0, -1 when the queue
// refuses them.
int pi_menu_select_notify(int kind, void* object);
// A menu of the window system is open for selection (begin) or closed again
// (end): the menu notices of the input queue. Begin makes the remembered item
// the menu manager's selected object, end clears it.
void pi_menu_select_begin();
void pi_menu_select_end();
// A right-button press asks for the pop-up menu: unless a pop-up request is
// pending, marks one, reports a right press and release and pushes the pop-up
// key. 0, -1 when the queue refuses the key.
int pi_mouse_popup_click(PiMouseReport* report);
