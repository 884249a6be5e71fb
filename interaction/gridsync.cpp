// The grid's settings shared with its columns' synchronised group, and its
// presentation notifications; see grid_sync.h.
//
// The columns of a grid always form one synchronised group: the grid's rows,
// maximum, step and circular flag are the group's. A change made through the
// group (sync_group_set) reaches the grid through gw_grid_take_group_settings;
// a change made on the grid goes to the group through
// gw_group_take_grid_settings, which refits the other members.
#include "interaction/grid_sync.h"

#include "interaction/grid.h"
#include "interaction/scrollarray.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "screens/bits.h"
#include "screens/screenrec.h"

namespace {

constexpr int kGridRowsChanged = 54;
constexpr int kObjectKindBox = 4;

bool g_building = false;

struct GridChange {
    int kind;
    void* object;
    int value;
};

bool only_member(const SyncGroup* group, const FieldRecord* field) {
    const ScrollArray* array = field->scroll;
    return group->head == array && array != nullptr && array->ring_next == array;
}

// While a screen file's grids are read, or while the screen is being opened
// (its window not yet cleared), a column's group becomes its grid's.
bool being_built(const GridRecord* grid) {
    const ScreenRecord* screen = grid->grid->header.owner;
    return g_building || (screen != nullptr && (screen->flags & SCR_REPAINT_WINDOW) != 0);
}

}  // namespace

void gw_sync_building(bool on) { g_building = on; }

int gw_sync_column_joins(GridRecord* grid, FieldRecord* field) {
    SyncGroup* group = gw_grid_sync_group(grid);
    SyncGroup* own = sync_group_of(field);
    if (own != nullptr && own != group) {
        if (group == nullptr && (gw_grid_matches_group(grid, own) || only_member(own, field) || being_built(grid))) {
            group = own;
            gw_group_take_grid_settings(grid, group);
        } else {
            sync_group_remove(field);
        }
    }
    if (group == nullptr) {
        group = sync_group_new_unique(grid->grid->header.owner);
        if (group == nullptr) return -1;
        gw_group_take_grid_settings(grid, group);
    }
    if (sync_group_of(field) != group && sync_group_add(group, field) != 0) return -1;
    return 0;
}

void gw_sync_column_leaves(FieldRecord* field) { sync_group_remove(field); }

int gw_sync_rows_set(GridRecord* grid, int rows) {
    SyncGroup* group = gw_grid_sync_group(grid);
    if (group == nullptr) return -1;
    if (sync_group_set(group, SYNC_SET_ROWS, rows) != 0) return -1;
    grid->rows = rows;
    return 0;
}

void gw_grid_take_group_settings(GridRecord* grid, SyncGroup* group) {
    if (grid == nullptr || group == nullptr) return;
    gw_grid_box_mark(grid);
    grid->step = group->step;
    grid->circular = (group->flags & SYNC_CIRCULAR) != 0 ? 1 : 0;
    if (group->maximum > 0 && grid->maximum != group->maximum) {
        grid->maximum = group->maximum;
        gw_layout(grid);
    }
    gw_grid_rows_take(grid, group->rows > 0 ? group->rows : grid->rows);
    gw_grid_box_mark(grid);
}

void gw_grid_rows_take(GridRecord* grid, int rows) {
    if (grid->rows != rows) {
        grid->rows = rows;
        gw_control_notify_grid(kGridRowsChanged, grid);
    }
    int bottom = 0;
    gw_grid_far_corner(grid, &bottom, nullptr);
    grid->grid->bottom = static_cast<uint8_t>(bottom < 0 ? 0 : bottom > 255 ? 255 : bottom);
}

void gw_group_take_grid_settings(GridRecord* grid, SyncGroup* group) {
    if (grid == nullptr || group == nullptr) return;
    // The grid's values first: each change of the group reaches the grid again.
    const int rows = grid->rows;
    const int maximum = grid->maximum;
    const int step = grid->step;
    const int circular = grid->circular != 0 ? 1 : 0;
    if (group->rows != rows) sync_group_set(group, SYNC_SET_ROWS, rows);
    if (group->maximum != maximum) sync_group_set(group, SYNC_SET_MAXIMUM, maximum);
    if (group->step != step) sync_group_set(group, SYNC_SET_STEP, step);
    if (((group->flags & SYNC_CIRCULAR) != 0 ? 1 : 0) != circular) sync_group_set(group, SYNC_SET_CIRCULAR, circular);
}

bool gw_grid_matches_group(const GridRecord* grid, const SyncGroup* group) {
    if (grid == nullptr || group == nullptr || group->head == nullptr) return true;
    if (group->rows != grid->rows || group->maximum != grid->maximum || group->step != grid->step) return false;
    if (((group->flags & SYNC_CIRCULAR) != 0) != (grid->circular != 0)) return false;
    const SyncGroup* own = gw_grid_sync_group(grid);
    return own == nullptr || own == group;
}

SyncGroup* gw_grid_sync_group(const GridRecord* grid) {
    if (grid == nullptr || grid->column_count == 0) return nullptr;
    return sync_group_of(grid->columns[0].field);
}

void gw_control_notify(int operation, int value, FieldRecord* field) {
    if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(operation, value, field);
}

void gw_control_notify_grid(int sub_code, GridRecord* grid) {
    ControlHook hook = xi_control_hook();
    if (hook == nullptr) return;
    GridChange change{kObjectKindBox, grid->grid, 0};
    hook(PI_CTL_PROP_CHANGED, sub_code, &change);
}
