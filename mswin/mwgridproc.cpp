// The subclass procedure of grid windows (see mwgridproc.h).
#include "mswin/mwgridproc.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gridtbl32.h"
#include "interaction/grid.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwframe.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidgetsize.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pimenu.h"
#include "pi/pimouse.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "screens/fieldquery.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_alloc.h"

namespace {

// Sent with GRIDN_CURSORKIND once a held title press is handed to the grid as a column drag.
constexpr int kMoveCursorKind = 4;
// A second control identifier, beside MW_GRID_CONTROL_ID, whose mouse capture
// wc_grid_escape_filter ends.
constexpr int kEscapeOwnerId = -100;
constexpr int kTitleSlack = 3;          // pixels a title press may move and stay a click

// The procedure that the first subclassed grid had before. All grids share it: forward() calls it,
// and grid_destroyed() puts it back into a dying window.
WNDPROC g_class_proc = nullptr;
// True just while forced_release() sends its message. The handlers below read it so that the
// release, and the notes the grid sends during it, cause no sort, mouse report, column resize or
// column move.
bool g_forced_release = false;

// A left press on a title cell that the grid has not been given yet. It ends either as a click
// that posts a sort or, once the mouse moves far enough, as a column drag replayed to the grid.
struct TitleClick {
    bool pending = false;
    POINT at{};
    HWND window = nullptr;
    WPARAM keys = 0;
    // The cursor at the press; a release under a different cursor is not taken as a click.
    HCURSOR cursor = nullptr;
};
TitleClick g_click;

// Carries the widths measured in WM_WINDOWPOSCHANGING over to WM_WINDOWPOSCHANGED. One record
// serves every grid; start outlives the single size change, the other two fields belong to it.
struct Spread {
    int client_width = 0;  // before the size change; 0 = no spread pending
    int free_width = 0;
    int start = 0;         // where the next spread starts
};
Spread g_spread;

// The double-click interval opened by a left press. A length other than 0 means that the timer is
// running and window names the pressed grid.
struct DoubleClick {
    UINT length = 0;       // 0: closed
    HWND window = nullptr;
    UINT_PTR timer = 0;
};
DoubleClick g_dblclk;

// Hands a message to the grid's own procedure, or to the system default while no grid has been
// subclassed yet.
LRESULT forward(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_class_proc == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    return CallWindowProcA(g_class_proc, window, message, wparam, lparam);
}

ScreenRecord* screen_of_grid(const MwGraphNode* node) {
    BoxObject* box = wc_grid_box(node);
    return box != nullptr ? box->header.owner : nullptr;
}

POINT point_of(LPARAM lparam) {
    // The casts keep the sign: with the mouse captured, a point left of or above the window is
    // negative, and 0xFFFF must read as -1, not 65535.
    return POINT{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
}

int client_width(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client.right - client.left;
}

// The cell under a point (row, column), {-1, -1} when none.
POINT cell_at(HWND grid, POINT p) {
    // x receives the column and y the row; the callers below rely on that order.
    POINT cell{-1, -1};
    if (GRIDTBLGetCellUnderPoint(grid, p.x, p.y, &cell) == 0) return POINT{-1, -1};
    return cell;
}

// The screen's cursor stands in that cell of the member column.
bool cursor_in_cell(FieldRecord* field, int row) {
    // Both the row and the element's occurrence count from 1 here, so they compare directly.
    ElementRecord* current = xi_screen_cur_elem();
    return field != nullptr && current != nullptr && current->field == field && fld_elem_occurrence(current) == row;
}

// Passes mouse messages over data cells to the tooltip window, provided that the box is registered
// there. It runs before the message is handled, so messages that are later swallowed are relayed
// too.
void tooltip_relay(HWND grid, const MwGraphNode* node, UINT message, WPARAM wparam, LPARAM lparam) {
    BoxObject* box = wc_grid_box(node);
    if (box == nullptr || (box->flags & MW_BOX_TOOLTIP_REGISTERED) == 0) return;
    // The range covers moves and the presses and releases of the left, right and middle buttons;
    // the two double-click messages that fall inside it are taken out.
    if (message < WM_MOUSEMOVE || message > WM_MBUTTONUP || message == WM_LBUTTONDBLCLK ||
        message == WM_RBUTTONDBLCLK)
        return;
    const POINT cell = cell_at(grid, point_of(lparam));
    // Drops row 0 and column 0 as well as the {-1, -1} that cell_at() gives for a point over no
    // cell.
    if (cell.y <= 0 || cell.x <= 0) return;
    // The cell being edited gets no tooltip: the grid is in edit and the screen's cursor stands in
    // exactly this cell.
    if (GRIDTBLInEdit(grid) != 0 && cursor_in_cell(wc_grid_member(grid, cell.x), cell.y)) return;
    wc_tooltip_relay_mouse(grid, message, wparam, lparam);
}

// The popup-menu request of a right press; an open drop-down list is closed.
void right_press() {
    wc_combo_dropdown_close_focused(nullptr);
    mw_mdi_client_rbutton();
}

void CALLBACK dblclk_expired(HWND, UINT, UINT_PTR timer, DWORD) {
    // A timer made without a window repeats until it is killed, and is killed with a null window
    // and its own identifier.
    KillTimer(nullptr, timer);
    // A late call from an older timer must not close an interval that a newer press has opened.
    if (timer == g_dblclk.timer) g_dblclk = DoubleClick{};
}

void dblclk_timer_start(HWND grid) {
    // A press during a running interval neither extends it nor moves it to another grid.
    if (g_dblclk.length != 0) return;
    const UINT time = GetDoubleClickTime();
    if (time == 0) return;
    g_dblclk.timer = SetTimer(nullptr, 0, time, dblclk_expired);
    if (g_dblclk.timer == 0) return;
    // The length is set after SetTimer has succeeded, so an interval without a timer to close it
    // cannot arise.
    g_dblclk.length = time;
    g_dblclk.window = grid;
}

// Every left press that reaches the grid.
void press_reaches_grid(HWND grid, ScreenRecord* screen) {
    // In edit mode a press leaves the selection flags alone and opens no double-click interval.
    if (mw_grid_in_edit(screen)) return;
    const uint32_t flags = GRIDTBLGetFlags(grid);
    if ((flags & (GRIDF_SHOW_SELECTION | GRIDF_SELECT_COLUMNS)) != 0)
        GRIDTBLSetFlags(grid, flags & ~static_cast<uint32_t>(GRIDF_SHOW_SELECTION | GRIDF_SELECT_COLUMNS));
    dblclk_timer_start(grid);
}

// Decides whether a left press on a title is a click or a drag. The press is held back from the
// grid; a small movement is swallowed, a larger one replays the press, and a release in the same
// cell posts the sort event for that column.
LRESULT title_clicks(HWND grid, const MwGraphNode* node, UINT message, WPARAM wparam, LPARAM lparam) {
    ScreenRecord* screen = screen_of_grid(node);
    const POINT p = point_of(lparam);
    switch (message) {
        case WM_LBUTTONDOWN:
            if (!mw_grid_in_edit(screen) && !g_click.pending) {
                const POINT cell = cell_at(grid, p);
                HCURSOR cursor = GetCursor();
                // A press is held when it hits a title row under the plain arrow. Under another
                // cursor it goes straight to the grid. Comparing handles works because LoadCursorA
                // gives the same shared handle for a system cursor each time.
                if (cell.y >= 0 && cell.y < GRIDTBLGetLabelRows(grid) && cursor == LoadCursorA(nullptr, IDC_ARROW)) {
                    g_click = TitleClick{true, p, grid, wparam, cursor};
                    return 0;
                }
                g_click.pending = false;
            }
            press_reaches_grid(grid, screen);
            return forward(grid, message, wparam, lparam);
        case WM_MOUSEMOVE:
            if (!g_click.pending) return forward(grid, message, wparam, lparam);
            if (mw_grid_in_edit(screen)) {
                g_click.pending = false;
                return 0;
            }
            // Just the horizontal distance counts. After a press at x 100, a move to 103 is
            // swallowed and one to 104 starts the drag.
            if (g_click.window == grid && std::abs(p.x - g_click.at.x) <= kTitleSlack) return 0;
            {
                // The press turns into a column drag: the grid gets it now.
                const TitleClick click = g_click;
                // Cleared before anything is sent, because the messages below can re-enter this
                // procedure and must not find the press still held. The copy keeps its data.
                g_click.pending = false;
                press_reaches_grid(click.window, screen);
                // The replay uses the original point and keys, so the drag begins where the button
                // went down; the current move follows it at the end of this case.
                forward(click.window, WM_LBUTTONDOWN, click.keys, MAKELPARAM(click.at.x, click.at.y));
                SendMessageA(click.window, GRIDN_CURSORKIND, kMoveCursorKind, 0);
            }
            return forward(grid, message, wparam, lparam);
        case WM_LBUTTONUP: {
            // Without a held press the grid has seen the button go down and needs the release as
            // well. A forced release drops the held press and reaches the grid too.
            if (!g_click.pending || g_forced_release) {
                g_click.pending = false;
                return forward(grid, message, wparam, lparam);
            }
            const TitleClick click = g_click;
            g_click.pending = false;
            // The grid never got this press, so its release is dropped as well, without a sort,
            // when editing has begun, the window differs or the cursor has changed.
            if (mw_grid_in_edit(screen) || click.window != grid || GetCursor() != click.cursor) return 0;
            // Press and release must hit the same cell. Column 0 and points over no cell, which
            // have x below 1, post nothing.
            const POINT pressed = cell_at(grid, click.at);
            const POINT released = cell_at(grid, p);
            if (pressed.x >= 1 && pressed.x == released.x && pressed.y == released.y)
                pi_event_post_sort(screen, gw_record(wc_grid_box(node)), pressed.x);
            return 0;
        }
        default:
            return forward(grid, message, wparam, lparam);
    }
}

// Turns a mouse note of the grid into a PiMouseReport for the presentation layer, then lets the
// grid go on. A right press is the exception: it becomes a popup click and stops here.
LRESULT mouse_note(HWND grid, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_forced_release) return forward(grid, message, wparam, lparam);
    // The note packs the column into bits 24-31, the character position into bits 16-23 and the
    // key flags into the low word; lparam is the row. For example, 0x03050001 is column 3,
    // position 5, left button down.
    const int column = static_cast<int>((wparam >> 24) & 0xFF);
    const int position = static_cast<int>((wparam >> 16) & 0xFF);
    const WPARAM keys = wparam & 0xFFFF;
    const int row = static_cast<int>(lparam);
    FieldRecord* field = wc_grid_member(grid, column);
    // Title row or a column without a member: there is no field to report, but a right press still
    // asks for the popup menu.
    if (row == 0 || field == nullptr) {
        if (message == GRIDN_BUTTONDOWN && (keys & MK_RBUTTON) != 0) {
            right_press();
            return 0;
        }
        return forward(grid, message, wparam, lparam);
    }
    // Moves matter just for list-box members while the mouse is being tracked; other moves go to
    // the grid unreported.
    if (message == GRIDN_MOUSEMOVE && (field->widget_type != WT_LIST_BOX || !mw_tracking()))
        return forward(grid, message, wparam, lparam);
    PiMouseReport report{};
    report.form = pi_form_of(MW_FORM_OF_SCREEN, field->header.owner);
    report.display = wc_grid_first_display(field);
    report.occurrence = row;
    report.shift = (keys & MK_SHIFT) != 0 ? 1 : 0;
    report.control = (keys & MK_CONTROL) != 0 ? 1 : 0;
    // The left button wins when both are down. A button-up note with neither flag is still
    // reported, as a report with no button, whereas a move without a button is not.
    if ((keys & MK_LBUTTON) != 0) {
        report.left = 1;
    } else if ((keys & MK_RBUTTON) != 0) {
        report.right = 1;
    } else if (message == GRIDN_MOUSEMOVE) {
        return forward(grid, message, wparam, lparam);
    }
    // The snap works on an occurrence counted from 0 and may change both values. Its caret alone
    // is used; the report keeps the row.
    int occurrence = row - 1;
    int caret = position;
    if (ElementRecord* element = wc_grid_first_element(field)) xi_elem_snap_position(element, &occurrence, &caret);
    // A caret that was snapped back is reported one further on: position 5 snapped to 3 gives
    // column 4, while an unchanged 5 stays 5.
    report.column = caret < position ? caret + 1 : caret;
    switch (message) {
        case GRIDN_DOUBLECLICK:
            report.double_click = 1;
            mw_tracking_set(true);
            break;
        case GRIDN_BUTTONDOWN:
            if (report.left == 0 && report.right != 0) {
                pi_mouse_popup_click(&report);
                return 0;
            }
            // Tracking is switched before the report goes out, so the code that receives it sees
            // the new state; the button-up case does the same.
            mw_tracking_set(true);
            break;
        case GRIDN_BUTTONUP:
            mw_tracking_set(false);
            break;
        default:
            break;
    }
    pi_mouse_report(&report);
    return forward(grid, message, wparam, lparam);
}

// The grid scrolls first. If its top row changed, the member arrays are brought to the same row
// and a scroll event is posted.
LRESULT scroll_sync(HWND grid, UINT message, WPARAM wparam, LPARAM lparam) {
    const int before = GRIDTBLGetFullTopRow(grid);
    const LRESULT answer = forward(grid, message, wparam, lparam);
    int top = GRIDTBLGetFullTopRow(grid);
    if (top == before) return answer;
    FieldRecord* field = wc_grid_member(grid, 1);
    PiFieldDisplay* display = wc_grid_first_display(field);
    if (display == nullptr) return answer;
    // The last row that may stand at the top: 20 rows with 5 visible give 16. With 3 rows and 5
    // visible the result is -1, which the next line raises to 1.
    const int limit = GRIDTBLGetRows(grid) + 1 - GRIDTBLGetVisibleRows(grid);
    top = std::min(top, std::max(limit, 1));
    if (before == top) return answer;
    // The scroll takes a row counted from 0, the event below one counted from 1.
    pi_scroll_ring(display, top - 1);
    ElementRecord* element = wc_grid_first_element(field);
    pi_event_post_scroll(field->header.owner, element != nullptr ? element->field_number : 0, top, -1);
    return answer;
}

// The forced release: the grid ends its mouse operation without effect.
void forced_release(HWND window) {
    // SendMessageA returns after the release has been handled, so the flag spans that handling and
    // the nested notes, and nothing later.
    g_forced_release = true;
    SendMessageA(window, WM_LBUTTONUP, static_cast<WPARAM>(-1), static_cast<LPARAM>(-1));
    g_forced_release = false;
}

// The user has dragged a column border: wparam is the column, lparam its width in pixels. The
// presentation layer is asked first, and a 0 from it ends the note before the grid sees it.
LRESULT column_resized(HWND grid, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_forced_release) return 0;
    FieldRecord* field = wc_grid_member(grid, static_cast<int>(wparam));
    PiFieldDisplay* display = wc_grid_first_display(field);
    if (display == nullptr || display->array == nullptr) return forward(grid, message, wparam, lparam);
    int average = 0, line = 0, widest = 0;
    void* array_record = display->array->header.driver_data;
    // Falls back to 8 pixels a character when the font gives no usable width; this also keeps the
    // division below from dividing by zero.
    if (mw_font_metrics_of(MW_OBJECT_ARRAY, array_record, &average, &line, &widest) != 0 || average <= 0)
        average = 8;
    // Rounds down to whole characters, at least 1: 85 pixels at 8 each are 10 characters.
    const int chars = std::max(static_cast<int>(lparam) / average, 1);
    if (pi_grid_resize_column(display->array, chars) == 0) return 0;
    return forward(grid, message, wparam, lparam);
}

LRESULT column_moved(HWND grid, const MwGraphNode* node, UINT message, WPARAM wparam, LPARAM lparam) {
    if (g_forced_release) return 0;
    // The low word is the old column and the high word the new one. Columns count from 1 and
    // member indexes from 0, hence from - 1.
    const int from = static_cast<int>(LOWORD(static_cast<DWORD>(lparam)));
    const int to = static_cast<int>(HIWORD(static_cast<DWORD>(lparam)));
    PiArray* array = pi_grid_member_array(wc_grid_graph(node), from - 1);
    if (array == nullptr || pi_grid_move_column(array, to) == 0) return 0;
    return forward(grid, message, wparam, lparam);
}

// Answers 0 to forbid a resize, otherwise leaves the decision to the grid. In edit mode any member
// column above 0 may pass; outside it the fixed columns are held: with 2 of them, column 2 is
// refused and column 3 passes.
LRESULT may_resize(HWND grid, const MwGraphNode* node, UINT message, WPARAM wparam, LPARAM lparam) {
    const int column = static_cast<int>(wparam);
    if (wc_grid_member(grid, column) == nullptr) return 0;
    if (mw_grid_in_edit(screen_of_grid(node))) {
        if (column <= 0) return 0;
    } else if (column <= pi_grid_frozen_columns(wc_grid_graph(node))) {
        return 0;
    }
    return forward(grid, message, wparam, lparam);
}

// Detaches the window from its node and drops all shared state that names it, since the system may
// give the same handle to a later window. The caller still forwards WM_DESTROY afterwards.
void grid_destroyed(HWND grid) {
    mw_window_prop_remove(grid, 0);
    if (g_class_proc != nullptr) SetWindowLongPtrA(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_class_proc));
    const PiMouseState* mouse = pi_globals().mouse_state;
    // The last report had the left button down and nothing tracks the mouse: an empty report tells
    // the presentation layer that the button is up, as this grid can no longer do so.
    if (mouse != nullptr && mouse->last_report.left != 0 && !mw_tracking()) {
        PiMouseReport report{};
        report.form = pi_form_of(MW_FORM_OF_SCREEN, scr_current());
        pi_mouse_report(&report);
    }
    if (g_click.window == grid) g_click = TitleClick{};
    if (g_dblclk.window == grid) {
        if (g_dblclk.timer != 0) KillTimer(nullptr, g_dblclk.timer);
        g_dblclk = DoubleClick{};
    }
}

}  // namespace

// Null until the first grid has been subclassed.
WNDPROC wc_grid_class_proc() { return g_class_proc; }

int wc_grid_forced_release() { return g_forced_release ? 1 : 0; }

void wc_grid_subclass(HWND window) {
    if (window == nullptr) return;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_grid_subclass_proc)));
    // Kept from the first call alone. Subclassing a window twice would return this file's own
    // procedure, and storing that would make forward() call itself without end.
    if (g_class_proc == nullptr) g_class_proc = previous;
}

// Handles the messages of every grid window. A window without a node is passed through untouched.
// Most cases return their own answer; those that leave the switch go to the grid first and are
// completed afterwards.
LRESULT CALLBACK wc_grid_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    MwGraphNode* node = wc_grid_node(window);
    if (node == nullptr) return forward(window, message, wparam, lparam);
    tooltip_relay(window, node, message, wparam, lparam);
    switch (message) {
        case WM_DESTROY:
            grid_destroyed(window);
            return forward(window, message, wparam, lparam);
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            HWND editor = GRIDTBLGetEditHandle(window);
            // For these messages lparam is the control being painted. The cell editor takes its
            // colours from the grid's parent window, other controls from the grid.
            if (editor != nullptr && reinterpret_cast<HWND>(lparam) == editor)
                return SendMessageA(GetParent(window), message, wparam, lparam);
            return forward(window, message, wparam, lparam);
        }
        case WM_WINDOWPOSCHANGING: {
            PiGraph* graph = wc_grid_graph(node);
            if (graph != nullptr && pi_graph_change_pending(graph, PI_GRAPH_CHANGE_GEOMETRY_8) != 0 &&
                mw_compat(MW_COMPAT_GRID_MEMBER_AUTO_RESIZE)) {
                // Using up the pending bit makes one requested geometry change cause one spread;
                // later size changes leave the columns alone.
                graph->pending &= ~PI_GRAPH_CHANGE_GEOMETRY_8;
                g_spread.client_width = client_width(window);
                // A lone column 1 pixel wide is a placeholder, and the space beside it is not
                // counted as free.
                const bool placeholder = GRIDTBLGetColumns(window) == 1 && GRIDTBLGetColumnWidth(window, 1) == 1;
                g_spread.free_width = placeholder ? 0 : wc_grid_free_width(window, GRIDTBLGetColumns(window));
            } else {
                g_spread.client_width = 0;
            }
            return forward(window, message, wparam, lparam);
        }
        case WM_WINDOWPOSCHANGED: {
            if (g_spread.client_width != 0) {
                const int before = g_spread.client_width;
                // Cleared before the spread, so position messages caused by the new column widths
                // do not start another one.
                g_spread.client_width = 0;
                const int change = client_width(window) - before;
                // Space that was free before joins the change: growing from 300 to 340 with 10
                // free spreads 50, shrinking to 280 with 10 free takes away just 10.
                if (change != 0) wc_grid_width_spread(node, change + g_spread.free_width);
            }
            return forward(window, message, wparam, lparam);
        }
        case WM_NOTIFY:
            if (wc_tooltip_notify(window, reinterpret_cast<NMHDR*>(lparam)) != 0) return 1;
            return forward(window, message, wparam, lparam);
        case WM_NCHITTEST: {
            BoxObject* box = wc_grid_box(node);
            // A grid hidden by its tab lets the mouse through to the window beneath it.
            if (box != nullptr && tab_widget_is_hidden(&box->header) != 0) return HTTRANSPARENT;
            return forward(window, message, wparam, lparam);
        }
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            return scroll_sync(window, message, wparam, lparam);
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            return title_clicks(window, node, message, wparam, lparam);
        // Neither the right press nor its release is forwarded, so the grid starts no action of
        // its own for them.
        case WM_RBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
            right_press();
            return 0;
        case WM_RBUTTONUP:
            return 0;
        case 1074:
            wc_grid_column_show_deferred(wparam, lparam);
            return 0;
        case GRIDN_STORETEXT:
        case GRIDN_ENDINGEDIT:
            wc_grid_edit_end(window);
            return 0;
        case GRIDN_MAYRESIZECOLUMN:
            return may_resize(window, node, message, wparam, lparam);
        case GRIDN_COLUMNRESIZED:
            return column_resized(window, message, wparam, lparam);
        case GRIDN_COLUMNMOVED:
            return column_moved(window, node, message, wparam, lparam);
        case GRIDN_BUTTONDOWN:
        case GRIDN_DOUBLECLICK:
        case GRIDN_MOUSEMOVE:
        case GRIDN_BUTTONUP:
            return mouse_note(window, message, wparam, lparam);
        // After a scroll the visible range held for each member's array no longer applies.
        case GRIDN_SCROLLED: {
            const int columns = GRIDTBLGetColumns(window);
            for (int column = 1; column <= columns; ++column)
                if (PiFieldDisplay* display = wc_grid_first_display(wc_grid_member(window, column)))
                    pi_array_forget_visible_range(display);
            return 0;
        }
        case GRIDN_SELECTIONFRAME:
        case GRIDN_DRAWRESIZELINE:
            return 1;
        // The grid lost the mouse in mid-operation, so the operation is ended without effect.
        case GRIDN_TRACKINGLOST:
            forced_release(window);
            return 0;
        default:
            break;
    }
    const LRESULT answer = forward(window, message, wparam, lparam);
    if (message == WM_SETCURSOR) {
        // The grid has chosen its cursor by now. Just the plain arrow gives way to the form's
        // cursor, so a sizing or moving cursor stays visible.
        if (wc_cursor_override() == 0 && node->form != nullptr && node->form->cursor != nullptr &&
            GetCursor() == LoadCursorA(nullptr, IDC_ARROW))
            SetCursor(node->form->cursor);
    } else if (message == GRIDN_STARTEDIT) {
        wc_grid_edit_started(window);
    }
    return answer;
}

// Answers 1 when it has used up an Escape character: the window holding the mouse capture is a
// grid or has the second identifier, and its mouse operation is cancelled. Any other message gives
// 0.
int wc_grid_escape_filter(const MSG* message) {
    if (message == nullptr || message->message != WM_CHAR || message->wParam != 27) return 0;
    HWND captured = GetCapture();
    if (captured == nullptr) return 0;
    const int id = GetDlgCtrlID(captured);
    if (id != MW_GRID_CONTROL_ID && id != kEscapeOwnerId) return 0;
    forced_release(captured);
    return 1;
}

// Asking consumes the interval: the first call for the pressed grid answers 1, a second one 0
// until another press opens a new interval.
int wc_grid_dblclk_pending(HWND window) {
    if (g_dblclk.length == 0 || g_dblclk.window != window) return 0;
    if (g_dblclk.timer != 0) KillTimer(nullptr, g_dblclk.timer);
    g_dblclk = DoubleClick{};
    return 1;
}

// Pixels between the column's right edge, measured in row 1, and the right edge of the client
// area. A client width of 300 and an edge at 270 give 30; an edge beyond the client area gives 0.
int wc_grid_free_width(HWND grid, int column) {
    if (grid == nullptr || column <= 0) return 0;
    RECT cell{};
    GRIDTBLGetCellRect(grid, 1, column, &cell);
    RECT client{};
    GetClientRect(grid, &client);
    return std::max<int>(client.right - cell.right, 0);
}

// Shares a width change in pixels among the member columns within their limits. The widths are
// worked out in a temporary table first, so nothing is changed if a member's array or displays
// cannot be had.
void wc_grid_width_spread(MwGraphNode* node, int amount) {
    HWND grid = node != nullptr ? node->grid_window : nullptr;
    if (grid == nullptr || amount == 0) return;
    // When shrinking, free space beside the last column means that the columns still fit.
    if (amount < 0 && wc_grid_free_width(grid, GRIDTBLGetColumns(grid)) > 0) return;
    struct Entry {
        PiArray* array;
        int onscreen;
        int cw;
        int width;
        int limit;
        // True while the column can still take part; it ends when width reaches limit.
        bool candidate;
        bool changed;
    };
    PiGraph* graph = wc_grid_graph(node);
    const int members = xi_grid_num_members(wc_grid_box(node));
    if (members <= 0) return;
    auto* entries = static_cast<Entry*>(sm_fmalloc(sizeof(Entry) * static_cast<size_t>(members)));
    if (entries == nullptr) return;
    int candidates = 0;
    bool ok = true;
    for (int i = 0; i < members && ok; ++i) {
        Entry& e = entries[i];
        // The memory comes uninitialised, and members skipped below rely on candidate and changed
        // being false.
        e = Entry{};
        e.array = pi_grid_member_array(graph, i);
        if (e.array == nullptr) {
            // The array may not exist until the form's attributes have been applied, so it is
            // looked up once more.
            pi_form_apply_attrs(pi_graph_form(graph));
            e.array = pi_grid_member_array(graph, i);
        }
        if (e.array == nullptr || e.array->displays == nullptr) {
            ok = false;
            break;
        }
        FieldRecord* field = e.array->field;
        e.onscreen = field != nullptr ? field->length : 0;
        e.width = GRIDTBLGetColumnWidth(grid, i + 1);
        // Members that can grow horizontally keep their width.
        if (e.array->grows_horiz != 0) continue;
        int average = 0, line = 0, widest = 0;
        if (mw_font_metrics_of(MW_OBJECT_ELEMENT, &e.array->displays[0], &average, &line, &widest) != 0 ||
            average <= 0)
            average = 8;
        e.cw = average;
        // A column shrinks to one character plus 5 pixels at the least: 13 pixels at 8 a
        // character.
        if (amount < 0 && e.width > e.cw + 5) {
            e.limit = e.cw + 5;
            e.candidate = true;
        } else if (amount > 0) {
            // At most as wide as the field's display length (its shifting
            // length once the column was narrowed), not its onscreen width: a
            // narrowing writes the narrowed width back as the member's
            // onscreen width, and the display length keeps the full width.
            const int length = field != nullptr ? xi_field_data_length(field) : 0;
            // With a length of 20 and 8 pixels a character the column may grow to 165 pixels.
            const int most = length * e.cw + 5;
            if (e.width < most) {
                e.limit = most;
                e.candidate = true;
            }
        }
        if (e.candidate) ++candidates;
    }
    if (ok) {
        // The start is shared by all grids and may come from one with more members, so it is
        // brought into range.
        int index = g_spread.start % members;
        while (candidates > 0 && amount != 0) {
            // Each round gives every candidate an equal share, and 1 pixel when the rest is
            // smaller than their number. With 10 pixels for three columns the first round gives 3
            // each, and the second gives the last pixel to the first column.
            int step = amount / candidates;
            if (step == 0) step = amount > 0 ? 1 : -1;
            bool used_up = false;
            for (int walked = 0; walked < members && candidates > 0; ++walked) {
                Entry& e = entries[index];
                index = (index + 1) % members;
                if (!e.candidate) continue;
                int wanted = e.width + step;
                if (amount > 0) wanted = std::min(wanted, e.limit);
                else wanted = std::max(wanted, e.limit);
                const int change = wanted - e.width;
                if (change != 0) {
                    e.width = wanted;
                    e.changed = true;
                    amount -= change;
                }
                // A full column leaves the sharing, and the next round divides what is left among
                // the others. Once no candidate remains, the rest of the amount is not spread.
                if (e.width == e.limit) {
                    e.candidate = false;
                    --candidates;
                }
                if (amount == 0) {
                    used_up = true;
                    break;
                }
            }
            if (used_up) break;
        }
        // The next spread begins after the last column served, so the odd pixels do not go to the
        // same column each time.
        g_spread.start = index;
        for (int i = 0; i < members; ++i) {
            Entry& e = entries[i];
            if (!e.changed) continue;
            GRIDTBLSetColumnWidth(grid, i + 1, e.width);
            // Back to whole characters: 85 pixels less 5, at 8 each, are 10. The presentation
            // layer is told when that differs from the field's present length; 0 characters is not
            // passed on.
            const int chars = e.cw > 0 ? (e.width - 5) / e.cw : 0;
            if (chars != e.onscreen && chars > 0) pi_grid_resize_column(e.array, chars);
        }
    }
    // Reached after a failed lookup too, so the table is released on both paths.
    sm_ffree(entries);
}
