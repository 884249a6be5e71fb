// Binding compiled statements to the catalog.
//
// After a statement has parsed, its tree is completed against the catalog of
// its database: every table it names gets its column list (with value
// buffers, which receive the rows), every FROM entry its own copy of that
// list, SELECT * is expanded, every column reference is resolved to one
// column of one FROM entry of its block or of an enclosing block, the select
// lists are typed and named, the result columns of a SELECT are worked out,
// ORDER BY is resolved, and the sort keys that GROUP BY, DISTINCT and ORDER BY
// need are marked on the column lists: a column list with sort directions
// makes the temporary table that receives it a sorted one.
//
// Everything is allocated in the statement's pool, which the caller has
// pushed; the statement is the current one.
#pragma once

#include "vdb/stmt.h"

// Binds DELETE, INSERT, SELECT and UPDATE (other kinds need nothing).
// Returns vdb_error: 7, 8 or 35 as resolution finds, 15 for an aggregate in a
// WHERE condition or in a DML statement's own expressions, 24 for an unknown
// table, 18 or 1.
int vdb_bind(VdbStatement* st);

// Matches the column lists of INSERT and UPDATE with their target table: each
// named column takes the table column's type, length and not-null flag and a
// value buffer. Returns vdb_error: 8 for an unknown column, 11 for a column
// named twice.
int vdb_match_columns(VdbStatement* st);

// Names each select column "@nnnnnn" by its place and gives it the type and
// length of its expression (and a value buffer to match). Run at binding and
// before every execution, since bind values may change the types. Returns
// vdb_error.
int vdb_type_select_lists(VdbStatement* st);
