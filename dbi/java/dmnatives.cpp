// The native methods of com.ostrivans.jni.DMFunctions: the database
// interface's functions that Java code in the runtime's process calls (see
// dbi/java/javabridge.h).
#include "dbi/java/javabridge.h"

#include "dbi/java/javanative.h"
#include "dm_dbi.h"
#include "dm_sql.h"

namespace {

// Binds runtime functions to Java natives through a table built from templates. Registration fills
// this record, and each native reads the callback and lock from it at call time, so it must
// outlive the registration.
JavaClassBridge g_dm;

constexpr JavaResult S = JavaResult::kString;

// The name supplies both the Java method name and the function pointer. Without a third argument
// the result kind defaults to int; S selects a Java string.
#define DM(name, signature, ...) java_native<&g_dm, name, ##__VA_ARGS__>(#name, signature)

// Each signature must agree with its function's parameters, since the native's C++ argument types
// come from the function alone.
const JNINativeMethod kDmMethods[] = {
    DM(dm_convert_empty, JAVA_SIG_I_I),
    DM(dm_cursor_consistent, JAVA_SIG_S_I),
    DM(dm_get_connection_option, JAVA_SIG_SS_I),
    DM(dm_get_driver_option, JAVA_SIG_SS_I),
    DM(dm_dbms, JAVA_SIG_S_I),
    DM(dm_set_connection_option, JAVA_SIG_SSI_I),
    DM(dm_blob_set_mlt, JAVA_SIG_SS_I),
    DM(dm_is_connection, JAVA_SIG_S_I),
    DM(dm_cursor_connection, JAVA_SIG_S_S, S),
    DM(dm_set_conn_pool_size, JAVA_SIG_I_I),
    DM(dm_dbms_noexp, JAVA_SIG_S_I),
    DM(dm_set_driver_option, JAVA_SIG_SSI_I),
    DM(dm_cursor_engine, JAVA_SIG_S_S, S),
    DM(dm_set_max_fetches, JAVA_SIG_I_I),
    DM(dm_set_onevent, JAVA_SIG_S_I),
    DM(dm_set_max_rows_per_fetch, JAVA_SIG_I_I),
    DM(dm_is_engine, JAVA_SIG_S_I),
    DM(dm_is_cursor, JAVA_SIG_S_I),
};

#undef DM

}  // namespace

extern "C" int java_dm_natives_register(const JavaBridge* bridge) {
    return java_natives_register(&g_dm, bridge, "com.ostrivans.jni.DMFunctions", kDmMethods);
}
