// Menu installation: the menu bar's mnemonic map and notices, accelerators,
// the menu of a pop-up request, and the menu system's start-up. See menuinst.h.
#include "interaction/menuinst.h"

#include <cstring>

#include "foundation/standins.h"
#include "interaction/inputloop_standins.h"
#include "interaction/keynames.h"
#include "interaction/menu_standins.h"
#include "interaction/menuapi.h"
#include "interaction/menudrv.h"
#include "interaction/menumgr.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_keys.h"
#include "sm_menu.h"

namespace {

uint8_t g_map[256] = {};
const InstalledMenu* g_shown_entry = nullptr;
const MenuDef* g_shown_menu = nullptr;

void notify(int operation, int value, void* data) {
    if (ControlHook hook = xi_control_hook()) hook(operation, value, data);
}

// Depth-first search for an active, accelerator-active item with that key.
const MenuItemDef* accel_find(const MenuDef* menu, int key, int depth) {
    if (menu == nullptr || depth > 32 || (menu->state & MENU_STATE_EXPANDING) != 0) return nullptr;
    const_cast<MenuDef*>(menu)->state |= MENU_STATE_EXPANDING;
    const MenuItemDef* found = nullptr;
    for (const MenuItemDef* i = menu->items; i != nullptr && found == nullptr; i = i->next) {
        if ((i->flags & ITEM_FLAG_ACTIVE) == 0) continue;
        if (i->type == MI_SUBMENU) {
            found = accel_find(i->submenu, key, depth + 1);
        } else if (i->accel == key && (i->flags & ITEM_FLAG_ACCEL_ACTIVE) != 0) {
            found = i;
        }
    }
    const_cast<MenuDef*>(menu)->state &= ~MENU_STATE_EXPANDING;
    return found;
}

}  // namespace

int mni_item_mnemonic_key(const char* label, int mnemonic) {
    if (label == nullptr || mnemonic < 0) return 0;
    const size_t length = std::strlen(label);
    for (size_t n = static_cast<size_t>(mnemonic); n < length; ++n) {
        if (label[n] == ' ') continue;
        int modifiers = 0;
        const int key = key_split(key_decompose(static_cast<unsigned char>(label[n])), &modifiers);
        return key;
    }
    return 0;
}

void mni_mnemonic_map_build(const MenuDef* menu) {
    std::memset(g_map, 0, sizeof g_map);
    for (const MenuItemDef* i = menu != nullptr ? menu->items : nullptr; i != nullptr; i = i->next) {
        const int key = mni_item_mnemonic_key(i->label, i->mnemonic);
        if (key <= 0 || key >= 256) continue;
        g_map[key] = (i->flags & ITEM_FLAG_ACTIVE) != 0 ? MNI_MAP_ACTIVE : MNI_MAP_INACTIVE;
    }
}

uint8_t mni_mnemonic_map_get(int key) { return key > 0 && key < 256 ? g_map[key] : MNI_MAP_NONE; }

void mni_bar_shown(InstalledMenu* top, bool changed) {
    const MenuDef* menu = top != nullptr ? top->menu : nullptr;
    const bool menu_changed = menu != nullptr && (menu->state & MENU_STATE_CHANGED) != 0;
    if (!changed && top == g_shown_entry && menu == g_shown_menu && !menu_changed &&
        (top == nullptr || (top->flags & INSTALLED_CHANGED) == 0))
        return;
    g_shown_entry = top;
    g_shown_menu = menu;
    mni_mnemonic_map_build(menu);
    if (MenuDriverHook driver = mnd_hook_get()) driver(3, 0, nullptr);
    notify(MNU_CTL_MENU_BAR, 0, top != nullptr ? top->instance : nullptr);
}

int mni_current_menu(InstalledMenu** out) {
    *out = nullptr;
    const int scope = mnu_shown_scope();
    if (scope < 0 || scope > MNS_OVERRIDE) return MNERR_DATA;
    ScreenRecord* screen = scr_current();
    if (screen != nullptr) {
        // The field's own pop-up, then the screen's, when the request was made there.
        if (screen->current_element != nullptr && screen->current_element == mouse_last_event().element) {
            if (InstalledMenu* field = mnu_scope_top(MNS_FIELD)) {
                *out = field;
                return MNERR_OK;
            }
        }
        if (InstalledMenu* popup = mnu_scope_top(MNS_SCRN_POPUP)) {
            *out = popup;
            return MNERR_OK;
        }
    }
    *out = mnu_scope_top(scope);
    return MNERR_OK;
}

int mnu_accel_key(int key) {
    int modifiers = 0;
    const int decomposed = key_decompose(key);
    const int base = key_split(decomposed, &modifiers);
    if ((modifiers & XK_ALT_1) != 0 && base > 0 && base < 256) {
        if (MenuDriverHook driver = mnd_hook_get()) {
            const int* result = static_cast<const int*>(driver(5, key, nullptr));
            return result != nullptr ? *result : key;
        }
        return key;
    }
    const int scope = mnu_shown_scope();
    InstalledMenu* top = scope >= 0 ? mnu_scope_top(scope) : nullptr;
    if (top == nullptr || top->menu == nullptr) return key;
    const MenuItemDef* item = accel_find(top->menu, key, 0);
    if (item == nullptr || item->control == nullptr) return key;
    ctl_string_run(item->control);
    return XCTL;
}

namespace {
bool screen_menu_remove(ScreenRecord* screen) { return mnu_screen_menu_remove(screen) == MNERR_OK; }
void menu_restore() { mnu_screen_menu_restore(); }
}  // namespace

void mnu_system_init() {
    ScrWindowHooks& h = scr_window_hooks();
    h.screen_menu_remove = screen_menu_remove;
    h.menu_restore = menu_restore;
}
