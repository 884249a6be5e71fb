// The Java bridge's record and operations, through which the native methods
// of the Java classes com.ostrivans.jni.DMFunctions (the database interface,
// dbi/java/dmnatives.cpp) and com.ostrivans.jni.TMFunctions (the transaction
// manager, tm/java/tmnatives.cpp) are registered.
//
// The Java bridge, outside this system, hands over its record: a callback of
// an operation and up to three arguments, and a lock object. Registration
// keeps both for the class and asks the bridge (operation 1002) to register
// the class's method table. Each native converts its String arguments to
// runtime texts through the bridge (operation 25), calls the runtime function
// of the same name inside MonitorEnter/MonitorExit on the lock object
// (converting a text result to a Java string there, operation 23), and then
// releases its texts (operation 24). The natives use nothing else of the JNI
// environment.
//
// Java threads call the natives; the lock object serialises them.
#pragma once

// The bridge's callback: (operation, up to three arguments) -> int.
using JavaBridgeCallback = int (*)(int operation, void* a, void* b, void* c);

// Bridge operations.
constexpr int JAVA_OP_TEXT_TO_STRING = 23;    // (jstring* out, JNIEnv*, const char* text)
constexpr int JAVA_OP_TEXT_RELEASE = 24;      // (char* text)
constexpr int JAVA_OP_STRING_TO_TEXT = 25;    // (char** out, JNIEnv*, jstring)
constexpr int JAVA_OP_REGISTER = 1002;        // (class name, JNINativeMethod table, count)

// The bridge record. The lock object is a JNI object reference.
struct JavaBridge {
    JavaBridgeCallback callback;
    void* lock;
};

// Keeps the bridge for com.ostrivans.jni.DMFunctions and registers its
// natives; the callback's result of operation 1002 (-1 for a null record or
// callback).
extern "C" int java_dm_natives_register(const JavaBridge* bridge);
