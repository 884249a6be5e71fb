// Growing widgets: sharing a change of the window's size over the widgets
// that grow with their window.
//
// Text, list, ActiveX widgets and graph objects can be set to grow with their
// window horizontally, vertically or both, within a minimum and a maximum
// size. When the user resizes a form window the change is shared out row band
// by row band: every row band (records sorted by y, then x; a band starts at
// one record and takes every following record whose top lies before that
// record's bottom) shares the width change over its horizontally growing
// records in proportion to their widths, and the bands that grow vertically
// share the height change in proportion to their heights. A band whose
// records do not share their top, height and vertical anchor stops the
// spreading, and every widget keeps its size.
//
// The same records tell the size a form needs at least (its content extent
// enlarged by what growing widgets need to reach their minimum sizes) and
// whether a screen has growing widgets at all.
#pragma once

#include <cstdint>

#include "pi/piposition.h"

struct PiForm;
struct ScreenRecord;

// One growing widget; arrays of them end with a record whose object is null.
struct PiGrowRecord {
    void* object;         // the field or graph object
    int16_t x;            // pixel left edge
    int16_t x_anchor;     // twice the horizontal anchor, truncated
    int16_t width;        // current pixel width
    int32_t new_width;    // width after spreading
    int16_t y;            // pixel top edge
    int16_t y_anchor;     // twice the vertical anchor, truncated
    int16_t height;       // current pixel height
    int32_t new_height;   // height after spreading
    int16_t min_width;    // not above the width, 1 when below 2
    int16_t min_height;
    int16_t max_width;    // PI_GROW_UNLIMITED when unset
    int16_t max_height;
    int16_t grows_horizontally;  // 1 or 0
    int16_t grows_vertically;    // 1 or 0
};

// Maximum size of a widget without a maximum.
constexpr int16_t PI_GROW_UNLIMITED = 32767;

// Sorts records by y, then by x.
void pi_grow_sort(PiGrowRecord* records, int count);
// One past the last record of the row band that starts at start.
int pi_grow_band_end(const PiGrowRecord* records, int count, int start);
// 1 when every record of records[start, end) has the same y, height and y
// anchor, else 0.
int pi_grow_band_valid(const PiGrowRecord* records, int start, int end);

// The change of one axis of a window's client size that the growing widgets
// take, for the window going from old_size to new_size, with the form's
// content size and the size it needs at least on that axis; scrolled is
// non-zero when the form is scrolled on the axis.
int pi_grow_axis_change(int old_size, int new_size, int content, int needed, int scrolled);

// Shares the changes out over sorted records: sets every record's new width
// and height, within its minimum and maximum. Both changes 0: nothing
// happens. Returns 0, or -1 when a row band is not valid (then every new size
// is the record's current size).
int pi_grow_spread(PiGrowRecord* records, int count, int width_change, int height_change);

// Enlarges *width and *height (the form's content extent) by what the sorted
// records need to reach their minimum sizes. The minimum height of a record
// that grows vertically is first raised to the span of the parts of items
// (the form's layout records, pixel positions and extents) that do not grow
// vertically and overlap the record's vertical span; the minimum width
// likewise horizontally.
void pi_grow_needed_extent(PiGrowRecord* records, int count, const PiLayoutItem* items, int item_count, int* width,
                           int* height);

// ---- The form side: the records of a screen's growing widgets. A field gets
// one when its widget is a list box, a multi-line or single-line text or an
// ActiveX control (a single-line text never grows vertically) that is not a
// grid member and grows in at least one direction, with the position and
// sizes its array keeps; a line, grid, chart or tab deck that grows gets one
// at the driver's rectangle (a line as thick as its border).

// Builds the records of the screen's growing widgets into a new array (ended
// by a null object, freed with sm_ffree by the caller) in *result, sorted when
// sort is non-zero; returns the count. No records: *result is null and 0;
// out of memory: *result is null and -1.
int pi_grow_records(ScreenRecord* screen, PiGrowRecord** result, int sort);
// 1 when the screen has growing widgets, else 0.
int pi_screen_has_growing_widgets(ScreenRecord* screen);
// The pixel size the form needs; 0, -2 without a window, -1 out of memory.
int pi_form_layout_extent(PiForm* form, int* width, int* height);
// Spreads a change of the form window's client size over its growing widgets
// and sets their new sizes; the form is then marked for a new layout. A
// screen open for editing is never spread.
void pi_form_spread_resize(PiForm* form, int old_height, int old_width, int new_height, int new_width);
