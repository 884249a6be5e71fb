// Placement entries: the report settings of a screen widget or label, kept as
// one record of code 61 ('=') in the object's attribute list:
//
//   byte  field
//   0     record length (at most 255)
//   1     61
//   2-3   placement, 16-bit big-endian: 0 as placed, 1 float left, 2 float
//         right, 3 centre, 4 right-justify
//   4-5   value kind: 0 screen value, 1 page counter, 2 value from a source,
//         3 list (one occurrence per update), 4 sum
//   6-7   context, 9999 when not set
//   8...  three texts, each ended by a zero byte: value source ("screen!widget"
//         or a field of the report screen), initialize in, update in (names
//         of report objects)
//
// A missing entry, or one whose length byte is below 3, reads as the
// defaults; a short or unterminated tail reads as far as it goes.
//
// One thread.
#pragma once

#include <string>

struct ScreenObject;

constexpr int RW_PLACEMENT_CODE = 61;
constexpr int RW_CONTEXT_UNSET = 9999;

// Value kinds.
enum RwValueKind : int {
    RW_VALUE_SCREEN = 0,
    RW_VALUE_PAGE_COUNTER = 1,
    RW_VALUE_SOURCE = 2,
    RW_VALUE_LIST = 3,
    RW_VALUE_SUM = 4,
};

struct RwPlacementEntry {
    int placement = 0;
    int value = RW_VALUE_SCREEN;
    int context = RW_CONTEXT_UNSET;
    std::string source;
    std::string initialize_in;
    std::string update_in;
};

// The object's entry, or the defaults.
RwPlacementEntry rw_placement_read(ScreenObject* object);
// Stores the entry. 0; -1 when the record would pass 255 bytes (nothing
// written); -2 when memory runs out.
int rw_placement_write(ScreenObject* object, const RwPlacementEntry& entry);
