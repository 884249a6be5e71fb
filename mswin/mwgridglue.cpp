// Grid widget glue: no grid window exists yet, so nothing is done and 0
// answered (the member column's create handler declines its window).
#include "mswin/mwgridglue.h"

int wc_grid_column_create(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return -14; }
void wc_grid_column_remove(FieldDriverRecord*) {}
int wc_grid_cell_changed(FieldDriverRecord*, void*) { return 0; }
int wc_grid_cell_repaint(FieldDriverRecord*, int) { return 0; }
int wc_grid_column_repaint(FieldDriverRecord*) { return 0; }
int wc_grid_column_refresh(FieldDriverRecord*) { return 0; }
int wc_grid_column_show(FieldDriverRecord*, int) { return 0; }
int wc_grid_top_row_get(FieldDriverRecord*, int32_t*, int32_t*) { return 0; }
int wc_grid_visible_range(FieldDriverRecord*) { return 0; }
int wc_grid_rows_for_height(void*, int) { return 0; }
int wc_grid_chars_for_width(void*, int) { return 0; }
HWND wc_grid_edit_window(PiFieldDisplay*, int* kind) {
    if (kind != nullptr) *kind = 0;
    return nullptr;
}
WNDPROC wc_grid_editor_old_proc(HWND) { return nullptr; }
