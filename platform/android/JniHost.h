#pragma once

#include <jni.h>

#include "engine/host/HostBridge.h"

namespace android_host {

/// The engine's host calls made through JNI: static methods looked up by class path, name and signature.
/// Arguments and results of the types Z, I, F and Ljava/lang/String; are converted; V gives no value. A
/// method that is missing, has another signature or throws is skipped (nullopt).
class JniHost : public engine::HostBridge {
public:
    /// `classLoader` (may be null) loads the app's classes on threads where FindClass cannot see them.
    JniHost(JNIEnv* env, jobject classLoader);
    ~JniHost() override;
    JniHost(const JniHost&) = delete;
    JniHost& operator=(const JniHost&) = delete;

    std::optional<engine::HostValue> callStatic(const std::string& classPath, const std::string& method,
                                                const std::string& signature,
                                                const std::vector<engine::HostValue>& args) override;
    /// Calls the main activity's static "openURL" "(Ljava/lang/String;)V".
    void openURL(const std::string& url) override;

    /// A local reference to the app's class at `classPath` (slashes), or null (the exception cleared).
    [[nodiscard]] jclass findClass(JNIEnv* env, const std::string& classPath);

private:
    jobject m_loader = nullptr;
    jmethodID m_loadClass = nullptr;
};

}  // namespace android_host
