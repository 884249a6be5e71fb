// DBMS transactions: named transactions declared with DECLARE TRANSACTION.
//
// A DbmsTransaction belongs to the engine that was current when it was
// declared (its `tran_list`, newest first). The transaction verbs (BEGIN,
// COMMIT, ROLLBACK, SAVE, PREPARE_COMMIT) and the TRANSACTION statement find
// it by name over every engine, which makes its engine current. Names are
// unique over all engines.
#pragma once

#include "dbi/engine.h"

struct DbmsTransaction {
    DbmsTransaction* next;           // next of the same engine
    char name[DBI_NAME_MAX + 1];
    EngineRecord* engine;
    int32_t engine_words[6];         // for the engine's use
    char** keyword_values;           // tran_keyword_count texts, or null
};

// Creates a transaction on the current engine, at the head of its list; it
// becomes the engine's `tran`. 0, DM_BAD_ARGS (name longer than DBI_NAME_MAX
// or empty), SM_MALLOC, DM_NODATABASE.
int dbi_tran_new(const char* name);
// Finds a transaction by name over the engines (list order); on a match its
// engine becomes current. The current engine's `tran` becomes the result
// (null when none, so a failed lookup clears it). An empty name finds nothing.
DbmsTransaction* dbi_tran_find(const char* name);
// True when any engine has a transaction of that name (nothing changes).
bool dbi_tran_exists(const char* name);
// CLOSE TRANSACTION name: 0, DM_NO_TRANSACTION, or the engine's error (the
// transaction then stays).
int dbi_close_tran_statement(const char* name);
// CLOSE_ALL_TRANSACTIONS for the current engine: 0 or the last error.
int dbi_close_all_trans_statement();
// Removes a transaction from the current engine and frees it.
void dbi_tran_free(DbmsTransaction* tran);
// Frees every transaction of an engine without asking it (engine removal).
void dbi_tran_free_all(EngineRecord* engine);
