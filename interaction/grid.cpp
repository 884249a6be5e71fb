// The grid model: the record, columns joining and leaving, layout, size and
// the current row; see grid.h.
#include "interaction/grid.h"

#include <algorithm>
#include <cstring>

#include "foundation/alloc.h"
#include "interaction/dirty.h"
#include "interaction/grid_sync.h"
#include "interaction/scrollarray.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"
#include "sm_display.h"

namespace {

constexpr int kCapacityStep = 10;
// Keeps the row-number strip at five cells at most. The largest limited maximum, 32766, just fits,
// and a larger value for an unlimited grid does not widen the strip further.
constexpr int kRowNumberDigitsMax = 5;
constexpr uint32_t kBoxHidden = 0x8000;
constexpr int kSingleLineText = 2;


// Box edges are inclusive, hence the + 1: top 3 and bottom 7 make a height of 5.
int box_height(const BoxObject* box) { return box->bottom - box->top + 1; }
int box_width(const BoxObject* box) { return box->right - box->left + 1; }

// Counts decimal digits by dividing: 250 becomes 25, then 2, which gives 3. Zero and negative
// values give 1.
int grid_digits_of(long value) {
    int digits = 1;
    while (value >= 10 && digits < kRowNumberDigitsMax) {
        value /= 10;
        ++digits;
    }
    return digits;
}

void release_on_destroy(ObjEvent*, void* datum) {
    auto* grid = static_cast<GridRecord*>(datum);
    // The watch is firing right now, so the pointer is cleared first. gw_grid_release would
    // otherwise call obj_watch_remove on it in the middle of its own callback.
    grid->watch = nullptr;
    gw_grid_release(grid);
}

// The maps hold one entry per character of the visible width.
bool maps_alloc(GridRecord* grid) {
    // The old contents are dropped, not copied, so grid->width must be set before the call and
    // gw_layout must run after it to refill the maps. A width of 0 still gets one entry.
    sm_ffree(grid->column_map);
    sm_ffree(grid->offset_map);
    grid->column_map = grid->offset_map = nullptr;
    const size_t n = static_cast<size_t>(std::max(grid->width, 1));
    grid->column_map = static_cast<int16_t*>(mem_zalloc(n * sizeof(int16_t)));
    grid->offset_map = static_cast<int16_t*>(mem_zalloc(n * sizeof(int16_t)));
    return grid->column_map != nullptr && grid->offset_map != nullptr;
}

// Makes room for one more column: the arrays grow by 10 entries.
bool columns_reserve(GridRecord* grid) {
    if (grid->column_count < grid->capacity) return true;
    const int capacity = grid->capacity + kCapacityStep;
    auto* columns = static_cast<GridColumn*>(mem_zalloc(sizeof(GridColumn) * static_cast<size_t>(capacity)));
    auto* order = static_cast<FieldRecord**>(mem_zalloc(sizeof(FieldRecord*) * static_cast<size_t>(capacity)));
    // Both new arrays must exist before either old one is freed. On failure the grid keeps its
    // columns, order and capacity unchanged.
    if (columns == nullptr || order == nullptr) {
        sm_ffree(columns);
        sm_ffree(order);
        return false;
    }
    // On the first growth the old pointers are null, and memcpy must not be given them. The
    // display order never has more entries than there are columns, so one capacity serves both
    // arrays.
    if (grid->column_count > 0) {
        std::memcpy(columns, grid->columns, sizeof(GridColumn) * static_cast<size_t>(grid->column_count));
        std::memcpy(order, grid->display_order, sizeof(FieldRecord*) * static_cast<size_t>(grid->displayed_count));
    }
    sm_ffree(grid->columns);
    sm_ffree(grid->display_order);
    grid->columns = columns;
    grid->display_order = order;
    grid->capacity = capacity;
    return true;
}

// Sets the cells taken by row titles, without the separating cell: a maximum of 100 with row
// numbers gives 3. In first-column mode a grid without columns gets 0, as there is no field to
// measure.
void row_title_width_update(GridRecord* grid) {
    if (grid->row_titles == GRID_ROW_NUMBERS) {
        grid->row_title_width = grid_digits_of(grid->maximum);
    } else if (grid->row_titles == GRID_ROW_FIRST_COLUMN && grid->column_count > 0) {
        grid->row_title_width = grid->columns[0].field->length;
    } else {
        grid->row_title_width = 0;
    }
}

GridRecord* grid_record_new(BoxObject* box) {
    auto* grid = reinterpret_cast<GridRecord*>(ext_new(EXT_GRID, sizeof(GridRecord)));
    if (grid == nullptr) return nullptr;
    grid->grid = box;
    // Rows count from 1, like occurrences.
    grid->current_row = 1;
    if (ext_attach(&box->header.ext, &grid->ext) == nullptr) {
        sm_ffree(grid);
        return nullptr;
    }
    grid->watch = obj_watch_add(box, release_on_destroy, grid);
    if (grid->watch == nullptr) {
        // Once attached, the record belongs to the box's extension chain. It has to be taken off
        // through ext_detach, as a plain free would leave the chain pointing at released memory.
        ext_detach(&box->header.ext, EXT_GRID, 1);
        return nullptr;
    }
    return grid;
}

// An out-of-range mode falls back to 0, not to the nearest valid one: 3 with a highest of 2 gives
// 0.
int clamp_mode(int value, int highest) { return value >= 0 && value <= highest ? value : 0; }

}  // namespace

// ---- The record ------------------------------------------------------------------------

GridRecord* gw_record(const BoxObject* box) {
    // A box with the flag but no record also gives null, which is how gw_grid_new tells that the
    // record still has to be made.
    if (box == nullptr || (box->flags & BOX_GRID) == 0) return nullptr;
    return reinterpret_cast<GridRecord*>(ext_find(box->header.ext, EXT_GRID));
}

// The pointer d is past the item's two header bytes, so its indexes match those in
// gw_settings_to_item. Both functions must change together. Byte 13 is not read.
void gw_settings_from_item(GridRecord* grid, const uint8_t* d) {
    grid->rows = std::max<int>(d[0], 1);
    grid->width = std::max<int>(d[1], 1);
    grid->hscroll_bar = d[2];
    // The maximum is stored high byte first: 1 and 44 give 256 + 44 = 300. A stored 0 becomes 1,
    // and 32767 or more stands for no limit.
    const int maximum = (d[3] << 8) | d[4];
    grid->maximum = maximum > 32766 ? GRID_UNLIMITED : std::max(maximum, 1);
    grid->step = d[5];
    grid->vscroll_bar = d[6];
    grid->circular = d[7];
    grid->focus_protection = d[8];
    grid->no_validation = d[9];
    grid->column_move_resize = d[10];
    grid->row_separators = d[11];
    grid->column_separators = d[12];
    grid->row_titles = clamp_mode(d[14], GRID_ROW_FIRST_COLUMN);
    grid->column_titles = clamp_mode(d[15], GRID_TITLES_TEXTS);
    grid->onscreen_columns = d[16];
    grid->frozen_columns = d[17];
    grid->stripe_current_row = d[18];
}

void gw_settings_to_item(const GridRecord* grid, uint8_t* out) {
    // Clears the bytes that are not assigned below, such as d[13], so that the item has no stray
    // contents.
    std::memset(out, 0, GRID_ITEM_LENGTH);
    // Each setting has one byte, so values are limited to 0 to 255. A width of 300 is written as
    // 255.
    auto byte = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    out[0] = GRID_ITEM_LENGTH;
    out[1] = 93;
    uint8_t* d = out + 2;
    d[0] = byte(grid->rows);
    d[1] = byte(grid->width);
    d[2] = byte(grid->hscroll_bar);
    // A maximum above 32766 is written as 32767, which gw_settings_from_item turns back into
    // GRID_UNLIMITED.
    const int32_t maximum = std::min(grid->maximum, 32767);
    d[3] = static_cast<uint8_t>(maximum >> 8);
    d[4] = static_cast<uint8_t>(maximum & 0xFF);
    d[5] = byte(grid->step);
    d[6] = byte(grid->vscroll_bar);
    d[7] = byte(grid->circular);
    d[8] = byte(grid->focus_protection);
    d[9] = byte(grid->no_validation);
    d[10] = byte(grid->column_move_resize);
    d[11] = byte(grid->row_separators);
    d[12] = byte(grid->column_separators);
    d[14] = byte(grid->row_titles);
    d[15] = byte(grid->column_titles);
    d[16] = byte(grid->onscreen_columns);
    d[17] = byte(grid->frozen_columns);
    d[18] = byte(grid->stripe_current_row);
}

// Gives a box its grid record, from the stored item if there is one, else from the box size. The
// box must already carry BOX_GRID, since gw_record looks for it. A second call on a box with a
// record changes nothing and returns 0.
int gw_grid_new(BoxObject* box) {
    if (box == nullptr) return -1;
    if (gw_record(box) != nullptr) return 0;
    GridRecord* grid = grid_record_new(box);
    if (grid == nullptr) return -1;
    int length = 0;
    const uint8_t* item = edit_get(box->header.ext, 93, &length);
    if (item != nullptr && length >= GRID_ITEM_LENGTH - 2 - 5) {
        // The settings are copied out before edit_put changes the chain that the item pointer came
        // from.
        gw_settings_from_item(grid, item);
        edit_put(&box->header.ext, 93, nullptr, 0);
    } else {
        // The border takes one cell on each side: a box 10 high and 22 wide starts with 8 rows, a
        // width of 20 and a step of 7. The lower limit of 1 covers boxes too small for any
        // content.
        grid->rows = std::max(box_height(box) - 2, 1);
        grid->width = std::max(box_width(box) - 2, 1);
        grid->maximum = GRID_DEFAULT_MAXIMUM;
        grid->step = grid->rows > 1 ? grid->rows - 1 : 1;
        grid->hscroll_bar = 1;
        grid->vscroll_bar = 1;
    }
    if (!maps_alloc(grid)) {
        gw_grid_release(grid);
        return -1;
    }
    gw_layout(grid);
    return 0;
}

// Copies the settings only. Columns, scroll offset and current row stay those of the target, and
// the target's own record is made if it has none.
int gw_grid_copy(GridRecord* source, BoxObject* new_grid) {
    if (source == nullptr || new_grid == nullptr) return -1;
    GridRecord* grid = gw_record(new_grid);
    if (grid == nullptr) {
        grid = grid_record_new(new_grid);
        if (grid == nullptr) return -1;
        // No source width should equal -1, so the comparison further down sees a change and
        // allocates the maps of the new record.
        grid->width = -1;
    }
    // Must be read before the source width overwrites it, as it decides whether the maps still
    // have the right size.
    const int32_t old_width = grid->width;
    grid->rows = source->rows;
    grid->width = source->width;
    grid->hscroll_bar = source->hscroll_bar;
    grid->vscroll_bar = source->vscroll_bar;
    grid->maximum = source->maximum;
    grid->step = source->step;
    grid->circular = source->circular;
    grid->focus_protection = source->focus_protection;
    grid->no_validation = source->no_validation;
    grid->row_separators = source->row_separators;
    grid->column_separators = source->column_separators;
    grid->column_move_resize = source->column_move_resize;
    grid->row_titles = source->row_titles;
    grid->column_titles = source->column_titles;
    grid->frozen_columns = source->frozen_columns;
    grid->stripe_current_row = source->stripe_current_row;
    grid->row_title_width = source->row_title_width;
    grid->onscreen_columns = source->onscreen_columns;
    if (old_width != grid->width || grid->column_map == nullptr) {
        if (!maps_alloc(grid)) return -1;
        gw_layout(grid);
    }
    return 0;
}

// Frees the arrays but not the record itself, which stays on the box's extension chain. Pointers
// and counts are cleared, so a second call does no harm and columns_reserve would start again from
// a capacity of 0. The fields' memberships are not touched.
void gw_grid_release(GridRecord* grid) {
    if (grid == nullptr) return;
    sm_ffree(grid->columns);
    sm_ffree(grid->display_order);
    sm_ffree(grid->column_map);
    sm_ffree(grid->offset_map);
    grid->columns = nullptr;
    grid->display_order = nullptr;
    grid->column_map = grid->offset_map = nullptr;
    grid->capacity = grid->column_count = grid->displayed_count = 0;
    grid->width = 0;
    if (grid->watch != nullptr) {
        obj_watch_remove(grid->watch);
        grid->watch = nullptr;
    }
}

// ---- Members --------------------------------------------------------------------------

GridRecord* gw_field_grid(const FieldRecord* field) {
    if (field == nullptr || (field->widget_flags & WIDGET_GRID_COLUMN) == 0) return nullptr;
    // The membership names the box, not the record, so the record is looked up afresh on each
    // call. Both the widget flag and the membership are needed for a field to count as a column.
    auto* member = reinterpret_cast<GridMembership*>(ext_find(field->header.ext, EXT_GRID_MEMBER));
    return member != nullptr ? gw_record(member->grid) : nullptr;
}

// Counts from 1 in member order, hidden columns included; 0 means the field is in no grid. Compare
// gw_column_display_pos, which counts only what is shown.
int gw_column_number(const FieldRecord* field) {
    const GridRecord* grid = gw_field_grid(field);
    if (grid == nullptr) return 0;
    for (int i = 0; i < grid->column_count; ++i)
        if (grid->columns[i].field == field) return i + 1;
    return 0;
}

namespace {

// Index in the display order where the data columns begin (after the
// row-title column of mode 2).
int first_data_display_index(const GridRecord* grid) {
    return grid->row_titles == GRID_ROW_FIRST_COLUMN && grid->displayed_count > 0 ? 1 : 0;
}

}  // namespace

// Counts from 1 among the shown data columns. A hidden column is not in the display order, and the
// row-title column lies before the first data index, so both give -1.
int gw_column_display_pos(const FieldRecord* field) {
    const GridRecord* grid = gw_field_grid(field);
    if (grid == nullptr) return -1;
    const int first = first_data_display_index(grid);
    for (int i = first; i < grid->displayed_count; ++i)
        if (grid->display_order[i] == field) return i - first + 1;
    return -1;
}

FieldRecord* gw_column_field(const GridRecord* grid, int n) {
    if (grid == nullptr || n < 1 || n > grid->column_count) return nullptr;
    return grid->columns[n - 1].field;
}

FieldRecord* gw_display_column_field(const GridRecord* grid, int n) {
    if (grid == nullptr || n < 1) return nullptr;
    // With the first column as row titles the data starts at index 1, so n = 1 reads
    // display_order[1]; otherwise it reads display_order[0].
    const int index = first_data_display_index(grid) + n - 1;
    return index < grid->displayed_count ? grid->display_order[index] : nullptr;
}

int gw_column_count(const GridRecord* grid) { return grid != nullptr ? grid->column_count : 0; }

int gw_display_column_count(const GridRecord* grid) {
    return grid != nullptr ? grid->displayed_count - first_data_display_index(grid) : 0;
}

int gw_grid_rows(const GridRecord* grid) { return grid != nullptr ? grid->rows : 0; }
int gw_column_titles(const GridRecord* grid) { return grid != nullptr ? grid->column_titles : 0; }

// The first column answers for the whole grid, from its scrolling array or, without one, from its
// number of elements. The other columns are not consulted.
int gw_grid_occurrences(const GridRecord* grid) {
    if (grid == nullptr || grid->column_count == 0) return 0;
    const FieldRecord* first = grid->columns[0].field;
    return first->scroll != nullptr ? first->scroll->occurrences : first->element_count;
}

// Calls fn with the field, its number from 1 and data; the first nonzero answer ends the walk and
// is returned. The callback must not remove columns: the later ones move down one place and the
// walk would skip the next.
int gw_columns_walk(GridRecord* grid, int (*fn)(FieldRecord*, int, void*), void* data) {
    if (grid == nullptr || fn == nullptr) return 0;
    for (int i = 0; i < grid->column_count; ++i) {
        if (const int answer = fn(grid->columns[i].field, i + 1, data); answer != 0) return answer;
    }
    return 0;
}

bool gw_kind_can_be_column(int widget_type) {
    return widget_type == WT_DYNAMIC_LABEL || widget_type == kSingleLineText || widget_type == WT_LIST_BOX;
}

void gw_data_origin(const GridRecord* grid, int* line, int* column) {
    const BoxObject* box = grid->grid;
    int first = box->top + 1;
    if (grid->column_titles != 0) first += grid->row_separators != 0 ? 2 : 1;
    if (line != nullptr) *line = first;
    if (column != nullptr) *column = box->left + 1;
}

// Takes the field out of the grid's arrays only. The membership remains, so the caller has to drop
// it. The layout must run again because the display order still holds the field's pointer.
void gw_column_remove(GridRecord* grid, FieldRecord* field) {
    if (grid == nullptr) return;
    int at = -1;
    for (int i = 0; i < grid->column_count; ++i)
        if (grid->columns[i].field == field) at = i;
    if (at < 0) return;
    for (int i = at; i + 1 < grid->column_count; ++i) grid->columns[i] = grid->columns[i + 1];
    --grid->column_count;
    grid->thumb = 0;
    gw_layout(grid);
}

namespace {

void membership_drop(FieldRecord* field) { ext_detach_widget(field, EXT_GRID_MEMBER, 1); }

// The field no longer in any grid: it must still fit the screen.
void column_leaves(FieldRecord* field) {
    membership_drop(field);
    gw_sync_column_leaves(field);
    const ScreenRecord* screen = field->header.owner;
    if (screen == nullptr || field->elements == nullptr) return;
    const int width = screen->columns;
    const int column = field->elements[0].column;
    if (field->length > width) {
        ShiftRecord* shift = gw_shift_record(field);
        if (shift == nullptr) return;
        // The full length has to be saved before FD_LENG shortens the field. On an 80-column
        // screen a field of 100 then shows 80 cells and shifts over its 100, one at a time.
        shift->length = field->length;
        shift->increment = 1;
        fld_fset_rec(field, FD_LENG, width);
        // Column 0 is the only place where a field as wide as the screen fits.
        fld_fset_rec(field, FD_COLM, 0);
    } else if (column + field->length > width) {
        // Moves the field left just far enough: length 20 at column 70 on an 80-column screen goes
        // to column 60.
        fld_fset_rec(field, FD_COLM, width - field->length);
    }
}

}  // namespace

// Unlike gw_field_join with a null grid, this neither calls the sync code nor fits the field back
// onto the screen.
void gw_column_drop(FieldRecord* field) {
    GridRecord* grid = gw_field_grid(field);
    if (grid == nullptr) return;
    gw_column_remove(grid, field);
    membership_drop(field);
}

// Returns the field's shift record and makes one if needed. Null means that it could not be
// allocated or attached; a record that was not attached is freed here, as nothing else owns it.
ShiftRecord* gw_shift_record(FieldRecord* field) {
    auto* shift = reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
    if (shift != nullptr) return shift;
    shift = reinterpret_cast<ShiftRecord*>(ext_new(EXT_SHIFT, sizeof(ShiftRecord)));
    if (shift == nullptr || ext_attach_widget(field, &shift->ext) == nullptr) {
        sm_ffree(shift);
        return nullptr;
    }
    return shift;
}

namespace {

// A member taken from its place in the grid's member order and put back at
// member position (as gw_field_join counts it); its membership, group and
// place on the screen stay as they are, so nothing can fail half way.
void column_reorder(GridRecord* grid, FieldRecord* field, int position) {
    int from = -1;
    for (int i = 0; i < grid->column_count; ++i)
        if (grid->columns[i].field == field) from = i;
    if (from < 0) return;
    // A copy is needed because closing the gap overwrites this entry.
    const GridColumn moving = grid->columns[from];
    for (int i = from; i + 1 < grid->column_count; ++i) grid->columns[i] = grid->columns[i + 1];
    const int rest = grid->column_count - 1;
    // The position counts the columns that are left once the moving one is out. Moving A to 3 in A
    // B C D leaves B C D and gives B C A D. A position of 0 or beyond the rest puts it last.
    const int at = position >= 1 && position <= rest ? position - 1 : rest;
    for (int i = rest; i > at; --i) grid->columns[i] = grid->columns[i - 1];
    grid->columns[at] = moving;
    grid->thumb = 0;
    gw_layout(grid);
}

}  // namespace

// Puts a field into a grid, moves it within its grid, or takes it out when grid is null. The
// position counts from 1 in member order; 0 or one past the end appends. Returns 0 on success and
// -1 on refusal or failure.
int gw_field_join(GridRecord* grid, FieldRecord* field, int position) {
    if (field == nullptr) return -1;
    gw_control_notify(PI_CTL_ARRAY_CHANGED, 1, field);
    if (GridRecord* old = gw_field_grid(field); old != nullptr && old == grid) {
        column_reorder(grid, field, position);
        return 0;
    }
    // The checks and the move to the grid's data origin come before the field
    // leaves a grid it is in, so that a refusal leaves it where it was.
    if (grid != nullptr) {
        // A grid can take only fields of its own screen.
        if (field->header.owner != grid->grid->header.owner) return -1;
        int line = 0;
        int column = 0;
        gw_data_origin(grid, &line, &column);
        if (fld_fset_rec(field, FD_LINE, line) != 0 || fld_fset_rec(field, FD_COLM, column) != 0) return -1;
    }
    if (GridRecord* old = gw_field_grid(field); old != nullptr) {
        // Closes the gap in the old grid while its record is still at hand. With no new grid,
        // column_leaves drops the membership and fits the field to the screen.
        gw_column_remove(old, field);
        if (grid == nullptr) {
            column_leaves(field);
            return 0;
        }
        // gw_field_grid finds the grid through this one extension, so the old membership must go
        // before the new one is attached.
        membership_drop(field);
    } else if (grid == nullptr) {
        // The field may still have a membership although gw_field_grid found no grid, for example
        // when the column flag is not set. It is cleared here.
        membership_drop(field);
        return 0;
    }
    // From here on a failure returns -1 with the field already out of its former grid.
    if (gw_sync_column_joins(grid, field) != 0) return -1;

    auto* member = reinterpret_cast<GridMembership*>(ext_new(EXT_GRID_MEMBER, sizeof(GridMembership)));
    if (member == nullptr) return -1;
    member->grid = grid->grid;
    if (ext_attach_widget(field, &member->ext) == nullptr || !columns_reserve(grid)) {
        ext_detach_widget(field, EXT_GRID_MEMBER, 1);
        return -1;
    }
    // With three columns, position 2 gives index 1, and the second and third columns move up one
    // place.
    const int at = position >= 1 && position <= grid->column_count ? position - 1 : grid->column_count;
    for (int i = grid->column_count; i > at; --i) grid->columns[i] = grid->columns[i - 1];
    // Start and width are placeholders until gw_layout works them out below.
    grid->columns[at] = GridColumn{field, 0, 0};
    ++grid->column_count;

    if (ScrollArray* array = field->scroll; array != nullptr) {
        // A column does not keep its own scroll bar or circular setting: the bar mode is cleared
        // and circular scrolling follows the grid.
        array->flags &= static_cast<uint8_t>(~(SCRL_BAR_MODE | SCRL_CIRCULAR));
        if (grid->circular != 0) array->flags |= SCRL_CIRCULAR;
    }
    grid->thumb = 0;
    gw_layout(grid);
    // A grid on a tab card takes its columns onto the card.
    if (TabCardExt* card = tab_object_card(&grid->grid->header); card != nullptr)
        tab_widget_attach(nullptr, nullptr, card, &field->header);
    return 0;
}

// Turns a place among the shown columns into a member position, which also counts hidden ones.
// With A, a hidden B and C, display place 2 is C and becomes position 3. A place past the last
// shown column leaves 0, so the field is appended.
int gw_field_join_display(GridRecord* grid, FieldRecord* field, int n) {
    int position = 0;
    if (grid != nullptr && n >= 1) {
        const FieldRecord* at = gw_display_column_field(grid, n);
        for (int i = 0; at != nullptr && i < grid->column_count; ++i)
            if (grid->columns[i].field == at) position = i + 1;
    }
    const int result = gw_field_join(grid, field, position);
    // The join can change the field's line and column, and the screen's element table is sorted by
    // these. It runs whatever the result, since a failed join may have moved the field already.
    if (field != nullptr && field->header.owner != nullptr) scr_fixup_structure(field->header.owner);
    return result;
}

// ---- Layout ------------------------------------------------------------------------------

void gw_layout(GridRecord* grid) {
    if (grid == nullptr) return;
    row_title_width_update(grid);
    int position = grid->row_titles == GRID_ROW_NUMBERS ? grid->row_title_width + 1 : 0;
    grid->displayed_count = 0;
    int first = 0;
    if (grid->row_titles == GRID_ROW_FIRST_COLUMN && grid->column_count > 0) {
        GridColumn& c = grid->columns[0];
        c.start = position;
        c.width = c.field->length;
        grid->display_order[grid->displayed_count++] = c.field;
        position += c.width + 1;
        first = 1;
    }
    int frozen = 0;
    // Without frozen columns the fixed part is just the row titles. Otherwise -1 marks that the
    // last frozen column has not been reached yet.
    int fixed = grid->frozen_columns <= 0 ? position : -1;
    for (int i = first; i < grid->column_count; ++i) {
        GridColumn& c = grid->columns[i];
        if (gw_column_hidden(c.field)) {
            // A hidden column gets no cells and no place in the display order, and it does not use
            // up one of the frozen columns.
            c.start = c.width = 0;
            continue;
        }
        c.start = position;
        c.width = c.field->length;
        grid->display_order[grid->displayed_count++] = c.field;
        position += c.width + 1;
        if (++frozen == grid->frozen_columns) fixed = position;
    }
    // Fewer columns are shown than are to be frozen, so all of them are fixed.
    if (fixed < 0) fixed = position;
    grid->fixed_width = fixed;
    grid->scroll_width = grid->width - fixed;
    grid->total_width = position;
    if (position <= grid->width) {
        grid->max_offset = 0;
    } else {
        // This much offset brings the right end into view. If the last column is narrower than the
        // scrolling part, the limit is raised so that it can move to that part's left edge.
        // Columns of 10, 10, 10 and 5 in a width of 25 total 39: the limit goes from 14 to 33, the
        // last column's start.
        grid->max_offset = position - grid->width;
        if (grid->displayed_count > 0) {
            const FieldRecord* last = grid->display_order[grid->displayed_count - 1];
            const int last_width = last->length;
            if (last_width + 1 < grid->scroll_width)
                grid->max_offset = std::max(position - last_width - 1 - fixed, 0);
        }
    }
    // Removing or narrowing columns can lower the limit below the present offset, so it is
    // corrected before the cell maps are built.
    grid->offset = std::clamp(grid->offset, 0, grid->max_offset);
    gw_cell_maps(grid);
}

void gw_field_grid_relayout(FieldRecord* field) { gw_layout(gw_field_grid(field)); }

void gw_grid_far_corner(const GridRecord* grid, int* line, int* column) {
    int first = 0;
    gw_data_origin(grid, &first, nullptr);
    if (line != nullptr) *line = first + grid->rows;
    if (column != nullptr) *column = grid->grid->left + grid->width + 1;
}

void gw_grid_inner_size(const GridRecord* grid, int* rows, int* width) {
    const BoxObject* box = grid->grid;
    int first = 0;
    gw_data_origin(grid, &first, nullptr);
    if (rows != nullptr) *rows = std::max(box->bottom - first, 1);
    if (width != nullptr) *width = std::max(box_width(box) - 2, 1);
}

int gw_grid_row_capacity(const GridRecord* grid) {
    int first = 0;
    gw_data_origin(grid, &first, nullptr);
    const ScreenRecord* screen = grid->grid->header.owner;
    const int lines = xi_control_hook() != nullptr ? 255 : (screen != nullptr ? screen->lines - 1 : 0);
    return lines - first;
}

void gw_grid_box_mark(const GridRecord* grid) {
    const BoxObject* box = grid->grid;
    ScreenRecord* screen = box->header.owner;
    if (screen == nullptr) return;
    for (int line = box->top; line <= box->bottom; ++line) dsp_mark_dirty_span(screen, line, box->left, box_width(box));
}

int gw_grid_resize(GridRecord* grid, int rows, int width) {
    if (grid == nullptr || rows <= 0 || width <= 0) return -1;
    if (rows != grid->rows) {
        if (grid->column_count > 0) {
            // With columns present the row count goes through the sync code. If that refuses, the
            // width and the box are still unchanged.
            if (gw_sync_rows_set(grid, rows) != 0) return -1;
        } else {
            gw_grid_box_mark(grid);
            gw_grid_rows_take(grid, rows);
        }
    }
    // The old area is marked before the box edges move and the new area afterwards, so that cells
    // left behind by a shrinking grid are redrawn too.
    gw_grid_box_mark(grid);
    grid->thumb = 0;
    const bool width_changed = width != grid->width;
    grid->width = width;
    // The maps have one entry per cell of width, so they must be resized before gw_layout fills
    // them.
    if (!maps_alloc(grid)) return -1;
    gw_layout(grid);
    int bottom = 0;
    int right = 0;
    gw_grid_far_corner(grid, &bottom, &right);
    grid->grid->right = static_cast<uint8_t>(std::clamp(right, 0, 255));
    grid->grid->bottom = static_cast<uint8_t>(std::clamp(bottom, 0, 255));
    gw_grid_box_mark(grid);
    if (width_changed) gw_control_notify_grid(55, grid);
    return 0;
}

// Brings the columns back to the data origin after it has moved, for instance when titles or row
// separators are switched. The element table is put in order once at the end, not after each
// field.
void gw_columns_reposition(GridRecord* grid) {
    if (grid == nullptr) return;
    int line = 0;
    int column = 0;
    gw_data_origin(grid, &line, &column);
    for (int i = 0; i < grid->column_count; ++i) {
        fld_fset_rec(grid->columns[i].field, FD_LINE, line);
        fld_fset_rec(grid->columns[i].field, FD_COLM, column);
    }
    if (ScreenRecord* screen = grid->grid->header.owner; screen != nullptr) scr_fixup_structure(screen);
}

// ---- Current row ----------------------------------------------------------------------

namespace {

void row_mark(GridRecord* grid, FieldRecord* field, int row) {
    if (grid->stripe_current_row == 0 || field == nullptr || field->scroll == nullptr) return;
    // Turns an occurrence into a shown line: with 11 shown first, row 13 is index 2. A row
    // scrolled out of view has no stripe to redraw.
    const int index = row - field->scroll->first_shown;
    if (index < 0 || index >= field->element_count) return;
    ScreenRecord* screen = grid->grid->header.owner;
    int line = 0;
    int column = 0;
    gw_data_origin(grid, &line, &column);
    if (screen != nullptr) dsp_mark_dirty_span(screen, line + index, column, grid->width);
}

void row_take(GridRecord* grid, FieldRecord* field, int row) {
    if (grid->current_row == row) return;
    // The old row is marked to lose its stripe and the new one to gain it, so the two calls must
    // stand on either side of the assignment.
    row_mark(grid, field, grid->current_row);
    grid->current_row = row;
    row_mark(grid, field, row);
}

}  // namespace

// Also moves the current row of the other grids in the same sync group on this screen. They are
// set through row_take, as calling this function for each would start the walk over the boxes
// again.
void gw_current_row_set(GridRecord* grid, FieldRecord* field, int row) {
    if (grid == nullptr || grid->current_row == row) return;
    row_take(grid, field, row);
    const SyncGroup* group = gw_grid_sync_group(grid);
    ScreenRecord* screen = grid->grid->header.owner;
    if (group == nullptr || screen == nullptr) return;
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        GridRecord* other = gw_record(box);
        if (other == nullptr || other == grid || gw_grid_sync_group(other) != group) continue;
        row_take(other, other->columns[0].field, row);
    }
}

void gw_current_row_follow(ElementRecord* element) {
    if (element == nullptr) return;
    GridRecord* grid = gw_field_grid(element->field);
    if (grid == nullptr) return;
    const ScrollArray* array = element->field->scroll;
    const int index = static_cast<int>(element - element->field->elements);
    // The third element of an array showing from occurrence 11 is row 13; without a scrolling
    // array it is row 3.
    const int row = array != nullptr ? array->first_shown + index : index + 1;
    gw_current_row_set(grid, element->field, row);
}

// Keeps the current row on the same data when n rows are inserted, or removed with n negative, at
// position. From row 8 with position 5, n = 2 gives 10, while n = -6 gives 2, raised to 5. Rows
// before the position are unaffected.
void gw_rows_moved(ScrollArray* array, int position, int n) {
    if (array == nullptr) return;
    ScrollArray* a = array;
    do {
        if (GridRecord* grid = gw_field_grid(a->field); grid != nullptr) {
            if (grid->current_row >= position) grid->current_row = std::max(grid->current_row + n, position);
            return;
        }
        // The array itself may not belong to a column, so the ring of linked arrays is followed
        // until one does. Only the first grid found is adjusted.
        a = a->ring_next;
    } while (a != nullptr && a != array);
}

// ---- Tests on columns -----------------------------------------------------------------

bool gw_column_cannot_focus(const FieldRecord* field) {
    const GridRecord* grid = gw_field_grid(field);
    if (grid == nullptr) return false;
    return grid->focus_protection != 0 ||
           (grid->row_titles == GRID_ROW_FIRST_COLUMN && grid->column_count > 0 && grid->columns[0].field == field);
}

bool gw_grid_hidden(const FieldRecord* field) {
    const GridRecord* grid = gw_field_grid(field);
    if (grid == nullptr) return false;
    if ((grid->grid->flags & kBoxHidden) != 0) return true;
    // Without an installed hook the grid counts as not being on a hidden card.
    const ScrWidgetHooks& h = scr_widget_hooks();
    return h.on_hidden_card != nullptr && h.on_hidden_card(const_cast<ScreenObject*>(&grid->grid->header));
}

bool gw_column_hidden(const FieldRecord* field) {
    // The flags are compared by size, not masked, so every value from WIDGET_INACTIVE up counts as
    // hidden. Edit mode shows all columns, so the same grid can have a different layout there.
    return field != nullptr && field->widget_flags >= WIDGET_INACTIVE && !scr_in_edit_mode(field->header.owner);
}

bool gw_grid_has_cursor(const GridRecord* grid) {
    if (grid == nullptr) return false;
    const ScreenRecord* screen = grid->grid->header.owner;
    if (screen == nullptr || screen->current_element == nullptr) return false;
    const FieldRecord* field = screen->current_element->field;
    // A current element in a hidden column does not count as having the cursor.
    return gw_field_grid(field) == grid && !gw_column_hidden(field);
}

// Columns of one grid share a line and column, so position cannot order them; the member order
// does. The result is negative when a comes first, and 0 when the elements are not in different
// columns of the same grid.
int gw_element_order(const ElementRecord* a, const ElementRecord* b) {
    if (a == nullptr || b == nullptr || a->field == b->field) return 0;
    const GridRecord* grid = gw_field_grid(a->field);
    if (grid == nullptr || gw_field_grid(b->field) != grid) return 0;
    return gw_column_number(a->field) - gw_column_number(b->field);
}

// ---- Setting readers -----------------------------------------------------------------

int gw_row_separators(const GridRecord* grid) { return grid != nullptr ? grid->row_separators : 0; }
int gw_column_separators(const GridRecord* grid) { return grid != nullptr ? grid->column_separators : 0; }
int gw_horizontal_scroll_bar(const GridRecord* grid) { return grid != nullptr ? grid->hscroll_bar : 0; }
int gw_vertical_scroll_bar(const GridRecord* grid) { return grid != nullptr ? grid->vscroll_bar : 0; }
int gw_stripe_current_row(const GridRecord* grid) { return grid != nullptr ? grid->stripe_current_row : 0; }
int gw_column_move_resize(const GridRecord* grid) { return grid != nullptr ? grid->column_move_resize : 0; }
// Like the readers above, this accepts null and gives 0. Rows start at 1, so 0 here is not the
// first row.
int gw_current_row(const GridRecord* grid) { return grid != nullptr ? grid->current_row : 0; }
