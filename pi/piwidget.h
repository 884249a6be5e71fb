// Widget kinds and element sizes: which kind of widget the driver makes for
// an element, how big that widget is in pixels, which scroll bars it has and
// whether it shows several lines.
//
// One thread.
#pragma once

#include <cstdint>

struct ElementRecord;
struct PiFieldDisplay;

// The record of driver op 1031: lines and columns in, the widget's pixel
// height and width out, in the same words.
struct PiWidgetSizeRecord {
    PiFieldDisplay* display;
    int16_t lines;    // in: lines; out: pixel height
    int16_t columns;  // in: columns; out: pixel width
};

// The widget kind (PI_WK_...) of an element: the element given (while its
// display slot is being prepared), else the display's own; -1 without display
// or element. The array's kind when it has one, else worked out from the
// element.
int pi_display_widget_kind(PiFieldDisplay* display, ElementRecord* element);
// The widget kind of an element worked out from its field's settings and its
// current value (fields whose widget type gives no kind).
int pi_field_kind_from_attrs(ElementRecord* element);
// The element's widget size in pixels; 0, or the driver's refusal of op 1031.
int pi_display_pixel_size(PiFieldDisplay* display, int16_t* width, int16_t* height);
// Scroll bar directions.
constexpr int PI_SCROLLBAR_HORIZONTAL = 1;
constexpr int PI_SCROLLBAR_VERTICAL = 2;
// The field's scroll-bar setting in that direction; 0 for other directions
// and for a horizontal bar of word-wrapped text.
int pi_display_has_scrollbar(PiFieldDisplay* display, int direction);
// 1 when the widget's items are the field's own occurrences (no item source).
int pi_display_items_are_occurrences(PiFieldDisplay* display);
// 1 when the array shows its text on several lines.
int pi_display_is_multiline(PiFieldDisplay* display);
