// The generator's entry points for transaction models and applications:
// dm_gen_sql_info builds a record, dm_exec_sql turns it into statements and
// sends them (and declares and executes the INSERT, UPDATE and DELETE
// statements), dm_free_sql_info ends it; the editing functions change a
// SELECT between its build and its run, typically from a table view's hook
// function on TM_SEL_BUILD_PERFORM.
//
// The generator holds at most one array of SELECT statements, from a build
// to the next perform or build. A build that fails leaves none, so a later
// perform sends nothing.
#include <string>
#include <vector>

#include "dbi/events.h"
#include "dbi/status.h"
#include "dm_dbi.h"
#include "tm/tmsql.h"

namespace {

constexpr const char* kExecCaller = "gensql: dm_exec_sql";
constexpr const char* kInfoCaller = "gensql: dm_gen_sql_info";
// Length of the word that dm_gen_build_select puts before each statement. sm_tm_dbms gets its text
// without it, as reset_fetch_one shows.
constexpr size_t kDbmsPrefix = 5;  // "dbms "

// Shared by the select and the validation requests, so building one discards a statement set of
// the other that was not yet performed.
std::vector<std::string> g_statements;

// Null when there is no current view or the view has no record. The list builders answer a null
// record with DM_TM_INTERNAL, which edit_result turns into -1.
SqlInfoRecord* current_record() {
    TmTableView* view = tm_current_tv();
    return view != nullptr ? view->sql_info.get() : nullptr;
}

// The result of an editing function: 0, -2 for a bad mode, -1 otherwise.
int edit_result(int r) { return r == 0 ? 0 : r == -2 ? -2 : -1; }

// Sends "with cursor C occur " after a one-row select, keeping the row
// count that the select left.
void reset_fetch_one() {
    // Must be read before the statement is sent: the value is written back afterwards, so whatever
    // the send does to the count is undone.
    const long rows = dbi_status_get_int(DBI_ST_ROWCOUNT, 1);
    const std::string statement = "with cursor " + tm_gen_fetch_one_cursor() + " occur ";
    sm_tm_dbms(statement.c_str());
    dbi_status_set_int(DBI_ST_ROWCOUNT, -1, rows);
}

// Sends the statements in build order and stops at the first nonzero result, so a failed DECLARE
// is never followed by its execute. The array is emptied either way, and an empty array gives 0.
int perform() {
    int result = 0;
    for (const std::string& statement : g_statements) {
        // "dbms declare c ..." is passed from offset 5 as "declare c ...". The length test keeps
        // the pointer inside a shorter text.
        result = sm_tm_dbms(statement.c_str() + (statement.size() >= kDbmsPrefix ? kDbmsPrefix : 0));
        if (result != 0) break;
    }
    g_statements.clear();
    return result;
}

int sqlexec_build(SqlInfoRecord* record, int parent_occ, int current_occ, const char* cursor, const char* first_tv) {
    g_statements.clear();
    const int r = dm_gen_build_select(record, &g_statements, parent_occ, current_occ, cursor, first_tv);
    // A bind value can fail after the DECLARE and the alias list are already in the array;
    // clearing keeps half a set from being sent.
    if (r != 0) g_statements.clear();
    return r;
}

}  // namespace

extern "C" {

// Validation may run without a current view because its record is kept by
// tm_gen_validation_record, not by the view. Requests other than the three tested here return 0
// and change nothing.
int dm_gen_sql_info(int request, const char* /*cursor*/) {
    TmTableView* view = tm_current_tv();
    if (request != DM_GEN_SELECT && request != DM_GEN_VALIDATE && request != DM_GEN_CHECK_PKEY) return 0;
    if (tm_current() == nullptr || (view == nullptr && request != DM_GEN_VALIDATE)) {
        sm_tm_msg_emsg(kInfoCaller, DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    if (request == DM_GEN_VALIDATE) return sm_tm_sqlgen_check(dm_gen_validate_info());
    // The view's old record goes before either kind of build, so its edits do not carry over into
    // the next select.
    tm_sql_info_free(view);
    if (request == DM_GEN_CHECK_PKEY) return sm_tm_sqlgen_check(dm_gen_check_pkey());
    const std::string name = tm_get_text(TM_TV_NAME);
    std::shared_ptr<SqlInfoRecord> record;
    const int r = dm_gen_select(name.c_str(), view->link, &record, tm_get_int(TM_PARENT_OCC), tm_get_int(TM_OCC));
    // Stored before the result is checked: a walk that fails part way leaves its partly filled
    // record on the view.
    view->sql_info = record;
    return sm_tm_sqlgen_check(r);
}

int dm_free_sql_info(int request) {
    if (request == DM_GEN_SELECT) {
        TmTableView* view = tm_current_tv();
        if (view == nullptr || view->sql_info == nullptr) return 0;
        // Worked out before the record is freed, because the flag lives in it. For a select the
        // cursor is reset only while a validation lookup runs.
        const bool reset = view->sql_info->fetch_one != 0 && tm_validation_lookup_running();
        tm_sql_info_free(view);
        if (reset) reset_fetch_one();
    } else if (request == DM_GEN_VALIDATE) {
        // A reference, so the reset below empties the generator's own pointer and not a copy.
        std::shared_ptr<SqlInfoRecord>& record = tm_gen_validation_record();
        if (record == nullptr) return 0;
        const bool reset = record->fetch_one != 0;
        record.reset();
        if (reset) reset_fetch_one();
    }
    return 0;
}

int dm_exec_sql(int request, const char* cursor) {
    TmTableView* view = tm_current_tv();
    if (tm_current() == nullptr || view == nullptr) {
        sm_tm_msg_emsg(kExecCaller, DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    const int occ = tm_get_int(TM_OCC);
    const int parent_occ = tm_get_int(TM_PARENT_OCC);
    // Cleared first, so that a value found at the end was set during this request.
    dbi_hook_result_reset();
    int r;
    switch (request) {
        case DM_GEN_DECLARE_INSERT:
        case DM_GEN_DECLARE_UPDATE: r = dm_gen_declare(view, request, cursor); break;
        case DM_GEN_DECLARE_DELETE_NBR:
        // Both ways of deleting share one declaration; the request tells them apart only when it
        // is executed.
        case DM_GEN_DECLARE_DELETE_OCC: r = dm_gen_declare(view, DM_GEN_DECLARE_DELETE, cursor); break;
        case DM_GEN_EXEC_DELETE_NBR:
        case DM_GEN_EXEC_DELETE_OCC:
        case DM_GEN_EXEC_INSERT:
        case DM_GEN_EXEC_UPDATE: r = dm_gen_execute(view, occ, request, cursor); break;
        case DM_GEN_BUILD_SELECT: r = sqlexec_build(view->sql_info.get(), parent_occ, occ, cursor, view->name.c_str()); break;
        case DM_GEN_BUILD_VALIDATE:
            // The parent occurrence is passed twice, so child binds are evaluated there as well.
            r = sqlexec_build(tm_gen_validation_record().get(), parent_occ, parent_occ, cursor, view->name.c_str());
            break;
        case DM_GEN_PERFORM_SELECT:
        // Takes no record: it sends whatever was built last, for either request.
        case DM_GEN_PERFORM_VALIDATE: r = perform(); break;
        default: sm_tm_msg_emsg(kExecCaller, DM_BAD_ARGS); return DM_TM_ERR_ARGS;
    }
    int hook_value = 0;
    // A nonzero hook value becomes the result as it is, and r then does not pass through
    // sm_tm_sqlgen_check.
    if (dbi_hook_result_get(&hook_value) >= 0 && hook_value != 0) return hook_value;
    return sm_tm_sqlgen_check(r);
}

// The unnamed first argument is not used; the edit goes to the current view's record.
int dm_gen_change_select_list(const char*, const char* expression, const char* name, int mode) {
    if (expression == nullptr) return -1;
    return edit_result(gen_add_to_select_list(current_record(), expression, name != nullptr ? name : "", mode));
}

// The relativity picks the list: parent binds are evaluated at the parent occurrence, the other
// two kinds at the current one. DM_GEN_REPLACE_ALL empties both lists, whichever is picked.
int dm_gen_change_execute_using(const char*, const char* name, const char* value, int occurrence, int relativity,
                                int mode) {
    SqlInfoRecord* record = current_record();
    switch (relativity) {
        case DM_GEN_ABSOLUTE_OCCUR:
        case DM_GEN_RELATIVE_TO_CHILD:
            return edit_result(gen_add_to_select_cbind(record, name, value, occurrence, relativity, mode));
        case DM_GEN_RELATIVE_TO_PARENT:
            return edit_result(gen_add_to_select_pbind(record, name, value, occurrence, relativity, mode));
        default: return -2;
    }
}

// A null table is accepted and changes nothing, even with DM_GEN_REPLACE_ALL.
int dm_gen_change_select_from(const char*, const char* table, const char* alias, int mode) {
    if (table == nullptr) return 0;
    return edit_result(gen_add_to_select_from(current_record(), table, alias != nullptr ? alias : "", mode));
}

// An unset text with DM_GEN_REPLACE_ALL removes all items of this list; with the other modes it
// changes nothing.
int dm_gen_change_select_where(const char*, const char* text, int mode) {
    return edit_result(gen_add_to_select_where(current_record(), text, mode));
}

// dm_gen_select drops unneeded groupings before the record reaches the view, so an item added here
// is written even when nothing is aggregated.
int dm_gen_change_select_group_by(const char*, const char* text, int mode) {
    return edit_result(gen_add_to_group_by_list(current_record(), text, mode));
}

int dm_gen_change_select_having(const char*, const char* text, int mode) {
    return edit_result(gen_add_to_having(current_record(), text, mode));
}

// The name has to match a selected item, or the build skips the entry. A direction other than
// ascending or descending removes the name from the list.
int dm_gen_change_select_order_by(const char*, const char* name, int direction, int mode) {
    return edit_result(gen_add_to_order_list(current_record(), name, direction, mode));
}

// There is no mode: the text replaces the old suffix, and null removes it.
int dm_gen_change_select_suffix(const char*, const char* text) {
    SqlInfoRecord* record = current_record();
    if (record == nullptr) return -1;
    record->has_suffix = text != nullptr;
    record->suffix = text != nullptr ? text : "";
    return 0;
}

// Makes the same change as dm_gen_change_select_suffix, but a missing record is reported and
// returned as DM_TM_INTERNAL instead of -1.
int dm_gen_set_select_suffix(const char* text) {
    SqlInfoRecord* record = current_record();
    if (record == nullptr) {
        sm_tm_msg_emsg("gensql: dm_gen_set_select_suffix", DM_TM_INTERNAL);
        return DM_TM_INTERNAL;
    }
    record->has_suffix = text != nullptr;
    record->suffix = text != nullptr ? text : "";
    return 0;
}

}  // extern "C"
