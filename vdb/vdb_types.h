// Types shared by the two halves of the built-in SQL engine: the front end
// (scanner, parser, statement trees, value conversion) and the storage half
// (database file, journal, tables, stored values, sort).
//
// This header is stable: fields and constants are only ever added, never
// renamed or reordered. It holds
//   - the column type codes (also the in-memory value types), from vdb_api.h,
//   - the engine codes of vdb_error / vdb_warning, each with a name,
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
// Engine codes: the value of vdb_error (or vdb_warning where
// marked). The text of code n is runtime message 53504 + n.
enum : int {
    VDB_OK = 0,
    VDB_E_NOMEM = 1,            // out of memory
    VDB_E_DUP_CORRNAME = 2,     // a table or correlation name twice in one FROM list
    VDB_E_DUP_STATEMENT = 3,    // a statement of that name exists
    VDB_E_NO_DATABASE = 4,      // the statement needs a database and has none
    VDB_E_BIND_COUNT = 5,       // number of bind values differs
    VDB_E_END_OF_DATA = 6,      // end of data (not a failure)
    VDB_E_AMBIGUOUS = 7,        // column reference fits several tables; ORDER BY column twice
    VDB_E_NO_COLUMN = 8,        // no such column; ORDER BY position outside the result
    VDB_E_TARGET_IN_SUBQUERY = 9,  // UPDATE/DELETE target also read by a subquery
    VDB_E_SYNTAX = 10,          // syntax error, or a construct the engine refuses
    VDB_E_DUP_SET_COLUMN = 11,  // a column twice in an INSERT or UPDATE column list
    VDB_E_NOT_SUPPORTED = 14,   // CHECK constraint; UNION of SELECTs
    VDB_E_AGGREGATE_PLACE = 15, // aggregate where its value is not known yet
    VDB_E_TYPE_MISMATCH = 16,   // incompatible types; as a warning: text not a number
    VDB_E_NO_CURRENT_ROW = 17,  // update or delete without a current row
    VDB_E_DAMAGED = 18,         // damaged database file or catalog
    VDB_E_OPEN_FILE = 20,       // a file cannot be opened (or created)
    VDB_E_BAD_HANDLE = 21,      // bad database, scan or stream handle
    VDB_E_TABLE_EXISTS = 22,    // the table exists
    VDB_E_SYSTEM_TABLE = 23,    // a system table cannot be changed
    VDB_E_NO_TABLE = 24,        // no such table
    VDB_E_BAD_DATETIME = 25,    // a text is not a valid date-time
    VDB_E_BAD_COLUMN_TYPE = 26, // unknown column type, or no columns
    VDB_E_TABLE_IN_USE = 27,    // the table is read by an open scan
    VDB_E_BAD_SORT_POSITION = 28,  // bad sort position
    VDB_E_RANGE = 29,           // a value its column or result cannot hold (small integer,
                                // i32 -2147483648, infinite or NaN real, over-long result text)
    VDB_E_DATABASE_EXISTS = 30, // the database exists
    VDB_E_DATABASE_OPEN = 31,   // the database is open
    VDB_E_DUP_COLUMN = 32,      // a column twice in a constraint or table definition
    VDB_E_TEMP_DATABASE = 33,   // the temporary database cannot be created
    VDB_E_INSERT_COUNT = 34,    // INSERT values differ in number from its columns
    VDB_E_COLUMN_COUNT = 35,    // column counts differ (UNION, subquery, foreign key)
    VDB_E_ROW_TOO_LONG = 36,    // a row is too long for a page
    VDB_E_INTERNAL_37 = 37,     // used only inside query execution, never returned
    VDB_E_SUBQUERY_ROWS = 38,   // a subquery used as a value returned several rows
    VDB_E_READ_ONLY = 39,       // the database is read-only (warning: opened read-only)
    VDB_E_NO_JOURNAL = 40,      // the journal file is missing
    VDB_E_INTERNAL = 41,        // internal error, detail in vdb_error_subcode
    VDB_E_KEY_NULLABLE = 42,    // a PRIMARY KEY or UNIQUE column not declared NOT NULL
    VDB_E_TWO_PRIMARY = 43,     // more than one PRIMARY KEY
    VDB_E_DUP_UNIQUE = 44,      // two UNIQUE constraints (or UNIQUE and PRIMARY) on one set
    VDB_E_NULL_NOT_NULL = 45,   // null for a NOT NULL column
    VDB_E_BUSY = 50,            // another process holds the database past the wait
    VDB_E_DISK_FULL = 51,       // a write failed: no space left on the device
    VDB_E_IO = 52,              // a write, flush or sync of a database file failed
};

// Warning codes kept in vdb_warning (same numbering).
enum : int {
    VDB_W_NOT_A_NUMBER = 16,    // a text that is not a number was converted to a number
    VDB_W_READ_ONLY = 39,       // the database was opened read-only
    VDB_W_NO_LOCKS = 53,        // the file system offers no locks: other processes are not kept out
    VDB_W_NOT_CONFIRMED = 54,   // committed, but the disk did not confirm the journal's commit record
};

// Subcodes of VDB_E_INTERNAL (41) in vdb_error_subcode. 1-8 belong to
// expression evaluation.
enum : int {
    VDB_SUB_UNION_CHECK = 9,    // UNION column check without a place for its result
    VDB_SUB_FOREIGN_BLOCK = 10, // a block freed that the pools did not hand out
    VDB_SUB_ORDER_NOT_SELECT = 11,  // ORDER BY resolution on a non-SELECT
};

// Engine-wide error state; defined in vdb/globals.cpp. The engine
// is single-threaded.
extern int vdb_error;          // code of the last failure; 0 none; 6 end of data
extern int vdb_warning;        // code of the last warning; 0 none
extern int vdb_error_subcode;  // detail of code 41; set where 41 is raised, never cleared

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
