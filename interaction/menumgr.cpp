// The menu manager: records of scripts, menus and items, their properties,
// the locations that keep scripts, the scope stacks of installed menus, and
// the hook that carries out every menu operation. See menumgr.h.
#include "interaction/menumgr.h"

#include <cstring>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "interaction/menudrv.h"
#include "interaction/menufile.h"
#include "interaction/menuinst.h"
#include "pi/pihooks.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"

namespace {

// ---- Manager state ------------------------------------------------------------------------

struct MenumgrManagerState {
    // Held for mnu_hook_set and mnu_hook_get to swap and read; mnu_manager does not call through
    // it.
    MenuManagerHook hook = nullptr;
    // Head of the application location's script list. Screens and fields keep theirs in a
    // MenuHolder attached to the object, so location_list can hand out either head in the same
    // form.
    MenuScript* applic_scripts = nullptr;
    // Each scope is a stack linked through InstalledMenu::next, with the top entry here. Entries
    // of the screen, field and screen pop-up scopes are owned by a MenuHolder, those of the other
    // scopes by the stack itself, and every path that frees an entry has to respect that
    // difference.
    InstalledMenu* scopes[MNS_SCOPES] = {};
    // Scope that bar_refresh last chose as the menu bar, or -1 when none counts as shown. Code
    // that empties the shown scope sets it to -1, so that the next bar_refresh sees a difference
    // and reports a changed bar.
    int shown_scope = -1;
    // Zero leaves the choice to the screen and application bars; any other value prefers the
    // system bar. A negative value also blocks MNU_OP_SYSMENU_TOGGLE.
    int sysmenu_switch = 0;
    MenuItemDef* selected_item = nullptr;   // set by the presentation layer's open menus
    // While installed entries are checked after an unload, the bar is not
    // refreshed: an entry of a later scope may still hold a menu that is gone.
    bool refresh_held = false;
    // Value of sysmenu_switch kept by MNU_OP_SYSMENU_LOCK for the matching unlock. There is one
    // slot, so locks do not nest.
    int sysmenu_saved = 0;
    // Passed to mni_instance_make for each new installation and raised after one succeeds, so a
    // failed attempt does not use up a number.
    unsigned sequence = 0;
    // Set once screen_holders_release is registered. mnu_reset leaves it alone because the
    // registration outlives a reset, and a second one would run the release twice.
    bool release_registered = false;
    MenuPopupCell popup_cell{};
};

// One instance serves the whole program, and the functions here take no lock around it.
MenumgrManagerState g_menumgr;

bool valid_scope(int scope) { return scope >= 0 && scope < MNS_SCOPES; }

// ---- Strings --------------------------------------------------------------------------

bool same_text(const char* a, const char* b) {
    // Two nulls count as equal, while null and a text differ. string_set relies on this to see
    // that clearing an already empty field changes nothing.
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

// Unlike same_text, a null name matches nothing here, so unnamed records are passed over in
// searches. The wanted text must not be null; callers test that first.
bool menumgr_name_is(const char* name, const char* wanted) { return name != nullptr && std::strcmp(name, wanted) == 0; }

// Replaces *field with a copy of value (null clears). Nothing changes when the
// value is already there or the copy cannot be made.
int string_set(char** field, const char* value, bool* changed) {
    if (same_text(*field, value)) return MNERR_OK;
    char* copy = nullptr;
    if (value != nullptr) {
        // The copy is made before the old text is freed. A failed allocation therefore leaves the
        // field as it was, and a value that points into the old text is still readable while it is
        // copied.
        copy = sm_strdup(value);
        if (copy == nullptr) return MNERR_MALLOC;
    }
    sm_ffree(*field);
    *field = copy;
    *changed = true;
    return MNERR_OK;
}

// Accepts 0 and 1 alone, so a stray integer is refused with MNERR_DATA instead of being read as
// true. *changed is raised but never lowered here; the property setters clear it first.
int menumgr_flag_set(uint32_t* flags, uint32_t bit, int value, bool* changed) {
    if (value != 0 && value != 1) return MNERR_DATA;
    const uint32_t updated = value != 0 ? (*flags | bit) : (*flags & ~bit);
    if (updated != *flags) {
        *flags = updated;
        *changed = true;
    }
    return MNERR_OK;
}

int sep_style_set(uint32_t* flags, int value, bool* changed) {
    // The value must fit inside the style mask, and its type part must not go beyond
    // SEP_ETCHEDOUT_DASHED. The first test also keeps the value from spilling into the unrelated
    // flag bits that share the word.
    if (value < 0 || value > static_cast<int>(ITEM_SEP_STYLE_MASK) || (value & SEP_TYPE_MASK) > SEP_ETCHEDOUT_DASHED) {
        return MNERR_DATA;
    }
    // The whole style field is cleared before the new value goes in; a plain OR would mix the bits
    // of the old style with the new one.
    const uint32_t updated = (*flags & ~ITEM_SEP_STYLE_MASK) | static_cast<uint32_t>(value);
    if (updated != *flags) {
        *flags = updated;
        *changed = true;
    }
    return MNERR_OK;
}

// Takes any integer and so cannot fail. It returns a status so that the property setters can
// return its result directly.
int int_set(int* field, int value, bool* changed) {
    if (*field != value) {
        *field = value;
        *changed = true;
    }
    return MNERR_OK;
}

// ---- Item classes -------------------------------------------------------------------

// One bit per class of item type; the six edit types share one class bit as
// they take the same properties.
enum ItemClass : unsigned {
    IC_SEPARATOR = 1,
    IC_SUBMENU = 2,
    IC_ACTION = 4,
    IC_TOGGLE = 8,
    IC_WINDOWS_OPT = 16,
    IC_WINDOWS_LIST = 32,
    IC_EDIT = 64,
    IC_ALL = 127,
};

// Maps an item type to its class bit, which mnu_item_takes tests against the set from
// property_classes. A result of 0 shares no bit with any set, so such a type takes no property,
// and creatable_type refuses to create it.
unsigned item_class(int type) {
    switch (type) {
        case MI_SEPARATOR: return IC_SEPARATOR;
        case MI_SUBMENU: return IC_SUBMENU;
        case MI_ACTION_BTTN: return IC_ACTION;
        case MI_TOGGLE_BTTN: return IC_TOGGLE;
        case MT_WINDOWS_OPT: return IC_WINDOWS_OPT;
        case MT_WINDOWS_LIST: return IC_WINDOWS_LIST;
        case MT_EDIT_CUT:
        case MT_EDIT_DELETE:
        case MT_EDIT_PASTE:
        case MT_EDIT_SELECT:
        case MT_EDIT_COPY:
        case MT_EDIT_CLEAR: return IC_EDIT;
        default: return 0;  // MT_EDIT_SPECIAL and unknown types take nothing
    }
}

// The classes that take each item property.
unsigned property_classes(int property) {
    // These sets overlap but differ: kButtons is 2+4+8 = 14 and kCommands is 4+8+64 = 76. A
    // submenu (2) is thus in the first and not in the second, and an edit item (64) the other way
    // round.
    constexpr unsigned kButtons = IC_SUBMENU | IC_ACTION | IC_TOGGLE;
    constexpr unsigned kCommands = IC_ACTION | IC_TOGGLE | IC_EDIT;
    switch (property) {
        case MNI_NAME:
        case MNI_TYPE: return IC_ALL;
        case MNI_ACTIVE:
        case MNI_IS_HELP:
        case MNI_MEMO:
        case MNI_TM_CLASS:
        case MNI_MNEMONIC:
        case MNI_LABEL: return kButtons;
        case MNI_STAT_TEXT:
        case MNI_HELP_TAG:
        case MNI_EXT_HELP_TAG: return kButtons | IC_EDIT;
        // The set adds up to 14+16+32+64 = 126, which is every class but the separator.
        case MNI_RIGHT_2_LEFT: return kButtons | IC_WINDOWS_OPT | IC_WINDOWS_LIST | IC_EDIT;
        case MNI_ACCEL:
        case MNI_SHOW_ACCEL:
        case MNI_ACCEL_ACTIVE:
        case MNI_ACT_PIXMAP:
        case MNI_INACT_PIXMAP:
        case MNI_ARM_PIXMAP:
        case MNI_HOT_PIXMAP:
        case MNI_TOOL_TIP:
        case MNI_BUTTON_LABEL: return kCommands;
        case MNI_ORDER:
        case MNI_TOOLBAR_NAME: return kCommands | IC_SEPARATOR;
        case MNI_DISPLAY_ON: return kCommands | IC_SEPARATOR | IC_SUBMENU;
        case MNI_CONTROL: return IC_ACTION | IC_TOGGLE;
        case MNI_SEP_STYLE: return IC_SEPARATOR;
        case MNI_SUBMENU: return IC_SUBMENU;
        case MNI_INDICATOR: return IC_TOGGLE;
        // An unknown property belongs to no class, so the item setter and getter refuse it with
        // MNERR_DATA before they look for a field or a flag.
        default: return 0;
    }
}

// Tests for a class rather than listing types, so a type added to item_class becomes creatable as
// well.
bool creatable_type(int type) { return item_class(type) != 0; }

// The flag bit behind a flag property of items (and of menus, as defaults).
uint32_t item_flag_bit(int property) {
    // MNI_DISPLAY_ON and MNI_SEP_STYLE also live in the flags word but cover several bits, so they
    // are handled apart and give 0 here.
    switch (property) {
        case MNI_SHOW_ACCEL: return ITEM_FLAG_SHOW_ACCEL;
        case MNI_INDICATOR: return ITEM_FLAG_INDICATOR;
        case MNI_ACTIVE: return ITEM_FLAG_ACTIVE;
        case MNI_IS_HELP: return ITEM_FLAG_IS_HELP;
        case MNI_ACCEL_ACTIVE: return ITEM_FLAG_ACCEL_ACTIVE;
        case MNI_RIGHT_2_LEFT: return ITEM_FLAG_RIGHT_2_LEFT;
        default: return 0;
    }
}

// The string field behind a string property of an item, or null.
char** item_string_field(MenuItemDef* item, int property) {
    // The address of the field is returned, not its text, so the same lookup serves reading,
    // replacing and freeing. A string property added to items needs a case here, one in
    // property_classes and one in mnu_property_kind.
    switch (property) {
        case MNI_NAME: return &item->name;
        case MNI_LABEL: return &item->label;
        case MNI_CONTROL: return &item->control;
        case MNI_SUBMENU: return &item->submenu_name;
        case MNI_STAT_TEXT: return &item->status_text;
        case MNI_HELP_TAG: return &item->help_tag;
        case MNI_MEMO: return &item->memo;
        case MNI_TM_CLASS: return &item->tm_class;
        case MNI_ACT_PIXMAP: return &item->act_pixmap;
        case MNI_INACT_PIXMAP: return &item->inact_pixmap;
        case MNI_ARM_PIXMAP: return &item->arm_pixmap;
        case MNI_HOT_PIXMAP: return &item->hot_pixmap;
        case MNI_TOOL_TIP: return &item->tool_tip;
        case MNI_EXT_HELP_TAG: return &item->ext_help_tag;
        case MNI_BUTTON_LABEL: return &item->button_label;
        case MNI_TOOLBAR_NAME: return &item->toolbar_name;
        default: return nullptr;
    }
}

// The string field behind a string property of a menu, or null.
char** menu_string_field(MenuDef* menu, int property) {
    // The help tags use the item property numbers, since menus and items share them. MN_NAME is
    // listed for reading and freeing; mnu_menu_property_set turns away writes to it before it gets
    // here.
    switch (property) {
        case MN_NAME: return &menu->name;
        case MN_TITLE: return &menu->title;
        case MN_ENTRY_FNC: return &menu->entry_fnc;
        case MN_EXIT_FNC: return &menu->exit_fnc;
        case MNI_HELP_TAG: return &menu->help_tag;
        case MNI_EXT_HELP_TAG: return &menu->ext_help_tag;
        default: return nullptr;
    }
}

// The flag bit behind a flag property of a menu, or 0.
uint32_t menu_flag_bit(int property) {
    switch (property) {
        case MN_TEAR: return MENU_FLAG_TEAR;
        case MN_EXTERNAL: return MENU_FLAG_EXTERNAL;
        case MNI_SHOW_ACCEL:
        case MNI_INDICATOR:
        case MNI_ACTIVE:
        case MNI_ACCEL_ACTIVE:
        // A menu keeps these bits as defaults for items created in it later, in the same positions
        // as in an item's flags, which lets mnu_item_default_flags copy them with a mask.
        // MNI_IS_HELP is not among them.
        case MNI_RIGHT_2_LEFT: return item_flag_bit(property);
        default: return 0;
    }
}

// ---- Notifications --------------------------------------------------------------------

void menumgr_notify(int operation, int value, MenuDef* menu, MenuItemDef* item) {
    // The hook is fetched anew for each notice, so one that is set or cleared in between takes
    // effect at once. Without a hook the operation goes on silently.
    ControlHook hook = xi_control_hook();
    if (hook == nullptr) return;
    // The notice lives on this stack frame, so a hook must not keep the pointer after it returns.
    MenuNotice notice{menu, item};
    hook(operation, value, &notice);
}

// ---- Locations ------------------------------------------------------------------------

// The screen object that keeps the scripts of the screen or field location,
// or null when there is no current screen (or field).
ScreenObject* location_object(int location) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return nullptr;
    if (location == MNL_SCREEN) return &screen->header;
    if (location == MNL_FIELD) {
        ElementRecord* element = screen->current_element;
        // A screen can be current with no current element, or with an element that is not a field.
        // Both give null, which location_list turns into MNERR_LOCATION.
        if (element == nullptr || element->field == nullptr) return nullptr;
        return &element->field->header;
    }
    return nullptr;
}

MenuHolder* holder_of(ScreenObject* object, int number) {
    // A null object is accepted, so the result of location_object can be passed on unchecked. The
    // number picks one of the two holders an object may carry: EXT_MENU_HOLDER or EXT_MENU_DATA.
    if (object == nullptr) return nullptr;
    return reinterpret_cast<MenuHolder*>(ext_find(object->ext, number));
}

int holder_free(MenuHolder* holder);

// Frees the holders of a screen and of its widgets when the screen record is freed.
void screen_holders_release(ScreenRecord* screen) {
    for (int i = 0; i < screen->element_count; ++i) {
        ElementRecord* element = screen->elements != nullptr ? screen->elements[i] : nullptr;
        // A field can be reached through several elements. Going on only for the element at the
        // head of the field's own list visits each field once and skips slots that are empty or
        // hold no field.
        if (element == nullptr || element->field == nullptr || element->field->elements != element) continue;
        holder_free(holder_of(&element->field->header, EXT_MENU_HOLDER));
    }
    // The screen may carry two holders, one for its scripts and bar and one for its own pop-up.
    // holder_free answers MNERR_NULL for one that is missing, so neither call needs a test.
    holder_free(holder_of(&screen->header, EXT_MENU_HOLDER));
    holder_free(holder_of(&screen->header, EXT_MENU_DATA));
}

// The object's holder of that number, attached when missing; null when memory
// runs out.
MenuHolder* holder_get_or_add(ScreenObject* object, int number) {
    if (!g_menumgr.release_registered) {
        // The release callback is registered before the first holder is attached. If that fails no
        // holder is made, because nothing would free its scripts and installed entry along with
        // the screen.
        if (scr_record_release_add(screen_holders_release) != 0) return nullptr;
        g_menumgr.release_registered = true;
    }
    return reinterpret_cast<MenuHolder*>(ext_get_or_add(object, number, sizeof(MenuHolder)));
}

// The head of a location's script list. Without `create` the screen and
// field locations need a holder already.
int location_list(int location, bool create, MenuScript*** out) {
    // Callers receive the address of the head pointer, not the first script, so they can link and
    // unlink at the front without knowing which location they work on. The application list needs
    // no holder and cannot fail.
    if (location == MNL_APPLIC) {
        *out = &g_menumgr.applic_scripts;
        return MNERR_OK;
    }
    if (location != MNL_SCREEN && location != MNL_FIELD) return MNERR_LOCATION;
    ScreenObject* object = location_object(location);
    if (object == nullptr) return MNERR_LOCATION;
    MenuHolder* holder = holder_of(object, EXT_MENU_HOLDER);
    if (holder == nullptr) {
        // Reading operations stop here instead of attaching an empty holder; script_load passes
        // create and so gets one made.
        if (!create) return MNERR_LOCATION;
        holder = holder_get_or_add(object, EXT_MENU_HOLDER);
        if (holder == nullptr) return MNERR_MALLOC;
    }
    *out = &holder->scripts;
    return MNERR_OK;
}

// The first script of that name at the location (the first one when name is null).
int find_script(int location, const char* name, MenuScript** out) {
    // The list head is asked for without creating a holder, so a screen without one gives
    // MNERR_LOCATION, while an existing list without a match gives MNERR_SCRIPT. menu_create
    // depends on telling these two apart.
    MenuScript** list = nullptr;
    const int error = location_list(location, false, &list);
    if (error != MNERR_OK) return error;
    for (MenuScript* s = *list; s != nullptr; s = s->next) {
        if (name == nullptr || menumgr_name_is(s->name, name)) {
            *out = s;
            return MNERR_OK;
        }
    }
    return MNERR_SCRIPT;
}

// A null name accepts whatever menu comes first, including an unnamed one.
bool menu_matches(const MenuDef* menu, const char* name) {
    return name == nullptr || menumgr_name_is(menu->name, name);
}

// A menu by script and menu name. With a script name only that script is
// searched; without, every script of the location, passing over external
// menus. *script_out receives the script that holds the menu.
int find_menu(int location, const char* script_name, const char* menu_name, MenuScript** script_out,
              MenuDef** out) {
    // Naming the script makes external menus reachable, because this branch does not test the
    // flag. If two scripts shared the name, just the first would be searched.
    if (script_name != nullptr) {
        MenuScript* script = nullptr;
        const int error = find_script(location, script_name, &script);
        if (error != MNERR_OK) return error;
        for (MenuDef* m = script->menus; m != nullptr; m = m->next) {
            if (menu_matches(m, menu_name)) {
                *script_out = script;
                *out = m;
                return MNERR_OK;
            }
        }
        return MNERR_MENU;
    }
    MenuScript** list = nullptr;
    const int error = location_list(location, false, &list);
    if (error != MNERR_OK) return error;
    for (MenuScript* s = *list; s != nullptr; s = s->next) {
        for (MenuDef* m = s->menus; m != nullptr; m = m->next) {
            // Without a script name, an external menu is passed over even when its name fits, and
            // the search goes on to later menus and scripts.
            if ((m->flags & MENU_FLAG_EXTERNAL) == 0 && menu_matches(m, menu_name)) {
                *script_out = s;
                *out = m;
                return MNERR_OK;
            }
        }
    }
    return MNERR_MENU;
}

// The out parameters are written on success only, so callers start them at null and test the
// status first.
int find_request_menu(const MenuRequest* request, MenuScript** script, MenuDef** menu) {
    return find_menu(request->location, request->script, request->menu, script, menu);
}

int menumgr_find_item(const MenuDef* menu, const MenuRequest* request, MenuItemDef** out) {
    // A name takes precedence over the number. With no name and the number -1 from
    // mnu_request_init nothing is found, and the answer is MNERR_ITEM.
    MenuItemDef* item =
        request->item != nullptr ? mnu_item_find(menu, request->item) : mnu_item_at(menu, request->item_number);
    if (item == nullptr) return MNERR_ITEM;
    *out = item;
    return MNERR_OK;
}

// ---- Installed menus ------------------------------------------------------------------

void installed_free(InstalledMenu* entry) {
    if (entry == nullptr) return;
    // The instance goes first, while the entry it was made for still exists. The caller must
    // already have taken the entry out of its stack and its holder, since neither is updated here.
    mni_instance_free(entry->instance);
    sm_ffree(entry->script_name);
    sm_ffree(entry->menu_name);
    sm_ffree(entry);
}

// Takes an entry out of every scope stack it lies in.
void installed_forget(InstalledMenu* entry) {
    // The loop works on the links themselves, so removing the top and removing a deeper entry are
    // the same assignment. Each stack is searched in full because an entry can lie below the top.
    // The entry is not freed.
    for (InstalledMenu*& top : g_menumgr.scopes) {
        for (InstalledMenu** p = &top; *p != nullptr; p = &(*p)->next) {
            if (*p == entry) {
                *p = entry->next;
                break;
            }
        }
    }
    // A shown scope that has just become empty no longer counts as shown, so the next bar_refresh
    // reports a change even if it settles on the same scope number.
    for (int scope = 0; scope < MNS_SCOPES; ++scope) {
        if (g_menumgr.scopes[scope] == nullptr && g_menumgr.shown_scope == scope) g_menumgr.shown_scope = -1;
    }
}

// Chooses the scope whose menu is the menu bar: the override bar, else the
// system bar while the system-menu switch is on, else the screen's bar, else
// the application's; an empty choice falls back to the system bar. The menu
// installation then rebuilds the mnemonic map and tells the character-mode
// driver and the presentation layer when the bar changed.
void bar_refresh() {
    // installed_validate removes entries one after another, and each removal ends in this
    // function. Returning early keeps a half-checked stack from being shown; installed_validate
    // refreshes once when it is done.
    if (g_menumgr.refresh_held) return;
    // With no override, the switch at 0 and both a screen and an application bar installed, the
    // screen's wins. Setting the switch to 1 picks the system scope without asking whether it
    // holds anything.
    int want = g_menumgr.scopes[MNS_OVERRIDE] != nullptr  ? MNS_OVERRIDE
               : g_menumgr.sysmenu_switch != 0            ? MNS_SYSTEM
               : g_menumgr.scopes[MNS_SCREEN] != nullptr  ? MNS_SCREEN
                                                  : MNS_APPLIC;
    // After this fallback the system scope may itself be empty, and mni_bar_shown is then given a
    // null entry.
    if (g_menumgr.scopes[want] == nullptr) want = MNS_SYSTEM;
    // The comparison is between scope numbers, not entries. A new top within the same scope does
    // not count as changed here; code that uncovers or pushes an entry marks it with
    // INSTALLED_CHANGED instead.
    const bool changed = want != g_menumgr.shown_scope;
    g_menumgr.shown_scope = want;
    mni_bar_shown(g_menumgr.scopes[want], changed);
}

// The holder that owns the entries of scope 1, 3 or 5 for the current screen
// or field; null for other scopes or when there is none (create: attach it).
MenuHolder* scope_holder(int scope, bool create) {
    ScreenObject* object = nullptr;
    int number = EXT_MENU_HOLDER;
    if (scope == MNS_SCREEN) {
        object = location_object(MNL_SCREEN);
    } else if (scope == MNS_FIELD) {
        object = location_object(MNL_FIELD);
    } else if (scope == MNS_SCRN_POPUP) {
        object = location_object(MNL_SCREEN);
        // The pop-up uses the screen's second holder, so the bar and the pop-up of one screen each
        // have their own installed slot and do not displace each other.
        number = EXT_MENU_DATA;
    }
    if (object == nullptr) return nullptr;
    MenuHolder* holder = holder_of(object, number);
    if (holder == nullptr && create) holder = holder_get_or_add(object, number);
    return holder;
}

// In these scopes the holder owns the entry and the stack merely points to it. In the others the
// stack is the owner.
bool scope_is_owned(int scope) { return scope == MNS_SCREEN || scope == MNS_FIELD || scope == MNS_SCRN_POPUP; }

int scope_remove(int scope) {
    if (!valid_scope(scope)) return MNERR_NOT_SUPPORTED;
    InstalledMenu* top = g_menumgr.scopes[scope];
    if (top == nullptr) return MNERR_EMPTY_SCOPE;
    if (!scope_is_owned(scope)) {
        g_menumgr.scopes[scope] = top->next;
        installed_free(top);
    } else {
        MenuHolder* holder = scope_holder(scope, false);
        // The top entry is freed only if it belongs to the current screen or field. The holder's
        // pointer is cleared along with the stack link, otherwise the holder would keep a freed
        // entry and free it again later.
        if (holder != nullptr && holder->installed == top) {
            holder->installed = nullptr;
            g_menumgr.scopes[scope] = top->next;
            installed_free(top);
        } else {
            // Another screen's or field's entry: it stays with its holder.
            g_menumgr.scopes[scope] = nullptr;
        }
    }
    // The entry now uncovered is marked, because the scope number may be the same as before and
    // bar_refresh would then see no change.
    if (g_menumgr.scopes[scope] != nullptr) g_menumgr.scopes[scope]->flags |= INSTALLED_CHANGED;
    if (g_menumgr.scopes[scope] == nullptr && g_menumgr.shown_scope == scope) g_menumgr.shown_scope = -1;
    bar_refresh();
    return MNERR_OK;
}

// Whether an installed entry still names what it holds.
bool installed_still_valid(const InstalledMenu* entry) {
    // A lost name is stored as null, and a null name would match any menu in find_menu. Such an
    // entry cannot be checked, so it is treated as invalid at the first check.
    if ((entry->flags & INSTALLED_NAME_LOST) != 0) return false;
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    if (find_menu(entry->location, entry->script_name, entry->menu_name, &script, &menu) != MNERR_OK) return false;
    // The names are looked up again and the resulting record compared. A reloaded script may offer
    // a menu of the same name in a new record, and then the entry is out of date. The old pointer
    // is compared but not followed, as the menu may already be freed.
    return menu == entry->menu;
}

// Drops the scope tops whose script or menu is gone, then refreshes the bar.
void installed_validate() {
    g_menumgr.refresh_held = true;
    for (int scope = 0; scope < MNS_SCOPES; ++scope) {
        // Only the top is examined. Once a valid top is found, the entries below it stay unchecked
        // until they are uncovered and this runs again.
        while (g_menumgr.scopes[scope] != nullptr && !installed_still_valid(g_menumgr.scopes[scope])) {
            InstalledMenu* before = g_menumgr.scopes[scope];
            scope_remove(scope);
            // The old pointer may be freed by now and is just compared. If the removal had left
            // the same top in place, the loop would otherwise not end.
            if (g_menumgr.scopes[scope] == before) break;
        }
    }
    g_menumgr.refresh_held = false;
    bar_refresh();
}

int scope_install(int scope, const MenuRequest* request) {
    if (!valid_scope(scope)) return MNERR_NOT_SUPPORTED;
    // The requested locations are cut down to those the scope may draw on: any for a field, screen
    // and application for the two screen scopes, application alone for the rest. A request for
    // MNL_ANY in the application scope therefore searches MNL_APPLIC and nothing else.
    int mask = request->location & (scope == MNS_FIELD                                  ? MNL_ANY
                                    : scope == MNS_SCREEN || scope == MNS_SCRN_POPUP ? (MNL_SCREEN | MNL_APPLIC)
                                                                                     : MNL_APPLIC);
    // Only the scopes of a screen or a field need one to be current: the
    // executive installs the system menu bar before the first screen opens.
    const bool screen_scope = scope == MNS_SCREEN || scope == MNS_FIELD || scope == MNS_SCRN_POPUP;
    if ((screen_scope && scr_current() == nullptr) || (scope == MNS_FIELD && location_object(MNL_FIELD) == nullptr))
        mask = 0;
    // Null acts as a wildcard in the searches, so a request with neither name would install
    // whatever came first. It is refused before the present menu is touched.
    if (request->script == nullptr && request->menu == nullptr) return MNERR_SCRIPT;
    // The override scope stacks its menus, while the others replace theirs. The removal comes
    // before the location test and the lookup, so a request that fails there has already emptied
    // the scope.
    if (scope != MNS_OVERRIDE && g_menumgr.scopes[scope] != nullptr) scope_remove(scope);
    if (mask == 0) return MNERR_LOCATION;

    int error = MNERR_MENU;
    int location = 0;
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    constexpr int kOrder[] = {MNL_FIELD, MNL_SCREEN, MNL_APPLIC};
    // The nearest location wins: field, then screen, then application. If none has the menu, the
    // error of the last location tried is returned, so a screen without scripts followed by an
    // application without the menu gives MNERR_MENU.
    for (int candidate : kOrder) {
        if ((mask & candidate) == 0) continue;
        error = find_menu(candidate, request->script, request->menu, &script, &menu);
        if (error == MNERR_OK) {
            location = candidate;
            break;
        }
    }
    if (error != MNERR_OK) return error;

    MenuHolder* holder = nullptr;
    if (scope_is_owned(scope)) {
        // The holder is obtained before the entry is allocated, so running out of memory here
        // leaves no entry to undo.
        holder = scope_holder(scope, true);
        if (holder == nullptr) return MNERR_MALLOC;
    }
    auto* entry = static_cast<InstalledMenu*>(mem_zalloc(sizeof(InstalledMenu)));
    if (entry == nullptr) return MNERR_MALLOC;
    entry->location = location;
    // The script is recorded only if the request named it. The same goes for the names below, so
    // that installed_still_valid repeats the lookup with the wildcards used here.
    entry->script = request->script != nullptr ? script : nullptr;
    entry->menu = menu;
    if (request->script != nullptr && (entry->script_name = sm_strdup(request->script)) == nullptr) {
        // A failed name copy does not stop the installation. The menu works, but the flag makes
        // the next installed_validate that finds it on top drop it.
        entry->flags |= INSTALLED_NAME_LOST;
    }
    if (request->menu != nullptr && (entry->menu_name = sm_strdup(request->menu)) == nullptr) {
        entry->flags |= INSTALLED_NAME_LOST;
    }
    // The instance and its root link, or nothing at all; a tree bound only in
    // part stays installed and the shortage is reported.
    const int bound = mni_instance_make(entry, scope, g_menumgr.sequence);
    // The instance decides success. The entry is not linked anywhere yet, so freeing it is all the
    // cleanup needed; the menu it replaces may already have been removed above.
    if (entry->instance == nullptr) {
        installed_free(entry);
        return MNERR_MALLOC;
    }
    if (scope != MNS_FIELD && scope != MNS_SCRN_POPUP) {
        if (ControlHook hook = xi_control_hook()) {
            // The screen is named for the screen and override scopes; the other scopes reported
            // here are not tied to one and pass null.
            MenuInstallNotice notice{scope == MNS_SCREEN || scope == MNS_OVERRIDE ? scr_current() : nullptr,
                                     entry->instance};
            hook(MNU_CTL_INSTALLED, scope, &notice);
        }
    }
    if (holder != nullptr) {
        // The object's earlier entry, no longer on top anywhere, gives way.
        if (holder->installed != nullptr) {
            // A screen that was covered can still own an entry that scope_remove left with its
            // holder. It is taken out of the stacks before it is freed, since a holder has room
            // for one entry and a stale link would point to freed memory.
            installed_forget(holder->installed);
            installed_free(holder->installed);
        }
        holder->installed = entry;
    }
    // Linking comes after the holder's old entry has left the stacks; otherwise next could be set
    // to the entry that is about to be freed.
    entry->next = g_menumgr.scopes[scope];
    g_menumgr.scopes[scope] = entry;
    bar_refresh();
    ++g_menumgr.sequence;
    // Zero is not guaranteed even though the menu is installed: the status of the binding is
    // passed on, so a partly bound tree reports its shortage here.
    return bound;
}

// Operation 13: after the window stack changed, the screen bar is the own
// entry of the topmost screen that has one (or none).
void screen_scope_restore() {
    WindowStack& stack = scr_window_stack();
    InstalledMenu* own = nullptr;
    // The counter ends the walk after 4096 screens, so a window list that loops back on itself
    // cannot hang the program.
    int guard = 0;
    for (ScreenRecord* s = stack.top != nullptr ? stack.top : stack.current; s != nullptr && guard < 4096;
         s = s->below, ++guard) {
        MenuHolder* holder = holder_of(&s->header, EXT_MENU_HOLDER);
        if (holder != nullptr && holder->installed != nullptr) {
            own = holder->installed;
            break;
        }
    }
    // The stack head is overwritten without freeing anything, because entries of this scope belong
    // to their screens' holders. The next installation or restore finds them there again.
    g_menumgr.scopes[MNS_SCREEN] = own;
    if (own != nullptr) own->flags |= INSTALLED_CHANGED;
    if (own == nullptr && g_menumgr.shown_scope == MNS_SCREEN) g_menumgr.shown_scope = -1;
    bar_refresh();
}

// Operation 47: the screen's own pop-up menu (scope 5) is removed.
int menumgr_screen_menu_remove(ScreenRecord* screen) {
    if (screen == nullptr) return MNERR_NULL;
    MenuHolder* holder = holder_of(&screen->header, EXT_MENU_DATA);
    // A screen without its own pop-up is a success, not an error, so callers need not ask first.
    if (holder == nullptr || holder->installed == nullptr) return MNERR_OK;
    if (g_menumgr.scopes[MNS_SCRN_POPUP] == holder->installed) {
        WindowStack& stack = scr_window_stack();
        ScreenRecord* current = stack.current;
        // scope_remove finds the owning holder through the current screen. The given screen is
        // made current for the length of that call; without this its entry would be taken for
        // another screen's, unlinked and left unfreed in the holder.
        stack.current = screen;
        const int result = scope_remove(MNS_SCRN_POPUP);
        stack.current = current;
        return result;
    }
    // The entry is not the active pop-up, so scope_remove does not apply; it is unlinked wherever
    // it may lie and freed directly.
    installed_forget(holder->installed);
    installed_free(holder->installed);
    holder->installed = nullptr;
    bar_refresh();
    return MNERR_OK;
}

// ---- Scripts at locations -----------------------------------------------------------------

void menu_discard(MenuScript* script, MenuDef* menu);

// Takes a script out of a list and frees it, each menu as a deleted one; the
// installed menus are checked by the caller.
void script_unlink_free(MenuScript** list, MenuScript* script) {
    // The script leaves the list before its menus go, so a lookup made during the notices no
    // longer finds it. The menus are then discarded from the head, each one unbound and announced,
    // and what remains for mnu_script_free is the record and its name.
    for (MenuScript** p = list; *p != nullptr; p = &(*p)->next) {
        if (*p == script) {
            *p = script->next;
            break;
        }
    }
    while (script->menus != nullptr) menu_discard(script, script->menus);
    mnu_script_free(script);
}

int script_load(int location, const char* file) {
    MenuScript** list = nullptr;
    // The holder is created at this point and stays attached, empty, if the file then proves
    // missing or unreadable.
    int error = location_list(location, true, &list);
    if (error != MNERR_OK) return error;
    if (file == nullptr || *file == '\0') return MNERR_SCRIPT;
    MenuScript* script = mnu_script_new(file);
    if (script == nullptr) return MNERR_MALLOC;
    KvFile* f = kv_object_open(file, OBJ_MENU, 0);
    if (f == nullptr) {
        mnu_script_free(script);
        return MNERR_SCRIPT;
    }
    // The new script is read in full before the old one is touched, so a file that cannot be
    // opened or read leaves the loaded script and its installed menus in place. The file is closed
    // before the result is tested, which covers both outcomes.
    const int read = mnf_read(f, script);
    kv_file_close(f, 0);
    if (read != MNF_OK) {
        mnu_script_free(script);
        return MNERR_DATA;
    }
    for (MenuScript* s = *list; s != nullptr; s = s->next) {
        if (menumgr_name_is(s->name, file)) {
            // Loading a name again replaces the script. Menus installed from the old one are
            // dropped by the check, since their records are gone, and must be installed anew. The
            // loop has to stop here because s is freed.
            script_unlink_free(list, s);
            installed_validate();
            break;
        }
    }
    // New scripts go to the front, so searches without a script name meet the latest one first.
    script->next = *list;
    *list = script;
    bar_refresh();
    return MNERR_OK;
}

int script_unload(int location, const char* name) {
    MenuScript** list = nullptr;
    const int error = location_list(location, false, &list);
    if (error != MNERR_OK) return error;
    int result = MNERR_SCRIPT;
    if (name != nullptr) {
        for (MenuScript* s = *list; s != nullptr; s = s->next) {
            if (menumgr_name_is(s->name, name)) {
                // The loop stops after this call since s is freed and its next pointer can no
                // longer be read.
                script_unlink_free(list, s);
                result = MNERR_OK;
                break;
            }
        }
    } else {
        while (*list != nullptr) script_unlink_free(list, *list);
    }
    // Stack entries may still point to menus just freed. The check must come before anything uses
    // them, and it compares those pointers without following them.
    installed_validate();
    bar_refresh();
    return result;
}

// Operation 52: the holder's installed menu and scripts go.
int holder_free(MenuHolder* holder) {
    if (holder == nullptr) return MNERR_NULL;
    if (holder->installed != nullptr) {
        // The entry leaves the stacks before its scripts are freed. The holder record itself is
        // not freed but left empty, so a second call finds nothing to do.
        installed_forget(holder->installed);
        installed_free(holder->installed);
        holder->installed = nullptr;
    }
    while (holder->scripts != nullptr) script_unlink_free(&holder->scripts, holder->scripts);
    installed_validate();
    bar_refresh();
    return MNERR_OK;
}

// ---- Menu and item operations -----------------------------------------------------------

int menu_create(const MenuRequest* request) {
    if (request->menu == nullptr) return MNERR_DATA;
    MenuScript** list = nullptr;
    int error = location_list(request->location, false, &list);
    if (error != MNERR_OK) return error;
    MenuScript* script = nullptr;
    error = find_script(request->location, request->script, &script);
    bool made = false;
    if (error == MNERR_SCRIPT) {
        // With no script name the menu goes into the first script of the location. If there is
        // none, a new one cannot be made without a name.
        if (request->script == nullptr) return MNERR_DATA;
        script = mnu_script_new(request->script);
        if (script == nullptr) return MNERR_MALLOC;
        made = true;
    } else if (error != MNERR_OK) {
        return error;
    }
    // A newly made script is not linked until its menu exists, so a failure leaves no empty script
    // behind. For an existing script the error is returned unchanged.
    error = mnu_menu_create_in(script, request->menu, nullptr);
    if (made) {
        if (error != MNERR_OK) {
            mnu_script_free(script);
            return error;
        }
        script->next = *list;
        *list = script;
    }
    return error;
}

int menu_change(const MenuRequest* request) {
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    int error = find_request_menu(request, &script, &menu);
    if (error != MNERR_OK) return error;
    bool changed = false;
    error = mnu_menu_property_set(menu, request->property, request->int_value, request->string_value, &changed);
    // Setting a property to the value it already has returns MNERR_OK here, without marking the
    // menu, refreshing the bar or sending a notice.
    if (error != MNERR_OK || !changed) return error;
    menu->state |= MENU_STATE_CHANGED;
    bar_refresh();
    menumgr_notify(MNU_CTL_MENU_PROPERTY, request->property, menu, nullptr);
    return MNERR_OK;
}

// Hands a property read to the request: the integer, or the string copied
// into the caller's buffer (cut to its size).
int request_answer(MenuRequest* request, int kind, int int_value, const char* str_value) {
    if (kind == 'i') {
        request->int_value = int_value;
        return MNERR_OK;
    }
    // Any kind other than 'i' is answered as a string, which needs a buffer with room for at least
    // the terminator.
    if (request->string_value == nullptr || request->string_size <= 0) return MNERR_DATA;
    if (str_value == nullptr) return MNERR_NULL;
    // One byte is kept for the terminator. With a size of 5, "Options" has length 7 and room is 4,
    // so the caller gets "Opti" and a zero byte. The cut is not reported.
    const size_t room = static_cast<size_t>(request->string_size) - 1;
    size_t n = std::strlen(str_value);
    if (n > room) n = room;
    std::memcpy(request->string_value, str_value, n);
    request->string_value[n] = '\0';
    return MNERR_OK;
}

int menu_get(MenuRequest* request) {
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    int error = find_request_menu(request, &script, &menu);
    if (error != MNERR_OK) return error;
    int int_value = 0;
    const char* str_value = nullptr;
    error = mnu_menu_property_get(menu, request->property, &int_value, &str_value);
    if (error != MNERR_OK) return error;
    // The getter has already refused unknown properties, so the kind is 's' or 'i' for what
    // reaches this call.
    return request_answer(request, mnu_property_kind(request->property), int_value, str_value);
}

// Takes an item out of its menu and frees it, telling the presentation layer.
void item_delete(MenuDef* menu, MenuItemDef* item) {
    // Order matters: bindings and notice come first, while the item is still in its menu and
    // readable. It then leaves the toolbar and the list, and only after that is it freed.
    mni_item_unbind(menu, item);
    menumgr_notify(MNU_CTL_ITEMS_LEAVE, MNU_CTL_ITEM_DELETED, menu, item);
    mni_toolbar_leave(menu, item);
    for (MenuItemDef** p = &menu->items; *p != nullptr; p = &(*p)->next) {
        if (*p == item) {
            *p = item->next;
            break;
        }
    }
    mnu_item_free(item);
    menu->state |= MENU_STATE_CHANGED;
    --menu->item_count;
}

// Deletes a menu of a script: submenu items of the script's other menus
// forget it, its items go one by one, the installations showing it lose their
// links, and the record is freed.
void menu_discard(MenuScript* script, MenuDef* menu) {
    // Submenu links are made within one script, so searching this script is enough. The items keep
    // their submenu_name, which lets mnu_menu_create_in link them again if a menu of that name is
    // created later.
    for (MenuDef* m = script->menus; m != nullptr; m = m->next) {
        if (m == menu) continue;
        for (MenuItemDef* i = m->items; i != nullptr; i = i->next) {
            if (i->submenu == menu) i->submenu = nullptr;
        }
    }
    while (menu->items != nullptr) item_delete(menu, menu->items);
    // Links from installed instances are dropped while the record still exists; afterwards they
    // would point into freed memory.
    mni_menu_links_drop(menu);
    for (MenuDef** p = &script->menus; *p != nullptr; p = &(*p)->next) {
        if (*p == menu) {
            *p = menu->next;
            break;
        }
    }
    mnu_menu_free(menu);
    --script->menu_count;
}

int menu_delete(const MenuRequest* request) {
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    const int error = find_request_menu(request, &script, &menu);
    if (error != MNERR_OK) return error;
    menu_discard(script, menu);
    // The deleted menu may itself be installed. Its entry is recognised by the failed lookup and
    // removed if it is on top of its scope.
    installed_validate();
    bar_refresh();
    return MNERR_OK;
}

int menumgr_item_create(const MenuRequest* request) {
    // For this operation int_value carries the item type and string_value the new item's name,
    // while item or item_number names the existing item to insert before.
    if (!creatable_type(request->int_value)) return MNERR_DATA;
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    int error = find_request_menu(request, &script, &menu);
    if (error != MNERR_OK) return error;
    const char* name = request->string_value != nullptr ? request->string_value : "";
    if (mnu_item_find(menu, name) != nullptr) return MNERR_DATA;
    MenuItemDef* before = nullptr;
    error = menumgr_find_item(menu, request, &before);
    // Not finding the item to insert before is no error: the new item goes to the end. That is the
    // case for a request fresh from mnu_request_init, whose number is -1.
    if (error == MNERR_ITEM) {
        before = nullptr;
    } else if (error != MNERR_OK) {
        return error;
    }
    MenuItemDef* item = nullptr;
    error = mnu_item_create_in(menu, before, request->int_value, name, &item);
    if (error != MNERR_OK) return error;
    menu->state |= MENU_STATE_CHANGED;
    bar_refresh();
    menumgr_notify(MNU_CTL_ITEMS_JOIN, MNU_CTL_ITEM_CREATED, menu, item);
    return MNERR_OK;
}

// The first named, non-external menu of the script with that name.
MenuDef* script_submenu(const MenuScript* script, const char* name) {
    if (name == nullptr) return nullptr;
    for (MenuDef* m = script->menus; m != nullptr; m = m->next) {
        // External menus are passed over as in mnu_script_resolve_submenus, so changing a submenu
        // name and loading a script follow the same linking rule.
        if ((m->flags & MENU_FLAG_EXTERNAL) == 0 && menumgr_name_is(m->name, name)) return m;
    }
    return nullptr;
}

int item_change(const MenuRequest* request) {
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    int error = find_request_menu(request, &script, &menu);
    if (error != MNERR_OK) return error;
    MenuItemDef* item = nullptr;
    error = menumgr_find_item(menu, request, &item);
    if (error != MNERR_OK) return error;
    // The flags are saved before the change, as the display case below works out from old and new
    // which places the item entered or left.
    const uint32_t old_flags = item->flags;
    bool changed = false;
    error = mnu_item_property_set(item, request->property, request->int_value, request->string_value, &changed);
    if (error != MNERR_OK || !changed) return error;
    menu->state |= MENU_STATE_CHANGED;
    switch (request->property) {
        case MNI_DISPLAY_ON: {
            // An expression of the form new & ~old picks bits that were just set, and old & ~new
            // those just cleared. Both can be zero here when just the presence in the menu
            // changed.
            const bool to_toolbar = (item->flags & ~old_flags & ITEM_FLAG_ON_TOOLBAR) != 0;
            const bool off_toolbar = (old_flags & ~item->flags & ITEM_FLAG_ON_TOOLBAR) != 0;
            if (to_toolbar) mni_toolbar_join(menu, item);
            // The menu bit is inverted: clearing ITEM_FLAG_NOT_IN_MENU means joining the menu. An
            // item going from menu alone to toolbar alone sets both bits, so joined is
            // MNU_CTL_ON_TOOLBAR and left is MNU_CTL_IN_MENU, and two notices go out.
            const uint32_t joined = ((old_flags & ~item->flags) & ITEM_FLAG_NOT_IN_MENU ? MNU_CTL_IN_MENU : 0) |
                                    ((item->flags & ~old_flags) & ITEM_FLAG_ON_TOOLBAR ? MNU_CTL_ON_TOOLBAR : 0);
            const uint32_t left = ((item->flags & ~old_flags) & ITEM_FLAG_NOT_IN_MENU ? MNU_CTL_IN_MENU : 0) |
                                  ((old_flags & ~item->flags) & ITEM_FLAG_ON_TOOLBAR ? MNU_CTL_ON_TOOLBAR : 0);
            if (joined != 0) menumgr_notify(MNU_CTL_ITEMS_JOIN, static_cast<int>(joined), menu, item);
            if (left != 0) menumgr_notify(MNU_CTL_ITEMS_LEAVE, static_cast<int>(left), menu, item);
            // Joining the toolbar is done before the notices and leaving it after them, so the
            // item is in the toolbar's records during both.
            if (off_toolbar) mni_toolbar_leave(menu, item);
            break;
        }
        case MNI_ORDER:
            if ((item->flags & ITEM_FLAG_ON_TOOLBAR) != 0) {
                // A new order moves the item on the toolbar, so the presentation layer is told
                // that it leaves, the records are sorted again, and it is told that it joins at
                // its new place.
                menumgr_notify(MNU_CTL_ITEMS_LEAVE, MNU_CTL_ON_TOOLBAR, menu, item);
                mni_toolbar_resort(menu, item);
                menumgr_notify(MNU_CTL_ITEMS_JOIN, MNU_CTL_ON_TOOLBAR, menu, item);
            } else {
                menumgr_notify(MNU_CTL_ITEM_PROPERTY, request->property, menu, item);
            }
            break;
        case MNI_SUBMENU:
            // The property setter stored the name alone; the link is worked out here. A null name
            // or one without a matching menu leaves the submenu null. The rebinding must follow,
            // as it works from the new link.
            item->submenu = script_submenu(script, item->submenu_name);
            mni_item_rebind(menu, item);
            // The old submenu's links went with the bindings; a window
            // system's menu then attaches the new submenu to the item's entry.
            menumgr_notify(MNU_CTL_ITEM_PROPERTY, request->property, menu, item);
            break;
        default:
            menumgr_notify(MNU_CTL_ITEM_PROPERTY, request->property, menu, item);
            break;
    }
    bar_refresh();
    return MNERR_OK;
}

int item_get(MenuRequest* request) {
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    int error = find_request_menu(request, &script, &menu);
    if (error != MNERR_OK) return error;
    MenuItemDef* item = nullptr;
    error = menumgr_find_item(menu, request, &item);
    if (error != MNERR_OK) return error;
    int int_value = 0;
    const char* str_value = nullptr;
    error = mnu_item_property_get(item, request->property, &int_value, &str_value);
    if (error != MNERR_OK) return error;
    return request_answer(request, mnu_property_kind(request->property), int_value, str_value);
}

int menumgr_item_remove(const MenuRequest* request) {
    MenuScript* script = nullptr;
    MenuDef* menu = nullptr;
    int error = find_request_menu(request, &script, &menu);
    if (error != MNERR_OK) return error;
    MenuItemDef* item = nullptr;
    error = menumgr_find_item(menu, request, &item);
    if (error != MNERR_OK) return error;
    // The item pointer is dead after this call; item_delete also marks the menu changed and lowers
    // its count.
    item_delete(menu, item);
    bar_refresh();
    return MNERR_OK;
}

// Guards the operations that pass entries to and from callers. Screen and field entries belong to
// their holders, so they are not handed out, and an invalid number is caught here before it is
// used as an index.
bool scope_refuses_handout(int scope) { return !valid_scope(scope) || scope == MNS_SCREEN || scope == MNS_FIELD; }

}  // namespace

// ---- Hook and state ---------------------------------------------------------------------

MenuManagerHook mnu_hook_set(MenuManagerHook hook) {
    // The previous hook is returned so that the caller can call on to it or put it back later.
    MenuManagerHook previous = g_menumgr.hook;
    g_menumgr.hook = hook;
    return previous;
}

MenuManagerHook mnu_hook_get() { return g_menumgr.hook; }

void mnu_request_init(MenuRequest* request) {
    std::memset(request, 0, sizeof *request);
    // After the clearing, number 0 would mean the first item of the menu. With -1 no item is
    // chosen until the caller sets a name or a number.
    request->item_number = -1;
}

MenuScript* mnu_applic_scripts() { return g_menumgr.applic_scripts; }

// The entry stays in its stack and remains owned as before; the caller may look at it but not free
// it.
InstalledMenu* mnu_scope_top(int scope) { return valid_scope(scope) ? g_menumgr.scopes[scope] : nullptr; }

int mnu_shown_scope() { return g_menumgr.shown_scope; }

int mnu_sysmenu_switch() { return g_menumgr.sysmenu_switch; }

// Stores the pointer without owning the item. mnu_item_free clears it when that item is freed, so
// it does not outlive the record.
void mnu_selected_item_set(MenuItemDef* item) { g_menumgr.selected_item = item; }
MenuItemDef* mnu_selected_item() { return g_menumgr.selected_item; }

MenuPopupCell& mnu_popup_cell() { return g_menumgr.popup_cell; }

int mnu_menu_lookup(int location, const char* script_name, const char* menu_name, MenuScript** script_out,
                    MenuDef** out) {
    return find_menu(location, script_name, menu_name, script_out, out);
}

void mnu_field_menus_remove(ScreenRecord* screen) {
    if (screen == nullptr || screen->elements == nullptr) return;
    for (int i = 0; i < screen->element_count; ++i) {
        ElementRecord* element = screen->elements[i];
        // The same head-of-list test as in screen_holders_release, so a field with several
        // elements is handled once. The screen's own holders are left alone.
        if (element == nullptr || element->field == nullptr || element->field->elements != element) continue;
        if (MenuHolder* holder = holder_of(&element->field->header, EXT_MENU_HOLDER)) holder_free(holder);
    }
}

void mnu_reset() {
    while (g_menumgr.applic_scripts != nullptr) script_unlink_free(&g_menumgr.applic_scripts, g_menumgr.applic_scripts);
    // The stacks are emptied without installed_validate, as nothing is to survive. Moving the top
    // on before freeing keeps the loop from reading a freed entry.
    for (int scope = 0; scope < MNS_SCOPES; ++scope) {
        while (g_menumgr.scopes[scope] != nullptr) {
            InstalledMenu* top = g_menumgr.scopes[scope];
            g_menumgr.scopes[scope] = top->next;
            // Entries of scopes 1, 3 and 5 belong to their holders.
            if (!scope_is_owned(scope)) installed_free(top);
        }
    }
    g_menumgr.shown_scope = -1;
    g_menumgr.sysmenu_switch = 0;
    g_menumgr.selected_item = nullptr;
    g_menumgr.sysmenu_saved = 0;
    g_menumgr.sequence = 0;
    g_menumgr.popup_cell = MenuPopupCell{};
    // No bar is shown any more: the character-mode driver lets its window go.
    if (MenuDriverHook driver = mnd_hook_get()) driver(3, 0, nullptr);
}

int mnu_manager(int operation, int argument, void* data) {
    // The meaning of data depends on the operation: a request, a file or script name, a screen, an
    // object or a holder. This cast is made up front, but the pointer is followed as a request
    // only in the cases that expect one.
    auto* request = static_cast<MenuRequest*>(data);
    // The range test relies on the operation numbers from MNU_OP_MENU_CREATE to MNU_OP_ITEM_DELETE
    // being consecutive and all taking a request. A new operation placed between them gets the
    // null check as well.
    const bool needs_request = (operation >= MNU_OP_MENU_CREATE && operation <= MNU_OP_ITEM_DELETE) ||
                               operation == MNU_OP_INSTALL || operation == MNU_OP_SCOPE_TOP ||
                               operation == MNU_OP_SCOPE_PUSH || operation == MNU_OP_INSTALLED_FREE;
    if (needs_request && request == nullptr) return MNERR_DATA;
    switch (operation) {
        case MNU_OP_LOAD: return script_load(argument, static_cast<const char*>(data));
        case MNU_OP_UNLOAD: return script_unload(argument, static_cast<const char*>(data));
        case MNU_OP_BAR_REFRESH: screen_scope_restore(); return MNERR_OK;
        case MNU_OP_SYSMENU_TOGGLE:
            // Not while a character-mode menu is open: the bar under it stays.
            if (g_menumgr.sysmenu_switch >= 0 && mnd_level() < 0 && g_menumgr.shown_scope <= MNS_SYSTEM) {
                g_menumgr.sysmenu_switch = g_menumgr.sysmenu_switch == 0 ? 1 : 0;
                bar_refresh();
            }
            return MNERR_OK;
        case MNU_OP_SYSMENU_LOCK:
            // A non-zero argument saves the switch and replaces it, and zero restores it. With the
            // switch at 0, an argument of -1 shows the system bar and blocks toggling; a following
            // 0 brings back the earlier 0.
            if (argument != 0) {
                g_menumgr.sysmenu_saved = g_menumgr.sysmenu_switch;
                g_menumgr.sysmenu_switch = argument;
            } else {
                g_menumgr.sysmenu_switch = g_menumgr.sysmenu_saved;
            }
            bar_refresh();
            return MNERR_OK;
        case MNU_OP_FLUSH: return MNERR_OK;
        case MNU_OP_MENU_CREATE: return menu_create(request);
        case MNU_OP_MENU_CHANGE: return menu_change(request);
        case MNU_OP_MENU_GET: return menu_get(request);
        case MNU_OP_MENU_DELETE: return menu_delete(request);
        case MNU_OP_ITEM_CREATE: return menumgr_item_create(request);
        case MNU_OP_ITEM_CHANGE: return item_change(request);
        case MNU_OP_ITEM_GET: return item_get(request);
        case MNU_OP_ITEM_DELETE: return menumgr_item_remove(request);
        case MNU_OP_INSTALL: return scope_install(argument, request);
        case MNU_OP_REMOVE: return scope_remove(argument);
        case MNU_OP_SCOPE_TOP:
            // Cleared before the tests, so after an error the caller does not find an entry left
            // over from an earlier request.
            request->installed = nullptr;
            if (scope_refuses_handout(argument)) return MNERR_NOT_SUPPORTED;
            if (g_menumgr.scopes[argument] == nullptr) return MNERR_EMPTY_SCOPE;
            request->installed = g_menumgr.scopes[argument];
            return MNERR_OK;
        case MNU_OP_SCOPE_PUSH:
            if (scope_refuses_handout(argument)) return MNERR_NOT_SUPPORTED;
            // The pushed entry must not lie in a stack already, because its next pointer is
            // overwritten. From here on the scope holds it again, and scope_remove can free it.
            if (request->installed == nullptr) return MNERR_NULL;
            request->installed->next = g_menumgr.scopes[argument];
            request->installed->flags |= INSTALLED_CHANGED;
            g_menumgr.scopes[argument] = request->installed;
            bar_refresh();
            return MNERR_OK;
        case MNU_OP_SCOPE_POP: {
            if (scope_refuses_handout(argument)) return MNERR_NOT_SUPPORTED;
            InstalledMenu* top = g_menumgr.scopes[argument];
            if (top == nullptr) return MNERR_EMPTY_SCOPE;
            // The entry is unlinked but neither freed nor returned. The caller is expected to have
            // its pointer from MNU_OP_SCOPE_TOP, and can push it again or free it with
            // MNU_OP_INSTALLED_FREE.
            g_menumgr.scopes[argument] = top->next;
            top->next = nullptr;
            if (g_menumgr.scopes[argument] != nullptr) g_menumgr.scopes[argument]->flags |= INSTALLED_CHANGED;
            if (g_menumgr.scopes[argument] == nullptr && g_menumgr.shown_scope == argument) g_menumgr.shown_scope = -1;
            bar_refresh();
            return MNERR_OK;
        }
        case MNU_OP_INSTALLED_FREE:
            if (request->installed == nullptr) return MNERR_NULL;
            // The entry must have been popped first: this frees it without looking for it in the
            // scope stacks.
            installed_free(request->installed);
            request->installed = nullptr;
            return MNERR_OK;
        case MNU_OP_SCREEN_MENU_REMOVE: return menumgr_screen_menu_remove(static_cast<ScreenRecord*>(data));
        case MNU_OP_HOLDER_ATTACH: {
            auto* object = static_cast<ScreenObject*>(data);
            if (object == nullptr) return MNERR_NULL;
            return holder_get_or_add(object, EXT_MENU_HOLDER) != nullptr ? MNERR_OK : MNERR_MALLOC;
        }
        case MNU_OP_HOLDER_FREE: return holder_free(static_cast<MenuHolder*>(data));
        case MNU_OP_CURRENT_MENU: {
            if (request == nullptr) return MNERR_DATA;
            return mni_current_menu(&request->installed);
        }
        // An operation number that is not listed is ignored and answered with MNERR_OK, so callers
        // cannot use the result to learn whether it is supported.
        default: return MNERR_OK;
    }
}

// ---- Records ------------------------------------------------------------------------------

MenuScript* mnu_script_new(const char* name) {
    auto* script = static_cast<MenuScript*>(mem_zalloc(sizeof(MenuScript)));
    if (script == nullptr) return nullptr;
    // A null name is allowed and gives an unnamed script. A failed copy, in contrast, gives up the
    // whole record, so that a nameless script cannot appear by accident.
    if (name != nullptr && (script->name = sm_strdup(name)) == nullptr) {
        sm_ffree(script);
        return nullptr;
    }
    return script;
}

// Frees the records alone, without unbinding items or sending notices. It suits scripts whose
// menus were never installed or are already discarded; for menus in use, menu_discard does the
// work.
void mnu_script_clear(MenuScript* script) {
    while (script->menus != nullptr) {
        MenuDef* menu = script->menus;
        script->menus = menu->next;
        mnu_menu_free(menu);
    }
    script->menu_count = 0;
}

void mnu_script_free(MenuScript* script) {
    if (script == nullptr) return;
    mnu_script_clear(script);
    sm_ffree(script->name);
    sm_ffree(script);
}

void mnu_item_free(MenuItemDef* item) {
    if (item == nullptr) return;
    // Walks the whole range of item property numbers and lets item_string_field pick out the
    // strings. A string property numbered outside MNI_NAME to MNI_TOOLBAR_NAME would not be freed.
    for (int property = MNI_NAME; property <= MNI_TOOLBAR_NAME; ++property) {
        if (char** field = item_string_field(item, property)) sm_ffree(*field);
    }
    sm_ffree(item->extra);
    // The selection is dropped with the item, so mnu_selected_item cannot return a freed record.
    // The menu's list is not touched; the caller unlinks the item.
    if (g_menumgr.selected_item == item) g_menumgr.selected_item = nullptr;
    sm_ffree(item);
}

void mnu_menu_free(MenuDef* menu) {
    if (menu == nullptr) return;
    while (menu->items != nullptr) {
        MenuItemDef* item = menu->items;
        menu->items = item->next;
        mnu_item_free(item);
    }
    constexpr int kStrings[] = {MN_NAME, MN_TITLE, MN_ENTRY_FNC, MN_EXIT_FNC, MNI_HELP_TAG, MNI_EXT_HELP_TAG};
    // The lookup result is used without a null test, so each property in the list must have a case
    // in menu_string_field.
    for (int property : kStrings) sm_ffree(*menu_string_field(menu, property));
    sm_ffree(menu->extra);
    sm_ffree(menu);
}

MenuDef* mnu_menu_append(MenuScript* script, uint32_t flags) {
    auto* menu = static_cast<MenuDef*>(mem_zalloc(sizeof(MenuDef)));
    if (menu == nullptr) return nullptr;
    menu->flags = flags;
    // Menus go to the end, which keeps the order in which they are added. That order matters,
    // since searches return the first match.
    MenuDef** p = &script->menus;
    while (*p != nullptr) p = &(*p)->next;
    *p = menu;
    ++script->menu_count;
    return menu;
}

namespace {

MenuItemDef* item_new(int type, uint32_t flags) {
    auto* item = static_cast<MenuItemDef*>(mem_zalloc(sizeof(MenuItemDef)));
    if (item == nullptr) return nullptr;
    item->type = type;
    item->flags = flags;
    // Zero is a possible mnemonic value, so the zeroed record is given -1 to start with; the order
    // likewise gets its own default.
    item->mnemonic = -1;
    item->order = ITEM_ORDER_DEFAULT;
    return item;
}

}  // namespace

MenuItemDef* mnu_item_append(MenuDef* menu, int type, uint32_t flags) {
    MenuItemDef* item = item_new(type, flags);
    if (item == nullptr) return nullptr;
    // Appends without checking names or types, unlike mnu_item_create_in. The item has no name
    // until the caller gives it one.
    MenuItemDef** p = &menu->items;
    while (*p != nullptr) p = &(*p)->next;
    *p = item;
    ++menu->item_count;
    return item;
}

MenuDef* mnu_menu_find(const MenuScript* script, const char* name) {
    if (name == nullptr) return nullptr;
    for (MenuDef* m = script->menus; m != nullptr; m = m->next) {
        // External menus are found too, unlike in script_submenu, so mnu_menu_create_in refuses a
        // name that an external menu already has.
        if (menumgr_name_is(m->name, name)) return m;
    }
    return nullptr;
}

MenuItemDef* mnu_item_find(const MenuDef* menu, const char* name) {
    if (name == nullptr) return nullptr;
    for (MenuItemDef* i = menu->items; i != nullptr; i = i->next) {
        if (menumgr_name_is(i->name, name)) return i;
    }
    return nullptr;
}

MenuItemDef* mnu_item_at(const MenuDef* menu, int number) {
    if (number < 0) return nullptr;
    MenuItemDef* item = menu->items;
    // Numbers count from 0. For number 2 in a menu of three items the loop steps twice and gives
    // the third; number 3 runs off the end and gives null.
    for (int k = 0; item != nullptr && k < number; ++k) item = item->next;
    return item;
}

void mnu_script_resolve_submenus(MenuScript* script) {
    for (MenuDef* target = script->menus; target != nullptr; target = target->next) {
        if ((target->flags & MENU_FLAG_EXTERNAL) != 0 || target->name == nullptr) continue;
        for (MenuDef* m = script->menus; m != nullptr; m = m->next) {
            for (MenuItemDef* i = m->items; i != nullptr; i = i->next) {
                // Items that already have a submenu are left alone. The first non-external menu of
                // a name therefore wins over later ones, and running this again changes no
                // existing link.
                if (i->type == MI_SUBMENU && i->submenu == nullptr && menumgr_name_is(i->submenu_name, target->name)) {
                    i->submenu = target;
                }
            }
        }
    }
}

int mnu_menu_create_in(MenuScript* script, const char* name, MenuDef** out) {
    if (name == nullptr || mnu_menu_find(script, name) != nullptr) return MNERR_DATA;
    // The name is copied before the menu is appended, because the append changes the script and
    // this order leaves nothing to undo there if memory runs out.
    char* copy = sm_strdup(name);
    if (copy == nullptr) return MNERR_MALLOC;
    MenuDef* menu = mnu_menu_append(script, MENU_FLAGS_NEW);
    if (menu == nullptr) {
        sm_ffree(copy);
        return MNERR_MALLOC;
    }
    menu->name = copy;
    // Items can name a submenu before it exists. Those still waiting for this name, in any menu of
    // the script, are linked now.
    for (MenuDef* m = script->menus; m != nullptr; m = m->next) {
        for (MenuItemDef* i = m->items; i != nullptr; i = i->next) {
            if (i->type == MI_SUBMENU && i->submenu == nullptr && menumgr_name_is(i->submenu_name, name))
                i->submenu = menu;
        }
    }
    if (out != nullptr) *out = menu;
    return MNERR_OK;
}

uint32_t mnu_item_default_flags(const MenuDef* menu, int type) {
    // The defaults are copied once, at creation. Changing a menu's flag later affects new items
    // and leaves the existing ones as they are. The indicator bit is kept for toggles alone, the
    // one class that takes that property.
    uint32_t flags = menu->flags & MENU_ITEM_DEFAULTS_MASK;
    if (type != MI_TOGGLE_BTTN) flags &= ~ITEM_FLAG_INDICATOR;
    return flags;
}

int mnu_item_create_in(MenuDef* menu, MenuItemDef* before, int type, const char* name, MenuItemDef** out) {
    if (!creatable_type(type)) return MNERR_DATA;
    if (name == nullptr) name = "";
    if (mnu_item_find(menu, name) != nullptr) return MNERR_DATA;
    MenuItemDef* item = item_new(type, mnu_item_default_flags(menu, type));
    if (item == nullptr) return MNERR_MALLOC;
    if ((item->name = sm_strdup(name)) == nullptr) {
        mnu_item_free(item);
        return MNERR_MALLOC;
    }
    MenuItemDef** p = &menu->items;
    while (*p != nullptr && *p != before) p = &(*p)->next;
    item->next = *p;
    *p = item;
    ++menu->item_count;
    if (out != nullptr) *out = item;
    return MNERR_OK;
}

// ---- Properties -----------------------------------------------------------------------------

int mnu_property_kind(int property) {
    // Tells request_answer whether a value goes back as a string or an integer. It must agree with
    // the field lookups: a string property left out here would reach the caller as integer 0.
    switch (property) {
        case MN_NAME:
        case MN_TITLE:
        case MN_ENTRY_FNC:
        case MN_EXIT_FNC:
        case MNI_NAME:
        case MNI_LABEL:
        case MNI_CONTROL:
        case MNI_SUBMENU:
        case MNI_STAT_TEXT:
        case MNI_HELP_TAG:
        case MNI_MEMO:
        case MNI_TM_CLASS:
        case MNI_ACT_PIXMAP:
        case MNI_INACT_PIXMAP:
        case MNI_ARM_PIXMAP:
        case MNI_TOOL_TIP:
        case MNI_EXT_HELP_TAG:
        case MNI_HOT_PIXMAP:
        case MNI_BUTTON_LABEL:
        case MNI_TOOLBAR_NAME: return 's';
        case MN_TEAR:
        case MN_EXTERNAL:
        case MN_NUM_ITEMS:
        case MNI_ACCEL:
        case MNI_SHOW_ACCEL:
        case MNI_SEP_STYLE:
        case MNI_INDICATOR:
        case MNI_ACTIVE:
        case MNI_IS_HELP:
        case MNI_MNEMONIC:
        case MNI_TYPE:
        case MNI_ACCEL_ACTIVE:
        case MNI_RIGHT_2_LEFT:
        case MNI_DISPLAY_ON:
        case MNI_ORDER: return 'i';
        default: return 0;
    }
}

// A property is accepted when the type's class bit lies in the property's set. A separator (1)
// takes MNI_ORDER, as 1 & 77 is 1, while a submenu (2) does not, as 2 & 77 is 0.
int mnu_item_takes(int type, int property) { return (item_class(type) & property_classes(property)) != 0 ? 1 : 0; }

int mnu_menu_property_set(MenuDef* menu, int property, int int_value, const char* str_value, bool* changed) {
    bool dummy = false;
    if (changed == nullptr) changed = &dummy;
    *changed = false;
    // This must stay ahead of the string lookup, which knows MN_NAME and would rename the menu.
    // The item count follows the list and cannot be set either.
    if (property == MN_NAME || property == MN_NUM_ITEMS) return MNERR_READ_ONLY;
    if (char** field = menu_string_field(menu, property)) return string_set(field, str_value, changed);
    if (property == MNI_SEP_STYLE) return sep_style_set(&menu->flags, int_value, changed);
    const uint32_t bit = menu_flag_bit(property);
    // A result of 0 means that menus do not have this property at all, and stops a call that would
    // change no bit yet report success.
    if (bit == 0) return MNERR_DATA;
    return menumgr_flag_set(&menu->flags, bit, int_value, changed);
}

int mnu_menu_property_get(const MenuDef* menu, int property, int* int_value, const char** str_value) {
    *int_value = 0;
    *str_value = nullptr;
    // The const is cast away to share the lookup with the setter; nothing is written through it.
    // The returned text is the menu's own and lasts until the property changes or the menu is
    // freed.
    if (char** field = menu_string_field(const_cast<MenuDef*>(menu), property)) {
        *str_value = *field;
        return MNERR_OK;
    }
    if (property == MN_NUM_ITEMS) {
        *int_value = menu->item_count;
        return MNERR_OK;
    }
    if (property == MNI_SEP_STYLE) {
        *int_value = static_cast<int>(menu->flags & ITEM_SEP_STYLE_MASK);
        return MNERR_OK;
    }
    const uint32_t bit = menu_flag_bit(property);
    if (bit == 0) return MNERR_DATA;
    *int_value = (menu->flags & bit) != 0 ? 1 : 0;
    return MNERR_OK;
}

int mnu_item_property_set(MenuItemDef* item, int property, int int_value, const char* str_value, bool* changed) {
    bool dummy = false;
    if (changed == nullptr) changed = &dummy;
    *changed = false;
    // The class test comes first, so a property that has a field but does not fit the type is
    // refused, such as a label on a separator.
    if (!mnu_item_takes(item->type, property)) return MNERR_DATA;
    // For MNI_SUBMENU this stores the name and no more. item_change sets the submenu pointer and
    // the bindings afterwards, and a direct caller has to see to that itself.
    if (char** field = item_string_field(item, property)) return string_set(field, str_value, changed);
    switch (property) {
        case MNI_TYPE: return MNERR_READ_ONLY;
        case MNI_ACCEL: return int_set(&item->accel, int_value, changed);
        case MNI_MNEMONIC: return int_set(&item->mnemonic, int_value, changed);
        case MNI_ORDER: return int_set(&item->order, int_value, changed);
        case MNI_SEP_STYLE: return sep_style_set(&item->flags, int_value, changed);
        case MNI_DISPLAY_ON: {
            // Four combinations are accepted. Their values are flag bits already in place, so they
            // go into the word under ITEM_DISPLAY_MASK without shifting.
            if (int_value != DISPLAY_MENU && int_value != DISPLAY_NEITHER && int_value != DISPLAY_BOTH &&
                int_value != DISPLAY_TOOL) {
                return MNERR_DATA;
            }
            const uint32_t updated = (item->flags & ~ITEM_DISPLAY_MASK) | static_cast<uint32_t>(int_value);
            if (updated != item->flags) {
                item->flags = updated;
                *changed = true;
            }
            return MNERR_OK;
        }
        default: {
            const uint32_t bit = item_flag_bit(property);
            if (bit == 0) return MNERR_DATA;
            return menumgr_flag_set(&item->flags, bit, int_value, changed);
        }
    }
}

int mnu_item_property_get(const MenuItemDef* item, int property, int* int_value, const char** str_value) {
    *int_value = 0;
    *str_value = nullptr;
    // The outputs are cleared before this test, so a refused property leaves 0 and null rather
    // than old values.
    if (!mnu_item_takes(item->type, property)) return MNERR_DATA;
    if (char** field = item_string_field(const_cast<MenuItemDef*>(item), property)) {
        *str_value = *field;
        return MNERR_OK;
    }
    switch (property) {
        case MNI_TYPE: *int_value = item->type; return MNERR_OK;
        case MNI_ACCEL: *int_value = item->accel; return MNERR_OK;
        case MNI_MNEMONIC: *int_value = item->mnemonic; return MNERR_OK;
        case MNI_ORDER: *int_value = item->order; return MNERR_OK;
        case MNI_SEP_STYLE: *int_value = static_cast<int>(item->flags & ITEM_SEP_STYLE_MASK); return MNERR_OK;
        case MNI_DISPLAY_ON: *int_value = static_cast<int>(item->flags & ITEM_DISPLAY_MASK); return MNERR_OK;
        default: {
            // Reached by the properties kept as one bit; the cases above return whole numbers or
            // fields of several bits.
            const uint32_t bit = item_flag_bit(property);
            if (bit == 0) return MNERR_DATA;
            *int_value = (item->flags & bit) != 0 ? 1 : 0;
            return MNERR_OK;
        }
    }
}
