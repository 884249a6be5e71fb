// Widget geometry, form size and object bounds of the presentation layer.
//
// After a layout pass the presentation objects hold the new pixel geometry of
// every widget. The geometry step sends it to the driver, reads back what the
// driver made of it and keeps the add-in position attributes of the screen
// objects in step, so that a screen written back, or read through the
// property interface, shows the positions the user sees. The form's content
// size and window size are derived from the widgets here too.
#pragma once

#include <cstdint>

#include "sm_pi.h"

struct BoxObject;
struct FieldRecord;
struct PiArray;
struct PiForm;
struct PiFrameBox;
struct PiGraph;
struct PiLabel;
struct ScreenObject;

// An object of a form: kind 2 field, 3 label, 4 graph object.
struct PiObjectRef {
    int16_t kind;
    int16_t reserved;
    void* object;
};

constexpr int16_t PI_OBJECT_FIELD = 2;
constexpr int16_t PI_OBJECT_LABEL = 3;
constexpr int16_t PI_OBJECT_GRAPH = 4;

// The size-conversion record of driver op 3088: how many characters and
// lines of the widget's font fit a pixel size.
struct PiSizeConvert {
    const PiObjectRef* object;
    int16_t width;
    int16_t height;
    int32_t characters;  // out, 0 before the call
    int32_t lines;       // out, 0 before the call
};

// The record of pi_form_pixels_to_cells: a pixel point in, the cell and the
// remaining pixels within it out.
struct PiPixelCellPoint {
    PiForm* form;
    int16_t x;       // in: pixels; out: pixels within the cell
    int16_t y;
    int16_t row;     // out
    int16_t column;  // out
};

// The record of control op 783: raised to the form's content in cells.
struct PiContentCells {
    void* screen;     // the ScreenRecord
    int32_t columns;  // in/out
    int32_t lines;    // in/out
};

// Control op 778: applies the geometry of every object of the form's screen;
// -2 without a window, else 0.
int pi_form_apply_geometry(void* form);
// Places the elements of a field's array starting at element_number; 0.
int pi_field_apply_geometry(FieldRecord* field, int element_number);
int pi_label_apply_geometry(PiLabel* label);
int pi_graph_apply_geometry(PiGraph* graph);
// Raises a record {screen, columns, lines} (PiContentCells) to the form's
// content in cells; 0, -2 without a window.
int pi_form_content_cells(void* record);
// Splits a pixel point (PiPixelCellPoint) into a cell and the pixels left; 0.
int pi_form_pixels_to_cells(void* record);
// The pixel rectangle round every element of the frame box's array, widened
// by the border and the driver's inner offset; 0, -1 without an array.
int pi_frame_box_bounds(PiFrameBox* frame, int16_t* x, int16_t* y, int16_t* width, int16_t* height);
// The pixel extent the form's content needs; 0, -2 without a window.
int pi_form_content_extent(PiForm* form, int* width, int* height);
// The largest element width and height of an array (each at least 1); 0, -1
// when a query fails.
int pi_array_pixel_size(PiArray* array, int16_t* width, int16_t* height);
// A position attribute text converted to pixels on axis 0 (x) or 1 (y); the
// largest int for a null text or a failed conversion.
int pi_attr_to_pixels(PiForm* form, const char* text, int axis);
// Fits the form's content and window size to its widgets (the request of
// sm_win_shrink); 0, -2 without a window.
int pi_form_fit_window(PiForm* form);
// Keeps a new content size and tells the driver (ops 791, 792, 791).
void pi_form_set_content_size(PiForm* form, int width, int height);
// pi_form_set_window_size and pi_form_refit_scrollbars: pi/pisync.h.

// The pixel position and size of an object (of a field, of all its elements
// or of the first only); 0, or -3 when it has no presentation object or a
// query fails.
int pi_object_bounds(const PiObjectRef* object, int all_elements, int16_t* x, int16_t* y, int16_t* width,
                     int16_t* height);
// The pixel rectangle of element n of the field the record names; 0 or -3.
int pi_array_element_bounds(void* record, int element_number);
// The pixel corners {left, right, top, bottom} of a graph object; keep 0
// re-reads its display attributes first. 0, -1 when no record can be made.
int pi_graph_pixel_bounds(BoxObject* box, int keep, int16_t* corners);
// Applies a new pixel size to an object, turning it into the screen
// manager's terms (characters, occurrences, rows and columns); 0, -3 when
// the object has no presentation object.
int pi_widget_set_size(const PiObjectRef* object, int x, int y, int width, int height, int fix_screen, int keep,
                       int set_width, int set_height);
// Control op 5122: places a field, label or box at a pixel point of its
// form: the object moves to the cell under the point (kept whole on the
// screen) and its start attributes (15, 16) hold the pixel point in cells; a
// box also gets its end attributes (38, 37). Grid member columns and other
// objects are left alone. 0.
int pi_object_place_at_pixels(const PiObjectRef* object, int x, int y);
// Asks the driver how many characters of the widget's font fit its pixel
// size (op 3088) and keeps the count as add-in attribute 75 of attrs, or
// removes the attribute when the driver answers none.
void pi_widget_char_count_store(ScreenObject* attrs, int16_t kind, void* object, int width, int height);
// sm_adjust_area and sm_win_shrink: include/sm_pi.h.
