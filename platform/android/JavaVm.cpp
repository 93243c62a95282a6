#include "JavaVm.h"

#include <atomic>

namespace android_host {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};

// Detaches a thread this library attached when the thread ends; the VM refuses to exit with it attached.
struct AttachedThread {
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};

}  // namespace

void setJavaVM(JavaVM* vm) {
    g_vm = vm;
}

JavaVM* javaVM() {
    return g_vm;
}

JNIEnv* currentEnv() {
    JavaVM* vm = g_vm;
    if (!vm) return nullptr;
    void* env = nullptr;
    const jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_OK) return static_cast<JNIEnv*>(env);
    if (status != JNI_EDETACHED) return nullptr;
    thread_local AttachedThread attached;
    JNIEnv* attachedEnv = nullptr;
#ifdef __ANDROID__
    if (vm->AttachCurrentThread(&attachedEnv, nullptr) != JNI_OK) return nullptr;
#else
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attachedEnv), nullptr) != JNI_OK) return nullptr;
#endif
    attached.vm = vm;
    return attachedEnv;
}

}  // namespace android_host
