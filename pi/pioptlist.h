// Widget kinds, option lists and selection groups of the presentation layer.
#pragma once

struct ElementRecord;
struct ScreenRecord;
struct PiFieldDisplay;

// Marks an option menu's selection as done; 0.
int pi_option_menu_done(ElementRecord* element);
// Places a field, label or graph object at a position; 0.
int pi_object_place(void* record);// The key that leaves an option menu's display; 0 for none.
int pi_optmnu_exit_key(PiFieldDisplay* display);
// Applies a list widget's selection to the screen's field.
int pi_list_selection_apply(ScreenRecord* screen, PiFieldDisplay* display, void* selection);
