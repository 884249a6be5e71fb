// Mouse clicks on fields, arrays and windows: the hook's local processing of
// mouse keys (operation 15), the element and zone under the pointer, the field
// click, selection drags, scroll-bar and shift-bar drags and the window
// borders in character mode; see mouse.h.
//
// Everything reads the last mouse event. A click that moves the cursor runs
// the current field's exit processing first; keys it gives are pushed back
// and read again by the input loop.
#include <algorithm>
#include <string>

#include "foundation/install.h"
#include "foundation/msgtable.h"
#include "interaction/editmask.h"
#include "interaction/exitchain.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/gridmouse.h"
#include "interaction/inputloop.h"
#include "interaction/keyhandler.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "interaction/refresh.h"
#include "interaction/scale.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_checks.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_scroll.h"
#include "sm_window.h"

namespace {

// Field attribute: the control string run by a double click.
constexpr int kAttrDoubleClick = 101;
constexpr int kPropAllowInactiveMdbl = 541;  // application: double clicks count on inactive occurrences
// Keys of local processing.
constexpr int kKeyControlString = 4101;   // a control string was handed to the hook
constexpr int kKeySelect = ACTIVATE;      // a button or list item was chosen

// Modes of a selection drag.
constexpr int kDragRange = 1;       // the range alone ends up selected
constexpr int kDragSetOn = 2;       // the range is selected, the rest kept
constexpr int kDragSetOff = 3;      // the range is deselected, the rest kept
constexpr int kDragGroup = 4;       // a group member: the release toggles one item

struct SelectionDrag {
    bool active = false;
    FieldRecord* field = nullptr;
    uint32_t window_id = 0;
    int anchor = 0;
    int current = 0;
    int mode = 0;
};

SelectionDrag g_drag;

bool mouseclick_presentation() { return xi_control_hook() != nullptr; }

// PI_CTL_MOUSE_IS_CAPTURE: under the presentation layer a field may refuse to
// be clicked (the answer 0).
bool click_refused(ElementRecord* e) {
    ControlHook hook = xi_control_hook();
    return hook != nullptr && hook(PI_CTL_MOUSE_IS_CAPTURE, e->field_number, e) == 0;
}

bool hidden(const ElementRecord* e) {
    const FieldRecord* f = e->field;
    if (f == nullptr || (f->widget_flags & WIDGET_HIDDEN_MASK) != 0) return true;
    return tab_widget_is_hidden(&f->header) != 0;
}

bool is_option(const FieldRecord* f) { return f->widget_type == WT_OPTION_MENU || f->widget_type == WT_COMBO_BOX; }

// The zone of cell (line, column) for one element, or MZONE_NONE.
int element_zone(ScreenRecord* s, ElementRecord* e, int index, int line, int column) {
    FieldRecord* f = e->field;
    const int width = f->length;
    const int left = e->column;
    const int right = left + width - 1;
    if (line == e->line) {
        if (column >= left && column <= right) {
            if (is_option(f) && f->widget_type == WT_OPTION_MENU && (s->flags & SCR_EDIT_MODE) == 0)
                return MZONE_OPTION_BUTTON;
            return MZONE_DATA;
        }
        if (column == right + 1 && is_option(f)) return MZONE_OPTION_BUTTON;
        if (column < left && column == left - grp_marker_offset(e)) return MZONE_MARKER;
        if (column == right + 1 && (f->indicator_flags & IND_SCROLL) != 0 && f->scroll != nullptr)
            return MZONE_SCROLL_BAR;
        if ((f->indicator_flags & IND_SHIFT_MARKS) != 0 && (f->widget_flags & WIDGET_SHIFTING) != 0) {
            if (column == left - 1) return MZONE_SHIFT_LEFT;
            if (column == right + 1) return MZONE_SHIFT_RIGHT;
        }
        return MZONE_NONE;
    }
    if (column < left || column > right) return MZONE_NONE;
    if (line == e->line + 1 && (f->indicator_flags & IND_SHIFT_THUMB) != 0 &&
        (f->widget_flags & WIDGET_SHIFTING) != 0)
        return MZONE_SHIFT_BAR;
    // The lines above the first row and below the last belong to the end elements.
    if ((f->indicator_flags & IND_SCROLL_MARKS) != 0 && f->scroll != nullptr) {
        if (index == 0 && line == e->line - 1) return MZONE_SCROLL_BACK;
        if (index == f->element_count - 1 && line == e->line + 1) return MZONE_SCROLL_FORWARD;
    }
    return MZONE_NONE;
}

// Whether the cursor may stop at an occurrence (0: the one the element shows)
// of field n of the current screen, as a data field or as a menu item.
bool may_enter(int field_number, int occurrence) {
    const int flags = occurrence > 0 ? VF_OFFSCREEN : 0;
    return nav_can_enter(field_number - 1, occurrence, flags) == 1 ||
           nav_can_enter(field_number - 1, occurrence, flags | NAV_MENU) == 1;
}

// Moves the cursor to an element at a data offset, after the current field's
// exit processing; false when exit processing refused or the target may not
// be entered.
bool mouseclick_cursor_to(ElementRecord* e, int offset) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || e == nullptr) return false;
    if (s->current_element != e) {
        if (!may_enter(e->field_number, 0)) return false;
        if (inp_exit_to(K_OTHER, 1, e) != 0) return false;
        if (scr_current() != s) return false;
    }
    const bool empty_clear = (e->edit & EDIT_CLRINP) != 0 && s->current_element != e &&
                             (inp_state_flags() & INP_CLICK_AT_CELL) == 0 &&
                             (e->text == nullptr || std::all_of(e->text, e->text + e->field->length,
                                                                [](char c) { return c == ' '; }));
    if (empty_clear) return sm_gofield(e->field_number) >= 0;
    return sm_off_gofield(e->field_number, offset) >= 0;
}

// A yes/no field that is current: the key that types its other value, by the
// application's yes and no characters.
int yes_no_toggle(ElementRecord* e) {
    const MsgDerived* letters = msg_derived();
    const FieldRecord* f = e->field;
    const int length = f->length;
    if (e->text == nullptr || length <= 0) return 0;
    const bool right = (e->protect & PROT_RTJUST) != 0;
    const char now = e->text[right ? length - 1 : 0];
    const bool yes = now != '\0' && (now == letters->yes || now == letters->yes_upper);
    return static_cast<unsigned char>(yes ? letters->no : letters->yes);
}

// A current horizontal or vertical scale: the key for a press at position p of n.
int scale_click(ElementRecord* e, int line, int column) {
    FieldRecord* f = e->field;
    const bool vertical = f->widget_type == WT_VSCALE;
    const int n = vertical ? scale_track_lines(f) : f->length;
    const int p = vertical ? e->line + n - 1 - line : column - e->column;
    if (n <= 0 || p < 0 || p >= n) return 0;
    const MouseLastEvent& ev = mouse_last_event();
    const int value_cell = scale_thumb_position(e);
    if (!ev.buttons[0].pressed && ev.buttons[0].held && n > 4) {
        // Following the pointer.
        const int lo = scale_minimum(f);
        const int hi = scale_maximum(f);
        int value = 0;
        if (p <= 1) {
            value = lo;
        } else if (p >= n - 2) {
            value = hi;
        } else {
            const int span = hi - lo - 1;
            value = lo + ((p - 2) * span + (n - 4) - 1) / (n - 4) + 1;
            value = std::min(value, hi - 1);
        }
        scale_value_put(e, value);
        return 0;
    }
    if (p == value_cell) return 0;
    if (p == 0) return vertical ? DARR : LARR;
    if (p == n - 1) return vertical ? UARR : RARR;
    if (p < value_cell) return vertical ? SPGU : LSHF;
    return vertical ? SPGD : RSHF;
}

bool any_press() {
    const MouseLastEvent& ev = mouse_last_event();
    return ev.buttons[0].pressed || ev.buttons[1].pressed || ev.buttons[2].pressed;
}

// A list box whose occurrences clicks select: a member of a selection group,
// or a list that allows several selections.
bool selection_list(const FieldRecord* f) {
    return f->widget_type == WT_LIST_BOX && grp_selection_mode(f) != GRP_MODE_NONE;
}

bool group_member(const FieldRecord* f) { return (f->widget_flags & WIDGET_IN_GROUP) != 0; }

bool mouseclick_occurrence_selected(FieldRecord* f, int occurrence) {
    return fld_elem_bitop(f, occurrence, BIT_TST, N_SELECTED) == 1;
}

// A press of button 1 on an element of a selection list starts its drag. The
// modifiers choose the mode: the extend modifier stretches a range from the
// list's remembered anchor (keeping the other selections when the last drag
// toggled), the toggle modifier sets or clears a range against the clicked
// occurrence's state, a plain press starts a new range.
void drag_start(ElementRecord* e) {
    const MouseLastEvent& ev = mouse_last_event();
    ScreenRecord* s = scr_current();
    FieldRecord* f = e->field;
    g_drag = SelectionDrag{};
    g_drag.active = true;
    g_drag.field = f;
    g_drag.window_id = s != nullptr ? s->window_id : 0;
    g_drag.current = fld_elem_occurrence(e);
    g_drag.anchor = g_drag.current;
    if (group_member(f)) {
        g_drag.mode = kDragGroup;
    } else if (ev.modifiers[MOUSE_MOD_EXTEND]) {
        g_drag.anchor = f->selection_anchor > 0 ? f->selection_anchor : 1;
        if ((f->indicator_flags & IND_SELECTION_KEPT) == 0) g_drag.mode = kDragRange;
        else g_drag.mode = mouseclick_occurrence_selected(f, g_drag.anchor) ? kDragSetOn : kDragSetOff;
    } else if (ev.modifiers[MOUSE_MOD_TOGGLE]) {
        g_drag.mode = mouseclick_occurrence_selected(f, g_drag.current) ? kDragSetOff : kDragSetOn;
    } else {
        g_drag.mode = kDragRange;
    }
}

// Applies a drag's selection. From the last occurrence down (the current one
// last), every occurrence whose state the mode changes gets its selected bit
// set or cleared and is validated; one the cursor may not stop at keeps its
// state. Then the list remembers the drag's anchor and whether it keeps other
// selections on the next extension. 0, or -1 when an occurrence could not be
// changed or failed validation.
int drag_apply(const SelectionDrag& d) {
    ScreenRecord* s = scr_current();
    FieldRecord* f = d.field;
    const int field_number = f->elements[0].field_number;
    const int low = std::min(d.anchor, d.current);
    const int high = std::max(d.anchor, d.current);
    const int last = d.mode == kDragRange ? std::max(high, fld_occurrence_count(&f->elements[0])) : high;
    const ElementRecord* cursor = s->current_element;
    const int current = cursor != nullptr && cursor->field == f ? fld_elem_occurrence(cursor) : 0;
    const uint32_t window = s->window_id;
    // The field stays while the validation functions run only when its screen
    // is still the current one and still shows it.
    const auto still_there = [&] {
        ScreenRecord* now = scr_current();
        if (now == nullptr || now->window_id != window) return false;
        const ElementRecord* e = scr_element_of(now, field_number);
        return e != nullptr && e->field == f;
    };
    int result = 0;
    const auto apply = [&](int k) {
        const bool inside = k >= low && k <= high;
        if (d.mode != kDragRange && !inside) return true;
        const bool want = d.mode == kDragRange ? inside : d.mode == kDragSetOn;
        if (mouseclick_occurrence_selected(f, k) == want) return true;
        if (!may_enter(field_number, k)) {
            result = -1;
            return true;
        }
        fld_elem_bitop(f, k, want ? BIT_SET : BIT_CLR, N_SELECTED);
        if (inp_field_validate(field_number, k, INP_CONTEXT_LIST_SELECT) < 0) result = -1;
        return still_there();
    };
    for (int k = last; k >= 1; --k) {
        if (k != current && !apply(k)) return -1;
    }
    if (current > 0 && !apply(current)) return -1;
    for (int k = 0; k < f->element_count; ++k) dsp_element_invalidate(&f->elements[k]);
    f->selection_anchor = d.anchor;
    if (d.mode == kDragSetOn || d.mode == kDragSetOff)
        f->indicator_flags = static_cast<uint16_t>(f->indicator_flags | IND_SELECTION_KEPT);
    else
        f->indicator_flags = static_cast<uint16_t>(f->indicator_flags & ~IND_SELECTION_KEPT);
    return result;
}

// Toggles the selection of a group member's item (by the group's rules) and
// repaints the member.
void group_item_toggle(FieldRecord* f, int occurrence) {
    grp_toggle_select(f->elements[0].field_number, occurrence);
    for (int k = 0; k < f->element_count; ++k) dsp_element_invalidate(&f->elements[k]);
}

// Ends a drag: a range drag's selection is applied; a group member's drag
// toggles the item the pointer was released on.
void drag_finish() {
    const SelectionDrag d = g_drag;
    g_drag = SelectionDrag{};
    ScreenRecord* s = scr_current();
    if (!d.active || s == nullptr || d.field == nullptr) return;
    if (d.mode == kDragGroup) group_item_toggle(d.field, d.current);
    else drag_apply(d);
}

// Whether a field is an item of a character-mode menu marked inactive: the
// menu driver gives every item its mnemonic byte, 0xFF for an inactive one.
// A form's own field in menu mode carries no such byte and stays choosable.
bool menu_item_inactive(FieldRecord* f) {
    constexpr uint8_t kInactiveItem = 0xFF;
    int length = 0;
    const uint8_t* mnemonic = edit_get(f->header.ext, ED_MNEMONIC, &length);
    return mnemonic != nullptr && length >= 1 && mnemonic[0] == kInactiveItem;
}

// Zones 0 and 1: the click on a field.
int field_click() {
    MouseLastEvent& ev = mouse_last_event();
    ScreenRecord* s = scr_current();
    ElementRecord* e = ev.element;
    if (s == nullptr || e == nullptr || e->field == nullptr) return 0;
    FieldRecord* f = e->field;
    const bool current = s->current_element != nullptr && s->current_element->field == f;
    const MouseButtonState& b1 = ev.buttons[0];
    if (b1.released && current) {
        if (click_refused(e)) return 0;
        if (selection_list(f)) {
            // The release finishes the list's drag; a group member's release
            // without one (its press went elsewhere) toggles the item under it.
            if (g_drag.active) drag_finish();
            else if (group_member(f)) group_item_toggle(f, fld_elem_occurrence(e));
            return 0;
        }
        switch (f->widget_type) {
            case WT_LIST_BOX:
            case WT_PUSH_BUTTON:
            case WT_TOGGLE_BUTTON:
            case WT_RADIO_BUTTON:
            case WT_CHECK_BOX:
            case WT_ACTIVEX:
                return s->current_element == e ? kKeySelect : 0;
            case WT_TEXT:
                if ((s->flags & SCR_MENU_MODE) != 0 && menu_item_inactive(f)) return 0;
                return s->current_element == e ? kKeySelect : 0;
            case 13: return NL;
            default: return 0;
        }
    }
    if (!(b1.held || ev.buttons[1].held)) return 0;
    // A click on a group member's marker puts the cursor at its start; in a
    // grid the cell tells which character it shows.
    const bool grid_cell = (f->widget_flags & WIDGET_GRID_COLUMN) != 0 && ev.zone == MZONE_DATA;
    const int offset = (grid_cell ? ev.occurrence : std::max(ev.window_column - e->column, 0)) + fld_shift_offset(f);
    if ((s->flags & SCR_EDIT_MODE) != 0) {
        sm_off_gofield(e->field_number, offset);
        return 0;
    }
    if (s->current_element != e) {
        if (!any_press() && click_refused(e)) return 0;
        if (f->widget_type == WT_TAB_CARD) {
            // A click on a card's tab shows the card and goes to its first
            // field, unless the card cannot be chosen.
            if (tab_card_is_disabled(f) != 0 || inp_exit_to(K_OTHER, 1, e) != 0 || scr_current() != s) return 0;
            tab_card_select(f);
            if (!inp_tab_card_first_field(s, f, 0)) sm_gofield(e->field_number);
            return 0;
        }
        if (!mouseclick_cursor_to(e, offset)) return 0;
        if (selection_list(f) && b1.pressed && s->current_element == e) drag_start(e);
        const bool yes_no = (e->edit & EDIT_CHAR_MASK) == EDIT_N_YES_NO && (f->widget_flags & WIDGET_IN_GROUP) == 0;
        const bool scale = (f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE) && !mouseclick_presentation();
        if ((yes_no || scale) && (s->flags & SCR_MENU_MODE) == 0 && any_press()) {
            // Delivered again as MOUS once the cursor is there: then it toggles
            // or steps.
            inp_mouse_key_origin_set(s, e);
            inp_push_key(KEY_MOUSE_PENDING);
        }
        return 0;
    }
    if (offset >= 0 && offset < fld_display_length(f)) sm_off_gofield(e->field_number, offset);
    if ((s->flags & SCR_MENU_MODE) != 0) return 0;
    if ((e->edit & EDIT_CHAR_MASK) == EDIT_N_YES_NO && (f->widget_flags & WIDGET_IN_GROUP) == 0) {
        if (!any_press()) return 0;
        const int key = yes_no_toggle(e);
        // In insert mode the field's character is deleted first, so that the
        // new one takes its place rather than pushing against it.
        if (key != 0 && inp_insert_mode() != 0 && inp_push_key(key) == 0) return DELE;
        return key;
    }
    if ((f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE) && !mouseclick_presentation())
        return scale_click(e, ev.window_line, ev.window_column);
    if (selection_list(f) && b1.pressed) drag_start(e);
    return 0;
}

// The array whose scroll-bar thumb follows the pointer while button 1 is held.
FieldRecord* g_thumb_field = nullptr;

// Scrolls an array so that its bar's thumb is at bar position v (0 .. length - 3).
void scroll_bar_follow(FieldRecord* f, int v) {
    ScrollArray* a = f->scroll;
    const int length = f->element_count;
    if (a == nullptr || length <= 3) return;
    v = std::clamp(v, 0, length - 3);
    const int count = scrl_occurrence_count(a);
    const int first = (v * (count - length) + (length - 3) / 2) / (length - 3) + 1;
    if (first != a->first_shown) sm_rscroll(f->elements[0].field_number, first - a->first_shown);
}

// Zone 6: a press on an array's scroll bar, which runs down the column right
// of its rows: the end cells scroll by one, the cells above and below the
// thumb by the bar length less 3, the thumb follows the pointer.
void scroll_bar_press(ElementRecord* e) {
    FieldRecord* f = e->field;
    ScrollArray* a = f->scroll;
    if (a == nullptr) return;
    const int length = f->element_count;
    const int position = mouse_last_event().window_line - f->elements[0].line;
    const int field = f->elements[0].field_number;
    if (position == 0) {
        sm_rscroll(field, -1);
    } else if (position == length - 1) {
        sm_rscroll(field, 1);
    } else if (length > 3) {
        const int thumb = a->thumb == 255 ? -1 : a->thumb + 1;
        if (position == thumb) g_thumb_field = f;
        else if (thumb < 0 ? position * 2 < length : position < thumb) sm_rscroll(field, -(length - 3));
        else sm_rscroll(field, length - 3);
    }
}

// The element whose shift-bar thumb follows the pointer while button 1 is held.
ElementRecord* g_shift_thumb_element = nullptr;

// Shifts a field so that its bar's thumb is at bar position v (0 .. width - 3):
// the scroll-bar rule along the field's width, the offset counted from 0.
void shift_bar_follow(ElementRecord* e, int v) {
    FieldRecord* f = e->field;
    const int width = f->length;
    const int maximum = fld_display_length(f);
    if (width <= 3 || maximum <= width) return;
    v = std::clamp(v, 0, width - 3);
    const int offset = (v * (maximum - width) + (width - 3) / 2) / (width - 3);
    const int now = fld_shift_offset(f);
    if (offset != now) sm_oshift(e->field_number, offset - now);
}

// Zone 7: a press on a field's shift bar, which runs along the line below the
// element: the end cells shift by one, the cells left and right of the thumb
// by the bar length less 3, the thumb follows the pointer.
void shift_bar_press(ElementRecord* e) {
    FieldRecord* f = e->field;
    const int position = mouse_last_event().window_column - e->column;
    const int width = f->length;
    const WidgetDisplay* d = scr_widget_display_find(f);
    const int thumb = d == nullptr || d->shift_thumb == 255 ? -1 : d->shift_thumb + 1;
    if (position == 0) sm_oshift(e->field_number, -1);
    else if (position == width - 1) sm_oshift(e->field_number, 1);
    else if (width <= 3) return;
    else if (position == thumb) g_shift_thumb_element = e;
    else if (thumb < 0 ? position * 2 < width : position < thumb) sm_oshift(e->field_number, -(width - 3));
    else sm_oshift(e->field_number, width - 3);
}

// A window shows a close box when it has a system menu whose close item is not
// taken away; the box is the three cells at the left end of its top border.
bool closable(ScreenRecord* s) {
    return (s->border_flags & SCR_BORDER_SYSMENU) != 0 && addin_attr_flag(&s->header, PI_NO_CLOSE_ITEM) == 0;
}
constexpr int kCloseBoxCells = 3;

// The window border in character mode: the close box gives the close-window
// key, as the system menu's close item does; the other border cells start the
// keyboard move and resize. Returns the key that replaces the event's, or 0.
int border_press(ScreenRecord* s) {
    MouseLastEvent& ev = mouse_last_event();
    if (mouseclick_presentation() || !ev.buttons[0].pressed || (s->border_flags & SCR_BORDER) == 0) return 0;
    const int lines = s->view_first_line == VIEWPORT_UNSET ? s->lines : s->view_last_line - s->view_first_line + 1;
    const int columns =
        s->view_first_column == VIEWPORT_UNSET ? s->columns : s->view_last_column - s->view_first_column + 1;
    const int line = ev.window_line - (s->view_first_line == VIEWPORT_UNSET ? 0 : s->view_first_line);
    const int column = ev.window_column - (s->view_first_column == VIEWPORT_UNSET ? 0 : s->view_first_column);
    // Column -1 is the left border, where the close box begins.
    if (line == -1 && column >= -1 && column < kCloseBoxCells - 1 && closable(s)) {
        ev.buttons[0].pressed = false;
        return CLWIN;
    }
    int mode = -1;
    if (line == -1) mode = 0;
    else if (line == lines) mode = column >= columns ? 1 : 3;
    else if (column == columns) mode = 4;
    if (mode >= 0) ws_run(mode, 0, nullptr);
    return 0;
}

// A press on another window: it comes forward with the cursor at the cell.
void focus_click(ScreenRecord* window) {
    const MouseLastEvent& ev = mouse_last_event();
    MouseClickState& c = mouse_click_state();
    c.window = window;
    c.element = ev.element;
    c.row = ev.line;
    c.column = ev.column;
    c.click_flag = 0;
    mouse_focus_apply();
    c.window = nullptr;
}

// Widget types whose double click is handed on: dynamic labels and the kinds
// 2, 3 and 13, list boxes, combo boxes and ActiveX fields.
bool acts_on_double_click(uint8_t widget_type) {
    switch (widget_type) {
        case WT_DYNAMIC_LABEL:
        case 2:
        case 3:
        case WT_LIST_BOX:
        case WT_COMBO_BOX:
        case 13:
        case WT_ACTIVEX: return true;
        default: return false;
    }
}

// Whether `element` shows the current row of the grid that the element
// `current` (the cursor's) belongs to.
bool in_current_grid_row(const ElementRecord* current, const ElementRecord* element) {
    const GridRecord* grid = gw_field_grid(current->field);
    return grid != nullptr && gw_field_grid(element->field) == grid &&
           fld_elem_occurrence(element) == grid->current_row;
}

int double_click(KeyEvent* event) {
    const MouseLastEvent& ev = mouse_last_event();
    ElementRecord* e = ev.element;
    bool on_stack = false;
    for (ScreenRecord* s = scr_current(); s != nullptr; s = s->below)
        if (s == ev.window) on_stack = true;
    if (!on_stack || e == nullptr || e->field == nullptr) return 1;
    // With the presentation layer the cursor goes to the clicked character of
    // the current field first (or of another column's member in the current
    // row of the grid the cursor is in), unless the occurrence is inactive and
    // the application's allow_inactive_mdbl does not let the click through.
    if (mouseclick_presentation() && ev.window == scr_current() && ev.window->current_element != nullptr &&
        (ev.window->current_element->field == e->field || in_current_grid_row(ev.window->current_element, e))) {
        const bool inactive = scr_fld_is_disabled(ev.window, e->field_number, 0) == 1;
        if (!inactive || pr_app_int_get(kPropAllowInactiveMdbl) != 0)
            sm_off_gofield(e->field_number, std::max(ev.window_column - e->column, 0) + fld_shift_offset(e->field));
    }
    mouse_reset_after_double_click();
    // On other fields (plain text, buttons, scales) a double click does no
    // more than its clicks did.
    if (!acts_on_double_click(e->field->widget_type)) return 1;
    // An installed double-click function may take the double click (its
    // answer non-zero), or leave no screen, or move the cursor elsewhere: the
    // key is dropped then. Otherwise the field's double-click control string,
    // if any, goes to the control-string hook.
    if (const InstalledFunction* hook = inst_hook_get(IK_DOUBLE_CLICK); hook != nullptr && hook->function != nullptr) {
        using DoubleClickFn = int (*)(int operation, void* element);
        constexpr int kOpDoubleClick = 14;
        const ScreenRecord* before = scr_current();
        const bool was_on = before != nullptr && before->current_element == e;
        const int answer = ufn_as<DoubleClickFn>(hook->function)(kOpDoubleClick, e);
        ScreenRecord* after = scr_current();
        if (answer != 0 || after == nullptr || (was_on && after->current_element != e)) {
            event->key = 0;
            return 2;
        }
    }
    int length = 0;
    const uint8_t* text = edit_get(e->field->header.ext, kAttrDoubleClick, &length);
    if (text == nullptr || length <= 0) return 1;
    std::string command(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    command = command.c_str();
    ctl_string_run(command.c_str());
    event->key = kKeyControlString;
    return 2;
}

}  // namespace

bool mouse_action_pending() {
    const MouseLastEvent& ev = mouse_last_event();
    for (const MouseButtonState& b : ev.buttons)
        if (b.held || b.pressed || b.released) return true;
    return false;
}

bool mouse_drag_active() { return g_drag.active; }

void mouse_drag_cancel() {
    g_drag = SelectionDrag{};
    g_thumb_field = nullptr;
    g_shift_thumb_element = nullptr;
}

bool mouse_drag_shows_selected(const ElementRecord* element, int occurrence, bool own_selected) {
    if (!g_drag.active || element == nullptr || element->field != g_drag.field) return own_selected;
    const ScreenRecord* s = element->field->header.owner;
    if (s == nullptr || s->window_id != g_drag.window_id) return own_selected;
    const bool inside = occurrence >= std::min(g_drag.anchor, g_drag.current) &&
                        occurrence <= std::max(g_drag.anchor, g_drag.current);
    switch (g_drag.mode) {
        case 1: return inside;
        case 2: return own_selected || inside;
        case 3: return own_selected && !inside;
        case 4: return occurrence == g_drag.current;
        default: return own_selected;
    }
}

ElementRecord* mouse_zone_at(ScreenRecord* window, int line, int column) {
    MouseLastEvent& ev = mouse_last_event();
    ev.element = nullptr;
    ev.zone = MZONE_NONE;
    ev.occurrence = 0;
    if (window == nullptr || window->elements == nullptr) return nullptr;
    // The grid the window's cursor is in lies over the fields around it: its
    // members are tried after every other field and the first of them that
    // holds the cell wins; among the other fields a later one wins.
    const ElementRecord* at = window->current_element;
    const GridRecord* current_grid = at != nullptr && at->field != nullptr ? gw_field_grid(at->field) : nullptr;
    const bool editing = (window->flags & SCR_EDIT_MODE) != 0;
    const auto try_fields = [&](bool grid_pass) {
        for (int n = 0; n < window->element_count; ++n) {
            ElementRecord* first = window->elements[n];
            if (first == nullptr || first->field == nullptr) continue;
            FieldRecord* f = first->field;
            if (&f->elements[0] != first) continue;  // each field once, from its first element
            // Hidden fields and fields on a card not shown are never hit, in
            // edit mode too.
            if (hidden(first)) continue;
            const bool grid_member = (f->widget_flags & WIDGET_GRID_COLUMN) != 0;
            const bool in_current_grid = grid_member && current_grid != nullptr && gw_field_grid(f) == current_grid;
            if (in_current_grid != grid_pass) continue;
            for (int k = 0; k < f->element_count; ++k) {
                ElementRecord* e = &f->elements[k];
                // An element under a frozen copy of its text is covered: the
                // copy is what shows there, so a click does not reach the
                // field (a screen being edited still picks it).
                if ((e->state & STATE_FROZEN_COPY) != 0 && !editing) continue;
                if (grid_member) {
                    // Only on its own line, where the grid shows this member.
                    if (line != e->line) continue;
                    const int offset = grid_occurrence_at(e, column);
                    if (offset < 0) continue;
                    ev.element = e;
                    ev.zone = MZONE_DATA;
                    ev.occurrence = offset;
                    if (grid_pass) return;
                    continue;
                }
                const int zone = element_zone(window, e, k, line, column);
                if (zone == MZONE_NONE) continue;
                ev.element = e;
                ev.zone = zone;
                ev.occurrence = 0;
            }
        }
    };
    try_fields(false);
    if (current_grid != nullptr) try_fields(true);
    return ev.element;
}

int mouse_field_click() { return field_click(); }

int mouse_local_process(KeyEvent* event) {
    if (event == nullptr) return 3;
    ScreenRecord* s = scr_current();
    MouseLastEvent& ev = mouse_last_event();
    if (g_drag.active) {
        if (s == nullptr || s->window_id != g_drag.window_id || s->current_element == nullptr ||
            s->current_element->field != g_drag.field) {
            g_drag = SelectionDrag{};
        } else if (!ev.buttons[0].held && !ev.buttons[0].released) {
            drag_finish();
        }
    }
    if (g_drag.active && event->key != MOUS) {
        if (event->key == EXIT) g_drag = SelectionDrag{};
        return 1;
    }
    if (event->key == MDBL) return double_click(event);
    if (event->key != MOUS) return 3;
    const MouseButtonState& b1 = ev.buttons[0];
    const MouseButtonState& b2 = ev.buttons[1];
    if (!mouse_action_pending()) return 0;

    if (mouse_help_mode() != 0) {
        if (!b1.released) return 1;
        mouse_help_set(0);
        if (ev.window == s && s != nullptr) {
            // The help asked for is the clicked field's: the cursor goes there first.
            if (ev.element != nullptr && ev.zone == MZONE_DATA && !mouseclick_cursor_to(ev.element, 0)) return 1;
            inp_push_key(CSHLP);
        }
        return 1;
    }
    if (g_drag.active && s != nullptr && ev.window == s && (ev.element == nullptr || ev.element->field != g_drag.field)) {
        // Off the field: the row at the pointer's line, limited to the field's rows.
        FieldRecord* f = g_drag.field;
        const int row = std::clamp(ev.window_line - f->elements[0].line, 0, f->element_count - 1);
        ev.element = &f->elements[row];
        ev.zone = MZONE_DATA;
    }
    if (g_drag.active && ev.element != nullptr && ev.element->field == g_drag.field && b1.held) {
        g_drag.current = fld_elem_occurrence(ev.element);
        for (int k = 0; k < g_drag.field->element_count; ++k) dsp_element_invalidate(&g_drag.field->elements[k]);
        return 1;
    }
    if (g_thumb_field != nullptr) {
        FieldRecord* f = g_thumb_field;
        if (!b1.held || s == nullptr || ev.window != s) {
            g_thumb_field = nullptr;
        } else if (!b1.pressed) {
            scroll_bar_follow(f, ev.window_line - f->elements[0].line - 1);
            return 1;
        }
    }
    if (g_shift_thumb_element != nullptr) {
        ElementRecord* e = g_shift_thumb_element;
        if (!b1.held || s == nullptr || ev.window != s || e->field->header.owner != s) {
            g_shift_thumb_element = nullptr;
        } else if (!b1.pressed) {
            shift_bar_follow(e, ev.window_column - e->column - 1);
            return 1;
        }
    }
    const bool pressed = b1.pressed || b2.pressed;
    if (s != nullptr && ev.window == s) {
        ElementRecord* e = ev.element;
        if (e != nullptr) {
            switch (ev.zone) {
                case MZONE_DATA:
                case MZONE_MARKER: {
                    const int key = field_click();
                    if (key == 0) return 1;
                    event->key = key;
                    return 2;
                }
                case MZONE_SCROLL_BACK:
                case MZONE_SCROLL_FORWARD:
                    if (pressed && e->field->scroll != nullptr) {
                        const int step = std::max<int>(e->field->scroll->step, 1);
                        sm_rscroll(e->field_number, ev.zone == MZONE_SCROLL_BACK ? -step : step);
                    }
                    return 1;
                case MZONE_SHIFT_LEFT:
                case MZONE_SHIFT_RIGHT:
                    if (!pressed) return 1;
                    event->key = ev.zone == MZONE_SHIFT_LEFT ? RSHF : LSHF;
                    return 2;
                case MZONE_SCROLL_BAR:
                    if (pressed) scroll_bar_press(e);
                    return 1;
                case MZONE_SHIFT_BAR:
                    if (pressed) shift_bar_press(e);
                    return 1;
                case MZONE_OPTION_BUTTON:
                    if (!pressed) return 1;
                    if (s->current_element != e && !mouseclick_cursor_to(e, 0)) return 1;
                    if (!b1.pressed) return 1;
                    event->key = OPTDN;
                    return 2;
                default: return 1;
            }
        }
        if (grid_mouse_press() == 0) return 1;
        const int key = border_press(s);
        if (key == 0) return 1;
        event->key = key;
        return 2;
    }
    if (b1.held || b2.held) {
        if (s != nullptr && (s->flags & SCR_RUNTIME_POPUP) != 0) {
            if (!pressed) return 1;
            event->key = EXIT;
            return 2;
        }
        if (ev.window != nullptr && pressed) {
            focus_click(ev.window);
            // A press on the element of a selection list that became current
            // there starts a selection drag, as on the current window.
            ElementRecord* e = ev.element;
            ScreenRecord* now = scr_current();
            if (b1.pressed && e != nullptr && now == ev.window && now->current_element == e && selection_list(e->field))
                drag_start(e);
        }
    }
    return 1;
}
