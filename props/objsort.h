// Sorting the occurrences of a field (sm_obj_sort, sm_obj_sort_auto in
// include/sm_prop.h).
//
// The field's occurrences are copied into a sort buffer of fixed-size slots,
// one per occurrence: its text with the terminating zero and, in the slot's
// last byte, its validated and modified bits. An array of pointers to the
// slots is sorted with the comparison the field's sort_order names; then the
// field, and every other field of its synchronised group, receives its texts,
// state bits and per-occurrence properties in the sorted order.
//
// The transaction manager's request hook hears of the reordering: request 14
// with (slot size, direction, count, SortChangeRecord) before the texts are
// written, request 15 with (the answer to 14, 0, 0, the same record) after.
//
// One thread.
#pragma once

struct ItemRef;

// Requests of the transaction manager's request hook around a sort.
constexpr int TM_REQ_SORT_BEGIN = 14;
constexpr int TM_REQ_SORT_END = 15;

// What the request hook receives with requests 14 and 15; valid for the
// call only.
struct SortChangeRecord {
    ItemRef* item;          // a reference to the sorted field (whole field)
    char* const* sorted;    // count pointers to the slots, in sorted order
    char* slots;            // count slots of the slot size
};

// Slot bits in a slot's last byte.
constexpr unsigned char SORT_SLOT_VALIDATED = 0x01;
constexpr unsigned char SORT_SLOT_MODIFIED = 0x02;
