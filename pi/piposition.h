// Positioning of widget rectangles once their real sizes are known.
//
// A form laid out in character cells keeps its widgets' positions when it is
// shown in a window, but the widgets take new sizes (text widgets grow with
// the font, pictures keep their image size). The positioning algorithm takes
// one flat list of widget rectangles, each with its old position and extent in
// pixels and its new extent, and moves the widgets one axis after the other
// (x, then y) so that widgets that grew into each other no longer overlap,
// gaps are kept up to a minimum space, space freed by shrinking widgets is
// given back, and every result lies on a grid of whole target steps.
//
// Everything is computed in exact integers on a common work unit: twice the
// least common multiple of the source step s (pixels per grid step) and the
// target step t. Pixel values are doubled (so that a centre is a whole
// number), one doubled pixel is "source scale" work units and one result unit
// (s / t pixels) is "target scale" work units. Only a push spread over the
// widgets between two points is computed in floating point.
//
// The form layout pass builds a PiLayoutHeader and its PiLayoutItem array for
// each form or layout area and calls pi_position_items once per layout.
#pragma once

#include <cstdint>

// Axis numbers of the per-axis arrays below.
constexpr int PI_AXIS_X = 0;
constexpr int PI_AXIS_Y = 1;

// Record kinds. A box is given as four side records: a line kind plus
// PI_LAYOUT_SIDE_START (top or left side) or PI_LAYOUT_SIDE_END (bottom or
// right side), that is 259 top, 515 bottom, 260 left, 516 right.
constexpr int16_t PI_LAYOUT_FIELD = 1;
constexpr int16_t PI_LAYOUT_LABEL = 2;
constexpr int16_t PI_LAYOUT_HLINE = 3;
constexpr int16_t PI_LAYOUT_VLINE = 4;
constexpr int16_t PI_LAYOUT_REGION = 5;
constexpr int16_t PI_LAYOUT_AREA = 6;
constexpr int16_t PI_LAYOUT_SIDE_START = 256;
constexpr int16_t PI_LAYOUT_SIDE_END = 512;

// Item flag: the record is placed after the others. It takes no part in the
// sorting, pushing and shrinking, only in the final shifting and snapping
// (and it moves with every push).
constexpr int16_t PI_LAYOUT_PLACED_AFTER = 1;

// Anchors: which point of a box keeps its place when the box changes size.
constexpr int16_t PI_ANCHOR_START = 0;
constexpr int16_t PI_ANCHOR_CENTRE = 1;
constexpr int16_t PI_ANCHOR_END = 2;

// Minimum space that keeps every gap as it was.
constexpr int16_t PI_KEEP_ALL_GAPS = 32767;

// One axis of a record.
struct PiLayoutAxis {
    int16_t position;       // in: old position in pixels from the layout's origin (unchanged on output)
    int32_t work_position;  // out: new start in result units
    int16_t anchor;         // PI_ANCHOR_START, PI_ANCHOR_CENTRE or PI_ANCHOR_END
    int16_t extent;         // in: old extent in pixels (out: the same, negative taken as 0)
    int32_t work_extent;    // in: new extent in result units (negative taken as 0); out: in result units
};

// One widget rectangle. The algorithm reorders the caller's array in place;
// index says where the record stood when it was built.
struct PiLayoutItem {
    int16_t kind;    // PI_LAYOUT_FIELD ... PI_LAYOUT_AREA, or a box side
    int16_t index;
    int16_t flags;   // PI_LAYOUT_PLACED_AFTER
    void* object;    // the screen-manager object; null for the layout's own frame record
    PiLayoutAxis x;
    PiLayoutAxis y;
};

// Input and output of one run; per-axis arrays are indexed by PI_AXIS_X, PI_AXIS_Y.
struct PiLayoutHeader {
    int16_t source_step[2];       // s: grid step in pixels (the form's grid or cell size)
    int16_t target_step[2];       // t: the cell size, or 1; results in units of s / t pixels
    int16_t minimum_space[2];     // smallest gap kept between widgets that were apart, pixels; PI_KEEP_ALL_GAPS
    int16_t region_margin[2];     // margin before the first widget, pixels
    int16_t growth[2];            // out: total push applied on the axis, result units
    int16_t available_extent[2];  // pixels available for the widgets
    int16_t far_room[2];          // out: free room after the last widget, result units, rounded
    int32_t shrink[2];            // non-zero: give back space freed by shrinking widgets
    int16_t item_count;
    PiLayoutItem* items;          // owned by the caller
};

// The algorithm's own values for one axis.
struct PiPositionAxisWork {
    int16_t source_step;       // header source step, then doubled
    int16_t target_step;
    int32_t unit;              // twice the least common multiple of source and target step
    int32_t source_scale;      // unit / doubled source step: work units per doubled pixel
    int32_t target_scale;      // unit / target step: work units per result unit
    int32_t minimum_space;     // header minimum space in work units
    int32_t margin;            // header region margin in work units
    int32_t available_extent;  // header available extent, doubled pixels
    int16_t far_room;          // result units
    int32_t total_push;        // sum of all pushes, work units
    int32_t shrink;            // header shrink flag
};

// Space a shrinking record still has to give back on one side.
struct PiShrinkRecord {
    int16_t kind;         // copied from the item
    int16_t side;         // 1 toward the start, 0 toward the end
    int32_t amount;       // work units still to give back
    PiLayoutAxis* block;  // the item's block on the axis being worked
};

// The algorithm's context for one run.
struct PiPositionWork {
    PiPositionAxisWork axis[2];
    PiLayoutItem* items;
    int16_t item_count;
    int16_t placed_count;            // records without PI_LAYOUT_PLACED_AFTER; the front of the array
    PiShrinkRecord* shrink_records;  // of the axis being worked, or null
    int16_t shrink_count;
    int16_t options;                 // always 0 in this system
};

// Least common multiple of a and b ((a / gcd) * b, Euclid's gcd); 0 when
// either is 0.
int32_t pi_lcm(int32_t a, int32_t b);

// Prepares a run: fills work from header (steps below 1 count as 1), turns
// every item's values into work units (new boxes keep the old anchor point)
// and moves the records placed after the others to the end of the array.
void pi_position_setup(PiPositionWork* work, PiLayoutHeader* header, int options);

// Runs the algorithm on header's items and fills the header's outputs and
// every item's work position and work extent (result units). Memory that
// cannot be had for an axis's pass makes that step do nothing (the records
// keep their positions); the run itself cannot fail.
void pi_position_items(PiLayoutHeader* header, int options);
