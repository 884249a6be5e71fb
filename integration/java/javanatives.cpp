// The Java native methods; see javanatives.h.
#include "integration/java/javanatives.h"

#include <jni.h>

#include <cstdint>

#include <string>
#include <tuple>

#include "dbi/blob.h"
#include "dm_dbi.h"
#include "dm_gen.h"
#include "dm_sql.h"
#include "sm_tm.h"
#include "sm_tmmodel.h"

namespace {

// What a class keeps of the bridge that registered it.
struct ClassBridge {
    // Stays null until register_class copies it from a bridge. Argument and result conversions in
    // the generated natives call through it.
    JavaBridgeCallback callback = nullptr;
    // Kept exactly as handed over, with no new reference made here, so it must be one that stays
    // valid for later calls on other threads, as a JNI global reference does.
    jobject lock = nullptr;
};
// A JNI function receives no user pointer, so each generated native finds its bridge through the
// address of one of these objects, passed as a template argument. That requires static storage.
ClassBridge g_tm;
ClassBridge g_dm;

// A Java argument as the runtime function takes it: an int as it is, a
// String converted to a runtime text (released when the argument goes).
template <ClassBridge* B, typename C>
struct Arg;

template <ClassBridge* B>
struct Arg<B, int> {
    using Java = jint;
    // The environment is not needed for an int; it is accepted so that Native::call can build
    // either kind of Arg with the same expression.
    Arg(JNIEnv*, jint v) : value(v) {}
    int get() const { return value; }
    int value;
};

template <ClassBridge* B>
struct Arg<B, const char*> {
    using Java = jstring;
    // text is already null here through its member initializer, so a conversion that stores
    // nothing leaves the destructor nothing to release.
    Arg(JNIEnv* env, jstring s) { B->callback(JAVA_OP_STRING_TO_TEXT, &text, env, s); }
    ~Arg() {
        if (text != nullptr) B->callback(JAVA_OP_TEXT_RELEASE, text, nullptr, nullptr);
    }
    // Needed because the temporaries in Native::call are moved into the tuple. Clearing the source
    // leaves one owner, so the text is released once, by the tuple's element.
    Arg(Arg&& other) noexcept : text(other.text) { other.text = nullptr; }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    Arg& operator=(Arg&&) = delete;
    const char* get() const { return text; }
    char* text = nullptr;
};

// Holds the lock object's monitor while it lives.
class Monitor {
public:
    // Java monitors are reentrant, so a native that runs Java code which calls another native on
    // the same thread does not block itself; other threads wait.
    Monitor(JNIEnv* env, jobject lock) : env_(env), lock_(lock) { env_->MonitorEnter(lock_); }
    ~Monitor() { env_->MonitorExit(lock_); }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

private:
    JNIEnv* env_;
    jobject lock_;
};

// Java result kinds.
enum class Result { kInt, kVoid, kString };

// Only declared: the specialization below matches when F is a plain function pointer and takes the
// parameter types from it.
template <ClassBridge* B, auto F, Result R>
struct Native;

// For a runtime function int f(int, const char*), A is {int, const char*} and call takes (JNIEnv*,
// jobject, jint, jstring), which fits "(ILjava/lang/String;)I". A parameter type without an Arg
// specialization does not compile.
template <ClassBridge* B, typename Ret, typename... A, Ret (*F)(A...), Result R>
struct Native<B, F, R> {
    using JavaRet = std::conditional_t<R == Result::kInt, jint, std::conditional_t<R == Result::kVoid, void, jstring>>;

    static JavaRet call(JNIEnv* env, jobject, typename Arg<B, A>::Java... java) {
        // Texts are made left to right before the monitor is entered and
        // released after it is left (the tuple goes last).
        const std::tuple<Arg<B, A>...> args{Arg<B, A>(env, java)...};
        Monitor monitor(env, B->lock);
        if constexpr (R == Result::kVoid) {
            std::apply([](const auto&... a) { F(a.get()...); }, args);
        } else if constexpr (R == Result::kInt) {
            return std::apply([](const auto&... a) { return static_cast<jint>(F(a.get()...)); }, args);
        } else {
            const char* text = std::apply([](const auto&... a) { return static_cast<const char*>(F(a.get()...)); }, args);
            jstring out = nullptr;
            // Converted while the monitor is still held and the argument texts still exist, so the
            // result may point into either the runtime's own storage or an argument.
            B->callback(JAVA_OP_TEXT_TO_STRING, &out, env, const_cast<char*>(text));
            return out;
        }
    }
};

// The name and signature are kept as pointers, so they must outlive the table; the callers pass
// string literals. Leaving out R means an int result.
template <ClassBridge* B, auto F, Result R = Result::kInt>
JNINativeMethod method(const char* name, const char* signature) {
    return JNINativeMethod{const_cast<char*>(name), const_cast<char*>(signature),
                           reinterpret_cast<void*>(&Native<B, F, R>::call)};
}

constexpr Result V = Result::kVoid;
constexpr Result S = Result::kString;

// The Java method name is the C function's own name, made with #name. TM(sm_tm_clear, kI_I)
// becomes method<&g_tm, sm_tm_clear>("sm_tm_clear", "(I)I"); a trailing V or S becomes the third
// template argument.
#define OST_NATIVE(bridge, name, signature, ...) method<&bridge, name, ##__VA_ARGS__>(#name, signature)
#define TM(name, signature, ...) OST_NATIVE(g_tm, name, signature, ##__VA_ARGS__)
#define DM(name, signature, ...) OST_NATIVE(g_dm, name, signature, ##__VA_ARGS__)

constexpr const char* kI_I = "(I)I";
constexpr const char* k_I = "()I";
constexpr const char* kS_I = "(Ljava/lang/String;)I";
constexpr const char* kIS_I = "(ILjava/lang/String;)I";
constexpr const char* kSI_I = "(Ljava/lang/String;I)I";
constexpr const char* kSS_I = "(Ljava/lang/String;Ljava/lang/String;)I";
constexpr const char* kSSI_I = "(Ljava/lang/String;Ljava/lang/String;I)I";
constexpr const char* kSSSI_I = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I";
constexpr const char* kS_S = "(Ljava/lang/String;)Ljava/lang/String;";

// The compiler does not compare a signature with the function beside it. Both must agree in
// parameters and in result kind, or Java passes arguments that call reads as other types. A
// signature ending in V needs the V argument, and one returning a String needs S.
const JNINativeMethod kTmMethods[] = {
    TM(sm_tm_handling, kI_I),
    TM(dm_gen_sql_info, kIS_I),
    TM(sm_tm_dbms, kS_I),
    TM(sm_tm_msg_emsg, "(Ljava/lang/String;I)V", V),
    TM(sm_bi_compare, k_I),
    TM(dm_gen_change_select_having, kSSI_I),
    TM(dm_free_sql_info, kI_I),
    TM(sm_tm_set_save_backward, kI_I),
    TM(sm_tm_continuation_validity, kI_I),
    TM(sm_tm_command, kS_I),
    TM(sm_tm_pinquire, "(I)Ljava/lang/String;", S),
    TM(dm_gen_change_select_suffix, kSS_I),
    TM(sm_tm_old_bi_context, kI_I),
    TM(sm_tm_clear, kI_I),
    TM(sm_tm_msg_count_error, "(Ljava/lang/String;II)V", V),
    TM(dm_gen_change_select_from, kSSSI_I),
    TM(sm_tm_command_errset, kSI_I),
    TM(dm_gen_change_execute_using, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;III)I"),
    TM(sm_tm_event, kS_I),
    TM(sm_bi_initialize, k_I),
    TM(dm_gen_change_select_order_by, "(Ljava/lang/String;Ljava/lang/String;II)I"),
    TM(sm_tm_inquire, kI_I),
    TM(sm_tm_errorlog, "(IILjava/lang/String;)I"),
    TM(sm_tm_set_max_bind_name_len, kI_I),
    TM(sm_bi_copy, k_I),
    TM(dm_enable_styles, k_I),
    TM(sm_tm_update_pkey, k_I),
    TM(sm_tm_msg_error, "(Ljava/lang/String;I)V", V),
    TM(sm_tm_error, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", V),
    TM(dm_set_tm_clear_fast, kI_I),
    TM(sm_tm_dbi_checker, kI_I),
    TM(sm_tm_pset, kIS_I),
    TM(dm_set_tm_protect_elements, kI_I),
    TM(sm_tm_pop_model_event, k_I),
    TM(sm_tm_failure_message, "(ILjava/lang/String;Ljava/lang/String;)I"),
    TM(dm_gen_change_select_where, kSSI_I),
    TM(dm_exec_sql, kIS_I),
    TM(dm_gen_get_tv_alias, kS_S, S),
    TM(sm_tm_push_model_event, kI_I),
    TM(sm_tm_clear_model_events, "()V", V),
    TM(dm_val_relative, "()V", V),
    TM(sm_tm_event_name, "(I)Ljava/lang/String;", S),
    TM(dm_gen_change_select_list, kSSSI_I),
    TM(dm_gen_change_select_group_by, kSSI_I),
    TM(sm_tm_synchronization, kI_I),
    TM(sm_tm_iset, "(II)I"),
    TM(sm_tm_command_emsgset, kSI_I),
    TM(sm_tm_clear_no_select, kI_I),
    TM(dm_disable_styles, k_I),
};

// The same rules as for kTmMethods, but these natives convert and lock through g_dm.
const JNINativeMethod kDmMethods[] = {
    DM(dm_convert_empty, kI_I),
    DM(dm_cursor_consistent, kS_I),
    DM(dm_get_connection_option, kSS_I),
    DM(dm_get_driver_option, kSS_I),
    DM(dm_dbms, kS_I),
    DM(dm_set_connection_option, kSSI_I),
    DM(dm_blob_set_mlt, kSS_I),
    DM(dm_is_connection, kS_I),
    DM(dm_cursor_connection, kS_S, S),
    DM(dm_set_conn_pool_size, kI_I),
    DM(dm_dbms_noexp, kS_I),
    DM(dm_set_driver_option, kSSI_I),
    DM(dm_cursor_engine, kS_S, S),
    DM(dm_set_max_fetches, kI_I),
    DM(dm_set_onevent, kS_I),
    DM(dm_set_max_rows_per_fetch, kI_I),
    DM(dm_is_engine, kS_I),
    DM(dm_is_cursor, kS_I),
};

#undef TM
#undef DM
#undef OST_NATIVE

// N is deduced from the array, so the count passed on follows the table when entries are added or
// removed.
template <size_t N>
int register_class(ClassBridge* keep, const JavaBridge* bridge, const char* name, const JNINativeMethod (&table)[N]) {
    if (bridge == nullptr || bridge->callback == nullptr) return -1;
    // Stored before registration, because a native may be called as soon as the class knows it.
    // Registering again replaces the earlier bridge.
    keep->callback = bridge->callback;
    keep->lock = static_cast<jobject>(bridge->lock);
    // The callback has only pointer parameters, so the entry count travels as an integer cast to a
    // pointer. Its result is returned to the caller unchanged.
    return bridge->callback(JAVA_OP_REGISTER, const_cast<char*>(name), const_cast<JNINativeMethod*>(table),
                            reinterpret_cast<void*>(static_cast<intptr_t>(N)));
}

}  // namespace

// Independent of java_dm_natives_register: each fills its own ClassBridge, so either class can be
// registered alone or with a different bridge.
extern "C" int java_tm_natives_register(const JavaBridge* bridge) {
    return register_class(&g_tm, bridge, "com.ostrivans.jni.TMFunctions", kTmMethods);
}

extern "C" int java_dm_natives_register(const JavaBridge* bridge) {
    return register_class(&g_dm, bridge, "com.ostrivans.jni.DMFunctions", kDmMethods);
}
