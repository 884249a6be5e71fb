// Tables of the built-in engine: the catalog lookup and the descriptor cache,
// creating and dropping tables with their systabs, syscols and key rows, scans
// in file order or sorted order, and inserting, updating and deleting rows with
// every change journalled.
//
// Catalog tables (ttype 0), all found through their own systabs rows:
//   systabs     tname c32, ttype i16, ncols i16, seek i32            row 49 bytes
//   syscols     tname c32, cname c32, ctype i16, length i16          row 77 bytes
//   syskeys     tname c32, keyno i32, resolved c1, hasreflist c1,
//               rtname c32, keytype c1                                row 84 bytes
//   syskeycols  tname c32, keyno i32, position i32, cname c32         row 81 bytes
//   sysrkeycols tname c32, keyno i32, position i32, cname c32         row 81 bytes
// Row offsets read field by field:
//   systabs  0 status, 1 tname, 35 ttype, 39 ncols, 43 seek
//   syscols  0 status, 1 tname, 35 cname, 69 ctype (+1024 NOT NULL), 73 length
// ttype: 0 catalog table, bit 1 made by CREATE TABLE, bit 2 temporary table; in
// memory bit 4 marks a table of a read-only database. seek is the table's first
// data page, 0 while it has never held a row. A table's columns are its live
// syscols rows in chain order. Names are compared byte for byte.
//
// Rows are fixed-length and never move: a row is addressed by its file position
// for its whole life; deleted rows keep their slots (status 1). Data tables
// always append; systabs and syscols reuse deleted slots.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "vdb/dbfile.h"
#include "vdb/values.h"
#include "vdb/vdb_types.h"

struct VdbSavedPosition;
struct VdbSortedRows;

// ttype bits.
constexpr int VDB_TTYPE_USER = 1;
constexpr int VDB_TTYPE_TEMP = 2;
constexpr int VDB_TTYPE_READONLY = 4;

// The catalog rows' lengths and field offsets are in vdb/dbfile.h, which
// builds a new database's catalog from them.
// Longest sum over a table's columns of (stored width + 2).
constexpr int VDB_MAX_COLUMN_BYTES = 1017;
// Row positions on an order page of a sorted scan.
constexpr int VDB_ORDER_ENTRIES = 254;

// One table in use, kept in the engine's descriptor cache.
struct VdbTableDesc {
    VdbTableDesc* next;
    VdbTableDesc* prev;
    VdbDatabase* db;
    VdbPageBuffer* buffer;      // made on first use
    char name[VDB_NAME_SIZE];
    int16_t ttype;              // catalog ttype, plus 4 in a read-only database
    int32_t seek_position;      // file position of the seek word of the systabs row
    int32_t first_page;         // 0 while the table has no page
    int32_t append;             // where the next row goes, 0 while not known;
                                // for syscols the free-slot hint
    int ncols;
    VdbColumn* columns;         // name, type, stored width, not-null
    bool system;                // one of the system tables' names
};

// The current row of a scan.
struct VdbRowHolder {
    int32_t position;           // file position of the row
    int length;                 // 0 = no current row
    uint8_t bytes[1024];
};

// One sort key of a sorted scan, addressed by sort position.
struct VdbSortKey {
    VdbCompareFn compare;
    int offset;                 // of the column's value in the row
    int width;                  // stored width
    int direction;              // 0 none, 1 ascending, other descending
};

// A cursor over one table.
// A test of a stored row (its bytes as the table holds them): VDB_ROW_REFUSED
// when the row can be passed over, the statement's condition refusing it for
// certain; VDB_ROW_TAKEN when the condition certainly takes it; else
// VDB_ROW_UNTOLD.
enum : int { VDB_ROW_REFUSED = 0, VDB_ROW_UNTOLD = 1, VDB_ROW_TAKEN = 2 };
using VdbRowTestFn = int (*)(const void* data, const uint8_t* row);

struct VdbScan {
    VdbScan* next;
    VdbScan* prev;
    FILE* stream;               // the table's database stream
    VdbTableDesc* table;
    int32_t order_list;         // first order page in the temporary database, 0 when none
    int32_t current_page;       // data page (unsorted) or order page (sorted)
    int slot;                   // slots of the current page consumed
    int page_count;             // row count of the current page
    VdbRowHolder* holder;       // made on first use
    VdbSavedPosition* saved;    // saved positions
    int key_count;              // bindings of the sorting column list, 0 when unsorted
    VdbSortKey* keys;
    VdbChainGuard guard;        // pages moved through since the rewind (loop check)
    // A sorted scan that carries its rows: its sort keeps each row with its
    // position, and the fetches deliver the rows from there in order (slot
    // counts those delivered) instead of reading each at its position. Its
    // rows are those the table had at the rewind.
    bool carry_rows;
    VdbSortedRows* sorted;
    // Rows sorted as they come (vdb_scan_sort_begin) whose sort is not open
    // yet: it opens at the first row, as a sorted rewind of a table without
    // rows opens none; sequential is how it is to be read.
    bool sort_waiting;
    bool sort_sequential;
    // The list the rows were last delivered into and, per table column, the
    // index of its binding there (-1: none), made at the first fetch into
    // that list: later fetches into it deliver without looking names up.
    const VdbColumn* map_list;
    int map_count;
    int16_t* map;               // the table's column count of entries, made on first use
    VdbDeliveryStep* steps;     // the map's steps (room for the column count), made with it
    int nsteps;
    int row_length;             // the table's row length once known, else 0
    // A delivery split in two (vdb_scan_deliver_in_two): the list and the map
    // of the columns delivered only when asked for; null when not split.
    VdbColumn* later_list;
    int16_t* later_map;
    VdbDeliveryStep* later_steps;
    int later_nsteps;
    // A test of the stored rows an unsorted scan applies before it makes a
    // row its current one (vdb_scan_set_row_test); null when none.
    VdbRowTestFn row_test;
    void* row_test_data;
    bool row_taken;  // the test found that the condition takes the row fetched last
    int64_t delivered;  // rows vdb_scan_fetch has made current since the scan was opened
    // The list rows were last built from (vdb_scan_insert, vdb_scan_update)
    // and, per table column, the index of its binding there (-1: none), made
    // at the first row built from that list: later rows are built without
    // looking names up.
    const VdbColumn* build_list;
    int build_count;
    int16_t* build_map;
};

// ---- Catalog and descriptors -----------------------------------------------

// The descriptor of a table, from the cache or the catalog. Null with code 21
// (no database), 24 (no such table), 18 (damaged catalog) or 1.
VdbTableDesc* vdb_table_open(VdbDatabase* db, const char* name);
// The number of columns of a table, or -1 with the code of vdb_table_open.
int vdb_table_column_count(VdbDatabase* db, const char* name);
// Fills list (room for capacity bindings) with the name, type, buffer length (4
// for types 101-103, 8 for 104, 36 for 105, the declared length for 106) and
// not-null flag of each column, and sets *count to the number of columns. 0, or
// -1 when the table is unknown.
int vdb_table_describe(VdbDatabase* db, const char* name, VdbColumn* list, int capacity, int* count);

// Checks the columns of a new table, in this order: at least one, each of a
// known type (26), the row no longer than a page takes (36), no name twice
// (32). Time linear in the number of columns. 0, or -1 with the code.
int vdb_columns_check(const VdbColumn* columns, int ncols);

// Creates a table of the columns of a list (their types and, for characters,
// lengths), checked with vdb_columns_check. 0, or -1 with code 21, 22, 26,
// 32, 36, 39 (read-only database) or 18.
int vdb_table_create(VdbDatabase* db, const char* name, VdbColumn* columns, int ncols, int ttype);
// CREATE TABLE: the table (ttype 1) and its key definitions in syskeys,
// syskeycols and sysrkeycols. Ends with the database committed to disk.
int vdb_create_table(VdbDatabase* db, const char* name, VdbColumn* columns, int ncols,
                     const VdbConstraintList* constraints);
// A new temporary table "@n" of the column list in the temporary database and an
// open scan on it (sorted when the list has sort directions, carrying its rows
// when asked: vdb_scan_open); null with the code.
VdbScan* vdb_table_create_temp(VdbColumn* columns, int ncols, bool carry_rows = false);
// DROP TABLE: marks its catalog rows deleted, deletes its key rows and frees its
// pages. Ends with the transaction committed. 0, or -1 with code 23, 24,
// 27, 39 or 18.
int vdb_table_drop(VdbDatabase* db, const char* name);

// 1 with code 23 for the names of the catalog tables and the reserved
// "sysindexes" and "sysviews"; else 0.
int vdb_is_system_table(const char* name);
// -1 with code 27 when an open scan reads a table of that name; else 0.
int vdb_table_in_use(const char* name);
// Writes back and frees the descriptor of a table and takes it out of the cache.
void vdb_forget_descriptor(VdbDatabase* db, const char* name);
// Closes every scan on a table of the database and forgets its descriptors.
void vdb_forget_database(VdbDatabase* db);
// Forgets the cached descriptors of the database whose systabs rows are no
// longer live (after an undo) and that no open scan reads.
void vdb_forget_dead_descriptors(VdbDatabase* db);
// Drops, without writing anything back, the cached descriptors of the database
// that no open scan reads: another process has changed the file.
void vdb_forget_stale_descriptors(VdbDatabase* db);
// Forgets, without writing anything back, the page buffers of the database's
// descriptors and the descriptors no open scan reads (the changes they held
// were dropped); the descriptors open scans read get their first page again
// from the file.
void vdb_forget_changed_pages(VdbDatabase* db);
// Writes back every dirty page buffer of the database's descriptors, in page
// order. 0, or -1.
int vdb_write_back_all(VdbDatabase* db);

// ---- Scans ------------------------------------------------------------------

// Opens and rewinds a scan; sorted when a binding of the list has a sort
// direction. A sorted scan keeps an order list of row positions in the
// temporary database and reads each row at its position when it is fetched,
// so it sees the rows as they are then; with carry_rows, it delivers the
// rows as its sort took them at the rewind (no read per row), which is for
// scans that only read while nothing changes their table. Null with the code
// (28 for a bad sort position).
VdbScan* vdb_scan_open(VdbDatabase* db, const char* name, VdbColumn* list, int count, bool carry_rows = false);
// Opens an unsorted scan that only inserts rows: it is not rewound (no page
// is read) until it is asked to. Null with the code.
VdbScan* vdb_scan_open_for_insert(VdbDatabase* db, const char* name);
int vdb_scan_rewind(VdbScan* scan);
// The next row becomes current and is delivered into the list (which may be
// null). 0, or -1 with code 6 at the end.
int vdb_scan_fetch(VdbScan* scan, VdbColumn* list, int count);
// The row at a file position of the scan's table becomes current and is
// delivered into the list, as vdb_scan_fetch does; where the scan stands in
// its sequence is left alone. 0, or -1 with code 18 when no live row is there.
int vdb_scan_fetch_at(VdbScan* scan, int32_t position, VdbColumn* list, int count);
// Where an unsorted scan stands in its sequence: copied out and put back,
// without the current row, so that a scan can go back to read a stretch of
// its rows again. Putting it back starts the scan's loop check afresh, as
// restoring a saved position does.
struct VdbScanPlace {
    int32_t page;
    int slot;
    int page_count;
};
inline VdbScanPlace vdb_scan_place(const VdbScan* s) { return VdbScanPlace{s->current_page, s->slot, s->page_count}; }
void vdb_scan_go_to(VdbScan* s, const VdbScanPlace& place);
// The stored fields that fetches of a scan into list deliver, as stretches
// of its rows (each a value with its indicator; stretches that touch are
// one), in row order. 0, or -1 with code 1.
struct VdbRowStretch {
    int offset;
    int length;
};
int vdb_scan_delivered_stretches(VdbScan* s, VdbColumn* list, int count, std::vector<VdbRowStretch>* out);
// A row of the scan's table kept elsewhere (by a join's index) becomes the
// scan's current row, as at position, and is delivered into list as a fetch
// delivers. 0, or -1 with code 1.
int vdb_scan_hold(VdbScan* s, const uint8_t* row, int32_t position, VdbColumn* list, int count);
// Inserts the row a list's bindings give (matched to the columns by name; a
// column without one is null). A list given again at the same place with the
// same count is taken to name the same columns, as a fetch's list is.
int vdb_scan_insert(VdbScan* scan, VdbColumn* list, int count);
// Appends the current row of source to target as it is stored: the two
// tables' rows are laid out alike (vdb_same_row_layout). 0, or -1 with code
// 17 when source has no current row, 41 for tables laid out differently, or
// the code of an insert.
int vdb_scan_copy_row(VdbScan* target, const VdbScan* source);

// From now on, fetches of the scan into list deliver only the columns whose
// bindings wanted marks (by their index in the list); the others keep what
// they hold. 0, or -1 with code 1.
int vdb_scan_deliver_only(VdbScan* s, VdbColumn* list, int count, const std::vector<char>& wanted);

// Splits the delivery of the scan's rows into list in two: fetches deliver
// the columns first marks, and vdb_scan_deliver_later delivers those later
// marks from the row fetched last (a row a condition takes). 0, or -1 with
// code 1.
int vdb_scan_deliver_in_two(VdbScan* s, VdbColumn* list, int count, const std::vector<char>& first,
                            const std::vector<char>& later);
// The second part of a split delivery; nothing for a scan not split (or
// since fetched into another list). 0.
int vdb_scan_deliver_later(VdbScan* s);

// From now on, fetches of the unsorted scan pass over the stored rows test
// refuses, without delivering them. data (from sm_fmalloc) belongs to the
// scan from then on and goes with it; a null test takes the test away.
void vdb_scan_set_row_test(VdbScan* s, VdbRowTestFn test, void* data);
// Whether the scan's test found that the condition takes the row fetched last.
inline bool vdb_scan_row_taken(const VdbScan* s) { return s != nullptr && s->row_taken; }

// Rows sorted as they come, without being stored: for an empty temporary
// table's sorted scan that carries its rows. Begin, add each row (built from
// the list as an insert builds it), then end: the scan then fetches the rows
// in order, as after an insert of each and a rewind (rows that sort equal
// keep the order they came in). A failure of an add or the end leaves the
// rows to be abandoned. 0, or -1 with the code (1, 18, 20, 29, 45; 41 for a
// scan that is not such a scan). The sort file is made with the first row
// (code 20 there when it cannot be): rows that never come need none, as a
// sorted rewind of a table without rows makes none. With sequential, the scan fetches the rows
// once, in order, never rewound or put back to a saved position: the sort
// makes its last merge as they are fetched.
int vdb_scan_sort_begin(VdbScan* s, bool sequential = false);
int vdb_scan_sort_add(VdbScan* s, VdbColumn* list, int count);
int vdb_scan_sort_end(VdbScan* s);
void vdb_scan_sort_abandon(VdbScan* s);
// 1 when two tables have the same columns (names, types, stored widths,
// not-null flags) in the same order, so their rows are laid out alike.
bool vdb_same_row_layout(const VdbScan* a, const VdbScan* b);
// Rewrites the current row with the values of a list's bindings (matched by
// name, as vdb_scan_insert matches them); columns without one keep theirs.
int vdb_scan_update(VdbScan* scan, VdbColumn* list, int count);
int vdb_scan_delete(VdbScan* scan);
int vdb_scan_close(VdbScan* scan);
