// The interpreter's database hook and the values shared with the database
// interface.
//
// Zel never calls the database interface directly. Its sql and dbms
// statements, the database-quoted colon references (":+name", ":=name") and a
// few screen events go through one hook, a function of (request, integer,
// pointer), which the database interface installs at its start-up with
// dbi_set_stub_hook (dbi/hook.h). Without it the statements fail with
// ZEL_DBI_E_NOT_INSTALLED.
//
// Requests made from here and from the colon-reference values:
//   ZEL_DBI_DBMS   0  pointer: a dbms statement text; 0 or a status that ends the procedure
//   ZEL_DBI_SQL    1  pointer: an sql statement text; as ZEL_DBI_DBMS
//   ZEL_DBI_COLON_VALUE 2  pointer: a ColonDbiRequest (screens/colonref.h); 0 and maybe a new text
//   ZEL_DBI_CHECK  4  pointer: the statement text (expanded when it had colons), before it runs;
//                     -3 keeps the expansion, -1 counts as 0, -2 as -1, another non-zero
//                     answer ends the procedure after the statement
//   ZEL_DBI_SHUTDOWN 6  at shut-down: every engine and connection is reset
//
// The module also keeps the name of the initialisation file, the start-up
// arguments and the reference to the main window's handle, which the database
// interface, its engine drivers and the window driver share.
//
// One thread.
#pragma once

// Requests on the hook.
constexpr int ZEL_DBI_DBMS = 0;
constexpr int ZEL_DBI_SQL = 1;
constexpr int ZEL_DBI_COLON_VALUE = 2;
constexpr int ZEL_DBI_CHECK = 4;
constexpr int ZEL_DBI_SHUTDOWN = 6;

// Answers of ZEL_DBI_CHECK.
constexpr int ZEL_DBI_CHECK_KEEP = -3;     // the expansion already made stands
constexpr int ZEL_DBI_CHECK_ZERO = -1;     // counts as 0
constexpr int ZEL_DBI_CHECK_MINUS1 = -2;   // counts as -1

// Message: no database interface is installed.
constexpr int ZEL_DBI_E_NOT_INSTALLED = 32912;

// The hook as the screen manager holds it: (request, pointer) -> answer. The
// requests of Zel and of the screens all pass 0 as the hook's integer, so the
// screen manager keeps this two-argument view; the database interface's
// dbi_set_stub_hook points it at a forwarder to its (request, integer,
// pointer) callback. Empty until then: no call is made.
using ZelDbiHook = int (*)(int request, void* pointer);
extern ZelDbiHook zel_dbi_hook;

// Calls the hook with a request when one is installed and returns its answer;
// without a hook makes no call and returns fallback.
int zel_dbi_request(int request, void* pointer, int fallback);

// What zel_db_prepare makes of an sql or dbms statement before its handler runs.
struct ZelDbPrepared {
    char* text = nullptr;     // expanded text (free with sm_ffree), or null: the statement's own text
    int db_expanded = 0;      // the hook kept the expansion (ZEL_DBI_CHECK answered -3)
    int status = 0;           // non-zero: the statement's result; the procedure ends after it
    int error_position = 0;   // on an expansion error: offset of the reference in the text
};

// Prepares the text of an sql or dbms statement as the executor does before the
// handler: a text with colons is colon-expanded (context field and occurrence,
// the statement's colon count and last-colon offset); when that changed it, or
// when the text has no colons, the hook is asked ZEL_DBI_CHECK with the text.
// An answer of -3 keeps the expansion (db_expanded); any other answer has the
// text expanded again (the hook may have made another engine current, whose
// quoting differs), and, counted as the table above says, becomes status when
// non-zero. Without a hook nothing is asked (the handler then fails). Returns 0,
// or the expansion's message number (out->text null, out->error_position set).
int zel_db_prepare(ZelDbPrepared* out, const char* text, int field, int occurrence, int colons, int start);

// The handler's call: request ZEL_DBI_DBMS or ZEL_DBI_SQL with the text.
// Returns ZEL_DBI_E_NOT_INSTALLED without a hook (no call made), else 0 with the
// hook's answer in *answer (to be stored; non-zero ends the procedure).
int zel_db_statement(int request, const char* text, int* answer);

// The initialisation file's name: the one cached; else the application
// manager's hook is asked (request 1, the address of the cache) and, when there
// is none or it answers -1, a copy of "ostr5w32.ini" is cached. Owned here.
const char* dbi_ini_name();
// Caches the name itself, not a copy (the caller keeps it alive).
void dbi_set_ini_name(const char* name);

// The start-up arguments as the program entry hands them over.
void dbi_main_args_set(void* arguments);
void* dbi_main_args();

// The reference to the variable that holds the main window's handle.
void dbi_set_main_window_ref(void* reference);
void* dbi_main_window_ref();
