// A growable list of pointers: the small container that tab decks keep their
// cards in and tab cards their members (and that several driver records embed).
//
// The list owns only its item array, never the items. The array grows by five
// slots at a time and never shrinks; an empty list may have no array at all.
// A zero-initialised PtrList is an empty list.
#pragma once

#include <cstdint>

struct PtrList {
    int32_t count;
    int32_t capacity;
    void** items;
};

constexpr int PTRLIST_GROWTH = 5;

// Grows the array by PTRLIST_GROWTH slots (the old items copied over, the old
// array freed). 0, or -1 when the new array cannot be allocated (the list is
// then unchanged).
int ptrlist_grow(PtrList* list);
// Inserts item at position (a negative position or one past the count
// appends; later items move up). The position used, or -1 when growing fails.
int ptrlist_insert(PtrList* list, void* item, int position);
int ptrlist_append(PtrList* list, void* item);
// Removes the item at position (later items move down): the position, or -1
// when it is out of range.
int ptrlist_remove_at(PtrList* list, int position);
// Removes the first occurrence of item: its former position, or -1 when absent.
int ptrlist_remove(PtrList* list, void* item);
// The item at index, or null when out of range.
void* ptrlist_get(const PtrList* list, int index);
// The first position of item, or -1.
int ptrlist_find(const PtrList* list, const void* item);
int ptrlist_count(const PtrList* list);
// Empties the list; the array is kept.
void ptrlist_clear(PtrList* list);
// Frees the array and empties the list; a null list is allowed.
void ptrlist_free(PtrList* list);
