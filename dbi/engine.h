// The engine registry: registered engines, the current engine, start-up.
//
// An engine is one EngineRecord in a singly linked list (newest first), made by
// dm_init from a name, a support routine, case flags and an argument text. One
// engine is current at any time (or none): every statement, connection and
// cursor operation works on it, and every support call (dbi_support_call)
// takes its arguments from and leaves its results in its record. Engines in
// driver libraries read and write the record's fields directly, so this is the
// one definition they all share.
//
// The registry also owns the 2048-byte scratch buffer: its first half holds the
// split engine arguments (argv), its second half is the buffer handed to
// engines (dbi_scratch_buffer) and the place where DECLARE CONNECTION builds the
// logon arguments.
//
// Engine names are compared without regard to case. One thread.
#pragma once

#include <cstdint>

#include "dm_dbi.h"

struct ConnectionRecord;
struct CursorRecord;
struct DbmsTransaction;
struct BlobTransfer;

// The engine's single entry point: an operation code (EngineOp, support.h) in,
// 0, -1 (failed: the details are in the engine status fields) or a message
// number out. Arguments and results travel in the current engine's record.
using EngineSupportRoutine = int (*)(int op);

// One row of a sorted keyword table: {keyword, code}. Tables are sorted by the
// bytes of their keywords and searched with dbi_token_lookup.
struct DbiKeyword {
    const char* keyword;
    int code;
};

// Bits of EngineRecord::caps, set by the engine at DMOP_INIT.
constexpr int DBI_CAP_AUTOCOMMIT = 0x0001;        // the engine switches autocommit itself
constexpr int DBI_CAP_MULTI_ROW_FETCH = 0x0002;
constexpr int DBI_CAP_SCROLL_UP = 0x0008;
constexpr int DBI_CAP_SCROLL_FORWARD = 0x0010;
constexpr int DBI_CAP_SCROLL_BOTTOM = 0x0020;
constexpr int DBI_CAP_SCROLL_TOP = 0x0040;
constexpr int DBI_CAP_REDESCRIBE = 0x0100;
constexpr int DBI_CAP_WARN_FLAGS = 0x0400;        // warn_code is eight flag bits
constexpr int DBI_CAP_CUMULATIVE_COUNT = 0x0800;
constexpr int DBI_CAP_ONE_STEP_SQL = 0x1000;
constexpr int DBI_CAP_MULTI_OPEN = 0x2000;        // several connections open at once
constexpr int DBI_CAP_MULTI_DECLARE = 0x4000;     // several connections declared

// Longest engine, connection, cursor and transaction name kept.
constexpr int DBI_NAME_MAX = 31;
// Engine arguments taken at most, and the size of the argv block (with its null).
constexpr int DBI_ARGS_MAX = 20;
// Size of the scratch buffer and of each of its halves.
constexpr int DBI_SCRATCH_SIZE = 2048;
constexpr int DBI_SCRATCH_HALF = 1024;

struct EngineRecord {
    EngineRecord* next;
    char* name;                          // owned
    ConnectionRecord* conn;              // connection of the statement in progress
    ConnectionRecord* default_conn;      // used when a statement names none
    ConnectionRecord* conn_list;         // declared connections, newest first
    DbmsTransaction* tran_list;          // declared DBMS transactions
    int conn_count;
    uint8_t stmt_support[16];            // bit (c-1) allows statement code c; all set at first
    EngineSupportRoutine support;
    int argc;
    char** argv;                         // owned block of 21 pointers into the scratch buffer
    int len;                             // integer argument or result of a support call
    char* data;                          // text or buffer argument or result
    int index;                           // column, parameter, cursor or row number, or a count
    int width;
    void* arg;                           // main argument of a support call
    int type;
    int position;                        // row position of a scrollable cursor
    int errcode_slots;                   // occurrences of @dmengerrcode and @dmengerrdesc
    int message_slots;                   // occurrences of @dmengerrmsg, @dmengwarncode, @dmengwarnmsg
    int err_code;
    int err_code2;                       // -1 none
    const char* err_msg;
    int warn_code;
    const char* warn_msg;
    int row_count;
    int serial;
    int warn_msgno;                      // a DBI warning message number, 0 none
    int caps;                            // DBI_CAP_ bits
    int literal_flags;
    char quote_char;
    const char* quote_chars;
    const char* null_text;
    const char* is_null_text;
    const char* eq_text;
    char bind_marker;
    int named_binds;
    char bind_prefix;
    int max_cursors;
    int cursor_count;
    CursorRecord* cursor;                // current cursor
    DbmsTransaction* tran;               // named by the statement in progress
    DbmsTransaction* active_tran;        // in force after BEGIN
    int open_count;
    int autocommit;                      // the DBI-kept autocommit switch
    int length_adjust;
    int case_mode;                       // 0, 1 keep; 2 lower; 3 upper case
    int init_flags;
    int conn_keyword_count;
    const DbiKeyword* conn_keywords;     // the engine's own connection keywords, sorted
    int tran_keyword_count;
    const DbiKeyword* tran_keywords;     // DECLARE TRANSACTION keywords, sorted
    int blob_size;
    BlobTransfer* blob_list;
    const char* empty_literal;
    int conn_option_mask;                // bit k accepts standard connection option k
    const char* short_name;              // for the model name "dm_%s1"
    const int* conn_keyword_order;
    int cursor_block_size;
    int conn_block_size;
    const DbiKeyword* stmt_prefix_words;
    int stmt_prefix_word_count;
    int16_t* return_flags;
    int global_block_size;
    void* global_block;                  // owned, zero-filled after DMOP_INIT
    const char* const* option_help;
    const char* const* keyword_help;
    uint8_t cursor_ids[256];             // bitmap of cursor numbers in use
    int engine_return;
    int bind_name_max;
    int errstate_slots;                  // occurrences of @dmerrsqlstate
    int warnstate_slots;                 // occurrences of @dmwarnsqlstate
    char err_sqlstate[6];
    char warn_sqlstate[6];
    const void* outer_join_tables[3];
    BlobTransfer* cur_blob;
};

// The current engine, or null.
EngineRecord* dbi_engine_current();
// Makes an engine current (null: none).
void dbi_engine_set_current(EngineRecord* engine);
// The head of the engine list (the most recently registered engine), or null.
EngineRecord* dbi_engine_list();

// The engine of that name; a null or empty name gives the current engine; null
// when unknown.
EngineRecord* dbi_engine_find(const char* name);
// "dm_%s1" with the engine's short name in one static buffer ("dm_odb1"); ""
// when the engine is unknown or has no short name.
const char* dbi_engine_model_name(const char* name);

// The scratch buffer: the half handed to engines (DBI_SCRATCH_HALF bytes), and
// the half that receives split arguments. Null before dm_dbi_init.
char* dbi_scratch_buffer();
char* dbi_scratch_args();
// The size of the engines' half of the scratch buffer (DBI_SCRATCH_HALF).
int dbi_scratch_buffer_size();
// Whether an engine should write the text of its error (kind 4) or warning
// (kind 5) for posting: always 1.
int dbi_service_true(int kind);

// Compares two names without regard to case (null counts as empty).
bool dbi_name_equal(const char* a, const char* b);

// Removes every engine and returns the database interface to its state after
// dm_dbi_init: status targets, event procedures, the trace, the event function
// and the pool size are cleared. Used at shut-down and between tests.
void dbi_reset_all();
