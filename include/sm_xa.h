/* Transaction-processing monitor functions: middleware statements and
 * distributed (XA) transactions. They reach a monitor integration through its
 * hooks; without one they answer as a runtime without a monitor: statements
 * are refused (-1, sm_tp_exec -2) and the states are read from the
 * application's monitor properties. */
#ifndef SM_XA_H
#define SM_XA_H

#ifdef __cplusplus
extern "C" {
#endif

/* The middleware's answer to the statement; -2 without middleware. */
int sm_tp_exec(const char* text);
/* Begin, commit and roll back a distributed transaction: 0, the monitor's
 * or middleware's failure code, -1 without middleware. */
int sm_xa_begin(void);
int sm_xa_commit(void);
int sm_xa_rollback(void);
/* Stores the commit return value (PR_TP_COMMIT_RETURN) unless the monitor
 * takes it. */
int sm_xa_commit_return(int value);
/* Whether a distributed transaction is open, and its status. */
int sm_xa_in_tran(void);
int sm_xa_status(void);
/* The monitor's texts, in a temporary buffer (null when the monitor gave
 * none). */
char* sm_xa_err_msg(void);
char* sm_xa_mon_err_msg(void);
/* The timeout of the next begin, in seconds: 0, a failure code, -1 without
 * middleware (the timeout is then kept). */
int sm_xa_set_timeout(int seconds);

#ifdef __cplusplus
}
#endif

#endif
