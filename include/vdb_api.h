/* The C interface of the built-in SQL engine, through which the database
 * interface's driver drives it.
 *
 * A connection is a database handle from vdb_connect: an open database file,
 * or the system-database handle of "@SYSTEM", which allows only CREATE
 * DATABASE and DROP DATABASE. Statements are named records on a database:
 * compiled by vdb_prepare, run any number of times by vdb_execute with bind
 * values, and, for a SELECT, read row by row with vdb_fetch.
 *
 * Every function returns the engine code it leaves in vdb_error (0 for
 * success; 6 is the normal end of data, no failure) and begins by clearing
 * it. The text of code n is runtime message 53504 + n. Warnings (16, a text
 * read as a number; 39, the database was opened read-only; 53, the file
 * system offers no locks) are kept in vdb_warning until the next
 * vdb_connect, vdb_disconnect or vdb_statement_new: every call before then
 * leaves the warning there. The engine is single-threaded. */
#ifndef VDB_API_H
#define VDB_API_H

#include <stdint.h>

/* Type codes of columns and values. 101-106 are column types; 107 and 108
 * are states of in-memory values only and never stored. */
enum {
    VDB_TYPE_SMALLINT = 101, /* small integer: stored i16, in memory a 32-bit int */
    VDB_TYPE_INTEGER = 102,  /* integer: stored i32, in memory a 32-bit int */
    VDB_TYPE_REAL = 103,     /* single real: stored ten-byte real, in memory a float */
    VDB_TYPE_DOUBLE = 104,   /* double real: stored ten-byte real, in memory a double */
    VDB_TYPE_DATETIME = 105, /* datetime: stored 7 bytes, in memory a VdbDateTime */
    VDB_TYPE_CHAR = 106,     /* character: stored n bytes, in memory a text */
    VDB_TYPE_NULL = 107,     /* in-memory null value */
    VDB_TYPE_NOVALUE = 108   /* in-memory "no value available" */
};

/* Longest table, column or key name; name fields are char[VDB_NAME_SIZE]. */
enum { VDB_NAME_MAX = 32, VDB_NAME_SIZE = 33 };

/* The broken-down time record of a date-time value (36 bytes): the first nine
 * ints of the C library's calendar record, in the same order. */
typedef struct VdbDateTime {
    int sec;
    int min;
    int hour;
    int mday;
    int mon;   /* 0..11 */
    int year;  /* years since 1900 */
    int wday;
    int yday;
    int isdst;
} VdbDateTime;

/* One value exchanged with the caller of the engine: a bind value or a result
 * column. The caller owns the buffer and the indicator. */
typedef struct VdbHostValue {
    int16_t type;        /* 101..107 */
    int16_t length;      /* size of the buffer; for texts without the terminator */
    void* data;          /* the caller's value buffer */
    int16_t* indicator;  /* -1 null, 0 not null; may be null */
    char name[VDB_NAME_SIZE];
} VdbHostValue;

typedef struct VdbDatabase VdbDatabase;
typedef struct VdbStatement VdbStatement;

/* Descriptors of bind values or result columns. */
typedef struct VdbHostArray {
    int16_t capacity;       /* entries allocated */
    int16_t count;          /* entries in use */
    VdbHostValue* entries;  /* capacity entries */
} VdbHostArray;

/* Engine codes: the value of vdb_error (or vdb_warning where marked). The
 * text of code n is runtime message 53504 + n. */
enum {
    VDB_OK = 0,
    VDB_E_NOMEM = 1,            /* out of memory */
    VDB_E_DUP_CORRNAME = 2,     /* a table or correlation name twice in one FROM list */
    VDB_E_DUP_STATEMENT = 3,    /* a statement of that name exists */
    VDB_E_NO_DATABASE = 4,      /* the statement needs a database and has none */
    VDB_E_BIND_COUNT = 5,       /* number of bind values differs */
    VDB_E_END_OF_DATA = 6,      /* end of data (not a failure) */
    VDB_E_AMBIGUOUS = 7,        /* column reference fits several tables; ORDER BY column twice */
    VDB_E_NO_COLUMN = 8,        /* no such column; ORDER BY position outside the result */
    VDB_E_TARGET_IN_SUBQUERY = 9,  /* UPDATE/DELETE target also read by a subquery */
    VDB_E_SYNTAX = 10,          /* syntax error, or a construct the engine refuses */
    VDB_E_DUP_SET_COLUMN = 11,  /* a column twice in an INSERT or UPDATE column list */
    VDB_E_NOT_SUPPORTED = 14,   /* CHECK constraint; UNION of SELECTs */
    VDB_E_AGGREGATE_PLACE = 15, /* aggregate where its value is not known yet */
    VDB_E_TYPE_MISMATCH = 16,   /* incompatible types; as a warning: text not a number */
    VDB_E_NO_CURRENT_ROW = 17,  /* update or delete without a current row */
    VDB_E_DAMAGED = 18,         /* damaged database file or catalog */
    VDB_E_OPEN_FILE = 20,       /* a file cannot be opened (or created) */
    VDB_E_BAD_HANDLE = 21,      /* bad database, scan or stream handle */
    VDB_E_TABLE_EXISTS = 22,    /* the table exists */
    VDB_E_SYSTEM_TABLE = 23,    /* a system table cannot be changed */
    VDB_E_NO_TABLE = 24,        /* no such table */
    VDB_E_BAD_DATETIME = 25,    /* a text is not a valid date-time */
    VDB_E_BAD_COLUMN_TYPE = 26, /* unknown column type, or no columns */
    VDB_E_TABLE_IN_USE = 27,    /* the table is read by an open scan */
    VDB_E_BAD_SORT_POSITION = 28,  /* bad sort position */
    VDB_E_RANGE = 29,           /* a value its column or result cannot hold (small integer,
                                   i32 -2147483648, infinite or NaN real, over-long result text) */
    VDB_E_DATABASE_EXISTS = 30, /* the database exists */
    VDB_E_DATABASE_OPEN = 31,   /* the database is open */
    VDB_E_DUP_COLUMN = 32,      /* a column twice in a constraint or table definition */
    VDB_E_TEMP_DATABASE = 33,   /* the temporary database cannot be created */
    VDB_E_INSERT_COUNT = 34,    /* INSERT values differ in number from its columns */
    VDB_E_COLUMN_COUNT = 35,    /* column counts differ (UNION, subquery, foreign key) */
    VDB_E_ROW_TOO_LONG = 36,    /* a row is too long for a page */
    VDB_E_INTERNAL_37 = 37,     /* used only inside query execution, never returned */
    VDB_E_SUBQUERY_ROWS = 38,   /* a subquery used as a value returned several rows */
    VDB_E_READ_ONLY = 39,       /* the database is read-only (warning: opened read-only) */
    VDB_E_NO_JOURNAL = 40,      /* the journal file is missing */
    VDB_E_INTERNAL = 41,        /* internal error, detail in vdb_error_subcode */
    VDB_E_KEY_NULLABLE = 42,    /* a PRIMARY KEY or UNIQUE column not declared NOT NULL */
    VDB_E_TWO_PRIMARY = 43,     /* more than one PRIMARY KEY */
    VDB_E_DUP_UNIQUE = 44,      /* two UNIQUE constraints (or UNIQUE and PRIMARY) on one set */
    VDB_E_NULL_NOT_NULL = 45,   /* null for a NOT NULL column */
    VDB_E_BUSY = 50,            /* another process holds the database past the wait */
    VDB_E_DISK_FULL = 51,       /* a write failed: no space left on the device */
    VDB_E_IO = 52,              /* a write, flush or sync of a database file failed */
    VDB_E_JOURNAL_DAMAGED = 55, /* the journal of an unfinished transaction is damaged: the open is
                                   refused; the text names the journal and what the user can do */
    VDB_E_TOO_MANY_TABLES = 56, /* more than 64 tables in one FROM list */
    VDB_E_JOURNAL_NOT_TRUSTED = 57, /* the journal beside the database was made, or may be written, by a
                                       user who may not write the database: it is not used and the open is
                                       refused; the text names the journal and what the user can do */
    VDB_E_TOO_DEEP = 58,        /* a statement nests deeper than 1,000 levels (parentheses, operators,
                                   subqueries) */
};

/* Warning codes kept in vdb_warning (same numbering). */
enum {
    VDB_W_NOT_A_NUMBER = 16,    /* a text that is not a number was converted to a number */
    VDB_W_READ_ONLY = 39,       /* the database was opened read-only */
    VDB_W_NO_LOCKS = 53,        /* the file system offers no locks: other processes are not kept out */
    VDB_W_NOT_CONFIRMED = 54,   /* kept for its number: no longer raised (a commit whose sync fails
                                   is rolled back and fails with code 52) */
};

/* The engine-wide error state: the code of the last failure (0 none, 6 end
 * of data) and of the last warning (0 none). */
extern int vdb_error;
extern int vdb_warning;

/* Rows inserted, updated or deleted by the last vdb_execute. */
extern int vdb_rows_affected;

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the database file of that name (no directory is put in front of it)
 * and begins its first transaction; "@SYSTEM" in any case gives the
 * system-database handle. Read-only access gives warning 39. On failure
 * *database is not written. */
int vdb_connect(VdbDatabase** database, const char* name);
/* Commits the transaction and closes the database, whatever the commit gave.
 * Nothing for a null or system-database handle. Statements of the database
 * stay until they are freed, but can no longer run (code 4). */
int vdb_disconnect(VdbDatabase* database);

/* A new statement record on the database. A non-empty name that another
 * record has (compared without regard to case, across all databases) fails
 * with code 3 and *statement becomes null; empty or null names never clash.
 * The record belongs to the engine until vdb_statement_free. */
int vdb_statement_new(VdbDatabase* database, VdbStatement** statement, const char* name);
/* Compiles a statement text and binds it to the catalog. On failure the
 * record is empty and can be prepared again. */
int vdb_prepare(VdbStatement* statement, const char* text);
/* Runs the compiled statement with the bind values (count entries, in order
 * of appearance; null when it has none; code 5 when the number differs).
 * vdb_rows_affected tells how many rows it changed. */
int vdb_execute(VdbStatement* statement, VdbHostArray* binds);
/* For a SELECT sets columns->count to the number of result columns and fills
 * the name, type and length of each entry below count and capacity; 0 for
 * other statements. Nothing for a null array. A length above 32766 is
 * described as 32766, the longest result text there is. */
int vdb_describe(VdbStatement* statement, VdbHostArray* columns);
/* Delivers the next row of an executed SELECT into the entries below count
 * and capacity (each converted to its entry's type, the caller's buffers
 * holding length + 1 bytes for texts); 6 at the end. A text longer than 32766
 * characters fails the fetch with code 29 and nothing of the row is
 * delivered. */
int vdb_fetch(VdbStatement* statement, VdbHostArray* columns);
/* Releases a statement record with everything it holds. */
int vdb_statement_free(VdbStatement* statement);

/* Commits the transaction and begins the next one (not when the commit
 * failed). vdb_rollback undoes it instead. Both do nothing for the
 * system-database handle. A commit that fails rolls the transaction back
 * and returns the code, except a busy one (code 50), which keeps the
 * transaction open to be committed again or rolled back. A commit returns 0
 * only when every sync it needed succeeded: one whose sync failed is rolled
 * back and returns code 52 (51 for a full disk). After a
 * statement of the transaction failed to write (code 51 or 52) the
 * transaction is rolled back whole: later statements are refused with that
 * code and the commit returns it. */
int vdb_commit(VdbDatabase* database);
int vdb_rollback(VdbDatabase* database);

/* The text of an engine code into buffer (at most size - 1 characters and a
 * terminator; nothing for size 0 or less); internal error 41 gets its
 * subcode appended, and codes 55 and 57 the name of the journal that the
 * last failure with them found damaged or not to be trusted. Returns 0. */
int vdb_error_text(int code, char* buffer, int size);

/* A descriptor array of size zero-filled entries, capacity and count both
 * size (0 to 32767); null when memory runs out or size is out of range.
 * Freed with vdb_host_array_free, which accepts null. */
VdbHostArray* vdb_host_array_new(int size);
void vdb_host_array_free(VdbHostArray* array);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif
