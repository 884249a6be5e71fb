// Mouse tracking of a grid window: the hover test and its cursors, row and
// column resizing with inverted lines, column moves with an inverted box,
// selecting by clicking and dragging with autoscroll, and the mouse
// notifications with the character position under the mouse.
//
// A press starts what the hover test found under the mouse; the moves track
// it; the release (or a cancelling release with wparam and lparam -1, which
// the host sends when the grid loses the focus) ends it and reports the new
// size or the column move through 1167, 1165 and 1168, whose class answers
// apply them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

// Library-wide: a double click makes the next mouse move ignored.
bool g_ignore_next_move = false;

// The slop is inclusive on both sides of an edge: with an edge at 100, near accepts positions 97
// to 103.
constexpr int kEdgeSlop = 3;
constexpr int kScrollEdge = 4;

bool host_moves(GridState* g) { return grid_callback(g, GRIDCB_HOSTMOVES, 0, 0) != 0; }

RECT page_rect(GridState* g) {
    RECT page{};
    GRIDTBLGetPageRect(g->hwnd, &page);
    return page;
}

// The rectangle comes in client coordinates while ClipCursor wants screen ones. The clip applies
// to the whole desktop, so each tracking that sets it must end in end_tracking, which lifts it
// with a null rectangle.
void confine_cursor(GridState* g, RECT r) {
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ClientToScreen(g->hwnd, &corners[0]);
    ClientToScreen(g->hwnd, &corners[1]);
    RECT screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ClipCursor(&screen);
}

// Draws (or, drawn again, erases) the tracking line at the tracked position.
void draw_line(GridState* g, bool horizontal) {
    // Asked just for the vertical line, where a zero answer draws nothing. The question comes up
    // for the drawing and for the erasing alike, so the window has to answer the same during one
    // resize, or a line stays behind.
    if (!horizontal && SendMessage(g->hwnd, GRIDN_DRAWRESIZELINE, 0, 0) == 0) return;
    HDC dc = GetDC(g->hwnd);
    // R2_NOT inverts what is on the screen and ignores the pen colour. Drawing the same line a
    // second time therefore restores the pixels, provided the position and the content under it
    // have not changed in between.
    const int old_rop = SetROP2(dc, R2_NOT);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    if (horizontal) {
        MoveToEx(dc, g->line_start, g->track_y, nullptr);
        LineTo(dc, g->line_end, g->track_y);
    } else {
        MoveToEx(dc, g->track_x, g->line_start, nullptr);
        LineTo(dc, g->track_x, g->line_end);
    }
    SelectObject(dc, old_pen);
    SetROP2(dc, old_rop);
    ReleaseDC(g->hwnd, dc);
}

// Takes the tracked column's rectangle in row 0. Clipped to the page, it gives the visible part of
// a column that is scrolled partly out of view.
RECT moved_column_rect(GridState* g, bool clipped) {
    RECT r = grid_cell_window_rect(g, 0, g->tracked);
    if (clipped) {
        const RECT page = page_rect(g);
        r.left = std::max(r.left, page.left);
        r.right = std::min(r.right, page.right);
    }
    return r;
}

// Draws (or erases) the column move box with its right edge at track_x.
void draw_box(GridState* g) {
    // When the host handles moves, the box is drawn on the parent window so that it can leave the
    // grid. Otherwise it stays in the grid's own window with its top at 0, whatever track_y holds.
    const bool in_parent = host_moves(g);
    const RECT r = moved_column_rect(g, in_parent);
    POINT at{g->track_x, in_parent ? g->track_y : 0};
    HWND target = g->hwnd;
    if (in_parent && GetParent(g->hwnd) != nullptr) {
        target = GetParent(g->hwnd);
        MapWindowPoints(g->hwnd, target, &at, 1);
    }
    HDC dc = GetDC(target);
    const int old_rop = SetROP2(dc, R2_NOT);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // track_x is the right edge, so the left one follows from the width: 200 with a column 80 wide
    // gives a box from 120 to 200. LineTo leaves out its end point, so each corner is inverted
    // once and not switched back by the next side.
    const int left = at.x - (r.right - r.left);
    MoveToEx(dc, left, at.y, nullptr);
    LineTo(dc, left, at.y + g->box_height);
    LineTo(dc, at.x, at.y + g->box_height);
    LineTo(dc, at.x, at.y);
    LineTo(dc, left, at.y);
    SelectObject(dc, old_pen);
    SetROP2(dc, old_rop);
    ReleaseDC(target, dc);
}

// Kinds set here: 0 over the open editor, 1 for plain selecting, 2 on a row edge, 3 on a column
// edge, 4 on a column that can be moved. start_tracking branches on the stored kind.
void set_cursor_kind(GridState* g, int kind) {
    g->cursor_kind = kind;
    SendMessage(g->hwnd, GRIDN_CURSORKIND, static_cast<WPARAM>(kind), 0);
}

bool near(int a, int b) { return std::abs(a - b) <= kEdgeSlop; }

// v kept within low and high; low wins when the range is empty (a window
// smaller than what must fit in it).
int keep_within(int v, int low, int high) { return std::max(low, std::min(v, high)); }

// Leaves its result in cursor_kind and, for kinds 2 to 4, in tracked, the row or column concerned.
// A later press acts on these two fields, so they have to be set together.
void hover_test(GridState* g, int x, int y) {
    POINT cell{};
    GRIDTBLGetCellUnderPoint(g->hwnd, x, y, &cell);
    if (g->editor != nullptr && cell.x == g->place_column && cell.y == g->place_row) {
        set_cursor_kind(g, 0);
        return;
    }
    if (g->tracking >= 1 && g->tracking <= 5) {
        set_cursor_kind(g, 1);
        return;
    }
    const bool moves = host_moves(g);
    // A header row of height 1 or less offers no column work at all, and otherwise the host must
    // either handle moves or allow resizing.
    const bool columns_allowed =
        GRIDTBLGetRowHeight(g->hwnd, 0) > 1 && (moves || grid_callback(g, GRIDCB_MAYRESIZE, 0, 0) != 0);
    int kind = 1;
    // The first cell past the labels marks the label area: points above its top are in the label
    // rows, points left of its left edge in the label columns. The same cell for the fixed part
    // gives the border where scrolled cells begin.
    const RECT l = grid_cell_rect(g, g->label_rows, g->label_columns);
    const RECT f = grid_cell_rect(g, g->fixed_rows, g->fixed_columns);
    const RECT w = grid_cell_window_rect(g, cell.y, cell.x);
    if (y < l.top && columns_allowed && (g->flags & GRIDF_COLUMN_RESIZE) != 0) {
        // Left to right, a cell's left edge is the trailing edge of the column before it: with
        // column 3 starting at 200, a mouse at 202 tracks column 2. Right to left, that edge
        // belongs to the cell's own column.
        if (cell.x > 0 && near(x, w.left)) {
            kind = 3;
            g->tracked = grid_rtl(g) ? cell.x : cell.x - 1;
            // With the body scrolled, the column before the one under the mouse can be hidden
            // behind the fixed columns. At that border the edge seen is the last fixed column's,
            // so with one fixed column and column 7 next to it, column 0 is tracked and not 6.
            if (g->fixed_columns > 0 && near(x, grid_rtl(g) ? f.right : f.left))
                g->tracked = grid_rtl(g) ? g->fixed_columns : g->fixed_columns - 1;
        } else if (near(x, w.right) && (!grid_rtl(g) || cell.x > 0)) {
            kind = 3;
            g->tracked = grid_rtl(g) ? cell.x - 1 : cell.x;
        } else if (cell.x != 0 && (moves || cell.x >= g->fixed_columns)) {
            kind = 4;
            g->tracked = cell.x;
        }
        if (kind == 3 && SendMessage(g->hwnd, GRIDN_MAYRESIZECOLUMN, static_cast<WPARAM>(g->tracked), 0) == 0)
            kind = 1;
    }
    // This test runs after the column test and writes the same variables, so in the corner of the
    // labels a row edge wins over a column edge.
    if (x < l.left && (g->flags & GRIDF_ROW_RESIZE) != 0) {
        if (cell.y > 0 && near(y, w.top)) {
            kind = 2;
            g->tracked = cell.y - 1;
            if (g->fixed_rows > 0 && near(y, f.top)) g->tracked = g->fixed_rows - 1;
        } else if (near(y, w.bottom)) {
            kind = 2;
            g->tracked = cell.y;
        }
        if (kind == 2 && SendMessage(g->hwnd, GRIDN_MAYRESIZEROW, static_cast<WPARAM>(g->tracked), 0) == 0) kind = 1;
    }
    set_cursor_kind(g, kind);
}

// Moves the free corner of the anchored selection to the cell under the point and scrolls when the
// point lies beyond the area. Mouse moves and timer ticks both come here through track_mouse, and
// a shift press calls it directly.
void extend_to_point(GridState* g, int x, int y) {
    if (g->anchor < 0) return;
    const GridSelectionRect a = g->selection[static_cast<size_t>(g->anchor)];
    const RECT client = grid_client(g);
    POINT under{};
    // Near the right edge the point is pushed just past the cell under it, so a column that is cut
    // off scrolls into view. With the client ending at 500, a mouse at 496 over a column ending at
    // 540 becomes 541.
    if (x >= client.right - 1 - kScrollEdge) {
        GRIDTBLGetCellUnderPoint(g->hwnd, x, y, &under);
        x = std::max(x, static_cast<int>(grid_cell_window_rect(g, under.y, under.x).right) + 1);
    }
    if (y >= client.bottom - 1 - kScrollEdge) {
        GRIDTBLGetCellUnderPoint(g->hwnd, x, y, &under);
        y = std::max(y, static_cast<int>(grid_cell_window_rect(g, under.y, under.x).bottom) + 1);
    }
    const RECT l = grid_cell_rect(g, g->label_rows, g->label_columns);
    const RECT f = grid_cell_rect(g, g->fixed_rows, g->fixed_columns);
    // The area is what the drag may cover without scrolling. It begins at the client edge if the
    // selection starts in the labels, else at the inner edge of the labels, and at the fixed
    // border if it starts in the scrolled body, hence the order of the tests.
    RECT area = client;
    if (a.left >= g->label_columns) area.left = l.left;
    if (a.left >= g->fixed_columns) area.left = f.left;
    if (a.top >= g->label_rows) area.top = l.top;
    if (a.top >= g->fixed_rows) area.top = f.top;
    int dx = 0, dy = 0;
    // A selection begun in the label columns takes whole rows and needs no sideways scrolling.
    // grid_autoscroll_offset answers a new scroll offset, so subtracting the present one leaves
    // the distance to move; the point 541 above asks with 42.
    if (g->label_columns == 0 || a.left >= g->label_columns) {
        if (x < area.left) dx = grid_autoscroll_offset(g, false, x - area.left) - g->xoff;
        if (x >= area.right) dx = grid_autoscroll_offset(g, false, x - area.right + 1) - g->xoff;
    }
    if (g->label_rows == 0 || a.top >= g->label_rows) {
        if (y < area.top) dy = grid_autoscroll_offset(g, true, y - area.top) - g->yoff;
        if (y >= area.bottom) dy = grid_autoscroll_offset(g, true, y - area.bottom + 1) - g->yoff;
    }
    x = keep_within(x, area.left, area.right - 1);
    y = keep_within(y, area.top, area.bottom - 1);
    POINT corner{};
    // The scrolling is done further down, so the hit test looks ahead by adding the distance: a
    // point kept at 499 with dx 42 is tested at 541, the place that is about to arrive there.
    GRIDTBLGetCellUnderPoint(g->hwnd, x + dx, y + dy, &corner);
    // Whole columns keep their bottom and whole rows their right end; any other selection is
    // stopped from running into the labels.
    corner.y = a.top < g->label_rows ? a.bottom : std::max(static_cast<int>(corner.y), g->label_rows);
    corner.x = a.left < g->label_columns ? a.right : std::max(static_cast<int>(corner.x), g->label_columns);
    // The timer repeats this call with the mouse at rest, so the selection is touched just when
    // the corner reaches another cell.
    if (corner.x != g->drag_column || corner.y != g->drag_row) {
        g->drag_column = corner.x;
        g->drag_row = corner.y;
        GRIDTBLSetSelectionCorner(g->hwnd, corner.x, corner.y);
    }
    if (dy != 0) grid_scroll_to(g, g->xoff, g->yoff + dy);
    if (dx != 0) grid_scroll_to(g, g->xoff + dx, g->yoff);
    grid_update_scroll_pos(g, true);
}

void start_selecting(GridState* g, int x, int y, WPARAM keys) {
    POINT cell{};
    GRIDTBLGetCellUnderPoint(g->hwnd, x, y, &cell);
    // A press outside row 0 and column 0 closes an open editor before the selection changes, even
    // if the selection is refused further down.
    if (cell.x != 0 && cell.y != 0 && g->editor != nullptr) grid_end_edit(g, true);
    GridSelectionRect r{cell.x, cell.y, cell.x, cell.y};
    // The counts serve as the highest index, not one past it, so 0 to column_count spans every
    // column, and 0 to row_count every row.
    const bool whole_rows = cell.x < g->label_columns, whole_columns = cell.y < g->label_rows;
    if (whole_rows) {
        r.left = 0;
        r.right = g->column_count;
    }
    if (whole_columns) {
        r.top = 0;
        r.bottom = g->row_count;
    }
    uint32_t needed = GRIDF_SELECT_CELLS;
    if (whole_rows && whole_columns)
        needed = GRIDF_SELECT_ALL;
    else if (whole_rows)
        needed = GRIDF_SELECT_ROWS;
    else if (whole_columns)
        needed = GRIDF_SELECT_COLUMNS;
    if ((keys & MK_SHIFT) != 0) needed |= GRIDF_SHIFT_SELECT;
    if ((keys & MK_CONTROL) != 0) needed |= GRIDF_CTRL_SELECT;
    // All the needed bits must be set: a control click on a row label needs both GRIDF_SELECT_ROWS
    // and GRIDF_CTRL_SELECT. A refused press leaves tracking at 0, and the release then just gives
    // the capture back.
    if ((g->flags & needed) != needed) return;
    if ((keys & MK_SHIFT) != 0) {
        if (g->anchor < 0) return;
        // No cell has the index -1, so extend_to_point sees a changed corner and sets it even if
        // the same cell was the last one dragged to. Tracking 4 then ignores moves until the
        // release.
        g->drag_column = g->drag_row = -1;
        extend_to_point(g, x, y);
        g->tracking = 4;
    } else {
        POINT origin{r.left, r.top};
        const RECT l = grid_cell_rect(g, g->label_rows, g->label_columns);
        int column = 0, row = 0;
        // A press on a label gets its origin from beyond the labels: the label's own row or
        // column, crossed with what is found at the inner edge of the labels. grid_hit_test wants
        // the scroll offsets added in.
        if (whole_rows && !whole_columns) {
            grid_hit_test(g, l.left + g->xoff, y + g->yoff, &column, &row);
            origin = POINT{column, row};
        } else if (whole_columns) {
            grid_hit_test(g, (whole_rows ? l.left : x) + g->xoff, l.top + g->yoff, &column, &row);
            origin = POINT{column, row};
        }
        g->drag_column = origin.x;
        g->drag_row = origin.y;
        if ((keys & MK_CONTROL) != 0) {
            GRIDTBLAddSelectionOrg(g->hwnd, &r, &origin);
            g->tracking = 5;
        } else {
            GRIDTBLSetSelectionOrg(g->hwnd, &r, &origin);
            g->tracking = 3;
        }
    }
    // Mouse moves stop arriving when the mouse is held still outside the window; the timer keeps
    // feeding track_mouse so that autoscroll goes on. end_tracking kills it.
    g->timer = SetTimer(g->hwnd, reinterpret_cast<UINT_PTR>(g->hwnd), 1, nullptr);
}

// The capture brings the moves and the release here even when the mouse leaves the window. What is
// started depends on the kind and the tracked index left by the last hover test.
void start_tracking(GridState* g, int x, int y, WPARAM keys) {
    SetCapture(g->hwnd);
    const RECT page = page_rect(g);
    switch (g->cursor_kind) {
    case 1:
        start_selecting(g, x, y, keys);
        break;
    case 2: {
        const RECT r = grid_cell_window_rect(g, g->tracked, 0);
        // Keeping the mouse at or below the top of the row keeps the new height from going
        // negative. The line starts at the row's present bottom and jumps to the mouse with the
        // first move.
        confine_cursor(g, RECT{0, std::max(0, static_cast<int>(r.top)), page.right, page.bottom});
        g->line_start = 0;
        g->line_end = page.right;
        g->track_y = r.bottom;
        draw_line(g, true);
        g->tracking = 1;
        break;
    }
    case 3: {
        const RECT r = grid_cell_window_rect(g, 0, g->tracked);
        RECT confine{std::max(0, static_cast<int>(r.left)), 0, page.right, page.bottom};
        // Right to left, a column keeps its right edge and grows leftwards, so the limits and the
        // starting edge are mirrored.
        if (grid_rtl(g)) confine = RECT{page.left, 0, r.right, page.bottom};
        confine_cursor(g, confine);
        g->line_start = 0;
        g->line_end = page.bottom;
        g->track_x = grid_rtl(g) ? r.left : r.right;
        g->tracking = 2;
        draw_line(g, false);
        break;
    }
    case 4: {
        // Tests again at the press point, so that tracked names the column under the press itself.
        // This must come before tracking becomes 6.
        hover_test(g, x, y);
        g->box_height = page.bottom;
        // The start is measured on the clipped rectangle, as end_tracking measures the end, so a
        // box that was not moved gives a distance of 0.
        g->track_x = moved_column_rect(g, true).right;
        g->track_y = 0;
        g->last_x = x;
        g->last_y = y;
        g->tracking = 6;
        // The column-move cursor is the cross only while a move is tracked:
        // it is loaded again now that one is.
        set_cursor_kind(g, g->cursor_kind);
        draw_box(g);
        break;
    }
    default:
        break;
    }
}

void track_mouse(GridState* g, int x, int y) {
    switch (g->tracking) {
    case 1:
        // The line has to be erased at its old position before the position changes; the second
        // call draws it at the new one.
        draw_line(g, true);
        g->track_y = y;
        draw_line(g, true);
        break;
    case 2:
        draw_line(g, false);
        g->track_x = x;
        draw_line(g, false);
        break;
    case 3:
    case 5:
        if ((g->flags & GRIDF_DRAG_SELECT) != 0) extend_to_point(g, x, y);
        break;
    case 4:
        break;
    case 6: {
        draw_box(g);
        int dx = x - g->last_x, dy = y - g->last_y;
        HWND parent = GetParent(g->hwnd);
        // The box is kept inside the parent's client area by limiting the step. With a parent 600
        // wide, a box 80 wide and its right edge at 590, a step of 30 is cut to 10, and the
        // furthest step to the left is -510.
        if (host_moves(g) && parent != nullptr) {
            const RECT r = moved_column_rect(g, true);
            POINT at{g->track_x, g->track_y};
            MapWindowPoints(g->hwnd, parent, &at, 1);
            RECT inside{};
            GetClientRect(parent, &inside);
            const int width = r.right - r.left;
            dx = keep_within(dx, inside.left + width - at.x, inside.right - at.x);
            dy = keep_within(dy, inside.top - at.y, inside.bottom - g->box_height - at.y);
        }
        g->track_x += dx;
        g->track_y += dy;
        draw_box(g);
        g->last_x = x;
        g->last_y = y;
        break;
    }
    default:
        hover_test(g, x, y);
        break;
    }
}

// Compares the low 32 bits, so -1 is recognised whether or not it was widened to 64 bits.
bool is_cancel(WPARAM wparam, LPARAM lparam) {
    return static_cast<uint32_t>(wparam) == 0xFFFFFFFFu && static_cast<uint32_t>(lparam) == 0xFFFFFFFFu;
}

void end_tracking(GridState* g, int x, int y, bool cancel) {
    ReleaseCapture();
    if (g->timer != 0) {
        KillTimer(g->hwnd, g->timer);
        g->timer = 0;
    }
    // The kind is kept aside and the state cleared first, so a window that handles the reports
    // below finds no tracking going on and GRIDTBLPaint paints again.
    const int kind = g->tracking;
    SendMessage(g->hwnd, GRIDN_CURSORKIND, 0, 0);
    g->cursor_kind = 0;
    g->tracking = 0;
    switch (kind) {
    case 1: {
        ClipCursor(nullptr);
        // The line is erased before the new size is reported, because the inversion can undo
        // itself only while the content under it is unchanged.
        draw_line(g, true);
        if (!cancel) {
            const int top = grid_cell_window_rect(g, g->tracked, 0).top;
            SendMessage(g->hwnd, GRIDN_ROWRESIZED, static_cast<WPARAM>(g->tracked), std::max(0, g->track_y - top));
        }
        break;
    }
    case 2: {
        ClipCursor(nullptr);
        draw_line(g, false);
        if (!cancel) {
            const RECT r = grid_cell_window_rect(g, 0, g->tracked);
            // The width runs from the edge that stays put: the right one in a right-to-left grid,
            // else the left one. With the left edge at 40 and the line at 65 the report is 25, and
            // the floor is 0.
            const int width = grid_rtl(g) ? r.right - g->track_x : g->track_x - r.left;
            SendMessage(g->hwnd, GRIDN_COLUMNRESIZED, static_cast<WPARAM>(g->tracked), std::max(0, width));
        }
        break;
    }
    case 6: {
        ClipCursor(nullptr);
        draw_box(g);
        if (cancel) break;
        const RECT r = moved_column_rect(g, true);
        const int dx = g->track_x - r.right, dy = g->track_y;
        if (dx == 0 && dy == 0) break;
        // The column under the leading edge of the dropped box is the target: its left edge, or
        // its right edge right to left. Whether the drop is outside is judged by the mouse
        // instead.
        const int drop_x = (grid_rtl(g) ? r.right : r.left) + dx;
        POINT target{};
        GRIDTBLGetCellUnderPoint(g->hwnd, drop_x, y, &target);
        const RECT client = grid_client(g);
        const bool outside = x < 0 || x > client.right || y < 0 || y > client.bottom;
        const WPARAM wparam = outside ? static_cast<WPARAM>(g->tracked) + 1 : 0;
        if (outside && host_moves(g)) {
            // The y position goes in the high word and x in the low one. The mask stops a negative
            // x from spilling into the high word: -5 becomes 0xFFFB.
            const LPARAM at = (static_cast<LPARAM>(r.top + dy) << 16) | ((r.left + dx) & 0xFFFF);
            SendMessage(g->hwnd, GRIDN_COLUMNMOVED, wparam, at);
            break;
        }
        // The target goes in the high word and the moved column in the low one, so column 2
        // dropped on column 5 gives 0x50002. A purely vertical move reports nothing.
        if (dx != 0)
            SendMessage(g->hwnd, GRIDN_COLUMNMOVED, wparam, (static_cast<LPARAM>(target.x) << 16) | g->tracked);
        break;
    }
    default:
        break;
    }
}

// Posts a mouse notification when the point is on a cell of the grid.
void mouse_notify(GridState* g, UINT note, WPARAM wparam, int x, int y) {
    POINT cell{};
    if (!GRIDTBLGetCellUnderPoint(g->hwnd, x, y, &cell)) return;
    int position = 0;
    const bool data = cell.x >= g->label_columns && cell.y >= g->label_rows;
    // The character position is worked out for button presses and releases on data cells; other
    // notifications carry 0.
    if ((note == GRIDN_BUTTONDOWN || note == GRIDN_BUTTONUP) && data) {
        const auto* text = reinterpret_cast<const char*>(
            grid_callback(g, GRIDCB_CELLTEXT, 0, grid_pack_cell(cell.y, cell.x)));
        if (text != nullptr) {
            const std::string s = text;
            const int length = static_cast<int>(s.size());
            const RECT r = grid_cell_rect(g, cell.y, cell.x);
            char label[16];
            const GridCellView v = grid_lookup_cell(g, cell.y, cell.x, label);
            const bool right = v.attr != nullptr && (v.attr->attr.flags & 0x2) != 0;
            auto width = [&](const std::string& part) { return GRIDTBLGetTextWidth(g->hwnd, cell.y, cell.x, part.c_str()); };
            if (!right) {
                // Takes the longest beginning of the text narrower than the available width. With
                // characters 8 wide and the mouse 20 into the cell, 28 is available, the widths 0,
                // 8, 16 and 24 fit, and the position is 3.
                const int available = x + g->xoff - r.left + 8;
                for (int k = 0; k <= length && width(s.substr(0, static_cast<size_t>(k))) < available; ++k) position = k;
            } else {
                // e counts the suffix lengths 0, 1, ... (at most length - 1) that fit.
                const int available = r.right - x - g->xoff;
                int e = 0;
                while (e <= length - 1 && width(s.substr(static_cast<size_t>(length - e))) < available) ++e;
                // The empty suffix counts too. With 5 characters 8 wide and the mouse 20 from the
                // right edge, the widths 0, 8 and 16 fit, so e is 3 and the position 2. A point at
                // or past the right edge gives the text length.
                position = length - e;
            }
        }
    }
    // Column in the top byte, position in the next, keys in the low word. Column and position keep
    // 8 bits, so column 300 arrives as 44; the row travels whole in lParam.
    const WPARAM packed = (static_cast<WPARAM>(cell.x & 0xFF) << 24) | (static_cast<WPARAM>(position & 0xFF) << 16) |
                          (wparam & 0xFFFF);
    PostMessage(g->hwnd, note, packed, cell.y);
}

}  // namespace

LRESULT grid_on_mouse(GridState* g, UINT message, WPARAM wparam, LPARAM lparam) {
    const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    switch (message) {
    case WM_MOUSEMOVE:
        if (g_ignore_next_move) {
            g_ignore_next_move = false;
            return 0;
        }
        grid_set_moved_inside();
        mouse_notify(g, GRIDN_MOUSEMOVE, wparam, x, y);
        track_mouse(g, x, y);
        return 0;
    case WM_LBUTTONDOWN:
        // The focus moves before any tracking starts, so the messages a focus change sends do not
        // fall into the middle of it.
        SetFocus(g->hwnd);
        mouse_notify(g, GRIDN_BUTTONDOWN, wparam, x, y);
        start_tracking(g, x, y, wparam);
        g_ignore_next_move = false;
        return 0;
    case WM_RBUTTONDOWN:
        SetFocus(g->hwnd);
        mouse_notify(g, GRIDN_BUTTONDOWN, wparam, x, y);
        g_ignore_next_move = false;
        return 0;
    case WM_LBUTTONUP: {
        const bool cancel = is_cancel(wparam, lparam);
        // A cancelling release carries no real mouse position, so it sends no button notification
        // and end_tracking drops the result.
        if (!cancel) mouse_notify(g, GRIDN_BUTTONUP, wparam, x, y);
        end_tracking(g, x, y, cancel);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        SetFocus(g->hwnd);
        mouse_notify(g, GRIDN_DOUBLECLICK, wparam & 0xFFFF, x, y);
        g_ignore_next_move = true;
        return 0;
    default:
        return DefWindowProc(g->hwnd, message, wparam, lparam);
    }
}

// A timer message has no mouse position of its own, so the present one is read and handled like a
// move, but without a notification.
LRESULT grid_on_timer(GridState* g) {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(g->hwnd, &p);
    track_mouse(g, p.x, p.y);
    return 0;
}

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

// Answers 1 for a column resize or a column move, the same two kinds that make GRIDTBLPaint hold
// back; a row resize answers 0.
int GRIDTBLIsMoveResizing(HWND hwnd) {
    const int kind = grid_state(hwnd)->tracking;
    return kind == 6 || kind == 2 ? 1 : 0;
}

}  // extern "C"
