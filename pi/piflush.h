// The flush of the element update lists: every pending entry of a form's
// displays becomes the smallest driver operation that brings its widget up to
// date (the records are those of pi/pidisplay.h).
//
// One thread. The form's PI_FORM_FLUSHING state keeps a flush reached again
// from inside a driver operation from re-entering; entries queued during a
// flush are taken by the same flush.
#pragma once

struct PiForm;
struct PiFieldDisplay;

// Performs and frees every pending entry of the form; the form is left
// without update lists. 0.
int pi_form_flush_updates(PiForm* form);
// List boxes: op 1039 with 1 for every selected occurrence of [first, first +
// count) inside a 1040 bracket; count 0 means every occurrence from 1. 0.
int pi_display_send_selection(PiFieldDisplay* display, int first, int count);
// Grid member columns: op 1038 for every occurrence of [first, first + count)
// that is visible and not all blanks, inside a 1040 bracket. 0.
int pi_display_refresh_range(PiFieldDisplay* display, int first, int count);
