// What the database interface shows the user: the error box of a failed
// statement and the message box of the transaction trace, both through the
// runtime's message display.
#pragma once

// Shows the text of the error box (its "%N" are line breaks) as a quiet error
// under the label DM_ERROR, then puts the previous error label back.
void dbi_error_box_show(const char* text);

// The message box of the transaction trace (text, title, button set, fourth
// text) and its answer. A test may install dbi_message_box_hook to give the
// answer instead.
constexpr int DBI_MB_OKALL = 7;     // buttons OK and OK to all
constexpr int DBI_IDOK = 1;
constexpr int DBI_IDOKALL = 10;     // the answer "OK to all"
using DbiMessageBoxHook = int (*)(const char* text, const char* title, int buttons, const char* fourth);
extern DbiMessageBoxHook dbi_message_box_hook;
int dbi_message_box(const char* text, const char* title, int buttons, const char* fourth);
