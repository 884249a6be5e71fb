// The grid host: creation, callback, rows, columns and cells of grid windows.
#include "mswin/mwgridhost.h"

int wc_grid_create(PiGraph*) { return 0; }
void wc_grid_rows_fit(MwGraphNode*) {}
void wc_grid_frozen_set(MwGraphNode*) {}
void wc_grid_refit(MwGraphNode*) {}
int wc_grid_rows_sync(int, PiGridRowsRecord*) { return 0; }
int wc_grid_scroll_to(int, PiGraph*) { return 0; }
void wc_grid_edit_start(void*) {}
PiGridCellRectRecord* wc_grid_cell_rect_get(PiGridCellRectRecord* record) { return record; }
int wc_grid_cell_invalidate(PiFieldDisplay*) { return 0; }
void wc_grid_colors_update(MwFormRecord*) {}
void wc_grid_current_row_sync(BoxObject*) {}
LRESULT wc_grid_host_callback(void*, UINT, WPARAM, LPARAM) { return 0; }
const char* wc_grid_cell_text(HWND, int, int) { return nullptr; }
GridCellLook* wc_grid_cell_look(HWND, int, int) { return nullptr; }
void wc_grid_column_setup(HWND, PiFieldDisplay*, int, int, int) {}
int wc_grid_row_height_fit(HWND) { return 0; }
void wc_grid_window_size(MwGraphNode*, int, int, int, int) {}
int wc_grid_row_count(MwGraphNode*) { return 1; }
void wc_grid_selection_stretch(HWND) {}
MwGraphNode* wc_grid_node(HWND) { return nullptr; }
int wc_grid_column_of(const PiFieldDisplay*) { return 0; }
void wc_grid_column_show_deferred(WPARAM, LPARAM) {}
void wc_grid_edit_end(HWND) {}
void wc_grid_edit_started(HWND) {}
void wc_grid_editor_release(HWND) {}
