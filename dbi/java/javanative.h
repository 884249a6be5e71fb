// Tables of Java native methods over runtime functions, for the natives of
// the database interface (dbi/java/dmnatives.cpp) and of the transaction
// manager (tm/java/tmnatives.cpp); the bridge they go through is described in
// dbi/java/javabridge.h.
//
// java_native<&bridge, function, result>(name, signature) makes the
// JNINativeMethod of one runtime function: its int and const char*
// parameters come from jint and jstring arguments, and it answers a jint, a
// jstring or nothing as the result kind says. Strings become runtime texts
// before the lock object's monitor is entered and are released after it is
// left.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "dbi/java/javabridge.h"

// What a class keeps of the bridge that registered it.
struct JavaClassBridge {
    JavaBridgeCallback callback = nullptr;
    jobject lock = nullptr;
};

// Java result kinds.
enum class JavaResult { kInt, kVoid, kString };

namespace java_native_detail {

// A Java argument as the runtime function takes it: an int as it is, a
// String converted to a runtime text (released when the argument goes).
template <JavaClassBridge* B, typename C>
struct Arg;

template <JavaClassBridge* B>
struct Arg<B, int> {
    using Java = jint;
    Arg(JNIEnv*, jint v) : value(v) {}
    int get() const { return value; }
    int value;
};

template <JavaClassBridge* B>
struct Arg<B, const char*> {
    using Java = jstring;
    Arg(JNIEnv* env, jstring s) { B->callback(JAVA_OP_STRING_TO_TEXT, &text, env, s); }
    ~Arg() {
        if (text != nullptr) B->callback(JAVA_OP_TEXT_RELEASE, text, nullptr, nullptr);
    }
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
    Monitor(JNIEnv* env, jobject lock) : env_(env), lock_(lock) { env_->MonitorEnter(lock_); }
    ~Monitor() { env_->MonitorExit(lock_); }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

private:
    JNIEnv* env_;
    jobject lock_;
};

template <JavaClassBridge* B, auto F, JavaResult R>
struct Native;

template <JavaClassBridge* B, typename Ret, typename... A, Ret (*F)(A...), JavaResult R>
struct Native<B, F, R> {
    using JavaRet =
        std::conditional_t<R == JavaResult::kInt, jint, std::conditional_t<R == JavaResult::kVoid, void, jstring>>;

    static JavaRet call(JNIEnv* env, jobject, typename Arg<B, A>::Java... java) {
        // Texts are made left to right before the monitor is entered and
        // released after it is left (the tuple goes last).
        const std::tuple<Arg<B, A>...> args{Arg<B, A>(env, java)...};
        Monitor monitor(env, B->lock);
        if constexpr (R == JavaResult::kVoid) {
            std::apply([](const auto&... a) { F(a.get()...); }, args);
        } else if constexpr (R == JavaResult::kInt) {
            return std::apply([](const auto&... a) { return static_cast<jint>(F(a.get()...)); }, args);
        } else {
            const char* text = std::apply([](const auto&... a) { return static_cast<const char*>(F(a.get()...)); }, args);
            jstring out = nullptr;
            B->callback(JAVA_OP_TEXT_TO_STRING, &out, env, const_cast<char*>(text));
            return out;
        }
    }
};

}  // namespace java_native_detail

// The native method of the runtime function F under that name and signature.
template <JavaClassBridge* B, auto F, JavaResult R = JavaResult::kInt>
JNINativeMethod java_native(const char* name, const char* signature) {
    return JNINativeMethod{const_cast<char*>(name), const_cast<char*>(signature),
                           reinterpret_cast<void*>(&java_native_detail::Native<B, F, R>::call)};
}

// Keeps the bridge for the class and asks it to register the class's table:
// the callback's answer, or -1 for a null record or callback.
template <size_t N>
int java_natives_register(JavaClassBridge* keep, const JavaBridge* bridge, const char* class_name,
                          const JNINativeMethod (&table)[N]) {
    if (bridge == nullptr || bridge->callback == nullptr) return -1;
    keep->callback = bridge->callback;
    keep->lock = static_cast<jobject>(bridge->lock);
    return bridge->callback(JAVA_OP_REGISTER, const_cast<char*>(class_name), const_cast<JNINativeMethod*>(table),
                            reinterpret_cast<void*>(static_cast<intptr_t>(N)));
}

// Signatures several natives share.
constexpr const char* JAVA_SIG_I_I = "(I)I";
constexpr const char* JAVA_SIG_V_I = "()I";
constexpr const char* JAVA_SIG_S_I = "(Ljava/lang/String;)I";
constexpr const char* JAVA_SIG_IS_I = "(ILjava/lang/String;)I";
constexpr const char* JAVA_SIG_SI_I = "(Ljava/lang/String;I)I";
constexpr const char* JAVA_SIG_SS_I = "(Ljava/lang/String;Ljava/lang/String;)I";
constexpr const char* JAVA_SIG_SSI_I = "(Ljava/lang/String;Ljava/lang/String;I)I";
constexpr const char* JAVA_SIG_SSSI_I = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)I";
constexpr const char* JAVA_SIG_S_S = "(Ljava/lang/String;)Ljava/lang/String;";
