// Services on report screens: merging one report screen below another (a
// report form is built from the screen of the report and the screens it
// includes), normalising a screen whose first row and column are empty,
// snapping graphical rows to whole rows, and the links of accumulating
// widgets to the component objects named by their initialize-in and
// update-in texts.
//
// Graphical geometry lives in add-in attributes: 15 start column, 16 start
// row, 37 end row, 38 end column (numbers written with "%.2f"), 41 x, 42 y,
// 46 end y, 47 end x (whole numbers), 44 and 45 the screen's cell width and
// height. An absent attribute is left absent.
//
// One thread.
#pragma once

#include <vector>

struct ScreenRecord;
struct RwObject;
struct FieldRecord;

// Results of rw_screen_merge.
enum RwMergeResult : int {
    RW_MERGE_OK = 0,
    RW_MERGE_ATTRIBUTES = -1,   // the screens' attribute records could not be merged
    RW_MERGE_TOO_LONG = -2,     // more than 255 rows (message 84 reported)
    RW_MERGE_OBJECT = -3,       // a box, label or layout area could not be copied
    RW_MERGE_WIDGET = -4,       // a widget could not be copied
    RW_MERGE_NO_NAME = -5,      // no free name for a widget
};

constexpr int RW_MAX_ROWS = 255;

// Appends the objects of source below those of destination. With link set
// (a report of the source's name is already running) page counters of the
// source become values taken from the source screen's widgets.
int rw_screen_merge(ScreenRecord* destination, ScreenRecord* source, int link);

// Marks a screen for normalising (the next rw_screen_normalise applies).
// Every report screen read from its file is marked (event 13, phase 1).
void rw_screen_normalise_mark(ScreenRecord* screen);
// Moves every object up one row and left one column when row 0 and column 0
// are empty, once per mark; never while the screen manager is in its editor
// state (the mark then stays for the next call outside it).
void rw_screen_normalise(ScreenRecord* screen);

// Puts the graphical start rows of widgets, labels and boxes (and the end
// rows of lines, boxes and charts) on whole rows, keeping their order.
void rw_screen_snap(ScreenRecord* screen);
