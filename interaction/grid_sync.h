// The parts of the grid model that reach the columns' synchronised group and
// the presentation layer; used by the grid files only.
#pragma once

struct FieldRecord;
struct GridRecord;

// A field joining the grid: its array joins the grid's group (made when the
// grid has none) and follows the grid's rows, maximum, step and circular
// flag. 0, or -1 when the group refuses.
int gw_sync_column_joins(GridRecord* grid, FieldRecord* field);
// While a screen file's grids are read, a column's group becomes its grid's.
void gw_sync_building(bool on);
// A field leaving its grid leaves the grid's group.
void gw_sync_column_leaves(FieldRecord* field);
// New rows for a grid with columns, through its group. 0 or -1.
int gw_sync_rows_set(GridRecord* grid, int rows);
// The grid takes new rows itself: its box's bottom line follows and the
// presentation layer hears of a change.
void gw_grid_rows_take(GridRecord* grid, int rows);

// The presentation control hook with an operation about a field, and
// operation 3081 with a sub-code about a grid; skipped without the hook.
void gw_control_notify(int operation, int value, FieldRecord* field);
void gw_control_notify_grid(int sub_code, GridRecord* grid);
// Marks the grid's box for repainting.
void gw_grid_box_mark(const GridRecord* grid);
