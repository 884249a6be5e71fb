// Describing and binding result columns, fetching pages of rows, the spool
// file and the CONTINUE statements.
//
// After a cursor's statement runs, its result columns are described into a
// list of column nodes, each with a row buffer of rows_per_fetch rows bound to
// the engine. A page moves rows into the columns' targets (exchange.h) until
// the targets' occurrences are full or the result ends. When a spool file is
// set (STORE FILE), every row moved is also written to it so that CONTINUE_UP
// and CONTINUE_TOP can page backwards without asking the engine again.
//
// Spool record of one row, for each column in order:
//   4 bytes  value length n (native order)
//   2 bytes  indicator (native order; 0 when the column has none)
//   n bytes  the value bytes from the column's buffer
// then 4 bytes: the record length, sum of (n + 6) plus 4, so that the file can
// be walked backwards.
#pragma once

#include <cstdint>

#include "dbi/cursor.h"

// One result column of a cursor (or one return parameter).
struct DbiColumnNode {
    DbiColumnNode* next;
    int col_flags;            // DBI_COL_SUPREPS
    int data_len;
    int type;                 // DBI column type; 0x20 nullable
    int bind_type;
    int width;
    int target_len;
    int buf_elem_len;
    int elem_len;
    char* format;             // owned, or null
    char* buffer;             // rows x buf_elem_len bytes (owned unless a return node)
    int16_t* indicators;      // per row, negative = NULL
    char* last_value;         // owned
    ItemRef target;           // kind 255 none
    int16_t* lengths;         // per row for binary values
    char name[DBI_NAME_MAX + 1];
};

constexpr int DBI_COL_SUPREPS = 0x2;
constexpr int DBI_TYPE_NULLABLE = 0x20;
constexpr int DBI_TYPE_TEXT = 2;
constexpr int DBI_TYPE_BINARY = 20;
constexpr int DBI_TYPE_BLOB = 21;
constexpr int DBI_TYPE_LONG = 0x80;

// Frees a column list.
void dbi_columns_free(DbiColumnNode* columns);
// Describes the cursor's columns anew / keeps them and rebuilds the buffers;
// both then prepare the page. 0 or a message number.
int dbi_cursor_describe(CursorRecord* cursor);
int dbi_cursor_rebind(CursorRecord* cursor);
// One DMOP_FETCH of at most n rows: 0, DM_NO_MORE_ROWS or the engine's message.
int dbi_cursor_fetch(int n, CursorRecord* cursor);
// Moves one page of rows into the targets. 0, DM_NO_MORE_ROWS or a message.
int dbi_cursor_page(CursorRecord* cursor);
// CONTINUE, CONTINUE_DOWN, _UP, _TOP, _BOTTOM, _BOT with the text after the keyword.
int dbi_continue_statement(int code, const char* rest);
// STORE [FILE [path]].
int dbi_store_statement(const char* rest);
// Closes and deletes the cursor's spool file.
void dbi_spool_drop(CursorRecord* cursor);
// Empties the spool file and positions it at its start.
void dbi_spool_reset(CursorRecord* cursor);
// The fetch limits (taking their defaults of 1000 on first use).
int dbi_max_rows_per_fetch();
int dbi_max_fetches();
