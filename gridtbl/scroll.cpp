// Scrolling of a grid window: two pixel offsets move every non-fixed column
// and row. The largest offsets end either where half a window of cells
// remains (aligned to a column or row start) or exactly where the last column
// or row reaches the edge. Scroll bars are driven through a divisor so that
// ranges beyond 32767 fit; small moves scroll the window's pixels and repaint
// only the uncovered strip.
#include <algorithm>
#include <cstdlib>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

// Unmirrored grid coordinates of the first scrollable cell.
RECT fixed_end(GridState* g) {
    // The flag is off just for the one call, so the rectangle is measured from the left in both
    // layouts; the saved word then restores the state.
    const uint32_t flags = g->flags;
    g->flags &= ~static_cast<uint32_t>(GRIDF_RIGHT_TO_LEFT);
    RECT f = grid_cell_rect(g, g->fixed_rows, g->fixed_columns);
    g->flags = flags;
    return f;
}

// Any cell's unmirrored rectangle, by the same flag switch as fixed_end. The offset helpers below
// need it because offsets grow from the first scrollable column in both layouts.
RECT raw_rect(GridState* g, int row, int column) {
    const uint32_t flags = g->flags;
    g->flags &= ~static_cast<uint32_t>(GRIDF_RIGHT_TO_LEFT);
    RECT r = grid_cell_rect(g, row, column);
    g->flags = flags;
    return r;
}

// A negative search result counts as the last column, so a point past the end still yields a
// usable index; without edges the answer is column 0.
int column_under(GridState* g, int x) {
    if (g->column_edges.empty()) return 0;
    const int c = grid_find_edge(g->column_edges.data(), g->column_count, x);
    return c >= 0 ? c : g->column_count;
}

int row_under(GridState* g, int y) {
    if (g->row_edges.empty()) return 0;
    const int r = grid_find_edge(g->row_edges.data(), g->row_count, y);
    return r >= 0 ? r : g->row_count;
}

// Rounds a scroll offset down to the start of the column under it. With fixed columns 50 wide and
// the others 80, d = 100 is grid x 150, in the column from 130 to 210, so the result is 80. A d
// that falls among the fixed columns gives a negative offset, which scroll_step clamps.
int column_start(GridState* g, int d) {
    const RECT f = fixed_end(g);
    return raw_rect(g, 0, column_under(g, f.left + d)).left - f.left;
}

// The counterpart of column_start: in its example the result is 210 - 50 - 1 = 159, one pixel
// short of the next column's start. row_end leaves out that last subtraction.
int column_end(GridState* g, int d) {
    const RECT f = fixed_end(g);
    return raw_rect(g, 0, column_under(g, f.left + d)).right - f.left - 1;
}

int row_start(GridState* g, int d) {
    const RECT f = fixed_end(g);
    return raw_rect(g, row_under(g, f.top + d), 0).top - f.top;
}

int row_end(GridState* g, int d) {
    const RECT f = fixed_end(g);
    return raw_rect(g, row_under(g, f.top + d), 0).bottom - f.top;
}

// One scrolling step, in one direction.
void scroll_step(GridState* g, int x, int y) {
    HWND hwnd = g->hwnd;
    // The overrun messages go out before the clamp, while the requested offset still shows the
    // overrun. They are sent even if the grid is already at its limit and nothing moves.
    if (x < 0) SendMessage(hwnd, GRIDN_LEFTOFSTART, 0, 0);
    if (x > g->xmax) SendMessage(hwnd, GRIDN_RIGHTOFEND, 0, 0);
    if (y < 0) SendMessage(hwnd, GRIDN_ABOVETOP, 0, 0);
    if (y > g->ymax) SendMessage(hwnd, GRIDN_BELOWBOTTOM, 0, 0);
    x = std::clamp(x, 0, std::max(0, g->xmax));
    y = std::clamp(y, 0, std::max(0, g->ymax));
    // Old minus new is the distance the pixels travel: going from offset 100 to 130 gives -30, a
    // move to the left.
    int dx = g->xoff - x;
    const int dy = g->yoff - y;
    if (dx == 0 && dy == 0) return;
    // The editor is hidden while the pixels move, so that none of it is
    // scrolled along; it keeps the focus.
    constexpr UINT kQuiet = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    HWND editor = g->editor != nullptr && IsWindowVisible(g->editor) ? g->editor : nullptr;
    if (editor != nullptr) SetWindowPos(editor, nullptr, 0, 0, 0, 0, kQuiet | SWP_HIDEWINDOW);
    RECT area = grid_client(g);
    // A horizontal move leaves out the fixed columns but keeps the fixed rows in the area, since
    // the headings must travel with their columns. A vertical move does the reverse. In
    // right-to-left layout the pixels travel the other way, hence the changed sign.
    if (dx != 0) {
        const RECT f = grid_cell_rect(g, 0, g->fixed_columns);
        if (grid_rtl(g)) {
            area.right = f.right;
            dx = -dx;
        } else {
            area.left = f.left;
        }
    }
    if (dy != 0) area.top = grid_cell_rect(g, g->fixed_rows, 0).top;
    RECT page{};
    GRIDTBLGetPageRect(hwnd, &page);
    // Pixels can be reused if part of the old page remains in view; a move of a page or more
    // repaints the whole area.
    if (std::abs(dx) < page.right - page.left && std::abs(dy) < page.bottom - page.top) {
        // Pending paint must be done at the old offset, or stale parts would be shifted along. The
        // new offsets must be in place before the second UpdateWindow, which draws the uncovered
        // strip with them.
        UpdateWindow(hwnd);
        g->xoff = x;
        g->yoff = y;
        ScrollWindow(hwnd, dx, dy, &area, &area);
        UpdateWindow(hwnd);
    } else {
        g->xoff = x;
        g->yoff = y;
        InvalidateRect(hwnd, &area, FALSE);
    }
    grid_update_scroll_pos(g, true);
    grid_move_editor(g, false);
    // Painting and the calls above can run other handlers, so the editor is shown again only if it
    // is still the grid's current one.
    if (editor != nullptr && g->editor == editor) SetWindowPos(editor, nullptr, 0, 0, 0, 0, kQuiet | SWP_SHOWWINDOW);
    PostMessage(hwnd, GRIDN_SCROLLED, 0, 0);
}

int page_width(GridState* g) {
    const RECT s = grid_scrollable_area(g);
    return s.right - s.left;
}

int page_height(GridState* g) {
    const RECT s = grid_scrollable_area(g);
    return s.bottom - s.top;
}

void set_bar(HWND hwnd, int bar, int largest, int size, int divisor, bool keep, bool redraw) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | (keep ? SIF_DISABLENOSCROLL : 0);
    si.nMin = 0;
    // Windows lets the thumb go up to nMax - nPage + 1. With largest 1000, size 400 and divisor 1
    // that is 1399 - 400 + 1 = 1000, exactly the largest offset.
    si.nMax = (largest + size - 1) / divisor;
    si.nPage = static_cast<UINT>(std::max(0, size / divisor));
    SetScrollInfo(hwnd, bar, &si, redraw ? TRUE : FALSE);
}

void line_right(GridState* g) {
    int c = 0, r = 0;
    grid_top_left_visible(g, &c, &r);
    if (c < g->column_count) {
        const int old = g->xoff;
        grid_scroll_to_column(g, std::min(c + 1, g->column_count));
        // If the step to the next column did not advance the offset, a whole page is tried
        // instead; scroll_step keeps it within the range.
        if (g->xoff <= old) grid_scroll_to(g, g->xoff + page_width(g), g->yoff);
    }
}

}  // namespace

namespace {

void set_scroll_ranges(GridState* g, bool redraw) {
    const RECT t = grid_cell_rect(g, g->row_count, g->column_count);
    const RECT client = grid_client(g);
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // Half a window of cells stays in view at the end unless the exact flag is set, or the host
    // owns the bar and the last cell already fits the client area.
    bool half_x = (g->flags & GRIDF_HRANGE_EXACT) == 0;
    if ((g->flags & GRIDF_HBAR_BY_HOST) != 0 && (grid_rtl(g) ? t.left >= client.left : t.right <= client.right))
        half_x = false;
    bool half_y = (g->flags & GRIDF_VRANGE_EXACT) == 0;
    if ((g->flags & GRIDF_VBAR_BY_HOST) != 0 && t.bottom <= client.bottom) half_y = false;
    const RECT raw = raw_rect(g, g->row_count, g->column_count);
    // With the last column ending at 2000 and a client width of 600, the offset looked up is 2000
    // - 300 - 1 = 1699. Using the 50 and 80 pixel columns from above, it rounds down to 1680.
    if (half_x)
        g->xmax = column_start(g, std::max(0, static_cast<int>(raw.right) - w / 2 - 1));
    else if (grid_rtl(g))
        g->xmax = t.left < 0 ? 1 - t.left : 0;
    else
        g->xmax = std::max(0, static_cast<int>(t.right) - w - 1);
    if (half_y)
        g->ymax = row_start(g, std::max(0, static_cast<int>(t.bottom) - h / 2 - 1));
    else
        g->ymax = std::max(0, static_cast<int>(t.bottom) - h - 1);
    const bool keep_h = (g->flags & GRIDF_HSCROLL_ALWAYS) != 0;
    const bool keep_v = (g->flags & GRIDF_VSCROLL_ALWAYS) != 0;
    // A range that shrank pulls the offsets back with it, before the divisors and bars are set
    // from the new limits.
    g->xoff = std::min(g->xoff, g->xmax);
    g->yoff = std::min(g->yoff, g->ymax);
    // Scroll messages carry 16-bit positions. A largest offset of 70000 gives 70000 / 32767 + 1 =
    // 3, so positions end near 23333; small ranges get 1, and the divisor is not zero.
    g->xdiv = g->xmax / 32767 + 1;
    g->ydiv = g->ymax / 32767 + 1;
    set_bar(g->hwnd, SB_HORZ, g->xmax, w, g->xdiv, keep_h, false);
    set_bar(g->hwnd, SB_VERT, g->ymax, h, g->ydiv, keep_v, redraw);
    // A bar that need not stay gets an empty range when there is nothing to
    // scroll: it disappears, and the bar queries report it gone.
    if (!keep_h && g->xmax == 0) SetScrollRange(g->hwnd, SB_HORZ, 0, 0, FALSE);
    if (!keep_v && g->ymax == 0) SetScrollRange(g->hwnd, SB_VERT, 0, 0, redraw ? TRUE : FALSE);
    // The arrows are set after the range, which would otherwise enable them again.
    if (keep_h && (g->flags & GRIDF_HBAR_BY_HOST) == 0)
        EnableScrollBar(g->hwnd, SB_HORZ, g->xmax == 0 ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
    if (keep_v && (g->flags & GRIDF_VBAR_BY_HOST) == 0)
        EnableScrollBar(g->hwnd, SB_VERT, g->ymax == 0 ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
}

}  // namespace

// A bar that comes or goes changes the client area, and with it the ranges:
// they are set again until the client area stays (the nested WM_SIZE is left
// to this loop).
void grid_update_scroll_ranges(GridState* g, bool redraw) {
    if (g->row_count == 0 || g->column_count == 0 || g->in_ranges) return;
    g->in_ranges = true;
    // The pass limit ends the loop even if a bar keeps coming and going because of the space it
    // takes itself.
    for (int pass = 0; pass < 3; ++pass) {
        const RECT before = grid_client(g);
        set_scroll_ranges(g, redraw);
        const RECT after = grid_client(g);
        if (EqualRect(&before, &after)) break;
    }
    g->in_ranges = false;
}

void grid_update_scroll_pos(GridState* g, bool redraw) {
    // The bar counts from the left, so in right-to-left layout offset 0 puts the thumb at the
    // right end.
    const int x = grid_rtl(g) ? (g->xmax - g->xoff) / g->xdiv : g->xoff / g->xdiv;
    SetScrollPos(g->hwnd, SB_HORZ, x, redraw ? TRUE : FALSE);
    SetScrollPos(g->hwnd, SB_VERT, g->yoff / g->ydiv, redraw ? TRUE : FALSE);
}

// One axis at a time, because scroll_step cuts off the fixed cells of each axis that moves; a
// diagonal step would leave the headings behind. The second call reads the xoff the first one
// settled on.
void grid_scroll_to(GridState* g, int x, int y) {
    if (x != g->xoff) scroll_step(g, x, g->yoff);
    if (y != g->yoff) scroll_step(g, g->xoff, y);
}

void grid_scroll_to_column(GridState* g, int column) {
    // The upper bound is raised to fixed_columns because std::clamp needs its bounds in order,
    // even when there are no scrollable columns.
    column = std::clamp(column, g->fixed_columns, std::max(g->fixed_columns, g->column_count));
    const RECT c = grid_cell_rect(g, 0, column);
    const RECT f = grid_cell_rect(g, 0, g->fixed_columns);
    const int offset = grid_rtl(g) ? f.right - c.right : c.left - f.left;
    grid_scroll_to(g, offset, g->yoff);
}

LRESULT grid_on_hscroll(GridState* g, WPARAM wparam) {
    int code = LOWORD(wparam);
    const int position = HIWORD(wparam);
    // The line codes are 0 and 1 and the page codes 2 and 3, so flipping the lowest bit swaps left
    // and right; thumb codes are larger and stay as they are.
    if (grid_rtl(g) && code <= SB_PAGERIGHT) code ^= 1;
    int c = 0, r = 0;
    grid_top_left_visible(g, &c, &r);
    switch (code) {
    case SB_LINELEFT: {
        if (c < g->fixed_columns) return 0;
        const int old = g->xoff;
        // A partly hidden first column is brought to its start; if the offset did not go down, it
        // was already there, and the column before it is taken.
        grid_scroll_to_column(g, c);
        if (g->xoff >= old) grid_scroll_to_column(g, std::max(g->fixed_columns, c - 1));
        break;
    }
    case SB_LINERIGHT:
        line_right(g);
        break;
    case SB_PAGELEFT:
        grid_scroll_to(g, column_start(g, g->xoff - page_width(g)), g->yoff);
        break;
    case SB_PAGERIGHT: {
        const int next = column_start(g, g->xoff + page_width(g));
        // In a column wider than the page, the rounded target can be the current offset itself;
        // line_right then gets past it.
        if (next > g->xoff)
            grid_scroll_to(g, next, g->yoff);
        else
            line_right(g);
        break;
    }
    case SB_THUMBPOSITION:
        grid_scroll_to(g, position * g->xdiv, g->yoff);
        break;
    case SB_THUMBTRACK:
        grid_scroll_to(g, position * g->xdiv, g->yoff);
        return 0;
    default:
        return 0;
    }
    // Sets the thumb even when scroll_step returned early, since Windows does not keep a dragged
    // thumb in place by itself.
    grid_update_scroll_pos(g, true);
    return 0;
}

LRESULT grid_on_vscroll(GridState* g, WPARAM wparam) {
    const int code = LOWORD(wparam);
    const int position = HIWORD(wparam);
    int c = 0, r = 0;
    grid_top_left_visible(g, &c, &r);
    switch (code) {
    case SB_LINEUP:
        // At the first scrollable row the target offset is 0, which scroll_step does not count as
        // an overrun, so the message is sent here.
        if (r > g->fixed_rows)
            r = std::max(r - 1, g->fixed_rows);
        else
            SendMessage(g->hwnd, GRIDN_ABOVETOP, 0, 0);
        GRIDTBLScrollToRow(g->hwnd, r);
        break;
    case SB_LINEDOWN:
        if (r == g->row_count)
            SendMessage(g->hwnd, GRIDN_BELOWBOTTOM, 0, 0);
        else
            r = std::min(r + 1, g->row_count);
        GRIDTBLScrollToRow(g->hwnd, r);
        break;
    case SB_PAGEUP:
        grid_scroll_to(g, g->xoff, row_start(g, g->yoff - page_height(g)));
        break;
    case SB_PAGEDOWN:
        grid_scroll_to(g, g->xoff, row_start(g, g->yoff + page_height(g)));
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        int y = position * g->ydiv;
        // Dragging snaps to row starts: with rows 20 high, 47 becomes 40. The largest offset is
        // exempt, as it may lie inside a row and could not be reached otherwise.
        if ((g->flags & GRIDF_VTHUMB_PIXELS) == 0 && y < g->ymax) y = row_start(g, y);
        grid_scroll_to(g, g->xoff, y);
        if (code == SB_THUMBTRACK) return 0;
        break;
    }
    default:
        return 0;
    }
    grid_update_scroll_pos(g, true);
    return 0;
}

LRESULT grid_on_wheel(GridState* g, WPARAM wparam) {
    const int top = GRIDTBLGetTopRow(g->hwnd);
    const int bottom = top + GRIDTBLGetVisibleRows(g->hwnd) - 1;
    const int span = bottom - top;
    // Small windows scroll by fewer rows so that some stay in view. With top row 10 and 8 visible
    // rows, span is 7 and step 3, so a delta of -240 leads to row 16. A delta below 120 in size
    // divides to zero and moves nothing.
    const int step = span >= 4 ? 3 : span < 3 ? 1 : 2;
    const int row = top - step * (GET_WHEEL_DELTA_WPARAM(wparam) / 120);
    if (row != top) {
        GRIDTBLScrollToRow(g->hwnd, row);
        grid_update_scroll_pos(g, true);
    }
    return 0;
}

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

void GRIDTBLScrollToRow(HWND hwnd, int row) {
    GridState* g = grid_state(hwnd);
    // The lower bound is applied last, so fixed_rows wins when the grid has no more rows than
    // that.
    const int r = std::max(std::min(row, g->row_count), g->fixed_rows);
    const int offset = grid_cell_rect(g, r, 0).top - grid_cell_rect(g, g->fixed_rows, 0).top;
    grid_scroll_to(g, g->xoff, offset);
    grid_update_scroll_pos(g, true);
}

void GRIDTBLSetLeftTop(HWND hwnd, int column, int row) {
    GridState* g = grid_state(hwnd);
    column = std::clamp(column, 1, std::max(1, g->column_count));
    row = std::clamp(row, 1, std::max(1, g->row_count));
    GRIDTBLScrollToRow(hwnd, row);
    grid_scroll_to_column(g, column);
    grid_update_scroll_pos(g, true);
}

void GRIDTBLShowCell(HWND hwnd, int row, int column) {
    GridState* g = grid_state(hwnd);
    column = std::clamp(column, 0, std::max(0, g->column_count));
    row = std::clamp(row, 0, std::max(0, g->row_count));
    // The window rectangle w tells whether the cell is cut off at the current offsets; the
    // unscrolled rectangle cell gives the new ones. An axis that needs no move keeps its offset.
    const RECT s = grid_scrollable_area(g);
    const RECT w = grid_cell_window_rect(g, row, column);
    const RECT cell = grid_cell_rect(g, row, column);
    const int pw = s.right - s.left;
    const int ph = s.bottom - s.top + 1;
    const bool fixed_column = column < g->fixed_columns;
    int fx = 0;
    if (!fixed_column) fx = grid_rtl(g) ? grid_cell_rect(g, 0, 0).right - s.right : s.left;
    const int fy = row < g->fixed_rows ? 0 : s.top;
    int x = g->xoff;
    int y = g->yoff;
    const bool wider = cell.right - cell.left > pw;
    if (!grid_rtl(g)) {
        // Rounds up to a column's end so the cell fits whole. With a pane from 50 to 440 and a
        // cell from 530 to 610, 610 - 390 - 50 = 170 lies in the column from 210 to 290, giving
        // 239; the cell then stands at 291 to 371.
        if (s.right < w.right - 1) x = wider ? cell.left - fx : column_end(g, cell.right - pw - fx);
        if (w.left < fx) x = cell.left - fx;
    } else {
        if (w.left - 1 < s.left) x = wider ? cell.right - fx : -cell.left;
        if (s.right < w.right) x = s.right - cell.right;
    }
    if (s.bottom < w.bottom) y = row_end(g, cell.bottom - ph - fy - 1);
    // Tested after the bottom edge, so a cell cut off at both ends is aligned by its top.
    if (w.top < fy) y = cell.top - fy;
    grid_scroll_to(g, x, y);
    grid_update_scroll_pos(g, true);
}

int GRIDTBLHasHScrollBar(HWND hwnd) {
    int low = 0, high = 0;
    GetScrollRange(hwnd, SB_HORZ, &low, &high);
    // Reads the range left by set_scroll_ranges: equal ends mean the bar was dropped. A bar kept
    // by GRIDF_HSCROLL_ALWAYS retains a page-sized range and still counts as present.
    return low != high ? 1 : 0;
}

int GRIDTBLHasVScrollBar(HWND hwnd) {
    int low = 0, high = 0;
    GetScrollRange(hwnd, SB_VERT, &low, &high);
    return low != high ? 1 : 0;
}

}  // extern "C"

namespace gridtbl {

int grid_autoscroll_offset(GridState* g, bool vertical, int v) {
    // The distance is capped at half a page, then rounded outward to a cell edge. With yoff 100, a
    // page of 300 and rows 20 high, v = 200 is cut to 150, and offset 250 becomes the row end 260.
    // The result is not limited to the scroll range here.
    const int half = (vertical ? page_height(g) : page_width(g)) / 2;
    const int a = std::min(std::abs(v), half);
    const int offset = vertical ? g->yoff : g->xoff;
    if (vertical) return v <= 0 ? row_start(g, offset - a) : row_end(g, offset + a);
    return v <= 0 ? column_start(g, offset - a) : column_end(g, offset + a);
}

}  // namespace gridtbl
