// The DBMS statement interpreter.
//
// A DBMS statement is a keyword, often followed by names and text: COMMIT,
// DECLARE CONNECTION c1 WITH DATABASE=sales, ONERROR CALL handler. An optional
// WITH prefix in front of it (WITH ENGINE name, WITH CONNECTION name, WITH
// CURSOR name) makes that engine, connection or cursor current for the one
// statement; a statement made of the prefix alone makes it current from then
// on. The interpreter reads the keyword, checks that the current engine allows
// the statement, and hands it to its action: connections (connection.h),
// DBMS transactions (dbtrans.h), status targets and event procedures
// (events.h), or the engine itself through dbi_support_call.
//
// Statements arrive through dm_dbms and dm_dbms_noexp (C code and the
// transaction manager) and through the interpreter's database hook (hook.h):
// request 4 applies the prefix, request 0 runs the statement.
//
// Cursors are declared, executed and paged through by sqlstmt.h and fetch.h,
// their options set by cursoropts.h; SQL, QUERY and RUN run one statement on
// the default cursor (sqlstmt.h). BLOB declarations and reads are answered
// DM_NOTSUPPORTED.
#pragma once

#include "dbi/engine.h"

// Prefix flags.
constexpr int DBI_PREFIX_CURSOR = 1;       // WITH CURSOR: the statement's cursor is fixed
constexpr int DBI_PREFIX_GIVEN = 2;        // a WITH prefix was given
constexpr int DBI_PREFIX_ENGINE_CONN = 4;  // WITH ENGINE or WITH CONNECTION

// Statement codes.
enum DbiStatementCode : int {
    DBI_STMT_LOGOFF = 1,
    DBI_STMT_LOGON = 2,
    DBI_STMT_ONERROR = 3,
    DBI_STMT_RETVAR = 4,
    DBI_STMT_RETURN = 5,
    DBI_STMT_ERROR = 7,
    DBI_STMT_ERROR_CONTINUE = 8,
    DBI_STMT_WARN = 9,
    DBI_STMT_AUTOCOMMIT = 10,
    DBI_STMT_BEGIN = 11,
    DBI_STMT_COMMIT = 12,
    DBI_STMT_SAVE = 13,
    DBI_STMT_ROLLBACK = 14,
    DBI_STMT_PREPARE_COMMIT = 15,
    DBI_STMT_COLUMN_NAMES = 16,
    DBI_STMT_ALIAS = 17,
    DBI_STMT_SELECT_ALIASES = 18,
    DBI_STMT_FORMAT = 19,
    DBI_STMT_COUNT = 20,
    DBI_STMT_START = 21,
    DBI_STMT_SUPREPS = 22,
    DBI_STMT_UNIQUE = 23,
    DBI_STMT_OCCUR = 24,
    DBI_STMT_CATQUERY = 25,
    DBI_STMT_REDIRECT = 26,
    DBI_STMT_PRINT = 27,
    DBI_STMT_DECLARE = 28,
    DBI_STMT_EXECUTE = 29,
    DBI_STMT_CLOSE = 30,
    DBI_STMT_CONTINUE = 31,
    DBI_STMT_BINARY = 32,
    DBI_STMT_NEXT = 33,
    DBI_STMT_CANCEL = 34,
    DBI_STMT_SET = 35,
    DBI_STMT_SET_BUFFER = 36,
    DBI_STMT_TYPE = 37,
    DBI_STMT_CONNECT = 38,
    DBI_STMT_PROC = 39,
    DBI_STMT_USE = 40,
    DBI_STMT_EXEC = 41,
    DBI_STMT_BROWSE = 42,
    DBI_STMT_UPDATE = 43,
    DBI_STMT_CREATE_PROC = 44,
    DBI_STMT_CREATE_TRIGGER = 45,
    DBI_STMT_DROP_PROC = 46,
    DBI_STMT_DROP_TRIGGER = 47,
    DBI_STMT_DECLARE_CONNECTION = 48,
    DBI_STMT_DECLARE_CURSOR = 49,
    DBI_STMT_DECLARE_TRANSACTION = 50,
    DBI_STMT_CLOSE_CONNECTION = 51,
    DBI_STMT_CLOSE_CURSOR = 52,
    DBI_STMT_CLOSE_TRANSACTION = 53,
    DBI_STMT_CONTINUE_UP = 54,
    DBI_STMT_CONTINUE_DOWN = 55,
    DBI_STMT_CONTINUE_TOP = 56,
    DBI_STMT_CONTINUE_BOTTOM = 57,
    DBI_STMT_STORE = 58,
    DBI_STMT_TRANSACTION = 59,
    DBI_STMT_CLOSE_ALL_CONNECTIONS = 60,
    DBI_STMT_FLUSH = 61,
    DBI_STMT_SERIAL = 62,
    DBI_STMT_CONTINUE_BOT = 63,
    DBI_STMT_ONENTRY = 64,
    DBI_STMT_ONEXIT = 65,
    DBI_STMT_CHECKPT_INTERVAL = 66,
    DBI_STMT_DISCONNECT = 67,
    DBI_STMT_LOCKLEVEL = 68,
    DBI_STMT_LOCKTIMEOUT = 69,
    DBI_STMT_SAVEPOINT = 70,
    DBI_STMT_CLOSE_ALL_TRANSACTIONS = 71,
    DBI_STMT_BLOB = 72,
    DBI_STMT_BLOB_INFO = 73,
    DBI_STMT_BLOB_READ = 74,
    DBI_STMT_BLOB_WRITE = 75,
    DBI_STMT_SET_NULL = 76,
    DBI_STMT_DESCRIBE = 77,
    DBI_STMT_SQL = 78,
    DBI_STMT_BUFFER_DEFAULT = 79,
    DBI_STMT_QUERY = 80,
    DBI_STMT_RUN = 81
};

// The statement keyword table (sorted), for tests and engine libraries.
const DbiKeyword* dbi_statement_keywords(int* rows);

// Reads the next word (letters, digits, underscores; blanks skipped before and
// after) upper-cased, at most DBI_NAME_MAX characters kept (the rest of the
// word is skipped), and advances the cursor. The word in a static buffer;
// *length (when not null) gets the kept length.
const char* dbi_word_read(const char** cursor, int* length);
// Reads a word and looks it up in a sorted keyword table: its code, or -1 with
// the cursor put back.
int dbi_token_lookup(const char** cursor, const DbiKeyword* table, int rows);
// Reads a name (letters, digits, underscores, keeping their case; blanks
// skipped before and after) into buffer (DBI_NAME_MAX + 1 bytes). The full
// length of the name (longer than DBI_NAME_MAX: only the first characters are
// kept).
int dbi_name_read(const char** cursor, char* buffer);

// Applies the WITH prefix of text: the prefix flags and length are set and the
// engine current before is saved. 0, DM_NODATABASE, DM_BAD_ARGS, DM_NO_CURSOR
// or DM_KEYWORD.
int dbi_with_prefix(const char* text);
// Interprets the text after the prefix. 0 or a message number.
int dbi_statement_exec(const char* text);

// The statement state.
int dbi_prefix_flags();
void dbi_prefix_flags_clear(int flags);
int dbi_prefix_length();
EngineRecord* dbi_saved_engine();
// Makes the saved engine current again and forgets the prefix.
void dbi_prefix_end();
// Forgets the statement state and the event function (state after
// dm_dbi_init).
void dbi_interp_forget();
