// The menu manager: menu scripts, menus and items, and the scopes of
// installed menus.
//
// Every menu the application can show lives here: scripts loaded from files
// (menufile.h) or built at run time, each a list of MenuDefs holding lists of
// MenuItemDefs. Scripts are kept per location: the application's list is a
// static head, the current screen's and the current field's lists hang in the
// object's menu holder (extension record 9, made on demand).
//
// The manager has one entry, mnu_manager, installed as the MenuManagerHook
// (mnu_hook_set). The exported functions (sm_menu.h), the key sources, the
// screen manager and the presentation layer reach menus only through the hook
// with an operation code, an integer and a pointer (usually a MenuRequest):
//
//   11 load a script (integer: location; pointer: the file name)
//   12 unload a script (integer: location; pointer: the name, or null for all)
//   21-24 create a menu, change and read a menu property, delete a menu
//   31-34 create an item, change and read an item property, delete an item
//   13 refresh the menu-bar choice; 14 toggle the system menu bar; 15 lock
//   or restore the system-menu switch; 16 nothing
//   41 install a menu in a scope; 42 remove a scope's top; 43-46 hand out,
//   push, pop and free installed entries; 51 attach a menu holder; 52 free a
//   holder's contents
// Any other code answers 0. Results are MNERR_ codes.
//
// The presentation layer hears of every change through the control hook
// (operations 1282 to 1291). The scopes keep InstalledMenu entries; the
// instance tree of each installation (MenuDef::links, MenuItemDef::bindings,
// InstalledMenu::instance), its toolbar list, the mnemonic map of the shown
// menu bar and the menu that a pop-up opens belong to the menu installation
// (menuinst.h).
//
// One thread; the manager's state is plain global state.
#pragma once

#include <cstdint>

#include "props/objhdr.h"
#include "sm_menu.h"

struct MenuDef;
struct InstalledMenu;
struct MenuLink;          // a menu as shown by one installation (menuinst.h)
struct MenuItemBinding;   // a submenu item as shown by one installation (menuinst.h)
struct MenuInstance;      // the instance tree of one installation (menuinst.h)
struct ScreenRecord;

// ---- Flag words ---------------------------------------------------------------------

// Menu flags word: these two, plus the defaults that new items take (the item
// flags below).
constexpr uint32_t MENU_FLAG_EXTERNAL = 0x40;
constexpr uint32_t MENU_FLAG_TEAR = 0x80;
// Flags of a menu created at run time: active, accelerator shown and active.
constexpr uint32_t MENU_FLAGS_NEW = 0x1900;
// What a new item copies from its menu's flags.
constexpr uint32_t MENU_ITEM_DEFAULTS_MASK = 0xFF1F;

// Item flags word.
constexpr uint32_t ITEM_SEP_STYLE_MASK = 0x1F;
constexpr uint32_t ITEM_FLAG_ACTIVE = 0x100;
constexpr uint32_t ITEM_FLAG_INDICATOR = 0x200;
constexpr uint32_t ITEM_FLAG_IS_HELP = 0x400;
constexpr uint32_t ITEM_FLAG_SHOW_ACCEL = 0x800;
constexpr uint32_t ITEM_FLAG_ACCEL_ACTIVE = 0x1000;
constexpr uint32_t ITEM_FLAG_RIGHT_2_LEFT = 0x2000;
constexpr uint32_t ITEM_DISPLAY_MASK = 0xC000;
constexpr uint32_t ITEM_FLAG_NOT_IN_MENU = 0x4000;   // within ITEM_DISPLAY_MASK
constexpr uint32_t ITEM_FLAG_ON_TOOLBAR = 0x8000;    // within ITEM_DISPLAY_MASK

// Menu state word.
constexpr uint32_t MENU_STATE_CHANGED = 0x2;     // changed since last shown
constexpr uint32_t MENU_STATE_EXPANDING = 0x8;   // its tree is being bound
// Item work word.
constexpr uint32_t ITEM_WORK_VISITED = 0x8;

constexpr int ITEM_ORDER_DEFAULT = 100;

// ---- Records ------------------------------------------------------------------------
// Every string is an owned copy (sm_fmalloc), null when absent.

struct MenuItemDef {
    MenuItemDef* next;
    int type;                      // MI_ / MT_ value
    char* label;
    int mnemonic;                  // index of the mnemonic in the label, -1 none
    char* control;                 // control string
    int accel;                     // accelerator key code, 0 none
    char* submenu_name;
    MenuDef* submenu;              // the resolved submenu, filled lazily; not owned
    char* status_text;
    char* help_tag;
    char* memo;
    char* tm_class;                // transaction class
    uint32_t flags;                // ITEM_ flags, separator style, display placement
    uint32_t work;                 // ITEM_WORK_
    char* name;
    void* extra;                   // freed with the item
    MenuItemBinding* bindings;
    int order;                     // toolbar order
    char* act_pixmap;
    char* inact_pixmap;
    char* arm_pixmap;
    char* hot_pixmap;
    char* button_label;
    char* tool_tip;
    char* ext_help_tag;
    char* toolbar_name;
};

struct MenuDef {
    MenuDef* next;
    MenuItemDef* items;
    int item_count;
    char* title;
    char* help_tag;
    char* entry_fnc;
    char* exit_fnc;
    uint32_t flags;                // MENU_FLAG_ and the item defaults
    uint32_t state;                // MENU_STATE_
    char* name;
    void* extra;                   // freed with the menu
    MenuLink* links;
    char* ext_help_tag;
};

struct MenuScript {
    MenuScript* next;              // next script at the same location
    MenuDef* menus;
    int menu_count;
    char* name;
};

// The record passed with most operations. Whoever builds one clears it and
// sets item_number to -1 first (mnu_request_init).
struct MenuRequest {
    int location;                  // MNL_ mask (menu and item operations, install)
    const char* script;
    const char* menu;
    const char* item;              // items are addressed by name when set
    int item_number;               // counted from 0; -1 when addressed by name
    int property;
    int int_value;                 // in: new value or item type; out: integer property read
    char* string_value;            // in: new string or item name; out: the caller's buffer
    InstalledMenu* installed;      // operations 43, 44, 46 and 61
    int string_size;               // bytes of the buffer in string_value when reading
};

// An entry of a scope stack.
struct InstalledMenu {
    InstalledMenu* next;           // the entry beneath
    int location;                  // where its script was found
    char* script_name;             // owned copies; either may be null
    char* menu_name;
    uint32_t flags;                // INSTALLED_
    MenuScript* script;            // null when installed without a script name
    MenuDef* menu;
    MenuInstance* instance;
};
constexpr uint32_t INSTALLED_NAME_LOST = 0x1;   // a name could not be copied
constexpr uint32_t INSTALLED_CHANGED = 0x2;     // changed since last shown

// Extension record 9 of a screen or a field (its own installed menu and the
// scripts loaded at its location), and 18 of a screen (its own pop-up menu;
// scripts unused).
struct MenuHolder {
    ExtRecord ext;
    InstalledMenu* installed;
    MenuScript* scripts;
};

// What the control hook receives with the menu operations 1282 and 1286 to
// 1289 (item null for 1282). Operation 1283 gets a MenuInstallNotice, 1284 and
// 1291 the MenuInstance, 1285 and 1288 the MenuLink (menuinst.h).
struct MenuNotice {
    MenuDef* menu;
    MenuItemDef* item;
};

// Control-hook operations of the menus.
constexpr int MNU_CTL_MENU_PROPERTY = 1282;
constexpr int MNU_CTL_INSTALLED = 1283;
constexpr int MNU_CTL_MENU_BAR = 1284;
constexpr int MNU_CTL_LINK_FREED = 1285;
constexpr int MNU_CTL_ITEMS_LEAVE = 1286;
constexpr int MNU_CTL_ITEM_PROPERTY = 1287;
constexpr int MNU_CTL_MENU_FREED = 1288;
constexpr int MNU_CTL_ITEMS_JOIN = 1289;
constexpr int MNU_CTL_POPUP = 1290;  // the presentation layer opens its pop-up menu
constexpr int MNU_CTL_INSTANCE_FREED = 1291;
// Bits of 1286 and 1289.
constexpr int MNU_CTL_IN_MENU = 1;
constexpr int MNU_CTL_ON_TOOLBAR = 2;
constexpr int MNU_CTL_ITEM_CREATED = 7;   // 1289 for a new item
constexpr int MNU_CTL_ITEM_DELETED = 4;   // 1286 for a deleted item

// Operations of the hook.
enum MenuOperation : int {
    MNU_OP_LOAD = 11,
    MNU_OP_UNLOAD = 12,
    MNU_OP_BAR_REFRESH = 13,
    MNU_OP_SYSMENU_TOGGLE = 14,
    MNU_OP_SYSMENU_LOCK = 15,
    MNU_OP_FLUSH = 16,
    MNU_OP_MENU_CREATE = 21,
    MNU_OP_MENU_CHANGE = 22,
    MNU_OP_MENU_GET = 23,
    MNU_OP_MENU_DELETE = 24,
    MNU_OP_ITEM_CREATE = 31,
    MNU_OP_ITEM_CHANGE = 32,
    MNU_OP_ITEM_GET = 33,
    MNU_OP_ITEM_DELETE = 34,
    MNU_OP_INSTALL = 41,
    MNU_OP_REMOVE = 42,
    MNU_OP_SCOPE_TOP = 43,
    MNU_OP_SCOPE_PUSH = 44,
    MNU_OP_SCOPE_POP = 45,
    MNU_OP_INSTALLED_FREE = 46,
    MNU_OP_SCREEN_MENU_REMOVE = 47,
    MNU_OP_HOLDER_ATTACH = 51,
    MNU_OP_HOLDER_FREE = 52,
    MNU_OP_CURRENT_MENU = 61,
};

// ---- The hook -----------------------------------------------------------------------

using MenuManagerHook = int (*)(int operation, int argument, void* data);

// Installs the hook (null removes it) and returns the one it replaces.
MenuManagerHook mnu_hook_set(MenuManagerHook hook);
// The hook installed, or null.
MenuManagerHook mnu_hook_get();

// The menu manager: carries out one operation (see above).
int mnu_manager(int operation, int argument, void* data);

// Clears a request and sets its item number to -1.
void mnu_request_init(MenuRequest* request);

// ---- Manager state --------------------------------------------------------------------

// The application location's scripts (head of the list).
MenuScript* mnu_applic_scripts();
// The top entry of a scope 0-5, or null.
InstalledMenu* mnu_scope_top(int scope);
// The scope shown as the menu bar, -1 none.
int mnu_shown_scope();
// The system-menu switch: 0 application bar, non-zero system bar, negative locked.
int mnu_sysmenu_switch();
// The selected menu object: the item a presentation menu has selected while it
// is open (so that help can name it), null when none.
void mnu_selected_item_set(MenuItemDef* item);
MenuItemDef* mnu_selected_item();
// The display cell of the last pop-up request (sm_popup_at_cur).
struct MenuPopupCell {
    int line;
    int column;
};
MenuPopupCell& mnu_popup_cell();

// The menu of a location: with a script name, that script's menu of that name
// (its first menu without a name); without, the first non-external menu of
// that name among the location's scripts. MNERR_ codes.
int mnu_menu_lookup(int location, const char* script_name, const char* menu_name, MenuScript** script_out,
                    MenuDef** out);

// The screen's fields lose their menus (their holders' installed menus and
// scripts), as when the screen is closed.
void mnu_field_menus_remove(ScreenRecord* screen);

// Unloads every script at every location reachable from here (the
// application's), empties the scopes and resets the state; for shut-down and
// tests.
void mnu_reset();

// ---- Building and changing records ------------------------------------------------------
// The operations below work on records directly, without locations or
// notifications; the file reader and the menu compiler build scripts with them
// and the manager's operations are made of them. Results are MNERR_ codes.

// A new empty script named by a copy of name (null allowed), or null.
MenuScript* mnu_script_new(const char* name);
// Frees a script that is in no location's list, with its menus and items.
void mnu_script_free(MenuScript* script);
// Frees every menu of a script (the script stays, empty).
void mnu_script_clear(MenuScript* script);

// A new menu with defaults (no strings, the given flags) appended to the
// script, its count raised; null when memory runs out.
MenuDef* mnu_menu_append(MenuScript* script, uint32_t flags);
// A new item with defaults (no strings, mnemonic -1, order 100) appended to
// the menu, its count raised; null when memory runs out.
MenuItemDef* mnu_item_append(MenuDef* menu, int type, uint32_t flags);

// The first menu of the script with that name (exact), or null.
MenuDef* mnu_menu_find(const MenuScript* script, const char* name);
// The first item of the menu with that name (exact), or null.
MenuItemDef* mnu_item_find(const MenuDef* menu, const char* name);
// The item at a 0-based position, or null.
MenuItemDef* mnu_item_at(const MenuDef* menu, int number);

// Resolves the script's unresolved submenu items to the script's named,
// non-external menus (the first menu of a name wins).
void mnu_script_resolve_submenus(MenuScript* script);

// Creates a menu named name at the end of the script with MENU_FLAGS_NEW and
// resolves the script's unresolved submenu items that name it. MNERR_DATA
// without a name or when the script has a menu of that name; MNERR_MALLOC.
int mnu_menu_create_in(MenuScript* script, const char* name, MenuDef** out);
// Creates an item of a creatable type named name (null: "") before `before`
// (null appends), with the menu's defaults. MNERR_DATA for another type or a
// name the menu has; MNERR_MALLOC.
int mnu_item_create_in(MenuDef* menu, MenuItemDef* before, int type, const char* name, MenuItemDef** out);

// The flags a new item of that type takes from its menu: the menu's item
// defaults, the indicator only for toggle items.
uint32_t mnu_item_default_flags(const MenuDef* menu, int type);

// 's' for a string property, 'i' for an integer one, 0 for an unknown number.
int mnu_property_kind(int property);
// 1 when an item of that type takes the property, else 0.
int mnu_item_takes(int type, int property);

// Sets a menu or item property to int_value or a copy of str_value, checking
// that it applies and that the value is allowed. *changed (when not null) says
// whether the stored value differs afterwards. MNERR_DATA, MNERR_READ_ONLY,
// MNERR_MALLOC; nothing changes on failure.
int mnu_menu_property_set(MenuDef* menu, int property, int int_value, const char* str_value, bool* changed);
int mnu_item_property_set(MenuItemDef* item, int property, int int_value, const char* str_value, bool* changed);
// Reads a menu or item property: an integer into *int_value, or a string
// (as stored, possibly null) into *str_value. MNERR_DATA when it does not apply.
int mnu_menu_property_get(const MenuDef* menu, int property, int* int_value, const char** str_value);
int mnu_item_property_get(const MenuItemDef* item, int property, int* int_value, const char** str_value);

// Frees a menu's or an item's strings and record (not its neighbours).
void mnu_item_free(MenuItemDef* item);
void mnu_menu_free(MenuDef* menu);
