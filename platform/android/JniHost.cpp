/*
 * Calls static Java methods for the engine, chosen by class path, name and JNI signature.
 * callStatic parses the signature, gets the calling thread's environment, finds the class,
 * converts the arguments, makes the call that fits the result type and converts the result back.
 * Java exceptions are cleared on the way, because few JNI functions may be called while one is
 * pending. The class loader taken in the constructor is the second way to find a class.
 */
#include "JniHost.h"

#include <algorithm>

#include "JavaVm.h"
#include "shell/GameGlobals.h"

namespace android_host {

namespace {

enum class JType { Void, Boolean, Int, Float, String };

struct Signature {
    std::vector<JType> args;
    JType result = JType::Void;
};

// Reads one type at i and moves i past it only on success. Other types, such as arrays, long or
// other classes, are refused.
bool parseType(const std::string& s, std::size_t& i, JType& out) {
    static const std::string kString = "Ljava/lang/String;";
    if (i >= s.size()) return false;
    switch (s[i]) {
        case 'V':
            out = JType::Void;
            ++i;
            return true;
        case 'Z':
            out = JType::Boolean;
            ++i;
            return true;
        case 'I':
            out = JType::Int;
            ++i;
            return true;
        case 'F':
            out = JType::Float;
            ++i;
            return true;
        case 'L':
            if (s.compare(i, kString.size(), kString) != 0) return false;
            out = JType::String;
            i += kString.size();
            return true;
        default:
            return false;
    }
}

// "(ILjava/lang/String;)V" gives the arguments Int and String and the result Void. V as an
// argument, a missing bracket or text after the result type is refused.
bool parseSignature(const std::string& s, Signature& out) {
    if (s.empty() || s[0] != '(') return false;
    std::size_t i = 1;
    while (i < s.size() && s[i] != ')') {
        JType t;
        if (!parseType(s, i, t) || t == JType::Void) return false;
        out.args.push_back(t);
    }
    if (i >= s.size()) return false;
    ++i;
    return parseType(s, i, out.result) && i == s.size();
}

// Returns whether an exception was pending, so callers can use it as the failure test.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// The characters are copied before the release, which ends the pointer's validity. Null gives an
// empty string, so callers cannot tell the two apart.
std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// Local references made for the arguments of one call, released when it returns.
struct LocalRefs {
    JNIEnv* env;
    std::vector<jobject> refs;
    // A natively attached thread has no Java frame to return to, so references left behind would
    // pile up until it detaches.
    ~LocalRefs() {
        for (jobject r : refs) env->DeleteLocalRef(r);
    }
};

// The value must hold exactly the type in the signature: an int for F is refused, not converted.
// New strings are added to refs, which must outlive the Java call.
bool toJava(JNIEnv* env, JType type, const engine::HostValue& value, jvalue& out, LocalRefs& refs) {
    if (type == JType::Boolean && std::holds_alternative<bool>(value)) {
        out.z = std::get<bool>(value) ? JNI_TRUE : JNI_FALSE;
        return true;
    }
    if (type == JType::Int && std::holds_alternative<int>(value)) {
        out.i = std::get<int>(value);
        return true;
    }
    if (type == JType::Float && std::holds_alternative<float>(value)) {
        out.f = std::get<float>(value);
        return true;
    }
    if (type == JType::String && std::holds_alternative<std::string>(value)) {
        out.l = env->NewStringUTF(std::get<std::string>(value).c_str());
        if (!out.l) {
            clearException(env);
            return false;
        }
        refs.refs.push_back(out.l);
        return true;
    }
    return false;
}

}  // namespace

JniHost::JniHost(JNIEnv* env, jobject classLoader) {
    if (!env || !classLoader) return;
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    if (!loaderClass) {
        clearException(env);
        return;
    }
    m_loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    env->DeleteLocalRef(loaderClass);
    if (!m_loadClass) {
        clearException(env);
        return;
    }
    // Set last, so a non-null m_loader means m_loadClass is valid too. The global reference is
    // needed because a local one ends with the native call and belongs to one thread.
    m_loader = env->NewGlobalRef(classLoader);
}

JniHost::~JniHost() {
    if (!m_loader) return;
    // The environment is fetched anew because it belongs to a single thread, and destruction may
    // happen on another.
    if (JNIEnv* env = currentEnv()) env->DeleteGlobalRef(m_loader);
}

jclass JniHost::findClass(JNIEnv* env, const std::string& classPath) {
    if (jclass cls = env->FindClass(classPath.c_str())) return cls;
    clearException(env);
    // Threads attached from native code see only the system classes through FindClass.
    if (!m_loader) return nullptr;
    // loadClass expects dots where FindClass expects slashes: "java/lang/String" becomes
    // "java.lang.String".
    std::string dotted = classPath;
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    jstring name = env->NewStringUTF(dotted.c_str());
    if (!name) {
        clearException(env);
        return nullptr;
    }
    auto* cls = static_cast<jclass>(env->CallObjectMethod(m_loader, m_loadClass, name));
    env->DeleteLocalRef(name);
    if (clearException(env)) return nullptr;
    return cls;
}

std::optional<engine::HostValue> JniHost::callStatic(const std::string& classPath, const std::string& method,
                                                     const std::string& signature,
                                                     const std::vector<engine::HostValue>& args) {
    Signature sig;
    // The counts must match because the Java call reads as many values from argv as the signature
    // names.
    if (!parseSignature(signature, sig) || sig.args.size() != args.size()) return std::nullopt;
    JNIEnv* env = currentEnv();
    if (!env) return std::nullopt;

    jclass cls = findClass(env, classPath);
    if (!cls) return std::nullopt;
    // The class reference is held here as well, so every return below releases it.
    LocalRefs refs{env, {cls}};
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    if (!id) {
        clearException(env);
        return std::nullopt;
    }
    std::vector<jvalue> jargs(args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
        if (!toJava(env, sig.args[i], args[i], jargs[i], refs)) return std::nullopt;
    const jvalue* argv = jargs.empty() ? nullptr : jargs.data();

    // For V this stays default-constructed, so a completed call still differs from nullopt.
    engine::HostValue result;
    switch (sig.result) {
        case JType::Void:
            env->CallStaticVoidMethodA(cls, id, argv);
            break;
        case JType::Boolean:
            result = env->CallStaticBooleanMethodA(cls, id, argv) == JNI_TRUE;
            break;
        case JType::Int:
            result = static_cast<int>(env->CallStaticIntMethodA(cls, id, argv));
            break;
        case JType::Float:
            result = static_cast<float>(env->CallStaticFloatMethodA(cls, id, argv));
            break;
        case JType::String: {
            auto* s = static_cast<jstring>(env->CallStaticObjectMethodA(cls, id, argv));
            if (s) refs.refs.push_back(s);
            // Reading the string is not allowed while an exception is pending, so that is checked
            // first.
            if (!env->ExceptionCheck()) result = toString(env, s);
            break;
        }
    }
    // A Java method that threw did not do its work: the call counts as skipped.
    if (clearException(env)) return std::nullopt;
    return result;
}

// The result is dropped, so a failed call goes unreported.
void JniHost::openURL(const std::string& url) {
    callStatic(AppActivityPath, "openURL", "(Ljava/lang/String;)V", {engine::HostValue(url)});
}

}  // namespace android_host
