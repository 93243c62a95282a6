#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// What actually makes the sound: SDL_mixer on the desktop, a recorder in headless runs and tests.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void setMusicVolume(float v) = 0;
    /// Starts an effect under the player's id.
    virtual void playEffect(unsigned id, const std::string& path, bool loop, float volume) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float v) = 0;
    /// Whether the effect with this id still sounds.
    [[nodiscard]] virtual bool isEffectPlaying(unsigned id) const = 0;
};

/// One background-music track and any number of effects, each with an unsigned id (never 0).
class SoundPlayer {
public:
    static SoundPlayer* getInstance();
    /// Shuts sound down and drops the instance (the next getInstance starts afresh).
    static void end();
    /// Replaces the backend (before any sound plays); null gives the recorder.
    static void setBackend(std::unique_ptr<AudioBackend> backend);

    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    [[nodiscard]] const std::string& getMusicFile() const { return m_musicFile; }
    [[nodiscard]] bool isMusicLooping() const { return m_musicLoop; }

    unsigned playEffect(const std::string& file, bool loop = false);
    void stopEffect(unsigned id);
    void stopAllEffects();

    void setBackgroundMusicVolume(float v);
    [[nodiscard]] float getBackgroundMusicVolume() const { return m_musicVolume; }
    void setEffectsVolume(float v);
    [[nodiscard]] float getEffectsVolume() const { return m_effectsVolume; }

    struct Effect {
        unsigned id;
        std::string file;
        bool loop;
    };
    /// Looping effects that are playing now.
    [[nodiscard]] std::vector<Effect> loopingEffects() const;

private:
    SoundPlayer();
    std::unique_ptr<AudioBackend> m_backend;
    std::string m_musicFile;
    bool m_musicLoop = false;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
    unsigned m_nextId = 1;
    std::map<unsigned, Effect> m_loops;
};

}  // namespace engine
