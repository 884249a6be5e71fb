// The driver's side of grid widgets: the calls the field, widget and
// control code make for grid member columns (widget kind 15). A member
// column has no window of its own: it is a column of its grid's window
// (mwgridhost.h), and these calls change or repaint that column.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct FieldDriverRecord;
struct PiFieldDisplay;
struct PiSizeConvert;
struct WidgetCreateRequest;

// The widget table's create handler of kind 15: a member column has no
// window of its own (non-zero: none is made).
int wc_grid_column_create(WidgetCreateRequest* request, void** create_param, DWORD* style, int16_t* size);
// The member column leaves its grid (widget destruction).
void wc_grid_column_remove(FieldDriverRecord* record);
// Op 1038 for kind 15: a cell's text changed.
int wc_grid_cell_changed(FieldDriverRecord* record, void* text_record);
// Ops 1039 and 1043 with an occurrence: one cell again.
int wc_grid_cell_repaint(FieldDriverRecord* record, int occurrence);
// Op 1043 without an occurrence: the whole column again.
int wc_grid_column_repaint(FieldDriverRecord* record);
// Ops 1044 and 1054: column width and attributes again.
int wc_grid_column_refresh(FieldDriverRecord* record);
// Op 1048: shows or hides the member column.
int wc_grid_column_show(FieldDriverRecord* record, int hidden);
// Op 1034: first visible row (from 0) and visible row count; -17 without a
// grid record.
int wc_grid_top_row_get(FieldDriverRecord* record, int32_t* first, int32_t* count);
// Op 1061: the visible rows to the element's PiArray.
int wc_grid_visible_range(FieldDriverRecord* record);
// Op 3088 for a box that is a grid.
int wc_grid_rows_for_height(void* box, int height);
int wc_grid_chars_for_width(void* box, int width);
// The window that shows a display for the edit operations: its own widget
// window (kind out: its kind, 11 reported as 15), else for a grid member the
// grid's in-place editor (kind 15); null when none.
HWND wc_grid_edit_window(PiFieldDisplay* display, int* kind);
// The previous procedure of a grid's in-place editor (window: the editor or
// its grid), null without editor or record.
WNDPROC wc_grid_editor_old_proc(HWND window);
