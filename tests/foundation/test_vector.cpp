// Growable vectors and the big-endian integer helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/rtvector.h"

namespace {

// Checks an untyped growable vector, then 16- and 32-bit big-endian writers and readers. A vector
// is made for one element size, takes elements by address and exposes data, size and capacity, so
// the tests cast data back to the element type to compare contents. Vectors of pointers go through
// the _ptr functions, which compare stored addresses or, given a comparison function, the objects
// behind them. Tests share no vector: each makes and frees its own.
std::vector<int> ints_of(RtVector* v) {
    const int* p = static_cast<const int*>(v->data);
    return std::vector<int>(p, p + v->size);
}

TEST(RtVector, InsertAtSizeAppendsAndBeyondFails) {
    RtVector* v = vec_new(sizeof(int));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->size, 0u);
    EXPECT_EQ(v->capacity, 0u);
    EXPECT_EQ(v->data, nullptr);
    int values[] = {1, 2, 3};
    EXPECT_EQ(vec_insert(v, &values[0], 0), 0);
    EXPECT_EQ(vec_insert(v, &values[2], 1), 0);  // at size: append
    EXPECT_EQ(vec_insert(v, &values[1], 1), 0);  // in the middle
    // The size is 3 by now, so index 3 would still append; 4 would leave a gap and is refused
    // without changing the contents.
    EXPECT_EQ(vec_insert(v, &values[0], 4), -1); // size + 1
    EXPECT_EQ(ints_of(v), (std::vector<int>{1, 2, 3}));
    vec_free(v);
}

TEST(RtVector, RemoveMovesDownAndZeroesTheLastSlot) {
    RtVector* v = vec_new(sizeof(int));
    for (int i = 1; i <= 4; ++i) vec_insert(v, &i, v->size);
    EXPECT_EQ(vec_remove(v, 1), 0);
    EXPECT_EQ(ints_of(v), (std::vector<int>{1, 3, 4}));
    // Slot 3 is past the new size of 3 but still inside the allocation, which held four elements,
    // so it can be read directly.
    EXPECT_EQ(static_cast<int*>(v->data)[3], 0);
    EXPECT_EQ(vec_remove(v, 3), -1);
    vec_free(v);
}

struct GrowthCase { const char* what; unsigned capacity; unsigned n; unsigned want; };
// The wanted capacities fit one rule: take 16 for an empty vector, else one and a half times the
// old capacity, raise that to n if n is larger, then add half again. From 24 to 30: 36, then 54.
// From 24 to 40: 36 is too small, so 40, then 60.
const GrowthCase kGrowthCases[] = {
    {"from 16 to 17", 16, 17, 36},
    {"from empty to 1", 0, 1, 24},
    {"from empty to 100", 0, 100, 150},
    {"from 24 to 30", 24, 30, 54},
    {"from 24 to 40", 24, 40, 60},
};

TEST(RtVector, ResizeGrowsByHalvesPastTheRequest) {
    for (const auto& c : kGrowthCases) {
        SCOPED_TRACE(c.what);
        RtVector* v = vec_new(1);
        ASSERT_EQ(vec_reserve(v, c.capacity), 0);
        ASSERT_EQ(vec_resize(v, c.n), 0);
        EXPECT_EQ(v->capacity, c.want);
        EXPECT_EQ(v->size, c.n);
        vec_free(v);
    }
}

TEST(RtVector, ReserveSetsTheCapacityExactly) {
    RtVector* v = vec_new(sizeof(int));
    for (int i = 0; i < 10; ++i) vec_insert(v, &i, v->size);
    // Reserving below the size cuts elements off the end: ten become the first four. Reserving 0
    // also gives up the storage.
    ASSERT_EQ(vec_reserve(v, 4), 0);
    EXPECT_EQ(v->capacity, 4u);
    EXPECT_EQ(ints_of(v), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(vec_reserve(v, 0), 0);
    EXPECT_EQ(v->data, nullptr);
    EXPECT_EQ(v->size, 0u);
    vec_free(v);
}

TEST(RtVector, EachVisitsInOrder) {
    RtVector* v = vec_new(sizeof(int));
    for (int i = 5; i < 8; ++i) vec_insert(v, &i, v->size);
    std::vector<int> seen;
    // The lambda captures nothing, so the list it fills has to travel through the context pointer.
    vec_each(v, [](void* e, void* ctx) { static_cast<std::vector<int>*>(ctx)->push_back(*static_cast<int*>(e)); },
             &seen);
    EXPECT_EQ(seen, (std::vector<int>{5, 6, 7}));
    vec_free(v);
}

// ---- Pointer vectors ----

int compare_ints(const void* a, const void* b) {
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Yields -1, 0 or 1; for 10 and 40 it is 0 - 1 = -1. Subtracting the values instead could
    // overflow for ints far apart.
    return (x > y) - (x < y);
}

TEST(RtVectorPtr, FindAndRemoveTheFirstEqualEntry) {
    int a = 1, b = 2, c = 3;
    RtVector* v = vec_new(sizeof(void*));
    vec_insert_ptr(v, &a, 0);
    vec_insert_ptr(v, &b, 1);
    vec_insert_ptr(v, &a, 2);
    EXPECT_EQ(vec_find_ptr(v, &a), 0);
    EXPECT_EQ(vec_find_ptr(v, &c), -1);
    EXPECT_EQ(vec_remove_ptr(v, &c), nullptr);  // absent: nothing changes
    EXPECT_EQ(v->size, 3u);
    // &a is stored at 0 and 2. Only the first goes, so &b moves down to 0 and the second &a to 1.
    EXPECT_EQ(vec_remove_ptr(v, &a), &a);
    EXPECT_EQ(v->size, 2u);
    EXPECT_EQ(vec_ptr_slots(v)[0], &b);
    EXPECT_EQ(vec_ptr_slots(v)[1], &a);
    vec_free(v);
}

TEST(RtVectorPtr, CompactKeepsOrderAndShrinks) {
    int x[3] = {1, 2, 3};
    RtVector* v = vec_new(sizeof(void*));
    ASSERT_EQ(vec_reserve(v, 100), 0);
    ASSERT_EQ(vec_resize(v, 100), 0);
    // Compaction drops null entries, so every slot must be null before the three at 10, 50 and 99
    // are set.
    std::memset(v->data, 0, 100 * sizeof(void*));
    vec_ptr_slots(v)[10] = &x[0];
    vec_ptr_slots(v)[50] = &x[1];
    vec_ptr_slots(v)[99] = &x[2];
    ASSERT_EQ(vec_compact_ptr(v), 0);
    EXPECT_EQ(v->size, 3u);
    // Three entries remain, yet the capacity goes from 100 only to 66, two thirds rounded down.
    EXPECT_EQ(v->capacity, 66u);
    EXPECT_EQ(vec_ptr_slots(v)[0], &x[0]);
    EXPECT_EQ(vec_ptr_slots(v)[1], &x[1]);
    EXPECT_EQ(vec_ptr_slots(v)[2], &x[2]);
    // Emptied: capacity 16.
    std::memset(v->data, 0, 3 * sizeof(void*));
    ASSERT_EQ(vec_compact_ptr(v), 0);
    EXPECT_EQ(v->size, 0u);
    EXPECT_EQ(v->capacity, 16u);
    vec_free(v);
}

TEST(RtVectorPtr, SortsAndSearchesByThePointedToObjects) {
    int values[] = {40, 10, 30, 20, 50};
    RtVector* v = vec_new(sizeof(void*));
    // The loop variable must be a reference: the vector stores the address of each array element,
    // and a copy's address would be dead after its turn.
    for (int& x : values) vec_insert_ptr(v, &x, v->size);
    ASSERT_EQ(vec_sort_ptr(v, compare_ints), 0);
    std::vector<int> sorted;
    vec_each_ptr(v, [](void* p, void* ctx) { static_cast<std::vector<int>*>(ctx)->push_back(*static_cast<int*>(p)); },
                 &sorted);
    EXPECT_EQ(sorted, (std::vector<int>{10, 20, 30, 40, 50}));
    int key = 30, missing = 35;
    // The key is a separate int, so the match is by value. Sorting moved the pointers and not the
    // ints, so 30 is still at values[2].
    EXPECT_EQ(vec_bsearch_ptr(v, &key, compare_ints), &values[2]);
    EXPECT_EQ(vec_bsearch_ptr(v, &missing, compare_ints), nullptr);
    vec_free(v);
}

TEST(RtVectorPtr, EachSkipsNullEntriesAndReturnsTheVector) {
    int a = 7;
    RtVector* v = vec_new(sizeof(void*));
    vec_insert_ptr(v, nullptr, 0);
    vec_insert_ptr(v, &a, 1);
    int calls = 0;
    EXPECT_EQ(vec_each_ptr(v, [](void*, void* ctx) { ++*static_cast<int*>(ctx); }, &calls), v);
    EXPECT_EQ(calls, 1);
    vec_free(v);
}

TEST(RtVectorDeathTest, PointerOperationsNeedPointerElements) {
    RtVector* v = vec_new(sizeof(int));
    // Relies on int and pointers having different sizes, as with 64-bit pointers. The statement
    // runs in a child process, so v survives here for the next check.
    EXPECT_DEATH(vec_find_ptr(v, nullptr), "v->esize == sizeof\\(void \\*\\)");
    v->size = 5;  // beyond the capacity of 0
    EXPECT_DEATH(vec_remove(v, 0), "v->size <= v->capacity");
    v->size = 0;
    vec_free(v);
}

// ---- Big-endian integers ----

struct Put16Case { const char* what; int32_t value; uint8_t b0, b1; };
// Negative values are stored in two's complement: -32767 is 65536 - 32767 = 32769, or 0x8001. Only
// -32768 departs from this and becomes 0.
const Put16Case kPut16Cases[] = {
    {"-1", -1, 0xFF, 0xFF},
    {"most negative stored as 0", -32768, 0x00, 0x00},
    {"most positive", 32767, 0x7F, 0xFF},
    {"-32767", -32767, 0x80, 0x01},
    {"258", 258, 0x01, 0x02},
};

TEST(BigEndian, Put16WritesMostSignificantFirst) {
    for (const auto& c : kPut16Cases) {
        SCOPED_TRACE(c.what);
        // The 0xAA bytes on both sides of the target show that offset 1 is honoured and exactly
        // two bytes are written.
        uint8_t buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
        be_put_s16(buffer, 1, c.value);
        EXPECT_EQ(buffer[0], 0xAA);
        EXPECT_EQ(buffer[1], c.b0);
        EXPECT_EQ(buffer[2], c.b1);
        EXPECT_EQ(buffer[3], 0xAA);
    }
}

struct Put32Case { const char* what; int32_t value; uint8_t b[4]; };
const Put32Case kPut32Cases[] = {
    {"-1", -1, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"most negative stored as 0", INT32_MIN, {0, 0, 0, 0}},
    {"most positive", INT32_MAX, {0x7F, 0xFF, 0xFF, 0xFF}},
    {"0x01020304", 0x01020304, {1, 2, 3, 4}},
};

TEST(BigEndian, Put32WritesMostSignificantFirst) {
    for (const auto& c : kPut32Cases) {
        SCOPED_TRACE(c.what);
        uint8_t buffer[6] = {};
        be_put_s32(buffer, 2, c.value);
        EXPECT_EQ(std::memcmp(buffer + 2, c.b, 4), 0);
    }
}

TEST(BigEndian, GetReadsSignedValues) {
    const uint8_t a[] = {0x80, 0x00, 0x00, 0x01};
    EXPECT_EQ(be_get_s32(a, 0), -2147483647);
    const uint8_t b[] = {0x00, 0xFF, 0xFE};
    EXPECT_EQ(be_get_s16(b, 1), -2);
    // The low byte 0xFF must not be sign-extended: 0x00FF is 255, while 0xFFFE one byte further on
    // is -2.
    EXPECT_EQ(be_get_s16(b, 0), 255);
    const uint8_t c[] = {0x80, 0x00};
    EXPECT_EQ(be_get_s16(c, 0), -32768);  // readers do not map it
}

TEST(BigEndian, RoundTripsEveryOtherValue) {
    uint8_t buffer[4];
    for (int32_t v : {-32767, -300, -1, 0, 1, 300, 32767}) {
        be_put_s16(buffer, 0, v);
        EXPECT_EQ(be_get_s16(buffer, 0), v);
    }
    // Starts one above INT32_MIN, because the writer stores INT32_MIN as 0 and it would read back
    // as 0. The 16-bit list leaves out -32768 for the same reason.
    for (int32_t v : {INT32_MIN + 1, -70000, -1, 0, 70000, INT32_MAX}) {
        be_put_s32(buffer, 0, v);
        EXPECT_EQ(be_get_s32(buffer, 0), v);
    }
}

}  // namespace
