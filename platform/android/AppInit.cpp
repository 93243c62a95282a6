// Library load, the app-init hook and the glue the Java host calls: launch, frames, touches, keys, lifecycle.
#include <jni.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "DeviceSurface.h"
#include "JavaAudio.h"
#include "JavaVm.h"
#include "JniHost.h"
#include "JniNames.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/host/FileUtils.h"
#include "engine/host/HostBridge.h"
#include "engine/host/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/store/UserDefault.h"
#include "shell/AppDelegate.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

using engine::Director;

extern "C" JNIEXPORT void wedding_salon_app_init(JNIEnv* env);

namespace {

// The application object lives for the process; a plain pointer so that nothing is torn down at exit.
AppDelegate* g_app = nullptr;
bool g_launched = false;

std::string toString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

jobject classLoaderOf(JNIEnv* env, jclass cls) {
    jclass classClass = env->GetObjectClass(cls);
    jmethodID getLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    env->DeleteLocalRef(classClass);
    if (!getLoader) {
        env->ExceptionClear();
        return nullptr;
    }
    jobject loader = env->CallObjectMethod(cls, getLoader);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return loader;
}

// The time a frame advances the game: a step the host got wrong (negative, not a number) is no time, and after a
// stall the game goes on from where it stood rather than jumping ahead by more than a few frames.
double stepSeconds(jfloat dt) {
    constexpr double kLongestStep = 0.1;
    const double s = static_cast<double>(dt);
    if (!(s > 0.0)) return 0.0;
    return s < kLongestStep ? s : kLongestStep;
}

bool isReadableFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error) && access(path.c_str(), R_OK | X_OK) == 0;
}

// Images, fonts, particle files and sounds are read from the folder the Java side unpacked the app's assets to.
// Without one the game still runs: every file is missing, which each load reports and survives.
void useAssetFolder(const std::string& assets) {
    if (assets.empty()) {
        engine::log("nativeInit: no asset folder given: images, fonts and sounds will be missing");
        return;
    }
    if (!isReadableFolder(assets))
        engine::log(
            "nativeInit: the asset folder %s is missing or unreadable: images, fonts and sounds will be "
            "missing",
            assets.c_str());
    engine::FileUtils::getInstance()->setSearchPaths({assets});
}

// The settings store lives in the data folder; where it cannot, the store keeps the settings in memory.
void useDataFolder(const std::string& data) {
    if (data.empty()) engine::log("nativeInit: no data folder given: settings are kept in memory for this run");
    engine::UserDefault::setDataFolder(data);
    if (!data.empty() && engine::UserDefault::getInstance()->isInMemory())
        engine::log(
            "nativeInit: the data folder %s cannot hold the settings store: settings are kept in memory "
            "for this run",
            data.c_str());
}

// Sound goes through the app's sound class; without it the game runs silent.
void useJavaSound(JNIEnv* env, android_host::JniHost& host, const std::string& assets) {
    jclass soundClass = host.findClass(env, WS_SOUND_CLASS);
    if (!soundClass) {
        engine::log("nativeInit: no sound class %s: the game plays without sound", WS_SOUND_CLASS);
        return;
    }
    engine::SoundPlayer::setBackend(std::make_unique<android_host::JavaAudio>(env, soundClass, assets));
    env->DeleteLocalRef(soundClass);
}

void resize(jint width, jint height) {
    if (width <= 0 || height <= 0) {
        engine::log("nativeSurfaceChanged: a surface of %d x %d pixels is no window: ignored", static_cast<int>(width),
                    static_cast<int>(height));
        return;
    }
    // Before the launch there is no view yet: nativeInit brings the size.
    if (engine::View* view = Director::getInstance()->getView())
        view->setFrameSize(engine::Size(static_cast<float>(width), static_cast<float>(height)));
}

void launch(JNIEnv* env, jclass cls, jint width, jint height, jstring dataDir, jstring assetsDir) {
    const engine::Size window(static_cast<float>(width), static_cast<float>(height));
    // Screen fitting divides by both sides: a size that is no window is refused until a real one comes.
    if (width <= 0 || height <= 0) {
        engine::log("nativeInit: a window of %d x %d pixels is no window: ignored", static_cast<int>(width),
                    static_cast<int>(height));
        return;
    }
    if (g_launched) {
        resize(width, height);
        return;
    }
    if (!g_app) wedding_salon_app_init(env);
    engine::View::setHostFrameSize(window);
    const std::string assets = toString(env, assetsDir);
    useAssetFolder(assets);
    useDataFolder(toString(env, dataDir));
    jobject loader = classLoaderOf(env, cls);
    auto host = std::make_shared<android_host::JniHost>(env, loader);
    if (loader) env->DeleteLocalRef(loader);
    engine::setHostBridge(host);
    useJavaSound(env, *host, assets);
    g_app->initGLContextAttrs();
    g_launched = g_app->applicationDidFinishLaunching();
}

}  // namespace

/// The app-init hook: creates the application object, destroying one created earlier.
extern "C" JNIEXPORT void wedding_salon_app_init(JNIEnv* /*env*/) {
    engine::log("wedding_salon_app_init: creating the application");
    delete g_app;
    g_app = new AppDelegate();
    g_launched = false;
}

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    android_host::setJavaVM(vm);
#ifdef __ANDROID__
    engine::setLogSink(
        [](const std::string& line) { __android_log_write(ANDROID_LOG_DEBUG, "wedding_salon", line.c_str()); });
#endif
    // Created here, before any Java thread can hand work to it.
    Director::getInstance();
    wedding_salon_app_init(android_host::currentEnv());
    return JNI_VERSION_1_6;
}

extern "C" {

// The engine thread: init and step are called on it; every other entry point may come from any thread.
JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(nativeInit)(JNIEnv* env, jclass cls, jint width, jint height,
                                                        jstring dataDir, jstring assetsDir) {
    // Under the frame lock, like a step: pause, resume and the sound switches may come from another thread.
    Director::getInstance()->runNow([&] { launch(env, cls, width, height, dataDir, assetsDir); });
}

JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(nativeSurfaceCreated)(JNIEnv*, jclass) {
    Director::getInstance()->runNow(android_host::surfaceCreated);
}

JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(nativeSurfaceChanged)(JNIEnv*, jclass, jint width, jint height) {
    Director::getInstance()->runNow([width, height] { resize(width, height); });
}

// One frame: the game advances, then the running scene is drawn into the surface's framebuffer, both under the
// frame lock so that a pause from another thread lands between frames.
JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(nativeStep)(JNIEnv*, jclass, jfloat dt) {
    if (!g_launched) return;
    Director::getInstance()->runNow([dt] {
        Director::getInstance()->step(stepSeconds(dt));
        android_host::drawFrame();
    });
}

JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(nativeTouch)(JNIEnv*, jclass, jint phase, jint id, jfloat x, jfloat y) {
    if (phase < 0 || phase > static_cast<jint>(engine::TouchPhase::Cancelled)) return;
    Director::getInstance()->runOnMainThread([phase, id, x, y] {
        engine::EventDispatcher::getInstance()->touch(static_cast<engine::TouchPhase>(phase), id, engine::Vec2(x, y));
    });
}

JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(nativeKeyBack)(JNIEnv*, jclass) {
    Director::getInstance()->runOnMainThread(
        [] { engine::EventDispatcher::getInstance()->key(engine::KeyCode::Back); });
}

// Pause and resume take effect before they return: a host stops stepping while paused, and the music must not
// play on behind it. They run under the frame lock on the caller's thread; the two hooks touch only the frame
// loop and the sound player, never a node.
JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(nativePause)(JNIEnv*, jclass) {
    Director::getInstance()->runNow([] {
        if (g_app && g_launched) g_app->applicationDidEnterBackground();
    });
}

JNIEXPORT void JNICALL WS_MAIN_ACTIVITY_JNI(nativeResume)(JNIEnv*, jclass) {
    Director::getInstance()->runNow([] {
        if (g_app && g_launched) g_app->applicationWillEnterForeground();
    });
}

}  // extern "C"
