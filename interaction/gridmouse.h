// The mouse on grids in character mode, and the column-click action.
//
// The local processing of mouse keys hands every mouse key to grid_mouse_press
// first. A press that falls inside a grid of the current screen is taken
// here: on the right border column the vertical scroll bar scrolls the rows,
// on the bottom line the horizontal bar moves the horizontal position, on a
// column boundary a drag resizes the column and on a column title a drag
// moves it to another member's place; a title click that does not move runs
// the column's click action (grid_column_click). The presentation layer runs
// the same click action for a grid header click that the window system
// reports.
//
// Mouse position and buttons come from the last mouse event; geometry from
// the grid's GridRecord (interaction/grid.h).
//
// One thread.
#pragma once

struct ElementRecord;
struct FieldRecord;
struct GridRecord;

// Called for a mouse key in character mode: 1 when the pointer is on no grid
// (the caller goes on with its own handling), 0 when a grid took the press or
// a press on a grid did nothing. Always 1 with the presentation layer or
// without a current screen.
int grid_mouse_press();

// A press on the vertical scroll bar at a window-relative line and column
// (the grid's right border column). True when the first row shown changed.
bool grid_row_bar_press(GridRecord* grid, int line, int column);

// A press on the horizontal scroll bar at a window-relative line and column
// (the grid's bottom line). True when the horizontal position changed.
bool grid_column_bar_press(GridRecord* grid, int line, int column);

// For an element of a grid member, the data offset shown at a window column,
// or -1 when another member (or none) is shown there.
int grid_occurrence_at(const ElementRecord* element, int column);

// What a title drag that ends without moving runs: the column-click action
// of a field number (grid_column_click).
using GridColumnClickFn = int (*)(int field_number);

// Drags a column boundary (title_mode 0) or a column title (1) while button 1
// is held, reading keys until each mouse key; on release resizes or moves the
// column, or in title mode without a move calls on_click with the column's
// field number (null: nothing). True when the layout changed.
bool grid_column_drag(GridRecord* grid, FieldRecord* column, int title_mode, GridColumnClickFn on_click);

// Runs the column-click action of a grid column's field number: its
// column_click_action sorts it ("sm_obj_sort_auto") or calls the function
// named by column_click_func, each as a control function with the text
// "name(object id)". Property errors on the way are shown as quiet messages.
// Returns 0.
int grid_column_click(int field_number);

// While a column drag runs, its marks: whether the grid shows one at a
// screen line and column (the first and last line inside the border), and
// the mark's character. Read by the grid drawing.
bool grid_drag_mark_at(const GridRecord* grid, int line, int column);
int grid_drag_mark_char();
