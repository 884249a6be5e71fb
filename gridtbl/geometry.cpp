// Rows, columns and geometry of a grid window.
//
// Rows and columns are kept as arrays of cumulative edges: element i is the
// last pixel of row (column) i in unscrolled grid coordinates, so a cell's
// rectangle is two reads and the cell under a point two binary searches. The
// column arrays (edges and the host's per-column words) hold at most 257
// elements: a column travels in 8 bits, so a column count above 255 is refused
// and leaves the arrays as they were. Sizes asked of a row or column outside
// 0 to its count answer 0.
#include <algorithm>
#include <cstdlib>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

// One axis of a cell rectangle from an edge array: [first, end) in pixels.
void axis(const std::vector<int>& edges, int count, int index, LONG* first, LONG* end) {
    // Nothing is laid out until the first count is set, so the rectangle is empty at 0.
    if (edges.empty()) {
        *first = *end = 0;
        return;
    }
    // Edges are inclusive, hence the + 1. With edges {19,39,59} index 1 gives [20, 40). An index
    // past the count gives an empty span at 60, just behind the last one, and a negative index an
    // empty span at 0.
    if (index < 0) {
        *first = *end = 0;
    } else if (index > count) {
        *first = *end = edges[static_cast<size_t>(count)] + 1;
    } else {
        *first = index == 0 ? 0 : edges[static_cast<size_t>(index) - 1] + 1;
        *end = edges[static_cast<size_t>(index)] + 1;
    }
}

int edge_size(const std::vector<int>& edges, int count, int index) {
    if (index < 0 || index > count || edges.empty()) return 0;
    return edges[static_cast<size_t>(index)] - (index == 0 ? 0 : edges[static_cast<size_t>(index) - 1]);
}

void invalidate_clipped(GridState* g, RECT r, bool erase) {
    RECT client = grid_client(g);
    RECT hit{};
    if (IntersectRect(&hit, &r, &client)) InvalidateRect(g->hwnd, &hit, erase ? TRUE : FALSE);
}

}  // namespace

RECT grid_client(GridState* g) {
    RECT r{};
    GetClientRect(g->hwnd, &r);
    return r;
}

// The rectangle is in unscrolled coordinates. Right to left, it is mirrored about the client's
// right edge: in a client 200 wide, a column at 20 to 40 lies at 160 to 180. The result then
// depends on the window's current width.
RECT grid_cell_rect(GridState* g, int row, int column) {
    RECT r{};
    axis(g->column_edges, g->column_count, column, &r.left, &r.right);
    axis(g->row_edges, g->row_count, row, &r.top, &r.bottom);
    if (grid_rtl(g)) {
        const LONG right = grid_client(g).right;
        const LONG left = r.left;
        r.left = right - r.right;
        r.right = right - left;
    }
    return r;
}

// Fixed rows and columns stay put while the rest moves by the scroll offset. Right to left, later
// columns lie further left, so scrolling towards them moves cells right and the sign turns.
RECT grid_cell_window_rect(GridState* g, int row, int column) {
    RECT r = grid_cell_rect(g, row, column);
    if (row >= g->fixed_rows) OffsetRect(&r, 0, -g->yoff);
    if (column >= g->fixed_columns) OffsetRect(&r, grid_rtl(g) ? g->xoff : -g->xoff, 0);
    return r;
}

// Shifts fixed cells too, unlike grid_cell_window_rect. The insert functions use it to find where
// repainting starts.
RECT grid_scrolled_rect(GridState* g, int row, int column) {
    RECT r = grid_cell_rect(g, row, column);
    OffsetRect(&r, grid_rtl(g) ? g->xoff : -g->xoff, -g->yoff);
    return r;
}

// Finds the first index whose edge is at or after the coordinate; count is the last index, not the
// number of elements. With edges {19,39,59} and count 2, 25 gives 1, 45 gives 2 and 60 gives -1. A
// negative coordinate gives 0. After index 0, a row of no height shares its edge with the one
// before it and is never found.
int grid_find_edge(const int* edges, int count, int coordinate) {
    int low = 0;
    int high = count;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (edges[mid] < coordinate) {
            low = mid + 1;
            if (mid < count && edges[mid + 1] >= coordinate) return mid + 1;
        } else if (mid > 0 && edges[mid - 1] >= coordinate) {
            high = mid - 1;
        } else {
            return mid;
        }
    }
    return -1;
}

// Takes unscrolled coordinates, so callers add the scroll offsets first. Note the order of the
// results: column, then row.
bool grid_hit_test(GridState* g, int x, int y, int* column, int* row) {
    if (g->column_edges.empty() || g->row_edges.empty()) {
        *column = *row = 0;
        return false;
    }
    // Undoes the mirroring, because the edge arrays always run left to right.
    if (grid_rtl(g)) x = grid_client(g).right - x;
    int c = grid_find_edge(g->column_edges.data(), g->column_count, x);
    int r = grid_find_edge(g->row_edges.data(), g->row_count, y);
    // The axes are looked up separately. One that misses answers its last index, so callers that
    // need just a row or a column can use it even when the result is false.
    const bool found = c >= 0 && r >= 0;
    *column = c >= 0 ? c : g->column_count;
    *row = r >= 0 ? r : g->row_count;
    return found;
}

RECT grid_scrollable_area(GridState* g) {
    RECT client = grid_client(g);
    // The first cell that is not fixed marks where scrolling content begins. Its unscrolled corner
    // is the right one, as the fixed part does not move.
    RECT f = grid_cell_rect(g, g->fixed_rows, g->fixed_columns);
    client.top = f.top;
    if (grid_rtl(g))
        client.right = f.right;
    else
        client.left = f.left;
    return client;
}

void grid_top_left_visible(GridState* g, int* column, int* row) {
    RECT f = grid_cell_rect(g, g->fixed_rows, g->fixed_columns);
    // Steps from the first cell that is not fixed by the scroll offset. With row edges {19,39,59},
    // one fixed row and yoff 20, the point is 20 + 20 = 40, which lies in row 2. Right to left,
    // the offset is subtracted here and the hit test mirrors the result.
    const int x = grid_rtl(g) ? f.right - g->xoff : f.left + g->xoff;
    grid_hit_test(g, x, f.top + g->yoff, column, row);
}

void grid_repaint_cell(GridState* g, int row, int column, bool erase) {
    invalidate_clipped(g, grid_cell_window_rect(g, row, column), erase);
}

void grid_repaint_all(GridState* g) { InvalidateRect(g->hwnd, nullptr, FALSE); }

bool grid_set_row_count(GridState* g, int n) {
    if (n < 0) return false;
    // No rows: one row stays laid out, and it is empty. Its cells go, or they
    // would come back when rows are inserted before it or the count grows.
    const bool emptied = n == 0;
    if (emptied) {
        // row_count stays 1 for an empty grid, and this flag tells the two apart; GRIDTBLGetRows
        // answers 0 from it.
        g->flags |= GRIDF_NO_ROWS;
        n = 1;
    } else {
        g->flags &= ~static_cast<uint32_t>(GRIDF_NO_ROWS);
    }
    const int o = g->row_count;
    if (n == o) {
        // The count may already be 1 with text in that row, so going from one row to none must
        // still clear its cells.
        if (emptied) grid_matrix_remove_row(g->matrix.get(), 1);
        return true;
    }
    if (n >= g->row_capacity) {
        // Leaves room for 8 more rows, so small growth does not reallocate. For n = 12 there are
        // 21 elements and the capacity is 20, which keeps the index equal to the count in range.
        std::vector<int> edges(static_cast<size_t>(n) + 9, 0);
        if (g->row_edges.empty())
            edges[0] = g->default_row_height - 1;
        else
            std::copy(g->row_edges.begin(), g->row_edges.begin() + o + 1, edges.begin());
        g->row_edges = std::move(edges);
        g->row_capacity = n + 8;
    }
    // Starts at the old last row, not after it, so that row returns to the default height when the
    // grid grows: from 5 to 8 rows, rows 5 to 8 are all laid out anew. When shrinking from 2 or
    // more rows it does nothing.
    for (int i = o < 2 ? 1 : o; i <= n; ++i)
        g->row_edges[static_cast<size_t>(i)] = g->row_edges[static_cast<size_t>(i) - 1] + g->default_row_height;
    // Goes from the last row down, so removing one does not shift those still to be removed.
    for (int i = o; i > n; --i) grid_matrix_remove_row(g->matrix.get(), i);
    if (emptied) grid_matrix_remove_row(g->matrix.get(), 1);
    g->row_count = n;
    return true;
}

bool grid_set_column_count(GridState* g, int n) {
    // Refused before anything is touched. Callers that depend on the new size must check the
    // result.
    if (n < 0 || n > kMaxColumns) return false;
    const int o = g->column_count;
    if (n == o) return true;
    if (n >= g->column_capacity) {
        // Leaves room for 4 more columns but stops at one above the maximum, so the arrays never
        // hold more than kMaxColumns + 2 elements.
        const int capacity = std::min(n + 4, kMaxColumns + 1);
        std::vector<int> edges(static_cast<size_t>(capacity) + 1, 0);
        std::vector<void*> words(static_cast<size_t>(capacity) + 1, nullptr);
        if (!g->column_edges.empty()) {
            // The edges and the host's words grow together and keep the same length, so one
            // capacity serves both.
            std::copy(g->column_edges.begin(), g->column_edges.begin() + o + 1, edges.begin());
            std::copy(g->host_words.begin(), g->host_words.begin() + o + 1, words.begin());
        }
        g->column_edges = std::move(edges);
        g->host_words = std::move(words);
        g->column_capacity = capacity;
    }
    // Column 0 gets half the default width whenever the count leaves 0: a default of 64 gives the
    // edge 31, pixels 0 to 31.
    if (o == 0) g->column_edges[0] = g->default_column_width / 2 - 1;
    // Unlike the row version this starts after the old last column, which keeps its width.
    // GRIDTBLInsertColumnsAfter depends on that.
    for (int i = o + 1; i <= n; ++i)
        g->column_edges[static_cast<size_t>(i)] =
            g->column_edges[static_cast<size_t>(i) - 1] + g->default_column_width;
    for (int i = o; i > n; --i) grid_matrix_remove_column(g->matrix.get(), i);
    g->column_count = n;
    return true;
}

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

void GRIDTBLSetRows(HWND hwnd, int count) {
    GridState* g = grid_state(hwnd);
    // An open edit is dropped, not stored, before the count changes, as its cell may go.
    grid_end_edit(g, false);
    grid_set_row_count(g, count);
    grid_update_scroll_ranges(g, false);
    grid_update_scroll_pos(g, true);
}

void GRIDTBLSetColumns(HWND hwnd, int count) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    grid_set_column_count(g, count);
    grid_update_scroll_ranges(g, false);
    grid_update_scroll_pos(g, true);
}

void GRIDTBLSetSize(HWND hwnd, int rows, int columns) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    // The two counts are set separately, so a refused column count still leaves the new row count
    // in place.
    grid_set_row_count(g, rows);
    grid_set_column_count(g, columns);
    grid_update_scroll_ranges(g, false);
    grid_update_scroll_pos(g, true);
}

int GRIDTBLGetRows(HWND hwnd) {
    GridState* g = grid_state(hwnd);
    return (g->flags & GRIDF_NO_ROWS) != 0 ? 0 : g->row_count;
}

int GRIDTBLGetColumns(HWND hwnd) { return grid_state(hwnd)->column_count; }
// Takes effect when rows are laid out later; the existing edges do not change.
void GRIDTBLSetDefaultRowHeight(HWND hwnd, int pixels) { grid_state(hwnd)->default_row_height = pixels; }
void GRIDTBLSetDefaultColumnWidth(HWND hwnd, int pixels) { grid_state(hwnd)->default_column_width = pixels; }
int GRIDTBLGetDefaultRowHeight(HWND hwnd) { return grid_state(hwnd)->default_row_height; }
int GRIDTBLGetDefaultColumnWidth(HWND hwnd) { return grid_state(hwnd)->default_column_width; }

int GRIDTBLGetRowHeight(HWND hwnd, int row) {
    GridState* g = grid_state(hwnd);
    return edge_size(g->row_edges, g->row_count, row);
}

int GRIDTBLGetColumnWidth(HWND hwnd, int column) {
    GridState* g = grid_state(hwnd);
    return edge_size(g->column_edges, g->column_count, column);
}

int GRIDTBLSetRowHeight(HWND hwnd, int row, int pixels) {
    GridState* g = grid_state(hwnd);
    if (row < -1 || g->row_edges.empty()) return 0;
    // Row -1 stands for the rows from 2 on, and row 2 is the one measured.
    const int reference = row == -1 ? 2 : row;
    const RECT r = grid_cell_rect(g, reference, 0);
    const int change = pixels - (r.bottom - r.top);
    if (change == 0) return 0;
    int first = row;
    if (row == -1) {
        // Edges are cumulative, so each later row adds the change once more: with a change of 5,
        // edge 2 moves by 5 and edge 3 by 10. Rows 0 and 1 keep their heights, and differences
        // among the rest remain.
        for (int i = 2; i <= g->row_count; ++i) g->row_edges[static_cast<size_t>(i)] += (i - 1) * change;
        first = 1;
    } else {
        // All later edges move by the same amount, so the rows below keep their heights. With
        // edges {19,39,59}, setting row 1 to 30 gives {19,49,69}.
        for (int i = row; i <= g->row_count; ++i) g->row_edges[static_cast<size_t>(i)] += change;
    }
    RECT client = grid_client(g);
    const RECT w = grid_cell_window_rect(g, first, 0);
    // Nothing above the changed row moves, so painting starts at its top, and is skipped if that
    // is below the window.
    if (w.top < client.bottom) {
        client.top = std::max(client.top, w.top);
        InvalidateRect(hwnd, &client, FALSE);
    }
    // New ranges can move the scroll position. Then the whole window is out of date, not just the
    // part below the row.
    const int old = g->yoff;
    grid_update_scroll_ranges(g, true);
    if (g->yoff != old) grid_repaint_all(g);
    // Comes after the scroll update, since the editor is placed from the final offsets. It may end
    // the edit if the cell was pushed off the page.
    grid_move_editor(g);
    return 1;
}

void GRIDTBLSetColumnWidth(HWND hwnd, int column, int pixels) {
    GridState* g = grid_state(hwnd);
    if (column < 0 || column > g->column_count || g->column_edges.empty()) return;
    const RECT r = grid_cell_rect(g, 0, column);
    const int change = pixels - (r.right - r.left);
    for (int i = column; i <= g->column_count; ++i) g->column_edges[static_cast<size_t>(i)] += change;
    RECT client = grid_client(g);
    const RECT w = grid_cell_window_rect(g, 0, column);
    RECT dirty = client;
    // Right to left, the following columns lie to the left, so the part to repaint runs from the
    // column's right edge to the window's left.
    if (grid_rtl(g))
        dirty.right = std::min(client.right, w.right);
    else
        dirty.left = std::max(client.left, w.left);
    if (dirty.left < dirty.right) InvalidateRect(hwnd, &dirty, FALSE);
    const int old = g->xoff;
    grid_update_scroll_ranges(g, true);
    if (g->xoff != old) grid_repaint_all(g);
    grid_move_editor(g);
}

void GRIDTBLInsertRowsAfter(HWND hwnd, int row, int count) {
    GridState* g = grid_state(hwnd);
    if (row < 0 || count <= 0) return;
    grid_end_edit(g, false);
    // An empty grid counts as 0 rows here although one is laid out, so the first inserted rows
    // take that row's place.
    const int current = (g->flags & GRIDF_NO_ROWS) != 0 ? 0 : g->row_count;
    row = std::min(row, current);
    const int wanted = current + count;
    // The rows after the new ones keep their heights: growing the count gives
    // the row that was last the default height, so the old edges are kept.
    const std::vector<int> old_edges = g->row_edges;
    if (!grid_set_row_count(g, wanted) || g->row_count != wanted) return;
    auto& e = g->row_edges;
    const int height = g->default_row_height;
    // Moves the old rows down and also sets the last new row's edge. With {19,39,59}, two rows of
    // 20 inserted after row 1 give edge 4 = 59 + 40 = 99 and edge 3 = 39 + 40 = 79; the next loop
    // fills edge 2 = 59.
    for (int i = wanted; i >= row + count; --i)
        e[static_cast<size_t>(i)] = old_edges[static_cast<size_t>(i - count)] + count * height;
    for (int i = row + 1; i < row + count; ++i) e[static_cast<size_t>(i)] = e[static_cast<size_t>(i) - 1] + height;
    // The stored cells move in step with the edges; otherwise texts would show in the wrong rows.
    grid_matrix_insert_rows(g->matrix.get(), row + 1, count);
    grid_update_scroll_ranges(g, true);
    RECT dirty = grid_client(g);
    // One pixel higher than the first new row, so the last pixel line of the row before it is
    // painted again too.
    dirty.top = std::max(dirty.top, grid_scrolled_rect(g, row + 1, 0).top - 1);
    if (dirty.top < dirty.bottom) InvalidateRect(hwnd, &dirty, FALSE);
    grid_move_editor(g);
}

void GRIDTBLInsertColumnsAfter(HWND hwnd, int column, int count) {
    GridState* g = grid_state(hwnd);
    if (column < 0 || count <= 0) return;
    grid_end_edit(g, false);
    column = std::min(column, g->column_count);
    const int wanted = g->column_count + count;
    // All or nothing: if the total would pass the maximum, no column is inserted, though an open
    // edit has already ended.
    if (!grid_set_column_count(g, wanted) || g->column_count != wanted) return;
    auto& e = g->column_edges;
    const int width = g->default_column_width;
    // Runs from the end down because it works in place; going up would overwrite edges still to be
    // read. With {31,95,159}, one column of 64 after column 1 gives edge 3 = 159 + 64 = 223 and
    // then edge 2 = 95 + 64 = 159.
    for (int i = wanted; i >= column + count + 1; --i)
        e[static_cast<size_t>(i)] = e[static_cast<size_t>(i - count)] + count * width;
    for (int i = column + 1; i <= column + count; ++i) e[static_cast<size_t>(i)] = e[static_cast<size_t>(i) - 1] + width;
    for (int i = 0; i < count; ++i) grid_matrix_insert_column(g->matrix.get(), column + 1);
    grid_update_scroll_ranges(g, true);
    RECT dirty = grid_client(g);
    const RECT s = grid_scrolled_rect(g, 0, column + 1);
    if (grid_rtl(g))
        dirty.right = std::min(dirty.right, s.right + 1);
    else
        dirty.left = std::max(dirty.left, s.left - 1);
    if (dirty.left < dirty.right) InvalidateRect(hwnd, &dirty, FALSE);
    grid_move_editor(g);
}

void GRIDTBLRemoveRows(HWND hwnd, int first, int last) {
    GridState* g = grid_state(hwnd);
    // Row 0 cannot be removed. The selection and an open edit go even when the range then proves
    // empty.
    if (first < 1) return;
    grid_clear_selection(g);
    grid_end_edit(g, false);
    last = std::min(last, g->row_count);
    if (last < first) return;
    const int n = last - first + 1;
    const int remaining = g->row_count - n;
    // The index stays at first, because each removal moves the following rows up into its place.
    for (int i = 0; i < n; ++i) grid_matrix_remove_row(g->matrix.get(), first);
    if (remaining > 0) {
        auto& e = g->row_edges;
        // base is the last pixel before the gap and cut the last pixel inside it; later edges drop
        // by the difference. With {19,39,59,79}, removing row 2 gives base 39 and cut 59, so the
        // old edge 79 becomes 59 and the kept row is still 20 high.
        const int base = e[static_cast<size_t>(first) - 1];
        const int cut = e[static_cast<size_t>(last)];
        for (int i = first; i <= remaining; ++i)
            e[static_cast<size_t>(i)] = e[static_cast<size_t>(last + i - first + 1)] - cut + base;
        // Set directly, not through grid_set_row_count, which would remove further cells from the
        // matrix.
        g->row_count = remaining;
    } else {
        // With the count at 0, the change to one empty row is not taken for "no change", so row 1
        // is laid out again at the default height and the empty flag is set.
        g->row_count = 0;
        GRIDTBLSetRows(hwnd, 0);
    }
    grid_update_scroll_ranges(g, true);
    grid_repaint_all(g);
    grid_move_editor(g);
}

void GRIDTBLRemoveColumns(HWND hwnd, int first, int last) {
    GridState* g = grid_state(hwnd);
    if (first < 1) return;
    grid_clear_selection(g);
    grid_end_edit(g, false);
    last = std::min(last, g->column_count);
    if (last < first) return;
    const int n = last - first + 1;
    const int remaining = g->column_count - n;
    // As with rows, the next column to remove has moved to first.
    for (int i = 0; i < n; ++i) grid_matrix_remove_column(g->matrix.get(), first);
    if (remaining > 0) {
        auto& e = g->column_edges;
        const int base = e[static_cast<size_t>(first) - 1];
        const int cut = e[static_cast<size_t>(last)];
        for (int i = first; i <= remaining; ++i)
            e[static_cast<size_t>(i)] = e[static_cast<size_t>(last + i - first + 1)] - cut + base;
        g->column_count = remaining;
    } else {
        // At least one column remains. Starting from 0 makes the call lay out column 0 at half the
        // default width and column 1 at the full default.
        g->column_count = 0;
        GRIDTBLSetColumns(hwnd, 1);
    }
    grid_update_scroll_ranges(g, true);
    grid_repaint_all(g);
    grid_move_editor(g);
}

void GRIDTBLUpdateRowHeight(HWND hwnd, int row) {
    GridState* g = grid_state(hwnd);
    if ((g->flags & GRIDF_FIT_ROWS) == 0) return;
    int height = GRIDTBLGetRowTextHeight(hwnd, row, -1);
    // The full line is drawn inside the row, so the text needs one pixel more; place_editor takes
    // the same pixel off.
    if ((g->flags_ex & GRIDFX_HLINES) != 0 && (g->flags_ex & GRIDFX_THIN_HLINES) == 0) ++height;
    // GRIDTBLSetRowHeight repaints and moves the editor, so it is called just for a real
    // difference.
    if (height != GRIDTBLGetRowHeight(hwnd, row)) GRIDTBLSetRowHeight(hwnd, row, height);
}

void GRIDTBLAddIxoColumnPointer(HWND hwnd, int column, void* word) {
    GridState* g = grid_state(hwnd);
    if (column < 0 || column > kMaxColumns) return;
    // A word for a column beyond the capacity makes the grid itself wider: column 20 sets the
    // count to 22, within the maximum. This ends an open edit as well.
    if (column >= g->column_capacity) GRIDTBLSetColumns(hwnd, std::min(column + 2, kMaxColumns));
    if (column < static_cast<int>(g->host_words.size())) g->host_words[static_cast<size_t>(column)] = word;
}

void GRIDTBLRemoveIxoColumnPointer(HWND hwnd, int column) {
    GridState* g = grid_state(hwnd);
    if (column >= 0 && column < static_cast<int>(g->host_words.size())) g->host_words[static_cast<size_t>(column)] = nullptr;
}

void* GRIDTBLGetIxoColumnPointer(HWND hwnd, int column) {
    GridState* g = grid_state(hwnd);
    // Tests the capacity, not the count, so a word stored for a column not yet in the grid can be
    // read back.
    if (column < 0 || column >= g->column_capacity) return nullptr;
    return g->host_words[static_cast<size_t>(column)];
}

void GRIDTBLSetFixedRows(HWND hwnd, int count) {
    grid_state(hwnd)->fixed_rows = count;
    grid_repaint_all(grid_state(hwnd));
}
void GRIDTBLSetFixedColumns(HWND hwnd, int count) {
    grid_state(hwnd)->fixed_columns = count;
    grid_repaint_all(grid_state(hwnd));
}
void GRIDTBLSetLabelRows(HWND hwnd, int count) {
    grid_state(hwnd)->label_rows = count;
    grid_repaint_all(grid_state(hwnd));
}
void GRIDTBLSetLabelColumns(HWND hwnd, int count) {
    grid_state(hwnd)->label_columns = count;
    grid_repaint_all(grid_state(hwnd));
}
void GRIDTBLSetFlags(HWND hwnd, uint32_t flags) {
    // Replaces the whole word, including GRIDF_NO_ROWS, which grid_set_row_count keeps there. To
    // change one bit, start from GRIDTBLGetFlags.
    grid_state(hwnd)->flags = flags;
    grid_repaint_all(grid_state(hwnd));
}
void GRIDTBLSetFlagsEx(HWND hwnd, uint32_t flags) {
    grid_state(hwnd)->flags_ex = flags;
    grid_repaint_all(grid_state(hwnd));
}
int GRIDTBLGetFixedRows(HWND hwnd) { return grid_state(hwnd)->fixed_rows; }
int GRIDTBLGetFixedColumns(HWND hwnd) { return grid_state(hwnd)->fixed_columns; }
int GRIDTBLGetLabelRows(HWND hwnd) { return grid_state(hwnd)->label_rows; }
int GRIDTBLGetLabelColumns(HWND hwnd) { return grid_state(hwnd)->label_columns; }
uint32_t GRIDTBLGetFlags(HWND hwnd) { return grid_state(hwnd)->flags; }
uint32_t GRIDTBLGetFlagsEx(HWND hwnd) { return grid_state(hwnd)->flags_ex; }

void GRIDTBLGetCellRect(HWND hwnd, int row, int column, RECT* out) {
    *out = grid_cell_window_rect(grid_state(hwnd), row, column);
}

int GRIDTBLGetCellUnderPoint(HWND hwnd, int x, int y, POINT* out_cell) {
    GridState* g = grid_state(hwnd);
    // A point in the fixed part is already in grid coordinates; the offset is added beyond it
    // only. With the fixed rows ending at 20 and yoff 40, y = 10 stays 10 and y = 30 becomes 70.
    const RECT f = grid_cell_rect(g, g->fixed_rows, g->fixed_columns);
    int gx = x;
    if (grid_rtl(g)) {
        if (x <= f.right) gx = x - g->xoff;
    } else if (x >= f.left) {
        gx = x + g->xoff;
    }
    const int gy = y < f.top ? y : y + g->yoff;
    int column = 0, row = 0;
    const bool found = grid_hit_test(g, gx, gy, &column, &row);
    // The column goes in x and the row in y. On a miss they hold the last index of the axis that
    // missed.
    out_cell->x = column;
    out_cell->y = row;
    return found ? 1 : 0;
}

void GRIDTBLGetPageRect(HWND hwnd, RECT* out) {
    GridState* g = grid_state(hwnd);
    RECT client = grid_client(g);
    // Bounded by the label cells, where grid_scrollable_area is bounded by the fixed ones; the two
    // differ when more rows or columns are fixed than are labels.
    const RECT l = grid_cell_rect(g, g->label_rows, g->label_columns);
    client.top = l.top;
    if (grid_rtl(g))
        client.right = l.right;
    else
        client.left = l.left;
    *out = client;
}

int GRIDTBLGetLeftColumn(HWND hwnd) {
    int column = 0, row = 0;
    grid_top_left_visible(grid_state(hwnd), &column, &row);
    return column;
}

int GRIDTBLGetTopRow(HWND hwnd) {
    int column = 0, row = 0;
    grid_top_left_visible(grid_state(hwnd), &column, &row);
    return row;
}

int GRIDTBLGetFullTopRow(HWND hwnd) {
    GridState* g = grid_state(hwnd);
    const RECT f = grid_cell_rect(g, g->fixed_rows, g->fixed_columns);
    const int x = grid_rtl(g) ? f.right - g->xoff : f.left + g->xoff;
    int column = 0, row = 0;
    // Looks one pixel above the visible top and takes the next row, which skips a row that is cut
    // off. With edges {19,39,59} and one fixed row, yoff 0 gives row 1, while yoff 5 looks at 24,
    // finds row 1 and answers 2.
    grid_hit_test(g, x, f.top + g->yoff - 1, &column, &row);
    return row + 1;
}

int GRIDTBLGetVisibleRows(HWND hwnd) {
    GridState* g = grid_state(hwnd);
    const RECT client = grid_client(g);
    const int x = grid_rtl(g) ? client.left - g->xoff : client.right + g->xoff;
    int column = 0, bottom = 0;
    // Just the row is used. When the rows end above the window's bottom, the miss answers the last
    // row, so the count stays right. Partly visible rows at both ends are included.
    grid_hit_test(g, x, client.bottom + g->yoff, &column, &bottom);
    return bottom - GRIDTBLGetTopRow(hwnd) + 1;
}

int GRIDTBLTestColumnVisible(HWND hwnd, int column) {
    GridState* g = grid_state(hwnd);
    const RECT a = grid_scrollable_area(g);
    const RECT c = grid_cell_window_rect(g, 1, column);
    // A fixed column may start at the window's edge; a scrolling one must show beyond the fixed
    // part.
    const int l = column < g->fixed_columns ? 0 : a.left;
    return l < c.right - 1 && c.left < a.right ? 1 : 0;
}

int GRIDTBLTestColumnFullyVisible(HWND hwnd, int column) {
    GridState* g = grid_state(hwnd);
    const RECT a = grid_scrollable_area(g);
    const RECT c = grid_cell_window_rect(g, 1, column);
    const int l = column < g->fixed_columns ? 0 : a.left;
    if (c.left >= a.right || c.left < l) return 0;
    // A column too wide for the space counts as fully visible once its left edge is in view. With
    // 100 pixels from 20 to 120, a column 150 wide at 20 answers 1, but one 80 wide at 60 answers
    // 0, because scrolling could show it whole.
    if (a.right < c.right - 1 && a.right - l >= c.right - c.left) return 0;
    return 1;
}

int GRIDTBLInvalidateAndEraseCell(HWND hwnd, int row, int column) {
    GridState* g = grid_state(hwnd);
    RECT client = grid_client(g);
    const RECT w = grid_cell_window_rect(g, row, column);
    RECT hit{};
    if (!IntersectRect(&hit, &w, &client)) return 0;
    return InvalidateRect(hwnd, &hit, TRUE);
}

int GRIDTBLInvalidateAndEraseColumn(HWND hwnd, int column) {
    GridState* g = grid_state(hwnd);
    RECT client = grid_client(g);
    const RECT w = grid_cell_window_rect(g, GRIDTBLGetTopRow(hwnd), column);
    const RECT l = grid_cell_rect(g, g->label_rows, g->label_columns);
    // The row passed above matters only for the call; the band takes its height from the end of
    // the label rows to the window's bottom, so column labels are not erased.
    RECT band{w.left, l.top, w.right, client.bottom};
    RECT hit{};
    if (!IntersectRect(&hit, &band, &client)) return 0;
    return InvalidateRect(hwnd, &hit, TRUE);
}

}  // extern "C"
