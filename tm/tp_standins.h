// The transaction-processing monitor functions that the model service table
// hands to transaction-model libraries, until the monitor integration that
// owns them is in the tree.
//
// Without a monitor hook (and nothing in this runtime sets one) they have the
// answers the runtime gives without a monitor: statements are refused (-2),
// no distributed transaction is open (0) and there is no message (""). The
// owning module replaces them (and removes this file) when it is built.
#pragma once

extern "C" {
int sm_tp_exec(const char* text);
int sm_xa_begin(void);
int sm_xa_commit(void);
int sm_xa_rollback(void);
int sm_xa_in_tran(void);
char* sm_xa_err_msg(void);
char* sm_xa_mon_err_msg(void);
}
