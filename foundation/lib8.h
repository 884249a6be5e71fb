// Library files in format 8: the driver that reads and writes them.
//
// The layout of the file and the commit rule are described at the head of
// lib8.cpp. The library layer (library.h) calls the driver's operations with the
// library already locked; nothing else calls them directly.
#pragma once

#include <cstdint>

#include "foundation/library.h"

struct RtVector;

// Kinds of allocation units (the record type of the unit's record).
constexpr int AU_MAP = 1;
constexpr int AU_DIRECTORY = 2;
constexpr int AU_CM_STRING = 3;
constexpr int AU_MEMBER = 4;
constexpr int AU_FREE = 5;

// One allocation unit.
struct KvAllocUnit {
    int kind;               // AU_...
    int index;              // slot in the allocation-unit map
    bool dirty;             // header to write at the next commit; on a free unit:
                            // freed in the current transaction (not reused before it)
    bool keep;              // free unit whose old content the last commit still uses
    int slack;              // member-data units: zero bytes after the data
    KvLibMember* member;    // member-data units
    int32_t start;          // file offset, a multiple of 16
    int32_t length;         // a multiple of 16
};

// Dirty flags of the driver state.
constexpr int LIB8_MAP_CHANGED = 1;
constexpr int LIB8_END_MOVED = 2;
constexpr int LIB8_TRUNCATE = 4;

// The format-8 library handle: the common part, then the driver's state.
struct Lib8Library : KvLibrary {
    int32_t counter;          // update counter of the cached tables (0: none loaded)
    int32_t map_offset;       // offset of the allocation-unit map record
    int map_entry_size;       // bytes per map entry (4 written here)
    int info_size;            // bytes per file-info record (82 written here)
    uint32_t header_flags;    // bit 0: file-info records carry a commit serial
    int32_t header_data;      // offset of the library header's 16 data bytes
    int32_t first_au;         // start of the first allocation unit
    int32_t trailer;          // offset of the end record
    unsigned version;         // library version word of the file header
    int dirty;                // LIB8_...
    int map_index;            // special units, LIB_NO_UNIT for none
    int dir_index;
    int cm_index;
    RtVector* au_table;       // KvAllocUnit* by index; null for an unused slot
    RtVector* au_list;        // KvAllocUnit* sorted by start
    RtVector* slots;          // KvLibMember* by directory slot; null for an empty slot
    bool untrusted;           // repairs were applied in memory only: reload next time
};

// Registers the format-8 driver with the library layer (done at start-up).
void kv_lib8_register();
// The open function (called by the library layer with an open file object).
KvLibrary* kv_lib8_open(KvFile* file, KvLibError* error);

// Points at which the driver offers a test to stop the process, as a crash
// would: before every write to the file, after a member's data are written,
// after its directory entry is written, inside the commit before and after the
// header update.
enum class Lib8Point {
    Write,
    DataWritten,
    EntryWritten,
    MapWritten,
    HeadersWritten,
    HeaderUpdated,
    Committed,
};
// A function called at each point (null: none). Tests only.
using Lib8PointHook = void (*)(Lib8Point point);
void lib8_set_point_hook(Lib8PointHook hook);
