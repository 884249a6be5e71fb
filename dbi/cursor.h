// Cursors: the records, their numbers, the default cursor of a connection,
// finding, selecting and closing them.
//
// A cursor holds one statement of a connection and the state of its result.
// Every connection has a default cursor (made when it connects) and any number
// of named cursors. The current engine's `cursor` is the current cursor.
// Cursor numbers come from the engine's `cursor_ids` bitmap: the default
// cursor takes 0, named cursors from 1.
//
// Declaring and executing a cursor's statement are in sqlstmt.h, describing,
// binding and fetching its result in fetch.h.
#pragma once

#include <cstdio>

#include "dbi/engine.h"
#include "screens/itemref.h"

struct ConnectionRecord;
struct DbiColumnNode;
struct BindVariable;
struct DbiReturnNode;
struct DbiColumnNameBinding;

// Bits of CursorRecord::flags.
constexpr int CUR_SELECT_ACTIVE = 0x0001;
constexpr int CUR_NO_MORE_ROWS = 0x0004;
constexpr int CUR_PREPARED = 0x0008;
constexpr int CUR_MORE_RESULTS = 0x0010;
constexpr int CUR_END_REACHED = 0x0020;
constexpr int CUR_SPOOL_READING = 0x0040;
constexpr int CUR_SPOOL_WRITING = 0x0080;
constexpr int CUR_ROW_WAITING = 0x0100;
constexpr int CUR_PROCEDURE = 0x0200;
constexpr int CUR_ROWS_MOVED = 0x0800;
constexpr int CUR_CLEAR_RETURNS = 0x2000;   // return targets are emptied before their values are stored

// Bits of CursorRecord::mode_flags.
constexpr int CUR_MODE_BROWSE = 0x0001;
constexpr int CUR_MODE_BLOB_READ = 0x0004;
constexpr int CUR_MODE_BUFFER_SET = 0x0100;  // the connection's rows to buffer were given to the engine

// Name of the default cursor in statements.
constexpr const char* DBI_DEFAULT_CURSOR_NAME = "default_cursor";

// CursorRecord::out_flags: headings are written; output also goes to the screen.
constexpr int DBI_OUT_HEADING = 0x1;
constexpr int DBI_OUT_TEE = 0x2;

struct CursorRecord {
    CursorRecord* next;              // next named cursor of the connection
    char name[DBI_NAME_MAX + 1];     // "" or "default_cursor%d" for a default cursor
    ConnectionRecord* conn;
    int number;                      // from the engine's cursor_ids
    void* engine_block;              // cursor_block_size bytes when positive
    int out_flags;                   // DBI_OUT_ bits
    int flags;                       // CUR_ bits
    int mode_flags;                  // CUR_MODE_ bits
    int bind_count;
    BindVariable* binds;
    DbiColumnNode* columns;
    DbiReturnNode* returns;
    DbiColumnNameBinding* column_names;
    int first_occ;
    int rows_left;
    int rows_per_fetch;
    int rows_fetched;
    std::FILE* out_file;
    ItemRef row_target;              // kind 255 when none
    char* separator;
    int start_row;
    int occur_first;
    int occur_max;
    int exec_mode;
    int buffer_rows;
    std::FILE* spool;
    char* spool_name;
    int spool_pos;
    int spool_end;
    int spool_row;
    int spool_rows;
    int page_rows;
    char* spool_buffer;
    int16_t* spool_indicators;
    int spool_row_max;
    char* statement;
};

// Creates a named cursor on the current engine's statement connection; it
// becomes current. 0, DM_MANY_CURSORS, DM_NOCONNECTION or SM_MALLOC.
int dbi_cursor_new(const char* name);
// Creates the default cursor of the statement connection when it has none; it
// becomes current either way. 0, DM_MANY_CURSORS, DM_NOCONNECTION or SM_MALLOC.
int dbi_cursor_default_new();
// A named cursor (searched over every connection of every engine), or for an
// empty name or "default_cursor" the default cursor of the current engine's
// statement connection. Null when none.
CursorRecord* dbi_cursor_find(const char* name);
// Selects a cursor for a statement: null when a real name follows a WITH
// prefix, when "default_cursor" follows WITH CURSOR, when none is found or its
// connection is not open. Otherwise its engine becomes current with its
// connection as `conn` and the cursor as `cursor`.
CursorRecord* dbi_cursor_make_current(const char* name);
// CLOSE CURSOR [name]: closes the named cursor (empty: the default cursor;
// after a WITH prefix: the current cursor). 0, DM_BAD_ARGS or DM_NO_CURSOR.
int dbi_cursor_close(const char* name);
// Frees a cursor (DMOP_CURSOR_CLOSE first when it is prepared), releases its
// number and unlinks it.
void dbi_cursor_free(CursorRecord* cursor);
// Frees a cursor without asking the engine (after DMOP_EXIT).
void dbi_cursor_discard(CursorRecord* cursor);
// Closes the connection's default cursor and every named cursor, and clears
// the current cursor.
void dbi_conn_cursors_close(ConnectionRecord* conn);
// Frees what a cursor keeps of its statement (bind variables, column nodes,
// statement text), clears its flags and counters and rewinds it. 0.
int dbi_cursor_release(CursorRecord* cursor);
// Makes a cursor ready to be declared anew: DMOP_CURSOR_RESET when it is
// prepared (the cursor must be its engine's current one), then
// dbi_cursor_release. The engine's result.
int dbi_cursor_reset(CursorRecord* cursor);
// Rewinds the cursor's fetch state (positions, page rows, the end and spool
// flags).
void dbi_cursor_rewind(CursorRecord* cursor);
