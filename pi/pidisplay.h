// Field displays of the presentation layer: the per-element update lists that
// the screen manager's field notices fill.
#pragma once

struct FieldRecord;
struct ElementRecord;
struct PiFieldDisplay;

// The record of the caret (shift offset) and first-shown-occurrence notices:
// an element and its value.
struct PiElementValue {
    ElementRecord* element;
    int value;
};

// The display of an element, or null when it has none.
PiFieldDisplay* pi_elem_display(ElementRecord* element);
// The element a display shows, or null.
ElementRecord* pi_display_elem(PiFieldDisplay* display);
// Queues the text of one occurrence of the display.
int pi_display_queue_text(PiFieldDisplay* display, int occurrence);

int pi_display_queue_range(int flags, void* object);
// Holds (flag nonzero) or releases occurrence updates; 0.
int pi_updates_hold_occurrences(int flag);
int pi_display_set_occurrence_count(int count, void* object);
int pi_display_queue_state(int type, void* record);
int pi_display_shift_occurrences(int count, void* object);
// Holds (flag nonzero) or releases element updates; 0.
int pi_updates_hold_elements(int flag);
int pi_display_queue_caret(void* record);
int pi_display_queue_show(void* record);
int pi_display_queue_attrs(int flags, void* record);
int pi_display_queue_states(void* element);
int pi_display_queue_mnemonic(int flags, void* element);
int pi_display_queue_setup(int flags, void* element);
int pi_display_queue_edit(void* record);
int pi_field_queue_visibility(int flag, FieldRecord* field);
