// Form geometry: where a form's window stands, how large it is and which part
// of its screen it shows.
//
// The screen manager keeps a screen's visible region in cells; the window
// keeps its position, size and scroll offsets in pixels. A change on the
// screen manager's side (control op 770) queues a geometry request (kind 6)
// that the sync pass carries out here: the window is sized to the visible
// cells, placed and scrolled. The other way round, when the window decides
// (it was cut to the display, or scrolled to keep the current field in
// view), the screen's visible region follows the window.
//
// The driver's scroll offsets (op 780) are the content's origin in the
// client area, so they are the negated scroll positions; op 784 takes the
// scroll positions themselves.
//
// Viewports (control ops 774-776) carry a window's position, size and scroll
// between a form and the executive's form stack, which keeps them in its
// window-state block {screen; six words}: x, y, width, height, scroll x and
// scroll y. A viewport set is stored with the form and as the pending
// viewport, which the next geometry request of that form applies.

#include <algorithm>
#include <iterator>
#include <new>

#include "foundation/executive.h"
#include "interaction/fieldnav.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pisync.h"
#include "pi/piwingeom.h"
#include "pi/xiscreen.h"
#include "screens/viewport.h"
#include "sm_display.h"

namespace {

constexpr int kKeepOnDisplay = 100;  // pixels of a moved window that stay on the display
constexpr int kPositionUnset = -32768;
constexpr int kWidgetGrid = 15;
constexpr int kWidgetNotShown = 11;

int16_t clamp16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

int cell_width(const PiForm* form) { return form->cell_width > 0 ? form->cell_width : 1; }
int cell_height(const PiForm* form) { return form->cell_height > 0 ? form->cell_height : 1; }

struct Size {
    int width = 0;
    int height = 0;
};
struct Point {
    int x = 0;
    int y = 0;
};

Size driver_size(int op, PiForm* form, int* answer = nullptr) {
    PiSizeRecord record{form, 0, 0};
    const int result = pi_driver_call(op, 0, &record);
    if (answer != nullptr) *answer = result;
    return {record.width, record.height};
}

Point driver_point(int op, int arg, void* object, int* answer = nullptr) {
    PiPointRecord record{object, 0, 0};
    const int result = pi_driver_call(op, arg, &record);
    if (answer != nullptr) *answer = result;
    return {record.x, record.y};
}

void driver_send_point(int op, PiForm* form, int x, int y) {
    PiPointRecord record{form, clamp16(x), clamp16(y)};
    pi_driver_call(op, 0, &record);
}

// A dialog form whose window the driver does not scroll (op 2562 answers 0).
bool unscrolled_dialog(PiForm* form) {
    return pi_form_is_dialog(form) != 0 && pi_driver_call(PI_OP_DIALOG_FORM_QUERY, 0, form) == 0;
}

// The current scroll positions (op 780 gives them negated).
Point scroll_positions(PiForm* form) {
    const Point origin = driver_point(PI_OP_FORM_SCROLL_OFFSETS, 0, form);
    return {-origin.x, -origin.y};
}

// ---- Viewports -----------------------------------------------------------------------------

void viewport_apply(PiForm* form, const PiPendingViewport& viewport) {
    driver_send_point(PI_OP_FORM_MOVE, form, viewport.x, viewport.y);
    if (viewport.width != 0 && viewport.height != 0) pi_form_set_window_size(form, viewport.width, viewport.height);
    driver_send_point(PI_OP_FORM_SCROLL, form, -viewport.scroll_x, -viewport.scroll_y);
    form->state &= ~PI_FORM_IN_REDRAW;
}

// Applies the pending viewport when there is one for the form: it names the
// form's window, or it names another and the form has a viewport of its own,
// which then becomes the pending one. The pending viewport is used up. True
// when a viewport was applied.
bool pending_viewport_apply(PiForm* form) {
    PiPendingViewport& pending = *pi_globals().pending_viewport;
    if (pending.window_id == 0) return false;
    const int window_id = xi_screen_window_id(form->screen);
    if (pending.window_id != window_id) {
        // A form that never had a viewport set keeps its normal geometry
        // rather than taking an empty one.
        const PiViewport& own = form->viewport;
        if (own.screen == nullptr) return false;
        pending = {window_id, own.x, own.y, own.width, own.height, own.scroll_x, own.scroll_y};
    }
    viewport_apply(form, pending);
    // Applied once: the form's later geometry follows its screen again.
    pending = PiPendingViewport{};
    return true;
}

// ---- Form geometry -------------------------------------------------------------------------

// The screen's side of the geometry, in cells.
struct ScreenGeometry {
    int first_row, first_column;      // first visible screen row and column
    int visible_rows, visible_columns;
    int rows, columns;                // the screen's size
    int display_row, display_column;  // display position of the first visible cell
};

ScreenGeometry screen_geometry(ScreenRecord* screen) {
    ScreenGeometry g{};
    g.first_row = xi_screen_inquire(screen, SC_VOLINE);
    g.first_column = xi_screen_inquire(screen, SC_VOCOLM);
    g.visible_rows = std::max(xi_screen_inquire(screen, SC_VNLINE), 1);
    g.visible_columns = std::max(xi_screen_inquire(screen, SC_VNCOLM), 1);
    g.rows = std::max(xi_screen_inquire(screen, SC_NLINE), 1);
    g.columns = std::max(xi_screen_inquire(screen, SC_NCOLM), 1);
    g.display_row = std::max(xi_screen_inquire(screen, SC_VFLINE), 0);
    g.display_column = std::max(xi_screen_inquire(screen, SC_VFCOLM), 0);
    return g;
}

// The wanted client size along one axis: the visible cells, or the content
// when that is smaller or when every cell is visible.
int wanted_extent(int visible, int total, int cell, int content) {
    const int wanted = visible * cell;
    return content < wanted || visible >= total ? content : wanted;
}

// One scroll position: from the first visible cell, within the content,
// on a whole cell.
int scroll_position(int first, int cell, int content, int client) {
    int position = std::min(first * cell, content - client);
    position = std::max(position, 0);
    return position - position % cell;
}

// A window that existed keeps kKeepOnDisplay pixels on the display.
int keep_on_display(int position, int extent, int display) {
    position = std::min(position, display - kKeepOnDisplay);
    return std::max(position, kKeepOnDisplay - extent);
}

// A new window is moved back so that it ends inside the display.
int end_inside(int position, int extent, int display) {
    return position + extent > display ? display - extent : position;
}

// ---- Keeping the current field in view -----------------------------------------------------

struct ViewportRect {
    int left, top, right, bottom;  // inclusive
};

bool viewport_inside(int value, int low, int high) { return value >= low && value <= high; }

// The rectangle of the target's widget in the content, or false when the
// element has no widget that shows. (px, py) is the cursor's cell in pixels.
bool widget_rect(ElementRecord* element, int px, int py, ViewportRect* out) {
    PiFieldDisplay* display = pi_elem_display(element);
    if (display == nullptr) return false;
    const int kind = pi_display_kind(display);
    if (kind == kWidgetNotShown) return false;
    if (kind == kWidgetGrid) {
        PiGridCellRectRecord record{display, element, 0, 0, 0, 0};
        if (pi_driver_call(PI_OP_GRID_CELL_RECT, 0, &record) != 0) return false;
        *out = {record.left, record.top, record.right, record.bottom};
        return true;
    }
    PiSizeRecord size{display, 0, 0};
    PiPointRecord position{display, 0, 0};
    if (pi_driver_call(PI_OP_WIDGET_SIZE, 0, &size) != 0 || pi_driver_call(PI_OP_WIDGET_POSITION, 0, &position) != 0)
        return false;
    ViewportRect r{position.x, position.y, position.x + size.width - 1, position.y + size.height - 1};
    const ViewportRect widget = r;
    if (display->array != nullptr && display->array->frame_box != nullptr) {
        const Point margin = driver_point(PI_OP_FRAMEBOX_OFFSET, 0, display->array->frame_box);
        // Along an axis where the cursor lies in the margin band the frame
        // is not taken in.
        if (!viewport_inside(px, r.left - margin.x, r.left - 1) &&
            !viewport_inside(px, r.right + 1, r.right + margin.x)) {
            r.left -= margin.x;
            r.right += margin.x;
        }
        if (!viewport_inside(py, r.top - margin.y, r.top - 1) &&
            !viewport_inside(py, r.bottom + 1, r.bottom + margin.y)) {
            r.top -= margin.y;
            r.bottom += margin.y;
        }
    }
    const bool in_x = viewport_inside(px, widget.left, widget.right);
    const bool in_y = viewport_inside(py, widget.top, widget.bottom);
    if (in_x || in_y) {
        PiCaretRectRecord caret{display, 0, 0, 0, 0};
        if (pi_driver_call(PI_OP_CARET_RECT, 0, &caret) == 0) {
            if (in_x) {
                r.left = caret.left;
                r.right = caret.right;
            }
            if (in_y) {
                r.top = caret.top;
                r.bottom = caret.bottom;
            }
        }
    }
    *out = r;
    return true;
}

// Moves one axis's scroll position so that [start, end] shows in a client of
// the given extent: back when it starts before the visible part, forward when
// it ends after it, each time by the smaller of the two overhangs.
int scroll_into_view(int position, int extent, int start, int end) {
    if (start < position) {
        const int back = std::min(position - start, position + extent - 1 - end);
        if (back > 0) position -= back;
    } else if (end > position + extent - 1) {
        const int forward = std::min(end - (position + extent - 1), start - position);
        if (forward > 0) position += forward;
    }
    return position;
}

}  // namespace

int pi_form_is_mdi_child(PiForm* form) {
    if (form == nullptr || pi_form_is_dialog(form) != 0) return 0;
    if (pi_form_opens_maximized(form) != 0) return 0;
    PiFormStyle style = 0;
    pi_form_style(&style, form);
    return (style & PI_STYLE_TOP_LEVEL) == 0 ? 1 : 0;
}

int pi_form_geometry_request(void* request) {
    auto* notice = static_cast<ViewportNotice*>(request);
    if (notice == nullptr || notice->screen == nullptr) return 0;
    ScreenRecord* screen = notice->screen;
    PiForm* form = pi_screen_form(screen);
    if (form == nullptr || (form->state & PI_FORM_IN_REDRAW) != 0) return 0;
    const int window_id = xi_screen_window_id(screen);
    pi_field_scroll_cancel(window_id);
    auto* record = new (std::nothrow) PiGeometryRequest{};
    if (record == nullptr) return -1;
    record->next_window_id = xi_screen_window_id(xi_window_next(screen));
    record->viewport = *notice;
    record->existed = pi_form_window_exists(form) && xi_screen_in_edit_mode(screen) == 0 ? 1 : 0;
    record->centred = 0;
    return pi_update_request_add_data(form, PI_REQ_GEOMETRY, record);
}

int pi_form_geometry_mark(ScreenRecord* screen) {
    PiForm* form = pi_screen_form(screen);
    if (form == nullptr) return 0;
    if (PiUpdateRequest* request = pi_update_request_find(form, PI_REQ_GEOMETRY)) {
        if (request->data != nullptr) static_cast<PiGeometryRequest*>(request->data)->centred = 1;
    }
    return 0;
}

int pi_form_geometry_apply(PiForm* form, PiGeometryRequest* record) {
    if (form == nullptr || form->screen == nullptr) return -2;
    if (record == nullptr) {
        pi_form_refit_scrollbars(form);
        return 0;
    }
    if (pending_viewport_apply(form)) return 0;

    ScreenRecord* screen = form->screen;
    const ScreenGeometry g = screen_geometry(screen);
    const int cw = cell_width(form);
    const int ch = cell_height(form);
    const bool existed = record->existed != 0;

    const Point origin = driver_point(PI_OP_DISPLAY_ORIGIN, 0, form);
    const Size outer = driver_size(PI_OP_FORM_OUTER_SIZE, form);
    Size client = driver_size(PI_OP_FORM_CLIENT_SIZE, form);
    const Size content = driver_size(PI_OP_FORM_CONTENT_SIZE, form);
    PiDisplayArea answer{0, 0, 0, 0};
    pi_driver_call(PI_OP_DISPLAY_AREA, pi_form_is_mdi_child(form) != 0 ? 0 : 1, &answer);
    // A size with all bits set is an area without a bound (an MDI client that
    // forms may outgrow): the 16-bit sizes are read unsigned.
    const Size area{static_cast<uint16_t>(answer.width), static_cast<uint16_t>(answer.height)};
    const Size frame{outer.width - client.width, outer.height - client.height};
    const bool fixed_dialog = unscrolled_dialog(form);

    // Size: the visible cells of the screen.
    bool cut = false;
    if (!existed || client.width / cw != g.visible_columns || client.height / ch != g.visible_rows) {
        int width = wanted_extent(g.visible_columns, g.columns, cw, content.width);
        int height = wanted_extent(g.visible_rows, g.rows, ch, content.height);
        if (!existed && !fixed_dialog) {
            if (width > area.width - frame.width) {
                width = std::max(area.width - frame.width, 1);
                cut = true;
            }
            if (height > area.height - frame.height) {
                height = std::max(area.height - frame.height, 1);
                cut = true;
            }
        }
        pi_form_set_window_size(form, width, height);
        client = driver_size(PI_OP_FORM_CLIENT_SIZE, form);
    }
    const Size window{client.width + frame.width, client.height + frame.height};

    // Position.
    int x = origin.x + g.display_column * cw;
    int y = origin.y + g.display_row * ch;
    if (fixed_dialog) {
        PiPoint16 client_origin{0, 0};
        pi_driver_call(PI_OP_CLIENT_ORIGIN, 0, &client_origin);
        x += client_origin.x;
        y += client_origin.y;
    }
    if (form->requested_x != kPositionUnset) x = form->requested_x;
    if (form->requested_y != kPositionUnset) y = form->requested_y;
    if (record->centred != 0) {
        x = (area.width - window.width) / 2;
        y = (area.height - window.height) / 2;
    } else if (existed) {
        x = keep_on_display(x, window.width, area.width);
        y = keep_on_display(y, window.height, area.height);
    } else {
        x = end_inside(x, window.width, area.width);
        y = end_inside(y, window.height, area.height);
    }
    x = std::max(x, origin.x);
    y = std::max(y, origin.y);
    driver_send_point(PI_OP_FORM_MOVE, form, x, y);

    // Scroll positions.
    int sx = 0;
    int sy = 0;
    if (!fixed_dialog) {
        sx = scroll_position(g.first_column, cw, content.width, client.width);
        sy = scroll_position(g.first_row, ch, content.height, client.height);
    }
    const Point current = scroll_positions(form);
    if (sx != current.x || sy != current.y) {
        driver_send_point(PI_OP_FORM_SCROLL, form, sx, sy);
        form->state &= ~PI_FORM_IN_REDRAW;
    } else {
        pi_form_refit_scrollbars(form);
    }

    // The window moved: the screen's origin follows it.
    pi_form_origin_from_window(form);
    if (fixed_dialog && client.height < content.height) {
        const int rows = std::clamp(client.height / ch, 1, g.rows);
        xi_screen_set_viewport_lines(screen, g.rows - rows, g.rows - 1);
    } else if (cut) {
        pi_form_viewport_from_window(form, 1);
    }
    return 0;
}

int pi_form_viewport_from_window(PiForm* form, int moved) {
    if (form == nullptr || form->screen == nullptr) return -2;
    ScreenRecord* screen = form->screen;
    const Size content = driver_size(PI_OP_FORM_CONTENT_SIZE, form);
    const Size client = driver_size(PI_OP_FORM_CLIENT_SIZE, form);
    const Point scroll = scroll_positions(form);
    const int cw = cell_width(form);
    const int ch = cell_height(form);
    const int columns = std::max(xi_screen_inquire(screen, SC_NCOLM), 1);
    const int rows = std::max(xi_screen_inquire(screen, SC_NLINE), 1);

    const int visible_columns = content.width <= client.width ? columns : std::clamp(client.width / cw, 1, columns);
    const int visible_rows = content.height <= client.height ? rows : std::clamp(client.height / ch, 1, rows);
    const int first_column = std::clamp(scroll.x / cw, 0, columns - visible_columns);
    const int first_row = std::clamp(scroll.y / ch, 0, rows - visible_rows);

    const int old_first_column = xi_screen_inquire(screen, SC_VOCOLM);
    const int old_first_row = xi_screen_inquire(screen, SC_VOLINE);
    xi_screen_set_viewport_columns(screen, first_column, first_column + visible_columns - 1);
    xi_screen_set_viewport_lines(screen, first_row, first_row + visible_rows - 1);
    if (moved != 0) pi_form_origin_from_window(form);
    else xi_screen_move_offset(screen, old_first_column - first_column, old_first_row - first_row);
    return 0;
}

// ---- Viewports -----------------------------------------------------------------------------

int pi_viewport_get(void* record) {
    auto* state = static_cast<ExecWindowState*>(record);
    if (state == nullptr) return -12;
    PiForm* form = pi_screen_form(state->screen);
    if (!pi_form_window_exists(form)) return -12;
    int position_answer = 0;
    int size_answer = 0;
    int scroll_answer = 0;
    const Point position = driver_point(PI_OP_FORM_POSITION, 1, form, &position_answer);
    Size size = driver_size(PI_OP_FORM_CLIENT_SIZE, form, &size_answer);
    if (size_answer != 0) size = {1, 1};
    const Point scroll = driver_point(PI_OP_FORM_SCROLL_OFFSETS, 0, form, &scroll_answer);
    const intptr_t values[] = {position.x, position.y, size.width, size.height, scroll.x, scroll.y};
    std::copy(std::begin(values), std::end(values), state->words);
    return position_answer != 0 || size_answer != 0 || scroll_answer != 0 ? -12 : 0;
}

int pi_viewport_set(void* record) {
    auto* state = static_cast<ExecWindowState*>(record);
    if (state == nullptr || state->screen == nullptr) return -2;
    PiForm* form = pi_screen_form(state->screen);
    if (form == nullptr) return -2;
    PiViewport& viewport = form->viewport;
    viewport = {state->screen,           clamp16(static_cast<int>(state->words[0])),
                clamp16(static_cast<int>(state->words[1])), clamp16(static_cast<int>(state->words[2])),
                clamp16(static_cast<int>(state->words[3])), clamp16(static_cast<int>(state->words[4])),
                clamp16(static_cast<int>(state->words[5]))};
    *pi_globals().pending_viewport = {xi_screen_window_id(state->screen), viewport.x,      viewport.y,
                                      viewport.width,                     viewport.height, viewport.scroll_x,
                                      viewport.scroll_y};
    // The viewport takes effect when the form's geometry is next applied. A
    // new scroll offset alone changes nothing else that would ask for that,
    // so it asks itself. (The request's own viewport is not read: the pending
    // one is applied instead.)
    const Point now = driver_point(PI_OP_FORM_SCROLL_OFFSETS, 0, form);
    if (viewport.scroll_x == now.x && viewport.scroll_y == now.y) return 0;
    ViewportNotice request{state->screen, 0, 0, 0, 0};
    return pi_form_geometry_request(&request) < 0 ? -1 : 0;
}

// The window-state block belongs to the executive's form stack, which frees
// it with its entry: nothing of it is the layer's to free.
int pi_viewport_free(void*) { return 0; }

// ---- Cell size -----------------------------------------------------------------------------

int pi_form_cell_size_reset(ScreenRecord* screen) {
    PiForm* form = pi_screen_form(screen);
    if (form == nullptr) return 0;
    pi_form_fit_font(form, -1, 0);
    if ((form->state & PI_FORM_IN_REDRAW) == 0) {
        form->grid_width = -1;
        form->grid_height = -1;
    }
    return 0;
}

// ---- Keeping the current field in view -----------------------------------------------------

int pi_field_scroll_request(void* request, int value, int flags) {
    const auto* notice = static_cast<const ViewportNotice*>(request);
    PiFieldScrollRequest& scroll = pi_update_registry().field_scroll;
    if ((scroll.flags & PI_SCROLL_CARET) == 0 || notice == nullptr || notice->screen == nullptr) return 0;
    scroll.flags |= PI_SCROLL_PENDING;
    if ((flags & 1) != 0) scroll.flags |= PI_SCROLL_FORCED;
    scroll.window_id = xi_screen_window_id(notice->screen);
    scroll.value = value;
    scroll.screen = notice->screen;
    scroll.field = value;
    scroll.line = notice->first_line;
    scroll.column = notice->first_column;
    scroll.position = -1;
    return 0;
}

int pi_field_scroll_apply() {
    PiFieldScrollRequest& scroll = pi_update_registry().field_scroll;
    constexpr int32_t kWanted = PI_SCROLL_PENDING | PI_SCROLL_CARET;
    if ((scroll.flags & kWanted) != kWanted) return 0;
    scroll.flags &= ~(PI_SCROLL_PENDING | PI_SCROLL_FORCED | PI_SCROLL_CARET);
    ScreenRecord* screen = xi_screen_find(XI_FIND_WINDOW_ID, scroll.window_id);
    PiForm* form = pi_screen_form(screen);
    if (!pi_form_window_exists(form) || xi_screen_in_edit_mode(screen) != 0) return 0;

    const int cw = cell_width(form);
    const int ch = cell_height(form);
    const int cursor_line = xi_screen_inquire(screen, SC_CLINE);
    const int cursor_column = xi_screen_inquire(screen, SC_CCOLM);
    const int px = cursor_column * cw;
    const int py = cursor_line * ch;
    const int field = scroll.value > 0 ? scroll.value : nav_field_at_position(screen, cursor_line, cursor_column);

    const Size content = driver_size(PI_OP_FORM_CONTENT_SIZE, form);
    const Size client = driver_size(PI_OP_FORM_CLIENT_SIZE, form);
    ViewportRect target{};
    ElementRecord* element = field > 0 ? xi_screen_elem(screen, field) : nullptr;
    if (element == nullptr || !widget_rect(element, px, py, &target)) {
        target = {px, py, std::min(px + cw, static_cast<int>(content.width)) - 1,
                  std::min(py + ch, static_cast<int>(content.height)) - 1};
    }

    // A screen laid out in pixels has no cursor cell: without a field at the
    // cursor its window keeps its scroll offsets (a page scrolled by pixels
    // stays where it was put).
    const bool target_known = field > 0 || xi_screen_is_positioned(screen) == 0;
    if (target_known && !unscrolled_dialog(form)) {
        const Point current = scroll_positions(form);
        const int max_x = std::max(content.width - client.width, 0);
        const int max_y = std::max(content.height - client.height, 0);
        int x = current.x;
        int y = current.y;
        for (int round = 0; round < 2; ++round) {
            x = scroll_into_view(x, client.width, target.left, target.right);
            y = scroll_into_view(y, client.height, target.top, target.bottom);
            if (round == 0) {
                x = std::clamp(x, 0, max_x);
                y = std::clamp(y, 0, max_y);
            }
        }
        if (x != current.x || y != current.y) driver_send_point(PI_OP_FORM_SCROLL, form, x, y);
    }
    return pi_form_viewport_from_window(form, 0);
}
