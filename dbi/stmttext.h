// The statement in progress as it is shown: its text and its name.
//
// The text of a DBMS statement is shown in the error box, handed to event
// procedures and the statement-event function, told to the debugger hook,
// shown by the trace and returned by dm_getdbitext. It is kept here only in its
// masked form: the password of a DECLARE CONNECTION (the PASSWORD option, and
// "PWD=" or "PASSWORD=" parts of connection-string values) is replaced by
// asterisks, so no display path ever sees it.
#pragma once

#include <string>

// The masked form of a statement text (unchanged unless it declares a
// connection with a password). Null gives "".
std::string dbi_text_mask_secrets(const char* text);

// Records the text of the statement in progress (masked). Null records "".
void dbi_stmt_text_set(const char* text);
// The masked text of the statement in progress (never null).
const char* dbi_stmt_text();

// The statement's name ("COMMIT", "DECLARE CONNECTION", "ENGINE" ...), or null
// before its keyword is read. The name is copied.
void dbi_stmt_name_set(const char* name);
const char* dbi_stmt_name();
