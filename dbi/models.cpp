// The transaction models of the built-in and ODBC engines.
//
// dm_vdb1 checks for duplicate primary keys on the built-in engine, which
// keeps no unique index of its own: after a row is inserted (or its key
// updated) it runs "select count(*) ... group by <key> having count(*) > 1"
// on a cursor of its own, through three private model events that it queues
// behind the statement:
//   9901  generate the query (the transaction manager's duplicate-key record)
//   9902  run it and judge: no row is fine, any row fails the request
//   9903  close its cursor
// The cursor is also closed when the transaction finishes.
//
// dm_odb1 changes only the mode set after a save.
#include "dbi/models.h"

#include <string>

#include "dbi/odbc.h"
#include "dbi/status.h"
#include "dm_dbi.h"
#include "dm_gen.h"
#include "dm_sql.h"
#include "sm_msg.h"
#include "sm_tm.h"

namespace {

constexpr int kDupGenerate = 9901;
constexpr int kDupRun = 9902;
constexpr int kDupClose = 9903;
constexpr int kCursorNumbers = 32767;

// The cursor of the pending duplicate check; empty when none is pending.
std::string g_dup_cursor;

std::string dup_cursor_name() {
    for (int number = 0; number < kCursorNumbers; ++number) {
        std::string name = "dm_vdb1_" + std::to_string(number);
        if (dm_is_cursor(name.c_str()) == 0) return name;
    }
    return "";
}

// Closes the check's cursor when it is declared and forgets its name:
// TM_CHECK after the close statement, else TM_OK.
int dup_close() {
    const std::string cursor = g_dup_cursor;
    g_dup_cursor.clear();
    if (cursor.empty() || dm_is_cursor(cursor.c_str()) == 0) return TM_OK;
    const int result = dm_dbms(("WITH CURSOR " + cursor + " CLOSE CURSOR").c_str());
    sm_tm_iset(TM_PROPOSE_STATUS, result);
    return TM_CHECK;
}

void dup_queue() {
    sm_tm_push_model_event(kDupClose);
    sm_tm_push_model_event(kDupRun);
    sm_tm_push_model_event(kDupGenerate);
}

int dup_generate() {
    if (sm_tm_inquire(TM_STATUS) != 0) {
        if (!g_dup_cursor.empty()) dup_close();
        g_dup_cursor.clear();
        return TM_OK;
    }
    if (g_dup_cursor.empty()) g_dup_cursor = dup_cursor_name();
    const int result = dm_gen_sql_info(DM_GEN_CHECK_PKEY, g_dup_cursor.c_str());
    if (result == 0) return TM_OK;
    sm_tm_msg_count_error("tmvdb1: dup_gen", DM_TM_CANNOT_GEN_SQL, result);
    dup_close();
    return TM_FAILURE;
}

int dup_run() {
    if (g_dup_cursor.empty()) return TM_OK;
    int result = dm_exec_sql(DM_GEN_BUILD_SELECT, g_dup_cursor.c_str());
    if (result == 0) result = dm_exec_sql(DM_GEN_PERFORM_SELECT, g_dup_cursor.c_str());
    dm_free_sql_info(DM_GEN_SELECT);
    if (result != 0) {
        sm_tm_msg_count_error("tmvdb1: dup_build_perform", DM_TM_CANNOT_EXEC_SQL, result);
        return TM_FAILURE;
    }
    const char* rows = dbi_status_get_text(DBI_ST_ROWCOUNT, 1);
    if (rows == nullptr) {
        sm_tm_msg_error("tmvdb1: dup_build_perform", DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    if (std::string(rows) == "0") return TM_CHECK;
    const std::string text = std::string("Duplicate Key Found in Table View ") + sm_tm_pinquire(TM_TV_NAME) +
                             " When Inserting or Updating Occurrence " + std::to_string(sm_tm_inquire(TM_OCC));
    sm_quiet_err(text.c_str());
    sm_tm_iset(TM_EMSG_USED, 1);
    return TM_FAILURE;
}

}  // namespace

extern "C" int dm_vdb1(int event) {
    switch (event) {
        case TM_INSERT_EXEC:
            dup_queue();
            return TM_PROCEED;
        case TM_UPDATE_EXEC:
            if (sm_tm_update_pkey() == 1 && sm_bi_compare() == BI_KEY_CHANGE) dup_queue();
            return TM_PROCEED;
        case kDupGenerate: return dup_generate();
        case kDupRun: return dup_run();
        case kDupClose:
        case TM_FINISH: return dup_close();
        default: return TM_PROCEED;
    }
}

extern "C" int dm_odb1(int event) {
    if (event != TM_SAVE_SET_MODE) return TM_PROCEED;
    if (sm_tm_inquire(TM_FULL) != 0 && dm_odb_preserves_cursor() == 0) sm_tm_iset(TM_VALUE, 0);
    return TM_OK;
}
