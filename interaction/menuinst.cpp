// Menu installation: the menu bar's mnemonic map and notices, accelerators,
// the menu of a pop-up request, and the menu system's start-up. See menuinst.h.
#include "interaction/menuinst.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/alloc.h"

#include "interaction/grid.h"
#include "interaction/keynames.h"
#include "interaction/menuapi.h"
#include "interaction/menudrv.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/winopen.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/occprops.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/winselect.h"
#include "sm_keys.h"
#include "sm_menu.h"

namespace {

// Attributes that name a field's pop-up menu: its menu script and menu name.
constexpr int kMenuinstAttrMenuScript = 18;
constexpr int kMenuinstAttrMenuName = 25;

// Indexed by key code; slot 0 stays MNI_MAP_NONE because the build passes over keys of 0 and
// below, 0 being the answer for "no mnemonic".
uint8_t g_menuinst_map[256] = {};
// The entry and menu last announced by mni_bar_shown. They are compared by address to detect a
// change and are not dereferenced.
const InstalledMenu* g_shown_entry = nullptr;
const MenuDef* g_shown_menu = nullptr;

void menuinst_notify(int operation, int value, void* data) {
    if (ControlHook hook = xi_control_hook()) hook(operation, value, data);
}

// The notice lives on this function's stack, so the hook gets a pointer that holds only for the
// duration of the call.
void notify_item(int operation, int value, MenuDef* menu, MenuItemDef* item) {
    MenuNotice notice{menu, item};
    menuinst_notify(operation, value, &notice);
}

// ---- Instance trees ------------------------------------------------------------------------

bool owner_is_instance(const void* owner) {
    // Reads the word without knowing the owner's type. A binding must therefore have its item set
    // before a link takes it as owner, or it would pass for an instance.
    void* first = nullptr;
    std::memcpy(&first, owner, sizeof first);
    return first == nullptr;
}

// An item shown in several installations has a binding for each; the installation's number picks
// the right one.
MenuItemBinding* binding_of(const MenuItemDef* item, unsigned sequence) {
    for (MenuItemBinding* b = item->bindings; b != nullptr; b = b->next) {
        if (b->sequence == sequence) return b;
    }
    return nullptr;
}

// Enters the new link at the head of the menu's list. The owner's pointer back to it (root or
// submenu) is left for the caller to set. On a failed allocation the menu's list is untouched.
MenuLink* link_new(MenuDef* menu, void* owner, const MenuInstance* instance) {
    auto* link = static_cast<MenuLink*>(mem_zalloc(sizeof(MenuLink)));
    if (link == nullptr) return nullptr;
    link->menu = menu;
    link->owner = owner;
    link->sequence = instance->sequence;
    link->scope = instance->scope;
    link->next = menu->links;
    menu->links = link;
    return link;
}

// Walks the addresses of the next pointers, so the head of the list needs no case of its own. The
// menu must still exist, as its list is changed here.
void link_unlist(MenuLink* link) {
    if (link->menu == nullptr) return;
    for (MenuLink** p = &link->menu->links; *p != nullptr; p = &(*p)->next) {
        if (*p == link) {
            *p = link->next;
            break;
        }
    }
}

// The 0-based place of an item in its menu (-1 when absent).
int item_position(const MenuDef* menu, const MenuItemDef* item) {
    int n = 0;
    for (const MenuItemDef* i = menu != nullptr ? menu->items : nullptr; i != nullptr; i = i->next, ++n) {
        if (i == item) return n;
    }
    return -1;
}

// The places of the items leading from the root menu down to item.
std::vector<int> tree_path(const MenuItemDef* item, const MenuLink* link) {
    // Collected from the item upwards, then reversed so that comparison starts at the root. An
    // item at place 1 of the submenu opened by the root's item at place 2 gives {1, 2}, returned
    // as {2, 1}.
    std::vector<int> path{item_position(link->menu, item)};
    // The null test on the owner must precede owner_is_instance, which reads through the pointer.
    // The climb ends at the root link, whose owner is the instance, and the guard bounds it at 256
    // steps.
    for (int guard = 0; link != nullptr && link->owner != nullptr && !owner_is_instance(link->owner) && guard < 256;
         ++guard) {
        const auto* binding = static_cast<const MenuItemBinding*>(link->owner);
        if (binding->parent == nullptr) break;
        path.push_back(item_position(binding->parent->menu, binding->item));
        link = binding->parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Whether toolbar entry a goes after an entry for item at link.
bool toolbar_after(const ToolbarEntry* a, const MenuItemDef* item, const MenuLink* link) {
    // Order decides first; equal orders fall back to the lexicographic comparison of paths, where
    // {2} comes before {2, 1} and that before {3}.
    if (a->item->order != item->order) return a->item->order > item->order;
    return tree_path(a->item, a->link) > tree_path(item, link);
}

// Keeps the list sorted by inserting before the first entry that belongs after the new one. With
// orders 50, 100, 200, a new item of order 100 that stands later in the tree lands between 100 and
// 200. Duplicates are not looked for.
int toolbar_insert(MenuInstance* instance, MenuItemDef* item, MenuLink* link) {
    auto* entry = static_cast<ToolbarEntry*>(mem_zalloc(sizeof(ToolbarEntry)));
    if (entry == nullptr) return MNERR_MALLOC;
    entry->item = item;
    entry->link = link;
    ToolbarEntry** p = &instance->toolbar;
    while (*p != nullptr && !toolbar_after(*p, item, link)) p = &(*p)->next;
    entry->next = *p;
    *p = entry;
    return MNERR_OK;
}

// Drops the entries that match (by link when link is set, else by item).
// Tells the presentation layer of each when `tell` is set. The entries dropped.
int toolbar_drop(MenuInstance* instance, const MenuLink* link, const MenuItemDef* item, bool tell) {
    int dropped = 0;
    for (ToolbarEntry** p = &instance->toolbar; *p != nullptr;) {
        // The entry is unlinked before the notice, so a hook that walks the list no longer meets
        // it, and freed after it, since the notice takes menu and item from the entry. Its link
        // must still be alive here.
        ToolbarEntry* e = *p;
        if ((link != nullptr && e->link == link) || (link == nullptr && e->item == item)) {
            *p = e->next;
            if (tell) notify_item(MNU_CTL_ITEMS_LEAVE, MNU_CTL_ON_TOOLBAR, e->link->menu, e->item);
            sm_ffree(e);
            ++dropped;
        } else {
            p = &e->next;
        }
    }
    return dropped;
}

// Declared ahead because bind_item and bind_tree call each other, one level of submenu per round.
int bind_tree(MenuLink* link, MenuInstance* instance);

// Looks up a submenu by name where the installation's scope allows.
MenuDef* submenu_lookup(const char* name, int scope) {
    // Pop-ups of a field may use menus from any location, the two screen scopes skip field
    // scripts, and other scopes see application scripts alone. The search runs from field to
    // application, so for a screen scope a menu in a screen script hides an application menu of
    // the same name.
    const int mask = scope == MNS_FIELD                                  ? MNL_ANY
                     : scope == MNS_SCREEN || scope == MNS_SCRN_POPUP ? (MNL_SCREEN | MNL_APPLIC)
                                                                      : MNL_APPLIC;
    constexpr int kOrder[] = {MNL_FIELD, MNL_SCREEN, MNL_APPLIC};
    for (int location : kOrder) {
        if ((mask & location) == 0) continue;
        MenuScript* script = nullptr;
        MenuDef* menu = nullptr;
        if (mnu_menu_lookup(location, nullptr, name, &script, &menu) == MNERR_OK) return menu;
    }
    return nullptr;
}

// Gives a submenu item its binding under link, and binds the submenu's tree.
int bind_item(MenuLink* link, MenuItemDef* item, MenuInstance* instance) {
    auto* binding = static_cast<MenuItemBinding*>(mem_zalloc(sizeof(MenuItemBinding)));
    if (binding == nullptr) return MNERR_MALLOC;
    // Set before link_new receives the binding as owner: the item is the non-null first word that
    // tells a binding from an instance.
    binding->item = item;
    binding->sequence = instance->sequence;
    binding->scope = instance->scope;
    binding->parent = link;
    // A submenu already resolved wins over the name lookup.
    MenuDef* sub = item->submenu != nullptr
                       ? item->submenu
                       : submenu_lookup(item->submenu_name != nullptr ? item->submenu_name : "_null_menu",
                                        instance->scope);
    // Breaks cycles. If menu A opens B and B names A again, A is still marked as expanding, so
    // that item of B gets a binding with no link and the descent ends.
    if (sub != nullptr && (sub->state & MENU_STATE_EXPANDING) == 0) {
        MenuLink* sublink = link_new(sub, binding, instance);
        if (sublink == nullptr) {
            // The binding is not yet in the item's list, so freeing it is the whole clean-up.
            sm_ffree(binding);
            return MNERR_MALLOC;
        }
        binding->submenu = sublink;
    }
    // Listed before the descent: the tree below then finds this item already bound, and a failure
    // further down leaves a binding that the normal freeing still reaches.
    binding->next = item->bindings;
    item->bindings = binding;
    return binding->submenu != nullptr ? bind_tree(binding->submenu, instance) : MNERR_OK;
}

int bind_tree(MenuLink* link, MenuInstance* instance) {
    MenuDef* menu = link->menu;
    // Marks the menu only while its own tree is walked. Two sibling items may thus open the same
    // submenu, each with its own link, while a descent back into an ancestor is stopped.
    menu->state |= MENU_STATE_EXPANDING;
    int error = MNERR_OK;
    for (MenuItemDef* item = menu->items; item != nullptr && error == MNERR_OK; item = item->next) {
        if ((item->flags & ITEM_FLAG_ON_TOOLBAR) != 0 && instance->scope != MNS_FIELD) {
            error = toolbar_insert(instance, item, link);
            if (error != MNERR_OK) break;
            // Sent after the insertion, so the hook can find the entry in the list, and only when
            // this installation's scope is the one on show.
            if (instance->scope == mnu_shown_scope()) notify_item(MNU_CTL_ITEMS_JOIN, MNU_CTL_ON_TOOLBAR, menu, item);
        }
        // An item has at most one binding per installation. When a menu is reached twice in one
        // installation, its submenu items are bound under the first link and passed over under the
        // second.
        if (item->type == MI_SUBMENU && binding_of(item, instance->sequence) == nullptr) {
            error = bind_item(link, item, instance);
        }
    }
    menu->state &= ~MENU_STATE_EXPANDING;
    return error;
}

// Declared ahead because link_free and binding_free call each other down the tree.
void link_free(MenuLink* link, bool whole);

void binding_free(MenuItemBinding* binding, bool whole) {
    // The submenu's tree goes first, while this binding still stands: link_free climbs through it
    // to the parent link to find the instance.
    if (binding->submenu != nullptr) link_free(binding->submenu, whole);
    for (MenuItemBinding** p = &binding->item->bindings; *p != nullptr; p = &(*p)->next) {
        if (*p == binding) {
            *p = binding->next;
            break;
        }
    }
    sm_ffree(binding);
}

// Frees a link with the bindings of its items made under it and their trees;
// its toolbar entries leave the installation's list (told one by one only
// when a single binding is freed, not a whole installation).
void link_free(MenuLink* link, bool whole) {
    if (link->menu != nullptr) {
        for (MenuItemDef* item = link->menu->items; item != nullptr; item = item->next) {
            for (MenuItemBinding* b = item->bindings; b != nullptr;) {
                // Saved because binding_free releases b. The freeing of b's tree does not take
                // another binding of this item with it, since an item is bound once per
                // installation.
                MenuItemBinding* next = b->next;
                if (b->parent == link) binding_free(b, whole);
                b = next;
            }
        }
    }
    // Must run before the link is freed: the instance is found by climbing from the link, and the
    // dropped entries refer to it. The notice that follows also hands the hook a link that is
    // still listed and readable.
    if (MenuInstance* instance = mni_link_instance(link)) toolbar_drop(instance, link, nullptr, !whole);
    menuinst_notify(MNU_CTL_LINK_FREED, 0, link);
    link_unlist(link);
    sm_ffree(link);
}

// Depth-first search in item order for an active, accelerator-active item
// with that key. Submenus are entered through the binding of this
// installation, else through their resolved menu; each item is visited once
// (the visited items are collected so their marks can be cleared).
MenuItemDef* accel_find(const MenuDef* menu, int key, unsigned sequence, std::vector<MenuItemDef*>& visited) {
    for (MenuItemDef* i = menu != nullptr ? menu->items : nullptr; i != nullptr; i = i->next) {
        // The mark keeps menus that lead back to themselves from recursing forever. It stays set
        // after the return, also on a hit, so the caller has to clear it on the collected items.
        if ((i->work & ITEM_WORK_VISITED) != 0) continue;
        i->work |= ITEM_WORK_VISITED;
        visited.push_back(i);
        // Tested before the type, so an inactive submenu item hides the accelerators reached
        // through it.
        if ((i->flags & ITEM_FLAG_ACTIVE) == 0) continue;
        if (i->type == MI_SUBMENU) {
            const MenuItemBinding* binding = binding_of(i, sequence);
            // The binding comes first because it also knows submenus found by name, for which the
            // item's own pointer may be null.
            const MenuDef* sub = binding != nullptr && binding->submenu != nullptr ? binding->submenu->menu : i->submenu;
            if (MenuItemDef* found = accel_find(sub, key, sequence, visited)) return found;
        } else if (i->accel == key && (i->flags & ITEM_FLAG_ACCEL_ACTIVE) != 0) {
            return i;
        }
    }
    return nullptr;
}

}  // namespace

// ---- Instance trees ------------------------------------------------------------------------

MenuInstance* mni_link_instance(const MenuLink* link) {
    // Climbs from link to owning binding to parent link until the owner is an instance. A null
    // owner, a null parent or 256 steps without an instance gives null.
    for (int guard = 0; link != nullptr && link->owner != nullptr && guard < 256; ++guard) {
        if (owner_is_instance(link->owner)) return static_cast<MenuInstance*>(link->owner);
        link = static_cast<const MenuItemBinding*>(link->owner)->parent;
    }
    return nullptr;
}

int mni_instance_make(InstalledMenu* entry, int scope, unsigned sequence) {
    auto* instance = static_cast<MenuInstance*>(mem_zalloc(sizeof(MenuInstance)));
    if (instance == nullptr) return MNERR_MALLOC;
    instance->sequence = sequence;
    instance->scope = scope;
    // The instance is passed twice: as the root's owner, and as the source of the sequence and
    // scope copied into the link.
    MenuLink* root = link_new(entry->menu, instance, instance);
    if (root == nullptr) {
        sm_ffree(instance);
        return MNERR_MALLOC;
    }
    instance->root = root;
    // Stored before binding starts, so that a tree left incomplete by an error can still be
    // reached from the entry and freed with mni_instance_free.
    entry->instance = instance;
    return bind_tree(root, instance);
}

void mni_instance_free(MenuInstance* instance) {
    if (instance == nullptr) return;
    if (instance->root != nullptr) link_free(instance->root, true);
    // Picks up entries that link_free did not drop, without a notice for each. The root is null
    // here when its menu was deleted earlier.
    while (instance->toolbar != nullptr) {
        ToolbarEntry* e = instance->toolbar;
        instance->toolbar = e->next;
        sm_ffree(e);
    }
    // The last notice, sent while the instance can still be read. The InstalledMenu's pointer to
    // it is not cleared here.
    menuinst_notify(MNU_CTL_INSTANCE_FREED, 0, instance);
    sm_ffree(instance);
}

void mni_item_unbind(MenuDef*, MenuItemDef* item) {
    while (item->bindings != nullptr) binding_free(item->bindings, false);
}

void mni_menu_links_drop(MenuDef* menu) {
    // Takes the head link on each pass. Bindings made under the link are not freed here, which is
    // why the menu's items must be gone first: their parent pointer would otherwise refer to a
    // freed link.
    while (MenuLink* link = menu->links) {
        menuinst_notify(MNU_CTL_MENU_FREED, 0, link);
        // Needs the chain of owners intact, so it precedes the detaching below.
        if (MenuInstance* instance = mni_link_instance(link)) toolbar_drop(instance, link, nullptr, false);
        if (link->owner != nullptr) {
            if (owner_is_instance(link->owner)) {
                // Clearing the owner's pointer keeps a later mni_instance_free or binding_free
                // from freeing this link a second time.
                static_cast<MenuInstance*>(link->owner)->root = nullptr;
            } else {
                static_cast<MenuItemBinding*>(link->owner)->submenu = nullptr;
            }
        }
        // The flag defeats the early return in mni_bar_shown, so the bar is announced again even
        // though entry and menu addresses are unchanged.
        if (InstalledMenu* top = mnu_scope_top(link->scope)) top->flags |= INSTALLED_CHANGED;
        menu->links = link->next;
        sm_ffree(link);
    }
}

void mni_toolbar_join(MenuDef* menu, MenuItemDef* item) {
    // Adds an entry per link, so a menu shown in two places gets its item on the toolbar list for
    // both. A failed allocation ends the walk; entries made before it stay.
    for (MenuLink* link = menu->links; link != nullptr; link = link->next) {
        MenuInstance* instance = mni_link_instance(link);
        if (instance == nullptr || instance->scope == MNS_FIELD) continue;
        if (toolbar_insert(instance, item, link) != MNERR_OK) return;
    }
}

void mni_toolbar_leave(MenuDef* menu, MenuItemDef* item) {
    for (MenuLink* link = menu->links; link != nullptr; link = link->next) {
        if (MenuInstance* instance = mni_link_instance(link)) toolbar_drop(instance, nullptr, item, false);
    }
}

void mni_toolbar_resort(MenuDef* menu, MenuItemDef* item) {
    // Leaving comes first because the place is worked out only on insertion, and joining alone
    // would add a second entry.
    mni_toolbar_leave(menu, item);
    mni_toolbar_join(menu, item);
}

void mni_item_rebind(MenuDef* menu, MenuItemDef* item) {
    while (item->bindings != nullptr) binding_free(item->bindings, false);
    if (item->type != MI_SUBMENU) return;
    // Marked by hand because bind_tree is not entered for this menu: an item that now names its
    // own menu gets a binding without a link instead of a nested copy.
    menu->state |= MENU_STATE_EXPANDING;
    for (MenuLink* link = menu->links; link != nullptr; link = link->next) {
        MenuInstance* instance = mni_link_instance(link);
        // If the menu has several links in one installation, the item is bound under the first one
        // met and the others are skipped.
        if (instance == nullptr || binding_of(item, instance->sequence) != nullptr) continue;
        if (bind_item(link, item, instance) != MNERR_OK) break;
    }
    menu->state &= ~MENU_STATE_EXPANDING;
}

// ---- Menu bar -------------------------------------------------------------------------------

int mni_item_mnemonic_key(const char* label, int mnemonic) {
    if (label == nullptr || mnemonic < 0) return 0;
    const size_t length = std::strlen(label);
    // For "Save As" with mnemonic 4, index 4 is the blank, so the search moves on to the "A" at 5
    // and yields the key "a". An index at or past the end of the label gives 0.
    for (size_t n = static_cast<size_t>(mnemonic); n < length; ++n) {
        if (label[n] == ' ') continue;
        int modifiers = 0;
        // The unsigned cast keeps characters above 127 from turning into negative key codes.
        const int key = key_split(key_decompose(static_cast<unsigned char>(label[n])), &modifiers);
        return key;
    }
    return 0;
}

void mni_mnemonic_map_build(const MenuDef* menu) {
    std::memset(g_menuinst_map, 0, sizeof g_menuinst_map);
    for (const MenuItemDef* i = menu != nullptr ? menu->items : nullptr; i != nullptr; i = i->next) {
        const int key = mni_item_mnemonic_key(i->label, i->mnemonic);
        if (key <= 0 || key >= 256) continue;
        // When two items share a key, the later one in the menu decides the entry.
        g_menuinst_map[key] = (i->flags & ITEM_FLAG_ACTIVE) != 0 ? MNI_MAP_ACTIVE : MNI_MAP_INACTIVE;
    }
}

uint8_t mni_mnemonic_map_get(int key) { return key > 0 && key < 256 ? g_menuinst_map[key] : MNI_MAP_NONE; }

void mni_bar_shown(InstalledMenu* top, bool changed) {
    const MenuDef* menu = top != nullptr ? top->menu : nullptr;
    const bool menu_changed = menu != nullptr && (menu->state & MENU_STATE_CHANGED) != 0;
    // Returns early only when nothing differs: same entry, same menu, and neither carries its
    // changed flag. The flags are read here but not cleared.
    if (!changed && top == g_shown_entry && menu == g_shown_menu && !menu_changed &&
        (top == nullptr || (top->flags & INSTALLED_CHANGED) == 0))
        return;
    g_shown_entry = top;
    g_shown_menu = menu;
    // Rebuilt before the notices, so a driver or hook that asks for the map while handling them
    // sees the new bar.
    mni_mnemonic_map_build(menu);
    if (MenuDriverHook driver = mnd_hook_get()) driver(3, 0, nullptr);
    menuinst_notify(MNU_CTL_MENU_BAR, 0, top != nullptr ? top->instance : nullptr);
}

namespace {

MenuHolder* holder_on(ScreenObject* object, int number) {
    return reinterpret_cast<MenuHolder*>(ext_find(object->ext, number));
}

// Installs a menu in a scope from any location; MNERR_ codes.
int install_any(int scope, const char* script, const char* menu) {
    MenuRequest request;
    mnu_request_init(&request);
    request.location = MNL_ANY;
    request.script = script;
    request.menu = menu;
    return mnu_manager(MNU_OP_INSTALL, scope, &request);
}

// The field's own pop-up menu: its holder's entry, else the menu its
// attributes name (a script loaded at the field, then the menu installed in
// scope 3; without the script's name when that fails).
InstalledMenu* field_popup(ScreenRecord* screen) {
    ElementRecord* element = screen->current_element;
    // The field's menu counts only when the last mouse event fell on the current element;
    // otherwise the caller goes on to the screen's menu.
    if (element == nullptr || element->field == nullptr || element != mouse_last_event().element) return nullptr;
    ScreenObject* field = &element->field->header;
    // A menu already installed for the field is used again, without reading the attributes.
    if (MenuHolder* holder = holder_on(field, EXT_MENU_HOLDER); holder != nullptr && holder->installed != nullptr) {
        return holder->installed;
    }
    char script[256] = "";
    char menu[256] = "";
    const bool has_script = edit_text(field->ext, kMenuinstAttrMenuScript, script, sizeof script) > 0;
    const bool has_menu = edit_text(field->ext, kMenuinstAttrMenuName, menu, sizeof menu) > 0;
    if (!has_script && !has_menu) return nullptr;
    if (mnu_manager(MNU_OP_HOLDER_ATTACH, 0, field) != MNERR_OK) return nullptr;
    const char* script_name = has_script ? script : nullptr;
    // A script that cannot be loaded is not fatal: its name is dropped and the menu is looked up
    // by its own name alone.
    if (script_name != nullptr && mnu_manager(MNU_OP_LOAD, MNL_FIELD, script) != MNERR_OK) script_name = nullptr;
    const char* menu_name = has_menu ? menu : nullptr;
    int error = install_any(MNS_FIELD, script_name, menu_name);
    if (error != MNERR_OK && script_name != nullptr) error = install_any(MNS_FIELD, nullptr, menu_name);
    return error == MNERR_OK ? mnu_scope_top(MNS_FIELD) : nullptr;
}

// The screen's own pop-up menu: its holder's entry, else the menu its add-in
// attribute names, installed in scope 5.
InstalledMenu* screen_popup(ScreenRecord* screen) {
    // Reuses the installed entry in the same way, so the attribute is consulted only while the
    // holder has none.
    if (MenuHolder* holder = holder_on(&screen->header, EXT_MENU_DATA); holder != nullptr && holder->installed) {
        return holder->installed;
    }
    const char* name = addin_attr_text(&screen->header, PI_POPUP_MENU);
    if (name == nullptr || *name == '\0') return nullptr;
    return install_any(MNS_SCRN_POPUP, nullptr, name) == MNERR_OK ? mnu_scope_top(MNS_SCRN_POPUP) : nullptr;
}

}  // namespace

int mni_current_menu(InstalledMenu** out) {
    *out = nullptr;
    const int scope = mnu_shown_scope();
    if (scope < 0 || scope > MNS_OVERRIDE) return MNERR_DATA;
    ScreenRecord* screen = scr_current();
    // In edit mode the pop-ups of field and screen are passed over and the bar's menu is the
    // answer.
    if (screen != nullptr && (screen->flags & SCR_EDIT_MODE) == 0) {
        *out = field_popup(screen);
        if (*out == nullptr) *out = screen_popup(screen);
    }
    // The scope is asked for again because the attempts above may have installed menus; the
    // earlier value serves if none is shown now.
    if (*out == nullptr) *out = mnu_scope_top(mnu_shown_scope() >= 0 ? mnu_shown_scope() : scope);
    return MNERR_OK;
}

int mnu_accel_key(int key) {
    int modifiers = 0;
    const int decomposed = key_decompose(key);
    const int base = key_split(decomposed, &modifiers);
    // Alt with a key of 1 to 255 is a mnemonic and goes to the driver, without trying
    // accelerators. With no driver, or no result from it, the key comes back unchanged.
    if ((modifiers & XK_ALT_1) != 0 && base > 0 && base < 256) {
        if (MenuDriverHook driver = mnd_hook_get()) {
            const int* result = static_cast<const int*>(driver(5, key, nullptr));
            return result != nullptr ? *result : key;
        }
        return key;
    }
    const int scope = mnu_shown_scope();
    InstalledMenu* top = scope >= 0 ? mnu_scope_top(scope) : nullptr;
    if (top == nullptr || top->menu == nullptr || top->instance == nullptr) return key;
    std::vector<MenuItemDef*> visited;
    const MenuItemDef* item = accel_find(top->menu, key, top->instance->sequence, visited);
    // Done before any return below, because a mark left behind would hide its item from the next
    // search.
    for (MenuItemDef* i : visited) i->work &= ~ITEM_WORK_VISITED;
    // An item that matches but has no control string does not consume the key.
    if (item == nullptr || item->control == nullptr) return key;
    ctl_string_run(item->control);
    return XCTL;
}

namespace {
// Adapts the MNERR_ result to the bool that the window hook returns.
bool menuinst_screen_menu_remove(ScreenRecord* screen) { return mnu_screen_menu_remove(screen) == MNERR_OK; }
void menu_restore() { mnu_screen_menu_restore(); }
}  // namespace

void mnu_system_init() {
    // Fills three members of the screen manager's shared hook table and leaves the rest of it as
    // it was.
    ScrWindowHooks& h = scr_window_hooks();
    h.field_menus_remove = mnu_field_menus_remove;
    h.screen_menu_remove = menuinst_screen_menu_remove;
    h.menu_restore = menu_restore;
}
