// Engine-wide state of the built-in engine's storage layer.
//
// The engine is single-threaded and keeps one instance of everything here,
// defined in vdb/globals.cpp next to vdb_error and vdb_warning:
//   - the temporary database that holds intermediate results and order lists,
//   - the default page buffer for catalog pages read before the catalog
//     tables' own descriptors are loaded,
//   - the 1024-byte row scratch buffer rows are built and read in,
//   - the list of open databases, the table-descriptor cache, the list of open
//     scans and the counter that names temporary tables,
//   - the state of the one sort that can run at a time, and the engine-owned
//     copy of the last temporary file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Bytes of the row scratch buffer: room for the longest row.
constexpr int VDB_ROW_SCRATCH_SIZE = 1024;

struct VdbDatabase;
struct VdbPageBuffer;
struct VdbTableDesc;
struct VdbScan;

// The sort file of a sorted scan: one record per live row (key fields, then the
// row's position) sorted by the scan's keys.
struct VdbSortState {
    FILE* stream = nullptr;      // the open sort file, null when none
    char* name = nullptr;        // its name (own copy), removed at close
    long count = 0;              // records written
    int key_length = 0;          // bytes of key fields per record
    VdbScan* scan = nullptr;     // the scan whose keys order the records
    uint8_t* record = nullptr;   // packing buffer
    int record_size = 0;         // bytes the packing buffer holds
    // What the last external sort took: records per in-memory run and the bytes
    // of its run buffer (the sort's whole working memory).
    long last_run_records = 0;
    size_t last_run_bytes = 0;
    // Records kept in memory while they fit the sort memory: sorted there, and
    // no file is made. stream stays null while they are. order lists the
    // records by their place in memory, in sorted order, once they are sorted.
    uint8_t* memory = nullptr;
    size_t memory_used = 0;
    size_t memory_size = 0;
    uint32_t* order = nullptr;
    size_t order_size = 0;
    long next = 0;              // next record delivered from memory
    bool in_memory = false;
    // Once the records outgrow the memory they go to the sort file in sorted
    // runs of this many records (the last one shorter), merged at the end.
    long run_records = 0;
    size_t memory_budget = 0;   // vdb_sort_memory() when the sort began
    // Bytes of the row each record carries after its position (0: records
    // are keys and position only).
    int row_length = 0;
    bool carry_rows = false;
    // The records carry their rows and the keys are read there: a record is
    // the row's position and the row, without key fields of its own.
    bool keys_in_row = false;
    // The sorted records are read once, in their order (a carried sort's):
    // the last merge of the sort file's runs is made as they are read.
    bool sequential = false;
    // After the sort through files, the width of the sorted runs the file
    // holds (all the records when one).
    long run_width = 0;
};

// Bytes of records a sort keeps in memory before it writes them to a sort
// file, and of the runs the sort through files makes: VDB_SORT_MEMORY (at
// least 4096), else 4 MiB. The record memory grows from 4 KiB as records
// come, so a small sort takes little.
constexpr long long VDB_SORT_MEMORY_DEFAULT = 4LL << 20;
size_t vdb_sort_memory();

struct VdbEngineState {
    VdbDatabase* temp_db = nullptr;
    VdbPageBuffer* default_buffer = nullptr;
    uint8_t* row_scratch = nullptr;       // 1024 bytes
    VdbDatabase* databases = nullptr;     // open databases, newest first
    uint32_t temp_table_counter = 0;      // names temporary tables "@0", "@1", ...
    VdbTableDesc* descriptors = nullptr;  // descriptor cache, most recent first
    VdbScan* scans = nullptr;             // open scans, most recent first
    char* temp_name = nullptr;            // engine-owned copy of the last temporary name
    VdbSortState sort;
    // Bytes of sort memory that another operator of the running statement
    // holds while a sort begins beside it (the groups of a grouped query
    // going into its ORDER BY sort): the sort keeps its records within the
    // rest of the sort memory, and never less than half of it.
    size_t sort_memory_held = 0;
    // How the last join by pairs went, for tests: 0 none, 1 the inner side
    // indexed in memory, 2 pairs with the outer side in memory, 3 pairs
    // through parts in files, 4 the inner side indexed (many pairs a row).
    int last_pair_join = 0;
    // Outer rows that looked their inner rows up in a join index's hash
    // table, for tests.
    long join_index_probes = 0;
};

extern VdbEngineState vdb_engine;

// Bytes of memory one sort or one join index of a statement may take before
// the work goes to files (a sort) or is done without it (a join):
// VDB_WORK_MEMORY (at least 65536), else 16 MiB. (A write transaction's
// changed pages stay in memory up to the same setting, else 1 MiB.)
size_t vdb_work_memory();

// Fault injection for tests of what a killed process leaves behind: when set,
// the hook is called with the name of each point the storage layer passes
// (journal record written, row stored, commit marker, ...). Null in production.
using VdbFaultHook = void (*)(const char* point);
extern VdbFaultHook vdb_fault_hook;

inline void vdb_fault_point(const char* point) {
    if (vdb_fault_hook != nullptr) vdb_fault_hook(point);
}
