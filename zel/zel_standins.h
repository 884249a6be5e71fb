// Stand-ins for services that the Zel records, the module manager and the
// compiler call, whose owners are not in the tree yet.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need; the owner replaces it (and removes it from
// here) when it is built.
#pragma once

struct CalcValue;

// Shows an error text to the user (the quiet-message path). Until the message
// display exists the text goes to the error output through sm_err_print.
void zel_show_error(const char* text);

// Statement executor: closes every open block of the current frame and clears
// its current statement. No statement opens blocks yet, so only the statement
// is cleared.
void zel_blocks_close();

// Statement executor: shows the error report of message msgno for the current
// frame's running statement. Until the executor exists the report is the
// message text and the frame's context name. Returns -1.
int zel_error_report(int msgno, const char* text);

// Call interface: runs the current procedure of the frame just pushed into
// result. Nothing runs until the executor exists: 0.
int zel_proc_run(CalcValue* result);

// The application property "zel_no_dbms_semicolons": non-zero when sql and
// dbms statements lose their trailing semicolons too. Until the application
// properties exist the value is kept here, and the setter stands in for
// setting the property.
int zel_app_no_dbms_semicolons();
void zel_app_no_dbms_semicolons_set(int on);
