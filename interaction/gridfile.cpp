// The screen-file parts of a grid box and the grid's hooks into the screen
// layer; see grid.h.
//
// A grid box's entry in the boxes record carries, before the box's own
// attribute items, the grid item:
//
//   offset  size  contents
//   0       1     26 (the item's length)
//   1       1     93 (its code)
//   2       1     on-screen rows
//   3       1     width
//   4       1     horizontal scroll bar
//   5       2     maximum occurrences, big-endian, at most 32767 (above 32766: unlimited)
//   7       1     scroll increment
//   8       1     vertical scroll bar
//   9       1     circular
//   10      1     focus protection
//   11      1     no validation
//   12      1     column move/resize
//   13      1     row separators
//   14      1     column separators
//   15      1     zero
//   16      1     row titles
//   17      1     column titles
//   18      1     on-screen columns
//   19      1     frozen columns
//   20      1     stripe current row
//   21      5     zero
//
// and after its flag word the member columns: a count (2) and each column's
// first field number minus 1 (2 each), in member order. A grid box read
// without the item gets the default settings.
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "interaction/grid.h"
#include "interaction/grid_sync.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/widgetnew.h"
#include "sm_input.h"

namespace {

constexpr long kGridfileBadData = -1;
constexpr long kGridfileNoMemory = -5;

int gridfile_write_item(BoxObject* box, uint8_t* out) {
    const GridRecord* grid = gw_record(box);
    if (grid == nullptr) return 0;
    gw_settings_to_item(grid, out);
    return GRID_ITEM_LENGTH;
}

long tail_size(BoxObject* box) {
    const GridRecord* grid = gw_record(box);
    return grid != nullptr ? 2 + 2L * grid->column_count : 0;
}

int tail_write(KvFile* file, BoxObject* box) {
    const GridRecord* grid = gw_record(box);
    if (grid == nullptr) return 0;
    std::vector<uint8_t> bytes;
    be_append_u16(bytes, static_cast<unsigned>(grid->column_count));
    for (int i = 0; i < grid->column_count; ++i)
        be_append_u16(bytes, static_cast<unsigned>(grid->columns[i].field->elements[0].field_number - 1));
    const long n = static_cast<long>(bytes.size());
    return kv_file_write(file, bytes.data(), n) == n ? 0 : -1;
}

long tail_read(ScreenRecord* screen, BoxObject* box, const uint8_t* bytes, long length) {
    if (gw_grid_new(box) != 0) return kGridfileNoMemory;
    if (length < 2) return 0;
    const long count = (bytes[0] << 8) | bytes[1];
    if (2 + 2 * count > length) return kGridfileBadData;
    GridRecord* grid = gw_record(box);
    long result = 2 + 2 * count;
    gw_sync_building(true);
    for (long i = 0; i < count && result > 0; ++i) {
        const int number = ((bytes[2 + 2 * i] << 8) | bytes[3 + 2 * i]) + 1;
        FieldRecord* field = scr_field_of(screen, number);
        if (field == nullptr || gw_field_grid(field) != nullptr || gw_field_join(grid, field, 0) != 0)
            result = kGridfileBadData;
    }
    gw_sync_building(false);
    return result;
}

const ScrBoxPart kGridPart = {gridfile_write_item, tail_size, tail_write, tail_read};

// ---- Widget hooks ----------------------------------------------------------------------

int hook_copy(BoxObject* to, BoxObject* from) { return gw_grid_copy(gw_record(from), to); }

void hook_move(BoxObject* box) { gw_columns_reposition(gw_record(box)); }

int hook_resize(BoxObject* box, int top, int left, int bottom, int right) {
    GridRecord* grid = gw_record(box);
    if (grid == nullptr) return -1;
    int first = 0;
    gw_data_origin(grid, &first, nullptr);
    const int rows = bottom - (first - box->top + top);
    return gw_grid_resize(grid, rows, right - left - 1);
}

// The box goes. When it is its screen's current grid, its row exit and grid
// exit run first, with that screen current for the call, and the screen lets
// go of it. Then every column field leaves it (looked up through the
// memberships, the grid's own arrays may already be released).
void hook_delete(BoxObject* box) {
    ScreenRecord* screen = box->header.owner;
    GridRecord* grid = gw_record(box);
    if (screen != nullptr && grid != nullptr && screen->current_grid == grid) {
        ScrCurrentScope current(screen);
        grid_row_exit(K_OTHER, 0);
        grid_exit(K_OTHER, 0);
        screen->current_grid = nullptr;
        screen->grid_row = 0;
    }
    if (screen != nullptr && screen->elements != nullptr) {
        for (int n = 1; n <= screen->element_count; ++n) {
            FieldRecord* field = scr_field_of(screen, n);
            if (field == nullptr || field->elements[0].field_number != n) continue;
            if ((field->widget_flags & WIDGET_GRID_COLUMN) == 0) continue;
            auto* member = reinterpret_cast<GridMembership*>(ext_find(field->header.ext, EXT_GRID_MEMBER));
            if (member != nullptr && member->grid == box) gw_field_join(nullptr, field, 0);
        }
    }
    gw_grid_release(gw_record(box));
}

void hook_layout(FieldRecord* column) { gw_field_grid_relayout(column); }

int window_grid_entry(ElementRecord*, int reason) { return grid_entry(reason, 0); }
int window_grid_row_entry(ElementRecord*, int reason) { return grid_row_entry(reason, 0); }

bool row_highlight(FieldRecord* field) {
    const GridRecord* grid = gw_field_grid(field);
    return grid != nullptr && grid->stripe_current_row != 0;
}

}  // namespace

void gw_draw_hooks_install();

void gw_hooks_install() {
    scr_box_part_set(BOX_GRID, &kGridPart);
    ScrWidgetHooks& widgets = scr_widget_hooks();
    widgets.grid_copy = hook_copy;
    widgets.grid_move = hook_move;
    widgets.grid_resize = hook_resize;
    widgets.grid_delete = hook_delete;
    widgets.grid_layout = hook_layout;
    widgets.grid_cell_start = [](const ElementRecord* element) { return gw_cell_column_to_screen(element, 0); };
    ScrWindowHooks& windows = scr_window_hooks();
    windows.grid_entry = window_grid_entry;
    windows.grid_row_entry = window_grid_row_entry;
    scr_display_hooks().grid_row_highlight = row_highlight;
    gw_draw_hooks_install();
}
