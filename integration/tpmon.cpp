// The transaction-processing monitor hooks; see tpmon.h.
#include "integration/tpmon.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "foundation/funclist.h"
#include "foundation/oshooks.h"
#include "props/objhdr.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "sm_install.h"
#include "sm_prop.h"
#include "sm_xa.h"

// Routes transaction calls to two optional hooks and keeps the values they fall back on. Most
// calls ask the monitor hook first. An answer of zero passes the call on to the middleware hook,
// to a stored value in g_tp, or to both in turn. The same g_tp values are exposed as application
// properties, so whatever sets those properties also changes what the status, error and message
// functions report. tp_start has to run before sm_xa_commit_return can store its value, because
// that store goes through the property interface.
TpMonitorHook tp_monitor_hook = nullptr;

namespace {

// Monitor operations.
constexpr int kMonService = 25, kMonBegin = 26, kMonCommit = 27, kMonRollback = 28, kMonInTran = 29;
constexpr int kMonErrMsg = 31, kMonMonErrMsg = 32, kMonCommitReturn = 33, kMonTimeout = 34;
// Middleware requests.
constexpr int kMidService = 123, kMidStatement = 124;
// Monitor answers of the transaction query.
constexpr int kNotInTran = 7;
constexpr int kNoAnswer = 11;

enum : int {
    P_TP_EXC_CODE = 6149, P_TP_EXC_MSG = 6150, P_TP_MON_EXC_MSG = 6152, P_TP_TRAN_STATUS = 6158,
    P_TP_COMMIT_RETURN = 6163, P_TP_TRAN_LEVEL = 6166,
};

// The fallback values shared by the property handlers and the XA functions. The timeout is the one
// member without a property: sm_xa_set_timeout writes it and sm_xa_begin reads it.
struct TpState {
    int xa_timeout = 0;
    int exc_code = 0;
    std::string exc_msg;
    std::string mon_exc_msg;
    int tran_status = 0;
    int commit_return = 0;
    int tran_level = 0;
};
TpState g_tp;

// Null means the property isn't a number. The handlers below use that to choose between an integer
// and a text, so a new integer property needs a case here as well as a row in the table.
int* int_slot(int property) {
    switch (property) {
        case P_TP_EXC_CODE: return &g_tp.exc_code;
        case P_TP_TRAN_STATUS: return &g_tp.tran_status;
        case P_TP_COMMIT_RETURN: return &g_tp.commit_return;
        case P_TP_TRAN_LEVEL: return &g_tp.tran_level;
        default: return nullptr;
    }
}

std::string* text_slot(int property) {
    return property == P_TP_EXC_MSG ? &g_tp.exc_msg : property == P_TP_MON_EXC_MSG ? &g_tp.mon_exc_msg : nullptr;
}

int tp_app_get(PropRequest* r) {
    // These are single values: index 0 and 1 both name the value, and a higher index ends the
    // list.
    if (r->index > 1) return PR_E_PROP_ITEM;
    if (int* slot = int_slot(r->property)) return pr_value_int(r, PR_T_INT, *slot);
    return pr_value_str(r, text_slot(r->property)->c_str());
}

int tp_app_set(PropRequest* r) {
    if (int* slot = int_slot(r->property)) *slot = r->int_value;
    else *text_slot(r->property) = r->str_value;
    return 0;
}

const PropRow kTpAppRows[] = {
    {P_TP_EXC_CODE, 0, 0, nullptr, nullptr},      {P_TP_EXC_MSG, 0, 0, nullptr, nullptr},
    {P_TP_MON_EXC_MSG, 0, 0, nullptr, nullptr},   {P_TP_TRAN_STATUS, 0, 0, nullptr, nullptr},
    {P_TP_COMMIT_RETURN, 0, 0, nullptr, nullptr}, {P_TP_TRAN_LEVEL, 0, 0, nullptr, nullptr},
    {0, 0, 0, nullptr, nullptr},
};
const PropHandlerTable kAppTables[] = {
    {OBJ_KIND_APPLICATION, kTpAppRows, 1, tp_app_get, tp_app_set},
    {0, nullptr, 0, nullptr, nullptr},
};

int app_int(int property) { return *int_slot(property); }

// A copy of a text in a temporary buffer, cut to 255 characters.
char* temporary_copy(const char* text) {
    char* buffer = fld_tmp_buffer();
    // 255 characters and the closing zero fill exactly 256 bytes, so a 300-character text loses
    // its last 45.
    std::snprintf(buffer, 256, "%.255s", text);
    return buffer;
}

// The monitor's answer: 0 when there is no monitor or it did not handle the
// call; else 0 for "handled" (1) and the failure code otherwise, with
// *decided set.
int monitor(int operation, int value, void* data, bool* decided) {
    *decided = false;
    if (tp_monitor_hook == nullptr) return 0;
    const int answer = tp_monitor_hook(operation, value, data);
    if (answer == 0) return 0;
    *decided = true;
    return answer == 1 ? 0 : answer;
}

// Sorts the middleware's answer into three ranges. Negative answers and those from 10 up are
// returned as they are, 0 to 2 count as success, and 3 to 9 are replaced by the stored exception
// code, or -1 if that is zero. An answer of 5 with exception code 1205 thus returns 1205.
int xa_statement(int operation, const char* statement) {
    bool decided = false;
    if (const int rc = monitor(operation, 0, nullptr, &decided); decided) return rc;
    if (os_hooks.middleware == nullptr) return -1;
    // The cast only fits the hook's pointer type. Commit and rollback pass string literals here,
    // so a middleware must not write into the statement.
    const int r = os_hooks.middleware(kMidStatement, const_cast<char*>(statement));
    if (r < 0 || r >= 10) return r;
    if (r <= 2) return 0;
    const int code = app_int(P_TP_EXC_CODE);
    return code != 0 ? code : -1;
}

char* message(int operation, int property) {
    const char* text = nullptr;
    // Any non-zero answer settles the matter, even when the monitor left the text null; the caller
    // then gets null and not the stored message.
    if (tp_monitor_hook != nullptr && tp_monitor_hook(operation, 0, &text) != 0) {
        return text != nullptr ? temporary_copy(text) : nullptr;
    }
    return temporary_copy(text_slot(property)->c_str());
}

constexpr unsigned char kTpInt = IF_PROTOTYPED;
constexpr unsigned char kTpText = IF_PROTOTYPED | IF_RETURNS_TEXT;
const InstalledFunction kTpPrototyped[] = {
    {"sm_tp_exec(s)", ifunc_of(sm_tp_exec), 0, kTpInt, 0, 0},
    {"sm_xa_begin()", ifunc_of(sm_xa_begin), 0, kTpInt, 0, 0},
    {"sm_xa_commit()", ifunc_of(sm_xa_commit), 0, kTpInt, 0, 0},
    {"sm_xa_rollback()", ifunc_of(sm_xa_rollback), 0, kTpInt, 0, 0},
    {"sm_xa_commit_return(i)", ifunc_of(sm_xa_commit_return), 0, kTpInt, 0, 0},
    {"sm_xa_in_tran()", ifunc_of(sm_xa_in_tran), 0, kTpInt, 0, 0},
    {"sm_xa_status()", ifunc_of(sm_xa_status), 0, kTpInt, 0, 0},
    {"sm_xa_set_timeout(i)", ifunc_of(sm_xa_set_timeout), 0, kTpInt, 0, 0},
    {"sm_xa_err_msg()", ifunc_of(sm_xa_err_msg), 0, kTpText, 0, 0},
    {"sm_xa_mon_err_msg()", ifunc_of(sm_xa_mon_err_msg), 0, kTpText, 0, 0},
};

}  // namespace

int tp_xa_timeout() { return g_tp.xa_timeout; }

void tp_start() {
    // The static initializer does the work on the first call only, so repeated calls don't
    // register the table or install the functions twice.
    static const bool started = [] {
        pr_table_register(P_TP_EXC_CODE, nullptr, kAppTables);
        int count = static_cast<int>(std::size(kTpPrototyped));
        sm_install(IK_PROTO_FUNCS, kTpPrototyped, &count);
        return true;
    }();
    (void)started;
}

extern "C" int tp_service_request(void* request) {
    bool decided = false;
    if (const int rc = monitor(kMonService, 0, request, &decided); decided) return rc;
    // With neither hook set the request counts as done and gives 0, unlike sm_tp_exec, which
    // reports -2 without middleware.
    return os_hooks.middleware != nullptr ? os_hooks.middleware(kMidService, request) : 0;
}

extern "C" int sm_tp_exec(const char* text) {
    if (os_hooks.middleware == nullptr) return -2;
    return os_hooks.middleware(kMidStatement, const_cast<char*>(text));
}

extern "C" int sm_xa_begin(void) {
    char statement[48];
    // The fixed words take 17 characters and an int at most 11, so 48 bytes always hold the
    // statement.
    std::snprintf(statement, sizeof statement, "XA_BEGIN TIMEOUT %d", g_tp.xa_timeout);
    return xa_statement(kMonBegin, statement);
}

extern "C" int sm_xa_commit(void) { return xa_statement(kMonCommit, "XA_COMMIT"); }
extern "C" int sm_xa_rollback(void) { return xa_statement(kMonRollback, "XA_ROLLBACK"); }

extern "C" int sm_xa_commit_return(int value) {
    bool decided = false;
    if (const int rc = monitor(kMonCommitReturn, value, nullptr, &decided); decided) return rc;
    // Stored through the property interface rather than straight into g_tp, so the application's
    // property handler does the writing.
    return pr_set_int(0, PR_APPLICATION, 0, P_TP_COMMIT_RETURN, 0, value);
}

extern "C" int sm_xa_in_tran(void) {
    const int answer = tp_monitor_hook != nullptr ? tp_monitor_hook(kMonInTran, 0, nullptr) : 0;
    // No answer falls back to the stored level, which is returned unchanged, so the result can be
    // more than 1. A monitor's own answer is reduced to 0 or 1.
    if (answer == 0 || answer == kNoAnswer) return app_int(P_TP_TRAN_LEVEL);
    return answer == kNotInTran ? 0 : 1;
}

extern "C" int sm_xa_status(void) {
    const int answer = tp_monitor_hook != nullptr ? tp_monitor_hook(kMonInTran, 0, nullptr) : 0;
    // The monitor's answer is passed on raw here, including the values 7 and 11 that sm_xa_in_tran
    // interprets.
    return answer != 0 ? answer : app_int(P_TP_TRAN_STATUS);
}

extern "C" char* sm_xa_err_msg(void) { return message(kMonErrMsg, P_TP_EXC_MSG); }
extern "C" char* sm_xa_mon_err_msg(void) { return message(kMonMonErrMsg, P_TP_MON_EXC_MSG); }

extern "C" int sm_xa_set_timeout(int seconds) {
    bool decided = false;
    // A monitor that handles the call keeps the timeout to itself: g_tp isn't updated, and
    // tp_xa_timeout goes on returning the earlier value. The same holds when there is no
    // middleware.
    if (const int rc = monitor(kMonTimeout, seconds, nullptr, &decided); decided) return rc;
    if (os_hooks.middleware == nullptr) return -1;
    g_tp.xa_timeout = seconds;
    return 0;
}
