// Typed handles.
#include <gtest/gtest.h>

#include "report/rwhandle.h"

namespace {

// Checks that handles carry their type in the top byte and a slot index in the lower 24 bits, and
// that slots are reused and trimmed as handles are freed. A table of steps drives new, dup and
// free and compares the handle and the length of the type's slot list after each step. The slot
// lists are global, so each case frees what it made and ends with an empty list.
constexpr RwHandle h(int type, int index) { return static_cast<RwHandle>(type) << 24 | static_cast<RwHandle>(index); }

// One call and what must hold after it. Unused members are 0; free has no result to compare, so
// only the slot count shows its effect.
struct HandleStep {
    char op;       // 'n' new, 'f' free, 'd' dup of the handle
    int type;
    RwHandle handle;  // for free and dup
    RwHandle want;    // for new and dup
    int slots_after;  // slots of the type's list afterwards
};

struct HandleCase {
    const char* what;
    std::vector<HandleStep> steps;
};

// In the reuse case, freeing slot 1 of three leaves the count at 3, because slot 2 is still in
// use. Freeing slot 2 as well trims both and leaves 1.
const HandleCase kHandleCases[] = {
    {"the first run handle is 3 << 24 and comes back after a free",
     {{'n', 3, 0, h(3, 0), 1}, {'f', 3, h(3, 0), 0, 0}, {'n', 3, 0, h(3, 0), 1}, {'f', 3, h(3, 0), 0, 0}}},
    {"a free slot in the middle is reused first",
     {{'n', 4, 0, h(4, 0), 1}, {'n', 4, 0, h(4, 1), 2}, {'n', 4, 0, h(4, 2), 3},
      {'f', 4, h(4, 1), 0, 3}, {'n', 4, 0, h(4, 1), 3},
      {'f', 4, h(4, 1), 0, 3}, {'f', 4, h(4, 2), 0, 1}, {'f', 4, h(4, 0), 0, 0}}},
    {"freeing the tail trims back over free slots",
     {{'n', 5, 0, h(5, 0), 1}, {'n', 5, 0, h(5, 1), 2}, {'n', 5, 0, h(5, 2), 3},
      {'f', 5, h(5, 1), 0, 3}, {'f', 5, h(5, 2), 0, 1}, {'f', 5, h(5, 0), 0, 0}}},
    {"a dup takes the next slot; a dup of another type fails",
     {{'n', 6, 0, h(6, 0), 1}, {'d', 6, h(6, 0), h(6, 1), 2}, {'d', 7, h(6, 0), 0, 0},
      {'f', 6, h(6, 0), 0, 2}, {'f', 6, h(6, 1), 0, 0}}},
    {"values below 1 << 24 and unknown slots are ignored",
     {{'f', 1, 0, 0, 0}, {'f', 1, 0xffffff, 0, 0}, {'n', 1, 0, h(1, 0), 1}, {'f', 1, h(1, 7), 0, 1},
      {'f', 1, h(1, 0), 0, 0}}},
    {"an unknown type gives no handle", {{'n', 0, 0, 0, 0}, {'n', 9, 0, 0, 0}}},
};

TEST(RwHandle, Cases) {
    for (const HandleCase& c : kHandleCases) {
        SCOPED_TRACE(c.what);
        for (size_t k = 0; k < c.steps.size(); ++k) {
            // Adds the step's index to a failure message, since the steps of a case depend on each
            // other.
            SCOPED_TRACE(k);
            const HandleStep& s = c.steps[k];
            if (s.op == 'n') {
                // The record size of 16 plays no part in the handle values.
                EXPECT_EQ(rw_handle_new(s.type, 16), s.want);
            } else if (s.op == 'd') {
                EXPECT_EQ(rw_handle_dup(s.type, s.handle), s.want);
            } else {
                rw_handle_free(s.handle);
            }
            EXPECT_EQ(rw_handle_slot_count(s.type), s.slots_after);
        }
    }
}

TEST(RwHandle, RecordsAreZeroFilledTypedAndCopiedByDup) {
    const RwHandle run = rw_handle_new(RW_H_RUN, sizeof(int) * 4);
    auto* record = static_cast<int*>(rw_handle_get(RW_H_RUN, run));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[0] | record[1] | record[2] | record[3], 0);
    record[2] = 42;
    EXPECT_EQ(rw_handle_get(RW_H_DETAIL, run), nullptr);  // a run is no detail
    const RwHandle copy = rw_handle_dup(RW_H_RUN, run);
    ASSERT_NE(copy, 0u);
    auto* copied = static_cast<int*>(rw_handle_get(RW_H_RUN, copy));
    ASSERT_NE(copied, nullptr);
    // The copy has memory of its own, so freeing the first handle leaves it alone.
    EXPECT_NE(copied, record);
    EXPECT_EQ(copied[2], 42);
    rw_handle_free(run);
    // The copy sits in a later slot and keeps the list from being trimmed, so this lookup meets a
    // slot that exists but is free.
    EXPECT_EQ(rw_handle_get(RW_H_RUN, run), nullptr);  // free slot
    rw_handle_free(copy);
    // Freeing the last used slot also trims the free one before it.
    EXPECT_EQ(rw_handle_slot_count(RW_H_RUN), 0);
}

}  // namespace
