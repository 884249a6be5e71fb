// Growable pointer lists; see ptrlist.h.
#include "props/ptrlist.h"

#include <cstring>

#include "foundation/alloc.h"

// Keeps untyped pointers packed, in order, in slots 0 to count - 1 of one heap array. Every
// addition goes through ptrlist_insert, which grows the array once count reaches capacity, and
// removal closes the gap it leaves. Growing fills the new array before freeing the old one, so a
// failed allocation leaves the list as it was.
int ptrlist_grow(PtrList* list) {
    const int capacity = list->capacity + PTRLIST_GROWTH;
    auto** items = static_cast<void**>(sm_fmalloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (items == nullptr) return -1;
    if (list->items != nullptr) {
        if (list->count > 0) std::memcpy(items, list->items, static_cast<size_t>(list->count) * sizeof(void*));
        sm_ffree(list->items);
    }
    list->items = items;
    list->capacity = capacity;
    return 0;
}

int ptrlist_insert(PtrList* list, void* item, int position) {
    if (list->count >= list->capacity && ptrlist_grow(list) != 0) return -1;
    if (position < 0 || position > list->count) position = list->count;
    // Shifts from the end downwards so that no pointer is overwritten before it has been copied:
    // inserting at 1 in A B C moves C to slot 3, then B to slot 2.
    for (int i = list->count; i > position; --i) list->items[i] = list->items[i - 1];
    list->items[position] = item;
    ++list->count;
    return position;
}

int ptrlist_append(PtrList* list, void* item) { return ptrlist_insert(list, item, -1); }

int ptrlist_remove_at(PtrList* list, int position) {
    if (position < 0 || position >= list->count) return -1;
    // Here the shift runs upwards for the same reason, and removing the last item moves nothing.
    for (int i = position; i + 1 < list->count; ++i) list->items[i] = list->items[i + 1];
    --list->count;
    return position;
}

int ptrlist_remove(PtrList* list, void* item) {
    const int position = ptrlist_find(list, item);
    return position < 0 ? -1 : ptrlist_remove_at(list, position);
}

void* ptrlist_get(const PtrList* list, int index) {
    if (list == nullptr || index < 0 || index >= list->count) return nullptr;
    return list->items[index];
}

int ptrlist_find(const PtrList* list, const void* item) {
    if (list == nullptr) return -1;
    for (int i = 0; i < list->count; ++i) {
        if (list->items[i] == item) return i;
    }
    return -1;
}

int ptrlist_count(const PtrList* list) { return list != nullptr ? list->count : 0; }

void ptrlist_clear(PtrList* list) { list->count = 0; }

void ptrlist_free(PtrList* list) {
    if (list == nullptr) return;
    sm_ffree(list->items);
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
}
