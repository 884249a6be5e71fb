// Stand-ins for services the database interface calls whose owners are not in
// the tree yet.
//
// Each has the least behaviour the database interface needs now; its owner
// replaces it (and removes it from here) when it is built.
#pragma once

// The library step of dm_dbi_init_2 (dbi_ini_engines_load) lives in drivers.h.
#include "dbi/drivers.h"

// Message display: shows the text of the error box (its "%N" are line
// breaks) as a quiet error under the current error label. Until the message
// display exists the label and text go to the error output through
// sm_err_print, one line per "%N".
void dbi_error_box_show(const char* text);

// Message display: the message box of the transaction trace (text, title,
// button set, fourth text) and its answer. Until the message display exists
// the text goes to the error output and the answer is OK; a test may install
// dbi_message_box_hook to give the answer.
constexpr int DBI_MB_OKALL = 7;     // buttons OK and OK to all
constexpr int DBI_IDOK = 1;
constexpr int DBI_IDOKALL = 10;     // the answer "OK to all"
using DbiMessageBoxHook = int (*)(const char* text, const char* title, int buttons, const char* fourth);
extern DbiMessageBoxHook dbi_message_box_hook;
int dbi_message_box(const char* text, const char* title, int buttons, const char* fourth);

// Form interaction's local print (exec_local_print): until the print command
// exists the text goes to the error output.
void dbi_local_print(const char* text);

// The runtime's start-up flags: dm_dbi_init asks that the start-up load the
// message section "DM" (class 13). There is no start-up sequence yet; nothing
// is recorded.
void dbi_startup_request_dm_messages();
