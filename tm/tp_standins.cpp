// Stand-ins for the transaction-processing monitor functions; see
// tp_standins.h.
#include "tm/tp_standins.h"

namespace {
// One writable byte shared by both message functions, which return a plain char*. Each resets it
// to the terminator first, so a caller's earlier write cannot show up as a message.
char g_no_message[1] = "";
}  // namespace

extern "C" int sm_tp_exec(const char*) { return -2; }
extern "C" int sm_xa_begin(void) { return -2; }
extern "C" int sm_xa_commit(void) { return -2; }
extern "C" int sm_xa_rollback(void) { return -2; }
extern "C" int sm_xa_in_tran(void) { return 0; }
extern "C" char* sm_xa_err_msg(void) {
    g_no_message[0] = '\0';
    return g_no_message;
}
extern "C" char* sm_xa_mon_err_msg(void) {
    g_no_message[0] = '\0';
    return g_no_message;
}
