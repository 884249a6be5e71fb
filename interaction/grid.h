// Grids: a box of a screen whose member fields are its columns.
//
// A grid box (BOX_GRID) carries a GridRecord (extension 14) with its settings
// (rows, visible width, scrolling shared with the columns' synchronised group,
// titles, separators, frozen columns), the column entries in member order, the
// order of the displayed columns, the character layout of one grid row (column
// and offset maps), the horizontal scroll position and the current row. Each
// column field carries a GridMembership (extension 263, widget bit 0x80)
// naming its grid box. The columns of a grid always form one synchronised
// group, so they scroll together.
//
// One grid row is one line of characters: the row titles (row numbers, or the
// first column's data in row-title mode 2) and a separator, then the displayed
// columns, each followed by a one-character separator. The part after the
// frozen columns scrolls horizontally by whole columns.
//
// This file also holds the grid's entry, exit, row and validation processing
// that the input loop runs, and the screen-file parts of a grid box (the grid
// item, code 93, before the box's attribute items; the member columns after
// its flag word).
//
// One thread.
#pragma once

#include <cstdint>

#include "props/objhdr.h"

struct BoxObject;
struct ElementRecord;
struct FieldRecord;
struct ItemRef;
struct ScreenRecord;
struct ScrollArray;
struct ShiftRecord;
struct SyncGroup;
struct ObjWatch;

// One member column: its field, where its characters start in a grid row and
// its display width (both 0 for a hidden column).
struct GridColumn {
    FieldRecord* field;
    int32_t start;
    int32_t width;
};

// Row-title and column-title modes.
constexpr int GRID_ROW_TITLES_NONE = 0;
constexpr int GRID_ROW_NUMBERS = 1;
constexpr int GRID_ROW_FIRST_COLUMN = 2;
constexpr int GRID_TITLES_NONE = 0;
constexpr int GRID_TITLES_NUMBERS = 1;
constexpr int GRID_TITLES_LETTERS = 2;
constexpr int GRID_TITLES_TEXTS = 3;

constexpr int32_t GRID_UNLIMITED = 2147483647;
constexpr int GRID_DEFAULT_MAXIMUM = 999;

// Extension 14 of a grid box.
struct GridRecord {
    ExtRecord ext;
    BoxObject* grid;               // the grid box
    GridColumn* columns;           // column_count entries in member order (capacity allocated)
    int32_t cursor_field;          // field last adjusted to the cursor horizontally (0 none)
    int32_t current_row;           // the grid's current occurrence, 1 at creation
    int32_t rows;
    int32_t width;                 // visible data width in characters
    int32_t hscroll_bar;
    int32_t maximum;               // GRID_UNLIMITED for unlimited
    int32_t step;
    int32_t vscroll_bar;
    int32_t circular;
    int32_t focus_protection;
    int32_t no_validation;
    int32_t row_separators;
    int32_t column_separators;
    int32_t column_move_resize;
    int32_t row_titles;            // GRID_ROW_...
    int32_t column_titles;         // GRID_TITLES_...
    int32_t frozen_columns;
    int32_t stripe_current_row;
    int32_t offset;                // horizontal offset within the scrolling part
    int32_t fixed_width;           // row titles and frozen columns
    int32_t total_width;           // all displayed columns with their separators
    int32_t max_offset;
    int32_t scroll_width;          // width - fixed width
    int32_t thumb;                 // cached thumb (0: compute again; negative: computed)
    int16_t* column_map;           // width entries: display column at each position (0 titles / none)
    int16_t* offset_map;           // width entries: character offset within that column
    int32_t row_title_width;
    int32_t onscreen_columns;
    int32_t capacity;              // entries allocated for the column arrays
    int32_t column_count;
    int32_t displayed_count;       // displayed columns, the row-title column included
    FieldRecord** display_order;   // displayed_count fields in display order
    int32_t validation_guard;      // set while the grid's own validation runs
    ObjWatch* watch;               // releases the arrays when the box is freed
};

// Extension 263 of a column field.
struct GridMembership {
    ExtRecord ext;
    BoxObject* grid;
};

// Offsets of the data bytes of attribute 93 (the saved settings).
constexpr int GRID_ITEM_LENGTH = 26;

// ---- The record ------------------------------------------------------------------------

// The grid record of a grid box, or null.
GridRecord* gw_record(const BoxObject* box);
// Makes the record of a grid box: from attribute 93 when the box's list holds
// it (the item is then removed from the list), else the defaults (rows = box
// height - 2, width = box width - 2, each at least 1; maximum 999; step rows -
// 1, 1 for one row; both scroll bars on); current row 1; laid out. 0, or -1
// when memory runs out.
int gw_grid_new(BoxObject* box);
// Sets the record's settings from the data bytes of a grid item (19 bytes at
// least); shared by gw_grid_new and the screen-file reader.
void gw_settings_from_item(GridRecord* grid, const uint8_t* data);
// Writes the 26-byte grid item (length, code 93, the settings) into out.
void gw_settings_to_item(const GridRecord* grid, uint8_t* out);
// Makes the new grid box's record with the settings of the source's (rows,
// width, scroll bars, maximum, step, circular, focus protection, no
// validation, separators, column move/resize, titles, frozen columns,
// striping, row-title width), no columns. 0 or -1.
int gw_grid_copy(GridRecord* source, BoxObject* new_grid);
// Frees the column arrays and the maps and sets the width 0. The record
// itself stays with the box.
void gw_grid_release(GridRecord* grid);

// ---- Members --------------------------------------------------------------------------

GridRecord* gw_field_grid(const FieldRecord* field);
// 1-based member position, 0 when not a member.
int gw_column_number(const FieldRecord* field);
// Position among the displayed columns (from 1, the row-title column not
// counted), -1 when hidden or not a member.
int gw_column_display_pos(const FieldRecord* field);
// Member n (from 1) and displayed column n (from 1, the row-title column of
// mode 2 skipped); null when out of range.
FieldRecord* gw_column_field(const GridRecord* grid, int n);
FieldRecord* gw_display_column_field(const GridRecord* grid, int n);
int gw_column_count(const GridRecord* grid);
// Displayed columns, the row-title column not counted.
int gw_display_column_count(const GridRecord* grid);
int gw_grid_rows(const GridRecord* grid);
int gw_column_titles(const GridRecord* grid);
// The first column's occurrence count, 0 without columns.
int gw_grid_occurrences(const GridRecord* grid);
// Calls fn(field, member number, data) for each member until one answers
// non-zero; that answer, or 0.
int gw_columns_walk(GridRecord* grid, int (*fn)(FieldRecord* field, int n, void* data), void* data);

// Puts a field into the grid at member position (0 or out of range: last);
// with a null grid takes it out of its grid. 0, or -1 (not a column kind, a
// field of another screen, the group refuses, or no memory).
int gw_field_join(GridRecord* grid, FieldRecord* field, int position);
// gw_field_join at displayed position n, then the screen's structure is rebuilt.
int gw_field_join_display(GridRecord* grid, FieldRecord* field, int n);
// The field's shift record, made (all zero) when it has none; null when
// memory runs out.
ShiftRecord* gw_shift_record(FieldRecord* field);
// Takes the field out of the grid's column arrays and lays out again.
void gw_column_remove(GridRecord* grid, FieldRecord* field);
// A field that is about to be freed leaves its grid: out of the column arrays
// and without its membership record, so the grid never holds a freed field.
// Nothing for a field that is no column.
void gw_column_drop(FieldRecord* field);
// True for the widget types a grid takes as columns: dynamic labels,
// single-line text fields and list boxes.
bool gw_kind_can_be_column(int widget_type);

// ---- Layout and size ------------------------------------------------------------------

void gw_layout(GridRecord* grid);
void gw_field_grid_relayout(FieldRecord* field);
// The line of the first data row and the column of the first data character.
void gw_data_origin(const GridRecord* grid, int* line, int* column);
// The bottom border line and right border column for the current rows and width.
void gw_grid_far_corner(const GridRecord* grid, int* line, int* column);
// The rows and width the box leaves (at least 1 each).
void gw_grid_inner_size(const GridRecord* grid, int* rows, int* width);
// New rows and width; -1 for values <= 0 or when the group refuses.
int gw_grid_resize(GridRecord* grid, int rows, int width);
// Rows that fit below the grid's data origin.
int gw_grid_row_capacity(const GridRecord* grid);
// Puts every column back at the data origin (after the box moved).
void gw_columns_reposition(GridRecord* grid);

// ---- Settings shared with the synchronised group -------------------------------------

void gw_grid_take_group_settings(GridRecord* grid, SyncGroup* group);
void gw_group_take_grid_settings(GridRecord* grid, SyncGroup* group);
bool gw_grid_matches_group(const GridRecord* grid, const SyncGroup* group);
// The group of the first column's array, null without columns.
SyncGroup* gw_grid_sync_group(const GridRecord* grid);

// ---- Current row ----------------------------------------------------------------------

void gw_current_row_set(GridRecord* grid, FieldRecord* field, int row);
void gw_current_row_follow(ElementRecord* element);
// After n occurrences were inserted (n > 0) or deleted (n < 0) at position.
void gw_rows_moved(ScrollArray* array, int position, int n);

// ---- Tests on columns -----------------------------------------------------------------

bool gw_column_cannot_focus(const FieldRecord* field);
bool gw_grid_hidden(const FieldRecord* field);
bool gw_column_hidden(const FieldRecord* field);
bool gw_grid_has_cursor(const GridRecord* grid);
// For sorting a screen's elements: two columns of one grid compare by member
// order; 0 when the fields are equal or not in one grid.
int gw_element_order(const ElementRecord* a, const ElementRecord* b);

// ---- Cells, titles and horizontal scrolling ------------------------------------------

void gw_cell_maps(GridRecord* grid);
// Display row -> occurrence, character position -> display column and offset.
void gw_cell_locate(const GridRecord* grid, int* row, int* cell, int* offset);
// The row title of a row into buffer (width + 1 bytes at least); its width,
// -1 when there is none. A null buffer gives the width only.
int gw_row_title_text(const GridRecord* grid, int row, char* buffer);
// The title of displayed column n (0 the corner) into buffer; its width or -1.
int gw_column_title_text(const GridRecord* grid, int n, char* buffer);
// Fills item (its previous contents are not freed) with the text of a cell:
// row and column from 1, the value of displayed column `column` at occurrence
// `row` in its display form (merged with the field's edit mask); column 0 the
// row title of `row`; row 0 the title of displayed column `column`. A title is
// a private text item (REF_TEXT | REF_PRIVATE) owning a copy of the title;
// release the item with fld_ref_free. Returns item, or null when the text is
// empty or cannot be had.
ItemRef* gw_cell_text(ItemRef* item, const GridRecord* grid, int row, int column);
// The column's title text (attribute 92), null when none. A rotating buffer.
const char* gw_column_title(const FieldRecord* field);
// An attribute of a column cell: the field's own, else its grid's; null.
const uint8_t* gw_column_attribute(const ElementRecord* element, int code);
void gw_hscroll(GridRecord* grid, int forward);
void gw_follow_cursor(ElementRecord* element);
int gw_cell_column_to_screen(const ElementRecord* element, int offset);
int gw_cell_screen_column(const ElementRecord* element, int screen_column);
int gw_cell_visible_offset(const ElementRecord* element, int screen_column);
void gw_cell_span(const ElementRecord* element, int* line, int* first, int* last);
void gw_hscroll_geometry(GridRecord* grid, int* line, int* column, int* length, int* thumb);
// The characters of text a grid's width holds after its row titles (in mode
// 2 the first column): the width less one separator between each two columns
// that start within it, the room after the last column counted as text. 0 for
// no grid. The window driver sizes a grid's window by it.
int gw_data_width(const GridRecord* grid);
// Character display: puts the character and attribute at each column
// boundary of a grid row (the separator after the row titles and after each
// displayed column) into the display row being drawn, only within display
// columns first..last. The frame lines draw their crossings through it.
void gw_separators_draw(const GridRecord* grid, int first, int last, int character, uint32_t attribute);
void gw_row_titles_mark(FieldRecord* field);
void gw_scroll_area_mark(GridRecord* grid);

// ---- Setting readers -----------------------------------------------------------------

int gw_row_separators(const GridRecord* grid);
int gw_column_separators(const GridRecord* grid);
int gw_horizontal_scroll_bar(const GridRecord* grid);
int gw_vertical_scroll_bar(const GridRecord* grid);
int gw_stripe_current_row(const GridRecord* grid);
int gw_column_move_resize(const GridRecord* grid);
int gw_current_row(const GridRecord* grid);

// ---- Processing (the input loop) -----------------------------------------------------

// Answers of grid_fn_call.
constexpr int GRID_FN_OK = 0;
constexpr int GRID_FN_OK_MOVED = 1;
constexpr int GRID_FN_FAILED_MOVED = -1;
constexpr int GRID_FN_FAILED = -2;

// The record a grid function's call makes current: {field number, 0, row, flags}.
struct GridFnArgs {
    int32_t field_number;
    int32_t reserved;
    int32_t row;
    int32_t flags;
    GridFnArgs* previous;
};
// The record of the grid function being called, or null.
const GridFnArgs* grid_fn_args();

// The grid holding a column field's element, null for other fields.
GridRecord* grid_of_element(const ElementRecord* element);
// True while the grid holding the element runs its own validation (its
// columns are not validated again meanwhile).
bool grid_row_pending(const ElementRecord* element);
// True when the element's field is the grid's last member column.
bool grid_is_last_column(const ElementRecord* element);
// The grid's validation guard of a column widget, null for other widgets.
int32_t* grid_validation_guard(const FieldRecord* widget);
// The grid of the current element (null when the current field is no grid
// column); with row_switch the element's occurrence in *row.
GridRecord* grid_current_cell(int* row, int row_switch);
// Calls the grid function the grid's attribute `code` names for a field
// number and row: GRID_FN_... .
int grid_fn_call(GridRecord* grid, int code, int field_number, int row, int flags, int row_switch);
// 0 valid, -1 invalid. flags 3 validates the whole grid from its first column.
int grid_validate(ElementRecord* element, int flags);
// grid_validate for a field number's element when it is a grid column, else 0.
int grid_fld_validate(int field_number, int flags);
// Entry, row entry, exit (with validation when validate is non-zero) and row
// exit of the current screen's grid; 0 to go on, non-zero refuses. The second
// argument of the others is not used.
int grid_entry(int flags, int unused);
int grid_row_entry(int flags, int unused);
int grid_exit(int flags, int validate);
int grid_row_exit(int flags, int unused);

// Operations of the add-on event hook (scr_window_hooks().addon_event) for
// the grid steps, called with (op, BoxObject* grid, ElementRecord* element,
// int row, int flags): 8 entry, 9 exit, 10 validation, 11 row entry, 12 row
// exit.
constexpr int GRID_EV_ENTRY = 8;
constexpr int GRID_EV_EXIT = 9;
constexpr int GRID_EV_VALIDATE = 10;
constexpr int GRID_EV_ROW_ENTRY = 11;
constexpr int GRID_EV_ROW_EXIT = 12;

// Installs the grid parts into the screen layer: the box-part readers and
// writers, the widget hooks (copy, move, resize, delete, layout), the window
// hooks (grid entry), the display hooks (drawing). Run by the screen-manager
// start-up; calling it again changes nothing.
void gw_hooks_install();
