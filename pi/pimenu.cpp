// Menus and toolbars of the presentation layer; see pimenu.h.
//
// Records: a PiMenu hangs on a menu instance (MenuLink), a PiMenuItem on an
// item and a PiMenuInstall on an installation, each in the single
// presentation word the menu manager keeps for it, and each taken from one of
// the three index tables of the menu state, so that its index names it to the
// driver. Freeing a record empties the word and returns the index.
//
// Owners: the application's bar record is sub-record 10 of PiGlobals; with a
// menu bar per form window (driver option PI_DRVOPT_FORM_MENUBARS) every form
// keeps one in its PiFormMenus, with the bar of its screen's own menu
// (scope 1) and the bars stacked over it (scope 4). The bar due is the head of
// the stack, else the holder's bar.
//
// Positions: an item's position is its index among the shown items of its
// menu (xi_menu_item_position); an item hidden from menus takes no place.
// Toolbar entries are counted with separators (MNI_TYPE 1) apart.
#include "pi/pimenu.h"

#include <cstring>
#include <new>

#include "interaction/inputloop.h"
#include "interaction/menuinst.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "pi/picaret.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "pi/pimouse.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "sm_keys.h"
#include "sm_menu.h"

namespace {

// The item type of separators (MNI_TYPE).
constexpr int kSeparatorType = MI_SEPARATOR;
// MNI_DISPLAY_ON: the item stands on toolbars.
constexpr int kDisplayOnToolbar = 0x8000;
// PiMenuBarRecord flags: a toolbar is shown.
constexpr int32_t kBarToolbarShown = 0x1;
// Toolbar blocks: no separator before the item.
constexpr int32_t kNoSeparator = -2;
// Op 2059's argument: a menu attached elsewhere (a submenu, or the bar shown).
constexpr int kDestroyAttached = 1;
constexpr int kDestroyTop = 0;
// Installation kinds that pop up over the zoom form outside edit mode.
constexpr bool zoom_popup_kind(int kind) {
    return kind == MNS_SCREEN || kind == MNS_FIELD || kind == MNS_OVERRIDE || kind == MNS_SCRN_POPUP;
}

// The change bits in the order they are sent, with their property codes.
struct ChangeBit {
    int32_t bit;
    int code;
};
// pi_menu_sync walks this table for each changed item, so the changes of one item go out in table
// order, whatever order they were made in.
constexpr ChangeBit kChangeBits[] = {
    {PI_MENU_CHANGE_LABEL, MNI_LABEL},
    {PI_MENU_CHANGE_ACCEL, MNI_ACCEL},
    {PI_MENU_CHANGE_SHOW_ACCEL, MNI_SHOW_ACCEL},
    {PI_MENU_CHANGE_SEP_STYLE, MNI_SEP_STYLE},
    {PI_MENU_CHANGE_SUBMENU, MNI_SUBMENU},
    {PI_MENU_CHANGE_INDICATOR, MNI_INDICATOR},
    {PI_MENU_CHANGE_ACTIVE, MNI_ACTIVE},
    {PI_MENU_CHANGE_IS_HELP, MNI_IS_HELP},
    {PI_MENU_CHANGE_MNEMONIC, MNI_MNEMONIC},
    {PI_MENU_CHANGE_ACT_PIXMAP, MNI_ACT_PIXMAP},
    {PI_MENU_CHANGE_INACT_PIXMAP, MNI_INACT_PIXMAP},
    {PI_MENU_CHANGE_ARM_PIXMAP, MNI_ARM_PIXMAP},
    {PI_MENU_CHANGE_HOT_PIXMAP, MNI_HOT_PIXMAP},
    {PI_MENU_CHANGE_BUTTON_LABEL, MNI_BUTTON_LABEL},
    {PI_MENU_CHANGE_RIGHT_2_LEFT, MNI_RIGHT_2_LEFT},
    {PI_MENU_CHANGE_TOOL_TIP, MNI_TOOL_TIP},
};

// 0 stands for a property that is not tracked; pi_menu_item_prop_changed then queues nothing.
int32_t change_bit_of(int code) {
    for (const ChangeBit& c : kChangeBits)
        if (c.code == code) return c.bit;
    return 0;
}

// Properties that concern menus and toolbars alike, and those only toolbars
// show: a button's pictures and its tool tip. A button's hot picture and its
// label are menu work too, and reach the button as well, so that a change of
// either shows on a toolbar button.
bool is_shared_property(int code) {
    return code == MNI_INDICATOR || code == MNI_ACTIVE || code == MNI_HOT_PIXMAP || code == MNI_BUTTON_LABEL;
}
bool is_toolbar_only_property(int code) {
    return code == MNI_ACT_PIXMAP || code == MNI_INACT_PIXMAP || code == MNI_ARM_PIXMAP || code == MNI_TOOL_TIP;
}
// Properties that change nothing on screen.
bool is_unshown_property(int code) {
    switch (code) {
        case MNI_CONTROL:
        case MNI_STAT_TEXT:
        case MNI_HELP_SCREEN:
        case MNI_MEMO:
        case MNI_TM_CLASS:
        case MNI_DISPLAY_ON:
        case MNI_ORDER:
        case MNI_EXT_HELP_TAG:
            return true;
        default:
            return false;
    }
}

PiMenuState& menu_state() { return *pi_globals().menu_state; }
PiMenuBarRecord& app_bar() { return *pi_globals().menu_bar; }
bool per_window() { return (pi_globals().driver_options->flags & PI_DRVOPT_FORM_MENUBARS) != 0; }
// A null form stands for the application here and in the functions that take an owner.
PiMenuBarRecord& bar_of(PiForm* form) { return form != nullptr ? form->menus.bar : app_bar(); }

PiForm* menu_form_of(ScreenRecord* screen) {
    return reinterpret_cast<PiForm*>(xi_ext_find_screen(screen, PI_FORM_EXT_CODE));
}

// A property that cannot be read counts as 0, so callers cannot tell it from a stored 0.
int item_int(const MenuItemDef* item, int code) {
    int value = 0;
    return xi_menu_item_prop(item, code, &value) == 0 ? value : 0;
}
const char* item_text(const MenuItemDef* item, int code) {
    const char* text = nullptr;
    return xi_menu_item_prop(item, code, &text) == 0 ? text : nullptr;
}

// ---- Records -------------------------------------------------------------------------

// A zeroed record of the table with its index; null when the table is
// missing or cannot grow.
template <typename Record>
Record* menu_record_new(PiIndexTable* table) {
    if (table == nullptr) return nullptr;
    int index = -1;
    void* raw = pi_index_alloc(table, nullptr, &index);
    if (raw == nullptr) return nullptr;
    // Constructing in place clears whatever an earlier record left in the slot, so the extension
    // number and the index have to be set after it.
    auto* record = new (raw) Record{};
    record->ext.number = PI_MENU_EXT_CODE;
    record->index = index;
    return record;
}

// The extension found is the ext member of the record, so the cast holds only while ext stays the
// first member. The same goes for items and installations.
PiMenu* menu_of(MenuLink* instance) { return reinterpret_cast<PiMenu*>(xi_ext_find_menu(instance, PI_MENU_EXT_CODE)); }
PiMenuItem* item_of(MenuItemDef* item) {
    return reinterpret_cast<PiMenuItem*>(xi_ext_find_menu_item(item, PI_MENU_EXT_CODE));
}
PiMenuInstall* install_of(void* installation) {
    return reinterpret_cast<PiMenuInstall*>(xi_ext_find_installation(installation, PI_MENU_EXT_CODE));
}

// Finds or makes: an instance has one record at most, and calling again gives the same one. Null
// means a null instance, a missing table or no memory.
PiMenu* menu_make(MenuLink* instance) {
    if (instance == nullptr) return nullptr;
    if (PiMenu* found = menu_of(instance)) return found;
    auto* menu = menu_record_new<PiMenu>(menu_state().menus);
    if (menu == nullptr) return nullptr;
    menu->instance = instance;
    xi_ext_attach_menu(instance, &menu->ext);
    return menu;
}

PiMenuItem* item_make(MenuItemDef* item) {
    if (item == nullptr) return nullptr;
    if (PiMenuItem* found = item_of(item)) return found;
    auto* record = menu_record_new<PiMenuItem>(menu_state().items);
    if (record == nullptr) return nullptr;
    record->item = item;
    xi_ext_attach_menu_item(item, &record->ext);
    return record;
}

// The owner is stored only when the record is new. A record that already exists keeps its form,
// even when another owner is passed.
PiMenuInstall* install_make(void* installation, PiForm* owner) {
    if (installation == nullptr) return nullptr;
    if (PiMenuInstall* found = install_of(installation)) return found;
    auto* record = menu_record_new<PiMenuInstall>(menu_state().installs);
    if (record == nullptr) return nullptr;
    record->installation = installation;
    record->form = owner;
    xi_ext_attach_installation(installation, &record->ext);
    return record;
}

// The record must already be out of the bars and stacks, as bar_forget does, because its slot may
// be handed out again after the release. It is detached first so that the instance no longer leads
// to it.
void menu_free(PiMenu* menu) {
    xi_ext_detach_menu(menu->instance, &menu->ext);
    pi_index_release(menu_state().menus, menu->index);
}

void install_free(PiMenuInstall* record) {
    xi_ext_detach_installation(record->installation, &record->ext);
    // The state must not point at a freed record. With the id back at -1, the next pop-up that has
    // another id counts as changed, and its menu is announced to the driver as new.
    if (menu_state().popup == record) {
        menu_state().popup = nullptr;
        menu_state().popup_id = -1;
    }
    pi_index_release(menu_state().installs, record->index);
}

// The menu record that a driver handle (menu or pop-up) belongs to; null when none.
PiMenu* menu_by_handle(void* handle) {
    // A null handle has to be refused here: records with an unused menu or pop-up slot hold null
    // there and would match it.
    if (handle == nullptr || menu_state().menus == nullptr) return nullptr;
    int index = -1;
    while (auto* menu = static_cast<PiMenu*>(pi_index_next(menu_state().menus, &index))) {
        if (menu->menu_handle == handle || menu->popup_handle == handle) return menu;
    }
    return nullptr;
}

// The item a menu instance hangs from (its installation's item), or null.
MenuItemDef* parent_item(MenuLink* instance) {
    return xi_installation_parent_item(xi_menu_link(XI_MENU_LINK_OF_INSTANCE, instance));
}

// The submenu installation of an item within one instance of its menu.
void* submenu_installation(MenuLink* instance, MenuItemDef* item) {
    void* installation = nullptr;
    // The walk reports the submenu installation along with each item, and it does so for this
    // instance, so the same item may give another installation in another instance of its menu.
    for (MenuItemDef* it = xi_menu_next_item(instance, nullptr, &installation); it != nullptr;
         it = xi_menu_next_item(instance, it, &installation)) {
        if (it == item) return installation;
    }
    return nullptr;
}

int menu_send(int op, int arg, PiMenuBlock& block) { return pi_driver_call(op, arg, &block); }

// ---- Owners' bars ------------------------------------------------------------------------

// The bar due for a form: the head of its stack, else its holder's bar.
PiMenu* bar_due(PiForm* form) {
    // Overriding bars are pushed at the head, so the latest wins. With holder A and overrides B
    // then C, C is due; once C is removed B is due, and after B it is A again.
    if (form->menus.stacked != nullptr) return static_cast<PiMenu*>(form->menus.stacked->data);
    return form->menus.holder;
}

// Forgets a menu record wherever the owner's bar record keeps it: the bar
// shown, the holder's bar and the stack. True when it was the bar shown.
bool bar_forget(PiForm* form, PiMenu* menu) {
    // With a null form only the application's shown bar is checked; the forms are not searched.
    // The result tells the caller whether a bar has to be put in its place, which is not done
    // here.
    PiMenuBarRecord& bar = bar_of(form);
    const bool shown = bar.shown == menu;
    if (shown) bar.shown = nullptr;
    if (form != nullptr) {
        if (form->menus.holder == menu) form->menus.holder = nullptr;
        pi_list_remove(&form->menus.stacked, menu);
    }
    return shown;
}

// Sets the owner's bar (when asked) and its toolbar from a menu instance
// (null: none).
void bar_set(PiForm* owner, MenuLink* instance, bool set_bar) {
    // The toolbar half runs whether or not the bar is set, so pi_menu_sync can switch toolbars on
    // and off without installing the bar again.
    PiMenuBarRecord& bar = bar_of(owner);
    if (set_bar) {
        PiMenu* menu = menu_of(instance);
        bar.shown = menu;
        PiMenuBarBlock block{owner, menu != nullptr ? menu->menu_handle : nullptr, &bar};
        pi_driver_call(PI_OP_MENUBAR_INSTALL, 0, &block);
    }
    void* installation = xi_menu_link(XI_MENU_LINK_OF_INSTANCE, instance);
    PiMenuInstall* record = install_of(installation);
    // A toolbar goes up only when the installation has toolbar entries, has a record to take the
    // handle from, and toolbars are wanted.
    if (xi_installation_has_toolbar(installation) != 0 && record != nullptr &&
        (menu_state().flags & PI_MENU_TOOLBARS_WANTED) != 0) {
        PiMenuBarBlock block{owner, record->toolbar_handle, &bar};
        pi_driver_call(PI_OP_TOOLBAR_INSTALL, 0, &block);
        bar.flags |= kBarToolbarShown;
    } else if ((bar.flags & kBarToolbarShown) != 0) {
        // The flag remembers that a toolbar was handed over, so the null toolbar is sent once when
        // it goes away and not again for an owner that has none.
        bar.flags &= ~kBarToolbarShown;
        PiMenuBarBlock block{owner, nullptr, &bar};
        pi_driver_call(PI_OP_TOOLBAR_INSTALL, 0, &block);
    }
}

// ---- Installation requests ----------------------------------------------------------------

void request_append(PiMenuBarRecord& bar, PiMenuInstallRequest* request) {
    PiMenuInstallRequest** link = &bar.pending;
    while (*link != nullptr) link = &(*link)->next;
    *link = request;
}

// Drops the requests of an installation from a list; true when one was there.
bool requests_drop(PiMenuInstallRequest** list, const void* installation) {
    // The parameter itself moves along as the link to the next request. The walk goes on after a
    // hit, so several requests for the same installation all go.
    bool dropped = false;
    while (*list != nullptr) {
        PiMenuInstallRequest* request = *list;
        if (request->installation == installation) {
            *list = request->next;
            delete request;
            dropped = true;
        } else {
            list = &request->next;
        }
    }
    return dropped;
}

// Drops the installation's requests of every owner: the application and the
// forms of the windows on the stack.
bool requests_cancel(const void* installation) {
    bool dropped = requests_drop(&app_bar().pending, installation);
    for (ScreenRecord* screen = xi_window_top(); screen != nullptr; screen = xi_window_next(screen)) {
        // The drop stands before the "or" on purpose: the other way round, a first hit would cut
        // the evaluation short and leave the requests of the remaining forms in place.
        if (PiForm* form = menu_form_of(screen))
            dropped = requests_drop(&form->menus.bar.pending, installation) || dropped;
    }
    return dropped;
}

// Shows an installation for an owner: 2060 with the installation, then 2049
// when it has toolbar entries. The driver's answer; -1 out of memory.
int install_show(PiForm* owner, void* installation) {
    // The driver is given records and not the installations themselves, so the installation's
    // record, and that of the item a submenu hangs from, must exist before the first call.
    PiMenuInstall* record = install_make(installation, owner);
    if (record == nullptr) return -1;
    PiMenuItem* item = nullptr;
    if (MenuItemDef* parent = xi_installation_parent_item(installation)) {
        item = item_make(parent);
        if (item == nullptr) return -1;
    }
    PiMenuBlock block{};
    block.item = item;
    block.installation = record;
    block.form = owner;
    // The toolbar is built only after the menu build answered 0; otherwise the menu's answer is
    // returned as it is.
    int result = menu_send(PI_OP_MENU_BUILD, 0, block);
    if (result == 0 && xi_installation_has_toolbar(installation) != 0)
        result = menu_send(PI_OP_TOOLBAR_BUILD, 0, block);
    return result;
}

// ---- Item changes ---------------------------------------------------------------------

void change_drop(const PiMenuItem* item) {
    // A waiting change points at the item's record. pi_menu_item_remove calls this before it
    // releases the record, or the next sync would send a change for a slot that is free or reused.
    PiMenuChange** link = &menu_state().pending;
    while (*link != nullptr) {
        PiMenuChange* node = *link;
        if (node->item == item) {
            *link = node->next;
            delete node;
        } else {
            link = &node->next;
        }
    }
}

// Finds the toolbar entry of an item: fills the block's position and counts
// and answers true when the item stands on the installation's toolbar.
bool toolbar_item_locate(void* installation, const MenuItemDef* item, PiMenuBlock& block) {
    // The counts describe what stands before the item. On a toolbar of Open, separator, Save,
    // Print, Save gets position 2, one non-separator, last separator 1 and a run of 1; Print gets
    // position 3, two non-separators, last separator 1 and a run of 0. When the answer is false
    // the block holds the counts of the last entry looked at and is of no use.
    block.last_separator = kNoSeparator;
    block.separator_run = 0;
    if (item_int(item, MNI_TYPE) == MI_SUBMENU) return false;
    int32_t position = 0;
    int32_t non_separators = 0;
    MenuItemDef* entry_item = nullptr;
    for (void* entry = xi_menu_next_toolbar_entry(installation, nullptr, &entry_item); entry != nullptr;
         entry = xi_menu_next_toolbar_entry(installation, entry, &entry_item)) {
        block.position = position;
        block.non_separators = non_separators;
        if (entry_item == item) return true;
        if (item_int(entry_item, MNI_TYPE) == kSeparatorType) {
            block.last_separator = position;
            ++block.separator_run;
        } else {
            block.separator_run = 0;
            ++non_separators;
        }
        ++position;
    }
    return false;
}

// Sends a toolbar op for an item of an instance when the instance's root
// installation has a toolbar record and the item stands on it.
int toolbar_send(int op, MenuLink* instance, PiMenuItem* item, int property) {
    // Toolbars belong to the root installation, so an item deep in a submenu is looked for on the
    // root's toolbar. 0 is also the answer when there is nothing to send.
    void* root = xi_menu_root_installation(instance);
    if (xi_installation_has_toolbar(root) == 0) return 0;
    PiMenuInstall* record = install_of(root);
    if (record == nullptr) return 0;
    PiMenuBlock block{};
    // This fills the position fields of the block, so it comes before the block is sent and
    // decides whether it is sent at all.
    if (!toolbar_item_locate(root, item->item, block)) return 0;
    block.item = item;
    block.installation = record;
    block.property = property;
    block.form = record->form;
    block.handle = record->toolbar_handle;
    return menu_send(op, 0, block);
}

// Sends a menu op for an item once for each driver handle (menu, then
// pop-up) of an instance; the first driver error stops it.
int menu_handles_send(int op, MenuLink* instance, PiMenuBlock block) {
    // The block is a copy, so setting the handle for each call leaves the caller's block unchanged
    // for the next instance. One instance can have both handles when it was built as a menu and as
    // a pop-up.
    PiMenu* menu = menu_of(instance);
    if (menu == nullptr) return 0;
    for (void* handle : {menu->menu_handle, menu->popup_handle}) {
        if (handle == nullptr) continue;
        block.handle = handle;
        if (const int result = menu_send(op, 0, block); result != 0) return result;
    }
    return 0;
}

// Sends one pending property change of an item to every instance of its menu.
void item_prop_send(PiMenuItem* item, MenuDef* menu, int code) {
    const bool toolbar_work = is_toolbar_only_property(code) || is_shared_property(code);
    // A toolbar-only property gets position -1, which makes the loop below skip its menu half. A
    // negative position from the menu has the same effect, while the toolbar half still runs.
    const int position = is_toolbar_only_property(code) ? -1 : xi_menu_item_position(menu, item->item, 0);
    for (MenuLink* instance = xi_menu_next_instance(menu, nullptr); instance != nullptr;
         instance = xi_menu_next_instance(menu, instance)) {
        if (toolbar_work) toolbar_send(PI_OP_TOOLBAR_UPDATE, instance, item, code);
        if (position < 0) continue;
        PiMenuBlock block{};
        block.item = item;
        block.position = position;
        block.property = code;
        // The submenu's installation differs from instance to instance, so it is looked up inside
        // the loop. A record made here takes over the form of the installation it hangs under;
        // without a submenu the block's installation stays null.
        if (code == MNI_SUBMENU) {
            if (void* submenu = submenu_installation(instance, item->item)) {
                const PiMenuInstall* owner = install_of(xi_menu_link(XI_MENU_LINK_OF_INSTANCE, instance));
                block.installation = install_make(submenu, owner != nullptr ? owner->form : nullptr);
            }
        }
        menu_handles_send(PI_OP_MENU_UPDATE, instance, block);
    }
}

// ---- Pop-ups ---------------------------------------------------------------------------

// The kind (scope) of an installation: its root's scope.
int installation_kind(const void* installation) {
    // Null, or an object whose zero field is set, is not a root and gives -1.
    const auto* root = static_cast<const MenuInstance*>(installation);
    return root != nullptr && root->zero == nullptr ? root->scope : -1;
}

// Destroys the driver pop-up handles of an installation's tree, submenus first.
void popup_destroy(void* installation, int depth) {
    // The limit bounds the recursion: depths 0 to 256 are handled and anything deeper is left
    // alone.
    constexpr int kDepthLimit = 256;
    MenuLink* instance = xi_installation_instance(installation);
    if (instance == nullptr || depth > kDepthLimit) return;
    void* submenu = nullptr;
    for (MenuItemDef* it = xi_menu_next_item(instance, nullptr, &submenu); it != nullptr;
         it = xi_menu_next_item(instance, it, &submenu)) {
        // Submenus go before the test of this menu's own handle, so they are destroyed even when
        // this level has no pop-up.
        if (submenu != nullptr) popup_destroy(submenu, depth + 1);
    }
    PiMenu* menu = menu_of(instance);
    if (menu == nullptr || menu->popup_handle == nullptr) return;
    PiMenuBlock block{};
    block.installation = install_of(installation);
    block.handle = menu->popup_handle;
    menu_send(PI_OP_MENU_DESTROY, depth > 0 ? kDestroyAttached : kDestroyTop, block);
    // Only the handle is dropped; the menu record stays, since the same instance may also have a
    // menu handle. A cleared handle is not matched by menu_by_handle and not destroyed a second
    // time.
    menu->popup_handle = nullptr;
}

// The menu instance a notice of the driver names: a PiMenuInstall (kind 0) or
// a driver submenu handle (kind 1).
MenuLink* instance_named(int kind, void* object) {
    // The kind alone decides how the object is read, so it has to match what the pointer really
    // is. Driver handles are looked up in the menu table and not dereferenced; an unknown one
    // gives null.
    if (object == nullptr) return nullptr;
    if (kind == PI_MENU_BY_INSTALL) return xi_installation_instance(static_cast<PiMenuInstall*>(object)->installation);
    if (kind == PI_MENU_BY_SUBMENU) {
        PiMenu* menu = menu_by_handle(object);
        return menu != nullptr ? menu->instance : nullptr;
    }
    return nullptr;
}

// The item a driver notice names: a PiMenuItem (kind 2) or the item a driver
// submenu hangs from (kind 1).
MenuItemDef* item_named(int kind, void* object) {
    if (object == nullptr) return nullptr;
    if (kind == PI_MENU_BY_ITEM) return static_cast<PiMenuItem*>(object)->item;
    if (kind == PI_MENU_BY_SUBMENU) {
        PiMenu* menu = menu_by_handle(object);
        return menu != nullptr ? parent_item(menu->instance) : nullptr;
    }
    return nullptr;
}

// No text, or an empty one, counts as success and posts nothing.
int post_if_set(const char* text) { return text != nullptr && *text != '\0' ? pi_event_post_text(text) : 0; }

// Answers -2 when the object names no instance or the property cannot be read. A menu that has no
// function set gives 0.
int run_menu_function(int kind, void* object, int code) {
    MenuLink* instance = instance_named(kind, object);
    if (instance == nullptr) return -2;
    const char* text = nullptr;
    if (xi_menu_prop(instance, code, &text) != 0) return -2;
    return post_if_set(text);
}

}  // namespace

// ---- Control operations ------------------------------------------------------------------

int pi_menu_prop_changed(int property, void* data) {
    // Titles are sent at once, unlike item properties, which wait for the sync. An instance
    // without a record is passed over, and the walk goes on to the remaining handles whatever the
    // driver answers.
    const auto* notice = static_cast<const MenuNotice*>(data);
    if (notice == nullptr || property != MN_TITLE) return 0;
    for (MenuLink* instance = xi_menu_next_instance(notice->menu, nullptr); instance != nullptr;
         instance = xi_menu_next_instance(notice->menu, instance)) {
        PiMenu* menu = menu_of(instance);
        if (menu == nullptr) continue;
        PiMenuBlock block{};
        block.installation = install_of(xi_menu_link(XI_MENU_LINK_OF_INSTANCE, instance));
        block.property = property;
        for (void* handle : {menu->menu_handle, menu->popup_handle}) {
            if (handle == nullptr) continue;
            block.handle = handle;
            menu_send(PI_OP_MENU_TITLE, property, block);
        }
    }
    return 0;
}

// Only queues the installation; pi_menu_install_flush shows it later. Without per-window bars the
// request goes to the application, whatever screen the notice names. With them, a screen that has
// no form drops the request and answers 0.
int pi_menu_install_request(int scope, void* data) {
    const auto* notice = static_cast<const MenuInstallNotice*>(data);
    if (notice == nullptr || notice->instance == nullptr) return 0;
    PiForm* owner = nullptr;
    if (per_window() && notice->screen != nullptr) {
        owner = menu_form_of(notice->screen);
        if (owner == nullptr) return 0;
    }
    auto* request = new (std::nothrow) PiMenuInstallRequest{owner, notice->instance, scope, nullptr};
    if (request == nullptr) return -1;
    // Kept in the order of installation, so that a later bar stacks over an earlier one.
    request_append(bar_of(owner), request);
    return pi_update_request_add(owner, PI_REQ_MENUS) < 0 ? -1 : 0;
}

int pi_menu_install_remove(void* data) {
    auto* instance = static_cast<MenuLink*>(data);
    if (instance == nullptr) return 0;
    void* installation = xi_menu_link(XI_MENU_LINK_OF_INSTANCE, instance);
    // An installation whose request is still waiting is simply taken back, and the call ends
    // without a message to the driver.
    if (installation != nullptr && requests_cancel(installation)) return 0;
    PiMenu* menu = menu_of(instance);
    if (PiMenuInstall* record = install_of(installation)) {
        PiForm* form = record->form;
        // The menu is forgotten before the due bar is worked out, or it could be chosen again. The
        // next bar goes in before the old menu is destroyed below: with C stacked over B, removing
        // C installs B first and then destroys C.
        if (menu != nullptr && form != nullptr && bar_forget(form, menu)) {
            PiMenu* due = bar_due(form);
            bar_set(form, due != nullptr ? due->instance : nullptr, true);
        }
        if (record->toolbar_handle != nullptr) {
            PiMenuBlock block{};
            block.installation = record;
            block.form = form;
            block.handle = record->toolbar_handle;
            menu_send(PI_OP_TOOLBAR_DESTROY, 0, block);
        }
        // Comes after the toolbar message, whose block names this record. The form was copied out
        // earlier for the same reason.
        install_free(record);
    }
    if (menu == nullptr) return 0;
    for (void* handle : {menu->menu_handle, menu->popup_handle}) {
        if (handle == nullptr) continue;
        PiMenuBlock block{};
        block.handle = handle;
        menu_send(PI_OP_MENU_DESTROY, kDestroyAttached, block);
    }
    // This covers the application's bar; a form's bar was handled above through its installation
    // record. The application is left without a bar until pi_menu_sync finds one due.
    if (bar_forget(nullptr, menu)) bar_set(nullptr, nullptr, true);
    // Last, because the handle loop and bar_forget still use the record.
    menu_free(menu);
    return 0;
}

int pi_menu_item_remove(int flags, void* data) {
    const auto* notice = static_cast<const MenuNotice*>(data);
    if (notice == nullptr) return 0;
    // Blocks name items by their records, so an item without one was never given to the driver and
    // needs no removal.
    PiMenuItem* item = item_of(notice->item);
    if (item == nullptr) return 0;
    // A deletion is tested as a whole value, not as a bit. The item itself then tells where it
    // stands, by its position and its toolbar bit; otherwise the flags tell which places it is
    // leaving.
    const bool deleted = flags == MNU_CTL_ITEM_DELETED;
    int position = -1;
    bool toolbar_work = false;
    if (deleted) {
        toolbar_work = (item_int(notice->item, MNI_DISPLAY_ON) & kDisplayOnToolbar) != 0;
        position = xi_menu_item_position(notice->menu, notice->item, 0);
    } else {
        if ((flags & MNU_CTL_IN_MENU) != 0) position = xi_menu_item_position(notice->menu, notice->item, 1);
        toolbar_work = (flags & MNU_CTL_ON_TOOLBAR) != 0;
    }
    for (MenuLink* instance = xi_menu_next_instance(notice->menu, nullptr); instance != nullptr;
         instance = xi_menu_next_instance(notice->menu, instance)) {
        if (position >= 0) {
            PiMenuBlock block{};
            block.item = item;
            block.position = position;
            menu_handles_send(PI_OP_MENU_REMOVE_ITEM, instance, block);
        }
        if (toolbar_work) toolbar_send(PI_OP_TOOLBAR_REMOVE, instance, item, 0);
    }
    // Only a deleted item loses its record; one that is merely taken off a menu or toolbar keeps
    // it. The driver messages above use the record, and the waiting change and the selection must
    // let go of the item before the slot is released.
    if (deleted) {
        change_drop(item);
        if (menu_state().selected == notice->item) menu_state().selected = nullptr;
        xi_ext_attach_menu_item(notice->item, nullptr);
        pi_index_release(menu_state().items, item->index);
    }
    return 0;
}

// Collects changes until pi_menu_sync sends them. Each item has one node whose bits merge repeats:
// two label changes and one active change leave one node with two bits, so two properties are
// sent. Answers -2 for an item that has no record.
int pi_menu_item_prop_changed(int property, void* data) {
    const auto* notice = static_cast<const MenuNotice*>(data);
    if (is_unshown_property(property)) return 0;
    PiMenuItem* item = notice != nullptr ? item_of(notice->item) : nullptr;
    if (item == nullptr) return -2;
    const int32_t bit = change_bit_of(property);
    if (bit == 0) return 0;
    bool shown = false;
    for (MenuLink* instance = xi_menu_next_instance(notice->menu, nullptr); instance != nullptr && !shown;
         instance = xi_menu_next_instance(notice->menu, instance)) {
        shown = menu_of(instance) != nullptr;
    }
    // With no menu record for any instance, a change that shows only in menus has nowhere to go
    // and is dropped. Shared and toolbar-only ones are kept, since toolbar_send needs only the
    // root installation's record.
    if (!shown && !is_toolbar_only_property(property) && !is_shared_property(property)) return 0;
    PiMenuChange** link = &menu_state().pending;
    while (*link != nullptr && (*link)->item != item) link = &(*link)->next;
    // The search ended at the last link, so a new node goes to the tail and items are sent in the
    // order they first changed.
    if (*link == nullptr) {
        *link = new (std::nothrow) PiMenuChange{item, nullptr, nullptr, 0};
        if (*link == nullptr) return -1;
    }
    (*link)->menu = notice->menu;
    (*link)->bits |= bit;
    return 0;
}

// Unlike pi_menu_install_remove, this installs no other bar. The shown bar is now null, so the
// next flush or sync sees that it differs from the bar due and installs that one.
int pi_menu_instance_destroy(void* data) {
    auto* instance = static_cast<MenuLink*>(data);
    PiMenu* menu = menu_of(instance);
    if (menu == nullptr) return 0;
    PiMenuInstall* record = install_of(xi_menu_link(XI_MENU_LINK_OF_INSTANCE, instance));
    // The menu leaves its owner's bar record, the stack and the holder's slot
    // included, so that nothing keeps the freed record.
    const bool was_bar = bar_forget(record != nullptr ? record->form : nullptr, menu);
    PiMenuBlock block{};
    block.installation = record;
    if (menu->menu_handle != nullptr) {
        block.handle = menu->menu_handle;
        menu_send(PI_OP_MENU_DESTROY, was_bar ? kDestroyAttached : kDestroyTop, block);
    }
    // The installation record outlives this call. Its toolbar handle is cleared so that
    // pi_menu_install_forget or pi_menu_install_remove does not destroy the same toolbar again.
    if (record != nullptr && record->toolbar_handle != nullptr) {
        block.handle = record->toolbar_handle;
        menu_send(PI_OP_TOOLBAR_DESTROY, 0, block);
        record->toolbar_handle = nullptr;
    }
    if (menu->popup_handle != nullptr) {
        block.handle = menu->popup_handle;
        menu_send(PI_OP_MENU_DESTROY, kDestroyTop, block);
    }
    menu_free(menu);
    return 0;
}

// The flags tell where the item was added. A toolbar entry also needs the item's own toolbar bit,
// so the flag alone sends nothing to toolbars.
int pi_menu_item_insert(int flags, void* data) {
    const auto* notice = static_cast<const MenuNotice*>(data);
    if (notice == nullptr || notice->item == nullptr) return 0;
    const int position =
        (flags & MNU_CTL_IN_MENU) != 0 ? xi_menu_item_position(notice->menu, notice->item, 0) : -1;
    const bool toolbar_work =
        (flags & MNU_CTL_ON_TOOLBAR) != 0 && (item_int(notice->item, MNI_DISPLAY_ON) & kDisplayOnToolbar) != 0;
    PiMenuItem* item = item_make(notice->item);
    if (item == nullptr) return -1;
    // The submenu's record is made once, ahead of the loop, and goes to every instance's menu. A
    // new one starts without a form.
    PiMenuInstall* submenu = nullptr;
    if (void* installation = xi_menu_link(XI_MENU_LINK_OF_ITEM, notice->item)) {
        submenu = install_make(installation, nullptr);
        if (submenu == nullptr) return -1;
    }
    for (MenuLink* instance = xi_menu_next_instance(notice->menu, nullptr); instance != nullptr;
         instance = xi_menu_next_instance(notice->menu, instance)) {
        if (position >= 0) {
            PiMenuBlock block{};
            block.item = item;
            block.installation = submenu;
            block.position = position;
            // A driver error on a menu ends the whole walk, so later instances are not reached;
            // the answer of a toolbar does not stop it.
            if (const int result = menu_handles_send(PI_OP_MENU_BUILD, instance, block); result != 0) return result;
        }
        if (toolbar_work) toolbar_send(PI_OP_TOOLBAR_ADD, instance, item, 0);
    }
    return 0;
}

// Over a zoom form outside edit mode, only the kinds that zoom_popup_kind allows come up; others
// answer 0 with nothing sent.
int pi_menu_popup() {
    void* installation = xi_menu_current_installation();
    if (installation == nullptr) return 0;
    ScreenRecord* screen = xi_screen_current();
    if (screen != nullptr && xi_screen_is_zoom_form(screen) != 0 && xi_screen_in_edit_mode(screen) == 0 &&
        !zoom_popup_kind(installation_kind(installation)))
        return 0;
    PiMenuInstall* record = install_make(installation, nullptr);
    if (record == nullptr) return -1;
    const int id = xi_installation_id(installation);
    // The id decides whether the driver's pop-up can be used again. Starting from -1, id 7 is sent
    // with 1; id 7 again is sent with 0 and keeps its handles; id 9 then destroys the tree of 7
    // and is sent with 1.
    const bool changed = id != menu_state().popup_id;
    if (changed) {
        menu_state().popup_id = id;
        if (menu_state().popup != nullptr) popup_destroy(menu_state().popup->installation, 0);
        // Set before the driver is called, because pi_menubar_build_popup builds from this record
        // when the driver asks for the contents.
        menu_state().popup = record;
    }
    pi_busy_cursor_release();
    PiMenuBlock block{};
    block.installation = record;
    menu_send(PI_OP_MENU_POPUP, changed ? 1 : 0, block);
    return 0;
}

// Takes the installation itself, where pi_menu_install_remove takes an instance, and leaves the
// menu records and bars alone. The requests go first, so that no later flush shows the
// installation.
int pi_menu_install_forget(void* data) {
    if (data == nullptr) return 0;
    requests_cancel(data);
    PiMenuInstall* record = install_of(data);
    if (record == nullptr) return 0;
    if (record->toolbar_handle != nullptr) {
        // The driver's toolbar would name a record that is gone.
        PiMenuBlock block{};
        block.installation = record;
        block.form = record->form;
        block.handle = record->toolbar_handle;
        menu_send(PI_OP_TOOLBAR_DESTROY, 0, block);
    }
    install_free(record);
    return 0;
}

// Records the wish only. pi_menu_sync compares it with the shown flag and updates the owners; a
// bar_set in between already follows it.
int pi_menu_toolbars_wanted(int flag) {
    if (flag != 0)
        menu_state().flags |= PI_MENU_TOOLBARS_WANTED;
    else
        menu_state().flags &= ~PI_MENU_TOOLBARS_WANTED;
    return 0;
}

// ---- The sync pass ------------------------------------------------------------------------

int pi_menu_install_flush(PiForm* form) {
    PiMenuBarRecord& bar = bar_of(form);
    PiMenuInstallRequest* list = bar.pending;
    // The list is taken off the bar before the walk, so a request that arrives while the driver is
    // being called starts a new list and waits for the next flush.
    bar.pending = nullptr;
    int result = 0;
    while (list != nullptr) {
        PiMenuInstallRequest* request = list;
        list = request->next;
        install_show(form, request->installation);
        if (form != nullptr) {
            // The menu record appears only when the driver calls pi_menu_build during
            // install_show. Without one there is nothing to hold or to stack.
            if (PiMenu* menu = menu_of(xi_installation_instance(request->installation))) {
                if (request->scope == MNS_SCREEN)
                    form->menus.holder = menu;
                else if (request->scope == MNS_OVERRIDE && pi_list_push(&form->menus.stacked, menu) != 0)
                    result = -1;
            }
        }
        delete request;
    }
    // The bar is settled once, after all requests. A screen menu A followed by overrides B and C
    // is shown three times, but only C is installed as the bar. The comparison avoids installing
    // the bar already shown; the application's bar is left to pi_menu_sync.
    if (form != nullptr) {
        PiMenu* due = bar_due(form);
        if (due != bar.shown) bar_set(form, due != nullptr ? due->instance : nullptr, true);
    }
    return result;
}

int pi_menu_sync() {
    PiMenuState& menus = menu_state();
    void* installation = xi_menu_app_installation(per_window() ? 1 : 0);
    MenuLink* instance = xi_installation_instance(installation);
    // bar_set with a new bar already brings the toolbar in line with the wanted flag, so this
    // keeps the toolbar step below from doing the application's toolbar twice.
    bool bar_refreshed = false;
    if (menu_of(instance) != app_bar().shown) {
        bar_set(nullptr, instance, true);
        bar_refreshed = true;
    }

    PiMenuChange* changes = menus.pending;
    // Emptied before sending, so that a change made while the driver is being called goes into a
    // fresh list and is not lost.
    menus.pending = nullptr;
    while (changes != nullptr) {
        PiMenuChange* node = changes;
        changes = node->next;
        for (const ChangeBit& c : kChangeBits)
            if ((node->bits & c.bit) != 0) item_prop_send(node->item, node->menu, c.code);
        delete node;
    }

    const bool wanted = (menus.flags & PI_MENU_TOOLBARS_WANTED) != 0;
    const bool shown = (menus.flags & PI_MENU_TOOLBARS_SHOWN) != 0;
    // The toolbar walk runs only on a switch between wanted and shown. Both off or both on ends
    // the pass here.
    if (wanted == shown) return 0;
    if (wanted)
        menus.flags |= PI_MENU_TOOLBARS_SHOWN;
    else
        menus.flags &= ~PI_MENU_TOOLBARS_SHOWN;
    if (!bar_refreshed) bar_set(nullptr, instance, false);
    if (per_window()) {
        for (ScreenRecord* screen = xi_window_top(); screen != nullptr; screen = xi_window_next(screen)) {
            PiForm* form = menu_form_of(screen);
            void* own = xi_screen_menu_installation(screen);
            // Forms whose screen has no menu of its own are passed over.
            if (form == nullptr || own == nullptr) continue;
            PiMenu* shown_bar = form->menus.bar.shown;
            // The toolbar follows the bar really shown, which may be an override; the screen's own
            // menu serves only when no bar is recorded.
            bar_set(form, shown_bar != nullptr ? shown_bar->instance : xi_installation_instance(own), false);
        }
    }
    return 0;
}

int pi_form_menu_attach(PiForm* form) {
    if (form == nullptr || !per_window()) return 0;
    void* installation = xi_screen_menu_installation(form->screen);
    if (installation == nullptr) return 0;
    // This has to come before the lookups below: the menu record that bar_set and the holder need
    // is made while the driver builds the menu.
    const int result = install_show(form, installation);
    MenuLink* instance = xi_installation_instance(installation);
    bar_set(form, instance, true);
    // The screen's menu may have been queued as well. It is shown by now, so the request goes, or
    // the next flush would show it a second time.
    requests_drop(&form->menus.bar.pending, installation);
    form->menus.holder = menu_of(instance);
    // Positive driver answers count as success; only negative ones are passed on.
    return result < 0 ? result : 0;
}

// Sends nothing to the driver. Clearing the stack frees its nodes only; the menu records in it
// belong to their instances and stay in the table.
void pi_form_menus_free(PiForm* form) {
    if (form == nullptr) return;
    while (PiMenuInstallRequest* request = form->menus.bar.pending) {
        form->menus.bar.pending = request->next;
        delete request;
    }
    pi_list_clear(&form->menus.stacked);
    form->menus.holder = nullptr;
    form->menus.bar.shown = nullptr;
    if (menu_state().installs == nullptr) return;
    int index = -1;
    while (auto* record = static_cast<PiMenuInstall*>(pi_index_next(menu_state().installs, &index))) {
        // Installation records can outlive the form, and later blocks copy their form pointer, so
        // it must not keep pointing at the freed form.
        if (record->form == form) record->form = nullptr;
    }
}

// ---- Called by the driver ---------------------------------------------------------------

int pi_menu_item_prop(PiMenuItem* item, int code, void* out) {
    if (item == nullptr) return -2;
    // The index is answered here as an int, and pi_menu_item_by_index turns it back into the
    // record. Any other code is passed on to the menu manager for the item behind the record.
    if (code == PI_MENU_ITEM_PROP_INDEX) {
        if (out == nullptr) return -2;
        *static_cast<int*>(out) = item->index;
        return 0;
    }
    return xi_menu_item_prop(item->item, code, out);
}

PiMenuItem* pi_menu_item_by_index(int index) {
    return menu_state().items != nullptr ? static_cast<PiMenuItem*>(pi_index_get(menu_state().items, index)) : nullptr;
}

int pi_menu_build(PiMenuInstall* installation, void* handle) {
    if (installation == nullptr) return -2;
    MenuLink* instance = xi_installation_instance(installation->installation);
    if (instance == nullptr) return -2;
    PiMenu* menu = menu_make(instance);
    if (menu == nullptr) return -1;
    // The flag is set only while pi_menubar_build_popup runs, so submenu builds made during that
    // call store their handles as pop-up handles too.
    if ((menu_state().flags & PI_MENU_BUILD_POPUP) != 0)
        menu->popup_handle = handle;
    else
        menu->menu_handle = handle;
    int32_t position = 0;
    void* submenu = nullptr;
    for (MenuItemDef* it = xi_menu_next_item(instance, nullptr, &submenu); it != nullptr;
         it = xi_menu_next_item(instance, it, &submenu)) {
        PiMenuItem* item = item_make(it);
        if (item == nullptr) return -1;
        PiMenuInstall* submenu_record = nullptr;
        if (submenu != nullptr) {
            submenu_record = install_make(submenu, installation->form);
            if (submenu_record == nullptr) return -1;
        }
        // The records are made before this test, so a hidden item already has one and its property
        // changes are not refused. It takes no position: with A, hidden B and C, C is sent with
        // position 1.
        if (xi_menu_item_is_shown(it) == 0) continue;
        PiMenuBlock block{};
        block.item = item;
        block.installation = submenu_record;
        block.position = position++;
        block.form = installation->form;
        block.handle = handle;
        if (const int result = menu_send(PI_OP_MENU_BUILD, 0, block); result != 0) return result;
    }
    return 0;
}

// Keeps the same counts as toolbar_item_locate, in one block carried from entry to entry. The two
// must stay in step, or updates and removals would name other positions than those the buttons
// were added with.
int pi_toolbar_build(PiMenuInstall* installation, void* handle) {
    if (installation == nullptr || installation->installation == nullptr) return -2;
    installation->toolbar_handle = handle;
    PiMenuBlock block{};
    block.installation = installation;
    block.form = installation->form;
    block.handle = handle;
    block.last_separator = kNoSeparator;
    MenuItemDef* entry_item = nullptr;
    for (void* entry = xi_menu_next_toolbar_entry(installation->installation, nullptr, &entry_item); entry != nullptr;
         entry = xi_menu_next_toolbar_entry(installation->installation, entry, &entry_item)) {
        block.item = item_make(entry_item);
        if (block.item == nullptr) return -1;
        if (const int result = menu_send(PI_OP_TOOLBAR_ADD, 0, block); result != 0) return result;
        // The counts move on only after the entry is sent, so each entry carries what stands
        // before it and a separator does not count itself.
        if (item_int(entry_item, MNI_TYPE) == kSeparatorType) {
            block.last_separator = block.position;
            ++block.separator_run;
        } else {
            block.separator_run = 0;
            ++block.non_separators;
        }
        ++block.position;
    }
    return 0;
}

int pi_menubar_build_popup(void* handle) {
    PiMenuState& menus = menu_state();
    if (menus.popup == nullptr) return -2;
    menus.flags |= PI_MENU_BUILD_POPUP;
    const int result = pi_menu_build(menus.popup, handle);
    // Cleared whatever the build answered; left set, the next menu bar would store its handle as a
    // pop-up.
    menus.flags &= ~PI_MENU_BUILD_POPUP;
    return result;
}

// Only posts the item's control text as an event, so the choice takes effect when the event is
// handled and not inside the driver's call.
int pi_menu_item_choose(PiMenuItem* item) {
    if (item == nullptr || item->item == nullptr) return -2;
    return post_if_set(item_text(item->item, MNI_CONTROL));
}

// For PI_MENU_BY_TEXT the object is the text itself; for other kinds it names an item. An item
// without status text shows an empty line, while pi_menu_clear_status_text passes null.
int pi_menu_show_status_text(int kind, void* object) {
    const char* text = nullptr;
    if (kind == PI_MENU_BY_TEXT) {
        text = static_cast<const char*>(object);
    } else {
        MenuItemDef* item = item_named(kind, object);
        if (item == nullptr) return -2;
        text = item_text(item, MNI_STAT_TEXT);
    }
    xi_status_text_show(text != nullptr ? text : "");
    return 0;
}

int pi_menu_clear_status_text() {
    xi_status_text_show(nullptr);
    return 0;
}

int pi_menu_run_entry_fnc(int kind, void* object) { return run_menu_function(kind, object, MN_ENTRY_FNC); }
int pi_menu_run_exit_fnc(int kind, void* object) { return run_menu_function(kind, object, MN_EXIT_FNC); }

// The item waits in the menu state while the words pass through the queue, with the help key
// between the begin and end marks. An object that names no item stores null, and the words are
// queued all the same.
int pi_menu_select_notify(int kind, void* object) {
    menu_state().selected = item_named(kind, object);
    return pi_push_words({PI_EV_MENU_BEGIN, HELP, PI_EV_MENU_END});
}

// The waiting item is handed over once and then cleared. If it was deleted in the meantime,
// pi_menu_item_remove has already set it to null.
void pi_menu_select_begin() {
    xi_menu_select_set(static_cast<MenuItemDef*>(menu_state().selected));
    menu_state().selected = nullptr;
}

void pi_menu_select_end() { xi_menu_select_set(nullptr); }

// While the pending flag is set, further clicks are answered 0 and queue nothing, so clicks cannot
// pile up pop-ups.
int pi_mouse_popup_click(PiMouseReport* report) {
    int& flags = inp_state_flags();
    if ((flags & INP_POPUP_PENDING) != 0) return 0;
    flags |= INP_POPUP_PENDING;
    // Works on a copy, so the caller's report stays unchanged; without a report the click is made
    // from a zeroed one.
    PiMouseReport press{};
    if (report != nullptr) press = *report;
    press.right = 1;
    pi_mouse_report(&press);
    // The release repeats the press with the right button up, so the button does not stay down for
    // later mouse reports. Both are reported before the pop-up key is queued.
    PiMouseReport release = press;
    release.right = 0;
    pi_mouse_report(&release);
    return pi_inputq_push(POPUP_MENU);
}
