// The interpreter's database hook as the database interface sees it.
//
// The Zel interpreter never calls the database interface directly: its dbms
// and sql statements, database-quoted colon references and a few screen
// events go through one hook, a function of (request, integer, pointer), which
// the database interface installs at start-up (dm_dbi_init installs
// dbi_request_callback). With no hook installed the statements report
// SM_DBI_NOT_INST.
//
// The screen manager holds the hook in its two-argument view (zel_dbi_hook,
// zel/dbhook.h): every request it makes passes 0 as the integer.
// dbi_set_stub_hook points that view at a forwarder to the installed hook.
//
// The debugger hook of Zel is told of every statement the hook runs: (10, 1,
// text) before, (10, 2, message) for an error, (10, 4, message) for the end of
// the rows, (10, 3, text) after. Nothing in the runtime installs one.
#pragma once

#include "zel/dbhook.h"

// Requests on the hook.
constexpr int DBI_REQ_DBMS = ZEL_DBI_DBMS;            // pointer: the DBMS statement text
constexpr int DBI_REQ_SQL = ZEL_DBI_SQL;              // pointer: the SQL statement text
constexpr int DBI_REQ_EXPAND = ZEL_DBI_COLON_VALUE;   // pointer: a colon-value record (ColonDbiRequest)
constexpr int DBI_REQ_WITH = ZEL_DBI_CHECK;           // pointer: the statement text; applies its WITH prefix
constexpr int DBI_REQ_SHUTDOWN = ZEL_DBI_SHUTDOWN;
constexpr int DBI_REQ_TM_FIRST = 25;   // 25 and 26 go to the transaction manager
constexpr int DBI_REQ_TM_LAST = 26;
constexpr int DBI_REQ_JAVA_NATIVES = 28;   // the Java bridge asks for its natives

// Answers of request 4.
constexpr int DBI_WITH_CHANGED = 0;     // another engine is current
constexpr int DBI_WITH_UNCHANGED = -3;  // the current engine is unchanged

using DbiRequestHook = int (*)(int request, int argument, void* text);

// Installs a hook; null changes nothing. 0.
int dbi_set_stub_hook(DbiRequestHook hook);
// The installed hook, or null.
DbiRequestHook dbi_stub_hook();
// Removes the hook (the state before start-up; used by tests).
void dbi_stub_hook_clear();

// The database interface's entry for the hook.
int dbi_request_callback(int request, int argument, void* text);

// The transaction manager's answer to requests 25 and 26, installed by its
// start-up; null: those requests answer -1.
using DbiTmRequest = int (*)(int request, void* text);
void dbi_tm_request_set(DbiTmRequest function);
int dbi_tm_request_call(int request, void* text);

// The transaction manager's property reader, installed by its start-up
// (tm_prop_reader): item `item` of the TM property `code` (the property id
// less 1024) of a field, or null. After a fetched value is put into an
// occurrence of a field, "select_set_valid" (145) read as "y" or "Y" marks the
// occurrence validated and "select_force_valid" (195) so read runs the field's
// validation on it. Null: fetched values are stored and nothing more.
struct FieldRecord;
using DbiPropReader = const char* (*)(FieldRecord* field, int code, int item);
void dbi_prop_reader_set(DbiPropReader reader);
DbiPropReader dbi_prop_reader();
constexpr int DBI_PROP_SET_VALID = 145;
constexpr int DBI_PROP_FORCE_VALID = 195;

// The Zel debugger hook: (10, what, text). Null: no call.
using DbiDebugHook = int (*)(int operation, int what, const char* text);
void dbi_debug_hook_set(DbiDebugHook hook);
DbiDebugHook dbi_debug_hook();
constexpr int DBI_DEBUG_OPERATION = 10;
constexpr int DBI_DEBUG_BEFORE = 1;
constexpr int DBI_DEBUG_ERROR = 2;
constexpr int DBI_DEBUG_AFTER = 3;
constexpr int DBI_DEBUG_NO_MORE_ROWS = 4;
// Tells the debugger hook (when one is installed) the statement text before a
// statement, or its result and the text after it.
void dbi_debug_before(const char* text);
void dbi_debug_result(int result, const char* text);
