// Geometry of form windows: the cell size of a form (its font's, or the grid
// its attributes keep), and the driver's reports of a resized, scrolled or
// moved window turned back into the screen's size, visible range and origin.

#include "pi/piwingeom.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "pi/piattrs.h"
#include "pi/piform.h"
#include "pi/pigrow.h"
#include "pi/pihooks.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/dispoptions.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_msgbox.h"
#include "sm_picoords.h"
#include "sm_rw.h"

namespace {

// Converts between the pixels the driver works in and the character cells of a form's screen.
// pi_form_fit_font settles cell_width and cell_height from font, grid and stored attributes, and
// the scroll, position and coordinate functions divide or multiply by them, so it has to run
// first. Driver answers come back in records that start with the form and zeros, and the results
// go to the screen through the xi_screen calls. A resize works from the ratio of old and new size
// instead, then has the origin worked out again.
constexpr int kGridWidth = 9, kGridHeight = 10;

constexpr int kCellWidth = 44, kCellHeight = 45;
constexpr int kStartColumnProperty = 3087;  // PR_GUI_START_COLUMN
constexpr int kWindowNotFound = -9;

// A form record can outlive its window with PI_FORM_CLOSED set, so the state is tested as well as
// the pointers and late reports are dropped.
bool open_form(const PiForm* form) {
    return form != nullptr && form->screen != nullptr && (form->state & PI_FORM_CLOSED) == 0;
}

// True when the report writer says the screen is a report layout.
bool wingeom_is_report(ScreenRecord* screen) {
    return rw_event_hook != nullptr && rw_event_hook(RW_EV_IS_REPORT, 0, screen) != 0;
}

// A measure in pixels; 0 when it is absent or cannot be converted.
int pixels_of(PiForm* form, const PiMeasure& measure, int axis) {
    int pixels = 0;
    return pi_measure_to_pixels(form, nullptr, nullptr, &measure, axis, &pixels) == 0 ? pixels : 0;
}

// The number is stored as text in the screen's attribute list. The longest result, "-2147483648p",
// takes 13 bytes with its terminator and fits the 16.
void wingeom_store_number(ScreenRecord* screen, int code, int value, const char* format) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    addin_attr_set(&screen->header, code, 0, text);
}

}  // namespace

int pi_form_fit_font(PiForm* form, int code, int ask) {
    if (form == nullptr || form->screen == nullptr) return 0;
    ScreenRecord* screen = form->screen;
    const bool report = wingeom_is_report(screen);
    PiSizeRecord font{form, 0, 0};
    // A refusal returns before anything in the form or the screen is written, so the old cell size
    // stays in force.
    const int answer = pi_driver_call(PI_OP_FORM_CELL_SIZE, 0, &font);
    if (answer != 0) return answer;
    int width = font.width;
    int height = font.height;
    // These values are provisional: pixels_of is handed the form while they stand, and the clamped
    // result replaces them below. The lower bound of 0 stops a negative size from wrapping in the
    // unsigned field.
    form->cell_width = static_cast<uint16_t>(std::max(width, 0));
    form->cell_height = static_cast<uint16_t>(std::max(height, 0));

    // Outside a pass the form keeps no decoded attributes: read them for now.
    PiDisplayAttrs* own = nullptr;
    // The record in own belongs to this call and is released at the end, so a return added in
    // between would leak it.
    if (form->attrs == nullptr && (own = pi_attrs_new()) != nullptr)
        pi_attrs_parse(own, xi_screen_attr(screen, PI_ADDIN_CODE), screen);
    const PiDisplayAttrs* attrs = form->attrs != nullptr ? form->attrs : own;
    const int grid_width = attrs != nullptr ? pixels_of(form, attrs->grid_width, 0) : 0;
    const int grid_height = attrs != nullptr ? pixels_of(form, attrs->grid_height, 1) : 0;
    const bool same = font.width == grid_width && font.height == grid_height;

    // The grid wins unless a report layout is asked about a new font. With font 8x16 and a kept
    // grid of 10x20 the user is asked: "Yes" gives 8x16, any other answer leaves 10x20. Without
    // PI_FORM_GRID_KEPT the font wins unasked.
    bool keep = true;
    if (report && ask != 0) {
        if ((form->state & PI_FORM_GRID_KEPT) != 0)
            keep = same ||
                   sm_message_box("Re-scale grid to match new font?", nullptr, SM_MB_YESNO | SM_MB_ICONQUESTION,
                                  nullptr) != SM_IDYES;
        else
            keep = false;
    }
    if (keep) {
        // Each axis is decided alone, because 0 means no grid measure. Font 8x16 with a grid width
        // of 10 and no grid height gives 10x16.
        if (grid_width != 0) width = grid_width;
        if (grid_height != 0) height = grid_height;
    }
    // A true report also proves that rw_event_hook is set. The numbers are stored before the hook
    // is called, so that it can read the new values.
    if (report) {
        wingeom_store_number(screen, kGridWidth, width, "%dp");
        wingeom_store_number(screen, kGridHeight, height, "%dp");
        rw_event_hook(RW_EV_CELL_SIZE, 0, screen);
    }
    // The flag records whether the chosen size differs from the font's, and decides at the next
    // font change whether the user is asked. It is settled before clamping, so a clamped value
    // does not count as a grid.
    if (width != font.width || height != font.height)
        form->state |= PI_FORM_GRID_KEPT;
    else
        form->state &= ~PI_FORM_GRID_KEPT;
    // At least 1 keeps later divisions valid, and the upper bound is applied before the value is
    // narrowed to 16 bits.
    width = std::clamp(width, 1, PI_PIXELS_MAX);
    height = std::clamp(height, 1, PI_PIXELS_MAX);
    form->cell_width = static_cast<uint16_t>(width);
    form->cell_height = static_cast<uint16_t>(height);
    wingeom_store_number(screen, kCellWidth, width, "%d");
    wingeom_store_number(screen, kCellHeight, height, "%d");

    if (xi_screen_is_positioned(screen) && attrs != nullptr) {
        const bool laid_out = (form->state & PI_FORM_LAID_OUT) != 0;
        // The requested height is read again when it was the attribute changed, on a full refresh,
        // or when a laid-out form has none yet. In the open pass (-1) just the last case applies.
        // A measure of 0 pixels leaves the old request alone.
        if (code == PI_ADDIN_HEIGHT || code == 0 || (form->requested_height == 0 && laid_out)) {
            const int pixels = pixels_of(form, attrs->height, 1);
            if (pixels > 0) form->requested_height = static_cast<uint16_t>(pixels);
        }
        if (code == PI_ADDIN_WIDTH || code == 0 || (form->requested_width == 0 && laid_out)) {
            const int pixels = pixels_of(form, attrs->width, 0);
            if (pixels > 0) form->requested_width = static_cast<uint16_t>(pixels);
        }
    }
    pi_attrs_free(own);
    return 0;
}

// Compares the new client size with the old content size, settles whether the form takes the new
// size over, then resizes the screen in proportion and has its origin recomputed.
void pi_form_window_resized(PiForm* form) {
    if (!open_form(form)) return;
    ScreenRecord* screen = form->screen;
    PiSizeRecord now{form, 0, 0};
    PiSizeRecord old{form, 0, 0};
    pi_driver_call(PI_OP_FORM_CLIENT_SIZE, 0, &now);
    pi_driver_call(PI_OP_FORM_CONTENT_SIZE, 0, &old);

    const bool edit = xi_screen_in_edit_mode(screen) != 0;
    bool taken_over = true;
    if (edit && pi_control_call(PI_CTL_FORM_SIZE_NOTICE_3091, 0, screen) != 0) {
        PiDisplayAttrs* attrs = pi_attrs_new();
        if (attrs != nullptr) {
            pi_attrs_parse(attrs, xi_screen_attr(screen, PI_ADDIN_CODE), screen);
            const int width = pixels_of(form, attrs->width, 0);
            const int height = pixels_of(form, attrs->height, 1);
            pi_attrs_free(attrs);
            // The attributes already give this size, so the function ends before any layout
            // request, screen resize or 3093 notice.
            if (width == now.width && height == now.height) return;
        }
        // An inherited size stays unless the user removes the inheritance.
        if ((scr_display_options & SCR_DISPLAY_SIZE_INHERITED) != 0 &&
            sm_message_box("Size is inherited. Remove inheritance?", nullptr, SM_MB_YESNO | SM_MB_ICONQUESTION,
                           nullptr) != SM_IDYES) {
            // Refusing does not end the function: the screen is still resized to the window below.
            taken_over = false;
            pi_form_request_layout(screen);
        }
    }

    // Both counts are read before the resize, since they are the base of the proportion.
    const int columns = xi_screen_inquire(screen, SC_NCOLM);
    const int rows = xi_screen_inquire(screen, SC_NLINE);
    // This notice with 1 is paired with the one with 0 at the end. A return added between them
    // would leave the pair open.
    pi_control_call(PI_CTL_FORM_SIZE_NOTICE_3093, 1, screen);
    if (taken_over) {
        form->requested_height = static_cast<uint16_t>(std::max<int>(now.height, 0));
        form->requested_width = static_cast<uint16_t>(std::max<int>(now.width, 0));
        pi_form_spread_resize(form, form->window_height, form->window_width, now.height, now.width);
    }

    pi_form_request_layout(screen);
    // The flag covers the resize and the origin update and is taken off again before the scroll
    // bars and geometry are queued.
    form->state |= PI_FORM_IN_REDRAW;
    // An old size of 0 (nothing reported yet) leaves that axis as it is.
    int new_columns = old.width > 0 ? now.width * columns / old.width : columns;
    // Multiplying before dividing keeps the proportion in whole numbers: 25 rows at 400 pixels
    // become 480 * 25 / 400 = 30 rows at 480. A remainder is dropped.
    int new_rows = old.height > 0 ? now.height * rows / old.height : rows;
    new_columns = std::max(new_columns, 1);
    new_rows = std::max(new_rows, 1);
    // Rows come first here, while xi_screen_set_offset takes the column first.
    xi_screen_resize(screen, new_rows, new_columns);
    pi_form_origin_from_window(form);
    pi_sync_mark_caret();
    form->state &= ~PI_FORM_IN_REDRAW;
    form->pending |= PI_PENDING_SCROLLBARS;
    pi_update_request_add(form, PI_REQ_GEOMETRY);
    if (edit && taken_over) pi_control_call(PI_CTL_FORM_SIZE_NOTICE_3090, 0, screen);
    pi_control_call(PI_CTL_FORM_SIZE_NOTICE_3093, 0, screen);
}

void pi_form_origin_from_window(PiForm* form) {
    if (!open_form(form)) return;
    ScreenRecord* screen = form->screen;
    PiPointRecord origin{form, 0, 0};
    PiPointRecord position{form, 0, 0};
    pi_driver_call(PI_OP_DISPLAY_ORIGIN, 0, &origin);
    pi_driver_call(PI_OP_FORM_POSITION, 1, &position);
    // A window left of or above the display origin counts as standing at it, so the distances
    // divided below are not negative.
    const int x = std::max(position.x, origin.x);
    const int y = std::max(position.y, origin.y);
    // When the style test fails, the driver decides: an answer of 0 leaves the screen's offset as
    // it was.
    if (!xi_screen_style_bit80_clear(screen) && pi_driver_call(PI_OP_FORM_ORIGIN_FOLLOWS, 0, form) == 0) return;
    // The window's cell position less the first visible column gives the screen's offset. With 85
    // pixels, cells of 8 and a first visible column of 3 this is 10 - 3 = 7.
    const int column = (x - origin.x) / std::max<int>(form->cell_width, 1) - xi_screen_inquire(screen, SC_VOCOLM);
    const int row = (y - origin.y) / std::max<int>(form->cell_height, 1) - xi_screen_inquire(screen, SC_VOLINE);
    xi_screen_set_offset(screen, column, row);
}

// With cells of 8, start 40 and length 320 give columns 5 to 45. If the first visible column was
// 2, the offset moves by 2 - 5 = -3. The old column has to be read before the viewport is set.
void pi_form_fit_columns(PiForm* form, int, int start, int length) {
    if (!open_form(form)) return;
    ScreenRecord* screen = form->screen;
    const int cell = std::max<int>(form->cell_width, 1);
    const int first = start / cell;
    const int last = (start + length) / cell;
    const int before = xi_screen_inquire(screen, SC_VOCOLM);
    xi_screen_set_viewport_columns(screen, first, last);
    xi_screen_move_offset(screen, before - first, 0);
}

// The same steps as for columns, with the cell height and the move in the second offset argument.
void pi_form_fit_rows(PiForm* form, int, int start, int length) {
    if (!open_form(form)) return;
    ScreenRecord* screen = form->screen;
    const int cell = std::max<int>(form->cell_height, 1);
    const int first = start / cell;
    const int last = (start + length) / cell;
    const int before = xi_screen_inquire(screen, SC_VOLINE);
    xi_screen_set_viewport_lines(screen, first, last);
    xi_screen_move_offset(screen, 0, before - first);
}

int pi_form_position_text(int property, void* request) {
    // The layout has to match the request the caller passes as an untyped pointer. It carries no
    // buffer size, so the caller provides room for the number and its terminator.
    struct PositionRequest {
        ScreenRecord* screen;
        char* buffer;
    };
    auto* r = static_cast<PositionRequest*>(request);
    if (r == nullptr || r->buffer == nullptr) return kWindowNotFound;
    PiForm* form = pi_screen_form(r->screen);
    if (form == nullptr || (form->state & PI_FORM_WINDOW) == 0) {
        // The window may still be waiting to be made, so pending display work is flushed and the
        // form looked up once more before giving up.
        pi_display_flush();
        form = pi_screen_form(r->screen);
    }
    if (form == nullptr || (form->state & PI_FORM_WINDOW) == 0) return kWindowNotFound;
    PiPointRecord position{form, 0, 0};
    if (pi_driver_call(PI_OP_FORM_POSITION, 1, &position) != 0) return kWindowNotFound;
    // The division is done in floating point to keep part cells: 100 pixels at a width of 8 give
    // "12.50".
    const double cells = property == kStartColumnProperty
                             ? static_cast<double>(position.x) / std::max<int>(form->cell_width, 1)
                             : static_cast<double>(position.y) / std::max<int>(form->cell_height, 1);
    // Always a point as the decimal separator, whatever the locale.
    char text[32];
    // One byte is held back from the conversion for the terminator.
    const auto done = std::to_chars(text, text + sizeof text - 1, cells, std::chars_format::fixed, 2);
    *done.ptr = '\0';
    std::memcpy(r->buffer, text, static_cast<size_t>(done.ptr - text) + 1);
    return 0;
}

extern "C" int sm_translatecoords(int column, int row, int* x, int* y) {
    ScreenRecord* screen = xi_screen_current();
    const PiForm* form = pi_screen_form(screen);
    if (form == nullptr) return -1;
    // The column count itself is accepted, which gives the right edge: column 80 with cells of 8
    // is pixel 640. Rows work the same way.
    if (column < 0 || column > xi_screen_inquire(screen, SC_NCOLM)) return -1;
    if (row < 0 || row > xi_screen_inquire(screen, SC_NLINE)) return -1;
    if (x != nullptr) *x = column * form->cell_width;
    if (y != nullptr) *y = row * form->cell_height;
    return 0;
}
