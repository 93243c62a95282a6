// Native callbacks of the app's ad activity. Each hands its work to the engine's main thread; applovinIdSet
// answers at once.
#include <jni.h>

#include <string>

#include "JniNames.h"
#include "bridge/HostCallbacks.h"

extern "C" {

JNIEXPORT void JNICALL WS_AD_ACTIVITY_JNI(bannerAdScaleGet)(JNIEnv*, jobject, jfloat heightPixels) {
    HostCallbacks::bannerAdScaleGet(heightPixels);
}

JNIEXPORT void JNICALL WS_AD_ACTIVITY_JNI(bannerAdScaleFaild)(JNIEnv*, jobject) {
    HostCallbacks::bannerAdScaleFaild();
}

JNIEXPORT void JNICALL WS_AD_ACTIVITY_JNI(bannerAdNotShow)(JNIEnv*, jobject) {
    HostCallbacks::bannerAdNotShow();
}

JNIEXPORT void JNICALL WS_AD_ACTIVITY_JNI(rewardAdShowDone)(JNIEnv*, jobject) {
    HostCallbacks::rewardAdShowDone();
}

JNIEXPORT void JNICALL WS_AD_ACTIVITY_JNI(rewardAdShowFailed)(JNIEnv*, jobject) {
    HostCallbacks::rewardAdShowFailed();
}

JNIEXPORT void JNICALL WS_AD_ACTIVITY_JNI(fulladCloseAnroid)(JNIEnv*, jobject) {
    HostCallbacks::fulladCloseAnroid();
}

JNIEXPORT jstring JNICALL WS_AD_ACTIVITY_JNI(applovinIdSet)(JNIEnv* env, jobject) {
    const std::string key = HostCallbacks::applovinIdSet();
    return env->NewStringUTF(key.c_str());
}

}  // extern "C"
