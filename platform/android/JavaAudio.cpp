#include "JavaAudio.h"

#include <iterator>

#include "JavaVm.h"
#include "engine/host/Log.h"

namespace android_host {

namespace {

struct MethodSpec {
    const char* name;
    const char* signature;
};

// clang-format off
// In the order of JavaAudio::Method.
constexpr MethodSpec kMethods[] = {
    {"playMusic",        "(Ljava/lang/String;Z)V"},
    {"stopMusic",        "()V"},
    {"setMusicVolume",   "(F)V"},
    {"playEffect",       "(Ljava/lang/String;ZF)I"},
    {"stopEffect",       "(I)V"},
    {"stopAllEffects",   "()V"},
    {"setEffectsVolume", "(F)V"},
    {"isEffectPlaying",  "(I)Z"},
};
// clang-format on

// A Java method that threw did not do its work.
bool threw(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

}  // namespace

JavaAudio::JavaAudio(JNIEnv* env, jclass soundClass, std::string assetFolder) : m_assetFolder(std::move(assetFolder)) {
    static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == MethodCount, "one entry per method");
    if (!env || !soundClass) return;
    m_class = static_cast<jclass>(env->NewGlobalRef(soundClass));
    for (int m = 0; m < MethodCount; ++m) {
        m_methods[m] = env->GetStaticMethodID(m_class, kMethods[m].name, kMethods[m].signature);
        if (m_methods[m]) continue;
        env->ExceptionClear();
        engine::trace("host", std::string(kMethods[m].name) + " " + kMethods[m].signature + " -> missing");
        engine::log("sound: the sound class has no static %s%s; that call is skipped", kMethods[m].name,
                    kMethods[m].signature);
    }
}

JavaAudio::~JavaAudio() {
    // The player may go at process exit: release the class only from a thread the VM already knows.
    JavaVM* vm = javaVM();
    void* env = nullptr;
    if (m_class && vm && vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK)
        static_cast<JNIEnv*>(env)->DeleteGlobalRef(m_class);
}

std::string JavaAudio::relativeTo(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return path;
    std::size_t start = folder.size();
    if (folder.back() != '/') {
        if (path[start] != '/') return path;
        ++start;
    }
    return path.substr(start);
}

JNIEnv* JavaAudio::envFor(Method m) const {
    if (!m_methods[m]) return nullptr;
    return currentEnv();
}

void JavaAudio::callVoid(Method m, const jvalue* args) const {
    JNIEnv* env = envFor(m);
    if (!env) return;
    env->CallStaticVoidMethodA(m_class, m_methods[m], args);
    threw(env);
}

jstring JavaAudio::javaPath(JNIEnv* env, const std::string& path) const {
    jstring s = env->NewStringUTF(relativeTo(m_assetFolder, path).c_str());
    if (!s) threw(env);
    return s;
}

void JavaAudio::playMusic(const std::string& path, bool loop) {
    JNIEnv* env = envFor(PlayMusic);
    if (!env) return;
    jstring jpath = javaPath(env, path);
    if (!jpath) return;
    jvalue args[2];
    args[0].l = jpath;
    args[1].z = loop ? JNI_TRUE : JNI_FALSE;
    env->CallStaticVoidMethodA(m_class, m_methods[PlayMusic], args);
    threw(env);
    env->DeleteLocalRef(jpath);
}

void JavaAudio::stopMusic() {
    callVoid(StopMusic, nullptr);
}

void JavaAudio::setMusicVolume(float v) {
    jvalue arg;
    arg.f = v;
    callVoid(SetMusicVolume, &arg);
}

void JavaAudio::playEffect(unsigned id, const std::string& path, bool loop, float volume) {
    JNIEnv* env = envFor(PlayEffect);
    if (!env) return;
    jstring jpath = javaPath(env, path);
    if (!jpath) return;
    jvalue args[3];
    args[0].l = jpath;
    args[1].z = loop ? JNI_TRUE : JNI_FALSE;
    args[2].f = volume;
    const jint javaId = env->CallStaticIntMethodA(m_class, m_methods[PlayEffect], args);
    const bool failed = threw(env);
    env->DeleteLocalRef(jpath);
    if (failed || javaId == 0) return;
    if (m_effects.size() >= kPruneAt) pruneFinished(env);
    m_effects[id] = Effect{javaId, loop};
}

void JavaAudio::pruneFinished(JNIEnv* env) {
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        bool playing = it->second.loop;
        if (m_methods[IsPlaying]) {
            jvalue arg;
            arg.i = it->second.javaId;
            const jboolean answer = env->CallStaticBooleanMethodA(m_class, m_methods[IsPlaying], &arg);
            playing = !threw(env) && answer == JNI_TRUE;
        }
        it = playing ? std::next(it) : m_effects.erase(it);
    }
}

void JavaAudio::stopEffect(unsigned id) {
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) return;
    jvalue arg;
    arg.i = it->second.javaId;
    m_effects.erase(it);
    callVoid(StopEffect, &arg);
}

void JavaAudio::stopAllEffects() {
    m_effects.clear();
    callVoid(StopAll, nullptr);
}

void JavaAudio::setEffectsVolume(float v) {
    jvalue arg;
    arg.f = v;
    callVoid(SetEffectsVolume, &arg);
}

bool JavaAudio::isEffectPlaying(unsigned id) const {
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) return false;
    JNIEnv* env = envFor(IsPlaying);
    if (!env) return false;
    jvalue arg;
    arg.i = it->second.javaId;
    const jboolean answer = env->CallStaticBooleanMethodA(m_class, m_methods[IsPlaying], &arg);
    return !threw(env) && answer == JNI_TRUE;
}

}  // namespace android_host
