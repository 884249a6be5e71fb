// The per-occurrence property store; see props/occprops.h for the record and
// the screen-file layout.
#include "props/occprops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "interaction/scrollstore.h"
#include "props/corevocab.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"

namespace {

// Entry head of records 26 and 28: length, field number, occurrence.
constexpr long kOccEntryHead = 6;
// Width of the 16-bit key that opens a SCR_REC_OCC_PROPS record, before its first entry. The other
// record type read below carries no key and stands for OCC_KEY_CONTROL_STRING.
constexpr long kRecordKeySize = 2;

// The cast relies on the ExtRecord lying at the very start of an OccPropStore, so it may be
// applied only to records whose number is EXT_OCC_PROP.
OccPropStore* as_store(ExtRecord* r) { return reinterpret_cast<OccPropStore*>(r); }

// A request for the store's method about occurrence n, with data as its buffer.
ScrollRequest occ_request_for(const OccPropStore* s, int n, char* data) {
    ScrollRequest r{};
    r.handle = s->handle;
    r.occurrences = s->in_use;
    r.maximum = s->capacity;
    r.last_used = s->in_use;
    r.occurrence = n;
    // The length field is one byte wide, so OCC_VALUE_WIDTH has to stay within 255.
    r.length = static_cast<uint8_t>(OCC_VALUE_WIDTH);
    r.data = data;
    return r;
}

// A value of blanks: what new and inserted occurrences hold.
struct Blanks {
    char data[OCC_VALUE_WIDTH];
    Blanks() { std::memset(data, ' ', sizeof data); }
};

// The capacity of a widget's stores: its scrolling maximum, else its elements.
int32_t capacity_of(const FieldRecord* widget) {
    return widget->scroll != nullptr ? widget->scroll->maximum : static_cast<int32_t>(widget->element_count);
}

bool occ_wrapped(const FieldRecord* widget) { return pr_widget_wrapped(widget); }

// The widget's own scroll method comes first, except for a wrapped widget, which goes on to the
// installed method; scrl_vector_method serves when none is installed. The choice is made once,
// when the store is created, because the handle belongs to the method that made it.
ScrollMethod method_for(const FieldRecord* widget) {
    if (widget->scroll != nullptr && widget->scroll->method != nullptr && !occ_wrapped(widget))
        return widget->scroll->method;
    if (ScrollMethod installed = scrl_method_installed(); installed != nullptr) return installed;
    return scrl_vector_method;
}

// Installed as head.release, so that code which knows only the extension record can free the store
// together with its method's data.
void release_store(ExtRecord* record) { pr_occ_free(as_store(record)); }

// The last occurrence of the store holding a non-blank value; 0 for none, -1
// when a read fails.
int last_nonblank(OccPropStore* s) {
    // Searches backwards from in_use. pr_occ_get strips trailing blanks, so a blank value arrives
    // as an empty string and the first character decides.
    char value[OCC_VALUE_WIDTH + 1];
    for (int n = s->in_use; n >= 1; --n) {
        if (pr_occ_get(s, n, value) < 0) return -1;
        if (value[0] != '\0') return n;
    }
    return 0;
}

// Calls fn for each store of the widget; stops at and returns the first
// non-zero answer.
template <typename Fn>
int each_store(FieldRecord* widget, Fn fn) {
    ExtRecord* head = widget->header.ext;
    if (head == nullptr) return 0;
    // The search begins behind the chain's head, which is not tested itself. fn must leave its
    // record on the chain, since r->next is read after the call.
    for (ExtRecord* r = head->next; r != nullptr; r = r->next) {
        if (r->number != EXT_OCC_PROP) continue;
        if (const int rc = fn(as_store(r)); rc != 0) return rc;
    }
    return 0;
}

// The occurrence a widget request's item names; PR_E_ITEM outside the array.
int occ_occurrence_of(PropRequest* r, const OccPropStore* s) {
    const FieldRecord* w = pr_widget(r);
    int n = r->item == 0 ? 1 : r->item;
    // With PR_F_ELEMENT the item counts the elements shown, not the occurrences: element 3 of an
    // array whose first_shown is 5 is occurrence 3 + 5 - 1 = 7. Item 0 means occurrence 1 with or
    // without the flag.
    if ((r->flags & PR_F_ELEMENT) != 0 && r->item != 0) {
        if (r->item < 1 || r->item > w->element_count) return PR_E_ITEM;
        n = r->item + (w->scroll != nullptr ? w->scroll->first_shown - 1 : 0);
    }
    // The limit is the capacity, not in_use, so the answer may name an occurrence the store does
    // not hold yet; callers have to allow for that.
    if (n < 1 || n > s->capacity) return PR_E_ITEM;
    return n;
}

}  // namespace

// ---- The store -------------------------------------------------------------------------

OccPropStore* pr_occ_find(FieldRecord* widget, int key) {
    if (widget == nullptr || widget->header.ext == nullptr) return nullptr;
    for (ExtRecord* r = widget->header.ext->next; r != nullptr; r = r->next) {
        if (r->number == EXT_OCC_PROP && as_store(r)->head.key == key) return as_store(r);
    }
    return nullptr;
}

// Makes an empty store with one blank occurrence and puts it on the widget's chain. A store
// already there under the same key is removed and freed with its values, so call pr_occ_find first
// where they must survive. Null means that nothing was attached.
OccPropStore* pr_occ_create(FieldRecord* widget, int key) {
    if (widget == nullptr) return nullptr;
    // Freeing a screen record frees its stores with it.
    static const bool released_with_screens = scr_record_release_add(pr_occ_free_screen) == 0;
    (void)released_with_screens;
    if (ExtRecord* old = ext_occ_remove(widget, key); old != nullptr) release_store(old);
    auto* s = as_store(ext_new(EXT_OCC_PROP, sizeof(OccPropStore)));
    if (s == nullptr) return nullptr;
    s->head.key = key;
    s->head.release = release_store;
    s->widget = widget;
    s->capacity = capacity_of(widget);
    s->method = method_for(widget);
    ScrollRequest r = occ_request_for(s, 0, nullptr);
    // The method returns its handle in the request, and it must be copied to the store before any
    // other operation. When this step fails there is no handle to free, so the bare record is
    // released.
    if (s->method(&r, SCRL_OP_INIT) != 0) {
        sm_ffree(s);
        return nullptr;
    }
    s->handle = r.handle;
    if (ext_attach(&widget->header.ext, &s->head.ext) == nullptr) {
        pr_occ_free(s);
        return nullptr;
    }
    if (pr_occ_resize(s, 1) != 0) {
        // The store is on the chain by now and has to be taken off before it is freed, or the
        // chain would keep a dangling record.
        pr_occ_free(as_store(ext_occ_remove(widget, key)));
        return nullptr;
    }
    return s;
}

// The buffer needs OCC_VALUE_WIDTH + 1 bytes: the method fills the full width and the zero may
// land behind it. Trailing blanks are padding and are cut, so a value put as "ab " comes back as
// "ab".
int pr_occ_get(OccPropStore* s, int n, char* buffer) {
    if (s == nullptr || s->method == nullptr || buffer == nullptr || n < 1 || n > s->in_use) return -1;
    ScrollRequest r = occ_request_for(s, n, buffer);
    const int rc = s->method(&r, SCRL_OP_FETCH);
    int length = OCC_VALUE_WIDTH;
    while (length > 0 && (buffer[length - 1] == ' ' || buffer[length - 1] == '\0')) --length;
    buffer[length] = '\0';
    return rc;
}

int pr_occ_put(OccPropStore* s, int n, const char* text) {
    if (s == nullptr || s->method == nullptr || text == nullptr || n < 1 || n > s->capacity) return -1;
    // Writing past in_use grows the store first: with 2 occurrences in use, a put to 5 makes 3 and
    // 4 blank ones.
    if (n > s->in_use && pr_occ_resize(s, n) != 0) return -1;
    char value[OCC_VALUE_WIDTH];
    std::memset(value, ' ', sizeof value);
    // The value is stored blank-padded and without a terminating zero; text beyond OCC_VALUE_WIDTH
    // is cut off.
    std::memcpy(value, text, std::min(std::strlen(text), sizeof value));
    ScrollRequest r = occ_request_for(s, n, value);
    return s->method(&r, SCRL_OP_STORE);
}

int pr_occ_resize(OccPropStore* s, int n) {
    if (s == nullptr || s->method == nullptr) return -1;
    // The size is limited before the call and the result is compared with the limited size: asking
    // for 12 with a capacity of 10 succeeds with 10 in use.
    n = std::clamp(n, 0, static_cast<int>(s->capacity));
    Blanks blanks;
    ScrollRequest r = occ_request_for(s, 0, blanks.data);
    r.count = n;
    const int reached = s->method(&r, SCRL_OP_RESIZE);
    // in_use follows what the method reached, even when that differs from the request; a negative
    // answer leaves the store counted as empty.
    s->in_use = reached < 0 ? 0 : reached;
    return reached == n ? 0 : -1;
}

int pr_occ_insert_all(FieldRecord* widget, int at, int count) {
    if (widget == nullptr || at < 1 || count <= 0) return 0;
    return each_store(widget, [&](OccPropStore* s) {
        const int last = last_nonblank(s);
        if (last < 0) return -1;
        // Nothing but blanks lies from at onwards, so there is nothing to move and the store only
        // drops its trailing blanks.
        if (last < at) return pr_occ_resize(s, last);
        const long long wanted = static_cast<long long>(last) + count;
        const int size = static_cast<int>(std::min<long long>(wanted, s->capacity));
        // The count shrinks by what does not fit, so no non-blank value is pushed out. With
        // capacity 10, last 8 and count 4, wanted is 12, size 10 and moved 4 - 2 = 2; with last
        // 10, moved is 0 and nothing shifts.
        const int moved = count - static_cast<int>(wanted - size);
        if (pr_occ_resize(s, size) != 0) return -1;
        if (moved <= 0) return 0;
        Blanks blanks;
        ScrollRequest r = occ_request_for(s, at, blanks.data);
        // The occurrences from at up to the last non-blank one move down.
        r.last_used = size - moved;
        r.count = moved;
        const int rc = s->method(&r, SCRL_OP_INSERT);
        return rc < 0 ? rc : 0;
    });
}

int pr_occ_delete_all(FieldRecord* widget, int at, int count) {
    if (widget == nullptr || at < 1 || count <= 0) return 0;
    return each_store(widget, [&](OccPropStore* s) {
        const int last = last_nonblank(s);
        if (last < 0) return -1;
        // The deletion reaches the last non-blank value, so cutting the store is enough. With last
        // 8 and at 3, a count of 6 leaves 2 occurrences; a count of 5 takes the path below, where
        // occurrence 8 moves to 3 and 3 remain.
        if (last - count < at) return pr_occ_resize(s, std::min(last, at - 1));
        Blanks blanks;
        ScrollRequest r = occ_request_for(s, at, blanks.data);
        r.count = count;
        const int rc = s->method(&r, SCRL_OP_DELETE);
        if (rc < 0) return rc;
        return pr_occ_resize(s, last - count);
    });
}

void pr_occ_capacity_set(FieldRecord* widget, int capacity) {
    if (widget == nullptr) return;
    each_store(widget, [&](OccPropStore* s) {
        // Only the limit changes; in_use and the stored values stay as they are until the next
        // resize.
        s->capacity = capacity;
        return 0;
    });
}

// Does not take the store off its widget's chain: the caller must have removed it, or never
// attached it. The method's data goes first, because the request is built from the store.
void pr_occ_free(OccPropStore* s) {
    if (s == nullptr) return;
    if (s->method != nullptr && s->handle != nullptr) {
        ScrollRequest r = occ_request_for(s, 0, nullptr);
        s->method(&r, SCRL_OP_FREE);
    }
    sm_ffree(s);
}

void pr_occ_free_screen(ScreenRecord* screen) {
    if (screen == nullptr || screen->elements == nullptr) return;
    for (int slot = 0; slot < screen->element_count; ++slot) {
        ElementRecord* e = screen->elements[slot];
        // A field can own several elements; comparing with field->elements handles it once, at the
        // element its record points to.
        if (e != nullptr && e->field != nullptr && e->field->elements == e) ext_occ_free_all(e->field);
    }
}

int pr_occ_copy(FieldRecord* copy, FieldRecord* tmpl) {
    if (copy == nullptr || tmpl == nullptr) return -1;
    return each_store(tmpl, [&](OccPropStore* from) {
        OccPropStore* to = pr_occ_create(copy, from->head.key);
        if (to == nullptr) return -1;
        char value[OCC_VALUE_WIDTH + 1];
        for (int n = 1; n <= from->in_use; ++n) {
            if (pr_occ_get(from, n, value) < 0) break;
            // Blank values are skipped, as growing the copy fills gaps with blanks. The copy takes
            // its capacity from its own widget, so a put beyond a smaller array fails and ends the
            // copying of that store.
            if (value[0] != '\0' && pr_occ_put(to, n, value) < 0) break;
        }
        return 0;
    });
}

const char* pr_occ_control_string(const ElementRecord* element, int occurrence) {
    if (element == nullptr || element->field == nullptr) return nullptr;
    OccPropStore* s = pr_occ_find(element->field, OCC_KEY_CONTROL_STRING);
    char value[OCC_VALUE_WIDTH + 1];
    if (s == nullptr || pr_occ_get(s, occurrence, value) < 0 || value[0] == '\0') return nullptr;
    char* buffer = fld_tmp_buffer();
    std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", value);
    return buffer;
}

// ---- Property handlers -----------------------------------------------------------------

int pr_occ_value_get(PropRequest* r, int key) {
    FieldRecord* w = pr_widget(r);
    OccPropStore* s = pr_occ_find(w, key);
    // Even a read creates the missing store, so a get can allocate memory and changes the widget's
    // chain.
    if (s == nullptr && (s = pr_occ_create(w, key)) == nullptr) return PR_E_ERROR;
    const int n = occ_occurrence_of(r, s);
    if (n < 0) return n;
    char value[OCC_VALUE_WIDTH + 1] = "";
    // An occurrence within the capacity but past in_use reads as an empty string and does not grow
    // the store.
    if (n <= s->in_use && pr_occ_get(s, n, value) < 0) return PR_E_ERROR;
    // The request keeps the pointer: hand it a temporary buffer of the screen layer.
    char* text = fld_tmp_buffer();
    std::snprintf(text, FLD_TMP_BUFFER_SIZE, "%s", value);
    return pr_value_str(r, text);
}

int pr_occ_value_set(PropRequest* r, int key, const char* text) {
    OccPropStore* s = pr_occ_find(pr_widget(r), key);
    // Unlike the get, a set does not create the store; it must exist already, for example from an
    // earlier get of the same property.
    if (s == nullptr) return PR_E_ERROR;
    const int n = occ_occurrence_of(r, s);
    if (n < 0) return n;
    return pr_occ_put(s, n, text != nullptr ? text : "") < 0 ? PR_E_ERROR : 0;
}

// The property id itself serves as the store's key, so one pair of handlers can serve several
// properties.
int pr_occ_prop_get(PropRequest* r) { return pr_occ_value_get(r, r->property); }

int pr_occ_prop_set(PropRequest* r) { return pr_occ_value_set(r, r->property, r->str_value); }

// ---- Screen-file records ---------------------------------------------------------------

int pr_occ_read_records(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* screen = c->screen;
    uint8_t* body = nullptr;
    long length = 0;
    if (const int rc = scr_record_body_read(c->file, record, &body, &length); rc != 0) return rc;
    struct Owned {
        uint8_t* p;
        ~Owned() { sm_ffree(p); }
    } owned{body};
    // The offset at counts bytes consumed in the body, and the checks below compare against what
    // remains, so no read passes its end.
    long at = 0;
    int key = OCC_KEY_CONTROL_STRING;
    if (record->type == SCR_REC_OCC_PROPS) {
        if (length < kRecordKeySize) return length == 0 && record->count == 0 ? 0 : -1;
        key = static_cast<uint16_t>(be_get_s16(body, 0));
        at = kRecordKeySize;
    }
    for (unsigned k = 0; k < record->count; ++k) {
        if (length - at < kOccEntryHead) return -1;
        // The casts to uint16_t keep values from 32768 to 65535 positive.
        const long entry = static_cast<uint16_t>(be_get_s16(body, static_cast<size_t>(at)));
        const int number = static_cast<uint16_t>(be_get_s16(body, static_cast<size_t>(at + 2)));
        const int occurrence = static_cast<uint16_t>(be_get_s16(body, static_cast<size_t>(at + 4)));
        if (entry < kOccEntryHead || entry > length - at) return -1;
        // The text runs to its zero byte or the entry's end.
        const auto* data = reinterpret_cast<const char*>(body + at + kOccEntryHead);
        const long data_length = entry - kOccEntryHead;
        const void* end = std::memchr(data, 0, static_cast<size_t>(data_length));
        const long text_length = end != nullptr ? static_cast<const char*>(end) - data : data_length;
        // Over-long text rejects the record instead of being cut; this also guarantees that the
        // copy and its zero fit in text below.
        if (text_length > OCC_VALUE_WIDTH) return -1;
        if (screen == nullptr || number < 1 || number > screen->element_count) return -1;
        FieldRecord* widget = scr_field_of(screen, number);
        if (widget == nullptr) return -1;
        OccPropStore* s = pr_occ_find(widget, key);
        // A store that cannot be made answers -5, which sets it apart from the -1 of a malformed
        // record.
        if (s == nullptr && (s = pr_occ_create(widget, key)) == nullptr) return -5;
        char text[OCC_VALUE_WIDTH + 1];
        std::memcpy(text, data, static_cast<size_t>(text_length));
        text[text_length] = '\0';
        // pr_occ_put refuses an occurrence beyond the widget's capacity, so such an entry fails
        // the read. Values set by earlier entries stay in place.
        if (occurrence < 1 || pr_occ_put(s, occurrence, text) < 0) return -1;
        at += entry;
    }
    return 0;
}

int pr_occ_write_records(ScrWriteContext* c) {
    KvFile* f = c->file;
    ScreenRecord* screen = c->screen;
    if (screen->elements == nullptr) return 0;
    for (int slot = 0; slot < screen->element_count && kv_file_error(f) == 0; ++slot) {
        ElementRecord* e = screen->elements[slot];
        if (e == nullptr || e->field == nullptr || e->field->elements != e) continue;
        const int number = e->field_number;
        // The stores in the order they were made (the chain keeps the newest first).
        std::vector<OccPropStore*> stores;
        each_store(e->field, [&](OccPropStore* s) {
            // Inserting at the front reverses the chain. Reading creates the stores in file order,
            // so the chain is rebuilt in its present order.
            stores.insert(stores.begin(), s);
            return 0;
        });
        for (OccPropStore* s : stores) {
            if (kv_file_error(f) != 0) break;
            // A store with only blanks, or one that cannot be read, gets no record.
            if (last_nonblank(s) <= 0) continue;
            KvRecordHeader h{};
            h.short_form = 1;
            h.type = SCR_REC_OCC_PROPS;
            kv_rec_begin(f, &h);
            kv_file_write_u16(f, static_cast<unsigned>(s->head.key) & 0xFFFFu);
            char value[OCC_VALUE_WIDTH + 1];
            for (int n = 1; n <= s->in_use && kv_file_error(f) == 0; ++n) {
                // Blank occurrences leave no entry; the occurrence number written with the others
                // lets the reader put them back around the gaps.
                if (pr_occ_get(s, n, value) < 0 || value[0] == '\0') continue;
                const long text_length = static_cast<long>(std::strlen(value));
                // The entry length counts the 6-byte head, the text and its zero: "ABC" gives 3 +
                // 6 + 1 = 10. The reader advances by this number.
                const long entry = text_length + kOccEntryHead + 1;
                // A record that would pass 65535 bytes goes on in another, which
                // again begins with the key.
                if (kv_rec_split_if_long(f, &h, entry) == 1)
                    kv_file_write_u16(f, static_cast<unsigned>(s->head.key) & 0xFFFFu);
                kv_file_write_u16(f, static_cast<unsigned>(entry));
                kv_file_write_u16(f, static_cast<unsigned>(number));
                kv_file_write_u16(f, static_cast<unsigned>(n));
                kv_file_write(f, value, text_length + 1);
                // Counted after a possible split, so the entry belongs to the record that holds
                // it; the reader loops on this count.
                kv_rec_count_item(f, &h);
            }
            kv_rec_end(f, &h);
        }
    }
    return kv_file_error(f) != 0 ? -1 : 0;
}
