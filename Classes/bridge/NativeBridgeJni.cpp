// Native callbacks of the app's main activity (see HostCallbacks for which work waits for the main thread).
#include <jni.h>

#include "JniNames.h"
#include "bridge/HostCallbacks.h"

extern "C" {

JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(soundOn)(JNIEnv*, jobject) {
    HostCallbacks::soundOn();
}

JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(soundOff)(JNIEnv*, jobject) {
    HostCallbacks::soundOff();
}

JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(shareComplate)(JNIEnv*, jobject) {
    HostCallbacks::shareComplate();
}

}  // extern "C"
