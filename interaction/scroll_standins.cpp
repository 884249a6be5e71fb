// Least behaviour of the scrolling functions (scroll_standins.h) until the
// scrolling module is built: every array rings only with itself.
#include "interaction/scroll_standins.h"

#include <cstring>

#include "interaction/scrollarray.h"
#include "interaction/shiftfield.h"
#include "screens/indicators.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_field.h"

namespace {

// Copies an element to its occurrence in the store.
void element_save(ElementRecord* element, int occurrence) {
    // A null result means no item was made, so there is nothing to free. Every path after this one
    // ends in fld_ref_free, including the one for an item without a value.
    ItemRef ref{};
    if (fld_ref_for_element(&ref, element, occurrence, REF_OFFSCREEN) == nullptr) return;
    if (!(ref.flags & REF_NO_VALUE) && ref.data != nullptr) {
        std::memcpy(ref.data, element->text, ref.length);
        // The flag bytes and the attribute go along with the text because fld_ref_store writes the
        // item as a whole. Leaving one out would store the value the item was built with.
        ref.edit = element->edit;
        ref.protect = element->protect;
        ref.attribute = element->occurrence_attribute;
        fld_ref_store(&ref, 0);
    }
    fld_ref_free(&ref, 0);
}

// Copies an occurrence from the store into the element showing it.
void element_show(ElementRecord* element, int occurrence) {
    ItemRef ref{};
    if (fld_ref_for_element(&ref, element, occurrence, REF_OFFSCREEN) == nullptr) return;
    if (!(ref.flags & REF_NO_VALUE) && ref.data != nullptr) {
        std::memcpy(element->text, ref.data, ref.length);
        element->edit = ref.edit;
        element->protect = ref.protect;
        element->occurrence_attribute = ref.attribute;
        fld_elem_invalidate(element);
    }
    fld_ref_free(&ref, 0);
}

// Counts the elements that have an occurrence behind them. With 3 elements, 5 occurrences and
// first_shown 4, rest is 2, so the third element is left alone. An empty store gives 0 and the
// save and show loops do nothing.
int shown_count(const ScrollArray* array) {
    const int rest = array->occurrences - array->first_shown + 1;
    return rest < array->field->element_count ? rest : array->field->element_count;
}

}  // namespace

int scrl_ring_set_occurrences(ScrollArray* array, int k) {
    if (array == nullptr) return -1;
    // The count is compared rather than the result tested, because a resize that falls short
    // returns -1 and may still have changed the count.
    const int before = array->occurrences;
    const int result = scrl_store_resize(array, k);
    if (array->occurrences != before) fld_scroll_indicators_mark(array->field->elements);
    return result;
}

int scrl_ring_max_used(ScrollArray* array) { return scrl_array_last_used(array); }

void scrl_ring_save(ScrollArray* array) {
    if (array == nullptr) return;
    for (int i = 0; i < shown_count(array); ++i) element_save(&array->field->elements[i], array->first_shown + i);
}

void scrl_ring_show(ScrollArray* array) {
    if (array == nullptr) return;
    for (int i = 0; i < shown_count(array); ++i) element_show(&array->field->elements[i], array->first_shown + i);
}

int scrl_field_position_set(ScreenRecord* screen, int n, int first, int shift) {
    ScrCurrentScope on(screen);
    FieldRecord* field = scr_field_of(scr_current(), n);
    const bool shifts = field != nullptr && (field->widget_flags & WIDGET_SHIFTING) != 0;
    if (field == nullptr || (field->scroll == nullptr && !shifts)) return -1;
    // The shift is applied before the scroll is attempted, so it stays set even when growing the
    // store fails below.
    if (shift >= 0 && shifts) fld_shift_offset_set(field, scr_element_of(scr_current(), n), shift);
    if (field->scroll == nullptr) return 0;
    ScrollArray* array = field->scroll;
    // The highest permitted first occurrence: maximum 10 with 4 elements gives 7, so a request for
    // 9 becomes 7. The lower bound is applied second, so 1 wins when the maximum is smaller than
    // the element count.
    const long long last = static_cast<long long>(array->maximum) - field->element_count + 1;
    if (first > last) first = static_cast<int>(last);
    if (first < 1) first = 1;
    const int needed = first + field->element_count - 1;
    if (array->occurrences < needed && scrl_ring_set_occurrences(array, needed) != 0) return -1;
    if (first == array->first_shown) return 0;
    // The order matters: the save pairs elements with occurrences through the old first_shown, the
    // show through the new one. Moving the window first would write the old rows over the
    // occurrences coming into view.
    scrl_ring_save(array);
    array->first_shown = first;
    scrl_ring_show(array);
    fld_scroll_indicators_mark(field->elements);
    return 0;
}

int scrl_position_set(int n, int first, int shift) { return scrl_field_position_set(nullptr, n, first, shift); }

int scrl_occ_insdel(ScrollArray* array, int position, int n) {
    if (array == nullptr || n == 0) return 0;
    scrl_ring_max_used(array);
    scrl_ring_save(array);
    // The delete takes a positive count. The elements are shown again even after a failure, since
    // some occurrences may already have moved.
    const int moved = n > 0 ? scrl_occ_insert(array, position, n) : scrl_occ_delete(array, position, -n);
    scrl_ring_show(array);
    if (moved > 0) fld_scroll_indicators_mark(array->field->elements);
    return moved;
}

int scrl_ring_clear(ScrollArray* array, int) {
    if (array == nullptr) return -1;
    FieldRecord* field = array->field;
    if (scrl_field_position_set(field->header.owner, field->elements[0].field_number, 1, 0) != 0) return -1;
    // Shrinking the store to the element count is what drops the occurrences beyond the elements.
    if (array->occurrences != field->element_count && scrl_ring_set_occurrences(array, field->element_count) != 0)
        return -1;
    // Zero with the valid flag off makes the next query scan down from the occurrence count.
    array->flags &= static_cast<uint8_t>(~SCRL_LAST_USED_VALID);
    array->last_used = 0;
    fld_scroll_indicators_mark(field->elements);
    return 0;
}
