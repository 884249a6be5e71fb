// Widget kinds, option lists and selection groups of the presentation layer.
#pragma once

struct ElementRecord;

// Marks an option menu's selection as done; 0.
int pi_option_menu_done(ElementRecord* element);
// Places a field, label or graph object at a position; 0.
int pi_object_place(void* record);
