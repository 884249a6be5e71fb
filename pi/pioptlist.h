// Option menus and combo boxes while their drop-down list is open, the
// rebuilding of their item lists, placing objects at pixel positions, and
// bringing a list widget's selection back in line with the field's
// selection group.
//
// The state of an option list lives in flag bits of the field's PiArray
// (PI_ARRAY_OPT_...).
//
// One thread.
#pragma once

#include <cstdint>

#include "sm_updselect.h"

struct ElementRecord;
struct ScreenRecord;
struct PiArray;
struct PiFieldDisplay;
struct OptionListIter;

// The record of driver op 1059 (read with 0, free with 1) and of
// pi_list_selection_apply: the selected occurrences of a list widget.
struct PiListSelection {
    PiFieldDisplay* display;
    int32_t count;         // entries of occurrences
    int32_t* occurrences;  // the driver's array, freed by op 1059 with 1
    int32_t word;          // the driver's word kept with the field
};

// ---- Control operations ------------------------------------------------------------

// 1802: opens (1) or closes (0) the element's drop-down list; the driver's
// answer, 0 without a display.
int pi_optmnu_open(int flag, ElementRecord* element);
// 1803: selects item n (from 1) of the element's list; -2 without a display.
int pi_optmnu_select(int n, ElementRecord* element);
// 1808: marks the element's option selection as done; 0.
int pi_optmnu_mark_selected(ElementRecord* element);
// 5122, pi_object_place_at_pixels: pi/pigeom.h.

// ---- Calls from the driver ---------------------------------------------------------

// The display's drop-down list opened (1) or closed (0).
void pi_optmnu_dropdown_notify(PiFieldDisplay* display, int opened);
// The user chose an item of the display's list.
void pi_optmnu_selection_done(PiFieldDisplay* display);
// An iterator over the field's option items (walk with xi_optlist_next),
// the list built first when it is missing or marked for rebuilding;
// need_rows asks for a list with a row count. Null without items. The
// array's PI_ARRAY_OPT_BUILT tells whether an iterator was made.
OptionListIter* pi_optmnu_items_begin(PiArray* array, int need_rows);
// 1 when a choice was made since the display's list opened.
int pi_optmnu_is_selection_done(PiFieldDisplay* display);

// ---- Calls from the event layer ----------------------------------------------------

// The key that an option-choice event gives for the display: EXIT when the
// screen manager opened the list and no choice was made, else 0.
int pi_optmnu_exit_key(PiFieldDisplay* display);
// Applies a list widget's selection (a PiListSelection) to the field's
// selection group, putting the widget back where the group refused; 0.
int pi_list_selection_apply(ScreenRecord* screen, PiFieldDisplay* display, void* selection);

