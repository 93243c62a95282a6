// Test-only natives of org.studio.weddingsalon.jnitest.Probe: they read the state of the game library loaded
// in the same VM and start its operations. Called on the engine thread only, except the log capture.
#include <jni.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/NativeAdNetwork.h"
#include "bridge/NativeBridge.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/host/HostBridge.h"
#include "engine/host/Log.h"
#include "shell/AppDelegate.h"
#include "shell/GameGlobals.h"

namespace {

// Guards g_log, because the sink appends on whichever thread writes a log line while logText reads
// on the engine thread.
std::mutex g_logMutex;
std::string g_log;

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
