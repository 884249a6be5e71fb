// The Java bridge of the natives' JVM test: it starts the runtime in the
// JVM's process over the scripted terminal, hands its record to the runtime
// through request 13 of the request hook and request 28 of the statement
// hook, and implements the callback operations: 1002 registers a class's
// natives, 25 makes a runtime text of a Java string and 24 releases it, 23
// makes a Java string of a runtime text. Runtime texts are in the
// application's code set, ISO-8859-1 here; a character it cannot hold
// becomes '?'. A null text becomes a null String.
#include <jni.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/wiring.h"
#include "dbi/engine.h"
#include "dbi/hook.h"
#include "dbi/java/javabridge.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "interaction/menudrv.h"
#include "interaction/menuinst.h"
#include "screens/itemref.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_menu.h"
#include "sm_screen.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "tm/tm.h"
#include "vdb/vdbsupport.h"

namespace {

JavaVM* g_vm = nullptr;

int bridge_callback(int operation, void* a, void* b, void* c) {
    switch (operation) {
        case JAVA_OP_REGISTER: {
            // a is the class name, b the table, c the count.
            std::string name = static_cast<const char*>(a);
            for (char& ch : name) if (ch == '.') ch = '/';
            JNIEnv* env = nullptr;
            if (g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK) return -1;
            jclass cls = env->FindClass(name.c_str());
            if (cls == nullptr) return -1;
            const jint rc = env->RegisterNatives(cls, static_cast<const JNINativeMethod*>(b),
                                                 static_cast<jint>(reinterpret_cast<intptr_t>(c)));
            return rc == 0 ? 0 : -1;
        }
        case JAVA_OP_STRING_TO_TEXT: {
            auto* env = static_cast<JNIEnv*>(b);
            auto s = static_cast<jstring>(c);
            char** out = static_cast<char**>(a);
            if (s == nullptr) {
                *out = nullptr;
                return 0;
            }
            const jsize n = env->GetStringLength(s);
            const jchar* chars = env->GetStringChars(s, nullptr);
            char* text = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
            for (jsize k = 0; k < n; ++k) text[k] = chars[k] < 256 ? static_cast<char>(chars[k]) : '?';
            text[n] = '\0';
            env->ReleaseStringChars(s, chars);
            *out = text;
            return 0;
        }
        case JAVA_OP_TEXT_RELEASE:
            std::free(a);
            return 0;
        case JAVA_OP_TEXT_TO_STRING: {
            auto* env = static_cast<JNIEnv*>(b);
            const auto* text = static_cast<const unsigned char*>(c);
            if (text == nullptr) {
                *static_cast<jstring*>(a) = nullptr;
                return 0;
            }
            std::vector<jchar> chars;
            for (const unsigned char* p = text; *p != '\0'; ++p) chars.push_back(*p);
            *static_cast<jstring*>(a) = env->NewString(chars.data(), static_cast<jsize>(chars.size()));
            return 0;
        }
        default: return -1;
    }
}

JavaBridge bridge_of(JNIEnv* env, jobject lock) { return JavaBridge{bridge_callback, env->NewGlobalRef(lock)}; }

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    g_vm = vm;
    return JNI_VERSION_1_8;
}

extern "C" JNIEXPORT void JNICALL Java_com_ostrivans_jnitest_Bridge_start(JNIEnv*, jclass) {
    ost_test::use_build_runtime_files();
    static ost_test::ScriptTerminal terminal;
    terminal.install();
    sm_mncrinit6();
    mnu_system_init();
    ost_wiring_install();
    sm_xinitcrt("");
    if (tm_request_hook == nullptr) tm_request_install(1);
    // A screen whose fields a SELECT fills, with table view "tv" over
    // table t (n, s) for the transaction manager, and the built-in engine.
    tm_vocabulary_register();
    static ost_test::StackedScreens stack;
    ost_test::ScreenBuilder b("javascr", 24, 80);
    b.field("n", 1, 1, 4).tm(DM_COLUMN, "n").tm(DM_INSELECT, "Y").tm(DM_INWHERE, "Y");
    b.field("s", 2, 1, 20).tm(DM_COLUMN, "s").tm(DM_INSELECT, "Y");
    b.table_view("tv", {1, 2}).tm(DM_TBLNAME, "t").tm(DM_PKEY, "n");
    stack.push(b.build());
    // The database interface as the runtime's start-up makes it.
    dm_dbi_init();
    dm_dbi_init_2();
    ost_engine_table();   // the engines' transaction models
    dm_init("vdb", vdb_support, 0, nullptr);
    dbi_engine_set_current(dbi_engine_find("vdb"));
}

// Makes an empty database of the built-in engine: 0 or an error.
extern "C" JNIEXPORT jint JNICALL Java_com_ostrivans_jnitest_Bridge_createDatabase(JNIEnv* env, jclass, jstring path) {
    const char* chars = env->GetStringUTFChars(path, nullptr);
    std::string create = std::string("CREATE DATABASE '") + chars + "'";
    env->ReleaseStringUTFChars(path, chars);
    if (const int rc = dm_dbms("DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"); rc != 0) return rc;
    dbi_engine_current()->arg = create.data();
    const int rc = dbi_support_call(DMOP_EXEC_IMMEDIATE);
    dm_dbms("CLOSE CONNECTION sys");
    return rc;
}

// Writes a field of the current screen.
extern "C" JNIEXPORT void JNICALL Java_com_ostrivans_jnitest_Bridge_putField(JNIEnv* env, jclass, jstring name,
                                                                            jstring value) {
    char* field = nullptr;
    char* text = nullptr;
    bridge_callback(JAVA_OP_STRING_TO_TEXT, &field, env, name);
    bridge_callback(JAVA_OP_STRING_TO_TEXT, &text, env, value);
    sm_n_putfield(field, text);
    std::free(field);
    std::free(text);
}

// The text of a field of the current screen, in the code set.
extern "C" JNIEXPORT jstring JNICALL Java_com_ostrivans_jnitest_Bridge_field(JNIEnv* env, jclass, jstring name) {
    char* text = nullptr;
    bridge_callback(JAVA_OP_STRING_TO_TEXT, &text, env, name);
    const char* value = sm_n_fptr(text);
    jstring out = nullptr;
    bridge_callback(JAVA_OP_TEXT_TO_STRING, &out, env, const_cast<char*>(value));
    std::free(text);
    return out;
}

extern "C" JNIEXPORT jint JNICALL Java_com_ostrivans_jnitest_Bridge_registerTm(JNIEnv* env, jclass, jobject lock) {
    JavaBridge bridge = bridge_of(env, lock);
    return tm_request_hook(13, 0, 0, 0, &bridge);
}

extern "C" JNIEXPORT jint JNICALL Java_com_ostrivans_jnitest_Bridge_registerDm(JNIEnv* env, jclass, jobject lock) {
    JavaBridge bridge = bridge_of(env, lock);
    return dbi_request_callback(DBI_REQ_JAVA_NATIVES, 0, &bridge);
}
