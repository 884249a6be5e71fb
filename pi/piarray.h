// Presentation arrays: the PiArray object of a field and the queue functions
// that the control hook routes to it.
#pragma once

struct FieldRecord;
struct PiArray;
struct PiFieldDisplay;

int pi_array_queue_create(FieldRecord* field);
int pi_array_forget(FieldRecord* field);
int pi_array_queue_geometry(FieldRecord* field);
int pi_array_queue_length(int previous_length, FieldRecord* field);
int pi_array_visible_rows(int rows, FieldRecord* field);
int pi_array_visible_columns(int columns, FieldRecord* field);
// Queues option kind 10 or 11 with its value.
int pi_array_queue_option(int kind, int value, FieldRecord* field);
int pi_array_queue_justify(int flag, FieldRecord* field);
int pi_array_queue_grid_repaint(FieldRecord* field);
// Scrolls the display's array so that first_index is the first shown.
int pi_scroll_ring(PiFieldDisplay* display, int first_index);
