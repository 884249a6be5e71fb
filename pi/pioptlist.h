// Widget kinds, option lists and selection groups of the presentation layer.
#pragma once

struct ElementRecord;
struct ScreenRecord;
struct PiFieldDisplay;
struct PiObjectRef;

// Opens (1) or closes (0) the element's drop-down list; the driver's answer,
// 0 without a display.
int pi_optmnu_open(int flag, ElementRecord* element);
// Selects item n (from 1) of the element's list; -2 without a display.
int pi_optmnu_select(int n, ElementRecord* element);
// Marks the element's option selection as done; 0.
int pi_optmnu_mark_selected(ElementRecord* element);
// Places a field, label or graph object at a pixel position of its form; 0.
int pi_object_place_at_pixels(const PiObjectRef* object, int x, int y);

// The key that leaves an option menu's display; 0 for none.
int pi_optmnu_exit_key(PiFieldDisplay* display);
// Applies a list widget's selection to the screen's field.
int pi_list_selection_apply(ScreenRecord* screen, PiFieldDisplay* display, void* selection);

// Prototyped functions that start-up registers (installed-function kind 20):
// bring the selection of a list field out again.
extern "C" int sm_upd_select(int item);
extern "C" int sm_n_upd_select(const char* item);
