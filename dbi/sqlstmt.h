// Declaring and executing cursors, the values a procedure returns, and the
// SQL, QUERY and RUN statements that run one statement on the connection's
// default cursor.
//
// Declaring a cursor keeps a copy of its statement, finds its bind variables
// (bind.h), reads its first word (SELECT marks a result set, RPC a procedure
// call, which the word is taken off) and has the engine prepare it
// (DMOP_PREPARE). Executing binds the USING values and runs the statement
// (DMOP_EXECUTE) through each of its result sets: the first page of rows of a
// result goes into the targets (fetch.h), and unless the cursor's execution
// mode is EXECUTE_ALL execution stops after a result that filled a page; the
// remaining rows come with CONTINUE. After each step the procedure's return
// values are stored into the items named like them.
//
// SQL, QUERY and RUN: a select (SQL whose first word is SELECT, and every
// QUERY) runs on the connection's default cursor, so its rows land in the
// fields named like its columns. Other statements go to the engine in one
// step (DMOP_EXEC_IMMEDIATE) when it offers that (caps 0x1000). An engine
// answers 11 there to say that it has not run the text and wants it on a
// cursor; the text then runs once, on the default cursor.
#pragma once

#include "dbi/cursor.h"

// The answer of DMOP_EXEC_IMMEDIATE that asks for the cursor path.
constexpr int DBI_EXEC_USE_CURSOR = 11;

// Makes the named cursor current (creating it; "" or "default_cursor": the
// statement connection's default cursor) and, when text is not null,
// prepares text on it. 0, DM_BAD_ARGS (the cursor belongs to another engine
// or connection), or the message of a failed step.
int dbi_cursor_declare(const char* name, const char* text);
// Executes the current cursor with a USING list (null: none), fetching the
// first page of each result set. 0, DM_NO_MORE_ROWS, DM_END_OF_PROC or a
// message number.
int dbi_cursor_execute(const char* using_text);
// Collects the return parameters of the current cursor's last execution step
// and stores them into the items named like them. 0 or a message number.
int dbi_return_values();
// SQL, QUERY and RUN (statement codes 78, 80, 81) with the text after the
// keyword.
int dbi_sql_run(int code, const char* text);
// The statement-modification step every DBMS statement text passes after its
// WITH prefix: leaves the text as it is (*out = text, *owned = 0). 0.
int dbi_stmt_modify(const char* engine, const char* cursor, const char* text, const char** out, int* owned);
