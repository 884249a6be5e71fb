// Option menus and combo boxes (see mwcombo.h).
#include "mswin/mwcombo.h"

int wc_combo_setup(FieldDriverRecord*, int) { return 0; }
int wc_combo_dropdown_show(int, PiFieldDisplay*) { return 1; }
int wc_combo_select(int, PiFieldDisplay*) { return 0; }
void wc_optmenu_text_set(FieldDriverRecord*, const char*) {}
void wc_combo_edit_text_set(FieldDriverRecord*, const char*) {}
int wc_combo_items_fill(FieldDriverRecord*, int) { return 0; }
void wc_combo_button_up(FieldDriverRecord*, HWND) {}
int wc_combo_dropdown_close_focused(HWND) { return 0; }
int wc_combo_height_for_rows(FieldDriverRecord*, int) { return 0; }
