// The selection list, the shown selection and the current cell of a grid.
//
// The list holds rectangles of cells (inclusive); a rectangle whose left
// column is 0 selects whole rows, one whose top row is 0 whole columns. The
// rectangle added last is the anchor that dragging and Shift-keys stretch.
// The selection is shown by inverting a region: the selected cells clipped
// to their panes, less the inside of the current cell, plus a frame around
// the anchor. A change inverts only the exclusive-or of the regions before
// and after it, directly on the window; a paint pass inverts the region over
// what it drew, so the two stay consistent.
#include <algorithm>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

HRGN empty_region() { return CreateRectRgn(0, 0, 0, 0); }

void add_rect(HRGN region, const RECT& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
}

// The span of a rectangle of cells in window coordinates.
RECT span_of(GridState* g, const GridSelectionRect& q) {
    const RECT a = grid_cell_window_rect(g, q.top, q.left);
    const RECT b = grid_cell_window_rect(g, q.bottom, q.right);
    return RECT{std::min(a.left, b.left), a.top, std::max(a.right, b.right), b.bottom};
}

struct AreaFrame {
    RECT bound{};  // B
    int x0 = 0, y0 = 0;
    RECT scroll{};  // S
};

AreaFrame area_frame(GridState* g) {
    AreaFrame f;
    const RECT client = grid_client(g);
    const RECT last = grid_cell_window_rect(g, g->row_count, g->column_count);
    // The grid's own left edge: the last column's in right-to-left layout, else 0.
    f.bound = RECT{0, 0, std::min(last.right, client.right + 1), std::min(last.bottom, client.bottom + 1)};
    if (grid_rtl(g)) f.bound = RECT{last.left, 0, client.right + 1, f.bound.bottom};
    const RECT l = grid_cell_rect(g, g->label_rows, g->label_columns);
    f.x0 = grid_rtl(g) ? l.right : l.left;
    f.y0 = l.top;
    f.scroll = grid_scrollable_area(g);
    return f;
}

// Narrows k by the panes the rectangle's sides lie in.
void clip_by_panes(GridState* g, const AreaFrame& f, const GridSelectionRect& q, RECT* k) {
    // A rectangle that starts in a scrolled column is kept off the fixed
    // columns, on whichever side they stand.
    if (q.left >= g->fixed_columns) {
        if (grid_rtl(g))
            k->right = f.scroll.right;
        else
            k->left = f.scroll.left;
    }
    if (q.top >= g->fixed_rows) k->top = f.scroll.top;
    if (q.right < g->fixed_columns) {
        if (grid_rtl(g))
            k->left = f.scroll.right - 1;
        else
            k->right = f.scroll.left - 1;
    }
    if (q.bottom < g->fixed_rows) k->bottom = f.scroll.top - 1;
}

RECT clip_of(GridState* g, const AreaFrame& f, const GridSelectionRect& q) {
    RECT k = f.bound;
    if (q.left != 0) {
        if (grid_rtl(g))
            k.right = f.x0;
        else
            k.left = f.x0;
    }
    if (q.top != 0) k.top = f.y0;
    clip_by_panes(g, f, q, &k);
    return k;
}

void selected_area(GridState* g, HRGN area, bool framed) {
    if (g->editor != nullptr || g->selection.empty()) return;
    const AreaFrame f = area_frame(g);
    bool added = false;
    for (size_t i = 0; i < g->selection.size(); ++i) {
        const GridSelectionRect& q = g->selection[i];
        RECT e = span_of(g, q);
        if (framed && static_cast<int>(i) == g->anchor) InflateRect(&e, -2, -2);
        const RECT k = clip_of(g, f, q);
        RECT hit{};
        if (!IntersectRect(&hit, &e, &k)) continue;
        if (q.left == 0 && !grid_rtl(g)) hit.left = 0;
        if (q.top == 0) hit.top = 0;
        hit.right -= 1;
        hit.bottom -= 1;
        add_rect(area, hit);
        added = true;
    }
    if (!added || !framed) return;
    RECT k = clip_of(g, f, g->selection.back());
    if (grid_rtl(g))
        k.right = f.x0;
    else
        k.left = f.x0;
    k.top = f.y0;
    RECT c = grid_cell_window_rect(g, g->current_row, g->current_column);
    InflateRect(&c, -2, -2);
    RECT cut{};
    if (IntersectRect(&cut, &c, &k)) {
        HRGN hole = CreateRectRgnIndirect(&cut);
        CombineRgn(area, area, hole, RGN_DIFF);
        DeleteObject(hole);
    }
}

void anchor_frame(GridState* g, HRGN region) {
    if (g->anchor < 0 || g->anchor >= static_cast<int>(g->selection.size())) return;
    const GridSelectionRect& q = g->selection[static_cast<size_t>(g->anchor)];
    const AreaFrame f = area_frame(g);
    const RECT e = span_of(g, q);
    RECT k{};
    GRIDTBLGetPageRect(g->hwnd, &k);
    clip_by_panes(g, f, q, &k);
    const RECT strips[] = {
        {e.left - 2, e.top - 1, e.left + 1, e.bottom + 1},
        {e.right - 2, e.top - 1, e.right + 1, e.bottom + 1},
        {e.left - 1, e.top - 2, e.right + 1, e.top + 1},
        {e.left - 1, e.bottom - 2, e.right + 1, e.bottom + 1},
    };
    for (const RECT& s : strips) {
        RECT hit{};
        if (IntersectRect(&hit, &s, &k)) add_rect(region, hit);
    }
}

void invert(GridState* g, HRGN region) {
    HDC dc = GetDC(g->hwnd);
    InvertRgn(dc, region);
    ReleaseDC(g->hwnd, dc);
}

// Inverts the exclusive-or of old_region and the region now, and deletes old_region.
void invert_change(GridState* g, HRGN old_region) {
    HRGN now = grid_selection_region(g);
    CombineRgn(now, now, old_region, RGN_XOR);
    invert(g, now);
    DeleteObject(now);
    DeleteObject(old_region);
}

// Appends a rectangle as the anchor; false when the list is full.
bool append(GridState* g, const GridSelectionRect& r) {
    if (static_cast<int>(g->selection.size()) >= kMaxSelection) return false;
    g->selection.push_back(r);
    g->anchor = static_cast<int>(g->selection.size()) - 1;
    PostMessage(g->hwnd, GRIDN_SELECTION, 0, 0);
    return true;
}

POINT default_origin(GridState* g, const GridSelectionRect& r) {
    return POINT{std::max(r.left, g->label_columns), std::max(r.top, g->label_rows)};
}

bool valid_index(GridState* g, int index) { return index >= 1 && index <= static_cast<int>(g->selection.size()); }

}  // namespace

HRGN grid_selection_region(GridState* g) {
    HRGN region = empty_region();
    if ((g->flags & GRIDF_SHOW_SELECTION) == 0) return region;
    const bool framed = SendMessage(g->hwnd, GRIDN_SELECTIONFRAME, 0, 0) == 0;
    selected_area(g, region, framed);
    if (framed) anchor_frame(g, region);
    return region;
}

void grid_invert_selection(GridState* g, HDC dc, const RECT& rect) {
    if ((g->flags & GRIDF_SHOW_SELECTION) == 0 || g->selection.empty()) return;
    HRGN region = grid_selection_region(g);
    HRGN clip = CreateRectRgnIndirect(&rect);
    CombineRgn(region, region, clip, RGN_AND);
    InvertRgn(dc, region);
    DeleteObject(clip);
    DeleteObject(region);
}

void grid_clear_selection(GridState* g) {
    HRGN shown = grid_selection_region(g);
    invert(g, shown);
    DeleteObject(shown);
    g->selection.clear();
    g->anchor = -1;
    PostMessage(g->hwnd, GRIDN_SELECTION, 0, 0);
}

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

void GRIDTBLClearSelection(HWND hwnd) { grid_clear_selection(grid_state(hwnd)); }

void GRIDTBLAddSelection(HWND hwnd, const GridSelectionRect* rect) {
    POINT origin = default_origin(grid_state(hwnd), *rect);
    GRIDTBLAddSelectionOrg(hwnd, rect, &origin);
}

void GRIDTBLAddSelectionOrg(HWND hwnd, const GridSelectionRect* rect, const POINT* origin) {
    GridState* g = grid_state(hwnd);
    if (origin->x != g->current_column || origin->y != g->current_row) PostMessage(hwnd, GRIDN_CURRENTCELL, 0, 0);
    HRGN before = grid_selection_region(g);
    append(g, *rect);
    g->current_column = origin->x;
    g->current_row = origin->y;
    invert_change(g, before);
}

void GRIDTBLSetSelection(HWND hwnd, const GridSelectionRect* rect) {
    POINT origin = default_origin(grid_state(hwnd), *rect);
    GRIDTBLSetSelectionOrg(hwnd, rect, &origin);
}

void GRIDTBLSetSelectionOrg(HWND hwnd, const GridSelectionRect* rect, const POINT* origin) {
    GridState* g = grid_state(hwnd);
    if (origin->x != g->current_column || origin->y != g->current_row) PostMessage(hwnd, GRIDN_CURRENTCELL, 0, 0);
    HRGN before = grid_selection_region(g);
    invert(g, before);
    DeleteObject(before);
    g->selection.clear();
    g->anchor = -1;
    append(g, *rect);
    g->current_column = origin->x;
    g->current_row = origin->y;
    HRGN after = grid_selection_region(g);
    invert(g, after);
    DeleteObject(after);
}

void GRIDTBLChangeSelection(HWND hwnd, const GridSelectionRect* rect, int index) {
    GridState* g = grid_state(hwnd);
    if (!valid_index(g, index)) return;
    PostMessage(hwnd, GRIDN_SELECTION, 0, 0);
    HRGN before = grid_selection_region(g);
    g->selection[static_cast<size_t>(index) - 1] = *rect;
    invert_change(g, before);
}

namespace {

GridSelectionRect corner_rect(GridState* g, int column, int row) {
    const GridSelectionRect& a = g->selection[static_cast<size_t>(g->anchor)];
    const int fc = a.left < g->label_columns ? 0 : g->current_column;
    const int fr = a.top < g->label_rows ? 0 : g->current_row;
    return GridSelectionRect{std::min(fc, column), std::min(fr, row), std::max(fc, column), std::max(fr, row)};
}

}  // namespace

void GRIDTBLSetSelectionCorner(HWND hwnd, int column, int row) {
    GridState* g = grid_state(hwnd);
    if (g->anchor < 0) return;
    const GridSelectionRect r = corner_rect(g, column, row);
    GRIDTBLChangeSelection(hwnd, &r, static_cast<int>(g->selection.size()));
}

void GRIDTBLSetSelectionCornerPrim(HWND hwnd, int column, int row) {
    GridState* g = grid_state(hwnd);
    if (g->anchor < 0) return;
    g->selection[static_cast<size_t>(g->anchor)] = corner_rect(g, column, row);
}

int GRIDTBLGetSelectionSize(HWND hwnd) { return static_cast<int>(grid_state(hwnd)->selection.size()); }

int GRIDTBLGetSelection(HWND hwnd, GridSelectionRect* out, int index) {
    GridState* g = grid_state(hwnd);
    if (!valid_index(g, index)) return 0;
    *out = g->selection[static_cast<size_t>(index) - 1];
    return 1;
}

void GRIDTBLDelSelection(HWND hwnd, int index) {
    GridState* g = grid_state(hwnd);
    if (!valid_index(g, index)) return;
    g->selection.erase(g->selection.begin() + (index - 1));
    // The anchor keeps its place in the list; past the end it stays on the last.
    if (g->selection.empty())
        g->anchor = -1;
    else
        g->anchor = std::min(g->anchor, static_cast<int>(g->selection.size()) - 1);
}

HRGN GRIDTBLGetSelectionRegion(HWND hwnd) { return grid_selection_region(grid_state(hwnd)); }

int GRIDTBLGetCurrentRow(HWND hwnd) { return grid_state(hwnd)->current_row; }
int GRIDTBLGetCurrentColumn(HWND hwnd) { return grid_state(hwnd)->current_column; }

void GRIDTBLSetCurrentCell(HWND hwnd, int row, int column) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    grid_repaint_cell(g, g->current_row, g->current_column, false);
    if (row == g->current_row && column == g->current_column) return;
    g->current_column = std::clamp(column, 0, std::max(0, g->column_count));
    g->current_row = std::clamp(row, 0, std::max(0, g->row_count));
    grid_repaint_cell(g, g->current_row, g->current_column, false);
    PostMessage(hwnd, GRIDN_CURRENTCELL, 0, 0);
}

void GRIDTBLSetFocusToCell(HWND hwnd, int row, int column) {
    GRIDTBLSetCurrentCell(hwnd, row, column);
    GridState* g = grid_state(hwnd);
    const GridSelectionRect cell{g->current_column, g->current_row, g->current_column, g->current_row};
    GRIDTBLSetSelection(hwnd, &cell);
    GRIDTBLShowCell(hwnd, g->current_row, g->current_column);
    grid_update_scroll_pos(g, true);
}

}  // extern "C"
