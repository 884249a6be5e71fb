// What the files of the ODBC engine share: its private blocks, the engine's
// process-wide state and the helpers every operation uses.
//
// The engine has three kinds of private state. One OdbcEnvBlock is the
// engine's global block (allocated by the database interface after
// DMOP_INIT). Each open connection carries an OdbcConnBlock as its
// engine_block, each prepared cursor an OdbcCursorBlock; the engine allocates
// and frees both itself (it declares no block sizes). odbc.cpp holds the
// environment, connections, options and diagnostics; odbc_stmt.cpp the
// statements, binding and fetching; odbc_catalog.cpp the catalog functions,
// transactions and the operation table.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/engine.h"
#include "dbi/odbc.h"

struct OdbcConnBlock;
struct OdbcCursorBlock;

// Longest diagnostic text kept (the buffer holds a little more).
constexpr int ODB_MESSAGE_MAX = 511;

struct OdbcEnvBlock {
    int driver_failed;          // IM001, IM007 or IM008 seen since the call began
    int16_t last_rc;            // result of the last ODBC call
    OdbcConnBlock* cur_conn;
    OdbcCursorBlock* cur_cursor;
    char message[516];
    int old_date_binding;       // driver option new_date_binding is 0
    int force_date_convert;
};

struct OdbcConnBlock {
    SQLHDBC hdbc;
    SQLHSTMT hstmt_immediate;
    int16_t api_conformance;
    int16_t sql_conformance;
    OdbcTypeEntry types[ODB_TYPES_MAX];
    OdbcTypeEntry type_map[ODB_TYPE_MAP_SIZE];
    int16_t* catalog_supported;  // ODB_CATALOG_FUNCTIONS entries
    int extended_fetch;
    char* user_name;
    uint32_t convert_char;       // SQL_CVT_ bits
    int16_t active_statements;
    int disconnect_behavior;     // ODB_DISCONNECT_...
    char* conn_string;
    int autocommit;
    int force_date_convert;
    int long_date_bind;
    int informix;
    int force_char_binding;
    int count_decimal_digits;
    int no_null_bind_parameter;
    int bind_set_scale;
};

// Values of OdbcConnBlock::disconnect_behavior.
constexpr int ODB_DISCONNECT_COMMIT = 0;
constexpr int ODB_DISCONNECT_ROLLBACK = 1;
constexpr int ODB_DISCONNECT_NOTHING = 999;

// Bits of OdbcCursorBlock::state.
constexpr int ODB_STATE_EXECUTED = 1;
constexpr int ODB_STATE_NAMED = 2;

constexpr int ODB_CATALOG_ARGS = 20;

// A result column bound as text. Data sources speak UTF-8 and the runtime
// keeps its text in code page 1252, so the driver writes the column's rows
// into a buffer of the engine's, four bytes for every character the
// interface's buffer holds, and each fetch converts them into that buffer.
struct OdbcTextColumn {
    char* bytes;        // rows of elem_len bytes, as the driver wrote them
    int elem_len;
    char* target;       // the interface's row buffer
    int target_len;     // its bytes per row, the terminating zero included
};

struct OdbcCursorBlock {
    SQLHDBC hdbc;                 // the connection's own, or a second one of this cursor
    SQLHSTMT hstmt;
    int* bound;                   // per result column: bound with SQLBindCol
    int bound_count;
    SQLLEN* length_ind;           // rows entries per column, column after column
    int length_ind_rows;
    int length_ind_columns;
    int catalog_fn;               // -1 an ordinary statement
    int state;                    // ODB_STATE_ bits
    const char* catalog_args[ODB_CATALOG_ARGS];
    SQLLEN** param_len;           // per parameter: its length or indicator, kept until execution
    char** param_text;            // per parameter: its text in UTF-8 when it differs, kept until execution
    int param_count;
    OdbcTextColumn* text_columns; // bound_count entries once a column is bound as text
};

// The fields of the interface's bind record that binding reads and changes:
// the value (text, or binary after conversion), its length, the kind word
// (low five bits the DBI type, 0x20 NULL) and whether the record owns the
// value.
struct OdbcBindFields {
    char** value;
    int* length;
    int kind;
    int* owns;
};
// Reaches the fields of a bind record; false when it cannot.
bool odb_bind_fields(void* record, OdbcBindFields* out);

// The environment of the engine (null before DMOP_INIT and after DMOP_EXIT).
extern SQLHENV odb_henv;
// The engine for which the environment was allocated.
extern EngineRecord* odb_engine;
// The current engine.
inline EngineRecord* odb_current_engine() { return dbi_engine_current(); }

// The engine's global block: the current engine's, or a static one while
// DMOP_INIT runs and the database interface has not allocated it yet.
OdbcEnvBlock* odb_env();
// Records an ODBC result as the last one and answers whether it is a success
// (SQL_SUCCESS or SQL_SUCCESS_WITH_INFO).
bool odb_rc(SQLRETURN rc);
bool odb_succeeded(SQLRETURN rc);
// Posts the diagnostics of the last ODBC call (statement handle may be null):
// 0 when there was none or it was a success with warnings or no data, else -1.
int odb_post_diagnostics(SQLHSTMT hstmt);

// The connection's block, or null.
OdbcConnBlock* odb_conn_block();

// Switches on the workarounds a DBMS needs, by the beginning of its name
// (SQL_DBMS_NAME, compared with regard to case; more than one may apply).
void odb_dbms_recognise(ConnectionRecord* conn, OdbcConnBlock* block, const char* name);

// Disconnects and frees a connection block (its handle when set).
void odb_conn_block_free(OdbcConnBlock* block);

// Ends the transaction of a connection handle: commit (0) or rollback (1).
SQLRETURN odb_transact(SQLHDBC hdbc, int rollback);

// The catalog function of a name (without regard to case), or -1.
int odb_catalog_lookup(const char* name);
// ODBC function identifier and argument count of catalog function k.
int odb_catalog_function_id(int k);
int odb_catalog_arg_count(int k);

// Statement operations (odbc_stmt.cpp).
int odb_op_prepare();
int odb_op_bind();
int odb_op_execute();
int odb_op_exec_immediate();
int odb_op_cursor_reset();
int odb_op_cursor_close();
int odb_op_column_count();
int odb_op_describe_column();
int odb_op_column_target();
int odb_op_bind_column();
int odb_op_fetch();
int odb_op_bind_describe();
int odb_op_column_row();
int odb_op_date(int op);

// Catalog functions and transactions (odbc_catalog.cpp).
int odb_catalog_prepare(OdbcCursorBlock* block, const char* name);
int odb_catalog_bind(OdbcCursorBlock* block, int index, const char* text, int kind);
int odb_catalog_execute(CursorRecord* cursor, OdbcCursorBlock* block);
int odb_op_transact(int rollback);

// Frees a cursor block: unbinds, drops its statement, and ends and closes its
// second connection when it has one.
void odb_cursor_block_free(OdbcCursorBlock* block);
