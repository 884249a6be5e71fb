// Option menus and combo boxes, their item lists, and list selections.

#include "pi/pioptlist.h"

#include <algorithm>
#include <cstdio>

#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_keys.h"
#include "sm_screen.h"

namespace {

// Mediates between the screen manager and the display driver while an option field's drop-down
// list is open, and carries a list widget's selection into the field's selection group. The
// drop-down state lives in flag bits of the field's PiArray: pi_optmnu_open sets or clears them,
// and the driver's notices and the event layer's exit key are then decided from them. A separate
// bit tells whether the item list may be reused, and a rebuild through sm_upd_select clears it.
// List selections go to the group first, and the widget is corrected only where the group refused.
PiArray* optlist_array_of(PiFieldDisplay* display) { return display != nullptr ? display->array : nullptr; }

bool has_flag(PiFieldDisplay* display, uint32_t bit) {
    const PiArray* array = optlist_array_of(display);
    return array != nullptr && (array->flags & bit) != 0;
}

void set_flag(PiArray* array, uint32_t bit, bool on) {
    if (array == nullptr) return;
    if (on)
        array->flags |= bit;
    else
        array->flags &= ~bit;
}

bool optlist_occurrence_selected(FieldRecord* field, int occurrence) {
    return fld_elem_bitop(field, occurrence, BIT_TST, N_SELECTED) > 0;
}

void optlist_send_check(PiFieldDisplay* display, int occurrence, int state) {
    PiWidgetCheck record{display, occurrence};
    pi_driver_call(PI_OP_WIDGET_CHECK, state, &record);
}

// A one-of group refused the list's choice: the listed occurrence is shown
// unselected again and the group's selected item selected.
void restore_one_of(ScreenRecord* screen, PiFieldDisplay* display, const PiListSelection& selection) {
    FieldRecord* field = display->element->field;
    const int listed = selection.occurrences[0];
    // The occurrence ended up selected after all, so the widget already shows the truth.
    if (optlist_occurrence_selected(field, listed)) return;
    optlist_send_check(display, listed, 0);
    int occurrence = 0;
    // The selected item may sit in another field of the group, so its own display has to be looked
    // up before the check is sent. An occurrence left at 0 is taken from the element itself.
    const int number = xi_field_group_first_selected(field, &occurrence);
    ElementRecord* selected = number > 0 ? xi_screen_elem(screen, number) : nullptr;
    if (selected == nullptr || selected->field == nullptr) return;
    PiFieldDisplay* target = pi_elem_display(&selected->field->elements[0]);
    if (target == nullptr) return;
    if (occurrence == 0) occurrence = xi_elem_occurrence(selected);
    optlist_send_check(target, occurrence, 1);
}

}  // namespace

// ---- Control operations ------------------------------------------------------------

int pi_optmnu_open(int flag, ElementRecord* element) {
    PiFieldDisplay* display = pi_elem_display(element);
    if (display == nullptr) return 0;
    PiArray* array = display->array;
    // While the flag is set, the driver's notice of the opening is the
    // screen manager's own and asks nothing of it.
    set_flag(array, PI_ARRAY_OPT_OPENING, flag != 0);
    const int answer = pi_driver_call(PI_OP_COMBO_DROP, flag, display);
    // A zero answer takes the mark back; otherwise a later opening by the user would be mistaken
    // for the screen manager's own and post no OPTDN.
    if (answer == 0) set_flag(array, PI_ARRAY_OPT_OPENING, false);
    // Clearing this on opening and closing alike lets the next choice push ACTIVATE again.
    set_flag(array, PI_ARRAY_OPT_SELECTED, false);
    return answer;
}

int pi_optmnu_select(int n, ElementRecord* element) {
    PiFieldDisplay* display = pi_elem_display(element);
    if (display == nullptr) return -2;
    // Callers count items from 1, the driver from 0: n = 3 is sent as 2.
    return pi_driver_call(PI_OP_COMBO_SELECT, n - 1, display);
}

int pi_optmnu_mark_selected(ElementRecord* element) {
    PiFieldDisplay* display = pi_elem_display(element);
    // With the bit set, pi_optmnu_selection_done pushes no ACTIVATE and pi_optmnu_exit_key gives
    // 0. A null display changes nothing.
    set_flag(optlist_array_of(display), PI_ARRAY_OPT_SELECTED, true);
    return 0;
}

// ---- Calls from the driver ---------------------------------------------------------

void pi_optmnu_dropdown_notify(PiFieldDisplay* display, int opened) {
    if (display == nullptr) return;
    if (opened == 0) {
        pi_event_post_option(display);
        return;
    }
    if (has_flag(display, PI_ARRAY_OPT_OPENING)) return;
    // The user opened the list: the move to its field is posted before the OPTDN key is pushed.
    pi_event_post_gofield_at(0, PI_FORM_OF_DISPLAY, display);
    pi_inputq_push(OPTDN);
}

void pi_optmnu_selection_done(PiFieldDisplay* display) {
    PiArray* array = optlist_array_of(display);
    // Only the first choice after an opening counts; repeated notices push no second ACTIVATE.
    if (array == nullptr || (array->flags & PI_ARRAY_OPT_SELECTED) != 0) return;
    array->flags |= PI_ARRAY_OPT_SELECTED;
    pi_inputq_push(ACTIVATE);
}

OptionListIter* pi_optmnu_items_begin(PiArray* array, int need_rows) {
    if (array == nullptr) return nullptr;
    const int built = (array->flags & PI_ARRAY_OPT_BUILT) != 0 ? 1 : 0;
    OptionListIter* iter = xi_optlist_begin(array->field, built, need_rows);
    // A null iterator clears the bit, so the next call passes built as 0 again.
    set_flag(array, PI_ARRAY_OPT_BUILT, iter != nullptr);
    return iter;
}

int pi_optmnu_is_selection_done(PiFieldDisplay* display) { return has_flag(display, PI_ARRAY_OPT_SELECTED) ? 1 : 0; }

// ---- Calls from the event layer ----------------------------------------------------

int pi_optmnu_exit_key(PiFieldDisplay* display) {
    return has_flag(display, PI_ARRAY_OPT_OPENING) && !has_flag(display, PI_ARRAY_OPT_SELECTED) ? EXIT : 0;
}

int pi_list_selection_apply(ScreenRecord* screen, PiFieldDisplay* display, void* record) {
    if (screen == nullptr || display == nullptr || display->element == nullptr || record == nullptr) return 0;
    const auto& selection = *static_cast<const PiListSelection*>(record);
    // Validation run by the group may close the screen: it is found again
    // by its window id afterwards.
    const int window_id = xi_screen_window_id(screen);
    // Kept as a number because the element pointer may not outlive the apply call either.
    const int field_number = display->element->field_number;
    const int accepted =
        xi_elem_list_selection_apply(screen, display->element, selection.count, selection.occurrences);
    if (selection.occurrences == nullptr) return 0;

    screen = xi_screen_find(XI_FIND_WINDOW_ID, window_id);
    ElementRecord* element = screen != nullptr ? xi_screen_elem(screen, field_number) : nullptr;
    display = pi_elem_display(element);
    if (display == nullptr) return 0;
    // The driver's word is stored only for an accepted selection; a refused one leaves the field's
    // word as it was.
    if (accepted != 0) {
        xi_field_set_list_word(element, selection.word);
        return 0;
    }
    FieldRecord* field = element->field;
    if (xi_field_in_radio_group(field) != 0) {
        if (selection.count > 0) restore_one_of(screen, display, selection);
    } else if (xi_field_in_checklist(field) != 0) {
        // Only refused entries are unchecked: with occurrences 2 and 5 listed and 5 refused, one
        // check goes out, for 5.
        for (int i = 0; i < selection.count; ++i)
            if (!optlist_occurrence_selected(field, selection.occurrences[i]))
                optlist_send_check(display, selection.occurrences[i], 0);
    }
    return 0;
}

// ---- Rebuilding item lists ---------------------------------------------------------

extern "C" int sm_upd_select(int field_number) {
    ScreenRecord* screen = xi_screen_current();
    if (screen == nullptr || field_number <= 0) return -1;
    // The display is looked up on the base field, while the rebuild below gets the number as
    // passed in.
    const int base = sm_base_fldno(field_number);
    if (base <= 0) return -1;
    PiFieldDisplay* display = pi_elem_display(xi_screen_elem(screen, base));
    if (display == nullptr) return -1;
    const int answer = xi_field_optlist_rebuild(field_number);
    // Only a successful rebuild drops the bit, making the next pi_optmnu_items_begin pass built as
    // 0.
    if (answer == 0) set_flag(display->array, PI_ARRAY_OPT_BUILT, false);
    return answer;
}

extern "C" int sm_e_upd_select(const char* name, int element) {
    if (name == nullptr) return -1;
    // A lookup result of zero or below is turned into -1 by sm_upd_select.
    return sm_upd_select(sm_e_fldno(name, element));
}

extern "C" int sm_n_upd_select(const char* name) { return sm_e_upd_select(name, 1); }
