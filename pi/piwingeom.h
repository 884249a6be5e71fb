// Geometry of form windows: the cell size of a form, and the window's size,
// scrolling and position turned back into the screen's cells.
#pragma once

struct PiForm;

// Takes the cell size from the form's font (op 776) or its grid attributes.
// code: -1 the open pass, 0 a full refresh, else the changed attribute
// sub-code; ask: a report layout may ask whether its grid follows a new font.
// 0, or the driver's refusal of op 776 (the cell size is then unchanged).
int pi_form_fit_font(PiForm* form, int code, int ask);
// The form window's client area changed size: resizes the screen to match.
// For a screen being edited whose editor (a control hook in front of the
// layer) asks for the size (3091) and whose size is inherited
// (SCR_DISPLAY_SIZE_INHERITED), the user is asked first whether to remove the
// inheritance; without "Yes" the new size is not taken over as the form's
// requested size and the editor hears no 3090.
void pi_form_window_resized(PiForm* form);
// A pixel range of the window became visible: the screen's visible columns
// (rows) and its origin follow. The second argument is not read.
void pi_form_fit_columns(PiForm* form, int unused, int start, int length);
void pi_form_fit_rows(PiForm* form, int unused, int start, int length);
// The window moved: the screen's origin follows its position.
void pi_form_origin_from_window(PiForm* form);
// Control op 792: the window's start column (property 3087) or row as "%.2f"
// cells into the request {screen, buffer}; 0, -9 when the window or its
// position cannot be found.
int pi_form_position_text(int property, void* request);
