// The utf8_data store of fields; see utf8store.h.
#include "props/utf8store.h"

#include <cstring>
#include <new>

#include "props/objhdr.h"
#include "screens/screenrec.h"

namespace {

// Holds one optional UTF-8 text per occurrence of a field, in an extension record on the field's
// chain that WIDGET_UTF8_DATA announces. Setting a text creates the record on first use and
// enlarges its array as needed, while reading never creates anything. Slots own their heap copies,
// and slots from used upwards are null, which growing, counting and freeing rely on.
constexpr int kMinimumScrollingCapacity = 10;
constexpr int kUtf8Growth = 10;

// Extension record 13.
struct Utf8Store {
    ExtRecord ext;
    char** texts;     // capacity slots, by occurrence - 1
    int used;         // the highest occurrence set
    int capacity;
};

Utf8Store* store_of(const FieldRecord* field) {
    if ((field->widget_flags & WIDGET_UTF8_DATA) == 0) return nullptr;
    return reinterpret_cast<Utf8Store*>(ext_find(field->header.ext, EXT_UTF8_DATA));
}

// Grows the slot array to at least the given number of slots; false when
// memory runs out.
bool store_reserve(Utf8Store* store, int wanted) {
    if (wanted <= store->capacity) return true;
    char** grown = new (std::nothrow) char*[static_cast<size_t>(wanted)]();
    if (grown == nullptr) return false;
    // Copying the used slots is enough, since the new array starts zeroed and the old slots beyond
    // used were null. The texts change owner without being copied.
    for (int k = 0; k < store->used; ++k) grown[k] = store->texts[k];
    delete[] store->texts;
    store->texts = grown;
    store->capacity = wanted;
    return true;
}

Utf8Store* store_make(FieldRecord* field, int occurrence) {
    int capacity = field->element_count;
    if ((field->widget_flags & WIDGET_SCROLLING) != 0 && capacity < kMinimumScrollingCapacity) {
        capacity = kMinimumScrollingCapacity;
    }
    // A plain field with 3 elements starts with 3 slots, a scrolling one with 10; setting
    // occurrence 15 first raises either to 15.
    if (capacity < occurrence) capacity = occurrence;
    auto* store = reinterpret_cast<Utf8Store*>(ext_new(EXT_UTF8_DATA, sizeof(Utf8Store)));
    if (store == nullptr) return nullptr;
    if (!store_reserve(store, capacity) || ext_attach(&field->header.ext, &store->ext) == nullptr) {
        delete[] store->texts;
        ext_chain_free(&store->ext);
        return nullptr;
    }
    // Set only once the record is attached, because store_of trusts this bit before it searches
    // the chain.
    field->widget_flags |= WIDGET_UTF8_DATA;
    return store;
}

}  // namespace

int xml_utf8_set(FieldRecord* field, int occurrence, const char* text) {
    if (occurrence <= 0) occurrence = 1;
    // Stays null for null or empty text, which then empties the slot. Copying first means a failed
    // allocation leaves the old text in place.
    char* copy = nullptr;
    if (text != nullptr && text[0] != '\0') {
        const size_t n = std::strlen(text);
        copy = new (std::nothrow) char[n + 1];
        if (copy == nullptr) return -2;
        std::memcpy(copy, text, n + 1);
    }
    Utf8Store* store = store_of(field);
    if (store == nullptr) store = store_make(field, occurrence);
    // Growth leaves spare room: occurrence 11 with 10 slots asks for 21.
    if (store == nullptr || (occurrence > store->capacity && !store_reserve(store, occurrence + kUtf8Growth))) {
        delete[] copy;
        return -2;
    }
    if (store->used < occurrence) store->used = occurrence;
    delete[] store->texts[occurrence - 1];
    store->texts[occurrence - 1] = copy;
    return 0;
}

const char* xml_utf8_get(const FieldRecord* field, int occurrence) {
    if (occurrence <= 0) occurrence = 1;
    const Utf8Store* store = store_of(field);
    if (store == nullptr || occurrence > store->used) return nullptr;
    return store->texts[occurrence - 1];
}

// Counting also lowers used past trailing empty slots: with texts at 1 and 3 the count is 3, and
// after emptying 3 it is 1.
int xml_utf8_count(FieldRecord* field) {
    Utf8Store* store = store_of(field);
    if (store == nullptr) return 0;
    while (store->used > 0 && store->texts[store->used - 1] == nullptr) --store->used;
    return store->used;
}

bool xml_utf8_has_store(const FieldRecord* field) { return store_of(field) != nullptr; }

void xml_utf8_data_free(FieldRecord* field) {
    Utf8Store* store = store_of(field);
    field->widget_flags &= static_cast<uint16_t>(~WIDGET_UTF8_DATA);
    if (store == nullptr) return;
    // The texts and their array go before the record, which holds the only pointer to them.
    for (int k = 0; k < store->capacity; ++k) delete[] store->texts[k];
    delete[] store->texts;
    ext_detach(&field->header.ext, EXT_UTF8_DATA, 1);
}

FieldRecord* xml_utf8_data_clear(FieldRecord* field) {
    if (field != nullptr && (field->widget_flags & WIDGET_XML_IMPORTING) == 0) xml_utf8_data_free(field);
    return field;
}

int xml_utf8_count_object(int kind, void* object) {
    if (kind != OBJ_KIND_WIDGET) return -1;
    return xml_utf8_count(static_cast<FieldRecord*>(object));
}
