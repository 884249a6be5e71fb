// Statement handlers: every statement that is not a control statement or a
// declaration. Calls of procedures and installed functions (call, zel, atch),
// module loading (load, public, unload), operating-system commands (system,
// shell), assignments (math), string statements (cat, length), the return-code
// target (retvar), messages (msg and its subcommands), database statements
// (sql, dbms), report statements (rwrun, runreport), bundles (send, receive),
// COM event arguments (receive_args, return_args), raise_exception, and the
// middleware statements (tpi and the transaction-monitor statements), which
// go to hooks that other layers install: without one they fail with their
// message.
//
// Handlers read the statement text at the context's cursor (blanks skipped)
// and answer 0 or a message number; where they can name an error position they
// leave it in the context. A status that ends the procedure (a database or
// middleware answer, query answered no) is dealt with through zel_exec_end.
//
// One thread.
#pragma once

#include "zel/zelexec.h"

struct ItemRefParse;

// Messages of the handlers.
constexpr int ZEL_E_NO_DATABASE = 32912;    // no database interface installed
constexpr int ZEL_E_NO_HANDLER = 32916;     // no middleware or application hook
constexpr int ZEL_E_NO_REPORTS = 32928;     // no report writer installed

// The application hook: (operation, integer, pointer), operations 1 receive
// arguments, 2 return arguments or a service's return, 22 raise an exception,
// 23 log (with a null text: answers 1 when it takes log output); the window
// driver tells it of its toolbars and idle time. An answer of 1 means
// handled; empty means no call.
using AppHook = int (*)(int operation, int value, void* data);
extern AppHook app_hook;

// Longest text of call and zel statements.
constexpr int ZEL_CALL_TEXT_MAX = 2048;
// Longest text that length measures and query asks.
constexpr int ZEL_TEXT_MAX = 2047;

// The handler of a statement type that this module handles, or null.
ZelStatementHandler zel_stmt_handler(int type);

// Stores a status into the frame's return-code target (set by retvar) as an
// integer; nothing without a target.
void zel_retcode_store(ZelExecContext* context, int status);
// Stores a result value into the return-code target by its type: texts as
// they are, integers as decimal text, doubles by the target's formatting.
void zel_retvalue_store(ZelExecContext* context, const CalcValue* value);
// The concatenated texts of the value arguments at the cursor (quoted texts,
// numbers, references), at most limit characters, into out (limit + 1 bytes).
// 0 with *length set, 32870 for an empty text, 32776 for a bad argument.
int zel_values_concat(ZelExecContext* context, char* out, int limit, int* length);
// 32872 when text is left at the cursor, else 0.
int zel_text_rest_check(ZelExecContext* context);
// Parses the reference at the cursor into out (the cursor moves past it);
// with plain set no substring is allowed. 0 or 32776.
int zel_ref_target_parse(ZelExecContext* context, ItemRefParse* out, int plain);
