// The layout pass of a form: the widgets of a form laid out in cells are laid
// out again in pixels once their real sizes are known.
#pragma once

#include <cstdint>

#include "pi/piposition.h"

struct PiForm;
struct ScreenRecord;

// One form being laid out, or one nested layout area inside it (held by the
// area's PiGraph while the pass runs).
struct PiLayout {
    PiForm* form;
    PiLayout* parent;          // null for the form's own layout
    PiLayoutItem* frame_item;  // the layout's own box
    PiLayoutItem own_frame;    // the frame item of a form's own layout
    int16_t item_count;
    PiLayoutItem* items;       // owned
    int32_t changed;
    int16_t pixel_margins[4];   // per axis, start then end
    int16_t result_margins[4];
    int32_t intrusions[4];
    int16_t extremes[4];        // per axis: smallest start, smallest gap
};

// Lays the form's screen out; -2 without a window, 1 when a layout changed,
// else 0 (-1 out of memory).
int pi_form_layout(void* form);
// Fills a layout and the form's frame item.
void pi_layout_init(PiForm* form, int pixel_mode, int run_mode, PiLayout* layout, PiLayoutItem* frame_item);
// Builds the records (nested layout areas get their own layouts, run first),
// runs the positioning and keeps the results in the records; 0, or -1 when
// memory runs out (the records are then freed). pi_layout_free frees them.
int pi_layout_run(PiLayout* layout, int pixel_mode, int run_mode);
// Frees the layout's records and, depth first, its nested layouts.
void pi_layout_free(PiLayout* layout);
// The second pass in cell units after an editing change: the results go
// into the screen's cells (within 254 columns and lines), then the elements
// are sorted and renumbered and the group table rebuilt; 0 or -1. The
// layout's records are freed; its frame item keeps the new size.
int pi_layout_refit_screen(ScreenRecord* screen, PiLayout* layout);
// Stretches every layout area of the form to the form's content width.
void pi_layout_area_bounds(PiForm* form);
