// Presentation arrays: the PiArray object of a field (one per field, shared
// by the displays of its onscreen elements), the frame drawn round a field's
// elements, the control operations that make, forget and re-make arrays, and
// synchronised scrolling of the arrays of one scrolling ring.
//
// An array is extension record 4 of its field. It is made when its form's
// window is created or when the screen manager asks for the field's widgets
// again (it then waits in its form's pending-arrays list until the attribute
// pass), and destroyed with its form, on request, or before it is made again.
// The display attributes of the field are decoded into it only while it is
// made or re-read; what the widgets need later (texts, sizes, position,
// spacing) is kept in the array itself.
//
// One thread.
#pragma once

#include <cstdint>

#include "pi/piglobals.h"

struct FieldRecord;
struct ScreenRecord;
struct PiArray;
struct PiFieldDisplay;
struct PiForm;
struct PiDisplayAttrs;

// Flag bits of PiArray::flags.
constexpr uint32_t PI_ARRAY_ATTR_1 = 0x1;             // copy of display-attribute flag bit 0x1
constexpr uint32_t PI_ARRAY_ATTR_2 = 0x2;             // copy of display-attribute flag bit 0x2
constexpr uint32_t PI_ARRAY_SHOWN = 0x4;              // its widgets may be made visible
constexpr uint32_t PI_ARRAY_OPT_OPENING = 0x8;        // the screen manager opens the drop-down list
constexpr uint32_t PI_ARRAY_OPT_SELECTED = 0x10;      // a choice was made since the list opened
constexpr uint32_t PI_ARRAY_OPT_BUILT = 0x20;         // the item list was built for the widget
constexpr uint32_t PI_ARRAY_GRID_COLUMN = 0x40;       // grid member column: cells carry own colours
constexpr uint32_t PI_ARRAY_RANGE_ASKED = 0x80;       // the visible range was asked of the driver
constexpr uint32_t PI_ARRAY_POSITION_PENDING = 0x100;  // position from a measure, to be written back as cells
constexpr uint32_t PI_ARRAY_MOVED_BY_PROPERTY = 0x80000000u;  // x, y or spacing (properties 15-17) was set

// The frame drawn round an array's elements (display-attribute flag 147).
struct PiFrameBox {
    void* node;         // the driver's drawing node (op 1792 sets it, 1793 clears it)
    PiArray* owner;
    uint8_t style;      // border style (sub-code 20); 0 no frame
    char* caption;      // owned: the caption (extra text 21), or null
    int16_t margins[4];  // extra measures 22 and 23 in pixels, each on the horizontal then the vertical axis
};

// The presentation array of a field: extension record 4, zero-filled when made.
struct PiArray {
    PiObjectHeader header;       // code 4, the extension chain link, the driver's array record (op 1028)
    FieldRecord* field;
    PiFieldDisplay* displays;    // one slot per onscreen element of the field
    int32_t display_count;       // the slots of displays
    PiForm* form;
    PiFrameBox* frame_box;       // null without a frame
    int16_t element_height;      // pixels from the height and width measures (13, 14); 0 when not set
    int16_t element_width;
    int16_t x;                   // pixel position of the first element; -1 before it is known
    int16_t y;
    int32_t spacing;             // pixels between two occurrences
    int32_t lines;               // 0 single-line; with flag 144 the lines the text needs
    float horiz_anchor;          // 18
    float vert_anchor;           // 19
    uint32_t flags;              // PI_ARRAY_ bits
    int32_t kind;                // the field's widget kind; 0 worked out per element
    char* popup_menu;            // owned texts taken out of the display attributes
    char* picture;
    char* armed_picture;
    char* inactive_picture;
    PiDisplayAttrs* attrs;       // only while the array is made or re-read
    int16_t pixel_width;         // 39, else the element width
    int16_t pixel_height;        // 40, else the element height
    int16_t occ_spacing;         // 43, else the spacing
    int16_t pixel_x;             // 41, else x
    int16_t pixel_y;             // 42, else y
    int16_t grows_horiz;         // flags 157 and 158
    int16_t grows_vert;
    int16_t min_width;           // 62 and 63; default the form's cell size
    int16_t min_height;
    int16_t max_width;           // 64 and 65; default 32767
    int16_t max_height;
    int32_t first_visible;       // 0-based first occurrence a whole-array widget shows; -1 unknown
    int32_t visible_count;       // occurrences the whole-array widget shows
};

// The request record of pi_array_attr.
struct PiArrayAttrQuery {
    int32_t query;     // PI_ARRAY_Q_...
    void* out;         // const char** for texts, float* for anchors, int32_t* for the line count
    int32_t selector;  // 1 a PiArray, 2 a PiFieldDisplay, 3 a PiForm and a field number
    void* object;
    int32_t field_number;  // selector 3
};
constexpr int PI_ARRAY_Q_ATTRS = 0;          // (and 8) the display attributes' font text
constexpr int PI_ARRAY_Q_PICTURE = 6;
constexpr int PI_ARRAY_Q_ARMED_PICTURE = 7;
constexpr int PI_ARRAY_Q_ATTRS_8 = 8;
constexpr int PI_ARRAY_Q_POPUP = 10;
constexpr int PI_ARRAY_Q_HORIZ_ANCHOR = 11;
constexpr int PI_ARRAY_Q_VERT_ANCHOR = 12;
constexpr int PI_ARRAY_Q_LINES = 15;
constexpr int PI_ARRAY_Q_INACTIVE_PICTURE = 16;

// ---- Control operations ------------------------------------------------------------

// 3328: when the form's window exists, puts the field in its form's pending
// arrays (once) and queues an attribute pass; 0 (also without a window), -2
// without a form.
int pi_array_queue_create(FieldRecord* field);
// 3329 (argument 0): takes the field out of its form's pending arrays and
// destroys its array; 0, -2 without a form.
int pi_array_forget(FieldRecord* field);
// 3331: a geometry update on the first display; -2 without an array.
int pi_array_queue_geometry(FieldRecord* field);
// 3332: a length update of the field's widgets.
int pi_array_queue_length(int previous_length, FieldRecord* field);
// 3334: how many of `rows` text lines the field's widgets show; rows unchanged
// when that cannot be worked out.
int pi_array_visible_rows(int rows, FieldRecord* field);
// 3335: how many of `columns` characters the field's widgets show.
int pi_array_visible_columns(int columns, FieldRecord* field);
// 3336, 3337: queues element option kind 10 or 11 with its value.
int pi_array_queue_option(int kind, int value, FieldRecord* field);
// 3339: a justification update of the field's widgets.
int pi_array_queue_justify(int flag, FieldRecord* field);
// 3340: a grid-title repaint on the first display.
int pi_array_queue_grid_repaint(FieldRecord* field);

// ---- Making and destroying ---------------------------------------------------------

// Makes the array of a field number of the form's screen and its widgets; 0,
// -1 out of memory, or the driver's refusal of op 1028 or 1792.
int pi_array_create(PiForm* form, int field_number, int shown);
// Destroys the field's array and its widgets (argument: nonzero when the
// whole form goes); nothing without an array.
void pi_array_destroy(FieldRecord* field, int argument);
// Makes the arrays of the form's pending fields (not shown); the count made
// that are not grid member columns.
int pi_form_create_pending_arrays(PiForm* form);
// Empties the form's pending fields, showing the widgets of each that has an array.
int pi_form_show_pending_arrays(PiForm* form);

// A display attribute (sub-code) of the array's field changed.
void pi_array_attr_changed(PiArray* array, int sub_code);
// Decodes the field's display attributes again and re-takes texts, sizes and geometry.
void pi_array_reload_attrs(PiArray* array);

// ---- Accessors ---------------------------------------------------------------------

// Selector 2: the PiArray of a PiFieldDisplay; 4: the presentation extension
// record of a screen-manager object (field, label, box or screen). Null
// otherwise.
void* pi_object_of(int selector, void* object);
// The array of a field, or null.
PiArray* pi_field_array(FieldRecord* field);
PiFieldDisplay* pi_array_displays(PiArray* array);
FieldRecord* pi_array_field(PiArray* array);
int pi_array_is_shown(const PiArray* array);
// A display-attribute value of an array; 0, or -2 when it has none.
int pi_array_attr(PiArrayAttrQuery* query);
// The driver reports the occurrence range a whole-array widget shows.
void pi_array_set_visible_range(PiFieldDisplay* display, int first, int count);
// The driver scrolled the widget: the range is to be asked again.
void pi_array_forget_visible_range(PiFieldDisplay* display);
// 1 when the 0-based occurrence index may be visible in the array's widget
// (also while its range is not known), else 0.
int pi_array_occurrence_visible(PiArray* array, int index);

// The frame box's fields for the driver.
void* pi_frame_node(const PiFrameBox* frame);
void pi_frame_set_node(PiFrameBox* frame, void* node);
PiArray* pi_frame_owner(const PiFrameBox* frame);
int pi_frame_style(const PiFrameBox* frame);
// Null; the caption and whether there is one through the out-parameters.
const char* pi_frame_caption(const PiFrameBox* frame, const char** caption, int* has_caption);

// ---- Synchronised scrolling --------------------------------------------------------

// Brings every other array of the display's field's scrolling ring to the
// same 0-based first occurrence; 0.
int pi_scroll_ring(PiFieldDisplay* display, int first_index);

// For the form module: the form of an array, the array of a display, and
// the array a frame box is drawn round; null for null.
PiForm* pi_array_form(PiArray* array);
PiArray* pi_display_array(PiFieldDisplay* display);
PiArray* pi_frame_box_array(void* frame_box);
