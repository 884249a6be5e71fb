// Statement status: what a DBMS statement leaves behind when it ends.
//
// Every statement ends in dbi_statement_done with its result. That posts the
// result and the engine's report into the status variables (status.h) and into
// the targets the application named with the statements RETVAR, ERROR, WARN,
// RETURN, COUNT and SERIAL; runs the event procedures of ONEXIT and ONERROR;
// and, when nothing else takes an error, shows the error box. Engines post
// their errors and warnings while they run with dbi_engine_status_post; each
// support call starts the occurrences again at 1.
//
// Event procedures: ONENTRY runs before each statement, ONEXIT after it,
// ONERROR on an error. Each is called with a call text of three arguments: the
// statement text (quoted with grave accents, colons doubled and backslashes
// and grave accents escaped, so nothing in it can end the quoted argument),
// the engine name in double quotes and the context number. CALL runs an
// installed control function (or a Zel procedure when none of that name is
// installed), ZEL a Zel procedure.
//
// Statement texts are shown (error box, event procedures, trace, the event
// function, dm_getdbitext) only in their masked form (stmttext.h).
//
// Targets, event modes and the trace belong to the database interface as a
// whole and last until changed.
#pragma once

#include <string>

// Codes of dbi_status_stmt, and the events of dbi_event_call.
// The title of the trace's message box.
constexpr const char* DBI_TRACE_TITLE = "Transaction Trace";

constexpr int DBI_STS_ONERROR = 0;
constexpr int DBI_STS_ERROR_CONTINUE = 1;
constexpr int DBI_STS_RETVAR = 3;
constexpr int DBI_STS_ERROR = 4;
constexpr int DBI_STS_WARN = 5;
constexpr int DBI_STS_RETURN = 6;
constexpr int DBI_STS_COUNT = 7;
constexpr int DBI_STS_SERIAL = 8;
constexpr int DBI_STS_ONENTRY = 9;
constexpr int DBI_STS_ONEXIT = 10;

// Event modes.
constexpr int DBI_EVENT_NONE = 0;      // ONERROR: STOP
constexpr int DBI_EVENT_CONTINUE = 1;
constexpr int DBI_EVENT_CALL = 2;
constexpr int DBI_EVENT_ZEL = 3;

// Kinds of dbi_engine_status_post.
constexpr int DBI_POST_ERROR = 4;
constexpr int DBI_POST_WARNING = 5;

// The status statements ONERROR, ERROR_CONTINUE, RETVAR, ERROR, WARN, RETURN,
// COUNT, SERIAL, ONENTRY, ONEXIT (codes above) with the text after the
// keyword. 0, DM_BAD_ARGS, DM_KEYWORD or SM_MALLOC.
int dbi_status_stmt(int code, const char* text);
// Sets the mode (and handler) of an event (DBI_STS_ONERROR, _ONENTRY,
// _ONEXIT) from a text "CALL name", "ZEL call text", "CONTINUE", "STOP" or
// empty. 0, DM_BAD_ARGS for an unknown mode word, DM_KEYWORD for an unknown
// event.
int dbi_event_mode_set(const char* text, int event);
// The mode of an event (DBI_EVENT_...).
int dbi_event_mode(int event);

// Posts the current engine's error (DBI_POST_ERROR) or warning
// (DBI_POST_WARNING) into the next occurrence of the status variables and the
// ERROR or WARN targets. Nothing for other kinds or without a current engine.
void dbi_engine_status_post(int kind);
// Zeroes the rotating occurrence counters of posted errors and warnings.
void dbi_post_counters_reset();

// Clears the status variables and the targets before a statement.
void dbi_status_reset();

// Finishes a statement with result r: posts it and runs what the status rules
// ask for. -1 for r = -1; 0 without posting for r = 1; otherwise 0, the
// ONEXIT or ONERROR procedure's result, or -1 after an error that nothing
// took.
int dbi_statement_done(int r);
// Runs the procedure of an event (DBI_STS_ONENTRY, _ONEXIT, _ONERROR): its
// result, or 1 when no procedure is set.
int dbi_event_call(int event);
// Which event procedure ran last for the statement: "none" is recorded, and
// the context (DM_CONTEXT_...) with *result, or -1 for none.
int dbi_hook_result_reset();
int dbi_hook_result_get(int* result);

// The text of the error box for result r of the statement text shown, with
// the current engine's report. The text's "%N" are line breaks.
std::string dbi_error_text_build(int r);

// The transaction trace: while on, each statement is shown before it runs.
void dbi_trace_set(int on);
int dbi_trace_get();

// Statement start processing: the statement-event timing, the trace and the
// ONENTRY procedure.
void dbi_statement_start();

// Forgets targets, event modes, the event function and the trace (state after
// dm_dbi_init).
void dbi_events_forget();

// Set while the built-in connect dialog declares a connection with a
// completion prompt: its own cancel and no-support results show no box.
void dbi_connect_dialog_set(int on);
