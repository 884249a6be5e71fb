// Query execution of the built-in engine: SELECT with joins, WHERE, GROUP BY,
// HAVING, DISTINCT and ORDER BY, subqueries, and INSERT, UPDATE and DELETE.
//
// Every table a query reads is first copied into a temporary table of the
// rows that can still qualify (the WHERE condition evaluated in prefilter
// mode), sorted by the keys binding marked for GROUP BY and DISTINCT
// aggregates. A SELECT whose rows are all made while it executes (ordered,
// DISTINCT, grouped or aggregating) reads the table of its outermost entry
// itself, and those of its other entries unless two entries read one table:
// nothing can change them meanwhile. Rows are then produced one at a time by nested loops over those
// copies, the outermost FROM entry first; inner entries go back to a saved
// position instead of being rewound. DISTINCT and ORDER BY materialise the
// rows into further sorted temporary tables. INSERT, UPDATE and DELETE run in
// a statement bracket of the journal, so a failure in the middle leaves the
// database as it was before the statement.
#pragma once

#include "vdb/stmt.h"

// Rows inserted, updated or deleted by the last execution (engine-wide).
extern int vdb_rows_affected;

// Copies every table of every query block of the statement into its filtered
// temporary table. The entry direct, when given (the outermost entry of a
// query whose rows are all made at its execution), reads its table itself, and
// so do the entries of its block whose tables no other entry reads.
// Returns vdb_error; on failure some entries may stay open, and the caller
// closes them with vdb_close_scans.
int vdb_open_scans(VdbStatement* st, const VdbFromEntry* direct = nullptr);
// Closes every scan, temporary table and result of the statement's query
// blocks and forgets their grouping state. Keeps vdb_error.
void vdb_close_scans(VdbStatement* st);
// Closes the ordered result of a SELECT. Keeps vdb_error.
void vdb_close_result(VdbStatement* st);

// Prepares a query block for producing rows (a DISTINCT one is
// materialised here). Returns vdb_error.
int vdb_query_open(VdbQuerySpec* query);
// The next row of the query into target (its select column list): 0, 6 at the
// end, or another code; vdb_error holds the same.
int vdb_query_next(VdbQuerySpec* query, VdbColumn* target);

// The statement kinds that read and change tables. Each returns vdb_error.
int vdb_exec_select(VdbStatement* st);
int vdb_exec_insert(VdbStatement* st);
int vdb_exec_update(VdbStatement* st);
int vdb_exec_delete(VdbStatement* st);
// The next row of an executed SELECT into its first-term select columns:
// 0, 6 at the end, or another code.
int vdb_exec_fetch(VdbStatement* st);
