// The Java native methods through their registration, called as the JVM
// calls them, with a JNI environment and a Java bridge of the test's own: a
// Java string is a text the test keeps, and the lock object a mutex.
#include <gtest/gtest.h>

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dbi/java/javabridge.h"
#include "sm_tm.h"
#include "tm/java/tmnatives.h"
#include "tm_test_support.h"

namespace javanatives_test {
namespace {

// ---- The test's bridge and JNI environment ------------------------------------------------

struct Registered {
    // The class name is copied into an owned string, so it does not depend on the registrant's
    // pointer after the callback returns.
    std::string class_name;
    // Entries are copied by value, but name and signature inside each JNINativeMethod are still
    // the registrant's pointers; those texts have to outlive the test's use of them.
    std::vector<JNINativeMethod> methods;
};

// Holds what the bridge callback and the two monitor functions record. The fixture owns one per
// test and publishes its address in g_bridge.
struct BridgeState {
    // Guards log and strings, because a native may run on a second thread. The maps classes and
    // locks are not covered by it.
    std::mutex log_mutex;
    std::vector<std::string> log;
    // Must stay a deque: push_back leaves the addresses of existing elements valid, and those
    // addresses are the jstring handles given out. A vector could move its elements when it grows.
    std::deque<std::string> strings;   // the "Java strings"
    std::map<std::string, Registered> classes;
    // One mutex per lock object, keyed by the handle's value. Map nodes do not move, so a
    // reference to a mutex stays good while others are added.
    std::map<void*, std::mutex> locks;
};
// The callbacks are plain functions without a context argument, so they reach the current test
// through this pointer. They use it unchecked, which means it must be set before a native or a
// registration runs.
BridgeState* g_bridge = nullptr;

void note(const std::string& what) {
    std::lock_guard<std::mutex> guard(g_bridge->log_mutex);
    g_bridge->log.push_back(what);
}

// The handle is the address of the stored text, and text_of casts it back. The function takes
// log_mutex itself, so a caller must not already hold that non-recursive mutex.
jstring java_string(const std::string& text) {
    std::lock_guard<std::mutex> guard(g_bridge->log_mutex);
    g_bridge->strings.push_back(text);
    return reinterpret_cast<jstring>(&g_bridge->strings.back());
}

// Null gets a marker of its own, so that a test can tell a Java null from a string with the empty
// text.
std::string text_of(jstring s) { return s != nullptr ? *reinterpret_cast<std::string*>(s) : "<java null>"; }

// The meaning of a, b and c changes with the operation: for the two conversions a is where the
// result is written, for registration and release it is the input. The numbers 23, 24 and 25 in
// the log mark text to string, release, and string to text.
int bridge_callback(int operation, void* a, void* b, void* c) {
    switch (operation) {
        case JAVA_OP_REGISTER: {
            Registered r;
            r.class_name = static_cast<const char*>(a);
            const auto* table = static_cast<const JNINativeMethod*>(b);
            // The number of entries travels in the pointer c itself; it is converted to an integer
            // and never dereferenced.
            r.methods.assign(table, table + reinterpret_cast<intptr_t>(c));
            // A later registration of the same class replaces the earlier table, so function
            // pointers should be looked up after it.
            g_bridge->classes[r.class_name] = r;
            return 0;
        }
        case JAVA_OP_STRING_TO_TEXT: {
            // The native receives a strdup copy and owns it until it sends JAVA_OP_TEXT_RELEASE,
            // where std::free matches the allocation.
            note("25 " + text_of(static_cast<jstring>(c)));
            *static_cast<char**>(a) = strdup(text_of(static_cast<jstring>(c)).c_str());
            return 0;
        }
        case JAVA_OP_TEXT_RELEASE:
            // The text has to be logged before it is freed, since the log entry is built from it.
            note(std::string("24 ") + static_cast<char*>(a));
            std::free(a);
            return 0;
        case JAVA_OP_TEXT_TO_STRING: {
            const char* text = static_cast<const char*>(c);
            note(std::string("23 ") + (text != nullptr ? text : "<null>"));
            // This bridge makes Java null of a null text.
            *static_cast<jstring*>(a) = text != nullptr ? java_string(text) : nullptr;
            return 0;
        }
        default: return -1;
    }
}

// The handle serves as a key and is not dereferenced; kLock1 is just the number 101 cast to a
// jobject.
void* lock_of(jobject lock) { return reinterpret_cast<void*>(lock); }

// The entry is written after the mutex has been obtained, so "enter" in the log means the monitor
// is held. A thread that is still waiting leaves no trace, which the waiting test relies on.
jint JNICALL monitor_enter(JNIEnv*, jobject lock) {
    g_bridge->locks[lock_of(lock)].lock();
    note("enter " + std::to_string(reinterpret_cast<intptr_t>(lock)));
    return 0;
}

jint JNICALL monitor_exit(JNIEnv*, jobject lock) {
    // Logged while the mutex is still held; after the unlock, another thread's "enter" could slip
    // in front of this "exit".
    note("exit");
    g_bridge->locks[lock_of(lock)].unlock();
    return 0;
}

// Registers both native classes through the real request paths before each test, then lets tests
// fetch a function with native() and call it with env_, as a JVM would.
class JavaNatives : public tm_test::TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        // Has to precede the registrations below, because the callback stores their tables through
        // g_bridge.
        g_bridge = &state_;
        // Just these two entries of the JNI table are filled; the others stay null, so a native
        // that used another JNI function would call a null pointer.
        functions_.MonitorEnter = monitor_enter;
        functions_.MonitorExit = monitor_exit;
        env_.functions = &functions_;
        // Both lock objects exist before any thread uses them.
        state_.locks[lock_of(kLock1)];
        state_.locks[lock_of(kLock2)];
        // This object ends with SetUp, while the tests call the natives later; the callback and
        // the lock handle, not its address, are what remain valid.
        const JavaBridge bridge{bridge_callback, kLock1};
        ASSERT_EQ(sm_tm_request_hook_call(13, &bridge), 0);
        ASSERT_EQ(dbi_request_28(&bridge), 0);
    }
    void TearDown() override {
        // After this no native may run, since each callback would go through a null g_bridge.
        g_bridge = nullptr;
        TmTest::TearDown();
    }

    // The registered function of a class's method.
    void* native(const char* class_name, const char* method) {
        // Indexing the map with an unknown class creates an empty entry, so a wrong class name
        // ends in the failure below, just like a wrong method name.
        for (const JNINativeMethod& m : state_.classes[class_name].methods)
            if (std::strcmp(m.name, method) == 0) return m.fnPtr;
        ADD_FAILURE() << method;
        return nullptr;
    }
    static int sm_tm_request_hook_call(int request, const JavaBridge* bridge);
    static int dbi_request_28(const JavaBridge* bridge);

    // The handle values show up in the log as "enter 101" and "enter 202", which tells the tests
    // which lock a native took.
    static inline const jobject kLock1 = reinterpret_cast<jobject>(static_cast<intptr_t>(101));
    static inline const jobject kLock2 = reinterpret_cast<jobject>(static_cast<intptr_t>(202));
    BridgeState state_;
    JNINativeInterface_ functions_{};
    JNIEnv env_{};
};

}  // namespace
}  // namespace javanatives_test

// The two request paths the bridge takes.
#include "dbi/hook.h"
#include "screens/itemref.h"
#include "tm/tm.h"

namespace javanatives_test {
namespace {

int JavaNatives::sm_tm_request_hook_call(int request, const JavaBridge* bridge) {
    // The transaction manager's start-up installs its request hook.
    if (tm_request_hook == nullptr) tm_request_install(1);
    // A value of its own for a hook that is still absent after installation, so the check in SetUp
    // fails with a recognisable number.
    if (tm_request_hook == nullptr) return -99;
    return tm_request_hook(request, 0, 0, 0, const_cast<JavaBridge*>(bridge));
}

int JavaNatives::dbi_request_28(const JavaBridge* bridge) {
    return dbi_request_callback(DBI_REQ_JAVA_NATIVES, 0, const_cast<JavaBridge*>(bridge));
}

// ---- Tables -----------------------------------------------------------------------------

struct MethodRow {
    const char* name;
    // A JNI descriptor: "(ILjava/lang/String;)I" takes an int and a String and returns an int. A
    // cast of the function pointer must agree with it, with JNIEnv* and jobject added in front.
    const char* signature;
};

// The order of the rows counts, because expect_table compares by index; a new native goes at the
// same position here as in the registered table.
const MethodRow kTmTable[] = {
    {"sm_tm_handling", "(I)I"},
    {"dm_gen_sql_info", "(ILjava/lang/String;)I"},
    {"sm_tm_dbms", "(Ljava/lang/String;)I"},
    {"sm_tm_msg_emsg", "(Ljava/lang/String;I)V"},
    {"sm_bi_compare", "()I"},
    {"dm_gen_change_select_having", "(Ljava/lang/String;Ljava/lang/String;I)I"},
    {"dm_free_sql_info", "(I)I"},
    {"sm_tm_set_save_backward", "(I)I"},
    {"sm_tm_continuation_validity", "(I)I"},
    {"sm_tm_command", "(Ljava/lang/String;)I"},
    {"sm_tm_pinquire", "(I)Ljava/lang/String;"},
    {"dm_gen_change_select_suffix", "(Ljava/lang/String;Ljava/lang/String;)I"},
    {"sm_tm_old_bi_context", "(I)I"},
    {"sm_tm_clear", "(I)I"},
    {"sm_tm_msg_count_error", "(Ljava/lang/String;II)V"},
    {"dm_gen_change_select_from", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I"},
    {"sm_tm_command_errset", "(Ljava/lang/String;I)I"},
    {"dm_gen_change_execute_using", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;III)I"},
    {"sm_tm_event", "(Ljava/lang/String;)I"},
    {"sm_bi_initialize", "()I"},
    {"dm_gen_change_select_order_by", "(Ljava/lang/String;Ljava/lang/String;II)I"},
    {"sm_tm_inquire", "(I)I"},
    {"sm_tm_errorlog", "(IILjava/lang/String;)I"},
    {"sm_tm_set_max_bind_name_len", "(I)I"},
    {"sm_bi_copy", "()I"},
    {"dm_enable_styles", "()I"},
    {"sm_tm_update_pkey", "()I"},
    {"sm_tm_msg_error", "(Ljava/lang/String;I)V"},
    {"sm_tm_error", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V"},
    {"dm_set_tm_clear_fast", "(I)I"},
    {"sm_tm_dbi_checker", "(I)I"},
    {"sm_tm_pset", "(ILjava/lang/String;)I"},
    {"dm_set_tm_protect_elements", "(I)I"},
    {"sm_tm_pop_model_event", "()I"},
    {"sm_tm_failure_message", "(ILjava/lang/String;Ljava/lang/String;)I"},
    {"dm_gen_change_select_where", "(Ljava/lang/String;Ljava/lang/String;I)I"},
    {"dm_exec_sql", "(ILjava/lang/String;)I"},
    {"dm_gen_get_tv_alias", "(Ljava/lang/String;)Ljava/lang/String;"},
    {"sm_tm_push_model_event", "(I)I"},
    {"sm_tm_clear_model_events", "()V"},
    {"dm_val_relative", "()V"},
    {"sm_tm_event_name", "(I)Ljava/lang/String;"},
    {"dm_gen_change_select_list", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I"},
    {"dm_gen_change_select_group_by", "(Ljava/lang/String;Ljava/lang/String;I)I"},
    {"sm_tm_synchronization", "(I)I"},
    {"sm_tm_iset", "(II)I"},
    {"sm_tm_command_emsgset", "(Ljava/lang/String;I)I"},
    {"sm_tm_clear_no_select", "(I)I"},
    {"dm_disable_styles", "()I"},
};

const MethodRow kDmTable[] = {
    {"dm_convert_empty", "(I)I"},
    {"dm_cursor_consistent", "(Ljava/lang/String;)I"},
    {"dm_get_connection_option", "(Ljava/lang/String;Ljava/lang/String;)I"},
    {"dm_get_driver_option", "(Ljava/lang/String;Ljava/lang/String;)I"},
    {"dm_dbms", "(Ljava/lang/String;)I"},
    {"dm_set_connection_option", "(Ljava/lang/String;Ljava/lang/String;I)I"},
    {"dm_blob_set_mlt", "(Ljava/lang/String;Ljava/lang/String;)I"},
    {"dm_is_connection", "(Ljava/lang/String;)I"},
    {"dm_cursor_connection", "(Ljava/lang/String;)Ljava/lang/String;"},
    {"dm_set_conn_pool_size", "(I)I"},
    {"dm_dbms_noexp", "(Ljava/lang/String;)I"},
    {"dm_set_driver_option", "(Ljava/lang/String;Ljava/lang/String;I)I"},
    {"dm_cursor_engine", "(Ljava/lang/String;)Ljava/lang/String;"},
    {"dm_set_max_fetches", "(I)I"},
    {"dm_set_onevent", "(Ljava/lang/String;)I"},
    {"dm_set_max_rows_per_fetch", "(I)I"},
    {"dm_is_engine", "(Ljava/lang/String;)I"},
    {"dm_is_cursor", "(Ljava/lang/String;)I"},
};

// N comes from the array itself, so adding a row changes the expected size with it.
template <size_t N>
void expect_table(const Registered& got, const MethodRow (&want)[N]) {
    // Keeps the loop from indexing past a shorter table. A fatal failure leaves just this helper,
    // so the caller still goes on to the other class.
    ASSERT_EQ(got.methods.size(), N);
    for (size_t k = 0; k < N; ++k) {
        SCOPED_TRACE(want[k].name);
        EXPECT_STREQ(got.methods[k].name, want[k].name);
        EXPECT_STREQ(got.methods[k].signature, want[k].signature);
        EXPECT_NE(got.methods[k].fnPtr, nullptr);
    }
}

TEST_F(JavaNatives, BothClassesRegisterTheirTables) {
    expect_table(state_.classes["com.ostrivans.jni.TMFunctions"], kTmTable);
    expect_table(state_.classes["com.ostrivans.jni.DMFunctions"], kDmTable);
    EXPECT_EQ(java_tm_natives_register(nullptr), -1);
}

using IntOfString = jint (*)(JNIEnv*, jobject, jstring);
using StringOfInt = jstring (*)(JNIEnv*, jobject, jint);
using IntOf3StringsInt = jint (*)(JNIEnv*, jobject, jstring, jstring, jstring, jint);
using VoidOfStringInt = void (*)(JNIEnv*, jobject, jstring, jint);

TEST_F(JavaNatives, TextsAreConvertedOutsideTheMonitor) {
    // The pointer is untyped, so nothing checks this cast; it follows the row
    // "(Ljava/lang/String;)I".
    auto is_engine = reinterpret_cast<IntOfString>(native("com.ostrivans.jni.DMFunctions", "dm_is_engine"));
    // Making the argument with java_string logs nothing, so the first entry is the native's own
    // conversion.
    EXPECT_EQ(is_engine(&env_, nullptr, java_string("no-such-engine")), 0);
    const std::vector<std::string> want = {"25 no-such-engine", "enter 101", "exit", "24 no-such-engine"};
    EXPECT_EQ(state_.log, want);
    // Several strings: made left to right, released after the monitor.
    state_.log.clear();
    auto from = reinterpret_cast<IntOf3StringsInt>(native("com.ostrivans.jni.TMFunctions", "dm_gen_change_select_from"));
    from(&env_, nullptr, java_string("a"), java_string("b"), java_string("c"), 0);
    const std::vector<std::string> want3 = {"25 a", "25 b", "25 c", "enter 101", "exit", "24 a", "24 b", "24 c"};
    EXPECT_EQ(state_.log, want3);
}

TEST_F(JavaNatives, TextResultsBecomeJavaStringsInsideTheMonitor) {
    auto event_name = reinterpret_cast<StringOfInt>(native("com.ostrivans.jni.TMFunctions", "sm_tm_event_name"));
    const char* direct = sm_tm_event_name(TM_SELECT);
    ASSERT_NE(direct, nullptr);
    // Copied so that the comparison does not depend on what the second call does to the returned
    // buffer.
    const std::string name = direct;
    jstring got = event_name(&env_, nullptr, TM_SELECT);
    EXPECT_EQ(text_of(got), name);
    // There is no string argument, hence no 25 or 24 entries; the result is made between enter and
    // exit.
    const std::vector<std::string> want = {"enter 101", "23 " + name, "exit"};
    EXPECT_EQ(state_.log, want);
    // An attribute without a transaction: the empty text goes to the bridge.
    state_.log.clear();
    auto pinquire = reinterpret_cast<StringOfInt>(native("com.ostrivans.jni.TMFunctions", "sm_tm_pinquire"));
    EXPECT_EQ(text_of(pinquire(&env_, nullptr, TM_TRAN_NAME)), "");
    const std::vector<std::string> want_empty = {"enter 101", "23 ", "exit"};
    EXPECT_EQ(state_.log, want_empty);
}

TEST_F(JavaNatives, ASecondRegistrationUsesTheSecondLock) {
    const JavaBridge again{bridge_callback, kLock2};
    // Registers one class directly with the other lock. The function is fetched after this call,
    // since the stored table has been replaced.
    ASSERT_EQ(java_dm_natives_register(&again), 0);
    auto is_cursor = reinterpret_cast<IntOfString>(native("com.ostrivans.jni.DMFunctions", "dm_is_cursor"));
    is_cursor(&env_, nullptr, java_string("c1"));
    // Entry 0 is the conversion "25 c1", so the monitor comes second. In the call with an int
    // argument below it is entry 0.
    EXPECT_EQ(state_.log[1], "enter 202");
    // The other class keeps its own lock.
    state_.log.clear();
    auto event_name = reinterpret_cast<StringOfInt>(native("com.ostrivans.jni.TMFunctions", "sm_tm_event_name"));
    event_name(&env_, nullptr, TM_SELECT);
    EXPECT_EQ(state_.log[0], "enter 101");
}

TEST_F(JavaNatives, ANativeWaitsForTheLockAfterConvertingItsTexts) {
    auto is_engine = reinterpret_cast<IntOfString>(native("com.ostrivans.jni.DMFunctions", "dm_is_engine"));
    std::mutex& lock = state_.locks[lock_of(kLock1)];
    lock.lock();   // another Java thread holds the lock object
    const jstring argument = java_string("held");
    // The lambda captures locals by reference, so the thread must be joined before the test
    // returns.
    std::thread caller([&] { is_engine(&env_, nullptr, argument); });
    // Wait until the caller has converted its text; it cannot go further.
    for (;;) {
        {
            // The guard's scope ends before the yield; holding log_mutex across the wait would
            // keep the caller from writing the entry this loop waits for.
            std::lock_guard<std::mutex> guard(state_.log_mutex);
            if (!state_.log.empty()) break;
        }
        std::this_thread::yield();
    }
    {
        std::lock_guard<std::mutex> guard(state_.log_mutex);
        // Must not be a fatal check: returning here would destroy a joinable thread, which ends
        // the process, and leave the mutex locked.
        EXPECT_EQ(state_.log, std::vector<std::string>{"25 held"});
    }
    lock.unlock();
    caller.join();
    const std::vector<std::string> want = {"25 held", "enter 101", "exit", "24 held"};
    EXPECT_EQ(state_.log, want);
}

}  // namespace
}  // namespace javanatives_test
