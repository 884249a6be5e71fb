// The CUA cursor keys; see cuakeys.h.
#include "interaction/cuakeys.h"

#include "interaction/editmask.h"
#include "interaction/fieldnav.h"
#include "interaction/inputloop.h"
#include "interaction/keyhandler.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "sm_checks.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_window.h"

namespace {

using CuakeysSpot = InpCurrent;

// The current element when it has a text to move in.
CuakeysSpot current_spot() {
    CuakeysSpot s = inp_current();
    if (s.element != nullptr && s.element->text == nullptr) s.element = nullptr;
    return s;
}

// The element's data length: its shifting length when it shifts, less the box
// of a radio button or check box.
int cuakeys_data_length(const ElementRecord* e) {
    int length = fld_display_length(e->field);
    if (e->field->widget_type == WT_RADIO_BUTTON || e->field->widget_type == WT_CHECK_BOX) length -= 4;
    return length < 0 ? 0 : length;
}

bool cuakeys_blank(const ElementRecord* e, int p) { return e->text[p] == ' ' || e->text[p] == '\0'; }
bool literal(const ElementRecord* e, int p) { return mask_position_is_literal(e, p) != 0; }
bool word_char(const ElementRecord* e, int p) { return !cuakeys_blank(e, p) && !literal(e, p); }

int menu_flag(const ScreenRecord* s) { return (s->flags & SCR_MENU_MODE) != 0 ? NAV_MENU : 0; }

// The start or end of the text in an element (BOLN / EOLN); -1 when it has
// no editable position.
int line_target(const ElementRecord* e, int key) {
    const int n = cuakeys_data_length(e);
    if (n <= 0) return -1;
    const bool start = key == BOLN;
    const int step = start ? 1 : -1;
    const bool right = (e->protect & PROT_RTJUST) != 0;
    const bool skip = start == right;
    auto inside = [n](int p) { return p >= 0 && p < n; };
    int p = start ? 0 : n - 1;
    if (skip && cuakeys_blank(e, p)) {
        while (inside(p + step) && cuakeys_blank(e, p + step)) p += step;
    }
    while (inside(p) && literal(e, p)) p += step;
    if (!inside(p)) return -1;
    if (!skip) return p;
    int found = p;
    for (int q = p; inside(q) && cuakeys_blank(e, q); q += step) {
        if (!literal(e, q)) found = q;
    }
    return found;
}

// The start of the word before column `from` (LWRD) or of the word after the one
// at `from` (RWRD) within the element; -1 when there is none.
int word_target(const ElementRecord* e, int from, int key) {
    const int n = cuakeys_data_length(e);
    if (key == RWRD) {
        int p = from;
        while (p < n && word_char(e, p)) ++p;
        while (p < n && !word_char(e, p)) ++p;
        return p < n ? p : -1;
    }
    int p = from - 1;
    while (p >= 0 && !word_char(e, p)) --p;
    if (p < 0) return -1;
    while (p > 0 && word_char(e, p - 1)) --p;
    return p;
}

// The first and last editable columns of an element.
int first_editable(const ElementRecord* e) {
    const int n = cuakeys_data_length(e);
    for (int p = 0; p < n; ++p) {
        if (!literal(e, p)) return p;
    }
    return 0;
}
int last_editable(const ElementRecord* e) {
    for (int p = cuakeys_data_length(e) - 1; p >= 0; --p) {
        if (!literal(e, p)) return p;
    }
    return 0;
}

// In an element the word movement entered from a neighbour: LWRD the last word
// start, RWRD the first word start when the text begins with a blank; else the
// line start (LWRD) or, for RWRD, the text's start when it begins with a word
// and its line end when it is blank. True when a word was found.
bool enter_word(ElementRecord* e, int key) {
    int target;
    if (key == LWRD) {
        target = word_target(e, cuakeys_data_length(e), LWRD);
    } else if (cuakeys_blank(e, 0) || literal(e, 0)) {
        target = word_target(e, 0, RWRD);
    } else {
        target = 0;
    }
    if (target >= 0) {
        sm_off_gofield(e->field_number, target);
        return true;
    }
    sm_off_gofield(e->field_number, 0);
    cua_line_start_end(key == LWRD ? BOLN : EOLN);
    return false;
}

// Step 2 of the word movement: into the array's neighbouring elements, then
// its further occurrences. True when the cursor moved.
bool word_across_array(const CuakeysSpot& at, int key) {
    FieldRecord* field = at.field;
    const int holding = fld_widget_num_occurs(field);
    const int occurrence = fld_elem_occurrence(at.element);
    const int direction = key == RWRD ? 1 : -1;
    if (holding <= 1 || (key == LWRD ? occurrence <= 1 : occurrence >= holding)) return false;
    if (inp_exit_for_key(key, K_ARROW, 0) < 0) return true;
    const int flags = menu_flag(at.screen);
    const int index = static_cast<int>(at.element - field->elements);
    for (int k = index + direction; k >= 0 && k < field->element_count; k += direction) {
        ElementRecord* e = &field->elements[k];
        if (nav_can_enter(e->field_number - 1, 0, flags) != 1) continue;
        enter_word(e, key);
        return true;
    }
    if (field->scroll == nullptr) return false;
    const int first = field->elements[0].field_number;
    const int shown_first = fld_elem_occurrence(&field->elements[0]);
    const int shown_last = fld_elem_occurrence(&field->elements[field->element_count - 1]);
    for (int k = direction > 0 ? shown_last + 1 : shown_first - 1; k >= 1 && k <= holding; k += direction) {
        if (nav_can_enter(first - 1, k, flags | VF_OFFSCREEN) != 1) continue;
        if (sm_o_gofield(first, k) != 0) continue;
        ScreenRecord* s = scr_current();
        if (s == nullptr || s->current_element == nullptr) return true;
        ElementRecord* e = s->current_element;
        const int target = key == LWRD ? word_target(e, cuakeys_data_length(e), LWRD) : word_target(e, 0, RWRD);
        const bool starts_word = key == RWRD && word_char(e, 0);
        if (target >= 0 || starts_word) {
            sm_off_gofield(e->field_number, starts_word ? 0 : target);
            return true;
        }
    }
    return false;
}

}  // namespace

void cua_line_start_end(int key) {
    const CuakeysSpot at = current_spot();
    if (at.element == nullptr) return;
    const int target = line_target(at.element, key);
    if (target >= 0) sm_off_gofield(at.element->field_number, target);
}

void cua_field_start_end(int key) {
    const CuakeysSpot at = current_spot();
    if (at.element == nullptr) return;
    FieldRecord* field = at.field;
    const int first = field->elements[0].field_number;
    const int count = fld_occurrence_count(at.element);
    int target = 1;
    if (key == EOFD) {
        target = fld_widget_num_occurs(field);
        if (target < 1) target = 1;
    }
    const int flags = menu_flag(at.screen) | VF_OFFSCREEN;
    const bool on_target = fld_elem_occurrence(at.element) == target;
    if (!on_target || nav_can_enter(first - 1, target, flags) != 1) {
        if (inp_exit_for_key(key, K_OTHER, opt_get(IN_VALID) != 0 ? 1 : 0) < 0) return;
        const int step = key == EOFD ? -1 : 1;
        int k = target;
        while (k >= 1 && k <= count && nav_can_enter(first - 1, k, flags) != 1) k += step;
        if (k < 1 || k > count) return;
        if (sm_o_gofield(first, k) != 0) return;
    }
    ScreenRecord* s = scr_current();
    if (field->widget_type != WT_TEXT || s == nullptr || (s->flags & SCR_QUIET_SAVE) == 0) {
        cua_line_start_end(key == BOFD ? BOLN : EOLN);
    }
}

void cua_word(int key) {
    const CuakeysSpot at = current_spot();
    if (at.element == nullptr) return;
    ElementRecord* e = at.element;
    const int cursor = fld_cursor_data_column(at.field);
    const bool room = key == LWRD ? cursor > first_editable(e) : cursor < last_editable(e);
    if (room) {
        const int target = word_target(e, cursor, key);
        if (target >= 0) {
            sm_off_gofield(e->field_number, target);
            return;
        }
    }
    if (word_across_array(at, key)) return;
    cua_line_start_end(key == LWRD ? BOLN : EOLN);
}
