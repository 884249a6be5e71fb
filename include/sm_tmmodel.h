/* The common transaction model and the services it shares with the engines'
 * transaction models and with applications.
 *
 * dm_common_model is the last member of every table view's model chain: it
 * turns the transaction manager's requests into SQL work that does not depend
 * on the engine (cursors, SELECT with an optional count query, continuing,
 * INSERT, UPDATE and DELETE of SAVE with commit or rollback, validation
 * lookups, the discard query). It works by queuing model events, so that an
 * engine model or a hook function earlier in the chain can take over any
 * single step.
 *
 * One thread. */
#ifndef SM_TMMODEL_H
#define SM_TMMODEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Request codes of sm_tm_handling; the same numbers are the TM property codes
 * of the function names (select_function_name ...). */
enum {
    DM_SEL_FUNC_NAME = 201, DM_INS_FUNC_NAME = 202, DM_UPD_FUNC_NAME = 203, DM_DEL_FUNC_NAME = 204,
    DM_CONTINUE_FUNC_NAME = 206, DM_SAVE_FUNC_NAME = 207
};

/* The common model: a model answer (TM_OK, TM_FAILURE, TM_PROCEED, TM_CHECK
 * ...; sm_tm.h) for an event of the current table view. */
int dm_common_model(int event);
/* Runs the current table view's handling function for a request 201..207:
 * TM_PROCEED when the model is to do the work, 0 when the request is done or
 * skipped, -1 on failure (reported). */
int sm_tm_handling(int request);
/* Checks the database interface's status after a statement for
 * TM_TEST_ERROR, TM_TEST_ONE_ROW and TM_TEST_SOME_ROWS: 0 or -1 (recorded). */
int sm_tm_dbi_checker(int event);
/* Composes and proposes the failure message of TM_NOTE_FAILURE and
 * TM_NOTE_UNSUPPORTED; location and text may be null or empty. 0. */
int sm_tm_failure_message(int event, const char* location, const char* text);

/* The validation-link check of one field occurrence (the record is not
 * consulted): 0 nothing to check or passed, 1 the link's key is incomplete,
 * -1 failed (shown, the cursor placed on the field). */
int sm_fkeyval(int field_number, void* record, int occurrence, int flags);
/* Marks the parent-side fields of the validation record validated. 0. */
int dm_val_relative(void);

#ifdef __cplusplus
}
#endif

#endif
