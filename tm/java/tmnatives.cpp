// The native methods of com.ostrivans.jni.TMFunctions; see tm/java/tmnatives.h.
#include "tm/java/tmnatives.h"

#include "dbi/java/javanative.h"
#include "dm_dbi.h"
#include "dm_gen.h"
#include "dm_sql.h"
#include "sm_tm.h"
#include "sm_tmmodel.h"

namespace {

// Its address is a template argument of each table entry, so it must be an object with static
// storage. The same object is passed to java_natives_register, which ties the entries to the
// bridge kept there.
JavaClassBridge g_tm;

// Result kinds for the table's optional last argument; constexpr because they become template
// arguments.
constexpr JavaResult V = JavaResult::kVoid;
constexpr JavaResult S = JavaResult::kString;

// The function serves as template argument and, stringized, as the Java method name, so both sides
// must spell it alike. TM(dm_val_relative, "()V", V) becomes java_native<&g_tm, dm_val_relative,
// V>("dm_val_relative", "()V"); without a third argument, ## drops the comma and the template's
// default result kind applies.
#define TM(name, signature, ...) java_native<&g_tm, name, ##__VA_ARGS__>(#name, signature)

// JNI finds a method by name and signature together, so a signature must match the Java
// declaration exactly. Here the result kind follows the signature's return type: V with void, S
// with String, nothing with int. Change both together.
const JNINativeMethod kTmMethods[] = {
    TM(sm_tm_handling, JAVA_SIG_I_I),
    TM(dm_gen_sql_info, JAVA_SIG_IS_I),
    TM(sm_tm_dbms, JAVA_SIG_S_I),
    TM(sm_tm_msg_emsg, "(Ljava/lang/String;I)V", V),
    TM(sm_bi_compare, JAVA_SIG_V_I),
    TM(dm_gen_change_select_having, JAVA_SIG_SSI_I),
    TM(dm_free_sql_info, JAVA_SIG_I_I),
    TM(sm_tm_set_save_backward, JAVA_SIG_I_I),
    TM(sm_tm_continuation_validity, JAVA_SIG_I_I),
    TM(sm_tm_command, JAVA_SIG_S_I),
    TM(sm_tm_pinquire, "(I)Ljava/lang/String;", S),
    TM(dm_gen_change_select_suffix, JAVA_SIG_SS_I),
    TM(sm_tm_old_bi_context, JAVA_SIG_I_I),
    TM(sm_tm_clear, JAVA_SIG_I_I),
    TM(sm_tm_msg_count_error, "(Ljava/lang/String;II)V", V),
    TM(dm_gen_change_select_from, JAVA_SIG_SSSI_I),
    TM(sm_tm_command_errset, JAVA_SIG_SI_I),
    TM(dm_gen_change_execute_using, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;III)I"),
    TM(sm_tm_event, JAVA_SIG_S_I),
    TM(sm_bi_initialize, JAVA_SIG_V_I),
    TM(dm_gen_change_select_order_by, "(Ljava/lang/String;Ljava/lang/String;II)I"),
    TM(sm_tm_inquire, JAVA_SIG_I_I),
    TM(sm_tm_errorlog, "(IILjava/lang/String;)I"),
    TM(sm_tm_set_max_bind_name_len, JAVA_SIG_I_I),
    TM(sm_bi_copy, JAVA_SIG_V_I),
    TM(dm_enable_styles, JAVA_SIG_V_I),
    TM(sm_tm_update_pkey, JAVA_SIG_V_I),
    TM(sm_tm_msg_error, "(Ljava/lang/String;I)V", V),
    TM(sm_tm_error, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", V),
    TM(dm_set_tm_clear_fast, JAVA_SIG_I_I),
    TM(sm_tm_dbi_checker, JAVA_SIG_I_I),
    TM(sm_tm_pset, JAVA_SIG_IS_I),
    TM(dm_set_tm_protect_elements, JAVA_SIG_I_I),
    TM(sm_tm_pop_model_event, JAVA_SIG_V_I),
    TM(sm_tm_failure_message, "(ILjava/lang/String;Ljava/lang/String;)I"),
    TM(dm_gen_change_select_where, JAVA_SIG_SSI_I),
    TM(dm_exec_sql, JAVA_SIG_IS_I),
    TM(dm_gen_get_tv_alias, JAVA_SIG_S_S, S),
    TM(sm_tm_push_model_event, JAVA_SIG_I_I),
    TM(sm_tm_clear_model_events, "()V", V),
    TM(dm_val_relative, "()V", V),
    TM(sm_tm_event_name, "(I)Ljava/lang/String;", S),
    TM(dm_gen_change_select_list, JAVA_SIG_SSSI_I),
    TM(dm_gen_change_select_group_by, JAVA_SIG_SSI_I),
    TM(sm_tm_synchronization, JAVA_SIG_I_I),
    TM(sm_tm_iset, "(II)I"),
    TM(sm_tm_command_emsgset, JAVA_SIG_SI_I),
    TM(sm_tm_clear_no_select, JAVA_SIG_I_I),
    TM(dm_disable_styles, JAVA_SIG_V_I),
};

#undef TM

}  // namespace

// Passes the table without a count, so a new entry needs no other change here. The result goes
// back unchanged, and the caller has to check it for failure.
extern "C" int java_tm_natives_register(const JavaBridge* bridge) {
    return java_natives_register(&g_tm, bridge, "com.ostrivans.jni.TMFunctions", kTmMethods);
}
