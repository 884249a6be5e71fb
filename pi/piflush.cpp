// The flush of a form's element update lists.
//
// Each entry is compared with the element's state now: a text entry sends
// only the characters that differ from the copy saved when it was queued, a
// selection entry only a state that differs from the one known then. Row
// insertions of list widgets are sent one row at a time inside a refill
// bracket; runs of text, selection and attribute entries of a whole-array
// widget share one item bracket.

#include "pi/piflush.h"

#include <cstring>

#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "sm_display.h"

namespace {

constexpr int kNeutralised = -1;         // a kind-2 entry joined into an earlier one
constexpr uint32_t kListSelected = 0x10;  // a list box occurrence's selected attribute bit

// Null when the array is missing or has no displays. perform passes the result on as it is for a
// caret entry.
PiFieldDisplay* flush_first_display(PiArray* array) {
    return array != nullptr && array->displays != nullptr && array->display_count > 0 ? &array->displays[0] : nullptr;
}

// Null for a display without an element.
FieldRecord* flush_field_of(const PiFieldDisplay* display) {
    return display->element != nullptr ? display->element->field : nullptr;
}

// The number of character positions in the element's field. The offsets sent with a text run from
// 0 to this less one; a display without an element gives 0.
int flush_data_length(const PiFieldDisplay* display) {
    return display->element != nullptr ? xi_field_data_length(display->element->field) : 0;
}

// The displays an element-wide change goes to: the first only for whole-array widgets.
template <typename Fn>
void for_each_display(PiFieldDisplay* display, Fn fn) {
    // A display without an array, or one whose widget shows the whole array, stands for itself and
    // gets the call once.
    PiArray* array = display->array;
    if (array == nullptr || pi_display_is_whole_array(display) != 0 || array->displays == nullptr) {
        fn(display);
        return;
    }
    // Displays without an element or not shown are passed over, so the callbacks may use the
    // element unchecked. The display given in is treated like its siblings here: it gets no call
    // of its own.
    for (int i = 0; i < array->display_count; ++i)
        if (array->displays[i].element != nullptr && array->displays[i].kind != PI_WK_NOT_SHOWN) fn(&array->displays[i]);
}

// The text the widget shows for an occurrence: a whole-array widget's row,
// else the element's own text.
const char* current_text(PiFieldDisplay* display, int occurrence) {
    // Only a whole-array widget makes use of the occurrence number. For the others the element's
    // own text is taken, whatever occurrence the entry names.
    if (pi_display_is_whole_array(display) != 0)
        return pi_elem_text(PI_TEXT_ELEMENT_OCCURRENCE, display->element, occurrence);
    return pi_elem_text(PI_TEXT_ELEMENT, display->element, 0);
}

// The occurrence's attribute word.
uint32_t occurrence_attr(PiFieldDisplay* display, int occurrence) {
    // The text that the call returns is dropped; it is made for the attribute word it stores.
    // Starting from 0 gives a word without attributes if nothing is stored.
    uint32_t attribute = 0;
    xi_elem_display_text(&attribute, XI_TEXT_ELEMENT_OCCURRENCE, display->element, occurrence);
    return attribute;
}

// Answers 1 or 0 from two sources: the field's selected bit and, for a list box, the attribute
// word of the occurrence. Only a positive answer of the bit test counts, so a negative result
// reads as not selected.
int selected_state(PiFieldDisplay* display, int occurrence) {
    if (fld_elem_bitop(flush_field_of(display), occurrence, BIT_TST, N_SELECTED) > 0) return 1;
    if (display->kind == PI_WK_LIST_BOX && (occurrence_attr(display, occurrence) & kListSelected) != 0) return 1;
    return 0;
}

// Offsets count from 0 and last is inclusive, so a whole text of length 10 goes out as 0 to 9. The
// widget kind travels as the selector of the driver call.
void flush_send_text(PiFieldDisplay* display, const char* text, int first, int last, int occurrence) {
    PiWidgetText record{display, text, first, last, occurrence};
    pi_driver_call(PI_OP_WIDGET_TEXT, display->kind, &record);
}

void flush_send_check(PiFieldDisplay* display, int state, int occurrence) {
    PiWidgetCheck record{display, occurrence};
    pi_driver_call(PI_OP_WIDGET_CHECK, state, &record);
}

// A forced entry sends the range it was queued with. Any other entry has its range worked out
// here, by trimming the equal characters at both ends.
void perform_text(PiFieldDisplay* display, const PiUpdateEntry& e) {
    const char* text = current_text(display, e.occurrence);
    if (text == nullptr) return;
    int first = e.first;
    int last = e.last;
    if (e.forced == 0) {
        const int length = flush_data_length(display);
        // An entry without a saved copy is compared with an empty text, so every position counts
        // as changed and the whole length is sent.
        const char* saved = e.text != nullptr ? e.text : "";
        const int saved_length = static_cast<int>(std::strlen(saved));
        // Positions past the end of the saved copy count as changed, and testing that first keeps
        // the index inside the copy. With length 4, saved "AB" and text "ABCD", first becomes 2
        // and last stays 3, so only "CD" is sent.
        auto differs = [&](int i) { return i >= saved_length || saved[i] != text[i]; };
        first = 0;
        while (first < length && !differs(first)) ++first;
        // Nothing differs, or the length is 0. Past this point position first is known to differ,
        // so the search from the right cannot pass it.
        if (first == length) return;
        last = length - 1;
        while (last > first && !differs(last)) --last;
    }
    flush_send_text(display, text, first, last, e.occurrence);
}

void perform_selection(PiFieldDisplay* display, const PiUpdateEntry& e) {
    const int state = selected_state(display, e.occurrence);
    // A first of 1 in a selection entry forces the send even when the state is the one noted at
    // queueing.
    if (state != e.data || e.first == 1) flush_send_check(display, state, e.occurrence);
}

// Joins the edits of the same occurrence that continue where this one ends,
// then replaces the range in the widget.
void perform_edit(PiFieldDisplay* display, const PiUpdateEntry& e) {
    const int start = e.first;
    int inserted = e.last == PI_EDIT_INSERT ? static_cast<int>(e.data) : 0;
    int deleted = e.last == PI_EDIT_DELETE ? static_cast<int>(e.data) : 0;
    // The entry is already off the list, but its next pointer still leads to the entries behind
    // it.
    for (PiUpdateEntry* next = e.next; next != nullptr; next = next->next) {
        if (next->kind == kNeutralised) continue;
        // Joined edits must start right behind the text inserted so far. Inserting 1 at 5, 1 at 6
        // and deleting 3 at 7 gives start 5, inserted 2, deleted 3: old positions 5 to 7 are
        // replaced by two characters. An edit elsewhere, or an entry of another kind, ends the
        // run.
        if (next->kind != PI_UPD_EDIT || next->occurrence != e.occurrence || next->first != start + inserted) break;
        if (next->last == PI_EDIT_INSERT) inserted += static_cast<int>(next->data);
        else deleted += static_cast<int>(next->data);
        // A joined entry stays in the list. flush_list takes it in its turn, perform has no case
        // for its kind, and it is freed without a second change to the widget.
        next->kind = kNeutralised;
    }
    int length = inserted;
    const char* text = inserted > 0 ? xi_elem_occurrence_text(display->element, start, &length) : "";
    // The inserted characters are read from the element as it is now, so a shorter run than the
    // edits promise is not sent. A pure deletion passes with an empty text and length 0.
    if (text == nullptr || length != inserted) return;
    PiTextReplace record{display, text, start, start + deleted, inserted};
    pi_driver_call(PI_OP_TEXT_REPLACE, 0, &record);
}

// The occurrence to show counts from 1, while the driver's scroll positions count from 0, hence n
// - 1 in the calls. A grid column moves its grid first and is then checked like other widgets.
void perform_show(PiFieldDisplay* display, const PiUpdateEntry& e) {
    const int n = static_cast<int>(e.data);
    if (display->kind == PI_WK_GRID_COLUMN)
        pi_driver_call(PI_OP_GRID_SCROLL, n - 1, pi_grid_of_member(display->array));
    PiVisibleRange range{display, 0, 0};
    if (pi_driver_call(PI_OP_WIDGET_FIRST_VISIBLE, 0, &range) != 0) return;
    const int elements = xi_field_num_elems(flush_field_of(display));
    const int end = range.first + range.count;
    // With range.first 4 and count 5, rows 5 to 9 are visible and end is 9. For 3 elements, n = 6
    // gives 9 and needs no scroll, but n = 7 gives 10 and scrolls to position 6.
    if (range.first + 1 <= n && n <= end && n + elements <= end) return;
    pi_driver_call(PI_OP_WIDGET_SCROLL_TO, n - 1, display);
}

// Compares the attribute word saved in the entry with the present one and sends what follows from
// the bits that changed: text, selection, then colours. A first of 1 means that the change
// concerns every occurrence.
void perform_attrs(PiFieldDisplay* display, const PiUpdateEntry& e) {
    const auto saved = static_cast<uint32_t>(e.data);
    const uint32_t now = occurrence_attr(display, e.occurrence);
    const bool every = e.first == 1;
    // A change of the blank attribute resends the full text, because the character comparison of a
    // text entry is not made here.
    if (((now ^ saved) & BLANK) != 0) {
        const int length = flush_data_length(display);
        if (every) {
            const int count = xi_elem_occ_count(display->element);
            for (int n = 1; n <= count; ++n) flush_send_text(display, current_text(display, n), 0, length - 1, n);
        } else {
            flush_send_text(display, current_text(display, e.occurrence), 0, length - 1, e.occurrence);
        }
    }
    if (display->kind == PI_WK_LIST_BOX && ((now ^ saved) & kListSelected) != 0)
        flush_send_check(display, selected_state(display, e.occurrence), e.occurrence);
    PiArray* array = display->array;
    if (array != nullptr && (array->flags & PI_ARRAY_GRID_COLUMN) != 0 && !every) {
        // The second condition catches an occurrence whose entry has last set to 1 but whose
        // element no longer holds an occurrence attribute. It is recoloured even if the two
        // attribute words are equal.
        const bool had_own = e.last == 1 && display->element->occurrence_attribute == 0;
        if (now != saved || had_own) pi_driver_call(PI_OP_WIDGET_COLOURS, e.occurrence, display);
        // A change to one occurrence of a grid column ends here, with that row's number as the
        // selector. The evaluation below is for the display as a whole and sends selector 0.
        return;
    }
    if (display->colors == nullptr) return;
    int changed = 0;
    const bool whole = pi_display_is_whole_array(display) != 0 &&
                       (array == nullptr || (array->flags & PI_ARRAY_GRID_COLUMN) == 0);
    // The colour record is passed by address, so the call can replace it. The driver hears of it
    // only when the evaluation reports a change.
    pi_display_colors_eval(&display->colors, display->element, whole ? 1 : 0, &changed);
    if (changed != 0) pi_driver_call(PI_OP_WIDGET_COLOURS, 0, display);
}

// The saved size is packed into one word, height in the upper 16 bits and width in the lower:
// 0x00140050 is height 20 and width 80. The casts make both halves signed.
void perform_geometry(PiFieldDisplay* display, const PiUpdateEntry& e) {
    const auto saved_width = static_cast<int16_t>(e.first & 0xFFFF);
    const auto saved_height = static_cast<int16_t>((static_cast<uint32_t>(e.first) >> 16) & 0xFFFF);
    const int element_width = static_cast<int>(e.data);
    for_each_display(display, [&](PiFieldDisplay* d) {
        PiSizeRecord now{d, 0, 0};
        pi_driver_call(PI_OP_WIDGET_SIZE, 0, &now);
        int16_t width = 0, height = 0;
        pi_display_pixel_size(d, &width, &height);
        const bool column_changed = d->kind == PI_WK_GRID_COLUMN && xi_elem_width(d->element) != element_width;
        // The decision rests on the size the driver reports now, not on the saved one, which is
        // only handed on in the resize record. A grid column is also resized when its element
        // width alone has changed.
        if (width != now.width || height != now.height || column_changed) {
            PiWidgetResize record{d, element_width, saved_width, saved_height};
            pi_driver_call(PI_OP_WIDGET_RESIZE, 0, &record);
        }
    });
}

// A positive count inserts rows from the given occurrence on, a negative one removes rows, and 0
// does nothing.
void perform_occurrences(PiFieldDisplay* display, const PiUpdateEntry& e) {
    const int count = static_cast<int>(e.data);
    if (count == 0) return;
    if (display->kind == PI_WK_GRID_COLUMN) {
        // The columns of a grid share its rows, so only the first column reports the change;
        // otherwise the grid would be told once per column.
        if (pi_grid_is_first_column(display->array) != 0)
            pi_grid_rows_changed(pi_grid_of_member(display->array), e.occurrence, count);
        return;
    }
    if (count < 0) {
        PiOccurrenceRecord record{display, e.occurrence, nullptr};
        pi_driver_call(PI_OP_OCCURRENCES_MOVE, count, &record);
        return;
    }
    pi_driver_call(PI_OP_WIDGET_REFILL_BRACKET, 1, display);
    // Rows go in ascending order, each with its present text: occurrence 3 and count 2 insert row
    // 3, then row 4. A removal needs no texts and goes out above in one call.
    for (int n = e.occurrence; n < e.occurrence + count; ++n) {
        PiOccurrenceRecord record{display, n, pi_elem_text(PI_TEXT_ELEMENT_OCCURRENCE, display->element, n)};
        pi_driver_call(PI_OP_OCCURRENCES_MOVE, 1, &record);
    }
    pi_driver_call(PI_OP_WIDGET_REFILL_BRACKET, 0, display);
    // The new rows carry only text, so the selected ones are marked afterwards. The count cannot
    // be 0 here, which pi_display_send_selection would take as all occurrences.
    if (display->kind == PI_WK_LIST_BOX) pi_display_send_selection(display, e.occurrence, count);
}

void perform(PiFieldDisplay* display, const PiUpdateEntry& e) {
    // This test covers the handlers below, which use the element without checking it again.
    if (display->element == nullptr) return;
    switch (e.kind) {
        case PI_UPD_TEXT: perform_text(display, e); break;
        case PI_UPD_SELECTION: perform_selection(display, e); break;
        case PI_UPD_EDIT: perform_edit(display, e); break;
        // The caret change is noted for the first display of the array, whichever display the list
        // belongs to.
        case PI_UPD_CARET: pi_caret_note_change(PI_CTL_DISPLAY_CARET, flush_first_display(display->array)); break;
        case PI_UPD_SHOW: perform_show(display, e); break;
        case PI_UPD_ATTRS: perform_attrs(display, e); break;
        case PI_UPD_GEOMETRY: perform_geometry(display, e); break;
        case PI_UPD_LENGTH: {
            const int length = flush_data_length(display);
            if (length != e.data)
                for_each_display(display, [length](PiFieldDisplay* d) {
                    pi_driver_call(PI_OP_WIDGET_MAX_LENGTH, length, d);
                });
            break;
        }
        case PI_UPD_STATES: {
            // The default-button state is sent each time, while the enabled state goes out only if
            // it differs from bit 2 of the entry's data, the state noted at queueing.
            pi_driver_call(PI_OP_DEFAULT_BUTTON, xi_elem_is_default_button(display->element) != 0 ? 1 : 0, display);
            const int active = xi_elem_is_active(display->element) != 0 ? 1 : 0;
            if (active != ((e.data & 2) != 0 ? 1 : 0)) pi_driver_call(PI_OP_WIDGET_ENABLE, active, display);
            break;
        }
        case PI_UPD_OPTION_10: pi_driver_call(PI_OP_WIDGET_OPTION_10, e.data != 0 ? 1 : 0, display); break;
        case PI_UPD_OPTION_11: pi_driver_call(PI_OP_WIDGET_OPTION_11, e.data != 0 ? 1 : 0, display); break;
        case PI_UPD_VISIBILITY: {
            const int hidden = pi_display_is_hidden(display);
            if (hidden == e.data) break;
            for_each_display(display, [hidden](PiFieldDisplay* d) {
                pi_driver_call(PI_OP_WIDGET_HIDE, hidden, d);
                // The enabled state is sent again after each hide or show, taken from that
                // display's own element.
                pi_driver_call(PI_OP_WIDGET_ENABLE, xi_elem_is_active(d->element) != 0 ? 1 : 0, d);
            });
            break;
        }
        case PI_UPD_MNEMONIC: pi_driver_call(PI_OP_WIDGET_MNEMONIC, static_cast<int>(e.data), display); break;
        case PI_UPD_JUSTIFY:
            for_each_display(display, [&e](PiFieldDisplay* d) {
                pi_driver_call(PI_OP_WIDGET_JUSTIFY, static_cast<int>(e.data), d);
            });
            break;
        case PI_UPD_SETUP: pi_driver_call(PI_OP_WIDGET_SETUP, 1, display); break;
        case PI_UPD_GRID_REPAINT: pi_driver_call(PI_OP_GRID_TITLE_PAINT, 0, display); break;
        case PI_UPD_FULL_TEXT: {
            // No text travels with this call: the selector -1 takes the place of the widget kind
            // and the record names only the display.
            PiWidgetText record{display, nullptr, 0, 0, 0};
            pi_driver_call(PI_OP_WIDGET_TEXT, -1, &record);
            break;
        }
        case PI_UPD_OCCURRENCES: perform_occurrences(display, e); break;
        default: break;
    }
}

bool bracketed(int kind) { return kind == PI_UPD_TEXT || kind == PI_UPD_SELECTION || kind == PI_UPD_ATTRS; }

// Takes the list's entries in order until it is empty (entries queued
// meanwhile are taken too), then frees it.
void flush_list(PiForm* form, PiUpdateList* list) {
    PiFieldDisplay* display = list->owner;
    const bool whole = pi_display_is_whole_array(display) != 0;
    PiUpdateEntry* show = nullptr;
    bool open = false;
    while (PiUpdateEntry* e = list->first) {
        // The entry is unlinked before it is performed, so entries queued by the work itself join
        // a consistent list. Resetting last when the list runs empty keeps a new entry from being
        // chained to one about to be freed.
        list->first = e->next;
        if (list->first == nullptr) list->last = nullptr;
        // The first show entry is held back until the list is empty, so that the scroll position
        // is judged after the changes to rows, texts and sizes.
        if (e->kind == PI_UPD_SHOW && show == nullptr) {
            show = e;
            continue;
        }
        if (whole && bracketed(e->kind) && !open) {
            pi_driver_call(PI_OP_WIDGET_ITEMS_BRACKET, 1, display);
            open = true;
        }
        perform(display, *e);
        pi_update_entry_free(e);
        if (open && (list->first == nullptr || list->first->kind == PI_UPD_OCCURRENCES)) {
            pi_driver_call(PI_OP_WIDGET_ITEMS_BRACKET, 0, display);
            open = false;
        }
    }
    if (show != nullptr) {
        perform(display, *show);
        pi_update_entry_free(show);
    }
    // The loop in pi_form_flush_updates takes the form's first list again and again, so it relies
    // on this call to remove the list from the form.
    pi_update_list_free(form, list);
}

}  // namespace

// The flag turns a nested call for the same form into a no-op while driver calls are running.
// Changes queued meanwhile are not lost, because the loop goes on until the form has no list left.
int pi_form_flush_updates(PiForm* form) {
    if (form == nullptr || (form->state & PI_FORM_FLUSHING) != 0) return 0;
    form->state |= PI_FORM_FLUSHING;
    while (PiUpdateList* list = form->update_lists) flush_list(form, list);
    form->state &= ~PI_FORM_FLUSHING;
    return 0;
}

// Marks the selected occurrences of a range; a count of 0 means all of them, whatever first says.
// It sends no cleared states, so a mark the widget already shows is left as it is.
int pi_display_send_selection(PiFieldDisplay* display, int first, int count) {
    if (display == nullptr || display->element == nullptr) return 0;
    if (count == 0) {
        first = 1;
        count = xi_elem_occ_count(display->element);
    }
    pi_driver_call(PI_OP_WIDGET_ITEMS_BRACKET, 1, display);
    for (int n = first; n < first + count; ++n)
        if (selected_state(display, n) != 0) flush_send_check(display, 1, n);
    pi_driver_call(PI_OP_WIDGET_ITEMS_BRACKET, 0, display);
    return 0;
}

// Sends the texts of those occurrences in the range that are visible now. The comparison with
// saved copies is not made, so each goes out in full length.
int pi_display_refresh_range(PiFieldDisplay* display, int first, int count) {
    if (display == nullptr || display->element == nullptr) return 0;
    pi_driver_call(PI_OP_WIDGET_ITEMS_BRACKET, 1, display);
    PiVisibleRange range{display, 0, 0};
    int shown_first = 0;
    int shown_count = 0;
    if (pi_driver_call(PI_OP_WIDGET_FIRST_VISIBLE, 0, &range) == 0) {
        // The driver counts from 0 and occurrences from 1: a first of 4 with count 5 makes 5 to 9
        // the visible ones.
        shown_first = range.first + 1;
        shown_count = range.count;
    } else {
        // Without a visible range from the driver, the element's own occurrence and the field's
        // number of elements stand in for it.
        shown_first = xi_elem_occurrence(display->element);
        shown_count = xi_field_num_elems(flush_field_of(display));
    }
    const int length = flush_data_length(display);
    for (int n = first; n < first + count; ++n) {
        if (n < shown_first || n >= shown_first + shown_count) continue;
        const char* text = pi_elem_text(PI_TEXT_ELEMENT_OCCURRENCE, display->element, n);
        // Empty texts and texts of spaces only are not sent, so a caller cannot count on this
        // function to blank a row.
        if (text == nullptr || std::strspn(text, " ") == std::strlen(text)) continue;
        flush_send_text(display, text, 0, length - 1, n);
    }
    pi_driver_call(PI_OP_WIDGET_ITEMS_BRACKET, 0, display);
    return 0;
}
