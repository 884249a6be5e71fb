// Types shared by the two halves of the built-in SQL engine: the front end
// (scanner, parser, statement trees, value conversion) and the storage half
// (database file, journal, tables, stored values, sort).
//
// This header is stable: fields and constants are only ever added, never
// renamed or reordered. It holds
//   - the column type codes (also the in-memory value types), from vdb_api.h,
//   - the subcodes of internal errors (the engine codes are in vdb_api.h),
//   - the column binding VdbColumn and the column list,
//   - the constraint records the parser builds for CREATE TABLE and the table
//     layer turns into syskeys rows,
//   - the engine-wide error state (defined once, in vdb/globals.cpp).
#pragma once

#include <cstdint>

#include "vdb_api.h"

// ---------------------------------------------------------------------------
// Type codes (VDB_TYPE_*) and the longest name (VDB_NAME_MAX, VDB_NAME_SIZE)
// are the exported interface's, in vdb_api.h.

// The bit added to a syscols ctype for a column declared NOT NULL.
enum : int { VDB_CTYPE_NOT_NULL = 1024 };

// ---------------------------------------------------------------------------
// Engine codes (VDB_E_*), warning codes (VDB_W_*) and the engine-wide
// vdb_error and vdb_warning are the exported interface's, in vdb_api.h.

// Subcodes of VDB_E_INTERNAL (41) in vdb_error_subcode. 1-8 belong to
// expression evaluation.
enum : int {
    VDB_SUB_UNION_CHECK = 9,    // UNION column check without a place for its result
    VDB_SUB_FOREIGN_BLOCK = 10, // a block freed that the pools did not hand out
    VDB_SUB_ORDER_NOT_SELECT = 11,  // ORDER BY resolution on a non-SELECT
};

// Sets the engine-wide error code (vdb_error) and returns it.
inline int vdb_fail(int code) { return vdb_error = code; }

// Detail of the engine-wide error state (vdb_api.h); defined in
// vdb/globals.cpp. The engine is single-threaded.
extern int vdb_error_subcode;  // detail of code 41; set where 41 is raised, never cleared
// Detail of codes 55 and 57: the name of the journal found damaged or not to
// be trusted; set where they are raised.
enum : int { VDB_ERROR_FILE_SIZE = 512 };
extern char vdb_error_file[VDB_ERROR_FILE_SIZE];

// ---------------------------------------------------------------------------
// Sort directions of a binding.
enum : int {
    VDB_SORT_NONE = 0,
    VDB_SORT_ASC = 1,
    VDB_SORT_DESC = -1,  // any other non-zero value also sorts descending
};

// Indicator values.
enum : int16_t { VDB_IND_PRESENT = 0, VDB_IND_NULL = -1 };

// Column binding. The same record is
// the statement tree's column record and a table descriptor's
// column.
struct VdbColumn {
    char name[VDB_NAME_SIZE];  // up to 32 characters, zero-terminated
    int type;                  // type code 101..106 (107/108 in memory only)
    int length;                // descriptor: stored width; caller: size of the value buffer
    int16_t indicator;         // 0 = value present, -1 = null
    int direction;             // 0 not a sort key, 1 ascending, -1 (or other) descending
    int sortpos;               // the key's place in the sort order, from 0
    void* value;               // caller's value buffer; null = no value transferred
    int16_t notnull;           // non-zero for a column declared NOT NULL
};

// A column list: a count and an array of bindings. The table layer never owns
// the array it is given.
struct VdbColumnList {
    int count;
    VdbColumn* columns;
};

// ---------------------------------------------------------------------------
// Constraint records of CREATE TABLE, read by create table
// to write syskeys, syskeycols and sysrkeycols rows.
enum : int {
    VDB_CONSTRAINT_CHECK = 1,
    VDB_CONSTRAINT_FOREIGN = 2,  // FOREIGN KEY or REFERENCES; payload VdbForeignKey
    VDB_CONSTRAINT_NOT_NULL = 3,
    VDB_CONSTRAINT_PRIMARY = 4,  // payload VdbNameList (the key's columns)
    VDB_CONSTRAINT_UNIQUE = 5,   // payload VdbNameList (the key's columns)
};

// Column name item and column name list {count, first, last}.
struct VdbNameItem {
    VdbNameItem* next;
    char name[VDB_NAME_SIZE];
};
struct VdbNameList {
    int count;
    VdbNameItem* first;
    VdbNameItem* last;
};

// Foreign key payload: referenced table, own columns (null when not given),
// referenced columns (null when not given).
struct VdbForeignKey {
    char rtname[VDB_NAME_SIZE];
    VdbNameList* own;
    VdbNameList* referenced;
};

// Constraint record (kind, next, payload) and constraint list {count, first, last}.
struct VdbConstraint {
    int kind;
    VdbConstraint* next;
    void* payload;  // VdbForeignKey* for kind 2, VdbNameList* for kinds 4 and 5, else null
};
struct VdbConstraintList {
    int count;
    VdbConstraint* first;
    VdbConstraint* last;
};
