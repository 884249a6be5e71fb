// The grid's shared settings and its presentation notifications; see
// grid_sync.h.
//
// Until synchronised groups exist, a column's array takes the grid's settings
// directly and the grid has no group.
#include "interaction/grid_sync.h"

#include "foundation/standins.h"
#include "interaction/grid.h"
#include "interaction/scrollarray.h"
#include "screens/msgwidget_standins.h"
#include "screens/screenrec.h"
#include "sm_display.h"

namespace {

constexpr int kControlGridChange = 3081;
constexpr int kObjectKindBox = 4;

struct GridChange {
    int kind;
    void* object;
    int value;
};

}  // namespace

int gw_sync_column_joins(GridRecord* grid, FieldRecord* field) {
    const int flags = grid->circular != 0 ? SCRL_CIRCULAR : 0;
    if (field->scroll == nullptr && fld_scrolling_new(field, grid->maximum, flags, grid->step) == nullptr) return -1;
    if (field->element_count != grid->rows) {
        if (gw_grid_row_capacity(grid) < grid->rows) return -1;
        if (fld_fset_rec(field, FD_ASIZE, grid->rows) != 0) return -1;
    }
    field->scroll->maximum = grid->maximum;
    field->scroll->step = static_cast<uint8_t>(grid->step);
    return 0;
}

void gw_sync_column_leaves(FieldRecord*) {}

int gw_sync_rows_set(GridRecord* grid, int rows) {
    for (int i = 0; i < grid->column_count; ++i) {
        if (fld_fset_rec(grid->columns[i].field, FD_ASIZE, rows) != 0) return -1;
    }
    grid->rows = rows;
    return 0;
}

void gw_grid_take_group_settings(GridRecord*, SyncGroup*) {}
void gw_group_take_grid_settings(GridRecord*, SyncGroup*) {}
bool gw_grid_matches_group(const GridRecord*, const SyncGroup*) { return true; }
SyncGroup* gw_grid_sync_group(const GridRecord*) { return nullptr; }

void gw_control_notify(int operation, int value, FieldRecord* field) {
    if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(operation, value, field);
}

void gw_control_notify_grid(int sub_code, GridRecord* grid) {
    ControlHook hook = xi_control_hook();
    if (hook == nullptr) return;
    GridChange change{kObjectKindBox, grid->grid, 0};
    hook(kControlGridChange, sub_code, &change);
}
