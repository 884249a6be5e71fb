/* Zel for applications: calling Zel procedures, loading modules by name,
 * making them public and unloading them, and the inside-Zel switch of
 * installed functions.
 *
 * A call text names a procedure and may carry arguments, in brackets right
 * after the name or after a blank, separated by commas ("total",
 * "total(3, 4)", "report 'a b', c"); colon references in it are expanded
 * first. The procedure is looked for in the current screen's module, in the
 * public modules and among the modules loaded by name; otherwise the module
 * named like the call is loaded and its unnamed procedure runs. A procedure
 * whose header declares its parameters ("proc total(a, b)") takes its
 * arguments as expressions, others take them as words.
 *
 * A name list holds module names separated by blanks; a name in double
 * quotes, quotes or grave accents may contain blanks. A module is found as a
 * compiled module (a file or a member of an open library, object type 11,
 * extension "zel") or as a Zel source file along the search path. */
#ifndef SM_ZEL_H
#define SM_ZEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Calls a procedure. Its integer result; 0 when its result is not an
 * integer; -1 when the call failed (procedure not found, bad arguments, ...)
 * or the procedure ended with an error, which was reported. */
int sm_zelcall(const char* call_text);

/* Calls a procedure for its string result. The text lives in a buffer of the
 * runtime until the next sm_szelcall; null when the call failed or the result
 * is not a string. */
char* sm_szelcall(const char* call_text);

/* Calls a procedure for its double result (an integer result is converted,
 * other kinds give 0.0); -1.0 when the call failed. */
double sm_dzelcall(const char* call_text);

/* Loads each module of the list and holds it by name; a module already held
 * is kept as it is. Its unnamed procedure then runs when a call names the
 * module. 0, or the message number of the first failure (32769 no memory,
 * 32870 an empty list, 32850 a module not found, 32874 a damaged compiled
 * module, 32909 a source that does not compile). */
int sm_zelload(const char* names);

/* Loads each module of the list as a public module, whose procedures every
 * call can reach, and runs its unnamed procedure once. 0, or -1 when any
 * module failed (the others are still made public). */
int sm_zelpublic(const char* names);

/* Drops the hold on each module of the list (the loaded modules first, then
 * the public ones); a module is freed when no call runs in it any more. The
 * first name held by neither list ends the work with 0. 0, 32769 or 32870
 * for an empty list. */
int sm_zelunload(const char* names);

/* For an installed function called from Zel: a non-zero flag marks the
 * current Zel call as running again, zero as running outside Zel. 1 when it
 * was inside Zel before, 0 when it was outside or when no Zel call runs. */
int sm_set_inzel(int flag);

#ifdef __cplusplus
}
#endif

#endif
