// Grid cells, titles and horizontal scrolling; see grid.h.
//
// The column map and the offset map give, for each character position of a
// grid row within the visible width, the display column shown there (0 for
// the row titles and for positions after the last column; 1 the first data
// column, or in row-title mode 2 the first column serving as row titles) and
// the character offset within that column. Positions of frozen columns never
// move; the scrolling part shows the columns from the horizontal offset on.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "interaction/dirty.h"
#include "interaction/editmask.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/grid_sync.h"
#include "interaction/scrollarray.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_alloc.h"

namespace {

constexpr int kColumnTitleCode = 92;
// Row titles show the row number modulo this, so at most five digits appear: row 123456 is shown
// as 23456.
constexpr int kRowNumberModulus = 100000;

bool mode2(const GridRecord* grid) { return grid->row_titles == GRID_ROW_FIRST_COLUMN; }

// The column entry of a field, or null.
const GridColumn* gridcells_column_of(const GridRecord* grid, const FieldRecord* field) {
    for (int i = 0; i < grid->column_count; ++i)
        if (grid->columns[i].field == field) return &grid->columns[i];
    return nullptr;
}

// The index in the display order of the first column after the frozen ones.
int first_scrolling_index(const GridRecord* grid) {
    // In row-title mode 2, entry 0 of the display order is the row-title column, so frozen columns
    // are counted after it. With frozen_columns 2 and six displayed columns the result is 3, and
    // entries 0 to 2 stay put. A negative setting counts as 0, and the result never passes
    // displayed_count, so it can serve as a loop bound.
    const int first = mode2(grid) && grid->displayed_count > 0 ? 1 : 0;
    return std::min(first + std::max(grid->frozen_columns, 0), grid->displayed_count);
}

// True when the field is the row-title column or a frozen column.
bool is_fixed(const GridRecord* grid, const FieldRecord* field) {
    // Fixed columns sit at their start position whatever the horizontal offset is. The geometry
    // functions below therefore subtract grid->offset only when this answers false.
    const int limit = first_scrolling_index(grid);
    for (int i = 0; i < limit; ++i)
        if (grid->display_order[i] == field) return true;
    return false;
}

// The text of a column's occurrence, blank-padded to width, into out.
void gridcells_occurrence_text(FieldRecord* field, int occurrence, int width, char* out) {
    // out needs width + 1 bytes. It is blanked first, so a short value, or one that cannot be had,
    // still leaves a full cell.
    std::memset(out, ' ', static_cast<size_t>(width));
    out[width] = '\0';
    const ScrollArray* array = field->scroll;
    // Turns the occurrence into an index among the on-screen elements: with first_shown 5,
    // occurrence 7 is element 2. A field without a scroll array counts from 1.
    const int index = occurrence - (array != nullptr ? array->first_shown : 1);
    if (index >= 0 && index < field->element_count && field->elements[index].text != nullptr) {
        // An on-screen element's text is copied directly, cut to the smaller of the cell width and
        // the field length, since the text may be shorter than the cell.
        std::memcpy(out, field->elements[index].text, static_cast<size_t>(std::min<int>(width, field->length)));
        return;
    }
    ItemRef ref;
    fld_ref_init(&ref);
    // An occurrence outside the on-screen elements has no element text to copy, so its value is
    // fetched through an item reference. The reference is released below whether or not the fetch
    // worked.
    if (fld_ref_for_widget_occ(&ref, field, occurrence, REF_OFFSCREEN) != nullptr) {
        std::string text(static_cast<size_t>(fld_value_length(field)) + 256, '\0');
        const int length = fld_ref_get_text(text.data(), &ref);
        if (length > 0) std::memcpy(out, text.data(), static_cast<size_t>(std::min(length, width)));
    }
    fld_ref_free(&ref, 0);
}

// Centres text in width (the extra blank to the right), or cuts it.
void centre(const std::string& text, int width, char* out) {
    std::memset(out, ' ', static_cast<size_t>(width));
    out[width] = '\0';
    const int length = static_cast<int>(text.size());
    if (length >= width) {
        std::memcpy(out, text.data(), static_cast<size_t>(width));
    } else {
        // An odd remainder goes to the right: four characters in a width of 7 get one blank before
        // and two after.
        std::memcpy(out + (width - length) / 2, text.data(), static_cast<size_t>(length));
    }
}

// Spreadsheet-style column name: 1 A .. 26 Z, 27 AA, 28 AB ...
std::string letters_of(int n) {
    std::string name;
    while (n > 0) {
        // There is no zero digit, so n is lowered by one before each division. For 28: 27 gives B
        // and leaves 1, then 0 gives A and leaves 0, making AB.
        --n;
        name.insert(name.begin(), static_cast<char>('A' + n % 26));
        n /= 26;
    }
    return name;
}

// The thumb's position in the horizontal scroll bar, from 1 to scroll_width - 2, or 0 when there
// is nothing to scroll or no room for a thumb. With scroll_width 12, max_offset 40 and offset 20
// it is 10 * 20 / 40 + 1 = 6. At the full offset the formula gives 11, which is cut to 10.
int thumb_of(const GridRecord* grid) {
    if (grid->scroll_width > 3 && grid->max_offset > 0 && grid->total_width >= grid->width) {
        if (grid->offset == 0) return 1;
        const long thumb = static_cast<long>(grid->scroll_width - 2) * grid->offset / grid->max_offset + 1;
        return static_cast<int>(std::min<long>(thumb, grid->scroll_width - 2));
    }
    return 0;
}

// The owner can be null, so callers test the result before they touch flags or mark lines.
ScreenRecord* gridcells_screen_of(const GridRecord* grid) { return grid->grid->header.owner; }

}  // namespace

// ---- Maps ---------------------------------------------------------------------------------

void gw_cell_maps(GridRecord* grid) {
    // Rebuilds both maps from left to right: row titles, fixed columns, the visible part of the
    // scrolling columns, then filler. It must run after each change of the offset, because
    // gw_cell_locate reads the maps and not the column starts.
    if (grid == nullptr || grid->column_map == nullptr) return;
    const int width = grid->width;
    int i = 0;
    // The extra position is the separator after the row titles. Its offset equals row_title_width,
    // just as a column's separator has an offset equal to the column's width.
    const int titles = grid->row_title_width > 0 ? std::min(grid->row_title_width + 1, width) : 0;
    for (; i < titles; ++i) {
        grid->column_map[i] = static_cast<int16_t>(mode2(grid) ? 1 : 0);
        grid->offset_map[i] = static_cast<int16_t>(i);
    }
    const int first = mode2(grid) && grid->displayed_count > 0 ? 1 : 0;
    const int scrolling = first_scrolling_index(grid);
    for (int d = first; d < grid->displayed_count && i < width; ++d) {
        const GridColumn* c = gridcells_column_of(grid, grid->display_order[d]);
        // Data columns are numbered from 1, or from 2 in mode 2, where 1 already stands for the
        // row-title column. gw_cell_locate takes that shift out again.
        const int number = d + 1 - first + (mode2(grid) ? 1 : 0);
        if (c == nullptr || c->width == 0) continue;
        int first_offset = 0;
        if (d >= scrolling) {
            // Where the column starts relative to the left edge of the scrolling part. With
            // fixed_width 5, offset 10 and start 12 it is -3, so the first three characters are
            // hidden and mapping begins at character 3.
            const int relative = c->start - (grid->offset + grid->fixed_width);
            // The comparison is strict because a column with relative + width equal to 0 still
            // shows its separator at the left edge.
            if (relative + c->width < 0) continue;
            if (relative < 0) first_offset = -relative;
        }
        // The bound includes c->width itself, which maps the separator after the column.
        for (int off = first_offset; off <= c->width && i < width; ++off, ++i) {
            grid->column_map[i] = static_cast<int16_t>(number);
            grid->offset_map[i] = static_cast<int16_t>(off);
        }
    }
    for (; i < width; ++i) {
        grid->column_map[i] = 0;
        grid->offset_map[i] = static_cast<int16_t>(i);
    }
    gw_grid_box_mark(grid);
    // Forgets the field last adjusted to, so the next gw_follow_cursor checks again whether the
    // cursor's column is wholly visible. A caller that wants to record a field must do so after
    // this call.
    grid->cursor_field = 0;
}

// Converts in place. Display row 3 with first_shown 11 becomes occurrence 13; the row is not
// checked against the grid's size. A position outside the width gives cell 0 and offset 0, and the
// offset is set only when cell is given too.
void gw_cell_locate(const GridRecord* grid, int* row, int* cell, int* offset) {
    if (grid == nullptr) return;
    if (row != nullptr && grid->column_count > 0) {
        const ScrollArray* array = grid->columns[0].field->scroll;
        *row += (array != nullptr ? array->first_shown : 1) - 1;
    }
    if (cell == nullptr) return;
    const int position = *cell;
    if (position < 0 || position >= grid->width || grid->column_map == nullptr) {
        *cell = 0;
        if (offset != nullptr) *offset = 0;
        return;
    }
    int column = grid->column_map[position];
    // In mode 2 the map's 1 becomes 0 for the row titles and 2 becomes 1, so the result counts
    // data columns as gw_display_column_field does.
    if (mode2(grid)) column = std::max(column - 1, 0);
    *cell = column;
    if (offset != nullptr) *offset = grid->offset_map[position];
}

// ---- Titles ------------------------------------------------------------------------------

int gw_row_title_text(const GridRecord* grid, int row, char* buffer) {
    // A row beyond the maximum still has a title while it lies within the visible rows: with
    // maximum 5 and 10 rows, row 8 is accepted and row 11 is not.
    if (grid == nullptr || row < 0 || (row > grid->maximum && row > grid->rows)) return -1;
    // Row 0 is the corner above the row titles. Without column titles it has no text, and 0 is
    // returned before the width is looked at.
    if (row == 0 && grid->column_titles == 0) return 0;
    const int width = grid->row_title_width;
    if (width <= 0) return -1;
    if (buffer == nullptr) return width;
    if (row == 0) {
        std::memset(buffer, ' ', static_cast<size_t>(width));
        buffer[width] = '\0';
    } else if (grid->row_titles == GRID_ROW_NUMBERS) {
        std::snprintf(buffer, static_cast<size_t>(width) + 1, "%*ld", width, static_cast<long>(row % kRowNumberModulus));
    } else if (grid->column_count > 0) {
        gridcells_occurrence_text(grid->columns[0].field, row, width, buffer);
    } else {
        std::memset(buffer, ' ', static_cast<size_t>(width));
        buffer[width] = '\0';
    }
    return width;
}

const char* gw_column_title(const FieldRecord* field) {
    if (field == nullptr) return nullptr;
    int length = 0;
    const uint8_t* data = edit_get(field->header.ext, kColumnTitleCode, &length);
    if (data == nullptr) return nullptr;
    char* out = fld_tmp_buffer();
    // At most 255 characters are kept. The attribute's length comes separately from its data, so
    // the terminator is added here.
    const int n = std::clamp(length, 0, 255);
    std::memcpy(out, data, static_cast<size_t>(n));
    out[n] = '\0';
    return out;
}

int gw_column_title_text(const GridRecord* grid, int n, char* buffer) {
    if (grid == nullptr || n < 0) return -1;
    if (n == 0) {
        // The corner shows a title only when row titles come from the first column and column
        // titles are texts: it is then that column's own title. Otherwise row 0 of the row titles
        // supplies blanks or the answer that there is none.
        if (grid->column_titles == GRID_TITLES_TEXTS && mode2(grid) && grid->column_count > 0) {
            const char* title = gw_column_title(grid->columns[0].field);
            const int width = grid->row_title_width;
            if (buffer != nullptr) centre(title != nullptr ? title : "", width, buffer);
            return width;
        }
        return gw_row_title_text(grid, 0, buffer);
    }
    if (grid->column_titles == GRID_TITLES_NONE) return -1;
    const FieldRecord* field = gw_display_column_field(grid, n);
    if (field == nullptr) return -1;
    const int width = field->length;
    if (buffer == nullptr) return width;
    std::string text;
    if (grid->column_titles == GRID_TITLES_NUMBERS) {
        // The last `width` digits of the number, as many as the column shows.
        long modulus = 1;
        // The limit stops the modulus at 1000000000, which still fits a 32-bit long.
        for (int k = 0; k < width && modulus < 1000000000L; ++k) modulus *= 10;
        text = std::to_string(n % modulus);
    } else if (grid->column_titles == GRID_TITLES_LETTERS) {
        text = letters_of(n);
        // Cuts from the front, so the fastest-changing letters remain: AB in a width of 1 shows B.
        if (static_cast<int>(text.size()) > width) text.erase(0, text.size() - static_cast<size_t>(width));
    } else {
        const char* title = gw_column_title(field);
        text = title != nullptr ? title : "";
    }
    centre(text, width, buffer);
    return width;
}

namespace {

// A private text item owning a copy of width characters of text.
ItemRef* title_item(ItemRef* item, const char* text, int width) {
    // Both failures return before the item is touched. On success the copy belongs to the item
    // through REF_OWNED.
    if (width <= 0) return nullptr;
    auto* copy = static_cast<char*>(sm_fmalloc(static_cast<size_t>(width) + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(width));
    copy[width] = '\0';
    fld_ref_init(item);
    item->kind = REF_TEXT | REF_PRIVATE;
    // The length field is one byte, so it is capped at REF_VALUE_MAX, although the copy itself
    // holds all width characters.
    item->length = static_cast<uint8_t>(std::min(width, REF_VALUE_MAX));
    item->occurrence = 1;
    item->data = copy;
    item->flags = REF_OWNED;
    return item;
}

}  // namespace

ItemRef* gw_cell_text(ItemRef* item, const GridRecord* grid, int row, int column) {
    // Row and column pick one of three sources: both positive the cell's value, column 0 the row
    // title, row 0 the column title or the corner. The title paths ask for the width with a null
    // buffer first, to size the text before filling it.
    if (item == nullptr || grid == nullptr || row < 0 || column < 0) return nullptr;
    if (row > 0 && column > 0) {
        FieldRecord* field = gw_display_column_field(grid, column);
        fld_ref_init(item);
        if (field == nullptr || fld_ref_for_widget_occ(item, field, row, REF_READ) == nullptr) return nullptr;
        // An empty value counts as no text. The reference is already set up here, so it must be
        // released before null is returned.
        if (item->data == nullptr || fld_ref_get_text(nullptr, item) <= 0) {
            fld_ref_free(item, 0);
            return nullptr;
        }
        // The value, read in its data form, is merged into its mask on a
        // private copy so that the element's own text is left as it is.
        const uint8_t kind = item->kind;
        item->kind |= REF_PRIVATE;
        const int merged = mask_merge(item);
        // The kind is restored before the result is tested, so that both the release on failure
        // and the caller see the reference as it was set up.
        item->kind = kind;
        if (merged != 0) {
            fld_ref_free(item, 0);
            return nullptr;
        }
        return item;
    }
    if (row > 0) {
        const int width = gw_row_title_text(grid, row, nullptr);
        if (width <= 0) return nullptr;
        std::string text(static_cast<size_t>(width) + 1, '\0');
        return gw_row_title_text(grid, row, text.data()) > 0 ? title_item(item, text.data(), width) : nullptr;
    }
    const int width = gw_column_title_text(grid, column, nullptr);
    if (width <= 0) return nullptr;
    std::string text(static_cast<size_t>(width) + 1, '\0');
    return gw_column_title_text(grid, column, text.data()) > 0 ? title_item(item, text.data(), width) : nullptr;
}

const uint8_t* gw_column_attribute(const ElementRecord* element, int code) {
    if (element == nullptr || element->field == nullptr) return nullptr;
    if (const uint8_t* own = edit_get(element->field->header.ext, code, nullptr); own != nullptr) return own;
    const GridRecord* grid = gw_field_grid(element->field);
    return grid != nullptr ? edit_get(grid->grid->header.ext, code, nullptr) : nullptr;
}

// ---- Horizontal scrolling --------------------------------------------------------------

void gw_hscroll(GridRecord* grid, int forward) {
    if (grid == nullptr) return;
    // The row position shown at the left edge of the scrolling part. With fixed_width 5, columns
    // starting at 5, 16 and 27 and offset 11, it is 16: forward gives offset 22, backward gives 0.
    const int position = grid->fixed_width + grid->offset;
    int offset = grid->offset;
    const int from = first_scrolling_index(grid);
    if (forward != 0) {
        // Applies when no later column starts to the right of the left edge; the same limit also
        // caps the offset found below.
        offset = grid->max_offset;
        for (int d = from; d < grid->displayed_count; ++d) {
            const GridColumn* c = gridcells_column_of(grid, grid->display_order[d]);
            if (c != nullptr && c->width > 0 && c->start > position) {
                offset = std::min(c->start - grid->fixed_width, grid->max_offset);
                break;
            }
        }
    } else {
        offset = 0;
        for (int d = from; d < grid->displayed_count; ++d) {
            const GridColumn* c = gridcells_column_of(grid, grid->display_order[d]);
            // There is no break, so the last column starting left of the edge wins. If the edge
            // cuts through a column, this is that column, and scrolling back first shows its
            // beginning.
            if (c != nullptr && c->width > 0 && c->start < position) offset = c->start - grid->fixed_width;
        }
    }
    offset = std::max(offset, 0);
    if (offset == grid->offset) return;
    grid->offset = offset;
    grid->thumb = 0;
    gw_scroll_area_mark(grid);
    gw_cell_maps(grid);
    // Stored negative, the thumb counts as computed: gw_hscroll_geometry returns its absolute
    // value, while gw_follow_cursor, which stops on a positive thumb, keeps working.
    grid->thumb = -thumb_of(grid);
    if (ScreenRecord* screen = gridcells_screen_of(grid); screen != nullptr) screen->flags |= SCR_CURSOR_MOVED;
}

void gw_follow_cursor(ElementRecord* element) {
    if (element == nullptr) return;
    GridRecord* grid = gw_field_grid(element->field);
    // A positive thumb suspends following altogether, the current row included.
    if (grid == nullptr || grid->thumb > 0) return;
    // Done before the column tests, so the current row follows even when the cursor is in a fixed
    // column, which needs no horizontal adjustment.
    gw_current_row_follow(element);
    FieldRecord* field = element->field;
    const GridColumn* c = gridcells_column_of(grid, field);
    if (c == nullptr || c->width == 0 || is_fixed(grid, field)) return;
    const ScreenRecord* screen = gridcells_screen_of(grid);
    const bool edit = screen != nullptr && (screen->flags & SCR_EDIT_MODE) != 0;
    const int visible_from = grid->fixed_width + grid->offset;
    const int visible_to = visible_from + grid->scroll_width;  // one past the last visible position
    const int cursor = c->start + fld_cursor_column(field);
    if (cursor >= visible_from && cursor < visible_to) {
        // This column was already adjusted to and the cursor is still visible, so the view stays
        // as it is while the cursor moves within the column.
        if (grid->cursor_field == element->field_number) return;
        // In edit mode the field is not recorded, so the test for a wholly visible column is made
        // on each call.
        if (!edit) grid->cursor_field = element->field_number;
        const bool whole = c->start >= visible_from && c->start + c->width <= visible_to;
        // A column wider than the scrolling part can never be wholly visible; it is enough that it
        // fills that part from edge to edge.
        const bool covers = c->width > grid->scroll_width && c->start <= visible_from && c->start + c->width >= visible_to;
        if (whole || covers) return;
    }
    gw_control_notify(PI_CTL_CARET_NOTE_CHANGE, 0, nullptr);
    grid->thumb = 0;
    int offset = grid->offset;
    if (c->start < visible_from) {
        offset = c->start - grid->fixed_width;
    } else if (c->start + c->width > visible_to) {
        for (int d = first_scrolling_index(grid); d < grid->displayed_count; ++d) {
            const GridColumn* from = gridcells_column_of(grid, grid->display_order[d]);
            // Takes the leftmost column from which everything up to the end of the cursor's column
            // fits, so the view moves no further than needed. With fixed_width 5, scroll_width 25
            // and columns of width 10 starting at 5, 16 and 27, reaching the third takes offset
            // 11, since 37 - 16 = 21 fits and 37 - 5 = 32 does not.
            if (from != nullptr && from->width > 0 && c->start + c->width - from->start <= grid->scroll_width) {
                offset = from->start - grid->fixed_width;
                break;
            }
        }
    }
    // For a column too wide to fit, the cursor itself decides and lands on the last visible
    // position. With fixed_width 5, scroll_width 20 and cursor 40 the offset becomes 16, showing
    // positions 21 to 40.
    if (cursor >= grid->fixed_width + offset + grid->scroll_width)
        offset = cursor - grid->fixed_width - grid->scroll_width + 1;
    offset = std::max(offset, 0);
    if (offset != grid->offset) {
        grid->offset = offset;
        gw_scroll_area_mark(grid);
    }
    gw_cell_maps(grid);
    // Must follow gw_cell_maps, which clears cursor_field.
    if (!edit) grid->cursor_field = element->field_number;
}

// ---- Geometry ------------------------------------------------------------------------------

int gw_cell_column_to_screen(const ElementRecord* element, int offset) {
    const GridRecord* grid = element != nullptr ? gw_field_grid(element->field) : nullptr;
    if (grid == nullptr) return element != nullptr ? element->column + offset : 0;
    const GridColumn* c = gridcells_column_of(grid, element->field);
    if (c == nullptr) return element->column - 1;
    // For a grid column, element->column is where the grid's data begins, not where the cell
    // begins, so the column's start is added to it.
    int position = c->start + offset;
    if (!is_fixed(grid, element->field)) {
        position -= grid->offset;
        // A character scrolled out to the left is placed just before the scrolling part, and one
        // beyond the right edge just after the width, so callers can tell it from a visible
        // position.
        if (position < grid->fixed_width) position = grid->fixed_width - 1;
    }
    position = std::min(position, grid->width);
    const int column = element->column + position;
    return column < 0 ? element->column - 1 : column;
}

int gw_cell_screen_column(const ElementRecord* element, int screen_column) {
    const GridRecord* grid = element != nullptr ? gw_field_grid(element->field) : nullptr;
    if (grid == nullptr) return screen_column;
    if (screen_column < element->column) return element->column;
    const GridColumn* c = gridcells_column_of(grid, element->field);
    if (c == nullptr) return element->column;
    const int first = gw_cell_column_to_screen(element, 0);
    const int shift = is_fixed(grid, element->field) ? 0 : grid->offset;
    // The first visible column of the cell. With element->column 1, fixed_width 5, offset 13 and a
    // column of width 10 starting at 16, it is 1 + max(3, 5) = 6 and the last is 13. Screen column
    // 9 is kept, while 20 becomes 6.
    const int visible_first = element->column + std::max(c->start - shift, is_fixed(grid, element->field) ? 0 : grid->fixed_width);
    const int last = element->column + c->start - shift + c->width - 1;
    if (screen_column >= visible_first && screen_column <= last && screen_column < element->column + grid->width)
        return screen_column;
    return std::max(first, visible_first);
}

int gw_cell_visible_offset(const ElementRecord* element, int screen_column) {
    const GridRecord* grid = element != nullptr ? gw_field_grid(element->field) : nullptr;
    if (grid == nullptr) return element != nullptr ? screen_column - element->column : 0;
    const GridColumn* c = gridcells_column_of(grid, element->field);
    if (c == nullptr || c->width == 0) return 0;
    const int shift = is_fixed(grid, element->field) ? 0 : grid->offset;
    const int cell_start = element->column + c->start - shift;
    // The characters of the cell hidden behind the fixed part. With fixed_width 5 and a cell now
    // starting at position 3, two are hidden, so a screen column to the left of the visible part
    // gives offset 2.
    const int hidden = is_fixed(grid, element->field) ? 0 : std::max(grid->fixed_width - (c->start - shift), 0);
    if (screen_column < cell_start + hidden) return hidden;
    return std::clamp(screen_column - cell_start, hidden, c->width - 1);
}

void gw_cell_span(const ElementRecord* element, int* line, int* first, int* last) {
    if (element == nullptr) return;
    if (line != nullptr) *line = element->line;
    const GridRecord* grid = gw_field_grid(element->field);
    const GridColumn* c = grid != nullptr ? gridcells_column_of(grid, element->field) : nullptr;
    if (c == nullptr) {
        if (first != nullptr) *first = element->column;
        if (last != nullptr) *last = element->column + element->field->length - 1;
        return;
    }
    // With striping on, the span is the whole grid row inside the box, not just the cell.
    if (grid->stripe_current_row != 0) {
        if (first != nullptr) *first = grid->grid->left + 1;
        if (last != nullptr) *last = grid->grid->left + grid->width;
        return;
    }
    const int from = gw_cell_column_to_screen(element, 0);
    const int to = gw_cell_column_to_screen(element, c->width - 1);
    if (first != nullptr) *first = std::max<int>(from, element->column);
    if (last != nullptr) *last = std::min(to, element->column + grid->width - 1);
}

void gw_hscroll_geometry(GridRecord* grid, int* line, int* column, int* length, int* thumb) {
    if (grid == nullptr) return;
    if (line != nullptr) *line = grid->grid->bottom;
    // The bar lies on the box's bottom line under the scrolling part only; the 1 steps over the
    // left border.
    if (column != nullptr) *column = grid->grid->left + grid->fixed_width + 1;
    if (length != nullptr) *length = grid->scroll_width;
    if (thumb == nullptr) return;
    if (grid->thumb != 0) {
        *thumb = std::abs(grid->thumb);
        return;
    }
    *thumb = thumb_of(grid);
}

int gw_data_width(const GridRecord* grid) {
    if (grid == nullptr) return 0;
    // The row titles (in mode 2 the first column) and their separator come first.
    const int available = grid->width - (grid->row_title_width > 0 ? grid->row_title_width + 1 : 0);
    if (available <= 0) return 0;
    // One separator between each two columns that start within the width;
    // whatever lies after the last column is room for text.
    int separators = 0;
    int position = 0;
    // With 30 characters available and three columns of length 10, the second starts after 10 and
    // the third after 21, so two separators are counted and the result is 28. In mode 2 the first
    // column is skipped, as it was already taken off with the row titles.
    for (int d = mode2(grid) && grid->displayed_count > 0 ? 1 : 0; d < grid->displayed_count && position < available;
         ++d) {
        const int length = grid->display_order[d]->length;
        if (length <= 0) continue;
        if (position > 0) {
            ++separators;
            ++position;
        }
        position += length;
    }
    return std::max(available - separators, 0);
}

void gw_row_titles_mark(FieldRecord* field) {
    const GridRecord* grid = gw_field_grid(field);
    if (grid == nullptr || field->element_count == 0) return;
    ScreenRecord* screen = gridcells_screen_of(grid);
    if (screen == nullptr) return;
    const int left = grid->grid->left;
    for (int i = 0; i < field->element_count; ++i) {
        const int line = field->elements[i].line;
        if (grid->row_title_width > 0) dsp_mark_dirty_span(screen, line, left + 1, grid->row_title_width + 1);
        // The box's right column is marked on the same lines, whether or not the grid has row
        // titles.
        dsp_mark_dirty_span(screen, line, grid->grid->right, 1);
    }
}

void gw_scroll_area_mark(GridRecord* grid) {
    if (grid == nullptr) return;
    ScreenRecord* screen = gridcells_screen_of(grid);
    if (screen == nullptr) return;
    const BoxObject* box = grid->grid;
    const int left = box->left + 1 + grid->fixed_width;
    const int width = std::max(grid->scroll_width, 0);
    // The bottom line is included only when it carries the horizontal scroll bar, whose thumb
    // moves with the offset.
    const int last = grid->hscroll_bar != 0 ? box->bottom : box->bottom - 1;
    for (int line = box->top + 1; line <= last; ++line) dsp_mark_dirty_span(screen, line, left, width);
    // The cursor's screen column depends on the offset, so it has to be placed anew after the area
    // has scrolled.
    screen->flags |= SCR_CURSOR_MOVED;
}
