// The presentation layer's mouse driver "PI": reports of the window-system
// driver become mouse packets of the input queue, and the screen manager's
// mouse hook reads them back as mouse events in screen cells; see pimouse.h.
//
// A report is posted only when it differs from the one kept last. While a
// button stays down over one element the first report posts with tag 0 and
// the next one with the click count (a repeat); later ones are dropped until
// the screen manager has read that repeat, which then reads the newest kept
// report instead of the packet's words, so that a drag never floods the queue.
#include "pi/pimouse.h"

#include <algorithm>

#include "interaction/mouse.h"
#include "interaction/scrlpos.h"
#include "pi/picaret.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "platform/mouse_protocol.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_display.h"

namespace {

constexpr int kCodeClick = 294;
constexpr int kCodeDoubleClick = 305;
constexpr int kMouseWordMask = 0xFFFF;
constexpr int kByteMask = 0xFF;
// Capabilities: the pointer is the window system's own (bit 0), and the
// screen manager finds a missing window or element itself (bits 2 and 3). Bit
// 1, a key table of the driver's own, is clear.
constexpr int kCapabilities = 13;
constexpr int kUnsupported = -1;
constexpr int kNoPacket = -2;
constexpr int kWindowGone = -6;

// The field in which the last press happened.
FieldRecord* g_pressed_array = nullptr;

PiMouseState& mouse_state() { return *pi_globals().mouse_state; }

bool same_report(const PiMouseReport& a, const PiMouseReport& b) {
    return a.row == b.row && a.column == b.column && a.form == b.form && a.display == b.display &&
           a.other == b.other && a.occurrence == b.occurrence && a.text_offset == b.text_offset &&
           a.double_click == b.double_click && a.left == b.left && a.middle == b.middle && a.right == b.right &&
           a.shift == b.shift && a.control == b.control && a.alt == b.alt && a.reserved == b.reserved;
}

bool any_button(const PiMouseReport& r) { return r.left != 0 || r.middle != 0 || r.right != 0; }

ElementRecord* display_element(const PiFieldDisplay* display) {
    return display != nullptr ? display->element : nullptr;
}

FieldRecord* display_field(const PiFieldDisplay* display) { return xi_elem_field(display_element(display)); }

bool in_group(FieldRecord* field) { return xi_field_in_checklist(field) != 0 || xi_field_in_radio_group(field) != 0; }

// A list box or grid column of a check-list or radio group: every report over
// it counts, since the driver turns its clicks into selections.
bool mouse_group_list(const PiFieldDisplay* display) {
    if (display == nullptr) return false;
    const int kind = pi_display_kind(display);
    return (kind == PI_WK_LIST_BOX || kind == PI_WK_GRID_COLUMN) && in_group(display_field(display));
}

// Kinds whose report column is a character position counted from 1.
bool column_is_position(int kind) {
    return kind == PI_WK_MULTILINE_TEXT || kind == PI_WK_SINGLE_LINE_TEXT || kind == PI_WK_COMBO_BOX ||
           kind == PI_WK_GRID_COLUMN;
}

// Moves the character position of a text report into the widget's range; for
// a word-wrapped text the text offset becomes line (the occurrence) and column.
void fit_text_position(PiMouseReport* r) {
    ElementRecord* element = display_element(r->display);
    if (element == nullptr) return;
    const int kind = pi_display_kind(r->display);
    if (kind != PI_WK_MULTILINE_TEXT && kind != PI_WK_SINGLE_LINE_TEXT) return;
    if (xi_elem_is_wordwrap(element) == 0) {
        if (sm_inquire(I_INSMODE) != 0 && xi_elem_is_right_justified(element) != 0) --r->column;
        const int length = xi_elem_length(element);
        if (r->column > length) r->column = length;
        if (r->column <= 0) r->column = 1;
        return;
    }
    int line = 0;
    int column = 0;
    if (xi_elem_wrap_locate(element, r->text_offset, &line, &column) == 0) {
        r->occurrence = line;
        r->column = column + 1;
    }
}

int packet_flags(const PiMouseReport& r) {
    int flags = 0;
    if (r.double_click != 0) flags |= PI_MOUSE_DOUBLE;
    if (r.left != 0) flags |= PI_MOUSE_LEFT;
    if (r.middle != 0) flags |= PI_MOUSE_MIDDLE;
    if (r.right != 0) flags |= PI_MOUSE_RIGHT;
    if (r.shift != 0) flags |= PI_MOUSE_SHIFT;
    if (r.control != 0) flags |= PI_MOUSE_CONTROL;
    if (r.alt != 0) flags |= PI_MOUSE_ALT;
    return flags;
}

int post_packet(const PiMouseReport& r, bool with_field, int tag) {
    ScreenRecord* screen = r.form != nullptr ? pi_form_screen(r.form) : nullptr;
    const int32_t window = xi_screen_window_id(screen);
    ElementRecord* element = with_field ? display_element(r.display) : nullptr;
    const int field = element != nullptr ? element->field_number : 0;
    const int position = ((r.row & kByteMask) << 8) | (r.column & kByteMask);
    return pi_push_words({r.double_click != 0 ? kCodeDoubleClick : kCodeClick, pi_high_word(window),
                          pi_low_word(window), field, position, pi_high_word(r.occurrence), pi_low_word(r.occurrence),
                          packet_flags(r), tag & kMouseWordMask});
}

// Re-queues the checked or selected state of the reported occurrence, so that
// the widget shows what the screen manager decides rather than what the
// window system toggled on its own.
void requeue_state(const PiMouseReport& r) {
    const int occurrence = r.occurrence > 0 ? r.occurrence : xi_elem_occurrence(display_element(r.display));
    pi_display_queue_selection(r.display, occurrence);
}

// After the packet: widgets that change their state on a click get the state
// queued again; text widgets get their caret re-placed on a release.
void widget_follow_up(const PiMouseReport& r) {
    if (r.display == nullptr || r.display->element == nullptr) return;
    const int kind = pi_display_kind(r.display);
    const bool checklist = xi_field_in_checklist(display_field(r.display)) != 0;
    if (any_button(r)) {
        if (kind == PI_WK_CHECK_BOX || kind == PI_WK_OPTION_MENU || kind == PI_WK_RADIO_BUTTON ||
            kind == PI_WK_TOGGLE_BUTTON || (kind == PI_WK_LIST_BOX && !checklist))
            requeue_state(r);
        return;
    }
    switch (kind) {
        case PI_WK_LIST_BOX:
            if (checklist) pi_caret_refresh();
            requeue_state(r);
            break;
        case PI_WK_CHECK_BOX:
        case PI_WK_RADIO_BUTTON:
        case PI_WK_TOGGLE_BUTTON: requeue_state(r); break;
        case PI_WK_OPTION_MENU:
            pi_caret_refresh();
            requeue_state(r);
            break;
        case PI_WK_MULTILINE_TEXT:
        case PI_WK_SLIDER:
        case PI_WK_SINGLE_LINE_TEXT:
        case PI_WK_COMBO_BOX: pi_caret_refresh(); break;
        default: break;
    }
}

// A mouse event in screen cells.
struct MouseCells {
    ScreenRecord* screen = nullptr;
    ElementRecord* element = nullptr;
    int row = 0;
    int column = 0;
};

// The element that shows occurrence k of a whole-array widget's field; the
// shown occurrences are moved first when k is outside them.
ElementRecord* occurrence_element(ScreenRecord* screen, ElementRecord* element, int k) {
    FieldRecord* field = element->field;
    if (field == nullptr || field->elements == nullptr || k <= 0) return element;
    ElementRecord* first = &field->elements[0];
    int n = scrl_occurrence_element(k, first);
    if (n == 0) {
        const bool cursor_here = screen == scr_current() && mouse_help_mode() == 0;
        if (cursor_here && pi_display_kind(pi_elem_display(first)) == PI_WK_LIST_BOX && in_group(field))
            pi_event_post_gofield(screen, first->field_number, k, 0);
        else
            scrl_field_position_set(screen, first->field_number, k, -1);
        n = scrl_occurrence_element(k, first);
    }
    if (n < 1 || n > field->element_count) return element;
    return &field->elements[n - 1];
}

// The report in screen cells: the element's position (for a whole-array
// widget the element of the occurrence, for a tab card its first element)
// plus the report's position inside it, plus the screen's origin.
MouseCells to_cells(const PiMouseReport& r) {
    MouseCells cells;
    cells.screen = r.form != nullptr ? pi_form_screen(r.form) : nullptr;
    cells.row = cells.screen == nullptr ? PI_MOUSE_NO_FORM_ROW : r.row;
    cells.column = r.column;
    if (cells.row == PI_MOUSE_NO_FORM_ROW) return cells;
    ElementRecord* element = display_element(r.display);
    const auto* card = static_cast<const TabCardExt*>(r.other);
    if (element != nullptr) {
        const int kind = pi_display_kind(r.display);
        if (pi_kind_is_whole_array(kind) && element->field != nullptr && element->field->element_count > 1)
            element = occurrence_element(cells.screen, element, r.occurrence);
        // Character positions count from 1; cells from 0.
        if (column_is_position(kind) && cells.column > 0) --cells.column;
    } else if (card != nullptr && card->widget != nullptr && card->widget->elements != nullptr) {
        element = &card->widget->elements[0];
    }
    cells.element = element;
    if (element != nullptr) {
        cells.row += element->line;
        cells.column += element->column;
    }
    if (cells.screen->line_offset != VIEWPORT_UNSET) cells.row += cells.screen->line_offset;
    if (cells.screen->column_offset != VIEWPORT_UNSET) cells.column += cells.screen->column_offset;
    return cells;
}

void event_store(MouseDriverState* event, const MouseCells& cells, const PiMouseReport& r) {
    pi_mouse_event_set_object(event, cells.screen, cells.element);
    pi_mouse_event_set_buttons(event, r.left, r.middle, r.right);
    pi_mouse_event_set_position(event, cells.row, cells.column);
    pi_mouse_event_set_modifiers(event, r.shift, r.control, r.alt);
}

// Operation 12: the packet at the head of the queue into the event record.
int pi_mouse_event_read(MouseDriverState* event) {
    int words[PI_MOUSE_PACKET_WORDS] = {};
    if (pi_pop_words({&words[0], &words[1], &words[2], &words[3], &words[4], &words[5], &words[6], &words[7]}) != 0)
        return kNoPacket;
    const int32_t window = pi_join_words(words[0], words[1]);
    // Window id 0 is a report with no form under the pointer (the status
    // line): it goes on without a screen. Any other id must still be open.
    ScreenRecord* screen = window != 0 ? xi_screen_find(XI_FIND_WINDOW_ID, window) : nullptr;
    if (window != 0 && screen == nullptr) return kWindowGone;
    ElementRecord* element = words[2] != 0 ? xi_screen_elem(screen, words[2]) : nullptr;
    PiFieldDisplay* display = element != nullptr ? pi_elem_display(element) : nullptr;
    const int tag = words[7];
    PiMouseState& s = mouse_state();

    PiMouseReport r{};
    if ((s.flags & PI_MOUSE_REPEAT_PENDING) != 0 && tag == (s.click_count & kMouseWordMask) &&
        !mouse_group_list(display)) {
        // The newest of the reports dropped since this repeat was posted.
        s.flags &= ~PI_MOUSE_REPEAT_PENDING;
        r = s.last_report;
        fit_text_position(&r);
    } else {
        const int flags = words[6];
        r.row = (words[3] >> 8) & kByteMask;
        r.column = words[3] & kByteMask;
        r.form = screen != nullptr ? pi_form_of(10, screen) : nullptr;
        r.display = display;
        r.other = element != nullptr ? tab_card_ext(element->field) : nullptr;
        r.occurrence = pi_join_words(words[4], words[5]);
        r.double_click = (flags & PI_MOUSE_DOUBLE) != 0;
        r.left = (flags & PI_MOUSE_LEFT) != 0;
        r.middle = (flags & PI_MOUSE_MIDDLE) != 0;
        r.right = (flags & PI_MOUSE_RIGHT) != 0;
        r.shift = (flags & PI_MOUSE_SHIFT) != 0;
        r.control = (flags & PI_MOUSE_CONTROL) != 0;
        r.alt = (flags & PI_MOUSE_ALT) != 0;
    }
    const MouseCells cells = to_cells(r);
    if (event != nullptr) event_store(event, cells, r);
    // A release over a field with a text selection keeps it: the caret that
    // the click places must not collapse what the user just selected.
    if (!any_button(r) && cells.element != nullptr && cells.screen != nullptr &&
        pi_edit_has_selection(cells.element->field_number - 1, cells.screen) != 0)
        pi_caret_set_keep_selection(1);
    return 0;
}

}  // namespace

extern "C" int pi_mouse_driver(int op, void* record) {
    PiMouseState& s = mouse_state();
    switch (op) {
        case MDRV_START: {
            if (const int refused = pi_driver_call(PI_OP_MOUSE_ON, 0, nullptr); refused != 0) return refused;
            s = PiMouseState{};
            g_pressed_array = nullptr;
            s.flags = PI_MOUSE_ACTIVE;
            sm_mouse_divisors(1, 1);
            return 0;
        }
        case MDRV_END:
            s.flags &= ~PI_MOUSE_ACTIVE;
            return pi_driver_call(PI_OP_MOUSE_OFF, 0, nullptr);
        case MDRV_SUSPEND: s.flags &= ~PI_MOUSE_ACTIVE; return 0;
        case MDRV_RESUME: s.flags |= PI_MOUSE_ACTIVE; return 0;
        case MDRV_CAPABILITIES: return kCapabilities;
        case MDRV_WAIT:
        case MDRV_READ: return kUnsupported;
        case MDRV_STATE: return pi_mouse_event_read(static_cast<MouseDriverState*>(record));
        default: return 0;
    }
}

int pi_mouse_report(PiMouseReport* report) {
    if (report == nullptr) return 0;
    PiMouseState& s = mouse_state();
    int result = 0;
    if ((s.flags & PI_MOUSE_ACTIVE) != 0 && !same_report(*report, s.last_report)) {
        const PiMouseReport& kept = s.last_report;
        const bool press = ((report->left != 0 && kept.left == 0) || (report->middle != 0 && kept.middle == 0) ||
                            (report->right != 0 && kept.right == 0)) &&
                           report->double_click == 0;
        const bool repeat = report->form == kept.form && report->display == kept.display && any_button(*report) &&
                            any_button(kept);
        s.last_report = *report;
        int tag = 0;
        // A repeat while the last one is unread is only kept: the reader takes
        // the newest kept report.
        const bool drop = repeat && (s.flags & PI_MOUSE_REPEAT_PENDING) != 0 && !mouse_group_list(report->display);
        if (repeat) {
            s.flags |= PI_MOUSE_REPEAT_PENDING;
            tag = s.click_count;
        } else {
            s.flags &= ~PI_MOUSE_REPEAT_PENDING;
            ++s.click_count;
        }
        if (!drop) {
            PiMouseReport fitted = *report;
            fit_text_position(&fitted);
            bool with_field = true;
            FieldRecord* field = display_field(report->display);
            if (press) g_pressed_array = field;
            else if (field != nullptr && field != g_pressed_array) with_field = false;
            result = post_packet(fitted, with_field, tag);
        }
    }
    widget_follow_up(*report);
    return result;
}

int pi_mouse_capture_set(ElementRecord* element) {
    PiMouseState& s = mouse_state();
    FieldRecord* field = xi_elem_field(element);
    if (field == nullptr) {
        s.captured_field = 0;
        s.captured_window = 0;
        s.captured_array = nullptr;
        return 0;
    }
    s.captured_field = element->field_number;
    s.captured_window = xi_screen_window_id(field->header.owner);
    s.captured_array = field;
    return 0;
}

int pi_mouse_is_capture_field(int field_number, ElementRecord* element) {
    const PiMouseState& s = mouse_state();
    FieldRecord* field = xi_elem_field(element);
    if (field == nullptr || s.captured_window == 0 || field != s.captured_array ||
        xi_screen_window_id(field->header.owner) != s.captured_window)
        return 0;
    if (field_number == s.captured_field) return 1;
    // A whole-array widget is the display of the field's first element.
    return pi_display_is_whole_array(pi_elem_display(field->elements)) != 0 ? 1 : 0;
}

int pi_mouse_is_goto(int code) { return code == PI_EV_GOFIELD ? 1 : 0; }

void pi_mouse_event_set_object(MouseDriverState* event, ScreenRecord* screen, ElementRecord* element) {
    event->window = screen;
    event->element = element;
}

void pi_mouse_event_set_buttons(MouseDriverState* event, int left, int middle, int right) {
    event->button_down[0] = left != 0 ? 1 : 0;
    event->button_down[1] = middle != 0 ? 1 : 0;
    event->button_down[2] = right != 0 ? 1 : 0;
}

void pi_mouse_event_set_position(MouseDriverState* event, int row, int column) {
    event->pixel_line = row;
    event->pixel_column = column;
}

void pi_mouse_event_set_modifiers(MouseDriverState* event, int shift, int control, int alt) {
    event->modifier[0] = shift != 0 ? 1 : 0;
    event->modifier[1] = control != 0 ? 1 : 0;
    event->modifier[2] = alt != 0 ? 1 : 0;
}
