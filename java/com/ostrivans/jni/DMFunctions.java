// The functions of the database interface that Java code in the runtime's process calls.
// The runtime registers these natives through the Java bridge; until then
// calling one raises UnsatisfiedLinkError.
package com.ostrivans.jni;

public class DMFunctions {
    public native int dm_convert_empty(int a1);
    public native int dm_cursor_consistent(String a1);
    public native int dm_get_connection_option(String a1, String a2);
    public native int dm_get_driver_option(String a1, String a2);
    public native int dm_dbms(String a1);
    public native int dm_set_connection_option(String a1, String a2, int a3);
    public native int dm_blob_set_mlt(String a1, String a2);
    public native int dm_is_connection(String a1);
    public native String dm_cursor_connection(String a1);
    public native int dm_set_conn_pool_size(int a1);
    public native int dm_dbms_noexp(String a1);
    public native int dm_set_driver_option(String a1, String a2, int a3);
    public native String dm_cursor_engine(String a1);
    public native int dm_set_max_fetches(int a1);
    public native int dm_set_onevent(String a1);
    public native int dm_set_max_rows_per_fetch(int a1);
    public native int dm_is_engine(String a1);
    public native int dm_is_cursor(String a1);
}
