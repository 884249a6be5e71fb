// The caret, insert mode and busy cursor of the presentation layer.
//
// Screen-manager operations note what happened in the registry's caret
// request; the caret pass at the end of every sync pass compares that with
// PiCaretState, the picture of what the driver last accepted, and sends only
// the difference: visibility (op 2817), shape (op 2818) and a new placement
// (op 2819). Every pass ends with op 3330, with which the driver starts
// in-place editing when the cursor stands in a grid cell.
//
// A placement is made again when something asked for a full refresh, when a
// form opened or closed on another window than the one the caret was placed
// in, or when the cursor moved to another field, line or column than the ones
// last placed. A value change elsewhere on the screen leaves the caret alone;
// under the caret it asks for a refresh, except in a word-wrapped field whose
// selection is to be kept, so that the driver does not collapse the
// selection the user is working on.

#include "pi/picaret.h"

#include "interaction/keyhandler.h"
#include "interaction/selgroup.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/piedit.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "platform/tty_protocol.h"
#include "screens/screenrec.h"
#include "sm_display.h"

namespace {

// Busy-cursor modes.
constexpr int kBusyOff = 0;
constexpr int kBusyOn = 1;
constexpr int kBusyUntilWait = 2;
constexpr int kBusyAsk = -1;

// The request flags a pass consumes; the wanted visibility and shape stay.
constexpr int32_t kConsumed = PI_CARET_REQ_VISIBILITY | PI_CARET_REQ_SHAPE | PI_CARET_REQ_REFRESH |
                              PI_CARET_REQ_MOVED | PI_CARET_REQ_WINDOW;

PiCaretState& caret_state() { return *pi_globals().caret_state; }
PiCaretRequest& caret_request() { return pi_globals().update_registry->caret; }

int busy_mode() { return (caret_state().flags & PI_CARET_BUSY_MASK) >> PI_CARET_BUSY_SHIFT; }

bool keeps_selection() { return (caret_state().flags & PI_CARET_KEEP_SELECTION) != 0; }

// The first element of an element's field (the element an array's widget
// belongs to), or null.
ElementRecord* caret_first_element(ElementRecord* element) {
    return element != nullptr ? xi_field_elem(xi_elem_field(element), 1) : nullptr;
}

// The current element of a screen, or null.
ElementRecord* current_element(ScreenRecord* screen) {
    return xi_screen_elem(screen, xi_screen_cur_field_number(screen));
}

// True when the element's field has a selection on the current screen that
// the driver is told to keep.
bool selection_kept(ElementRecord* element) {
    return keeps_selection() && pi_edit_has_selection(xi_elem_number(element) - 1, xi_screen_current()) != 0;
}

// 1792: the value of the element changed. Only a change whose element
// covers the caret's column on the caret's line touches the caret.
void note_value(PiFieldDisplay* display) {
    ElementRecord* element = display != nullptr ? display->element : nullptr;
    if (element == nullptr) return;
    const PiCaretState& caret = caret_state();
    const int column = xi_elem_column(element);
    if (xi_elem_line(element) != caret.line || column > caret.column ||
        column + xi_elem_width(element) < caret.column)
        return;
    pi_sync_mark_caret();
    if (xi_elem_is_wordwrap(element) != 0 && selection_kept(element)) return;
    caret_request().flags |= PI_CARET_REQ_REFRESH;
}

// 1798 and 1799: occurrences of the display's field were inserted or
// deleted. Only the caret's own window and field matter, and a grid keeps its
// own caret.
void note_occurrences(PiFieldDisplay* display) {
    if (display == nullptr || display->array == nullptr || display->array->form == nullptr) return;
    ScreenRecord* screen = display->array->form->screen;
    if (screen == nullptr || xi_screen_window_id(screen) != caret_state().owner_window) return;
    if (const ElementRecord* current = current_element(screen); current != nullptr) {
        if (xi_elem_field(current) != display->array->field) return;
        if (display->kind == PI_WK_GRID_COLUMN) return;
    }
    pi_sync_mark_caret();
    if (ElementRecord* element = xi_field_elem(display->array->field, 1); element != nullptr && selection_kept(element))
        return;
    caret_request().flags |= PI_CARET_REQ_REFRESH;
}

// 2050 and the rest: the cursor was placed at (line, column); for 3328 the
// request's own position is taken again.
void note_cursor(int op, const void* object) {
    PiCaretRequest& wanted = caret_request();
    TioPosition own{wanted.line, wanted.column};
    if (op == PI_CTL_ARRAY_CREATE) object = &own;
    wanted.flags |= PI_CARET_REQ_MOVED;
    if (object == nullptr) {
        wanted.flags |= PI_CARET_REQ_REFRESH;
        return;
    }
    const auto* at = static_cast<const TioPosition*>(object);
    const int line = at->row;
    const int column = at->column;
    ScreenRecord* screen = xi_screen_current();
    if (screen == nullptr) {
        wanted.line = line;
        wanted.column = column;
        wanted.field = -1;
        wanted.position = -1;
        return;
    }
    const int field = xi_screen_cur_field_number(screen);
    if (ElementRecord* base = caret_first_element(xi_screen_elem(screen, field)); base != nullptr) {
        const int position = xi_elem_cursor_position(base);
        if (line != wanted.line || column != wanted.column || field != wanted.field || position != wanted.position) {
            pi_sync_mark_caret();
            wanted.field = field;
            wanted.position = position;
        }
    } else {
        wanted.field = -1;
        wanted.position = -1;
    }
    wanted.line = line;
    wanted.column = column;
}

// True when the caret pass is to place the caret of the current screen
// (window id) again.
bool placement_due(int window_id) {
    const PiCaretRequest& wanted = caret_request();
    const PiCaretState& caret = caret_state();
    if ((wanted.flags & PI_CARET_REQ_REFRESH) != 0) return true;
    if ((wanted.flags & PI_CARET_REQ_WINDOW) != 0 && window_id != caret.owner_window) return true;
    return (wanted.flags & PI_CARET_REQ_MOVED) != 0 &&
           (wanted.field != caret.field || wanted.line != caret.line || wanted.column != caret.column);
}

// A field that selects its text on entry gets its whole text selected when
// the caret comes to it: the element's own text for a widget of one element
// (and for grids and multi-line texts without word wrap), else the text of
// the whole field.
void select_on_entry(ElementRecord* element) {
    ElementRecord* base = caret_first_element(element);
    if (base == nullptr || inp_field_select_on_entry(element) == 0) return;
    const PiFieldDisplay* display = pi_elem_display(base);
    const int kind = display != nullptr ? display->kind : PI_WK_NONE;
    const bool own = !pi_kind_is_whole_array(kind) || kind == PI_WK_GRID_COLUMN ||
                     (kind == PI_WK_MULTILINE_TEXT && xi_elem_is_wordwrap(base) == 0);
    pi_edit_select_whole(xi_elem_number(own ? element : base) - 1, nullptr);
}

// Places the caret of the current screen again (the caret pass).
void place_current(ScreenRecord* screen) {
    int field = 0;
    if (xi_screen_in_edit_mode(screen) == 0) {
        if (ElementRecord* element = current_element(screen); element != nullptr) {
            select_on_entry(element);
            field = xi_elem_number(element);
        }
    }
    pi_caret_place(screen, field);
}

bool mouse_active() {
    const PiMouseReport& report = pi_globals().mouse_state->last_report;
    return report.left != 0 || report.middle != 0 || report.right != 0;
}

// Sends a change of the visibility or shape when one was asked and differs
// from what the driver holds; the state follows only what the driver took.
void send_change(int32_t asked, int32_t wanted_bit, int32_t state_bit, int op) {
    const PiCaretRequest& wanted = caret_request();
    if ((wanted.flags & asked) == 0) return;
    const int value = (wanted.flags & wanted_bit) != 0 ? 1 : 0;
    PiCaretState& caret = caret_state();
    if (value == ((caret.flags & state_bit) != 0 ? 1 : 0)) return;
    if (pi_driver_call(op, value, nullptr) != 0) return;
    if (value != 0) caret.flags |= state_bit;
    else caret.flags &= ~state_bit;
}

}  // namespace

int pi_caret_refresh() {
    caret_state().owner_window = 0;
    caret_request().flags |= PI_CARET_REQ_REFRESH;
    return 0;
}

int pi_caret_request_visible(int flag) {
    PiCaretRequest& wanted = caret_request();
    wanted.flags |= PI_CARET_REQ_VISIBILITY | PI_CARET_REQ_REFRESH;
    if ((flag & 1) != 0) wanted.flags |= PI_CARET_REQ_VISIBLE;
    else wanted.flags &= ~PI_CARET_REQ_VISIBLE;
    return 0;
}

int pi_caret_request_insert(int flag) {
    PiCaretRequest& wanted = caret_request();
    wanted.flags |= PI_CARET_REQ_SHAPE | PI_CARET_REQ_REFRESH;
    if ((flag & 1) != 0) wanted.flags |= PI_CARET_REQ_INSERT;
    else wanted.flags &= ~PI_CARET_REQ_INSERT;
    return 0;
}

int pi_caret_note_change(int op, void* object) {
    // Once a full refresh is asked, only the cursor's position still counts.
    if ((caret_request().flags & PI_CARET_REQ_REFRESH) != 0 && op != PI_CTL_CARET_NOTE_CHANGE &&
        op != PI_CTL_ARRAY_CREATE)
        return 0;
    switch (op) {
        case PI_CTL_DISPLAY_RANGE: note_value(static_cast<PiFieldDisplay*>(object)); break;
        case PI_CTL_FORM_OPEN:
        case PI_CTL_FORM_CLOSE:
            pi_sync_mark_caret();
            caret_request().flags |= PI_CARET_REQ_WINDOW;
            break;
        case PI_CTL_KEY_CHANGE:
        case PI_CTL_MSGDLG_CLOSE: caret_request().flags |= PI_CARET_REQ_REFRESH; break;
        case PI_CTL_DISPLAY_CARET:
        case PI_CTL_DISPLAY_SHOW: note_occurrences(static_cast<PiFieldDisplay*>(object)); break;
        default: note_cursor(op, object); break;
    }
    return 0;
}

int pi_caret_sync() {
    if ((caret_request().flags & PI_CARET_REQ_REFRESH) != 0) pi_caret_sync_list_windows();
    send_change(PI_CARET_REQ_VISIBILITY, PI_CARET_REQ_VISIBLE, PI_CARET_SHOWN, PI_OP_CARET_VISIBLE);
    send_change(PI_CARET_REQ_SHAPE, PI_CARET_REQ_INSERT, PI_CARET_INSERT_SHAPE, PI_OP_CARET_SHAPE);

    ScreenRecord* screen = xi_screen_current();
    const int owner = xi_screen_window_id(screen);
    if (screen != nullptr && placement_due(owner)) place_current(screen);

    caret_state().owner_window = owner;
    caret_request().flags &= ~kConsumed;
    return pi_driver_call(PI_OP_GRID_CARET_PASS, 0, screen);
}

int pi_caret_place(ScreenRecord* screen, int field_number) {
    int answer = 0;
    ElementRecord* element = xi_screen_elem(screen, field_number);
    ElementRecord* base = caret_first_element(element);
    if (PiFieldDisplay* base_display = base != nullptr ? pi_elem_display(base) : nullptr; base_display != nullptr) {
        const PiCaretState& caret = caret_state();
        const int32_t pending = caret_request().flags;
        PiCaretPlacement placement;
        if (pi_display_is_whole_array(base_display) != 0) {
            placement.flags |= PI_PLACE_WHOLE_ARRAY;
            placement.display = base_display;
            placement.occurrence = xi_elem_occurrence(element);
            placement.wrap_offset = xi_elem_is_wordwrap(element) != 0 ? xi_elem_wrap_cursor_offset(element) : 0;
        } else {
            placement.display = pi_elem_display(element);
        }
        if (mouse_active()) placement.flags |= PI_PLACE_MOUSE_ACTIVE;
        if ((pending & PI_CARET_REQ_VISIBILITY) != 0) placement.flags |= PI_PLACE_VISIBILITY_PENDING;
        if ((caret.flags & PI_CARET_SHOWN) != 0) placement.flags |= PI_PLACE_SHOWN;
        if ((pending & PI_CARET_REQ_SHAPE) != 0) placement.flags |= PI_PLACE_SHAPE_PENDING;
        if ((caret.flags & PI_CARET_INSERT_SHAPE) != 0) placement.flags |= PI_PLACE_INSERT;
        placement.position = xi_elem_cursor_position(element);
        if (sm_inquire(I_INSMODE) != 0 && xi_elem_is_right_justified(element) != 0) ++placement.position;
        answer = pi_driver_call(PI_OP_CARET_PLACE, base_display->kind, &placement);
    }
    PiCaretState& caret = caret_state();
    caret.line = xi_screen_inquire(screen, SC_CLINE);
    caret.column = xi_screen_inquire(screen, SC_CCOLM);
    caret.field = field_number;
    return answer;
}

void pi_caret_sync_list_windows() {
    for (ScreenRecord* window = xi_window_next(xi_screen_current()); window != nullptr;
         window = xi_window_next(window)) {
        ElementRecord* element = current_element(window);
        if (element == nullptr || xi_field_widget_type(xi_elem_field(element)) != WT_LIST_BOX ||
            !grp_field_is_one_of(element))
            continue;
        if (sm_fake_wselect(window) != 0) continue;
        const int field = xi_elem_number(element);
        if (grp_is_selected(field, 0) == 0) {
            grp_toggle_select(field, 0);
            pi_caret_place(window, field);
        }
        sm_fake_wselect(nullptr);
    }
}

int pi_busy_cursor_set(int mode) {
    const int previous = busy_mode();
    const int reported = previous == kBusyUntilWait ? kBusyOn : previous;
    if (mode == kBusyAsk) return reported;
    pi_driver_call(PI_OP_WAIT_CURSOR, mode == kBusyUntilWait ? kBusyOn : mode, nullptr);
    PiCaretState& caret = caret_state();
    caret.flags = (caret.flags & ~PI_CARET_BUSY_MASK) | ((mode & 3) << PI_CARET_BUSY_SHIFT);
    return reported;
}

void pi_busy_cursor_release() {
    if (busy_mode() == kBusyUntilWait) pi_busy_cursor_set(kBusyOff);
}

int pi_caret_keep_selection() { return keeps_selection() ? 1 : 0; }

void pi_caret_set_keep_selection(int flag) {
    if (flag != 0) caret_state().flags |= PI_CARET_KEEP_SELECTION;
    else caret_state().flags &= ~PI_CARET_KEEP_SELECTION;
}
