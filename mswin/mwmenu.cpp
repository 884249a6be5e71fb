// The driver's menus (see mwmenu.h).
#include "mswin/mwmenu.h"

#include "pi/pimenu.h"

MenuDriverState& mw_menu_state() {
    static MenuDriverState state;
    return state;
}

int wc_menu_popup(int, void*) { return 0; }
int wc_toolbar_build(PiMenuBlock*) { return 0; }
int wc_toolbar_destroy(void*) { return 0; }
int wc_toolbar_show_set(PiMenuBarBlock*) { return 0; }
int wc_toolbar_add_item(PiMenuBlock*) { return 0; }
int wc_toolbar_remove_item(PiMenuBlock*) { return 0; }
int wc_toolbar_item_changed(PiMenuBlock*) { return 0; }
int wc_menu_delete_item(PiMenuBlock*) { return 0; }
int wc_menu_destroy(int, HMENU) { return 0; }
int wc_menu_insert_item(PiMenuBlock*) { return 0; }
int wc_menu_set_bar(PiMenuBarBlock*) { return 0; }
int wc_menu_item_changed(PiMenuBlock*) { return 0; }
int wc_toolbar_tooltip_option(int) { return 0; }
int wc_menu_command(int, int) { return 0; }
void wc_menu_enable_edit_items(HMENU) {}
int wc_menu_select(WPARAM, HMENU) { return 0; }
void wc_menu_help_key(WPARAM, HMENU) {}
void wc_menu_frame_init() {}
void wc_menu_shutdown() {}

std::string mw_label_with_mnemonic(std::string_view label, int) { return std::string(label); }
