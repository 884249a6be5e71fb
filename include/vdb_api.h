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
 * read as a number; 39, the database was opened read-only; 54, a commit
 * made that the disk did not confirm) are kept in vdb_warning until the next
 * vdb_connect, vdb_disconnect, vdb_commit, vdb_rollback or
 * vdb_statement_new. The engine is single-threaded. */
#ifndef VDB_API_H
#define VDB_API_H

#include <stdint.h>

#include "vdb/convert.h"
#include "vdb/vdb_types.h"

struct VdbDatabase;
struct VdbStatement;

/* Descriptors of bind values or result columns. */
struct VdbHostArray {
    int16_t capacity;       /* entries allocated */
    int16_t count;          /* entries in use */
    VdbHostValue* entries;  /* capacity entries */
};

/* Rows inserted, updated or deleted by the last vdb_execute. */
extern int vdb_rows_affected;

extern "C" {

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
 * transaction open to be committed again or rolled back; a commit that is
 * made but not confirmed on the disk returns 0 with warning 54. After a
 * statement of the transaction failed to write (code 51 or 52) the
 * transaction is rolled back whole: later statements are refused with that
 * code and the commit returns it. */
int vdb_commit(VdbDatabase* database);
int vdb_rollback(VdbDatabase* database);

/* The text of an engine code into buffer (at most size - 1 characters and a
 * terminator; nothing for size 0 or less); internal error 41 gets its
 * subcode appended. Returns 0. */
int vdb_error_text(int code, char* buffer, int size);

/* A descriptor array of size zero-filled entries, capacity and count both
 * size (0 to 32767); null when memory runs out or size is out of range.
 * Freed with vdb_host_array_free, which accepts null. */
VdbHostArray* vdb_host_array_new(int size);
void vdb_host_array_free(VdbHostArray* array);

}  /* extern "C" */

#endif
