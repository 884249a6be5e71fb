// Presentation labels: the PiLabel object of a static text of a screen.
//
// Every label of a screen whose kind byte is 0 is shown as a label window.
// Its PiLabel hangs on the label as extension record 4 and keeps the label's
// position and size in pixels, its anchors and colours, and the changes that
// wait for the driver. Labels are made with their form's window or later on
// request (control op 3584), updated in the attribute pass and destroyed with
// their form or before they are made again. Control ops only queue: the form
// keeps a list of labels waiting for creation and one of labels with pending
// changes, and request kind 1 brings both out.
//
// One thread.
#pragma once

#include <cstdint>

#include "pi/piglobals.h"

struct TextArea;
struct PiForm;
struct PiDisplayAttrs;
struct PiColors;

// What the next update of a label sends (PiLabel::pending).
constexpr uint16_t PI_LABEL_PENDING_COLOURS = 0x1;
constexpr uint16_t PI_LABEL_PENDING_SIZE = 0x2;
constexpr uint16_t PI_LABEL_PENDING_TEXT = 0x4;

// The presentation object of a label: extension record 4 of the TextArea,
// zero-filled when made.
struct PiLabel {
    PiObjectHeader header;   // code 4, the chain link, the driver's label record (ops 1282/1283)
    TextArea* label;
    PiForm* form;
    PiDisplayAttrs* attrs;   // only while the label is made, re-read or updated
    float horiz_anchor;      // sub-codes 18 and 19; 0 before they are read
    float vert_anchor;
    uint32_t flags;          // 0x1, 0x2: bits 0 and 1 of the display-attribute flags
    uint16_t height;         // pixels of the height and width measures (13, 14); 0 when not given
    uint16_t width;
    int16_t x;               // pixel position; -1 before it is known
    int16_t y;
    PiColors* colors;        // made on first use by the colour getters
    uint16_t pending;        // PI_LABEL_PENDING_ bits
    int16_t pixel_width;     // sub-codes 39-42, each falling back to width, height, x, y
    int16_t pixel_height;
    int16_t pixel_x;
    int16_t pixel_y;
};

// The record of driver ops 1280 and 1282.
struct PiLabelRequest {
    PiForm* form;
    PiLabel* label;
};

// ---- Control operations -------------------------------------------------------------

// 3584: when the form's window exists, adds the label to the creation list
// (once) and queues request kind 1; 0 without a window, -2 without a form.
int pi_label_queue_create(TextArea* label);
// 3585: when the window exists destroys the label's PiLabel (argument 0) and
// takes the label off both lists; -2 without a form.
int pi_label_forget(TextArea* label);
// 3586: re-evaluates the label's colours; a change queues pending 0x1.
int pi_label_colors_check(TextArea* label);
// 3587: as 3588, then pending 0x2.
int pi_label_size_changed(TextArea* label);
// 3588: pending 0x4.
int pi_label_text_changed(TextArea* label);
// Each of 3586-3588 answers -2 without a form, 0 for a label that takes no
// window or has no PiLabel, -1 when a list node cannot be had.

// ---- Passes of the form ---------------------------------------------------------------

// Makes the label's PiLabel and its window (ops 1282, 1280): -1 out of
// memory, a refusal of op 1282, else op 1280's answer.
int pi_label_create(PiForm* form, TextArea* label);
// Ops 1281 and 1283 with the argument, then detaches and frees the object.
void pi_label_destroy(PiLabel* label, int arg);
// The open pass: makes every label of the screen that takes a window.
void pi_form_create_labels(PiForm* form);
// The attribute pass: makes the labels of the creation list; the number made.
int pi_form_create_pending_labels(PiForm* form);
// The attribute pass: sends op 1287 once for every label with pending
// changes; 0, -1 when display attributes cannot be made (the rest wait).
int pi_form_update_labels(PiForm* form);
// Destroys every PiLabel of the form's screen with the argument.
void pi_form_destroy_labels(PiForm* form, int arg);
// A display attribute (sub-code) of the label changed.
void pi_label_attr_changed(PiLabel* label, int code);

// ---- Accessors for the driver -----------------------------------------------------------

// The form of a PiLabel, null for null.
PiForm* pi_label_form(PiLabel* label);
// The TextArea of a PiLabel, null for null.
TextArea* pi_label_object(const PiLabel* label);
// The PiLabel of a label, null when none.
PiLabel* pi_label_of(TextArea* label);
// The text of a display-attribute query while the attributes exist, else null.
const char* pi_label_attr(const PiLabel* label, int query);
// The label's size in pixels; a label that sizes to its contents and lacks a
// width or height is measured by op 3093. 0, or -2 for null.
int pi_label_size(PiLabel* label, int* width, int* height);
int pi_label_colors_pending(const PiLabel* label);
int pi_label_text_pending(const PiLabel* label);
