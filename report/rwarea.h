// Data objects and report areas. When a report form opens, its screen is
// read once into a data object: the sorted report items (rwitems.h) with an
// index by row. The rows are then grouped into named areas, which Print
// statements print one band per row.
//
// Areas come from the screen's layout areas when it has any: each layout
// area closes the area named by its name attribute, taking the rows since
// the previous one. Otherwise a row belongs to the area named by the first
// word after "<<" in its rightmost item carrying the marker; the row prints
// up to the column where "<<" begins, so the marker itself never prints.
// Rows with text and no marker belong to the area with the empty name, which
// no statement prints.
//
// One thread.
#pragma once

#include <string>
#include <vector>

#include "report/rwhandle.h"
#include "report/rwitems.h"

struct ScreenRecord;
struct OutputItem;

struct DataObject {
    std::vector<ReportItem> items;
    std::vector<int> row_first;   // item index per row, -1 for an empty row
    std::vector<int> row_last;
    int char_width;               // twips, the scales of the items made from it
    int line_height;
    ScreenRecord* screen;
};

// A data object of the screen (null: the current one); null when the screen
// has no item.
DataObject* rw_dobj_new(ScreenRecord* screen, int snap);
// Frees it and clears the pointer.
void rw_dobj_free(DataObject** object);

int rw_dobj_rows(const DataObject* object);
int rw_dobj_row_first(const DataObject* object, int row);
int rw_dobj_row_last(const DataObject* object, int row);
// The neighbouring item on the same row, or -1.
int rw_dobj_prev_on_row(const DataObject* object, int index);
int rw_dobj_next_on_row(const DataObject* object, int index);
// rw_item_query of an item (0 outside the array).
int rw_dobj_query(const DataObject* object, int index, int what, char** text = nullptr);
// For value kind 2 with a source: a source with "!" names a widget of another
// screen and gives its object id negated (0 when there is none); any other
// source names a field of the report screen and gives the field number of
// its element with the item's element number (0 when absent). 0 otherwise.
int rw_dobj_source_ref(const DataObject* object, int index);
// Copies the item's value source (a field of the report screen) into its
// field and validates the field; the validation result (0 for an item that
// is not a field).
int rw_dobj_refresh_field(DataObject* object, int index);
// Adds 1 to every page-counter field.
void rw_dobj_page_counters(DataObject* object);
// The output item of an item with the data object's scales.
OutputItem* rw_dobj_output_item(const DataObject* object, int index, int row_width);
// The largest bottom (hundredths of a line from the row's top) of the row's
// items.
int rw_row_height(const DataObject* object, int row);

struct RwAreaRow {
    int row;
    int width;   // columns that print; 0 for a blank row
};

struct ReportArea {
    std::string name;
    int leading;    // blank space before the first row, hundredths of a line
    int trailing;   // after the last
    int height;     // hundredths of a line, blank space included
    std::vector<RwAreaRow> rows;
};

// The areas of a data object, sorted by name (byte order). 0, or -1 when
// memory runs out (the list left empty).
int rw_areas_build(const DataObject* object, std::vector<ReportArea>* areas);
// The area of that name, or null.
const ReportArea* rw_area_find(const std::vector<ReportArea>& areas, const std::string& name);

// Calls fn(data object, item index, datum) for every item of the named
// area, row by row; with no name, for every item of every row from the last
// row up. The first non-zero result ends the walk and is returned.
using RwAreaWalkFn = int (*)(const DataObject* object, int index, void* datum);
int rw_area_walk(const DataObject* object, const std::vector<ReportArea>& areas, const char* name, RwAreaWalkFn fn,
                 void* datum);

// ---- Printing areas into a running report's output stream -------------------

struct RwObject;

// Prints the area named by name (or, when null, by the statement's area
// text) into the report's stream; an empty name prints nothing, an unknown
// one reports error 46. 1 when printing failed.
int rw_area_print(RwHandle report, RwObject* statement, const char* name);
// The area's height in hundredths of a line (measured when the statement
// shrinks it) with its leading and trailing blank space; 0 when there is no
// such area.
int rw_area_height(RwHandle report, RwObject* statement, const char* name, int* leading, int* trailing);
// Prints the row's items cut at width into the report's stream, or with a
// measuring buffer adds them there at scale 100. Nonzero to stop.
int rw_area_print_row(RwHandle report, int row, int width, RwHandle measure);
