#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/SoundPlayer.h"

struct _Mix_Music;  // NOLINT(bugprone-reserved-identifier): SDL_mixer names its type so
struct Mix_Chunk;

namespace desktop {

/// The sound player's backend for the windowed preview: one music stream and effects on mixer channels.
/// Files are decoded by content, so a placeholder holding WAV data under an .mp3 name plays as well.
class SdlAudio : public engine::AudioBackend {
public:
    /// Opens the audio device; null (with `error` set) where there is none.
    static std::unique_ptr<SdlAudio> open(std::string& error);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float v) override;
    void playEffect(unsigned id, const std::string& path, bool loop, float volume) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float v) override;
    [[nodiscard]] bool isEffectPlaying(unsigned id) const override;

    /// Mixer volume (0..128) for a player volume (0..1, clamped).
    [[nodiscard]] static int mixerVolume(float v);

private:
    SdlAudio() = default;
    Mix_Chunk* chunk(const std::string& path);
    int freeChannel();
    [[nodiscard]] int channelOf(unsigned id) const;

    _Mix_Music* m_music = nullptr;
    // Null entries remember files that did not decode, so that each is reported once.
    std::map<std::string, Mix_Chunk*> m_chunks;
    std::map<unsigned, int> m_channels;
    // The effect id each channel was last started for: a channel reused by a newer effect no longer
    // belongs to the older id.
    std::vector<unsigned> m_owner;
};

}  // namespace desktop
