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

struct FieldDriverRecord;
struct PictureRecord;
struct PiFieldDisplay;

// The drawing function of a customer-drawn button: (form window, 43, the
// element's number, the DRAWITEMSTRUCT).
using ButtonDrawFunction = int (*)(HWND form, int code, int element, const DRAWITEMSTRUCT* item);

// ButtonDrawState::flags.
constexpr uint32_t MW_BUTTON_FOCUS_DRAWN = 0x1;
constexpr uint32_t MW_BUTTON_DEFAULT = 0x2;
constexpr uint32_t MW_BUTTON_CHECKED = 0x4;

// The control data of a button or dynamic label (zeroed at creation).
struct ButtonDrawState {
    PictureRecord* pictures[3];  // 0 normal, 1 pressed, 2 inactive
    PictureRecord* shown;        // whose animation runs in the window
    RECT text_rect;              // the text as drawn, widened to its focus rectangle
    uint32_t flags;
    ButtonDrawFunction draw;     // customer-drawn buttons; may be null
    HWND window;
};

// Indexes of wc_button_colors.
constexpr int MW_BUTTON_FACE = 0;
constexpr int MW_BUTTON_FRAME = 1;
constexpr int MW_BUTTON_SHADOW = 2;
constexpr int MW_BUTTON_HIGHLIGHT = 3;

// Set-up of push and customer-drawn buttons; the set-up of check boxes,
// radio and toggle buttons calls it first. 0.
int wc_button_setup(FieldDriverRecord* field, int first);
// Clean-up of every button kind and of dynamic labels.
void wc_button_cleanup(FieldDriverRecord* field);
// The picture set-up of a dynamic label with a picture: the state keeps the
// window and the pictures are loaded. 0.
int wc_button_picture_setup(FieldDriverRecord* field, int first);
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
