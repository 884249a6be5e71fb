// Menu installation: what the menu bar shows and what keys and pop-up
// requests reach through it.
//
// The scopes of installed menus live in the menu manager (menumgr.h); this
// module keeps what hangs from them. Each installation gets an instance tree:
// a MenuInstance with a root MenuLink for the installed menu, a
// MenuItemBinding for every submenu item shown, and a MenuLink for the
// submenu each binding opens. Every MenuDef lists its links and every
// MenuItemDef its bindings, so a change of a menu reaches each installation
// that shows it. A menu already being expanded is not entered again: a menu
// that names itself as a submenu is shown once per installation, and the
// repeated item gets a binding without a link.
//
// Items placed on the toolbar (display bit 0x8000) join the installation's
// toolbar list, sorted by their order and, among equal orders, by where they
// stand in the menu tree. Field pop-up menus (scope 3) have no toolbar.
//
// Further: the mnemonic map of the menu bar that is shown, the notices that
// tell the character-mode driver (its operation 3) and the presentation layer
// (1283 to 1291) of changes, the accelerator search of keys read by the key
// sources, the menu that a pop-up request opens (operation 61), and the menu
// system's start-up registration with the screen manager (mnu_system_init).
//
// One thread.
#pragma once

#include <cstdint>

struct InstalledMenu;
struct MenuDef;
struct MenuItemDef;
struct MenuLink;
struct MenuItemBinding;
struct ScreenRecord;
struct ToolbarEntry;

// ---- Instance trees ----------------------------------------------------------------

// One per installation. Its first word is always null: a link's owner whose
// first word is null is an instance, any other owner is a MenuItemBinding
// (whose first word is its item).
struct MenuInstance {
    void* zero;
    MenuLink* root;                // the installed menu as shown; null once that menu is deleted
    unsigned sequence;             // the installation's number
    int scope;
    void* presentation;            // the presentation layer's word (where a binding keeps its own)
    void* reserved[2];
    ToolbarEntry* toolbar;         // sorted by order, then by place in the tree
};

// A menu as shown within one installation.
struct MenuLink {
    MenuDef* menu;
    void* owner;                   // the MenuInstance of the root, else the MenuItemBinding that opens it
    unsigned sequence;
    int scope;
    void* presentation;            // the presentation layer's word
    MenuLink* next;                // next link of the same menu
};

// A submenu item as shown within one installation.
struct MenuItemBinding {
    MenuItemDef* item;
    MenuLink* submenu;             // null when the submenu is missing or already being expanded
    unsigned sequence;
    int scope;
    void* presentation;            // the presentation layer's word
    MenuItemBinding* next;         // next binding of the same item
    MenuLink* parent;              // the link of the menu holding the item
    void* reserved;
};

struct ToolbarEntry {
    MenuItemDef* item;
    ToolbarEntry* next;
    MenuLink* link;                // the link through which the item was reached
};

// What the control hook receives with operation 1283 (a menu installed).
struct MenuInstallNotice {
    ScreenRecord* screen;          // the current screen for scopes 1 and 4, else null
    MenuInstance* instance;
};

// Makes the instance tree of a new installation of entry's menu in a scope:
// the instance, its root link and everything bound below it. MNERR_MALLOC
// when the instance or its root cannot be made (nothing is kept then), or
// when binding stopped short (what was bound stays).
int mni_instance_make(InstalledMenu* entry, int scope, unsigned sequence);
// Frees an installation's tree and toolbar list, telling the presentation
// layer of each link (1285) and of the instance (1291).
void mni_instance_free(MenuInstance* instance);
// The instance a link belongs to, or null when its chain of owners is cut.
MenuInstance* mni_link_instance(const MenuLink* link);

// Before an item is deleted: its bindings go with their submenu trees. It
// leaves the toolbar lists (mni_toolbar_leave) only after the presentation
// layer was told, which finds its toolbar button by its place in them.
void mni_item_unbind(MenuDef* menu, MenuItemDef* item);
// Before a menu is deleted (its items already gone): each of its links is
// told (1288), detached from its owner and freed; the scope that installed it
// is marked changed.
void mni_menu_links_drop(MenuDef* menu);
// After an item's display placement changed: it joins (bit 0x8000 newly set)
// or leaves (bit cleared) the toolbar list of every installation showing its menu.
void mni_toolbar_join(MenuDef* menu, MenuItemDef* item);
void mni_toolbar_leave(MenuDef* menu, MenuItemDef* item);
// After a toolbar item's order changed: it takes its new place in every list.
void mni_toolbar_resort(MenuDef* menu, MenuItemDef* item);
// After an item's submenu changed: its bindings go, and it is bound again
// under every link of its menu.
void mni_item_rebind(MenuDef* menu, MenuItemDef* item);

// ---- Menu bar --------------------------------------------------------------------------

// Values of the mnemonic map.
constexpr uint8_t MNI_MAP_NONE = 0;
constexpr uint8_t MNI_MAP_ACTIVE = 1;
constexpr uint8_t MNI_MAP_INACTIVE = 2;

// Rebuilds the mnemonic map from the menu shown as the bar (null clears it).
void mni_mnemonic_map_build(const MenuDef* menu);
// The map's entry for a key (0 for keys of 256 and above).
uint8_t mni_mnemonic_map_get(int key);
// The key an item's mnemonic stands for (the first non-blank label character
// at or after the mnemonic index, lower case, without Shift), or 0 when the
// item has none.
int mni_item_mnemonic_key(const char* label, int mnemonic);

// Called by the menu manager after it chose the scope to show: when the scope
// or its top entry (or that entry's menu) changed, rebuilds the map and tells
// the driver and the presentation layer. `changed` is true when the manager
// found the choice changed.
void mni_bar_shown(InstalledMenu* top, bool changed);

// Operation 61: the installed menu that a pop-up request opens now, or null.
// MNERR_DATA when no bar scope is shown.
int mni_current_menu(InstalledMenu** out);

// The accelerator and mnemonic check of a key read by the key sources: the
// key, MNBR (the driver pushed the key back for the bar), or XCTL when a
// control string was handed over.
int mnu_accel_key(int key);

// Registers the menu system with the screen manager: the window operations'
// menu steps (field menus removed, the screen's pop-up menu removed, the
// screen bar restored after the stack changed). Run once by start-up.
void mnu_system_init();
