// Option menus (a drop-down list) and combo boxes (a drop-down with an edit
// part): the native control filled from the field's option list, the shown
// text kept in step with the field's value (a value that is not a choice
// shows as an extra first item), the drop-down sized to the list.
//
// One thread.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct FieldDriverRecord;
struct PiFieldDisplay;

// ComboState::flags: the extra first item is in the control.
constexpr uint32_t MW_COMBO_EXTRA_ITEM = 0x1;

// The control data of an option menu or combo box.
struct ComboState {
    HWND edit;              // the combo box's edit child; null for an option menu
    WNDPROC edit_proc;      // the edit child's own procedure, replaced by the subclass
    int32_t item_count;     // items put in from the option list
    int32_t rows;           // the option list's drop-down rows; 0 = as many as items
    uint32_t flags;
};

// Set-up of option menus and combo boxes. 0.
int wc_combo_setup(FieldDriverRecord* field, int first);
// Op 1050: opens (1) or closes (0) the drop-down. 1.
int wc_combo_dropdown_show(int show, PiFieldDisplay* display);
// Op 1051: selects item index (from 0). 0.
int wc_combo_select(int index, PiFieldDisplay* display);
// Op 1038 for an option menu and for a combo box.
void wc_optmenu_text_set(FieldDriverRecord* field, const char* text);
void wc_combo_edit_text_set(FieldDriverRecord* field, const char* text);
// Fills the control from the option list; the item count.
int wc_combo_items_fill(FieldDriverRecord* field, int drop_extra);
// A left release on the combo box (mouse translation).
void wc_combo_button_up(FieldDriverRecord* field, HWND window);
// Closes the drop-down of a combo box that holds the focus, walking up from
// the focus window and stopping at stop. 1 when one was closed.
int wc_combo_dropdown_close_focused(HWND stop);
// The field record of a combo box's edit part (its parent's), null for any
// other window.
FieldDriverRecord* wc_combo_of_edit(HWND window);
// The window height for a drop-down of rows rows.
int wc_combo_height_for_rows(FieldDriverRecord* field, int rows);
