// Test-only natives of org.studio.weddingsalon.jnitest.Probe: they read the state of the game library loaded
// in the same VM and start its operations. Called on the engine thread only, except the log capture.
#include <jni.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceSurface.h"
#include "JavaAudio.h"
#include "bridge/NativeAdNetwork.h"
#include "bridge/NativeBridge.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/host/HostBridge.h"
#include "engine/host/Log.h"
#include "engine/render/Gles2Backend.h"
#include "engine/render/HeadlessGl.h"
#include "engine/render/Renderer.h"
#include "shell/AppDelegate.h"
#include "shell/GameGlobals.h"
#include "support/ImageCompare.h"

namespace {

// Guards g_log, because the sink appends on whichever thread writes a log line while logText reads
// on the engine thread.
std::mutex g_logMutex;
std::string g_log;

// Sound backends the test drives directly, by handle.
std::map<jlong, std::unique_ptr<android_host::JavaAudio>> g_audios;
jlong g_nextAudio = 1;

// The test's GL context: plays the app's surface on the thread that plays the GL thread.
std::unique_ptr<engine::HeadlessGl> g_gl;

android_host::JavaAudio& audioOf(jlong handle) {
    return *g_audios.at(handle);
}

// Copies the Java string, then releases the VM's buffer, so the result outlives the JNI call. A
// failed GetStringUTFChars gives an empty string. The jstring itself must not be null.
std::string toString(JNIEnv* env, jstring s) {
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out(chars ? chars : "");
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

}  // namespace

// Builds the symbol the VM looks up for a static native: PROBE(logText) becomes
// Java_org_studio_weddingsalon_jnitest_Probe_logText. Renaming a function here means renaming the
// Java method too, or the lookup fails on its first call.
#define PROBE(name) Java_org_studio_weddingsalon_jnitest_Probe_##name

extern "C" {

// Installed before the game library's own load hook runs, so its first line is captured too.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
    // Lines pile up for the life of the process, since nothing here empties g_log; a test sees all
    // lines since this library loaded.
    engine::setLogSink([](const std::string& line) {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log += line + "\n";
    });
    return JNI_VERSION_1_6;
}

JNIEXPORT jstring JNICALL PROBE(logText)(JNIEnv* env, jclass) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    // NewStringUTF makes its own copy, so the lock can end with the return.
    return env->NewStringUTF(g_log.c_str());
}

JNIEXPORT jint JNICALL PROBE(rewardState)(JNIEnv*, jclass) {
    return NativeAdNetwork::getInstance()->getRewardState();
}

JNIEXPORT jfloat JNICALL PROBE(storedFloat)(JNIEnv* env, jclass, jstring key) {
    return NativeBridge::GetUserDefaultFloat(toString(env, key));
}

JNIEXPORT void JNICALL PROBE(storeInt)(JNIEnv* env, jclass, jstring key, jint value) {
    NativeBridge::SetUserDefaultInt(toString(env, key), value);
}

JNIEXPORT void JNICALL PROBE(storeFloat)(JNIEnv* env, jclass, jstring key, jfloat value) {
    NativeBridge::SetUserDefaultFloat(toString(env, key), value);
}

JNIEXPORT void JNICALL PROBE(storeString)(JNIEnv* env, jclass, jstring key, jstring value) {
    NativeBridge::SetUserDefaultString(toString(env, key), toString(env, value));
}

// The second call is made for its effect alone: its result is dropped, and the manager is set up
// again before the next probe call.
JNIEXPORT void JNICALL PROBE(resetAdManager)(JNIEnv*, jclass) {
    NativeAdNetwork::destroyInstance();
    NativeAdNetwork::getInstance();
}

JNIEXPORT jfloat JNICALL PROBE(sceneScaleY)(JNIEnv*, jclass) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // -1 tells the Java side that no scene is running.
    return scene ? scene->getScaleY() : -1.f;
}

JNIEXPORT jfloat JNICALL PROBE(musicVolume)(JNIEnv*, jclass) {
    return engine::SoundPlayer::getInstance()->getBackgroundMusicVolume();
}

JNIEXPORT jfloat JNICALL PROBE(effectsVolume)(JNIEnv*, jclass) {
    return engine::SoundPlayer::getInstance()->getEffectsVolume();
}

JNIEXPORT void JNICALL PROBE(setMusicSwitch)(JNIEnv*, jclass, jboolean on) {
    // The setter takes a volume, so the switch becomes full or silent.
    AppDelegate::setMusicStatus(on ? 1.f : 0.f);
}

JNIEXPORT void JNICALL PROBE(setEffectsVolume)(JNIEnv*, jclass, jfloat volume) {
    engine::SoundPlayer::getInstance()->setEffectsVolume(volume);
}

JNIEXPORT jboolean JNICALL PROBE(bridgeExists)(JNIEnv*, jclass) {
    return NativeBridge::exists();
}

JNIEXPORT jboolean JNICALL PROBE(animating)(JNIEnv*, jclass) {
    return engine::Director::getInstance()->isAnimating();
}

JNIEXPORT void JNICALL PROBE(allLoadAd)(JNIEnv*, jclass) {
    NativeAdNetwork::getInstance()->AllLoadAd();
}

JNIEXPORT void JNICALL PROBE(allShowBannerAd)(JNIEnv*, jclass) {
    NativeAdNetwork::getInstance()->AllShowBannerAd();
}

JNIEXPORT void JNICALL PROBE(fullAdShow)(JNIEnv*, jclass) {
    NativeAdNetwork::getInstance()->FullAdShow();
}

JNIEXPORT void JNICALL PROBE(rewardAdShow)(JNIEnv*, jclass) {
    NativeAdNetwork::getInstance()->RewardAdShow();
}

JNIEXPORT jboolean JNICALL PROBE(isNetworkConnected)(JNIEnv*, jclass) {
    return NativeAdNetwork::getInstance()->Is_Network_Connected();
}

JNIEXPORT void JNICALL PROBE(exitGame)(JNIEnv*, jclass) {
    NativeBridge::ExitGame();
}

JNIEXPORT void JNICALL PROBE(openURL)(JNIEnv* env, jclass, jstring url) {
    engine::openURL(toString(env, url));
}

JNIEXPORT jstring JNICALL PROBE(sceneName)(JNIEnv* env, jclass) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return env->NewStringUTF(scene ? scene->sceneName().c_str() : "");
}

JNIEXPORT jstring JNICALL PROBE(glContextNew)(JNIEnv* env, jclass, jint width, jint height) {
    std::string error;
    g_gl = engine::HeadlessGl::create(error);
    if (g_gl) g_gl->bindFramebuffer(width, height);
    return env->NewStringUTF(g_gl ? "" : error.c_str());
}

JNIEXPORT void JNICALL PROBE(glContextDestroy)(JNIEnv*, jclass) {
    g_gl.reset();
}

JNIEXPORT jstring JNICALL PROBE(surfaceBackend)(JNIEnv* env, jclass) {
    const engine::DeviceRenderer* device = android_host::surfaceRenderer();
    return env->NewStringUTF(device ? device->backendName() : "");
}

JNIEXPORT jstring JNICALL PROBE(frameAgainstSoftware)(JNIEnv* env, jclass, jstring stem) {
    engine::DeviceRenderer* device = android_host::surfaceRenderer();
    const engine::Director* director = engine::Director::getInstance();
    if (!device || !director->getView()) return env->NewStringUTF("no surface renderer or no view");
    const engine::Image frame = device->readFramebuffer();
    engine::Renderer software;
    const engine::Image reference = software.renderFrame(director->getRunningScene(), *director->getView());
    const testing_support::ImageDifference difference = testing_support::compareImages(frame, reference);
    if (difference.within({})) return env->NewStringUTF("");
    const std::string folder = testing_support::writeFailingPair(toString(env, stem), frame, reference);
    return env->NewStringUTF((difference.describe() + " (written to " + folder + ")").c_str());
}

// A sound backend of its own over any class, driven call by call.
JNIEXPORT jlong JNICALL PROBE(audioOpen)(JNIEnv* env, jclass, jstring classPath, jstring folder) {
    jclass cls = env->FindClass(toString(env, classPath).c_str());
    if (!cls) return 0;
    const jlong handle = g_nextAudio++;
    g_audios[handle] = std::make_unique<android_host::JavaAudio>(env, cls, toString(env, folder));
    env->DeleteLocalRef(cls);
    return handle;
}

JNIEXPORT void JNICALL PROBE(audioClose)(JNIEnv*, jclass, jlong audio) {
    g_audios.erase(audio);
}

JNIEXPORT void JNICALL PROBE(audioPlayMusic)(JNIEnv* env, jclass, jlong audio, jstring path, jboolean loop) {
    audioOf(audio).playMusic(toString(env, path), loop);
}

JNIEXPORT void JNICALL PROBE(audioSetMusicVolume)(JNIEnv*, jclass, jlong audio, jfloat volume) {
    audioOf(audio).setMusicVolume(volume);
}

JNIEXPORT void JNICALL PROBE(audioPlayEffect)(JNIEnv* env, jclass, jlong audio, jint id, jstring path, jboolean loop,
                                              jfloat volume) {
    audioOf(audio).playEffect(static_cast<unsigned>(id), toString(env, path), loop, volume);
}

JNIEXPORT void JNICALL PROBE(audioStopEffect)(JNIEnv*, jclass, jlong audio, jint id) {
    audioOf(audio).stopEffect(static_cast<unsigned>(id));
}

JNIEXPORT void JNICALL PROBE(audioStopAll)(JNIEnv*, jclass, jlong audio) {
    audioOf(audio).stopAllEffects();
}

JNIEXPORT jboolean JNICALL PROBE(audioIsPlaying)(JNIEnv*, jclass, jlong audio, jint id) {
    return audioOf(audio).isEffectPlaying(static_cast<unsigned>(id));
}

// Makes the Java call from a plain std::thread, which the VM does not know until something
// attaches it. That exercises the host bridge off the engine thread.
JNIEXPORT jboolean JNICALL PROBE(networkCheckFromNativeThread)(JNIEnv*, jclass) {
    bool online = false;
    std::thread native([&online] {
        const auto result = engine::getHostBridge()->callStatic(AppActivityPath, "internetConnected", "()Z", {});
        // An empty result or a value of another type counts as offline. The get_if check comes
        // first because std::get would throw on a wrong type, and an exception leaving the thread
        // ends the process.
        online = result && std::get_if<bool>(&*result) && std::get<bool>(*result);
    });
    // Joining first keeps the captured local alive while the thread writes it and makes the value
    // visible here.
    native.join();
    return online;
}

}  // extern "C"
