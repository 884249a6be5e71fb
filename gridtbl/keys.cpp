// Keyboard navigation of a grid window.
//
// Neighbours are found geometrically, by hit-testing a point just beyond the
// current cell's edge, so joined and hidden (zero-sized) cells are stepped
// over the way the mouse sees them. A move carries the single-cell selection
// along, or, while the editor is open, stores the edit and opens the editor
// on the new cell; Shift with a navigation key stretches the last selection
// rectangle instead.
#include <algorithm>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

// Tab equals VK_TAB and its reverse is negative, so both share the key argument with virtual-key
// codes without a clash.
constexpr int kTab = 9, kBackTab = -9;

// The hit test's return value is ignored, so column stays 0 if the test writes nothing.
int column_at(GridState* g, int x, int y) {
    int column = 0, row = 0;
    grid_hit_test(g, x, y, &column, &row);
    return column;
}

int row_at(GridState* g, int x, int y) {
    int column = 0, row = 0;
    grid_hit_test(g, x, y, &column, &row);
    return row;
}

// GetKeyState sets the high bit for a held key, which makes its SHORT result negative.
bool shift_down() { return GetKeyState(VK_SHIFT) < 0; }

// Moves the rectangle's corner opposite the current cell, which itself stays put. With the current
// cell at column 2, row 2 and a rectangle reaching column 4, row 5, VK_RIGHT steps the corner from
// (4, 5) to column 5.
void key_extend(GridState* g, int key) {
    if (g->anchor < 0 || (g->flags & GRIDF_SHIFT_SELECT) == 0) return;
    const GridSelectionRect& a = g->selection[static_cast<size_t>(g->anchor)];
    POINT corner{g->current_column == a.left ? a.right : a.left, g->current_row == a.top ? a.bottom : a.top};
    const bool whole_rows = a.left < g->label_columns, whole_columns = a.top < g->label_rows;
    if (whole_rows) {
        if (key == VK_LEFT || key == VK_RIGHT) return;
        // A rectangle that starts in the label columns stands for whole rows, so its corner is
        // pinned to the last column and only its row can move.
        corner.x = g->column_count;
    }
    if (whole_columns) {
        if (key == VK_UP || key == VK_DOWN) return;
        corner.y = g->row_count;
    }
    if (!GRIDTBLGetRelativeCell(g->hwnd, key, &corner)) return;
    GRIDTBLSetSelectionCorner(g->hwnd, corner.x, corner.y);
    // Scrolls along the moving axis only: showing corner.x for whole rows would pull the page to
    // the last column.
    if (whole_rows)
        GRIDTBLShowCell(g->hwnd, corner.y, g->current_column);
    else if (whole_columns)
        GRIDTBLShowCell(g->hwnd, g->current_row, corner.x);
    else
        GRIDTBLShowCell(g->hwnd, corner.y, corner.x);
    grid_update_scroll_pos(g, true);
}

// Works on a copy and replaces one axis only: columns 2 to 3, rows 4 to 6 become columns 0 to
// column_count, still rows 4 to 6.
void widen_anchor(GridState* g, bool rows) {
    if (g->anchor < 0) return;
    GridSelectionRect r = g->selection[static_cast<size_t>(g->anchor)];
    if (rows) {
        if ((g->flags & GRIDF_SELECT_ROWS) == 0) return;
        r.left = 0;
        r.right = g->column_count;
    } else {
        if ((g->flags & GRIDF_SELECT_COLUMNS) == 0) return;
        r.top = 0;
        r.bottom = g->row_count;
    }
    GRIDTBLChangeSelection(g->hwnd, &r, static_cast<int>(g->selection.size()));
}

}  // namespace

void grid_key_move(GridState* g, int key) {
    HWND hwnd = g->hwnd;
    POINT cell{g->current_column, g->current_row};
    // A page scroll moves the edited cell off the page, which ends an open
    // edit without storing it: when the page can move, the edit is stored
    // before it moves, and editing goes on where the keys lead.
    const bool editing = g->editor != nullptr;
    if (key == VK_PRIOR || key == VK_NEXT) {
        const bool can_move = key == VK_PRIOR ? g->yoff > 0 : g->yoff < g->ymax;
        const bool stored_first = editing && can_move;
        if (stored_first && !grid_end_edit(g, true)) return;
        // Measured before the scroll, so that the lookup at the same window point afterwards finds
        // the cell that took this one's place.
        const RECT before = grid_cell_window_rect(g, g->current_row, g->current_column);
        grid_on_vscroll(g, key == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN);
        GRIDTBLGetCellUnderPoint(hwnd, (before.left + before.right) / 2, (before.top + before.bottom) / 2, &cell);
        // The edit was already closed for the scroll, so it must be reopened here even though the
        // cell is unchanged.
        if (stored_first && cell.x == g->current_column && cell.y == g->current_row) {
            GRIDTBLStartEditRequest(hwnd, cell.y, cell.x, nullptr);
            return;
        }
    } else {
        GRIDTBLGetRelativeCell(hwnd, key, &cell);
    }
    if (cell.x == g->current_column && cell.y == g->current_row) return;
    if (editing) {
        // A page move may have closed the editor already; ending it again would return false and
        // abandon the move.
        if (g->editor != nullptr && !grid_end_edit(g, true)) return;
        GRIDTBLShowCell(hwnd, cell.y, cell.x);
        grid_repaint_cell(g, g->current_row, g->current_column, false);
        g->current_column = cell.x;
        g->current_row = cell.y;
        grid_repaint_cell(g, cell.y, cell.x, false);
        GRIDTBLStartEditRequest(hwnd, cell.y, cell.x, nullptr);
    } else {
        GRIDTBLShowCell(hwnd, cell.y, cell.x);
        const GridSelectionRect single{cell.x, cell.y, cell.x, cell.y};
        GRIDTBLSetSelectionOrg(hwnd, &single, &cell);
    }
    // Posted rather than sent, so it is handled after this function has finished its updates.
    PostMessage(hwnd, GRIDN_CURRENTCELL, 0, 0);
    grid_update_scroll_pos(g, true);
}

LRESULT grid_on_keydown(GridState* g, WPARAM wparam, LPARAM lparam) {
    const int key = static_cast<int>(wparam);
    switch (key) {
    case VK_TAB:
        grid_key_move(g, shift_down() ? kBackTab : kTab);
        return 0;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (shift_down())
            key_extend(g, key);
        else
            grid_key_move(g, key);
        return 0;
    case VK_RETURN:
        GRIDTBLStartEditRequest(g->hwnd, g->current_row, g->current_column, nullptr);
        return 0;
    default:
        return DefWindowProc(g->hwnd, WM_KEYDOWN, wparam, lparam);
    }
}

LRESULT grid_on_char(GridState* g, WPARAM wparam, LPARAM lparam) {
    const unsigned ch = static_cast<unsigned>(wparam);
    if (ch == ' ' && (shift_down() || GetKeyState(VK_CONTROL) < 0)) {
        // Shift wins when Ctrl is held too, and selects rows; Ctrl alone selects columns. The
        // space is consumed even if nothing widens.
        widen_anchor(g, shift_down());
        return 0;
    }
    if (ch < 32 || ch == 127) return 0;
    if (g->editor == nullptr && g->anchor < 0) return 0;
    if (g->editor == nullptr) GRIDTBLStartEditRequest(g->hwnd, g->current_row, g->current_column, nullptr);
    // Checked again because the start request may leave no editor open; otherwise the character
    // that opened the editor becomes its first input.
    if (g->editor != nullptr) SendMessage(g->editor, WM_CHAR, wparam, lparam);
    return 0;
}

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

// Replaces cell with its neighbour and returns 1, or returns 0 if there is none. Each probe lies
// one pixel outside the cell's rectangle: a right edge at 240 is probed at x = 241.
int GRIDTBLGetRelativeCell(HWND hwnd, int key, POINT* cell) {
    GridState* g = grid_state(hwnd);
    const RECT r = grid_cell_rect(g, cell->y, cell->x);
    int column = cell->x, row = cell->y;
    switch (key) {
    case VK_LEFT:
        column = std::max(column_at(g, r.left - 1, r.top), g->label_columns);
        break;
    case VK_UP:
        row = std::max(row_at(g, r.left, r.top - 1), g->label_rows);
        break;
    case VK_RIGHT:
        // column_count is the index of the last column, not one past it, so it is itself a valid
        // result.
        column = std::min(column_at(g, r.right + 1, r.top), g->column_count);
        break;
    case VK_DOWN:
        row = std::min(row_at(g, r.left, r.bottom + 1), g->row_count);
        break;
    case kTab:
        column = std::min(column_at(g, r.right + 1, r.top), g->column_count);
        // No column further right: wrap to the first data column of the row below. If no lower row
        // is found, return before cell is written.
        if (column == cell->x) {
            const RECT first = grid_cell_rect(g, 0, g->label_columns);
            grid_hit_test(g, first.left, r.bottom + 1, &column, &row);
            if (row <= cell->y) return 0;
        }
        break;
    case kBackTab:
        column = std::max(column_at(g, r.left - 1, r.top), g->label_columns);
        if (column == cell->x) {
            const RECT last = grid_cell_rect(g, 0, g->column_count);
            grid_hit_test(g, last.right, r.top - 1, &column, &row);
            // From the first data row the probe lands in the labels; with label_rows 1 and cell->y
            // 1, row 0 is raised to 1 and the test below stops the wrap.
            row = std::max(row, g->label_rows);
            if (row >= cell->y) return 0;
        }
        break;
    default:
        return 0;
    }
    const bool moved = column != cell->x || row != cell->y;
    cell->x = column;
    cell->y = row;
    return moved ? 1 : 0;
}

}  // extern "C"
