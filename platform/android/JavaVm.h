#pragma once

#include <jni.h>

namespace android_host {

/// The Java VM the library was loaded into (captured at load).
void setJavaVM(JavaVM* vm);
[[nodiscard]] JavaVM* javaVM();

/// The calling thread's JNI environment. A thread the VM does not know is attached, and detached again when
/// it ends. Null when no VM was captured or attaching failed.
[[nodiscard]] JNIEnv* currentEnv();

}  // namespace android_host
