// Buttons the driver draws itself: push, toggle and customer-drawn buttons,
// and check boxes and radio buttons that show pictures. Each carries the
// form's colours, up to three pictures (normal, pressed, inactive), a
// default-button frame and a focus rectangle round its text. Dynamic labels
// share the state record for their pictures.
//
// One thread.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

#include "mswin/mwwidget.h"

struct FieldDriverRecord;
struct PictureRecord;
struct PiFieldDisplay;

// Indexes of wc_button_colors.
constexpr int MW_BUTTON_FACE = 0;
constexpr int MW_BUTTON_FRAME = 1;
constexpr int MW_BUTTON_SHADOW = 2;
constexpr int MW_BUTTON_HIGHLIGHT = 3;

// The state record (ButtonDrawState), its set-up (wc_button_setup) and
// clean-up (wc_button_cleanup) and the picture set-up of dynamic labels
// (wc_button_picture_setup) are declared with the widget table (mwwidget.h).

// The pixel size of a button: width in characters in, pixels out.
void wc_button_size(PiFieldDisplay* display, int cell_width, int cell_height, int* width, int* height);
// Op 3079: the element is (arg 1) or is no longer the default button. 0, or
// -2 without a record or for another kind.
int wc_button_update(int is_default, PiFieldDisplay* display);
// Op 3080: enables or disables the element's window. 0, -2 without a record.
int wc_button_enable(int enable, PiFieldDisplay* display);
// WM_DRAWITEM of an owner-drawn button.
void wc_button_draw_item(HWND form, const DRAWITEMSTRUCT* item);
// The four colours of the painting (face, frame, shadow, highlight).
void wc_button_colors(FieldDriverRecord* field, COLORREF colours[4]);
// Makes the picture the shown one: the old one's animation stops, the new
// one's starts.
void wc_button_picture_show(ButtonDrawState* state, PictureRecord* picture);
