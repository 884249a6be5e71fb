// The functions of the transaction manager that Java code in the runtime's process calls.
// The runtime registers these natives through the Java bridge; until then
// calling one raises UnsatisfiedLinkError.
package com.ostrivans.jni;

public class TMFunctions {
    public native int sm_tm_handling(int a1);
    public native int dm_gen_sql_info(int a1, String a2);
    public native int sm_tm_dbms(String a1);
    public native void sm_tm_msg_emsg(String a1, int a2);
    public native int sm_bi_compare();
    public native int dm_gen_change_select_having(String a1, String a2, int a3);
    public native int dm_free_sql_info(int a1);
    public native int sm_tm_set_save_backward(int a1);
    public native int sm_tm_continuation_validity(int a1);
    public native int sm_tm_command(String a1);
    public native String sm_tm_pinquire(int a1);
    public native int dm_gen_change_select_suffix(String a1, String a2);
    public native int sm_tm_old_bi_context(int a1);
    public native int sm_tm_clear(int a1);
    public native void sm_tm_msg_count_error(String a1, int a2, int a3);
    public native int dm_gen_change_select_from(String a1, String a2, String a3, int a4);
    public native int sm_tm_command_errset(String a1, int a2);
    public native int dm_gen_change_execute_using(String a1, String a2, String a3, int a4, int a5, int a6);
    public native int sm_tm_event(String a1);
    public native int sm_bi_initialize();
    public native int dm_gen_change_select_order_by(String a1, String a2, int a3, int a4);
    public native int sm_tm_inquire(int a1);
    public native int sm_tm_errorlog(int a1, int a2, String a3);
    public native int sm_tm_set_max_bind_name_len(int a1);
    public native int sm_bi_copy();
    public native int dm_enable_styles();
    public native int sm_tm_update_pkey();
    public native void sm_tm_msg_error(String a1, int a2);
    public native void sm_tm_error(String a1, String a2, String a3, int a4);
    public native int dm_set_tm_clear_fast(int a1);
    public native int sm_tm_dbi_checker(int a1);
    public native int sm_tm_pset(int a1, String a2);
    public native int dm_set_tm_protect_elements(int a1);
    public native int sm_tm_pop_model_event();
    public native int sm_tm_failure_message(int a1, String a2, String a3);
    public native int dm_gen_change_select_where(String a1, String a2, int a3);
    public native int dm_exec_sql(int a1, String a2);
    public native String dm_gen_get_tv_alias(String a1);
    public native int sm_tm_push_model_event(int a1);
    public native void sm_tm_clear_model_events();
    public native void dm_val_relative();
    public native String sm_tm_event_name(int a1);
    public native int dm_gen_change_select_list(String a1, String a2, String a3, int a4);
    public native int dm_gen_change_select_group_by(String a1, String a2, int a3);
    public native int sm_tm_synchronization(int a1);
    public native int sm_tm_iset(int a1, int a2);
    public native int sm_tm_command_emsgset(String a1, int a2);
    public native int sm_tm_clear_no_select(int a1);
    public native int dm_disable_styles();
}
