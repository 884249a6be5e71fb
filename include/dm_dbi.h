/* The database interface for applications: engines, connections, DBMS
 * statements and their status.
 *
 * Every database is reached through a registered engine. dm_init registers
 * one under a name with its support routine (the engine's single entry point,
 * declared in dbi/engine.h); one engine is current at a time. DBMS statements
 * (dm_dbms) choose an engine, connection or cursor with an optional WITH
 * prefix and report their outcome in the status variables ("@dmretcode",
 * "@dmretmsg", "@dmrowcount", "@dmengerrcode" and the rest), in the targets an
 * application names with RETVAR, ERROR, WARN, RETURN, COUNT and SERIAL, in the
 * procedures of ONENTRY, ONEXIT and ONERROR, and, when nothing else takes an
 * error, in the error box.
 *
 * Functions return 0 or a message number: class 13 (DM_...) or class 8
 * (SM_...). One thread. */
#ifndef DM_DBI_H
#define DM_DBI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Messages of the database interface. */
enum {
    DM_ERROR = 53248,            /* the label of the error box */
    DM_NODATABASE = 53249,
    DM_NOTLOGGEDON = 53250,
    DM_ALREADY_ON = 53251,
    DM_ARGS_NEEDED = 53252,      /* TO without a target */
    DM_LOGON_DENIED = 53253,
    DM_BAD_ARGS = 53254,
    DM_BAD_CMD = 53255,
    DM_NO_MORE_ROWS = 53256,
    DM_ABORTED = 53257,
    DM_NO_CURSOR = 53258,
    DM_MANY_CURSORS = 53259,
    DM_KEYWORD = 53260,
    DM_INVALID_DATE = 53261,
    DM_COMMIT = 53262,
    DM_ROLLBACK = 53263,
    DM_PARSE_ERROR = 53264,
    DM_BIND_COUNT = 53265,
    DM_BIND_VAR = 53266,
    DM_DESC_COL = 53267,
    DM_FETCH = 53268,
    DM_NO_NAME = 53269,
    DM_END_OF_PROC = 53270,
    DM_NOCONNECTION = 53271,
    DM_NOTSUPPORTED = 53272,
    DM_TRAN_PEND = 53273,
    DM_NO_TRANSACTION = 53274,
    DM_ALREADY_INIT = 53275,
    DM_NATIVE_NO_SUPPORT = 53309,
    DM_NATIVE_CANCEL = 53310,
    SM_DBI_NOT_INST = 32912      /* the database interface was never started */
};

/* Contexts passed to event procedures as their third argument. */
enum {
    DM_CONTEXT_ONENTRY = 0,
    DM_CONTEXT_ONEXIT = 1,
    DM_CONTEXT_ONERROR = 2
};

/* ---- Start-up and engines ---- */

/* First start-up step, before any engine is registered: scratch buffer,
 * status variables cleared, prototyped functions installed, the interpreter's
 * database hook set. 0. */
int dm_dbi_init(void);
/* Second start-up step, after initialisation succeeded: the status variables
 * are registered as "@" named values and given their initial values; then the
 * engines named by the initialisation file are loaded. 0. */
int dm_dbi_init_2(void);
/* Registers an engine. name: no blanks or tabs; support: the engine's support
 * routine (an EngineSupportRoutine, int (*)(int op)); flags: low four bits a
 * case mode 0..3 for fetched names (0 keeps the engine's choice), higher bits
 * handed to the engine; args: its argument text or null. The first engine
 * registered becomes current. 0, DM_BAD_ARGS, DM_ALREADY_INIT (same name or
 * routine), the engine's refusal, SM_MALLOC, or -1 (no memory for the
 * record). */
int dm_init(const char* name, int (*support)(int op), int flags, const char* args);
/* Removes the named engine (its connections are closed), or every engine when
 * name is null or empty. 0; -1 when a name was given that no engine has. */
int dm_reset(const char* name);
/* 1 when an engine of that name exists (null or empty: when one is current). */
int dm_is_engine(const char* name);
/* Sets or reads an option of an engine's driver. DM_NODATABASE for an unknown
 * engine; the set returns the engine's answer, the get the option's value or
 * DM_ABORTED when the engine does not know the option. */
int dm_set_driver_option(const char* engine, const char* option, int value);
int dm_get_driver_option(const char* engine, const char* option);
/* The trace-import switch (set at start-up when DMTRACEIMPORT is in the
 * environment). The setter returns the new value. */
int dm_get_trace_import(void);
int dm_set_trace_import(int on);

/* ---- Connections ---- */

/* 1 when a connection of that name is declared (null or empty: when the
 * current engine has a statement connection). */
int dm_is_connection(const char* name);
/* Sets or reads a connection option through the connection's engine. -1 for
 * an unknown connection; the get returns the value or DM_ABORTED when the
 * engine does not know the option. */
int dm_set_connection_option(const char* connection, const char* option, int value);
int dm_get_connection_option(const char* connection, const char* option);
/* Copies the engine's native handle of a connection into buffer when its size
 * is size: 0; -1 null buffer; -2 unknown connection; -3 no handle; -4 the
 * handle has another size. dm_get_db_handle is the same function. */
int dm_get_db_conn_handle(const char* connection, void* buffer, int size);
int dm_get_db_handle(const char* connection, void* buffer, int size);
/* Sets how many closed connections are kept open for a later declaration with
 * the same options (n >= 0; 0 disconnects every kept one); a negative n only
 * reads. Returns the pool size. */
int dm_set_conn_pool_size(int n);

/* ---- Statements ---- */

/* Executes one DBMS statement (colon references expanded first) and posts its
 * status. 0, or the posted result: -1 after an error that nothing took, an
 * event procedure's result, or a message number where the status rules keep
 * it. */
int dm_dbms(const char* text);
/* dm_dbms without colon expansion. */
int dm_dbms_noexp(const char* text);
/* Names the prototyped function that is told of every statement's end as
 * (statement name, statement text, text of the cursor fixed by WITH CURSOR or
 * null, milliseconds); null or empty clears it. -1 when no such function with
 * a function pointer is installed (the previous one stays), else 0. */
int dm_set_onevent(const char* name);
/* The text of the DBMS statement in progress (the last one when none runs),
 * with passwords masked. Belongs to the database interface; valid until the
 * next statement. */
const char* dm_getdbitext(void);

#ifdef __cplusplus
}
#endif

#endif
