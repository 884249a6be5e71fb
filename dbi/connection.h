// Connections and the connection pool.
//
// A connection is a named, declared link to one engine. DECLARE CONNECTION
// makes a ConnectionRecord from its options, asks the engine to connect
// (DMOP_CONNECT with the user and password), makes it the engine's statement
// connection and gives it a default cursor. CLOSE CONNECTION disconnects it,
// or, while a pool size is set, keeps it open under a generated name so that a
// later declaration with the same options takes it without connecting again.
// A declaration that fails leaves no connection behind.
//
// The password goes to the engine only: it is kept in the record's options
// for the pool comparison, never returned by dbi_conn_option_text, and the
// statement text is only ever shown masked (stmttext.h).
#pragma once

#include <string>
#include <string_view>

#include "dbi/engine.h"

// Standard connection option codes (bit k of an engine's conn_option_mask
// accepts code k); DBI_CONN_OPT_ENGINE stands for the engine's own keywords.
enum DbiConnOption : int {
    DBI_CONN_OPT_CURSORS = 0,
    DBI_CONN_OPT_DATABASE = 1,
    DBI_CONN_OPT_DICTIONARY = 2,
    DBI_CONN_OPT_INTERFACES = 3,
    DBI_CONN_OPT_PASSWORD = 4,
    DBI_CONN_OPT_SERVER = 5,
    DBI_CONN_OPT_TIMEOUT = 6,
    DBI_CONN_OPT_USER = 7,
    DBI_CONN_OPT_SECURE = 8,
    DBI_CONN_OPT_ENGINE = 9
};
constexpr int DBI_CONN_OPTIONS = 9;

// Bits of ConnectionRecord::flags.
constexpr int CONN_OPEN = 0x0001;
constexpr int CONN_SERVER_SET = 0x0002;
constexpr int CONN_DATABASE_SET = 0x0004;
constexpr int CONN_GENERATED_STATEMENTS = 0x0008;  // CURSORS=2
constexpr int CONN_EMPTY_AS_BLANK = 0x0010;
constexpr int CONN_POOLED = 0x0020;
constexpr int CONN_LEFT_JOIN = 0x1000;
constexpr int CONN_RIGHT_JOIN = 0x2000;
constexpr int CONN_FULL_JOIN = 0x4000;
constexpr int CONN_SECURE = 0x8000;

// Name of a connection declared without one.
constexpr const char* DBI_DEFAULT_CONN_NAME = "default_conn";

struct CursorRecord;

struct ConnectionRecord {
    ConnectionRecord* next;          // next connection of the engine, newest first
    EngineRecord* engine;
    CursorRecord* cursors;           // named cursors
    char* name;
    char* server;
    char* database;
    char* interfaces;
    char* dictionary;
    int timeout;                     // -1 when not given
    void* engine_block;              // conn_block_size bytes when positive
    char** options;                  // DBI_CONN_OPTIONS texts, when options were given
    CursorRecord* default_cursor;
    int flags;                       // CONN_ bits
    char** keyword_values;           // conn_keyword_count texts of the engine's keywords
    int case_mode;
    int buffer_default;
    int bind_name_max;
    int table_name_max;
    int pool_seq;
};

// The connection of that name over every engine (it becomes its engine's
// statement connection); null or empty: the current engine's statement
// connection. Null when unknown. Kept connections of the pool are not found.
ConnectionRecord* dbi_conn_find(const char* name);
// Creates a connection record for the current engine (null or empty name:
// "default_conn"); it becomes the statement connection, and the default one
// when it is the engine's only connection or has no name. 0, SM_MALLOC,
// DM_NODATABASE.
int dbi_conn_new(const char* name);
// DM_ALREADY_ON when a connection of that name exists anywhere, else
// dbi_conn_new.
int dbi_conn_declare_new(const char* name);
// Releases a connection: into the pool when may_pool and the pool takes it,
// else disconnected (when open) and freed.
void dbi_conn_free(ConnectionRecord* conn, int may_pool);

// DECLARE CONNECTION with the name read (empty: none) and the text after it.
int dbi_conn_declare(const char* name, const char* text);
// CLOSE CONNECTION [name]. 0, DM_TRAN_PEND or DM_BAD_ARGS.
int dbi_conn_close(const char* name);
// CLOSE_ALL_CONNECTIONS for the current engine: the last nonzero result.
int dbi_conn_close_all();
// The same with pooling allowed or not; without pooling the connections kept
// in the pool are disconnected too (engine removal). DM_TRAN_PEND while the
// engine has declared DBMS transactions.
int dbi_conn_close_all_ex(int may_pool);
// Frees every connection record of an engine (and its cursors) without asking
// the engine: after DMOP_EXIT, for what a pending transaction kept open.
void dbi_conn_records_drop(EngineRecord* engine);

// The text given for a standard option, by keyword (never the password);
// null when not given.
const char* dbi_conn_option_text(const ConnectionRecord* conn, const char* keyword);
// The text given for one of the engine's own keywords; null when not given.
const char* dbi_conn_keyword_text(const ConnectionRecord* conn, const char* keyword);

// A value written as the option reader takes it back unchanged: between
// single quotes, with a backslash before every character that a backslash
// makes literal (quotes, colon, backslash, grave accent).
std::string dbi_conn_value_quote(std::string_view value);

// Set while a failed declaration is being undone.
int dbi_conn_undoing();
// Connections kept in the pool now.
int dbi_conn_pooled_count();
// Empties the pool, sets its size to 0 and starts the sequence of generated
// names again (state after dm_dbi_init).
void dbi_conn_pool_forget();
// The connection of that name over every engine without changing anything;
// kept connections of the pool are not found.
ConnectionRecord* dbi_conn_lookup(const char* name);
