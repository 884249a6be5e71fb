// The caret, insert mode and busy cursor of the presentation layer.
#pragma once

int pi_caret_refresh();
int pi_caret_request_visible(int flag);
int pi_caret_request_insert(int flag);
// Notes a display operation (a control code) on the object for the caret.
int pi_caret_note_change(int op, void* object);
// Sets the busy-cursor mode (-1 only asks); answers the previous mode.
int pi_busy_cursor_set(int mode);
// Turns a busy cursor off before a wait for input.
void pi_busy_cursor_release();
// Whether the next caret move keeps the text selection (1) or not (0).
int pi_caret_keep_selection();
void pi_caret_set_keep_selection(int flag);
