// The native methods of com.ostrivans.jni.TMFunctions: the transaction
// manager's functions, and the database interface's SQL-generation functions
// that its models call, for Java code in the runtime's process. The bridge
// they go through is described in dbi/java/javabridge.h.
#pragma once

#include "dbi/java/javabridge.h"

// Keeps the bridge for the class and registers its natives; the callback's
// result of operation 1002 (-1 for a null record or callback).
extern "C" int java_tm_natives_register(const JavaBridge* bridge);
