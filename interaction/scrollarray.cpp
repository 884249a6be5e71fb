// Scrolling arrays: the array record, choosing and starting its method, and
// the operations that move occurrences between items and stores.
#include "interaction/scrollarray.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "interaction/scrlpos.h"
#include "interaction/scrollstore.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "interaction/wordwrap.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/occprops.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"
#include "sm_date.h"
#include "sm_field.h"
#include "sm_install.h"
#include "zel/ufncall.h"

namespace {

// Control-hook operations told of store changes.
constexpr int CTL_STORE_RESIZE = 1794;     // (count, first element) before a resize
constexpr int CTL_OCCURRENCES_MOVE = 1796; // (count, item); negative for a delete

// Transaction-manager requests.
constexpr int TM_REQ_OCCURRENCES_DROP = 3;  // (count dropped, field number, new size)
constexpr int TM_REQ_ASK = 7;               // (value, field number, 0, element): a question
constexpr int TM_ASK_WHOLE_RING = 288;      // whether every array of a ring takes part

// Set while scrl_store_resize runs. A hook or a method that asks for another resize meanwhile gets
// -1, so the counts are not changed underneath the outer call.
bool g_resizing = false;

ElementRecord* scrollarray_first_element(const ScrollArray* array) {
    return array != nullptr && array->field != nullptr ? array->field->elements : nullptr;
}

int scrollarray_first_field_number(const ScrollArray* array) {
    const ElementRecord* e = scrollarray_first_element(array);
    return e != nullptr ? e->field_number : 0;
}

ScrollArray* scrollarray_array_of(const ItemRef* item) {
    if (item == nullptr || item->object == nullptr) return nullptr;
    const int kind = ref_kind(item->kind);
    // Items of other kinds may carry an object that is not an element, so the cast below depends
    // on this test. A field that does not scroll also gives null here.
    if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC && kind != REF_STORED_OCC) return nullptr;
    const auto* element = static_cast<const ElementRecord*>(item->object);
    return element->field != nullptr ? element->field->scroll : nullptr;
}

long scrollarray_tm_request(int request, long a, long b, long c, void* pointer) {
    // Without a hook the answer is 0, which insert and delete read as "not the whole ring".
    return tm_request_hook != nullptr ? tm_request_hook(request, a, b, c, pointer) : 0;
}

// The state byte of a request from an item's flag bytes, and back.
template <typename Flags>
uint8_t state_of(const Flags* item) {
    // The masks pick bits from three different bytes into one, so they must not overlap. A bit
    // added to one of them has to be added in state_to as well, or it is lost on the way back.
    return static_cast<uint8_t>((item->edit & (SCRL_STATE_VALIDED | SCRL_STATE_MDT)) |
                                (item->protect & (SCRL_STATE_SELECTED | SCRL_STATE_OPROTECT)) |
                                (item->state & SCRL_STATE_PROTECTION));
}

template <typename Flags>
void state_to(Flags* item, uint8_t state) {
    constexpr uint8_t kEditBits = SCRL_STATE_VALIDED | SCRL_STATE_MDT;
    constexpr uint8_t kProtectBits = SCRL_STATE_SELECTED | SCRL_STATE_OPROTECT;
    // Bits outside the masks keep the values the item had, so a fetch changes only what the store
    // keeps for an occurrence.
    item->edit = static_cast<uint8_t>((item->edit & ~kEditBits) | (state & kEditBits));
    item->protect = static_cast<uint8_t>((item->protect & ~kProtectBits) | (state & kProtectBits));
    item->state = static_cast<uint8_t>((item->state & ~SCRL_STATE_PROTECTION) | (state & SCRL_STATE_PROTECTION));
}

// Calls the array's method with a request filled for the item (or none).
int call_method(ScrollArray* array, ScrollRequest* request, int operation) {
    if (array->method == nullptr) return -1;
    return array->method(request, operation);
}

// An item made for the array's default value in a buffer of its own (no heap
// buffer per default made: a store growing one occurrence at a time makes one
// for each), released with the object.
struct DefaultItem {
    ItemRef ref{};
    char buffer[REF_VALUE_MAX + 1];
    DefaultItem() = default;
    // The buffer is marked as lent in the item, which sets it apart from a heap buffer the item
    // owns. A failed fetch can drop the lent pointer and a later one allocate, and this call
    // releases that buffer.
    ~DefaultItem() { fld_ref_free(&ref, 0); }
    // ref.data points into this object's own buffer, so a copy would point into the original and
    // dangle once that is gone.
    DefaultItem(const DefaultItem&) = delete;
    DefaultItem& operator=(const DefaultItem&) = delete;
};

// Copies text right-aligned or left-aligned into out of length bytes, cut to length.
void scrollarray_place_text(char* out, int length, const char* text, bool right) {
    // Writes no terminator and leaves the other bytes as they were, so out must be blanked first.
    // "abc" right-aligned in 8 bytes starts at offset 5; text longer than the field loses its tail
    // under either alignment.
    int n = static_cast<int>(std::strlen(text));
    if (n > length) n = length;
    std::memcpy(out + (right ? length - n : 0), text, static_cast<size_t>(n));
}

ScrollMethod method_of(sm_ifunc function) {
    // The casts change only the pointer's type. The installed function must really have the
    // ScrollMethod signature, as calling it through another type is undefined.
    return reinterpret_cast<ScrollMethod>(reinterpret_cast<void (*)()>(function));
}

ScrollMethod installed_default_method() {
    ScrollMethod installed = scrl_method_installed();
    return installed != nullptr ? installed : sm_mbscroll;
}

void release_screen_arrays(ScreenRecord* screen) { scrl_screen_arrays_destroy(screen); }

// The selected range of each array's group membership follows the occurrences
// that moved in it. A selection is read from the elements for the occurrences
// on screen, so the ring is shown from the stores first.
struct RangeShift {
    FieldRecord* field;
    // Positive after an insert, negative after a delete.
    int moved;
};

void selected_ranges_shift(const std::vector<RangeShift>& shifts, int p) {
    for (const RangeShift& shift : shifts) grp_selected_range_shift(shift.field, p, shift.moved);
}

}  // namespace

// ---- Making and ending arrays -----------------------------------------------------

ScrollMethod scrl_method_installed() {
    int count = -1;
    InstalledFunction* hook = sm_install(IK_DEFAULT_SCROLL, nullptr, &count);
    // Taken only when exactly one function is reported; otherwise the caller falls back to
    // sm_mbscroll.
    if (hook != nullptr && count == 1 && hook->function != nullptr) return method_of(hook->function);
    return nullptr;
}

ScrollArray* fld_scrolling_new(FieldRecord* field, int maximum, int flags, int step) {
    if (field == nullptr || field->elements == nullptr || field->element_count == 0) return nullptr;
    // Done for each new array; repeating it writes the same pointers again.
    scrl_hooks_install();
    // A field has one array at a time. The old one is ended first so that its method frees its
    // store and it leaves its ring.
    if (field->scroll != nullptr) scrl_array_destroy(field->scroll);
    auto* array = reinterpret_cast<ScrollArray*>(ext_new(EXT_SCROLL, sizeof(ScrollArray)));
    if (array == nullptr) return nullptr;
    // Until the record is attached to the field it belongs to this function, so a failure here has
    // to free it.
    if (ext_attach_widget(field, &array->ext) == nullptr) {
        sm_ffree(array);
        return nullptr;
    }
    field->scroll = array;
    // A ring is closed even with one member. The do-while loops of insert and delete end on coming
    // back to their starting array and do not test for null.
    array->ring_next = array;
    array->first_shown = 1;
    array->field = field;
    array->maximum = maximum > 0 ? maximum : SCRL_UNLIMITED;
    // The first element's flag bytes, in the order edit, input, protect, state, are the pattern
    // for occurrences that do not exist yet. occ_default reads them by these indexes, and
    // PROT_CPROTECT in byte 2 decides whether the array joins a neighbour's insert or delete.
    const ElementRecord& first = field->elements[0];
    array->default_flags[0] = first.edit;
    array->default_flags[1] = first.input;
    array->default_flags[2] = first.protect;
    array->default_flags[3] = first.state;
    // The valid bit is held back from the caller's flags, since no last-used value has been worked
    // out for this array.
    array->flags = static_cast<uint8_t>(flags & ~SCRL_LAST_USED_VALID);
    if (step > 0) {
        array->step = static_cast<uint8_t>(step > 255 ? 255 : step);
    } else {
        // One less than a page, so that a row stays in view across a page scroll: 5 elements give
        // a step of 4. A single element still moves by 1.
        array->step = static_cast<uint8_t>(field->element_count > 1 ? field->element_count - 1 : 1);
    }
    array->thumb = 255;
    ScrCurrentScope on(field->header.owner);
    // The array is returned whatever this answers. If the method refuses to start, array->method
    // is null and later fetches and stores return -1.
    scrl_method_attach(array);
    return array;
}

void scrl_array_destroy(ScrollArray* array) {
    if (array == nullptr) return;
    // The method is asked to free only when it has handed out a handle. This comes first because
    // the request is filled from the record that is released below.
    if (array->method != nullptr && array->handle != nullptr) {
        ScrollRequest request{};
        scrl_request_fill(&request, array, nullptr);
        array->method(&request, SCRL_OP_FREE);
        array->handle = nullptr;
    }
    FieldRecord* field = array->field;
    if (field != nullptr) {
        sync_group_remove(field);
    } else {
        // Leave the ring: the array before it points past it.
        for (ScrollArray* a = array->ring_next; a != nullptr && a != array; a = a->ring_next) {
            // In a ring A, B, C, ending B walks from C to A, finds that A points at B, and makes A
            // point at C.
            if (a->ring_next == array) {
                a->ring_next = array->ring_next;
                break;
            }
        }
        array->sync_group = nullptr;
    }
    if (field != nullptr) {
        // Cleared before the extension goes, so that nothing reached through the field finds the
        // dying array.
        field->scroll = nullptr;
        ext_detach_widget(field, EXT_SCROLL, 1);
    } else {
        sm_ffree(array);
    }
}

void scrl_screen_arrays_destroy(ScreenRecord* screen) {
    if (screen == nullptr || screen->elements == nullptr) return;
    for (int slot = 0; slot < screen->element_count; ++slot) {
        ElementRecord* e = screen->elements[slot];
        // Every element of a field has a slot of its own. Acting only on the field's first element
        // means each array is destroyed once, and the later slots no longer see it.
        if (e == nullptr || e->field == nullptr || e != e->field->elements) continue;
        if (e->field->scroll != nullptr) scrl_array_destroy(e->field->scroll);
    }
}

int scrl_method_attach(ScrollArray* array) {
    if (array == nullptr || array->field == nullptr) return -1;
    FieldRecord* field = array->field;
    // Cleared first, so that a name that is missing or not found leaves null and the default
    // method is chosen below.
    array->method = nullptr;
    char name[256];
    if (edit_text(field->header.ext, ED_ALTSC_CPROG, name, sizeof name) > 0) {
        InstalledFunction* entry = ufn_lookup(IK_SCROLL_METHODS, name);
        if (entry != nullptr && entry->state == 0 && entry->function != nullptr) array->method = method_of(entry->function);
    }
    // Wrapping fields are started elsewhere. This comes after the lookup, so ww_attach already
    // finds a method named for the field in array->method.
    if ((field->elements[0].input & INPUT_WRAP) != 0) return ww_attach(array);
    if (array->method == nullptr) array->method = installed_default_method();
    ScrollRequest request{};
    scrl_request_fill(&request, array, nullptr);
    // The request was filled without an item, which leaves its length at zero, so the width of an
    // occurrence is set here.
    request.length = static_cast<uint8_t>(fld_display_length(field));
    // On refusal the method is cleared, because later calls take a non-null method to be one that
    // has started.
    if (array->method(&request, SCRL_OP_INIT) != 0) {
        array->method = nullptr;
        return -1;
    }
    array->handle = request.handle;
    // The 1 is only a lower limit: scrl_store_resize raises it to the element count, so a field
    // with 5 elements starts with 5 occurrences. The handle has to be in place before this call.
    return scrl_store_resize(array, 1);
}

int scrl_method_reattach(FieldRecord* field) {
    if (field == nullptr || field->scroll == nullptr) return -1;
    ScrollArray* array = field->scroll;
    if (array->method != nullptr) {
        ScrollRequest request{};
        scrl_request_fill(&request, array, nullptr);
        // The old method frees its store before the handle is cleared, since the request carries
        // that handle.
        array->method(&request, SCRL_OP_FREE);
    }
    array->handle = nullptr;
    // A count of 0 describes the store just freed. It also keeps the control hook from being told
    // of a resize when the attach below sizes the new store.
    array->occurrences = 0;
    array->flags &= static_cast<uint8_t>(~SCRL_LAST_USED_VALID);
    array->last_used = 0;
    const ElementRecord& first = field->elements[0];
    // Taken again because the element's flags may have changed since the array was made.
    array->default_flags[0] = first.edit;
    array->default_flags[1] = first.input;
    array->default_flags[2] = first.protect;
    array->default_flags[3] = first.state;
    return scrl_method_attach(array);
}

// ---- Occurrences ----------------------------------------------------------------------

void scrl_request_fill(ScrollRequest* request, const ScrollArray* array, const ItemRef* item) {
    *request = ScrollRequest{};
    request->handle = array->handle;
    request->occurrences = array->occurrences;
    request->maximum = array->maximum;
    // While the cache is not valid, the whole count is passed as a bound that cannot be too low.
    // With 20 occurrences and an uncertain last-used value of 7, the method sees 20.
    request->last_used = (array->flags & SCRL_LAST_USED_VALID) ? array->last_used : array->occurrences;
    // Without an item these members stay zero from the reset above. With one, the request shares
    // the item's data pointer and copies no text.
    if (item != nullptr) {
        request->occurrence = item->occurrence;
        request->length = item->length;
        request->attribute = static_cast<int32_t>(item->attribute);
        request->state = state_of(item);
        request->data = item->data;
    }
}

int scrl_item_blank(ItemRef* item) {
    if (item == nullptr) return -1;
    // An item that owns its buffer reuses it, so the buffer must already hold length + 1 bytes. A
    // pointer the item does not own is replaced rather than blanked, which leaves another owner's
    // text untouched.
    if (!(item->flags & REF_OWNED) || item->data == nullptr) {
        auto* buffer = static_cast<char*>(sm_fmalloc(static_cast<size_t>(item->length) + 1));
        if (buffer == nullptr) return -1;
        item->data = buffer;
        item->flags |= REF_OWNED;
    }
    std::memset(item->data, ' ', item->length);
    item->data[item->length] = '\0';
    return 0;
}

namespace {

// As scrl_occ_default; with lent, the value is made in that buffer of
// REF_VALUE_MAX + 1 bytes rather than in one the item owns.
int occ_default(ItemRef* item, ScrollArray* array, char* lent) {
    // The item may still own a buffer from earlier use; resetting it without this would leak the
    // buffer. A new item must therefore be zeroed before it comes here.
    fld_ref_free(item, 0);
    *item = ItemRef{};
    FieldRecord* field = array->field;
    ElementRecord* first = field->elements;
    item->kind = REF_STORED_OCC;
    // Tying the item to the first element lets scrollarray_array_of find the array again from the
    // item alone.
    item->object = first;
    item->screen = field->header.owner;
    item->length = static_cast<uint8_t>(fld_display_length(field));
    // A new occurrence starts neither validated nor modified, whatever state the first element was
    // in when the defaults were taken. Selection and PROT_OPROTECT are dropped from the protect
    // byte in the same way.
    item->edit = static_cast<uint8_t>(array->default_flags[0] & ~(EDIT_VALIDED | EDIT_MDT));
    item->input = array->default_flags[1];
    item->protect = static_cast<uint8_t>(array->default_flags[2] & ~(PROT_SELECTED | PROT_OPROTECT));
    item->state = array->default_flags[3];
    if (lent != nullptr) {
        item->data = lent;
        item->flags |= REF_LENT;
        std::memset(item->data, ' ', item->length);
        item->data[item->length] = '\0';
    } else if (scrl_item_blank(item) != 0) {
        return -1;
    }
    const int length = item->length;
    const bool right = (first->protect & PROT_RTJUST) != 0;
    char datetime_edit[256];
    NullEdit null_edit{};
    const int char_edit = first->edit & EDIT_CHAR_MASK;
    // The order gives the date or time precedence over a null text, and that over copied
    // punctuation. A test of >= 0 lets an empty edit text count as present. If no time text can be
    // made, the value stays blank.
    if (edit_text(field->header.ext, ATTR_SDATETIME, datetime_edit, sizeof datetime_edit) >= 0) {
        if (const char* now = sm_sdtime(datetime_edit); now != nullptr)
            scrollarray_place_text(item->data, length, now, right);
    } else if (fld_widget_null_edit(field, &null_edit)) {
        scrollarray_place_text(item->data, length, fld_null_text_expand(field, length), right);
    } else if (char_edit == EDIT_N_DIGIT || char_edit == EDIT_N_ALPHA || char_edit == EDIT_N_ALPHNUM) {
        const int shown = fld_display_length(field);
        for (int i = 0; i < length && i < shown && first->text != nullptr && first->text[i] != '\0'; ++i) {
            // Punctuation keeps its column and all else stays blank: a first element showing
            // "12/34" yields a slash in the third of five positions. The cast is needed because
            // std::ispunct is undefined for negative char values.
            const char c = first->text[i];
            if (c != ' ' && std::ispunct(static_cast<unsigned char>(c))) item->data[i] = c;
        }
    }
    return 0;
}

int default_item(DefaultItem& item, ScrollArray* array) { return occ_default(&item.ref, array, item.buffer); }

// The control hook is told that occurrence n, which no element shows, was
// stored (element: the field's element the item was built on).
void tell_stored(ElementRecord* element, int n) {
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        // The notice lives on the stack, so a hook may use it only during the call.
        FldUpdateNotice notice{element, -1};
        hook(CTL_FIELD_UPDATE, n, &notice);
    }
}

// After a store of occurrence n: the last occurrence in use is n at least.
void last_used_raise(ScrollArray* array, int n) {
    // Equality counts too: storing blanks in the last used occurrence can lower the true value.
    // With last_used 7, storing occurrence 9 makes it 9 and uncertain, and the next query scans
    // down from there. Storing occurrence 5 changes nothing.
    if (array != nullptr && n >= array->last_used) {
        array->flags &= static_cast<uint8_t>(~SCRL_LAST_USED_VALID);
        array->last_used = n;
    }
}

}  // namespace

int scrl_occ_default(ItemRef* item, ScrollArray* array) { return occ_default(item, array, nullptr); }

int scrl_occ_fetch(ItemRef* item) {
    ScrollArray* array = scrollarray_array_of(item);
    if (array == nullptr) return -1;
    // The buffer is made only for an occurrence the store can hold. One out of range takes the
    // failure path below.
    if (item->occurrence >= 1 && item->occurrence <= array->occurrences &&
        (item->data != nullptr || scrl_item_blank(item) == 0)) {
        if (array->method == sm_mbscroll) {
            // The memory-based method's fetch, without a request record.
            int32_t attribute = static_cast<int32_t>(item->attribute);
            uint8_t state = state_of(item);
            if (scrl_mb_fetch(array->handle, item->occurrence, item->data, item->length, &attribute, &state) >= 0) {
                item->attribute = static_cast<uint32_t>(attribute);
                state_to(item, state);
                return 0;
            }
        } else {
            ScrollRequest request;
            scrl_request_fill(&request, array, item);
            if (call_method(array, &request, SCRL_OP_FETCH) >= 0) {
                item->attribute = static_cast<uint32_t>(request.attribute);
                // The method may answer with a pointer of its own instead of filling the buffer,
                // so the item takes over whatever the request holds.
                item->data = request.data;
                state_to(item, request.state);
                return 0;
            }
        }
    }
    // A failed fetch leaves the item without data, so callers must test for null. Clearing
    // REF_OWNED keeps a later fld_ref_free from releasing the buffer twice. A lent buffer is
    // merely let go, and the next fetch with this item allocates one.
    if (item->flags & REF_OWNED) {
        sm_ffree(item->data);
        item->flags &= static_cast<uint16_t>(~REF_OWNED);
    }
    item->data = nullptr;
    return -1;
}

int scrl_occ_store(ItemRef* item) {
    ScrollArray* array = scrollarray_array_of(item);
    if (array == nullptr || item->data == nullptr) return -1;
    const int n = item->occurrence;
    if (n < 1 || n > array->maximum) return -1;
    // Storing beyond the end grows the whole ring. The count is tested again because the bytes may
    // be written only if this array itself reached n.
    if (n > array->occurrences && (scrl_ring_set_occurrences(array, n) != 0 || n > array->occurrences)) return -1;
    if (array->method == nullptr) return -1;
    // Told before the bytes are written, and only for an occurrence that no element shows.
    if (ref_kind(item->kind) == REF_STORED_OCC) tell_stored(static_cast<ElementRecord*>(item->object), n);
    if (array->method == sm_mbscroll)
        return scrl_mb_store(array->handle, n, item->data, item->length, static_cast<int32_t>(item->attribute),
                             state_of(item)) < 0 ? -1 : 0;
    ScrollRequest request;
    scrl_request_fill(&request, array, item);
    return call_method(array, &request, SCRL_OP_STORE) < 0 ? -1 : 0;
}

int scrl_store_note(ItemRef* item) {
    // Private items are answered as a success without touching the store or the last-used value.
    if (item == nullptr || (item->kind & REF_PRIVATE)) return 0;
    const int result = scrl_occ_store(item);
    // Done whatever the store answered. The value is then only a starting point for a scan, which
    // cuts it to the occurrence count.
    last_used_raise(scrollarray_array_of(item), item->occurrence);
    return result;
}

int scrl_occ_insert(ScrollArray* array, int p, int n) {
    if (array == nullptr || n <= 0) return 0;
    ElementRecord* first = scrollarray_first_element(array);
    const bool whole_ring =
        scrollarray_tm_request(TM_REQ_ASK, TM_ASK_WHOLE_RING, scrollarray_first_field_number(array), 0, first) != 0;
    // The array asked for always takes part. The others stay out when their default protection
    // includes PROT_CPROTECT, unless the hook says that the whole ring moves.
    auto takes_part = [&](const ScrollArray* a) {
        return a == array || whole_ring || (a->default_flags[2] & PROT_CPROTECT) == 0;
    };
    // The sizes below are based on last_used, so the caches must be current first.
    scrl_ring_max_used(array);
    // The size the ring needs. Counts are taken in 64 bits: an unlimited
    // maximum plus n does not fit 32.
    long long needed = 0;
    long long count = n;
    ScrollArray* a = array;
    do {
        if (takes_part(a)) {
            // An array no larger than its elements has a blank tail that can absorb new rows, so
            // it counts from last_used; a longer one counts from its full size.
            long long size = a->field->element_count >= a->occurrences ? a->last_used : a->occurrences;
            size += count;
            if (size < a->occurrences) size = a->occurrences;
            if (size > a->maximum) {
                // The overshoot is taken off the count for the whole ring, so that rows stay
                // aligned. With 5 elements, 5 occurrences, last_used 3, maximum 6 and n 4, size is
                // 7, so count becomes 3 and size 6.
                count -= size - a->maximum;
                size = a->maximum;
            }
            if (size > needed) needed = size;
        }
        a = a->ring_next;
    } while (a != array);
    if (count <= 0) return 0;
    // All growth happens before the first array is moved, so that a failure here leaves every row
    // where it was.
    if (array->occurrences < needed && scrl_ring_set_occurrences(array, static_cast<int>(needed)) != 0) return -1;
    int inserted = 0;
    std::vector<RangeShift> shifts;
    a = array;
    do {
        if (takes_part(a)) {
            // Made anew for each array, because each has its own length, flags and default value.
            // The method receives it with the request.
            DefaultItem item;
            if (default_item(item, a) != 0) return -1;
            item.ref.occurrence = p;
            ScrollRequest request{};
            scrl_request_fill(&request, a, &item.ref);
            request.count = static_cast<int32_t>(count);
            inserted = call_method(a, &request, SCRL_OP_INSERT);
            if (inserted < 0) return -1;
            if (inserted > 0) {
                if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(CTL_OCCURRENCES_MOVE, inserted, &item.ref);
                pr_occ_insert_all(a->field, p, static_cast<int>(count));
                shifts.push_back({a->field, inserted});
            }
            // Used rows at or after p move down with the insert: last_used 3, p 2 and 3 inserted
            // give 6. An insert past the last used row leaves the value alone. The sum is cut to
            // the count, as rows pushed off the end are gone.
            if (a->last_used >= p) {
                const long long moved = static_cast<long long>(a->last_used) + inserted;
                a->last_used = static_cast<int32_t>(moved > a->occurrences ? a->occurrences : moved);
            }
        }
        a = a->ring_next;
    } while (a != array);
    if (!shifts.empty()) {
        scrl_ring_show(array);
        selected_ranges_shift(shifts, p);
    }
    // Sent after the rows have moved, whereas the delete sends the same pair before it calls the
    // method. The second request, all zeros, follows directly.
    scrollarray_tm_request(TM_REQ_OCCURRENCES_MOVE, inserted, scrollarray_first_field_number(array), p, first);
    scrollarray_tm_request(TM_REQ_OCCURRENCES_MOVE, 0, 0, 0, first);
    return inserted;
}

int scrl_occ_delete(ScrollArray* array, int p, int n) {
    if (array == nullptr || n <= 0) return 0;
    ElementRecord* first = scrollarray_first_element(array);
    const bool whole_ring =
        scrollarray_tm_request(TM_REQ_ASK, TM_ASK_WHOLE_RING, scrollarray_first_field_number(array), 0, first) != 0;
    int largest = 0;
    int deleted = 0;
    std::vector<RangeShift> shifts;
    ScrollArray* a = array;
    do {
        // Beyond the insert's rule, a protected array also joins when its last used row is known
        // to lie before p, since it then loses no used row. An uncertain value does not count.
        const bool takes_part = a == array || whole_ring || (a->default_flags[2] & PROT_CPROTECT) == 0 ||
                                ((a->flags & SCRL_LAST_USED_VALID) && a->last_used < p);
        // An array that stays out still needs room for its used rows, so this keeps the shrink at
        // the end from cutting them off.
        int holds = a->last_used;
        if (takes_part) {
            DefaultItem item;
            if (default_item(item, a) != 0) return -1;
            item.ref.occurrence = p;
            ScrollRequest request{};
            scrl_request_fill(&request, a, &item.ref);
            request.count = n;
            // Replaces the cached last-used value with the full count, so the method is given the
            // whole store as its extent.
            request.last_used = a->occurrences;
            ElementRecord* element = scrollarray_first_element(a);
            if (a == array) {
                scrollarray_tm_request(TM_REQ_OCCURRENCES_MOVE, -n, scrollarray_first_field_number(a), p, element);
                scrollarray_tm_request(TM_REQ_OCCURRENCES_MOVE, 0, 0, 0, element);
            }
            const int d = call_method(a, &request, SCRL_OP_DELETE);
            if (d < 0) return -1;
            pr_occ_delete_all(a->field, p, n);
            // The answer is the count of the array asked for, not that of another ring member.
            if (a == array) deleted = d;
            if (d > 0) {
                if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(CTL_OCCURRENCES_MOVE, -d, &item.ref);
                shifts.push_back({a->field, -d});
            }
            // With p 3 and 2 deleted, last_used 8 becomes 6. If the last used row lay inside the
            // deleted range, say 4 with p 3 and 5 deleted, the row before p is the best bound.
            // That row may be blank, so the value is marked uncertain.
            if (a->last_used >= p + d - 1) {
                a->last_used -= d;
                if (a->last_used < 0) a->last_used = 0;
            } else if (a->last_used >= p) {
                a->last_used = p - 1;
                a->flags &= static_cast<uint8_t>(~SCRL_LAST_USED_VALID);
            }
            holds = a->occurrences - d;
        }
        // The ring shares one size, so the array that needs the most occurrences decides it.
        if (holds > largest) largest = holds;
        a = a->ring_next;
    } while (a != array);
    const int elements = array->field->element_count;
    if (largest < elements) largest = elements;
    // The elements must hold the moved rows before the window is positioned, because positioning
    // saves them back to the store and stale ones would undo the delete.
    scrl_ring_show(array);
    selected_ranges_shift(shifts, p);
    // With 10 occurrences, 4 elements and first_shown 7, deleting 2 leaves 8, so the last full
    // page starts at 5 and the window goes back there. The -1 leaves the shift offset as it is.
    if (array->first_shown > largest - elements + 1)
        scrl_field_position_set(array->field->header.owner, scrollarray_first_field_number(array),
                                largest - elements + 1, -1);
    // Shrinking comes last, once the window no longer shows occurrences that are about to go.
    if (largest < array->occurrences) {
        scrollarray_tm_request(TM_REQ_OCCURRENCES_DROP, 0, 0, 0, nullptr);
        scrl_ring_set_occurrences(array, largest);
        scrollarray_tm_request(TM_REQ_OCCURRENCES_DROP, 0, 0, 0, nullptr);
    }
    return deleted;
}

int scrl_store_resize(ScrollArray* array, int n) {
    if (array == nullptr || g_resizing) return -1;
    // Lowers the flag on every return below, including the failures.
    struct Guard {
        Guard() { g_resizing = true; }
        ~Guard() { g_resizing = false; }
    } guard;
    FieldRecord* field = array->field;
    if (n > array->maximum) n = array->maximum;
    // Known used rows are about to be cut off: last_used 8 and n 5 report 3 dropped. The field's
    // screen is made current for the request, as the caller may be working on another.
    if ((array->flags & SCRL_LAST_USED_VALID) && n < array->last_used) {
        ScrCurrentScope on(field->header.owner);
        scrollarray_tm_request(TM_REQ_OCCURRENCES_DROP, array->last_used - n, scrollarray_first_field_number(array), n,
                               nullptr);
        array->flags &= static_cast<uint8_t>(~SCRL_LAST_USED_VALID);
    }
    // Applied after the cut to the maximum, so the element count has the last word and each
    // element has an occurrence to show.
    if (n < field->element_count) n = field->element_count;
    if (array->method == nullptr) return -1;
    // The first sizing of a new store is not told, as no occurrence exists yet.
    if (ControlHook hook = xi_control_hook(); hook != nullptr && array->occurrences > 0)
        hook(CTL_STORE_RESIZE, n, scrollarray_first_element(array));
    // Supplies the value and flags that the method needs for occurrences it adds.
    DefaultItem item;
    if (default_item(item, array) != 0) return -1;
    ScrollRequest request{};
    scrl_request_fill(&request, array, &item.ref);
    request.count = n;
    const int reached = call_method(array, &request, SCRL_OP_RESIZE);
    // The count actually reached is kept even when it falls short; a failed call counts as an
    // empty store.
    array->occurrences = reached < 0 ? 0 : reached;
    const int last_page = array->occurrences - field->element_count + 1;
    // With 6 occurrences and 4 elements the last page starts at 3, so a window at 5 is brought
    // back. A store smaller than the elements gives a value below 1 and no scroll.
    if (last_page >= 1 && last_page < array->first_shown) {
        // Positioning may have to resize the ring, which the flag would refuse. It is raised again
        // afterwards because this call has not finished.
        g_resizing = false;
        scrl_field_position_set(field->header.owner, scrollarray_first_field_number(array), last_page, -1);
        g_resizing = true;
    }
    if (array->occurrences < array->last_used) {
        array->last_used = array->occurrences;
        array->flags &= static_cast<uint8_t>(~SCRL_LAST_USED_VALID);
    }
    // Compared with the adjusted n: asking for 1 in a field of 5 elements succeeds when 5 is
    // reached. After -1 the caller finds the size reached in array->occurrences.
    return array->occurrences == n ? 0 : -1;
}

int scrl_last_nonblank(ItemRef* item) {
    ScrollArray* array = scrollarray_array_of(item);
    if (array == nullptr) return 0;
    if (array->flags & SCRL_LAST_USED_VALID) return array->last_used;
    // While the flag is off, last_used is an upper bound that shortens the scan; 0 means nothing
    // is known and the scan starts at the end.
    int k = array->last_used != 0 ? array->last_used : array->occurrences;
    if (k > array->occurrences) k = array->occurrences;
    // Set before the scan, so a call that comes back here from a fetch takes the early return
    // instead of scanning again.
    array->flags |= SCRL_LAST_USED_VALID;
    FieldRecord* field = array->field;
    NullEdit null_edit{};
    const bool has_null = fld_widget_null_edit(field, &null_edit);
    for (; k > 0; --k) {
        item->occurrence = k;
        // An occurrence that cannot be fetched counts as blank and the scan goes on below it.
        if (scrl_occ_fetch(item) != 0) continue;
        // A field's null text also counts as empty, so rows showing only that are not in use.
        if (!fld_text_is_empty(has_null ? &null_edit : nullptr, item->data, item->length, array->default_flags[0],
                               array->default_flags[2]))
            break;
    }
    // When every occurrence is blank the loop ends with k at 0.
    array->last_used = k;
    return k;
}

int scrl_array_last_used(ScrollArray* array) {
    if (array == nullptr) return 0;
    if (array->flags & SCRL_LAST_USED_VALID) return array->last_used;
    DefaultItem item;
    // Without an item to scan with, the old bound is returned and the flag stays off, so the next
    // call tries again.
    if (default_item(item, array) != 0) return array->last_used;
    return scrl_last_nonblank(&item.ref);
}

// ---- Hooks --------------------------------------------------------------------------

namespace {

int scrollarray_hook_fetch(ItemRef* ref, FieldRecord*, int occurrence) {
    // A fetch never writes into an element's text: the item gets a buffer of
    // its own, or writes into the one its caller lent, blanked as a new one is.
    if ((ref->flags & (REF_LENT | REF_OWNED)) == REF_LENT && ref->data != nullptr) {
        std::memset(ref->data, ' ', ref->length);
        ref->data[ref->length] = '\0';
    } else if (!(ref->flags & REF_OWNED)) {
        ref->data = nullptr;
    }
    ref->occurrence = occurrence;
    return scrl_occ_fetch(ref);
}

// Where an occurrence lies (see scroll_place): the element showing it, or
// its bytes where a memory-based store keeps them, as scrl_occ_fetch would
// fetch them: none (data null) beyond the occurrences in use or where the
// store holds nothing.
int hook_place(FieldRecord* field, int occurrence, const char** data, int* length) {
    const ScrollArray* array = field->scroll;
    if (array == nullptr || field->elements == nullptr || occurrence < 1 || occurrence > array->maximum ||
        (field->elements[0].input & INPUT_WRAP) != 0) {
        return -1;
    }
    // With first_shown 4, occurrence 6 has index 2 and the answer is element 3. An answer of 0
    // means that data and length describe the stored bytes; -1 means that neither way applies.
    if (const int index = occurrence - array->first_shown; index >= 0 && index < field->element_count) return index + 1;
    if (array->method != sm_mbscroll) return -1;
    *data = nullptr;
    *length = 0;
    if (occurrence > array->occurrences) return 0;
    // The pointer leads into the store itself, so it must be used before the store changes.
    if (const int n = scrl_mb_peek(array->handle, occurrence, data); n >= 0) *length = n;
    else *data = nullptr;
    return 0;
}

// What scrl_store_note does beyond writing the bytes when a stored
// occurrence of a memory-based store is stored with the bytes and flag bytes
// it holds (see scroll_stored_again).
int hook_stored_again(FieldRecord* field, int occurrence) {
    ScrollArray* array = field->scroll;
    if (array == nullptr || array->method != sm_mbscroll || field->elements == nullptr || occurrence < 1 ||
        occurrence > array->occurrences || occurrence > array->maximum) {
        return -1;
    }
    tell_stored(&field->elements[0], occurrence);
    last_used_raise(array, occurrence);
    return 0;
}

// What the build of an item for a stored occurrence of a memory-based store
// (as fld_ref_fill_from_element builds one no element shows) and
// scrl_store_note do when the item is stored with new data (see
// scroll_put_new): the item's flag bytes and attribute are the first
// element's, with the occurrence's own state and attribute when the store
// holds it; a put marks them modified; then the store as scrl_occ_store does
// it, growing the ring first, and the last-used cache.
int hook_put_new(FieldRecord* field, int occurrence, const char* data, bool modified) {
    ScrollArray* array = field->scroll;
    if (array == nullptr || array->method != sm_mbscroll || field->elements == nullptr || occurrence < 1 ||
        occurrence > array->maximum) {
        return -1;
    }
    ElementRecord* first = &field->elements[0];
    // The member names match those of an item, so state_of and state_to work on this without
    // building one.
    struct {
        uint8_t edit, protect, state;
    } flags{first->edit, first->protect, first->state};
    int32_t attribute = static_cast<int32_t>(first->occurrence_attribute);
    if (occurrence <= array->occurrences) {
        char none[1];
        int32_t stored_attribute = 0;
        uint8_t stored_state = 0;
        // A length of 0 asks for the attribute and state alone; the old text is about to be
        // replaced.
        if (scrl_mb_fetch(array->handle, occurrence, none, 0, &stored_attribute, &stored_state) >= 0) {
            attribute = stored_attribute;
            state_to(&flags, stored_state);
        }
    }
    // Changed data has to be validated again, so the validated bit goes when the modified bit is
    // set.
    if (modified) flags.edit = static_cast<uint8_t>((flags.edit | EDIT_MDT) & ~EDIT_VALIDED);
    const int length = fld_value_length(field);
    if (occurrence <= array->occurrences ||
        (scrl_ring_set_occurrences(array, occurrence) == 0 && occurrence <= array->occurrences)) {
        tell_stored(first, occurrence);
        scrl_mb_store(array->handle, occurrence, data, length, attribute, state_of(&flags));
    }
    last_used_raise(array, occurrence);
    return 0;
}

int hook_blank(ItemRef* ref) { return scrl_item_blank(ref); }

int scrollarray_hook_num_occurs(FieldRecord* field) { return scrl_array_last_used(field->scroll); }

uint8_t* hook_default_protect(FieldRecord* field) {
    // The address inside the record is given out, so a caller that writes through it changes the
    // default for occurrences made later.
    return field->scroll != nullptr ? &field->scroll->default_flags[2] : nullptr;
}

int scrollarray_hook_clear(FieldRecord* field, int flags) { return scrl_ring_clear(field->scroll, flags); }

int hook_ioccur(FieldRecord* field, int occurrence, int count) {
    return scrl_occ_insdel(field->scroll, occurrence, count);
}

bool hook_scroll_view(FieldRecord* field, ScrollView* out) {
    ScrollArray* array = field->scroll;
    if (array == nullptr) return false;
    *out = ScrollView{array->occurrences, array->first_shown, array->maximum, array->step,
                      &array->flags,      &array->thumb,       array->marks};
    return true;
}

FieldRecord* hook_sync_next(FieldRecord* field) {
    // A field that does not scroll is its own successor, and so is a lone array, so a walk along
    // this hook comes back to its start.
    return field->scroll != nullptr && field->scroll->ring_next != nullptr ? field->scroll->ring_next->field : field;
}

int access_occ_count(FieldRecord* field) { return field->scroll != nullptr ? field->scroll->occurrences : 0; }

int access_occ_get(int field_number, int occurrence, char* buffer, size_t size, uint32_t* attribute) {
    FieldRecord* field = scr_field_of(scr_current(), field_number);
    // Size 0 is refused because the terminator needs a byte and the cut below subtracts one.
    if (field == nullptr || field->scroll == nullptr || size == 0) return -1;
    ItemRef ref{};
    if (fld_ref_for_fldno(&ref, scr_current(), field_number, 0, occurrence, REF_READ) == nullptr) return -1;
    int length = -1;
    if (!(ref.flags & REF_NO_VALUE) && ref.data != nullptr) {
        char text[REF_VALUE_MAX + 1];
        length = fld_ref_get_text(text, &ref);
        if (length >= 0) {
            // A 9-byte value in a buffer of 5 is cut to 4 bytes plus the terminator, and 4 is
            // returned. The result stays -1 for an item without a value.
            if (static_cast<size_t>(length) >= size) length = static_cast<int>(size) - 1;
            std::memcpy(buffer, text, static_cast<size_t>(length));
            buffer[length] = '\0';
        }
        *attribute = ref.attribute;
    }
    fld_ref_free(&ref, 0);
    return length;
}

int access_occ_put(int field_number, int occurrence, const char* text, uint32_t attribute) {
    ItemRef ref{};
    if (fld_ref_for_fldno(&ref, scr_current(), field_number, 0, occurrence, REF_WRITE) == nullptr) return -1;
    int result = fld_ref_put(&ref, text);
    // Compared after the put, so a second store is made only when the item's attribute still
    // differs.
    if (result == 0 && ref.attribute != attribute) {
        ref.attribute = attribute;
        // An element on screen carries its own attribute. Left unchanged, it would overwrite the
        // stored one at the next save of the elements.
        if (ref_kind(ref.kind) == REF_SHOWN_OCC) static_cast<ElementRecord*>(ref.object)->occurrence_attribute = attribute;
        result = fld_ref_store(&ref, 0);
    }
    fld_ref_free(&ref, 0);
    return result;
}

int access_clear_array(int field_number) { return sm_clear_array(field_number); }

// Whether every other array scrolling with the field's lies after it and at
// or before field number last (so that its saved values are put back too).
bool access_sync_within(FieldRecord* field, int last) {
    ScrollArray* self = field != nullptr ? field->scroll : nullptr;
    if (self == nullptr) return true;
    const int own = field->elements[0].field_number;
    for (ScrollArray* other = self->ring_next; other != nullptr && other != self; other = other->ring_next) {
        const int number = other->field->elements[0].field_number;
        // With own field 4 and last 9, a partner at 7 passes while one at 3 or 12 fails. An array
        // alone in its ring has no partner to test and gives true.
        if (number <= own || number > last) return false;
    }
    return true;
}

void access_scroll_to(int field_number, int occurrence, int shift) {
    scrl_position_set(field_number, occurrence, shift);
}

void window_array_destroy(FieldRecord* field) { scrl_array_destroy(field->scroll); }

}  // namespace

void scrl_hooks_install() {
    static bool installed = false;
    FldItemHooks& items = fld_item_hooks();
    items.scroll_fetch = scrollarray_hook_fetch;
    items.scroll_place = hook_place;
    items.scroll_stored_again = hook_stored_again;
    items.scroll_put_new = hook_put_new;
    items.scroll_store = scrl_store_note;
    items.scroll_blank = hook_blank;
    items.scroll_clear = scrollarray_hook_clear;
    items.scroll_ioccur = hook_ioccur;
    items.scroll_num_occurs = scrollarray_hook_num_occurs;
    items.scroll_default_protect = hook_default_protect;
    DisplayHooks& display = scr_display_hooks();
    display.scroll_view = hook_scroll_view;
    display.sync_next = hook_sync_next;
    ScrFieldAccess& access = scr_field_access();
    access.occ_count = access_occ_count;
    access.occ_get = access_occ_get;
    access.occ_put = access_occ_put;
    access.clear_array = access_clear_array;
    access.scroll_to = access_scroll_to;
    access.sync_within = access_sync_within;
    scr_window_hooks().scroll_array_destroy = window_array_destroy;
    // The assignments above can be repeated without effect, but the release function is added to a
    // list, so it is registered once.
    if (!installed) {
        installed = true;
        scr_record_release_add(release_screen_arrays);
    }
}

// ---- Occurrences of any field ---------------------------------------------------------

int fld_first_shown_occurrence(const FieldRecord* widget) {
    // A field that does not scroll, or none at all, counts as showing from occurrence 1, so
    // callers can use the result in arithmetic without a test.
    return widget != nullptr && widget->scroll != nullptr ? widget->scroll->first_shown : 1;
}

int fld_max_occurrences(const FieldRecord* widget) {
    if (widget == nullptr) return 0;
    // Without scrolling, the elements are all the occurrences there are. An array without a limit
    // answers SCRL_UNLIMITED, so sums with this result need a wider type.
    return widget->scroll != nullptr ? widget->scroll->maximum : widget->element_count;
}
