// Occurrences and arrays; see occur.h.
#include "screens/occur.h"

#include <climits>
#include <cstring>

#include "interaction/cursormove.h"
#include "interaction/inputloop.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/namedvalue.h"
#include "screens/screenrec.h"
#include "sm_field.h"

namespace {


// Counts the occurrences of an item, finds how many hold data, and clears, inserts or deletes
// them. The reference's kind decides who does the work: plain fields are handled here element by
// element, while scrolling arrays, groups, Zel variables and properties go through the hooks of
// fld_item_hooks, with a fallback where a hook is null. The exported functions resolve a name or
// field number to a reference and pass it to the same internal functions. Insertion and deletion
// share one path, a deletion being a negative count.
FieldRecord* occur_field_of(const ItemRef* ref) {
    if (!ref_is_field_kind(ref) || ref->object == nullptr) return nullptr;
    return static_cast<const ElementRecord*>(ref->object)->field;
}

// Occurrences of a plain field holding data: the last element that is not empty.
int plain_num_occurs(const FieldRecord* field) {
    NullEdit null_edit{};
    bool has_null = fld_widget_null_edit(field, &null_edit);
    int length = fld_value_length(field);
    // Searching from the end means that gaps count: the texts "a", blank, "c", blank give 3.
    for (int i = field->element_count; i >= 1; --i) {
        const ElementRecord& e = field->elements[i - 1];
        if (!fld_text_is_empty(has_null ? &null_edit : nullptr, e.text, length, e.edit, e.protect)) return i;
    }
    return 0;
}

int variable_num_occurs(void* object) {
    if (FldVarHeader* header = fld_named_value_header(object); header != nullptr) {
        // Only the first byte of each occurrence is tested, so an occurrence starting with a null
        // counts as empty whatever follows it.
        for (int k = header->occurrences; k >= 1; --k)
            if (header->data[static_cast<size_t>(k - 1) * static_cast<size_t>(header->size)] != '\0') return k;
        return 0;
    }
    const FldItemHooks& hooks = fld_item_hooks();
    return hooks.zel_var_num_occurs != nullptr ? hooks.zel_var_num_occurs(object) : -1;
}

// Puts a text (blanks when null) into one element of a plain field; the
// SELECTED flag is set as asked.
void put_plain(FieldRecord* field, int occurrence, const char* text, bool selected) {
    ItemRef ref{};
    // Without a reference the element keeps both its text and its flag.
    if (fld_ref_for_widget_occ(&ref, field, occurrence, REF_WRITE) == nullptr) return;
    char blanks[REF_VALUE_MAX + 1];
    if (text == nullptr) {
        // Blanks fill the full length of the reference, so that nothing of the old text remains.
        std::memset(blanks, ' ', ref.length);
        blanks[ref.length] = '\0';
        text = blanks;
    }
    // The flag is toggled and stored only when it differs, which makes the exclusive or set or
    // clear it as asked.
    if (((ref.protect & PROT_SELECTED) != 0) != selected) {
        ref.protect ^= PROT_SELECTED;
        fld_ref_store(&ref, 0);
    }
    fld_ref_put_text(&ref, text, 0);
    fld_ref_free(&ref, 0);
}

// Properties of the sort arrow of a grid column, which a cleared array hides
// unless the application keeps it.
constexpr int kPropKeepSortArrow = 535;
constexpr int kPropColumnArrowHidden = 145;
constexpr int kOccurInternalRegistry = 2;

void sort_arrow_hide(FieldRecord* field) {
    if (pr_app_int_get(kPropKeepSortArrow) != 0) return;
    const ObjectId id = pr_id_of(kOccurInternalRegistry, OBJ_KIND_WIDGET, field);
    if (id <= 0) return;
    // The caller's last error is put back afterwards, so a failure to set this property does not
    // show up as the error of the clear.
    const int saved = pr_last_error();
    pr_set_int(kOccurInternalRegistry, id, 0, kPropColumnArrowHidden, 0, 1);
    pr_last_error_set(saved);
}

// Blanks the elements of a field whose protection shares no bit with mask.
void blank_elements(FieldRecord* field, int mask) {
    if (auto* shift = reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT)); shift != nullptr) {
        // A shifted field returns to its starting view. Right-justified, with 30 characters behind
        // 10 columns, the offset becomes 20 so that the end of the text shows; otherwise it
        // becomes 0.
        bool right = field->element_count > 0 && (field->elements[0].protect & PROT_RTJUST) != 0;
        int room = shift->length - field->length;
        shift->offset = static_cast<uint8_t>(right && room > 0 ? room : 0);
    }
    for (int i = 0; i < field->element_count; ++i) {
        ElementRecord& e = field->elements[i];
        int protection = (e.protect & PROT_OPROTECT) ? (e.state & PROT_ALL) : (e.protect & PROT_ALL);
        if (field->widget_flags & WIDGET_HIDDEN) protection |= PROT_TPROTECT;
        // A mask of 0 never matches, so every element is blanked; the synchronized arrays are
        // cleared with PROT_CPROTECT and keep their protected elements.
        if (protection & mask) continue;
        e.protect &= static_cast<uint8_t>(~PROT_SELECTED);
        ItemRef ref{};
        if (fld_ref_for_element(&ref, &e, 0, REF_WRITE) != nullptr) {
            char blanks[REF_VALUE_MAX + 1];
            std::memset(blanks, ' ', ref.length);
            blanks[ref.length] = '\0';
            fld_ref_put_text(&ref, blanks, 0);
            fld_ref_free(&ref, 0);
        }
        // Done even when no reference could be had for the text.
        e.occurrence_attribute = 0;
        fld_elem_invalidate(&e);
    }
    sort_arrow_hide(field);
}

// A fixed answer for one element, which fld_elem_occurrence gives instead of working the
// occurrence out from the scroll position.
struct HeldOccurrence {
    const ElementRecord* element = nullptr;
    int occurrence = 0;
};
// Only one element can be held at a time. Its pointer is compared and never followed, and the
// default null matches nothing because a null element is turned away first.
HeldOccurrence g_held;

}  // namespace

// A hold lasts until the next call replaces it; a null element releases it.
void fld_elem_occurrence_hold(const ElementRecord* element, int occurrence) {
    g_held = element != nullptr ? HeldOccurrence{element, occurrence} : HeldOccurrence{};
}

int fld_elem_occurrence(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    // The hold comes before the scroll position is looked at, so it also applies to fields without
    // a scroll store.
    if (element == g_held.element) return g_held.occurrence;
    int index = fld_elem_index(element);
    const FieldRecord* field = element->field;
    if (!fld_has_scroll_store(field)) return index;
    // With occurrence 5 shown first, the third element shows 5 + 3 - 1 = 7.
    int occurrence = fld_first_shown_occurrence(field) + index - 1;
    int maximum = fld_max_occurrences(field);
    // Wraps round past the end: with a maximum of 10 and occurrence 9 shown first, the fourth
    // element gives 12, which becomes 2.
    if (maximum > 0 && occurrence > maximum) occurrence -= maximum;
    return occurrence;
}

int fld_ref_max_occur(const ItemRef* ref) {
    // A null reference gives 0 here, whereas fld_ref_num_occurs answers -1 for it.
    if (ref == nullptr) return 0;
    const FldItemHooks& hooks = fld_item_hooks();
    switch (ref_kind(ref->kind)) {
        case REF_ELEMENT:
        case REF_SHOWN_OCC:
        case REF_STORED_OCC: {
            const FieldRecord* field = occur_field_of(ref);
            if (field == nullptr) return -1;
            // A field without a scroll store can hold no more than its elements on the screen.
            return fld_has_scroll_store(field) ? fld_max_occurrences(field) : field->element_count;
        }
        case REF_GROUP:
            return hooks.group_max_occur != nullptr ? hooks.group_max_occur(static_cast<GroupRecord*>(ref->object))
                                                    : -1;
        case REF_VARIABLE: {
            if (FldVarHeader* header = fld_named_value_header(ref->object); header != nullptr)
                return header->occurrences;
            return hooks.zel_var_max_occur != nullptr ? hooks.zel_var_max_occur(ref->object) : -1;
        }
        case REF_CONSTANT: return 1;
        case REF_PROPERTY:
            // Without the hook a property counts as a single item.
            return hooks.prop_item_count != nullptr ? hooks.prop_item_count(ref->object_id, ref->property_id) : 1;
        default: return -1;
    }
}

int fld_ref_num_occurs(const ItemRef* ref) {
    if (ref == nullptr) return -1;
    const FldItemHooks& hooks = fld_item_hooks();
    if ((ref->flags & REF_LDB_LINKED) && hooks.ldb_link_num_occurs != nullptr) {
        int n = hooks.ldb_link_num_occurs(const_cast<ItemRef*>(ref));
        // A negative answer from the link hook falls through to the count by kind.
        if (n >= 0) return n;
    }
    // Tested after the link, so a private reference that is linked can still get a count from the
    // hook.
    if (ref->kind & REF_PRIVATE) return -1;
    switch (ref_kind(ref->kind)) {
        case REF_ELEMENT: {
            const FieldRecord* field = occur_field_of(ref);
            return field != nullptr ? plain_num_occurs(field) : -1;
        }
        case REF_SHOWN_OCC:
        case REF_STORED_OCC: {
            FieldRecord* field = occur_field_of(ref);
            if (field == nullptr) return -1;
            // Without the hook only the elements on the screen can be examined, not the
            // occurrences scrolled out of view.
            return hooks.scroll_num_occurs != nullptr ? hooks.scroll_num_occurs(field) : plain_num_occurs(field);
        }
        case REF_GROUP:
            return hooks.group_num_occurs != nullptr ? hooks.group_num_occurs(static_cast<GroupRecord*>(ref->object))
                                                     : -1;
        case REF_VARIABLE: return variable_num_occurs(ref->object);
        case REF_CONSTANT: return ref->data != nullptr && ref->data[0] != '\0' ? 1 : 0;
        case REF_PROPERTY:
            return hooks.prop_items_in_use != nullptr ? hooks.prop_items_in_use(ref->object_id, ref->property_id) : 1;
        default: return -1;
    }
}

// For fields this is the number of elements on the screen, not the capacity: a scrolling array
// with 5 elements and 100 occurrences gives 5, and fld_ref_max_occur gives 100. Other kinds have
// no such difference and share that function's answer, including 0 for a null reference.
int fld_ref_size_of_array(const ItemRef* ref) {
    if (const FieldRecord* field = ref != nullptr ? occur_field_of(ref) : nullptr; field != nullptr)
        return field->element_count;
    return fld_ref_max_occur(ref);
}

int fld_array_clear(FieldRecord* field, int only_this_array) {
    if (field == nullptr || field->elements == nullptr) return -1;
    ScreenRecord* screen = field->header.owner;
    // The current element and the first shown occurrence are noted before anything is cleared,
    // because the scroll hook and the repositioning below may change both.
    ElementRecord* current = screen != nullptr ? screen->current_element : nullptr;
    ScrollArray* array = field->scroll;
    const int remembered = array != nullptr ? array->first_shown : 0;
    if (fld_has_scroll_store(field)) {
        const FldItemHooks& hooks = fld_item_hooks();
        // A refusal by the store ends the clear before any element on the screen is blanked.
        if (hooks.scroll_clear != nullptr && hooks.scroll_clear(field, only_this_array | 4) != 0) return -2;
    }
    // For a field with INPUT_WRAP the blanking, the synchronized arrays and the scrolling back are
    // all skipped; only the current element is still restored.
    if (!(field->elements[0].input & INPUT_WRAP)) {
        blank_elements(field, 0);
        // Read again, so that a scroll array changed by the clear is not used through the earlier
        // pointer.
        array = field->scroll;
        // The walk starts at the neighbour and stops on coming back to this array, which is
        // already blank. An array outside any ring has no neighbour, and the loop does nothing.
        if (array != nullptr && only_this_array == 0) {
            // The arrays scrolling in step show blanks too, but for what the
            // user may not clear.
            for (ScrollArray* a = array->ring_next; a != nullptr && a != array; a = a->ring_next)
                blank_elements(a->field, PROT_CPROTECT);
        }
        // Back to the occurrence shown before when data is left down to there.
        if (array != nullptr && array->first_shown != remembered &&
            remembered + field->element_count - 1 <= scrl_array_last_used(array)) {
            // Reached only when the data still fills the earlier view: with occurrence 6 shown
            // first and 5 elements, the last used occurrence must be at least 10.
            scrl_field_position_set(screen, field->elements[0].field_number, remembered, -1);
        }
    }
    // Scrolling back may have carried the cursor onto another element: it
    // goes back to the element it was on, and that element stays entered.
    if (screen != nullptr && screen->current_element != current) {
        ElementRecord* moved_to = screen->current_element;
        InpEntered entered = inp_entered(screen);
        if (moved_to != nullptr && current != nullptr && entered.field == moved_to->field_number)
            entered.field = current->field_number;
        nav_current_field_set(screen, current);
    }
    return 0;
}

int fld_ref_clear(ItemRef* ref, int only_this_array) {
    if (ref == nullptr) return -1;
    ScreenRecord* screen = fld_ref_screen(ref);
    if (ref_is_field_kind(ref) || ref_kind(ref->kind) == REF_GROUP) {
        // Checked before the linked data is touched, so a read-only screen refuses the clear as a
        // whole.
        if (screen != nullptr && (screen->flags & SCR_READ_ONLY)) return -1;
    }
    const FldItemHooks& hooks = fld_item_hooks();
    // The link is cleared in addition to the item; the switch below still runs.
    if ((ref->flags & REF_LDB_LINKED) && hooks.ldb_link_clear != nullptr) hooks.ldb_link_clear(ref, only_this_array);
    switch (ref_kind(ref->kind)) {
        case REF_ELEMENT:
        case REF_SHOWN_OCC:
        case REF_STORED_OCC: return fld_array_clear(occur_field_of(ref), only_this_array);
        case REF_GROUP:
            if (hooks.group_clear != nullptr) hooks.group_clear(static_cast<GroupRecord*>(ref->object));
            return 0;
        case REF_VARIABLE: {
            if (FldVarHeader* header = fld_named_value_header(ref->object); header != nullptr) {
                // Zero bytes make every occurrence start with a null, which variable_num_occurs
                // counts as empty.
                std::memset(header->data, 0,
                            static_cast<size_t>(header->occurrences) * static_cast<size_t>(header->size));
            } else if (hooks.zel_var_clear != nullptr) {
                hooks.zel_var_clear(ref->object);
            }
            return 0;
        }
        case REF_PROPERTY: {
            if (hooks.prop_set == nullptr) return 0;
            int in_use = hooks.prop_items_in_use != nullptr ? hooks.prop_items_in_use(ref->object_id, ref->property_id)
                                                            : 1;
            // Goes from the last item to the first, so the numbers still to come stay right even
            // if emptying an item removes it.
            for (int k = in_use; k >= 1; --k) hooks.prop_set(1, ref->object_id, ref->item, ref->property_id, k, "");
            return 0;
        }
        default: return 0;
    }
}

namespace {

// Inserts k blank occurrences before p, or deletes -k occurrences from p on when k is negative.
// Returns how many were inserted or deleted as a positive number, 0 when there was nothing to do,
// or -1 for a bad field or position.
int array_ioccur(FieldRecord* field, int p, int k) {
    if (field == nullptr || field->elements == nullptr || p < 1) return -1;
    int m = fld_has_scroll_store(field) ? fld_max_occurrences(field) : field->element_count;
    if (p > m) return -1;
    if (k <= 0) {
        // At most the occurrences from p to the end can go: with m = 10 and p = 8, a request for
        // -5 becomes -3.
        if (k < -(m - p + 1)) k = -(m - p + 1);
    } else {
        // A single occurrence has no room for another, so an insertion does nothing.
        if (m == 1) return 0;
        // With m = 10 and p = 8 at most 2 can be inserted; at p = m this leaves 0.
        if (k > m - p) k = m - p;
    }
    if (k == 0) return 0;
    // The store gets the count already limited and does the whole move itself.
    if (fld_has_scroll_store(field)) {
        const FldItemHooks& hooks = fld_item_hooks();
        return hooks.scroll_ioccur != nullptr ? hooks.scroll_ioccur(field, p, k) : -1;
    }
    int n = plain_num_occurs(field);
    int magnitude = k < 0 ? -k : k;
    // Everything from p on is already blank, so the request counts as done without touching an
    // element.
    if (n < p) return magnitude;
    // Data is never pushed off the end: with 10 elements and 9 in use, only 1 can be inserted.
    // When all are in use k becomes 0, the code below leaves the texts as they are, and the result
    // is 0.
    if (k > 0 && k > field->element_count - n) k = field->element_count - n;
    ElementRecord* first = &field->elements[0];
    // Announces the move before the first element changes; the call with zeros after the loops
    // closes it.
    if (tm_request_hook != nullptr) tm_request_hook(TM_REQ_OCCURRENCES_MOVE, k, first->field_number, p, first);
    // Carries the text and the SELECTED flag together. The text is copied to a local buffer first,
    // which also gives it the terminating null that put_plain's callee is handed.
    auto copy = [field](int from, int to) {
        const ElementRecord& source = field->elements[from - 1];
        char text[REF_VALUE_MAX + 1];
        int length = fld_value_length(field);
        std::memcpy(text, source.text, static_cast<size_t>(length));
        text[length] = '\0';
        put_plain(field, to, text, (source.protect & PROT_SELECTED) != 0);
    };
    if (k > 0) {
        // Runs from the last occurrence down, so each one is read before it is overwritten. With n
        // = 4, p = 2 and k = 2 the moves are 4 to 6, 3 to 5 and 2 to 4, and then 2 and 3 are
        // blanked.
        for (int q = n; q >= p; --q) copy(q, q + k);
        for (int q = p; q < p + k; ++q) put_plain(field, q, nullptr, false);
    } else {
        int d = -k;
        // The last element affected: the last one in use, or the last one deleted if that lies
        // further on. The limit on k above keeps it within the field.
        int bound = n > p + d - 1 ? n : p + d - 1;
        // Runs upward for the same reason as the insertion runs down. With n = 5, p = 2 and d = 2
        // the moves are 4 to 2 and 5 to 3, and then 4 and 5 are blanked.
        for (int q = p + d; q <= bound; ++q) copy(q, q - d);
        for (int q = bound - d + 1; q <= bound; ++q) put_plain(field, q, nullptr, false);
    }
    if (tm_request_hook != nullptr) tm_request_hook(TM_REQ_OCCURRENCES_MOVE, 0, 0, 0, first);
    return k < 0 ? -k : k;
}

}  // namespace

int fld_array_ioccur(FieldRecord* field, int p, int k) {
    // The result has lost its sign, so the direction for the group's selections is taken from k
    // again. A failure or an empty move leaves the selections alone.
    const int moved = array_ioccur(field, p, k);
    // A scrolling array's store moves the selections of every array of its ring.
    if (moved > 0 && !fld_has_scroll_store(field) && fld_item_hooks().group_occurrences_shift != nullptr)
        fld_item_hooks().group_occurrences_shift(field, p, k > 0 ? moved : -moved);
    return moved;
}

// Goes through a reference to the whole widget, so that linked and scrolling fields are counted by
// their hooks. A widget that yields no reference gives -1.
int fld_widget_num_occurs(FieldRecord* field) {
    ItemRef ref{};
    if (fld_ref_for_widget_occ(&ref, field, 1, REF_WHOLE) == nullptr) return -1;
    int n = fld_ref_num_occurs(&ref);
    fld_ref_free(&ref, 0);
    return n;
}

int fld_num_occurs_on_screen(ScreenRecord* screen, const char* name) {
    ItemRef ref{};
    // The name is looked up on the given screen; one that cannot be resolved gives -1, which
    // differs from 0 for an item without data.
    if (fld_ref_resolve_on_screen(&ref, screen, name, 0, 0, 0, REF_WHOLE) == nullptr) return -1;
    int n = fld_ref_num_occurs(&ref);
    fld_ref_free(&ref, 0);
    return n;
}

// ---- Exported forms ----------------------------------------------------------------

namespace {

// A null name selects by field number. An item that cannot be resolved gives 0 here and in
// max_occur, but -1 in the functions that follow.
int size_of(const char* name, int field) {
    ResolvedRef r(name, field, 0, 0, REF_WHOLE);
    return r.item == nullptr ? 0 : fld_ref_size_of_array(r.item);
}
int max_occur(const char* name, int field) {
    ResolvedRef r(name, field, 0, 0, REF_WHOLE);
    return r.item == nullptr ? 0 : fld_ref_max_occur(r.item);
}
int num_occurs(const char* name, int field) {
    ResolvedRef r(name, field, 0, 0, REF_WHOLE);
    return r.item == nullptr ? -1 : fld_ref_num_occurs(r.item);
}
int clear_array(const char* name, int field, int only) {
    ResolvedRef r(name, field, 0, 0, REF_WHOLE);
    return r.item == nullptr ? -1 : fld_ref_clear(r.item, only);
}
int ioccur(const char* name, int field, int occurrence, int count) {
    ResolvedRef r(name, field, 0, 0, REF_WHOLE);
    if (r.item == nullptr) return -1;
    FieldRecord* widget = occur_field_of(r.item);
    // Only fields can have occurrences inserted or deleted; groups, variables, constants and
    // properties give -1.
    if (widget == nullptr) return -1;
    return fld_array_ioccur(widget, occurrence, count);
}

}  // namespace

extern "C" int sm_size_of_array(int field_number) { return size_of(nullptr, field_number); }
// A null name must be stopped here and in the other named forms, because passed on it would mean
// field number 0.
extern "C" int sm_n_size_of_array(const char* name) { return name == nullptr ? 0 : size_of(name, 0); }
extern "C" int sm_max_occur(int field_number) { return max_occur(nullptr, field_number); }
extern "C" int sm_n_max_occur(const char* name) { return name == nullptr ? 0 : max_occur(name, 0); }
extern "C" int sm_num_occurs(int field_number) { return num_occurs(nullptr, field_number); }
extern "C" int sm_n_num_occurs(const char* name) { return name == nullptr ? -1 : num_occurs(name, 0); }
// Also blanks the arrays that scroll in step with this one, whereas sm_1clear_array leaves them
// alone.
extern "C" int sm_clear_array(int field_number) { return clear_array(nullptr, field_number, CLEAR_WITH_SYNCED); }
extern "C" int sm_n_clear_array(const char* name) {
    return name == nullptr ? -1 : clear_array(name, 0, CLEAR_WITH_SYNCED);
}
extern "C" int sm_1clear_array(int field_number) { return clear_array(nullptr, field_number, CLEAR_ONLY_THIS); }
extern "C" int sm_n_1clear_array(const char* name) {
    return name == nullptr ? -1 : clear_array(name, 0, CLEAR_ONLY_THIS);
}
extern "C" int sm_o_ioccur(int field_number, int occurrence, int count) {
    return ioccur(nullptr, field_number, occurrence, count);
}
extern "C" int sm_i_ioccur(const char* name, int occurrence, int count) {
    return name == nullptr ? -1 : ioccur(name, 0, occurrence, count);
}
extern "C" int sm_o_doccur(int field_number, int occurrence, int count) {
    // Deleting 3 is inserting -3. INT_MIN has no positive counterpart in an int, so INT_MAX stands
    // in for it and is then limited like any insertion.
    return ioccur(nullptr, field_number, occurrence, count == INT_MIN ? INT_MAX : -count);
}
extern "C" int sm_i_doccur(const char* name, int occurrence, int count) {
    return name == nullptr ? -1 : ioccur(name, 0, occurrence, count == INT_MIN ? INT_MAX : -count);
}
