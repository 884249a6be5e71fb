// The transaction manager's start-up (dm_dbi6_init) and current-occurrence
// tracking.
//
// Start-up joins the transaction manager to the rest of the runtime once per
// process: the template of the model service table goes to the database
// interface (which hands it to the engines' transaction-model libraries),
// three function lists make the TM's functions callable by name, the
// database interface gets its property reader, its dialogs are installed, the
// styles load, the request hook goes in, the TM property vocabulary is
// registered and the system menu's database and transaction entries are
// switched on.
//
// dm_set_ptocc keeps a table view's TM_CURRENT_OCC on the occurrence the user
// enters, for the view and every view of the same server view.
#include <string>

#include "dbi/cursor.h"
#include "dbi/dialogs.h"
#include "dbi/drivers.h"
#include "dbi/engine.h"
#include "dbi/hook.h"
#include "dm_dbi.h"
#include "dm_gen.h"
#include "dm_sql.h"
#include "foundation/funclist.h"
#include "foundation/textutil.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_tm.h"
#include "sm_tmmodel.h"
#include "sm_xa.h"
#include "sm_zel.h"
#include "tm/tm.h"
#include "tm/tmstyles.h"
#include "zel/ufncall.h"

namespace {

constexpr unsigned char kInt = IF_PROTOTYPED;
constexpr unsigned char kText = IF_PROTOTYPED | IF_RETURNS_TEXT;

// Prototyped functions with an integer result (one with a text result).
const InstalledFunction kPrototyped[] = {
    {"dm_set_empty_is_null(i)", ifunc_of(dm_set_empty_is_null), 0, kInt, 0, 0},
    {"dm_set_regenerate_sql(i)", ifunc_of(dm_set_regenerate_sql), 0, kInt, 0, 0},
    {"dm_set_selective_update(i)", ifunc_of(dm_set_selective_update), 0, kInt, 0, 0},
    {"dm_set_selective_insert(i)", ifunc_of(dm_set_selective_insert), 0, kInt, 0, 0},
    {"dm_exec_sql(i,s)", ifunc_of(dm_exec_sql), 0, kInt, 0, 0},
    {"sm_home()", ifunc_of(sm_home), 0, kInt, 0, 0},
    {"sm_tm_command(s)", ifunc_of(sm_tm_command), 0, kInt, 0, 0},
    {"sm_tm_errorlog(i,i,s)", ifunc_of(sm_tm_errorlog), 0, kInt, 0, 0},
    {"sm_tm_inquire(i)", ifunc_of(sm_tm_inquire), 0, kInt, 0, 0},
    {"sm_tm_iset(i,i)", ifunc_of(sm_tm_iset), 0, kInt, 0, 0},
    {"sm_tm_pset(i,s)", ifunc_of(sm_tm_pset), 0, kInt, 0, 0},
    {"sm_transfer(s)", ifunc_of(sm_transfer_s), 0, kInt, 0, 0},
    {"dm_gen_sql_info(i,s)", ifunc_of(dm_gen_sql_info), 0, kInt, 0, 0},
    {"dm_free_sql_info(i)", ifunc_of(dm_free_sql_info), 0, kInt, 0, 0},
    {"sm_tm_dbi_checker(i)", ifunc_of(sm_tm_dbi_checker), 0, kInt, 0, 0},
    {"sm_tm_msg_count_error(s,i,i)", ifunc_of(sm_tm_msg_count_error), 0, kInt, 0, 0},
    {"sm_tm_msg_error(s,i)", ifunc_of(sm_tm_msg_error), 0, kInt, 0, 0},
    {"sm_tm_msg_emsg(s,i)", ifunc_of(sm_tm_msg_emsg), 0, kInt, 0, 0},
    {"sm_tm_clear(i)", ifunc_of(sm_tm_clear), 0, kInt, 0, 0},
    {"sm_bi_initialize()", ifunc_of(sm_bi_initialize), 0, kInt, 0, 0},
    {"sm_bi_reinitialize()", ifunc_of(sm_bi_reinitialize), 0, kInt, 0, 0},
    {"sm_bi_copy()", ifunc_of(sm_bi_copy), 0, kInt, 0, 0},
    {"dm_val_relative()", ifunc_of(dm_val_relative), 0, kInt, 0, 0},
    {"sm_query_msg(s)", ifunc_of(sm_query_msg), 0, kInt, 0, 0},
    {"sm_n_intval(s)", ifunc_of(sm_n_intval), 0, kInt, 0, 0},
    {"dm_is_cursor(s)", ifunc_of(dm_is_cursor), 0, kInt, 0, 0},
    {"sm_message_box(s,s,i,s)", ifunc_of(sm_message_box), 0, kInt, 0, 0},
    {"sm_tm_command_errset(s,i)", ifunc_of(sm_tm_command_errset), 0, kInt, 0, 0},
    {"sm_tm_command_emsgset(s,i)", ifunc_of(sm_tm_command_emsgset), 0, kInt, 0, 0},
    {"sm_tm_push_model_event(i)", ifunc_of(sm_tm_push_model_event), 0, kInt, 0, 0},
    {"sm_tm_pop_model_event()", ifunc_of(sm_tm_pop_model_event), 0, kInt, 0, 0},
    {"sm_tm_clear_model_events()", ifunc_of(sm_tm_clear_model_events), 0, kInt, 0, 0},
    {"sm_tm_failure_message(i,s,s)", ifunc_of(sm_tm_failure_message), 0, kInt, 0, 0},
    {"dm_dbms(s)", ifunc_of(dm_dbms), 0, kInt, 0, 0},
    {"sm_tm_prop_set(i,i,s)", ifunc_of(sm_tm_prop_set), 0, kInt, 0, 0},
    {"sm_n_tm_prop_set(s,i,s)", ifunc_of(sm_n_tm_prop_set), 0, kInt, 0, 0},
    {"sm_tm_prop_set_m(i,i,i,s)", ifunc_of(sm_tm_prop_set_m), 0, kInt, 0, 0},
    {"sm_n_tm_prop_set_m(s,i,i,s)", ifunc_of(sm_n_tm_prop_set_m), 0, kInt, 0, 0},
    {"sm_tm_event(s)", ifunc_of(sm_tm_event), 0, kInt, 0, 0},
    {"dm_gen_change_select_list(s,s,s,i)", ifunc_of(dm_gen_change_select_list), 0, kInt, 0, 0},
    {"dm_gen_change_execute_using(s,s,s,i,i,i)", ifunc_of(dm_gen_change_execute_using), 0, kInt, 0, 0},
    {"dm_gen_change_select_from(s,s,s,i)", ifunc_of(dm_gen_change_select_from), 0, kInt, 0, 0},
    {"dm_gen_change_select_where(s,s,i)", ifunc_of(dm_gen_change_select_where), 0, kInt, 0, 0},
    {"dm_gen_change_select_group_by(s,s,i)", ifunc_of(dm_gen_change_select_group_by), 0, kInt, 0, 0},
    {"dm_gen_change_select_having(s,s,i)", ifunc_of(dm_gen_change_select_having), 0, kInt, 0, 0},
    {"dm_gen_change_select_order_by(s,s,i,i)", ifunc_of(dm_gen_change_select_order_by), 0, kInt, 0, 0},
    {"dm_gen_change_select_suffix(s,s)", ifunc_of(dm_gen_change_select_suffix), 0, kInt, 0, 0},
    {"dm_gen_set_select_suffix(s)", ifunc_of(dm_gen_set_select_suffix), 0, kInt, 0, 0},
    {"sm_tm_synchronization(i)", ifunc_of(sm_tm_synchronization), 0, kInt, 0, 0},
    {"sm_tm_rm_tvlist()", ifunc_of(sm_tm_rm_tvlist), 0, kInt, 0, 0},
    {"dm_gen_get_tv_alias(s)", ifunc_of(dm_gen_get_tv_alias), 0, kText, 0, 0},
    {"sm_tm_continuation_validity(i)", ifunc_of(sm_tm_continuation_validity), 0, kInt, 0, 0},
    {"dm_cursor_consistent(s)", ifunc_of(dm_cursor_consistent), 0, kInt, 0, 0},
    {"sm_tm_set_max_bind_name_len(i)", ifunc_of(sm_tm_set_max_bind_name_len), 0, kInt, 0, 0},
    {"dm_disable_styles()", ifunc_of(dm_disable_styles), 0, kInt, 0, 0},
    {"dm_enable_styles()", ifunc_of(dm_enable_styles), 0, kInt, 0, 0},
    {"sm_tm_clear_no_select(i)", ifunc_of(sm_tm_clear_no_select), 0, kInt, 0, 0},
    {"dm_set_tm_clear_fast(i)", ifunc_of(dm_set_tm_clear_fast), 0, kInt, 0, 0},
    {"sm_tm_handling(i)", ifunc_of(sm_tm_handling), 0, kInt, 0, 0},
    {"sm_tm_update_pkey()", ifunc_of(sm_tm_update_pkey), 0, kInt, 0, 0},
    {"dm_set_tm_protect_elements(i)", ifunc_of(dm_set_tm_protect_elements), 0, kInt, 0, 0},
};

// Prototyped functions with a text result.
const InstalledFunction kPrototypedText[] = {
    {"sm_tm_pinquire(i)", ifunc_of(sm_tm_pinquire), 0, kText, 0, 0},
    {"sm_msg_get(i)", ifunc_of(sm_msg_get), 0, kText, 0, 0},
    {"sm_tm_prop_get(i,i)", ifunc_of(sm_tm_prop_get), 0, kText, 0, 0},
    {"sm_n_tm_prop_get(s,i)", ifunc_of(sm_n_tm_prop_get), 0, kText, 0, 0},
    {"sm_tm_prop_get_m(i,i,i)", ifunc_of(sm_tm_prop_get_m), 0, kText, 0, 0},
    {"sm_n_tm_prop_get_m(s,i,i)", ifunc_of(sm_n_tm_prop_get_m), 0, kText, 0, 0},
    {"sm_tm_event_name(i)", ifunc_of(sm_tm_event_name), 0, kText, 0, 0},
    {"dm_cursor_connection(s)", ifunc_of(dm_cursor_connection), 0, kText, 0, 0},
    {"dm_cursor_engine(s)", ifunc_of(dm_cursor_engine), 0, kText, 0, 0},
};

// Field functions.
const InstalledFunction kFieldFunctions[] = {
    {"sm_fkeyval", ifunc_of(sm_fkeyval), 0, kInt, 0, 0},
    {"dm_set_ptocc", ifunc_of(dm_set_ptocc), 0, kInt, 0, 0},
};

template <size_t N>
void list_install(int kind, const InstalledFunction (&records)[N]) {
    int count = static_cast<int>(N);
    sm_install(kind, records, &count);
}

// The template of the model service table.
const ModelServiceTable kModelServices = {
    DBI_MODEL_TABLE_SIZE,
    DBI_TABLE_VERSION,
    DBI_TABLE_MAGIC,
    dm_cursor_connection,         // 0
    dm_cursor_consistent,         // 1
    dm_cursor_engine,             // 2
    dm_dbms,                      // 3
    dm_exec_sql,                  // 4
    dm_free_sql_info,             // 5
    dm_gen_sql_info,              // 6
    dm_get_connection_option,     // 7
    dbi_cursor_make_current,      // 8
    dm_get_driver_option,         // 9
    dbi_engine_find,              // 10
    dm_is_cursor,                 // 11
    dm_val_relative,              // 12
    sm_bi_compare,                // 13
    sm_bi_copy,                   // 14
    bi_lists_rebuild,             // 15
    sm_bi_initialize,             // 16
    sm_bi_reinitialize,           // 17
    sm_ffree,                     // 18
    sm_fmalloc,                   // 19
    sm_fquiet_err,                // 20
    sm_i_get_tv_bi_data,          // 21
    sm_install,                   // 22
    sm_zelcall,                   // 23
    sm_szelcall,                  // 24
    sm_dzelcall,                  // 25
    ufn_lookup,                   // 26
    sm_message_box,               // 27
    sm_msg_get,                   // 28
    sm_n_getfield,                // 29
    sm_n_intval,                  // 30
    sm_n_putfield,                // 31
    txt_strnicmp,                 // 32
    sm_o_get_tv_bi_data,          // 33
    sm_prop_get_int,              // 34
    sm_prop_get_str,              // 35
    sm_tm_clear,                  // 36
    sm_tm_command_errset,         // 37
    sm_tm_continuation_validity,  // 38
    sm_tm_curinfo_get,            // 39
    sm_tm_curinfo_store,          // 40
    sm_tm_dbi_checker,            // 41
    sm_tm_failure_message,        // 42
    sm_tm_inquire,                // 43
    sm_tm_iset,                   // 44
    sm_tm_msg_count_error,        // 45
    sm_tm_msg_error,              // 46
    sm_tm_msg_emsg,               // 47
    sm_tm_old_bi_context,         // 48
    sm_tm_pcopy,                  // 49
    sm_tm_pinquire,               // 50
    sm_tm_pset,                   // 51
    sm_tm_push_model_event,       // 52
    sm_tp_exec,                   // 53
    sm_tm_handling,               // 54
    sm_tm_update_pkey,            // 55
    sm_xa_begin,                  // 56
    sm_xa_commit,                 // 57
    sm_xa_err_msg,                // 58
    sm_xa_in_tran,                // 59
    sm_xa_mon_err_msg,            // 60
    sm_xa_rollback,               // 61
    tm_named_int_get,             // 62
    tm_named_int_set,             // 63
};

}  // namespace

const ModelServiceTable* tm_model_services_template() { return &kModelServices; }

int dm_dbi6_init(void) {
    dbi_model_services_set(&kModelServices);
    list_install(IK_PROTO_FUNCS, kPrototyped);
    list_install(IK_PROTO_FUNCS, kPrototypedText);
    list_install(IK_FIELD_FUNCS, kFieldFunctions);
    dbi_prop_reader_set(tm_prop_reader);
    dbi_dialogs_install();
    tm_styles_load();
    tm_request_install(1);
    tm_vocabulary_register();
    sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_database", MNI_ACTIVE, 1, nullptr);
    sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_transaction", MNI_ACTIVE, 1, nullptr);
    return 0;
}

const char* tm_prop_reader(FieldRecord* field, int code, int item) {
    return field != nullptr ? tm_prop_get_widget(field, code, item) : nullptr;
}

int dm_set_ptocc(int field_number, void*, int occurrence, int flags) {
    TmTransaction* t = tm_current();
    if ((flags & K_ENTRY) == 0 || t == nullptr) return 0;
    if (tm_field_is_wrap(field_number)) occurrence = 1;
    TmTableView* view = field_table_view(("#" + std::to_string(field_number)).c_str());
    if (view == nullptr) return 0;
    TmTableView* saved = t->current_tv;
    t->current_tv = view;
    tm_set_int(TM_CURRENT_OCC, occurrence);
    for (TmTableView* other = t->tv_list; other != nullptr; other = other->next) {
        if (other == view || view->server_view == nullptr || other->server_view != view->server_view) continue;
        t->current_tv = other;
        tm_set_int(TM_CURRENT_OCC, occurrence);
    }
    t->current_tv = saved;
    return 0;
}
