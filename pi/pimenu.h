// Menus and toolbars of the presentation layer, brought out through the
// driver.
#pragma once

int pi_menu_prop_changed(int property, void* menu);
int pi_menu_install_request(int scope, void* installation);
int pi_menu_install_remove(void* installation);
int pi_menu_item_remove(int flags, void* item);
int pi_menu_item_prop_changed(int property, void* item);
int pi_menu_instance_destroy(void* menu);
int pi_menu_item_insert(int position, void* item);
int pi_menu_popup();
int pi_menu_install_forget(void* installation);
int pi_menu_toolbars_wanted(int flag);
// A menu of the window system is open for selection (begin) or closed again
// (end): the menu notices of the input queue.
void pi_menu_select_begin();
void pi_menu_select_end();
