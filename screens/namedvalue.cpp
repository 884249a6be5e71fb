// "@"-named values; see namedvalue.h.
#include "screens/namedvalue.h"

#include <cstdio>
#include <cstring>

#include "screens/itemref.h"
#include "sm_alloc.h"
#include "sm_field.h"

namespace {

// Keeps values named with a leading "@" in one list sorted by name, each entry a single heap block
// that holds its record, name and data. The public functions strip the "@" before they search. A
// lookup through fld_named_value_ref first registers the built-in names, asks the entry's callback
// for permission and then points the reference straight into the entry's data.
NamedValue* head = nullptr;
bool builtins_registered = false;

// Also the largest size that fits the uint8_t length of an item reference.
constexpr int kNamedvalueMaxSize = 255;
constexpr int kMaxOccurrences = 255;

// Walks the links rather than the entries, so the head needs no special case. The entry is not
// freed here.
void namedvalue_unlink(NamedValue* entry) {
    for (NamedValue** p = &head; *p != nullptr; p = &(*p)->next) {
        if (*p == entry) {
            *p = entry->next;
            return;
        }
    }
}

NamedValue* namedvalue_find(const char* bare) {
    for (NamedValue* e = head; e != nullptr; e = e->next) {
        // The list is sorted, so the first greater name proves the wanted one absent.
        int c = std::strcmp(e->name, bare);
        if (c == 0) return e;
        if (c > 0) break;
    }
    return nullptr;
}

}  // namespace

int fld_named_value_register(const char* name, int size, int occurrences, int value_word,
                             NamedValueCallback callback, void* datum) {
    if (name == nullptr || name[0] != '@' || name[1] == '\0') return -1;
    if (size < 1 || size > kNamedvalueMaxSize || occurrences < 1 || occurrences > kMaxOccurrences) return -1;
    const char* bare = name + 1;
    size_t name_length = std::strlen(bare);
    size_t data_size = static_cast<size_t>(size) * static_cast<size_t>(occurrences);
    size_t total = sizeof(NamedValue) + name_length + 1 + data_size;
    auto* entry = static_cast<NamedValue*>(sm_fmalloc(total));
    if (entry == nullptr) return -3;
    std::memset(entry, 0, total);
    // Name and data follow the record. For "@abc" with size 4 and 2 occurrences the name takes 4
    // bytes with its null, and 8 data bytes start after it.
    char* block = reinterpret_cast<char*>(entry + 1);
    entry->name = block;
    std::memcpy(entry->name, bare, name_length + 1);
    entry->callback = callback;
    entry->datum = datum;
    entry->value_word = value_word;
    entry->variable.occurrences = occurrences;
    entry->variable.size = size;
    entry->variable.data = block + name_length + 1;
    // Runs before the entry is linked, and its result is ignored: a callback cannot refuse
    // registration.
    if (callback != nullptr) callback(entry->name, value_word, datum, entry->variable.data, size, occurrences);
    // The old entry goes only once the new one is complete, so running out of memory leaves the
    // old value in place.
    if (NamedValue* old = namedvalue_find(bare); old != nullptr) {
        namedvalue_unlink(old);
        sm_ffree(old);
    }
    NamedValue** p = &head;
    while (*p != nullptr && std::strcmp((*p)->name, bare) < 0) p = &(*p)->next;
    entry->next = *p;
    *p = entry;
    return 0;
}

int fld_named_value_remove(const char* name) {
    if (name == nullptr || name[0] != '@') return -1;
    NamedValue* entry = namedvalue_find(name + 1);
    if (entry == nullptr) return -1;
    // Called while the entry still exists, since the callback receives its name.
    if (entry->callback != nullptr) entry->callback(entry->name, entry->value_word, entry->datum, nullptr, 0, 0);
    namedvalue_unlink(entry);
    sm_ffree(entry);
    return 0;
}

void fld_named_values_init() {
    if (builtins_registered) return;
    // Set before the loop: a lookup made while the built-ins are being stored calls this function
    // again and must return at once.
    builtins_registered = true;
    struct Builtin {
        const char* name;
        long value;
    };
    static const Builtin kBuiltins[] = {
        {"@initialized", 0},
        {"@SM_INT_MAX", 2147483647L},
        {"@SM_LONG_MAX", 2147483647L},
        {"@SM_SHORT_MAX", 32767L},
    };
    for (const Builtin& b : kBuiltins) {
        char text[24];
        // The digit count becomes the element size, 5 for 32767, with no room for a terminating
        // null.
        int length = std::snprintf(text, sizeof text, "%ld", b.value);
        if (fld_named_value_register(b.name, length, 1, 0, nullptr, nullptr) == 0) sm_n_putfield(b.name, text);
    }
}

ItemRef* fld_named_value_ref(ItemRef* ref, const char* name, int occurrence) {
    if (ref == nullptr || name == nullptr || name[0] != '@' || occurrence < 0) return nullptr;
    if (occurrence == 0) occurrence = 1;
    fld_named_values_init();
    NamedValue* entry = namedvalue_find(name + 1);
    if (entry == nullptr || occurrence > entry->variable.occurrences) return nullptr;
    // The callback gets the writable data, so it can refresh the value before it is read. A
    // refusal leaves ref untouched.
    if (entry->callback != nullptr &&
        entry->callback(entry->name, entry->value_word, entry->datum, entry->variable.data, entry->variable.size,
                        entry->variable.occurrences) != 0)
        return nullptr;
    ref->kind = REF_VARIABLE;
    ref->length = static_cast<uint8_t>(entry->variable.size);
    ref->occurrence = occurrence;
    // Occurrence 3 of size 4 starts at byte 8. The pointer is valid only until the entry is
    // removed or replaced.
    ref->data = entry->variable.data + static_cast<size_t>(occurrence - 1) * static_cast<size_t>(entry->variable.size);
    ref->object = &entry->variable;
    ref->screen = nullptr;
    return ref;
}

FldVarHeader* fld_named_value_header(void* object) {
    // Only addresses are compared; object itself is never read.
    for (NamedValue* e = head; e != nullptr; e = e->next)
        if (&e->variable == object) return &e->variable;
    return nullptr;
}

void fld_named_values_reset() {
    while (head != nullptr) {
        NamedValue* next = head->next;
        sm_ffree(head);
        head = next;
    }
    builtins_registered = false;
}
