#include "SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "engine/host/Log.h"

namespace desktop {

namespace {
constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 128;

// The error handler of the Linux sound library that SDL loads. Its default prints a run of lines on stderr when
// there is no sound device (before the game's log is open); SDL's own error, which the host prints in its one
// line, already says what failed, so these are dropped.
using SoundLibraryErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* format,
                                          ...);

void dropSoundLibraryError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                           const char* /*format*/, ...) {}

// Before SDL opens the device. The library stays loaded for the process, so the handler stays in place whenever
// SDL loads and unloads it.
void quietSoundLibrary() {
    static const bool done = [] {
        void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return true;  // no such library: nothing prints
        using SetHandler = int (*)(SoundLibraryErrorHandler);
        if (auto* set = reinterpret_cast<SetHandler>(::dlsym(library, "snd_lib_error_set_handler")))
            set(&dropSoundLibraryError);
        return true;
    }();
    (void)done;
}
}  // namespace

// The negated test sends NaN to 0 along with zero and negative volumes. With MIX_MAX_VOLUME at
// 128, 0.5 gives 64 and 3.0 is capped to 128.
int SdlAudio::mixerVolume(float v) {
    if (!(v > 0.f)) return 0;
    return static_cast<int>(std::lround(std::min(v, 1.f) * MIX_MAX_VOLUME));
}

std::unique_ptr<SdlAudio> SdlAudio::open(std::string& error) {
    quietSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    // Decoders load on demand; a missing one only makes its files silent.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio());
    audio->m_owner.assign(static_cast<std::size_t>(Mix_AllocateChannels(kInitialChannels)), 0u);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    return audio;
}

SdlAudio::~SdlAudio() {
    // Playback stops before the music and chunks are freed, and they are freed while the mixer is
    // still open.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (m_music) Mix_FreeMusic(m_music);
    for (auto& entry : m_chunks)
        if (entry.second) Mix_FreeChunk(entry.second);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::playMusic(const std::string& path, bool loop) {
    stopMusic();
    // Loading from a stream makes the mixer detect the format from the data rather than the file name.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    // The 1 makes the mixer close the stream itself, also when loading fails.
    m_music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
    if (!m_music) {
        engine::trace("asset-bad", path);
        return;
    }
    if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0) engine::trace("asset-bad", path);
}

void SdlAudio::stopMusic() {
    Mix_HaltMusic();
    if (m_music) Mix_FreeMusic(m_music);
    m_music = nullptr;
}

void SdlAudio::setMusicVolume(float v) {
    Mix_VolumeMusic(mixerVolume(v));
}

Mix_Chunk* SdlAudio::chunk(const std::string& path) {
    auto it = m_chunks.find(path);
    if (it != m_chunks.end()) return it->second;
    Mix_Chunk* loaded = Mix_LoadWAV(path.c_str());
    if (!loaded) engine::trace("asset-bad", path);
    m_chunks.emplace(path, loaded);
    return loaded;
}

// Takes the first idle channel. When all are busy it doubles the pool and returns the first new
// one: 16 busy channels become 32 and the answer is 16. At 128, or when the mixer adds none, it
// returns -1.
int SdlAudio::freeChannel() {
    for (std::size_t c = 0; c < m_owner.size(); ++c)
        if (!Mix_Playing(static_cast<int>(c))) return static_cast<int>(c);
    if (m_owner.size() >= static_cast<std::size_t>(kMaxChannels)) return -1;
    const int before = static_cast<int>(m_owner.size());
    const int now = Mix_AllocateChannels(std::min(before * 2, kMaxChannels));
    m_owner.resize(static_cast<std::size_t>(now), 0u);
    return now > before ? before : -1;
}

void SdlAudio::playEffect(unsigned id, const std::string& path, bool loop, float volume) {
    Mix_Chunk* sound = chunk(path);
    if (!sound) return;
    const int channel = freeChannel();
    if (channel < 0) {
        engine::log("audio: no free channel for %s", path.c_str());
        return;
    }
    Mix_Volume(channel, mixerVolume(volume));
    // The count here is of repeats after the first play, so 0 plays once; for music it is the
    // number of plays, hence the 1 there.
    if (Mix_PlayChannel(channel, sound, loop ? -1 : 0) < 0) {
        engine::trace("asset-bad", path);
        return;
    }
    // An idle channel can still be listed under an effect that ended by itself; its id is dropped
    // before the new one takes over.
    const unsigned previous = m_owner[static_cast<std::size_t>(channel)];
    if (previous != 0) m_channels.erase(previous);
    m_owner[static_cast<std::size_t>(channel)] = id;
    m_channels[id] = channel;
}

int SdlAudio::channelOf(unsigned id) const {
    auto it = m_channels.find(id);
    if (it == m_channels.end()) return -1;
    return m_owner[static_cast<std::size_t>(it->second)] == id ? it->second : -1;
}

void SdlAudio::stopEffect(unsigned id) {
    // The lookup needs the map entry, so it comes before the erase.
    const int channel = channelOf(id);
    m_channels.erase(id);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    m_owner[static_cast<std::size_t>(channel)] = 0;
}

void SdlAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
    m_channels.clear();
    std::fill(m_owner.begin(), m_owner.end(), 0u);
}

void SdlAudio::setEffectsVolume(float v) {
    Mix_Volume(-1, mixerVolume(v));
}

bool SdlAudio::isEffectPlaying(unsigned id) const {
    const int channel = channelOf(id);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace desktop
