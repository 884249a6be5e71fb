// The host side of grid windows: a grid box of a screen is shown as one
// "GRIDTBL32" window (control identifier -3) inside its form window. The
// host creates it, answers its callback with cell texts and looks read from
// the screen manager's fields at that moment, and keeps its rows, columns
// and size in step with the presentation layer's grid.
//
// One thread. The cell-text buffer and the cell-look record are shared by
// every grid: an answer is valid only until the next call.
#pragma once

#include <cstdint>

#include "gridtbl32.h"
#include "mswin/mwfonts.h"
#include "mswin/mwwidgetsize.h"
#include "winsys/win32.h"

struct BoxObject;
struct ElementRecord;
struct ScreenRecord;
struct FieldRecord;
struct MwFormRecord;
struct MwGraphNode;
struct PiFieldDisplay;
struct PiGraph;
struct PiGridCellRectRecord;
struct PiGridRowsRecord;

// The control identifier of every grid window of a form.
constexpr int MW_GRID_CONTROL_ID = -3;
// The application's compatibility bits read for grids: member columns share
// a change of the grid's width; row separators drawn inside the cells.
inline constexpr MwCompatBit MW_COMPAT_GRID_MEMBER_AUTO_RESIZE{0, 0x800};
inline constexpr MwCompatBit MW_COMPAT_IXO70_GRID_ROWSEP_IN_CELL{1, 0x80000};

// Op 1537 for a grid: creates the grid window. 0, -2 without a node or when
// the window cannot be made.
int wc_grid_create(PiGraph* graph);
// Op 1542's grid bits: rows to the onscreen count (64/256), fixed columns
// (128/512), everything fitted again (8192).
void wc_grid_rows_fit(MwGraphNode* node);
void wc_grid_frozen_set(MwGraphNode* node);
void wc_grid_refit(MwGraphNode* node);
// Op 3328: count occurrences inserted (> 0) or deleted (< 0) at first.
int wc_grid_rows_sync(int count, PiGridRowsRecord* record);
// Op 3329: scrolls the grid to row + 1. 0, -2 without a node.
int wc_grid_scroll_to(int row, PiGraph* graph);
// Op 3330: in-place editing of the screen's current cell.
void wc_grid_edit_start(void* screen);
// Op 3331: the rectangle of the record's cell in the form's scrolled
// coordinates, clipped to the grid.
PiGridCellRectRecord* wc_grid_cell_rect_get(PiGridCellRectRecord* record);
// Op 1058: repaints the column's title cell. 0, -2 for a display of no grid
// member.
int wc_grid_cell_invalidate(PiFieldDisplay* display);
// Op 786: the form's colours reach its grids.
void wc_grid_colors_update(MwFormRecord* form);
// The grid's current cell follows the grid object's current row.
void wc_grid_current_row_sync(BoxObject* grid);

// The callback of every grid window (datum: the grid's node).
LRESULT wc_grid_host_callback(void* datum, UINT code, WPARAM wparam, LPARAM lparam);
// The text of a cell (shared 256-byte buffer, up to 255 characters), null
// when the cell has none.
const char* wc_grid_cell_text(HWND grid, int row, int column);
// The look of a cell (shared record), null for the default look.
GridCellLook* wc_grid_cell_look(HWND grid, int row, int column);
// Sets a member column up: width, alignment, reading order, text limit.
void wc_grid_column_setup(HWND grid, PiFieldDisplay* display, int width_chars, int display_length, int column);
// Every row takes the height row 1's texts need; answers it (0 without rows).
int wc_grid_row_height_fit(HWND grid);
// Sizes the window (width/height 0: computed) and keeps it in the node.
void wc_grid_window_size(MwGraphNode* node, int row_height, int rows, int width, int height);
// The larger of the onscreen row count (at least 1) and the occurrences.
int wc_grid_row_count(MwGraphNode* node);
// Every selection rectangle ends at the last row.
void wc_grid_selection_stretch(HWND grid);
// The node of a grid window (property slot 0), null when none.
MwGraphNode* wc_grid_node(HWND grid);
// The grid's PiGraph and grid box of a node, null for null.
PiGraph* wc_grid_graph(const MwGraphNode* node);
BoxObject* wc_grid_box(const MwGraphNode* node);
// The member field of a grid column (its host word), null when none.
FieldRecord* wc_grid_member(HWND grid, int column);
// A member's first element and that element's display, null when none.
ElementRecord* wc_grid_first_element(FieldRecord* field);
PiFieldDisplay* wc_grid_first_display(FieldRecord* field);
// The grid column of a member (member index + 1).
int wc_grid_column_of(const PiFieldDisplay* display);
// Hides (1) or shows (0) the member column whose record is given, after
// the operation that asked for it (message 1074).
void wc_grid_column_show_deferred(WPARAM hide, LPARAM record);
// End of in-place editing (notifications 1125 and 1126): the editor goes.
void wc_grid_edit_end(HWND grid);
// After the grid opened its editor (notification 1124): the editor is
// subclassed, focused and registered with the tooltip window.
void wc_grid_edit_started(HWND grid);
// Puts the editor's own procedure back and takes its property away.
void wc_grid_editor_release(HWND editor);

// Focus on a grid member (op 2819, kind 15), in two steps. First the member's
// element that shows the occurrence (an occurrence above 1 moves *display to
// it; its driver record is made when missing): its grid window into *grid
// (null when the grid has none) and the element's window as the target,
// forgotten when no cell editor is open. Then, once the focus may move, the
// occurrence's cell becomes the grid's current cell when it is not yet or no
// target is given: a list-box member shows the cell (unless a mouse or
// scroll event that wants no caret leaves the column as it is) and takes the
// grid window as its target, any other member opens the cell editor, the
// new target; a grid that marks its current row repaints the old and the
// new row. The second step answers the target.
HWND wc_grid_member_window(PiFieldDisplay** display, int occurrence, HWND* grid);
HWND wc_grid_member_cell(PiFieldDisplay* display, int occurrence, HWND grid, HWND target, bool caret_wanted);

// True while the screen is in edit mode.
bool mw_grid_in_edit(ScreenRecord* screen);
