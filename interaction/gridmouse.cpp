// The mouse on grids in character mode, and the column-click action; see
// gridmouse.h.
//
// Every cell of a grid is known from its GridRecord: the frame is the box's
// rectangle; the vertical scroll bar runs down the right border column along
// the data rows (first and last cell arrows, the thumb between); the
// horizontal bar lies on the bottom line after the row titles and frozen
// columns; the title lines lie between the top line and the first data row;
// within the visible width the column and offset maps give the member shown
// at each character position, the position just after a member's characters
// being its boundary (separator) cell.
//
// Drags read keys until button 1 is up; the last mouse event tells where the
// pointer is. While a column drag runs its marks ("*") are drawn by the grid
// drawing on the first and last line inside the border.
#include "interaction/gridmouse.h"

#include <algorithm>
#include <string>

#include "interaction/dirty.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/mouse.h"
#include "interaction/scrollarray.h"
#include "pi/pihooks.h"
#include "props/fldfset.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "sm_checks.h"
#include "sm_display.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "sm_scroll.h"
#include "zel/ufncall.h"

namespace {

constexpr int P_COLUMN_CLICK_FUNC = 144;
constexpr int P_COLUMN_CLICK_ACTION = 147;
constexpr int PV_SORT = 1;
constexpr int GRIDMOUSE_PV_CUSTOM = 10;
constexpr int kMaxColumnWidth = 255;
constexpr int kDragMark = '*';

// The pointer as the grids read it: the cell relative to a screen's origin.
struct Pointer {
    int line;
    int column;
};

Pointer pointer_on(const ScreenRecord* screen) {
    const MouseLastEvent& event = mouse_last_event();
    return {event.line - screen->line_offset, event.column - screen->column_offset};
}

bool button1_held() { return mouse_last_event().buttons[0].held; }

// Reads the next key while button 1 is held: true for a mouse key (the
// pointer moved or the button went up); false when the button is up, and for
// any other key, which ends the drag so that a release the terminal never
// reported cannot hold the drag for ever.
bool drag_step() {
    return button1_held() && sm_getkey() == MOUS;
}

// The column drag under way, for the drawing of its marks.
struct DragMarks {
    const GridRecord* grid = nullptr;
    int first = -1;    // screen columns of the marks, -1 none
    int second = -1;
};
DragMarks g_marks;

void marks_dirty(const GridRecord* grid) {
    ScreenRecord* screen = grid->grid->header.owner;
    if (screen == nullptr) return;
    for (int column : {g_marks.first, g_marks.second}) {
        if (column < 0) continue;
        dsp_mark_dirty_span(screen, grid->grid->top + 1, column, 1);
        dsp_mark_dirty_span(screen, grid->grid->bottom - 1, column, 1);
    }
}

void marks_set(const GridRecord* grid, int first, int second) {
    if (g_marks.grid == grid) marks_dirty(grid);
    g_marks = {grid, first, second};
    marks_dirty(grid);
    sm_flush();
}

void marks_clear(const GridRecord* grid) {
    marks_dirty(grid);
    g_marks = {};
}

// The first element's field number of a field.
int gridmouse_first_number(const FieldRecord* field) {
    return field->elements != nullptr ? field->elements[0].field_number : 0;
}

// The member shown at a character position of the visible width, or null.
FieldRecord* gridmouse_member_at(const GridRecord* grid, int position, int* offset) {
    if (grid->column_map == nullptr || position < 0 || position >= grid->width) return nullptr;
    const int c = grid->column_map[position];
    if (c < 1 || c > grid->displayed_count) return nullptr;
    if (offset != nullptr) *offset = grid->offset_map[position];
    return grid->display_order[c - 1];
}

bool is_row_title_column(const GridRecord* grid, const FieldRecord* field) {
    return grid->row_titles == GRID_ROW_FIRST_COLUMN && grid->displayed_count > 0 && grid->display_order[0] == field;
}

// The grid redrawn after its layout changed.
void grid_redraw(GridRecord* grid) {
    gw_layout(grid);
    if (ScreenRecord* screen = grid->grid->header.owner; screen != nullptr) {
        const BoxObject* box = grid->grid;
        dsp_mark_dirty_rect(box->top + screen->line_offset, box->left + screen->column_offset,
                            box->bottom + screen->line_offset, box->right + screen->column_offset);
        screen->flags |= SCR_CURSOR_MOVED;
    }
}

// A boundary drag's end: the column's new width (at most 255); a field that
// shrinks and cannot shift yet keeps its old width as its shifting length.
bool column_resize(FieldRecord* field, int moved) {
    const int old_width = field->length;
    const int width = std::clamp(old_width + moved, 1, kMaxColumnWidth);
    if (width == old_width) return false;
    if (width < old_width) {
        ShiftRecord* shift = gw_shift_record(field);
        if (shift != nullptr && shift->length == 0) {
            shift->length = static_cast<uint8_t>(old_width);
            shift->increment = 1;
        }
    }
    if (fld_fset_rec(field, FD_LENG, width) != 0) return false;
    ScreenRecord* screen = field->header.owner;
    if (screen != nullptr && screen->current_element != nullptr && screen->current_element->field == field &&
        fld_cursor_column(field) >= width)
        sm_off_gofield(screen->current_element->field_number, width);
    return true;
}

// A title drag's end: the column takes the place of the member shown at the
// pointer (the end of the member order when none is shown there).
bool column_move(GridRecord* grid, FieldRecord* field, FieldRecord* target) {
    if (target == field || is_row_title_column(grid, target)) return false;
    int position = 0;
    for (int i = 0; target != nullptr && i < grid->column_count; ++i)
        if (grid->columns[i].field == target) position = i + 1;
    if (target == nullptr && grid->column_count > 0 && grid->columns[grid->column_count - 1].field == field)
        return false;
    if (gw_field_join(grid, field, position) != 0) return false;
    if (ScreenRecord* screen = field->header.owner; screen != nullptr) scr_fixup_structure(screen);
    return true;
}

// The columns a column drag's marks stand at: the boundary, or both edges of
// the column, moved by `moved`; kept between the borders.
void drag_marks(GridRecord* grid, FieldRecord* field, int title_mode, int start, int moved) {
    const BoxObject* box = grid->grid;
    auto inside = [box](int column) { return std::clamp(column, box->left + 1, box->right - 1); };
    if (title_mode == 0) {
        marks_set(grid, inside(start + moved), -1);
        return;
    }
    marks_set(grid, inside(start + moved), inside(start + moved + field->length - 1));
}

}  // namespace

// ---- Drawing of the drag marks -----------------------------------------------------------

bool grid_drag_mark_at(const GridRecord* grid, int line, int column) {
    if (grid == nullptr || g_marks.grid != grid) return false;
    if (line != grid->grid->top + 1 && line != grid->grid->bottom - 1) return false;
    return column == g_marks.first || column == g_marks.second;
}

int grid_drag_mark_char() { return kDragMark; }

// ---- Presses -------------------------------------------------------------------------------

int grid_mouse_press() {
    if (xi_control_hook() != nullptr) return 1;
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return 1;
    const MouseLastEvent& event = mouse_last_event();
    const Pointer at = pointer_on(screen);
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        GridRecord* grid = gw_record(box);
        if (grid == nullptr || (box->flags & BOX_HIDDEN_MASK) != 0 || tab_widget_is_hidden(&box->header) != 0)
            continue;
        if (at.line < box->top || at.line > box->bottom || at.column < box->left || at.column > box->right) continue;
        if (!event.buttons[0].pressed && !event.buttons[1].pressed) return 0;
        if (at.column == box->right && grid->vscroll_bar != 0) {
            if (grid_row_bar_press(grid, at.line, at.column) && screen->current_element != nullptr &&
                gw_field_grid(screen->current_element->field) == grid)
                gw_current_row_follow(screen->current_element);
            return 0;
        }
        if (at.line == box->bottom && grid->hscroll_bar != 0) {
            grid_column_bar_press(grid, at.line, at.column);
            return 0;
        }
        if (at.column <= box->left || at.column >= box->right || at.line == box->top || grid->column_titles == 0)
            return 0;
        int offset = 0;
        FieldRecord* field = gridmouse_member_at(grid, at.column - box->left - 1, &offset);
        if (field == nullptr || is_row_title_column(grid, field)) return 0;
        int first_data_line = 0;
        gw_data_origin(grid, &first_data_line, nullptr);
        if (offset == field->length) {
            grid_column_drag(grid, field, 0, grid_column_click);
        } else if (at.line < first_data_line) {
            grid_column_drag(grid, field, 1, grid_column_click);
        }
        return 0;
    }
    return 1;
}

bool grid_row_bar_press(GridRecord* grid, int line, int column) {
    if (grid == nullptr || grid->column_count == 0 || column != grid->grid->right) return false;
    FieldRecord* first = grid->columns[0].field;
    ScrollArray* array = first->scroll;
    const int number = gridmouse_first_number(first);
    if (array == nullptr || number == 0) return false;
    int first_line = 0;
    gw_data_origin(grid, &first_line, nullptr);
    const int length = grid->rows;
    const int index = line - first_line;
    if (index < 0 || index >= length) return false;
    const int before = array->first_shown;
    const int page = length - 3;
    if (index == 0) {
        sm_rscroll(number, -1);
    } else if (index == length - 1) {
        sm_rscroll(number, 1);
    } else if (page > 0) {
        const int hidden = std::max(array->occurrences - length, 0);
        const int thumb = hidden > 0 ? std::min(((before - 1) * page + hidden / 2) / hidden, page) : -1;
        const int v = index - 1;
        if (v < thumb) {
            sm_rscroll(number, -page);
        } else if (v > thumb) {
            sm_rscroll(number, page);
        } else {
            ScreenRecord* screen = grid->grid->header.owner;
            while (screen != nullptr && drag_step()) {
                const int at = std::clamp(pointer_on(screen).line - first_line - 1, 0, page);
                const int hidden = std::max(array->occurrences - length, 0);
                sm_ascroll(number, (at * hidden + page / 2) / page + 1);
                sm_flush();
            }
        }
    }
    return array->first_shown != before;
}

bool grid_column_bar_press(GridRecord* grid, int line, int column) {
    if (grid == nullptr) return false;
    int bar_line = 0;
    int bar_column = 0;
    int length = 0;
    int thumb = 0;
    gw_hscroll_geometry(grid, &bar_line, &bar_column, &length, &thumb);
    if (line != bar_line) return false;
    if ((length < 2 || (length < 4 && thumb == 0)) && grid->offset == 0) return false;
    const int h = column - bar_column;
    if (h < 0 || h >= length) return false;
    const int before = grid->offset;
    if (h == 0 || (h < length - 1 && h < thumb)) {
        gw_hscroll(grid, 0);
    } else if (h == length - 1 || h > thumb) {
        gw_hscroll(grid, 1);
    } else {
        ScreenRecord* screen = grid->grid->header.owner;
        int held_at = h;
        while (screen != nullptr && drag_step()) {
            held_at = std::clamp(pointer_on(screen).column - bar_column, 1, std::max(length - 2, 1));
            const int offset = held_at >= length - 2 || length <= 2
                                   ? grid->max_offset
                                   : (held_at - 1) * grid->max_offset / (length - 2);
            grid->thumb = held_at;
            if (offset != grid->offset) {
                grid->offset = offset;
                gw_scroll_area_mark(grid);
                gw_cell_maps(grid);
            }
            sm_flush();
        }
        grid->thumb = -held_at;
    }
    return grid->offset != before;
}

int grid_occurrence_at(const ElementRecord* element, int column) {
    const GridRecord* grid = element != nullptr ? gw_field_grid(element->field) : nullptr;
    if (grid == nullptr) return -1;
    int offset = 0;
    const FieldRecord* field = gridmouse_member_at(grid, column - grid->grid->left - 1, &offset);
    if (field != element->field || offset >= field->length) return -1;
    return offset;
}

bool grid_column_drag(GridRecord* grid, FieldRecord* column, int title_mode, GridColumnClickFn on_click) {
    if (grid == nullptr || column == nullptr) return false;
    ScreenRecord* screen = grid->grid->header.owner;
    if (screen == nullptr) return false;
    const BoxObject* box = grid->grid;
    const int start = pointer_on(screen).column;
    // Where the marks start: the boundary cell, or the column's first visible cell.
    int mark_start = start;
    if (title_mode != 0) {
        for (int p = 0; p < grid->width; ++p) {
            if (gridmouse_member_at(grid, p, nullptr) == column) {
                mark_start = box->left + 1 + p;
                break;
            }
        }
    }
    int moved = 0;
    drag_marks(grid, column, title_mode, mark_start, 0);
    while (drag_step()) {
        const int now = std::clamp(pointer_on(screen).column, box->left + 1, box->right - 1);
        moved = now - start;
        drag_marks(grid, column, title_mode, mark_start, moved);
    }
    const int end = start + moved;
    marks_clear(grid);
    bool changed = false;
    if (title_mode == 0) {
        changed = column_resize(column, moved);
    } else if (moved != 0) {
        changed = column_move(grid, column, gridmouse_member_at(grid, end - box->left - 1, nullptr));
    } else if (on_click != nullptr) {
        on_click(gridmouse_first_number(column));
    }
    grid_redraw(grid);
    return changed;
}

// ---- The column-click action ----------------------------------------------------------------

int grid_column_click(int field_number) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return 0;
    auto quiet = [](int code) { sm_fquiet_err(pr_error_msg(code), nullptr); };
    const ObjectId id = pr_id_widget_num_on(0, screen, field_number);
    if (id <= 0) {
        quiet(id < 0 ? id : PR_E_OBJID);
        return 0;
    }
    const int action = sm_prop_get_int(id, P_COLUMN_CLICK_ACTION);
    if (action < 0) {
        quiet(action);
        return 0;
    }
    std::string name;
    if (action == PV_SORT) {
        name = "sm_obj_sort_auto";
    } else if (action == GRIDMOUSE_PV_CUSTOM) {
        const char* function = sm_prop_get_str(id, P_COLUMN_CLICK_FUNC);
        if (function == nullptr) {
            quiet(sm_prop_error());
            return 0;
        }
        name = function;
    }
    if (name.empty()) return 0;
    const std::string text = name + "(" + std::to_string(id) + ")";
    ufn_control_call(text.c_str());
    return 0;
}
