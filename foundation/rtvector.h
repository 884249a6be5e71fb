// Growable arrays of fixed-size elements, with a family of operations for
// arrays of pointers (lists of open libraries, lock stacks, allocation units).
//
// The storage comes from the runtime allocator. Growth multiplies the capacity
// by 1.5 so that appends are amortised constant; insertion and removal move the
// following elements with one block move. `size` never exceeds `capacity`, and
// the pointer operations need `esize` to be the size of a pointer; a violation
// stops the program.
#pragma once

#include <cstddef>

struct RtVector {
    void* data;         // capacity elements, or null when the capacity is 0
    unsigned size;      // elements in use
    size_t esize;       // bytes per element
    unsigned capacity;  // elements the storage holds
};

// Every operation below returns 0 on success and -1 on failure unless it says
// otherwise.

// A new empty vector of elements of esize bytes; null for esize 0 or no memory.
RtVector* vec_new(size_t esize);
// Frees the storage and the vector; null is accepted.
void vec_free(RtVector* v);
// Sets the capacity exactly, keeping the first min(size, capacity) elements
// and lowering size when needed; capacity 0 frees the storage.
int vec_reserve(RtVector* v, unsigned capacity);
// Sets size to n, growing the storage first when n exceeds the capacity; new
// elements are not initialised.
int vec_resize(RtVector* v, unsigned n);
// Inserts a copy of *element at index (0..size).
int vec_insert(RtVector* v, const void* element, unsigned index);
// Removes the element at index (below size); the freed last slot is zeroed.
int vec_remove(RtVector* v, unsigned index);
// Calls fn(element address, context) for every element in order.
int vec_each(RtVector* v, void (*fn)(void* element, void* context), void* context);

// The storage of a pointer vector as an array of pointer slots.
inline void** vec_ptr_slots(RtVector* v) { return static_cast<void**>(v->data); }

// Pointer vectors (esize == sizeof(void*)).
int vec_insert_ptr(RtVector* v, void* pointer, unsigned index);
// The index of the first entry equal to pointer, or -1.
int vec_find_ptr(RtVector* v, const void* pointer);
// Removes the first entry equal to pointer and returns it; null when absent.
void* vec_remove_ptr(RtVector* v, const void* pointer);
// Moves the non-null entries to the front in their order and sets size to their
// number; when that is below half the capacity, the capacity becomes two thirds
// of the old one (at least 16), or 16 when the vector became empty.
int vec_compact_ptr(RtVector* v);
// Sorts the entries by compare applied to the pointed-to objects.
int vec_sort_ptr(RtVector* v, int (*compare)(const void* a, const void* b));
// Binary search of a vector sorted by compare: the entry whose object compares
// equal to *key (compare(key, object)), or null.
void* vec_bsearch_ptr(RtVector* v, const void* key, int (*compare)(const void* a, const void* b));
// Calls fn(pointer, context) for every non-null entry; returns v.
RtVector* vec_each_ptr(RtVector* v, void (*fn)(void* pointer, void* context), void* context);
