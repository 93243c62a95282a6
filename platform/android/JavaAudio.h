#pragma once

#include <jni.h>

#include <map>
#include <string>

#include "engine/audio/SoundPlayer.h"

namespace android_host {

/// The sound player's backend on a device: every call goes to a static method of the app's sound class
/// (a build setting, WS_SOUND_CLASS), which plays through the platform's own players:
///
///     static void    playMusic(String path, boolean loop)
///     static void    stopMusic()
///     static void    setMusicVolume(float volume)
///     static int     playEffect(String path, boolean loop, float volume)   // the Java side's id, 0 = not started
///     static void    stopEffect(int javaId)
///     static void    stopAllEffects()
///     static void    setEffectsVolume(float volume)
///     static boolean isEffectPlaying(int javaId)
///
/// Paths are relative to the asset folder ("MS_Sound.mp3", "sub/x.mp3"). The methods are called directly on
/// whichever thread drives the sound player (the GL thread, or the thread of a pause or resume, always under
/// the engine's frame lock): they must return promptly and never wait for the GL thread. A method the class
/// lacks is skipped: one `host <method> <signature> -> missing` trace line and one log line when the backend
/// is made, nothing after. A method that throws counts as not done (the exception is cleared).
class JavaAudio : public engine::AudioBackend {
public:
    /// `soundClass` is a local or global reference to the sound class (a global one is kept); `assetFolder` is
    /// the folder the paths the player hands over are made relative to.
    JavaAudio(JNIEnv* env, jclass soundClass, std::string assetFolder);
    ~JavaAudio() override;
    JavaAudio(const JavaAudio&) = delete;
    JavaAudio& operator=(const JavaAudio&) = delete;

    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float v) override;
    void playEffect(unsigned id, const std::string& path, bool loop, float volume) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float v) override;
    [[nodiscard]] bool isEffectPlaying(unsigned id) const override;

    /// `path` relative to `folder` when it lies inside it, else unchanged.
    [[nodiscard]] static std::string relativeTo(const std::string& folder, const std::string& path);

private:
    enum Method {
        PlayMusic,
        StopMusic,
        SetMusicVolume,
        PlayEffect,
        StopEffect,
        StopAll,
        SetEffectsVolume,
        IsPlaying,
        MethodCount
    };

    // The calling thread's env when the method exists; null (and nothing is called) otherwise.
    [[nodiscard]] JNIEnv* envFor(Method m) const;
    void callVoid(Method m, const jvalue* args) const;
    [[nodiscard]] jstring javaPath(JNIEnv* env, const std::string& path) const;

    // Drops the one-shot effects that have ended (all of them when the class cannot tell), so that the ids
    // of effects that play out are not kept for ever.
    void pruneFinished(JNIEnv* env);

    struct Effect {
        jint javaId;
        bool loop;
    };
    static constexpr std::size_t kPruneAt = 64;

    jclass m_class = nullptr;
    jmethodID m_methods[MethodCount] = {};
    std::string m_assetFolder;
    // Player id -> the Java side's id of the effects started and not stopped.
    std::map<unsigned, Effect> m_effects;
};

}  // namespace android_host
