// The engine support protocol: how the database interface calls an engine.
//
// Every engine is one EngineSupportRoutine: it takes an operation code and
// returns 0, -1 or a message number; every other argument and result travels in
// the current engine's EngineRecord. The database interface never calls a
// routine directly: it fills the record, makes the engine current and calls
// dbi_support_call, which turns a bare failure (-1) into the message that
// belongs to the operation. An engine answers 0 to operations it does not
// implement, so they count as done.
//
// The statement-support bits of an engine (EngineRecord::stmt_support) say
// which DBMS statement codes it accepts; an engine clears the ones it refuses
// during DMOP_INIT with dbi_stmt_support_set.
#pragma once

#include <cctype>

#include "dbi/engine.h"

// Operation codes. Codes not listed are never issued.
enum EngineOp : int {
    DMOP_INIT = 0,
    DMOP_EXIT = 1,
    DMOP_CONNECT = 2,               // argv[0] user, argv[1] password; conn
    DMOP_DISCONNECT = 3,
    DMOP_DATE_LITERAL = 6,
    DMOP_DATE_TO_ENGINE = 7,
    DMOP_DATE_FROM_ENGINE = 8,
    DMOP_EXEC_IMMEDIATE = 9,
    DMOP_COMMIT = 10,               // arg optional name
    DMOP_COMMIT_TRAN = 11,          // tran
    DMOP_PREPARE_COMMIT = 12,
    DMOP_SAVEPOINT = 13,
    DMOP_AUTOCOMMIT_STEP = 14,
    DMOP_ROLLBACK = 15,
    DMOP_ROLLBACK_TRAN = 16,
    DMOP_BEGIN = 17,
    DMOP_BEGIN_TRAN = 18,
    DMOP_DECLARE_TRAN = 19,         // data rest of the statement; tran
    DMOP_CLOSE_TRAN = 20,
    DMOP_AUTOCOMMIT_ON = 22,
    DMOP_AUTOCOMMIT_OFF = 23,
    DMOP_PREPARE = 24,
    DMOP_BIND_COUNT = 25,           // never issued; keeps its default message
    DMOP_BIND = 26,
    DMOP_EXECUTE = 27,
    DMOP_TYPE_LOOKUP = 28,
    DMOP_CURSOR_RESET = 29,
    DMOP_CURSOR_CLOSE = 30,
    DMOP_COLUMN_COUNT = 31,
    DMOP_DESCRIBE_COLUMN = 32,
    DMOP_COLUMN_TARGET = 33,
    DMOP_BIND_COLUMN = 34,
    DMOP_FETCH = 35,
    DMOP_BROWSE = 40,
    DMOP_UPDATE = 41,
    DMOP_BIND_DESCRIBE = 43,
    DMOP_SET_SERVER = 44,
    DMOP_USE_DATABASE = 45,
    DMOP_COLUMN_ROW = 46,
    DMOP_CANCEL = 47,
    DMOP_DESCRIBE_RETURN = 48,
    DMOP_RETURN_COUNT = 49,
    DMOP_CONVERT_TEXT = 51,
    DMOP_ENGINE_RETURN = 52,
    DMOP_BIND_BINARY = 53,
    DMOP_FETCH_BINARY = 54,
    DMOP_SET_BUFFER = 59,
    DMOP_PREPARE_COMMIT_TRAN = 60,
    DMOP_SAVEPOINT_TRAN = 61,
    DMOP_SCROLL_TO = 62,
    DMOP_SCROLL_FIRST = 63,
    DMOP_FLUSH = 64,
    DMOP_NOROWS_CODE = 71,
    DMOP_NOROWS_MSG = 72,
    DMOP_EXEC_MODE = 73,
    DMOP_CURRENT_YEAR = 74,
    DMOP_BIND_RELEASE = 75,
    DMOP_BLOB_DECLARE = 76,
    DMOP_BLOB_BUFFER = 77,
    DMOP_BLOB_FREE = 78,
    DMOP_BLOB_OCCURRENCE = 79,
    DMOP_BLOB_INFO = 80,
    DMOP_BLOB_WRITE = 81,
    DMOP_COLUMN_NAME = 82,
    DMOP_SET_DRIVER_OPTION = 85,
    DMOP_GET_DRIVER_OPTION = 86,
    DMOP_OJ_1 = 87,
    DMOP_OJ_8 = 94,
    DMOP_CONN_HANDLE = 95,
    DMOP_CURSOR_HANDLE = 96,
    DMOP_SET_CONN_OPTION = 99,
    DMOP_GET_CONN_OPTION = 100,
    DMOP_CONN_TO_POOL = 102
};

// Calls the current engine's routine with op: the rotating occurrence counters
// of the error and warning status are zeroed first (and for the date
// operations 6 and 7 the engine status is reset), a result of -1 becomes the
// operation's default message (DM_LOGON_DENIED for a connect, DM_FETCH for a
// fetch, DM_ABORTED for most). DM_NODATABASE when no engine is current.
int dbi_support_call(int op);
// The default message of a failed operation.
int dbi_op_default_message(int op);
// Sets arg = object, calls op, and stores data into *out on success (null on
// failure). The call's result.
int dbi_support_call_obj(int op, void* object, char** out);

// Sets arg = text and splits it into the current engine's argv/argc: arguments
// end at a comma or white space; a comma, white space or quote (', ", `) at the
// start of the rest gives an empty argument; at most DBI_ARGS_MAX arguments
// and DBI_SCRATCH_HALF bytes of them are kept. The number of arguments.
int dbi_engine_args_split(const char* text);

// Clears the current engine's status before a statement (error and warning
// codes and texts, row count, serial, engine return), the status variables and
// targets, the rotating counters, and the record of which event procedure ran.
int dbi_engine_status_reset();

// Sets (on nonzero) or clears the support bit of statement code 1..128 of the
// current engine; nothing without one.
void dbi_stmt_support_set(int code, int on);
// Nonzero when no engine is current or the current engine allows the code.
int dbi_stmt_supported(int code);

// ---- Statement text ---------------------------------------------------------

// The characters as the statement readers and the engines' helpers take them.
inline bool dbi_is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
inline bool dbi_is_quote(char c) { return c == '\'' || c == '"' || c == '`'; }
// A letter or digit (as isalnum sees them) or an underscore.
inline bool dbi_is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
// The first character of p that is not a blank.
inline const char* dbi_skip_blanks(const char* p) {
    while (*p != '\0' && dbi_is_blank(*p)) ++p;
    return p;
}

// The type bits of a field's type code, and the hexadecimal type; the other
// type codes are in screens/fieldquery.h.
constexpr int DBI_FT_TYPE_MASK = 0x1f;
constexpr int DBI_FT_HEX = 13;
