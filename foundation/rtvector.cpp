// Growable arrays of fixed-size elements.
#include "foundation/rtvector.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/alloc.h"
#include "foundation/rtassert.h"

namespace {

// A broken invariant is a programming error: report it and stop.
void vec_check(bool ok, const char* what) {
    if (!ok) rt_assert_failed(what, "vectors");
}

void vec_check_size(const RtVector* v) { vec_check(v->size <= v->capacity, "v->size <= v->capacity"); }
void vec_check_ptr(const RtVector* v) { vec_check(v->esize == sizeof(void*), "v->esize == sizeof(void *)"); }

// The index is not checked here; callers keep it below the capacity. The offset is computed in
// size_t because esize has that type.
unsigned char* vec_at(RtVector* v, unsigned index) { return static_cast<unsigned char*>(v->data) + index * v->esize; }

// The capacity vec_resize grows to for n elements.
unsigned long long vec_grown_capacity(unsigned capacity, unsigned n) {
    // Growth takes a 1.5 step here and at least one more in the loop, so the result always exceeds
    // n. Capacity 0 with n 1 gives 16, then 24; capacity 24 with n 25 gives 36, then 54.
    unsigned long long c = capacity == 0 ? 16 : capacity * 3ull / 2;
    if (c < n) c = n;
    do {
        c = c * 3 / 2;
    } while (c <= n);
    return c;
}

}  // namespace

RtVector* vec_new(size_t esize) {
    // vec_reserve divides by esize, so 0 must never get into a vector.
    if (esize == 0) return nullptr;
    auto* v = static_cast<RtVector*>(mem_zalloc(sizeof(RtVector)));
    if (v != nullptr) v->esize = esize;
    return v;
}

// Objects that a pointer vector's entries point to are not freed; they stay with the caller.
void vec_free(RtVector* v) {
    if (v == nullptr) return;
    sm_ffree(v->data);
    sm_ffree(v);
}

// The new block is allocated and filled before the old one is freed, so a failure leaves the
// vector unchanged.
int vec_reserve(RtVector* v, unsigned capacity) {
    if (v == nullptr) return -1;
    vec_check_size(v);
    void* data = nullptr;
    if (capacity > 0) {
        unsigned long long bytes = static_cast<unsigned long long>(capacity) * v->esize;
        // Dividing back reveals a product that wrapped around in 64 bits.
        if (bytes / v->esize != capacity || bytes > SIZE_MAX) return -1;
        data = sm_fmalloc(static_cast<size_t>(bytes));
        if (data == nullptr) return -1;
        unsigned keep = v->size < capacity ? v->size : capacity;
        if (keep > 0) std::memcpy(data, v->data, keep * v->esize);
    }
    sm_ffree(v->data);
    v->data = data;
    v->capacity = capacity;
    if (v->size > capacity) v->size = capacity;
    return 0;
}

int vec_resize(RtVector* v, unsigned n) {
    if (v == nullptr) return -1;
    vec_check_size(v);
    if (n > v->capacity) {
        unsigned long long c = vec_grown_capacity(v->capacity, n);
        // Without this cap the cast below would drop the high bits and reserve too little.
        if (c > 0xffffffffull) c = 0xffffffffull;
        if (c < n || vec_reserve(v, static_cast<unsigned>(c)) != 0) return -1;
    }
    v->size = n;
    return 0;
}

// element must not point into this vector: growth frees the old block, and the shift moves entries
// before the copy is made.
int vec_insert(RtVector* v, const void* element, unsigned index) {
    if (v == nullptr || element == nullptr) return -1;
    vec_check_size(v);
    // At the largest size, old_size + 1 would wrap to 0.
    if (index > v->size || v->size == 0xffffffffu) return -1;
    const unsigned old_size = v->size;
    if (vec_resize(v, old_size + 1) != 0) return -1;
    if (index < old_size) std::memmove(vec_at(v, index + 1), vec_at(v, index), (old_size - index) * v->esize);
    std::memcpy(vec_at(v, index), element, v->esize);
    return 0;
}

int vec_remove(RtVector* v, unsigned index) {
    if (v == nullptr) return -1;
    vec_check_size(v);
    // This also rejects an empty vector, so size - 1 cannot wrap.
    if (index >= v->size) return -1;
    const unsigned last = v->size - 1;
    if (index < last) std::memmove(vec_at(v, index), vec_at(v, index + 1), (last - index) * v->esize);
    std::memset(vec_at(v, last), 0, v->esize);
    v->size = last;
    return 0;
}

int vec_each(RtVector* v, void (*fn)(void* element, void* context), void* context) {
    if (v == nullptr || fn == nullptr) return -1;
    vec_check_size(v);
    // Size and address are read anew on each pass, so entries that fn appends are visited too.
    for (unsigned i = 0; i < v->size; ++i) fn(vec_at(v, i), context);
    return 0;
}

int vec_insert_ptr(RtVector* v, void* pointer, unsigned index) {
    if (v == nullptr) return -1;
    vec_check_ptr(v);
    // The address of the parameter is passed so that the pointer itself, not the object behind it,
    // is copied into the slot.
    return vec_insert(v, &pointer, index);
}

int vec_find_ptr(RtVector* v, const void* pointer) {
    if (v == nullptr) return -1;
    vec_check_ptr(v);
    vec_check_size(v);
    void** slots = vec_ptr_slots(v);
    for (unsigned i = 0; i < v->size; ++i) {
        if (slots[i] == pointer) return static_cast<int>(i);
    }
    return -1;
}

void* vec_remove_ptr(RtVector* v, const void* pointer) {
    int index = vec_find_ptr(v, pointer);
    if (index < 0) return nullptr;
    // Read before the removal, which shifts or zeroes this slot.
    void* found = vec_ptr_slots(v)[index];
    vec_remove(v, static_cast<unsigned>(index));
    return found;
}

int vec_compact_ptr(RtVector* v) {
    if (v == nullptr) return -1;
    vec_check_ptr(v);
    vec_check_size(v);
    void** slots = vec_ptr_slots(v);
    unsigned kept = 0;
    for (unsigned i = 0; i < v->size; ++i) {
        // kept never passes i, so only slots already read are overwritten.
        if (slots[i] != nullptr) slots[kept++] = slots[i];
    }
    v->size = kept;
    // Dividing by 2.0 keeps the half: 12 entries of capacity 25 count as below half. Two thirds of
    // the capacity then still holds every kept entry, as with 20 entries when 54 becomes 36.
    if (kept < v->capacity / 2.0) {
        unsigned capacity = kept == 0 ? 16 : static_cast<unsigned>(v->capacity * 2ull / 3);
        if (capacity < 16) capacity = 16;
        if (capacity != v->capacity) return vec_reserve(v, capacity);
    }
    return 0;
}

namespace {
using Compare = int (*)(const void*, const void*);

// qsort_r hands over slot addresses; one dereference gives compare the objects themselves. The
// caller's compare travels as the context argument.
int vec_compare_objects(const void* a, const void* b, void* compare) {
    return reinterpret_cast<Compare>(compare)(*static_cast<void* const*>(a), *static_cast<void* const*>(b));
}
}  // namespace

// Null entries are not skipped and reach compare, so compact first unless compare accepts null.
int vec_sort_ptr(RtVector* v, int (*compare)(const void* a, const void* b)) {
    if (v == nullptr || compare == nullptr) return -1;
    vec_check_ptr(v);
    vec_check_size(v);
    if (v->size > 1)
        ::qsort_r(v->data, v->size, sizeof(void*), vec_compare_objects, reinterpret_cast<void*>(compare));
    return 0;
}

void* vec_bsearch_ptr(RtVector* v, const void* key, int (*compare)(const void* a, const void* b)) {
    if (v == nullptr || compare == nullptr) return nullptr;
    vec_check_ptr(v);
    vec_check_size(v);
    void** slots = vec_ptr_slots(v);
    unsigned low = 0;
    unsigned high = v->size;
    while (low < high) {
        // The range still to search is low up to but not including high. Among entries that
        // compare equal, the first one probed is returned, not necessarily the lowest.
        unsigned mid = low + (high - low) / 2;
        int order = compare(key, slots[mid]);
        if (order == 0) return slots[mid];
        if (order < 0) high = mid;
        else low = mid + 1;
    }
    return nullptr;
}

RtVector* vec_each_ptr(RtVector* v, void (*fn)(void* pointer, void* context), void* context) {
    if (v == nullptr || fn == nullptr) return v;
    vec_check_ptr(v);
    vec_check_size(v);
    for (unsigned i = 0; i < v->size; ++i) {
        // The slots are fetched on each pass because fn may make the vector move its storage.
        void* p = vec_ptr_slots(v)[i];
        if (p != nullptr) fn(p, context);
    }
    return v;
}
