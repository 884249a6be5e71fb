// Presentation forms: the PiForm object that every open screen shown in a
// window carries as its extension record, and the control operations that
// mark it for the sync pass.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct PiForm;

// Makes the screen's form when missing and queues its window; 0, -1 when the
// form cannot be made.
int pi_form_open(ScreenRecord* screen);
// Closes the screen's form (keep: keep its window hidden for re-use); 0, -2
// without a form.
int pi_form_close(int keep, ScreenRecord* screen);
// 1 when the screen's form window exists, else 0.
int pi_form_has_window(ScreenRecord* screen);
int pi_form_colors_check(ScreenRecord* screen);
int pi_form_hide(ScreenRecord* screen);
int pi_form_show(ScreenRecord* screen);
int pi_form_title_changed(ScreenRecord* screen);
// Sets the next-form-plain flag when object is null, clears it otherwise; 0.
int pi_form_next_plain(void* object);
int pi_form_style_changed(ScreenRecord* screen);
int pi_form_3d_changed(ScreenRecord* screen);
// The next form made is centred on its reference window; 0.
int pi_form_next_centered();
int pi_form_hold_display(int flag, ScreenRecord* screen);
// Asks the screen's form for a new layout; 0.
int pi_form_request_relayout(ScreenRecord* screen);
// The form's cell width and height in pixels (0 and 0 without a form).
void pi_form_cell_size(PiForm* form, int16_t* width, int16_t* height);
// The form that owns an object: selector 1 a PiArray, 2 a PiFieldDisplay,
// 8 and 13 a PiLabel or PiGraph, 10 a screen; null for a null object.
PiForm* pi_form_of(int selector, void* object);
// The form's screen, null once it is closed.
ScreenRecord* pi_form_screen(PiForm* form);
