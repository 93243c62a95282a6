/*
 * Passes music and effect requests to a replaceable audio backend, resolving file names to full
 * paths on the way. The single player is made on first use, with the backend left by setBackend or
 * else a silent one. It keeps its own record of loops and volumes, so loopingEffects answers
 * without asking the backend. After end() the next getInstance() builds a new player with an empty
 * record.
 */
#include "engine/audio/SoundPlayer.h"

#include <algorithm>

#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"

namespace engine {

namespace {

// Keeps the state a real device would have, without making sound (headless runs and tests).
class RecordingBackend : public AudioBackend {
public:
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void setMusicVolume(float) override {}
    void playEffect(unsigned id, const std::string&, bool loop, float) override {
        // One-shot effects are not remembered, so isEffectPlaying is true only for loops that have
        // not been stopped.
        if (loop) m_loops.push_back(id);
    }
    void stopEffect(unsigned id) override {
        m_loops.erase(std::remove(m_loops.begin(), m_loops.end(), id), m_loops.end());
    }
    void stopAllEffects() override { m_loops.clear(); }
    void setEffectsVolume(float) override {}
    [[nodiscard]] bool isEffectPlaying(unsigned id) const override {
        for (unsigned l : m_loops)
            if (l == id) return true;
        return false;
    }

private:
    std::vector<unsigned> m_loops;
};

std::unique_ptr<SoundPlayer>& instance() {
    static std::unique_ptr<SoundPlayer> player;
    return player;
}
std::unique_ptr<AudioBackend>& nextBackend() {
    static std::unique_ptr<AudioBackend> backend;
    return backend;
}

}  // namespace

// Moving the waiting backend out leaves its slot empty, so a later player gets the silent backend
// unless setBackend is called again.
SoundPlayer::SoundPlayer()
    : m_backend(nextBackend() ? std::move(nextBackend()) : std::make_unique<RecordingBackend>()) {}

SoundPlayer* SoundPlayer::getInstance() {
    if (!instance()) instance().reset(new SoundPlayer());
    return instance().get();
}

void SoundPlayer::end() {
    if (instance()) {
        instance()->m_backend->stopAllEffects();
        instance()->m_backend->stopMusic();
    }
    instance().reset();
}

// With a live player the swap is immediate, and null selects the silent backend. Without one, the
// backend waits for the constructor.
void SoundPlayer::setBackend(std::unique_ptr<AudioBackend> backend) {
    if (instance()) {
        instance()->m_backend = backend ? std::move(backend) : std::make_unique<RecordingBackend>();
        return;
    }
    nextBackend() = std::move(backend);
}

void SoundPlayer::playBackgroundMusic(const std::string& file, bool loop) {
    m_musicFile = file;
    m_musicLoop = loop;
    trace("music play", file + " loop=" + (loop ? "1" : "0"));
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        trace("asset-missing", file);
        // The earlier track is stopped too, so a missing file gives silence and not the old music.
        m_backend->stopMusic();
        return;
    }
    m_backend->playMusic(path, loop);
}

void SoundPlayer::stopBackgroundMusic() {
    m_backend->stopMusic();
}

unsigned SoundPlayer::playEffect(const std::string& file, bool loop) {
    const unsigned id = m_nextId++;
    // When the unsigned counter wraps to 0 it goes on at 1, so a wrap does not hand out 0 as an
    // id.
    if (m_nextId == 0) m_nextId = 1;
    trace("sound play", file + " loop=" + (loop ? "1" : "0") + " id=" + std::to_string(id));
    // Recorded before the path lookup, so a loop whose file is missing is still listed until it is
    // stopped.
    if (loop) m_loops[id] = Effect{id, file, loop};
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        trace("asset-missing", file);
        return id;
    }
    m_backend->playEffect(id, path, loop, m_effectsVolume);
    return id;
}

void SoundPlayer::stopEffect(unsigned id) {
    trace("sound stop", std::to_string(id));
    m_loops.erase(id);
    m_backend->stopEffect(id);
}

void SoundPlayer::stopAllEffects() {
    trace("sound stop-all", "");
    m_loops.clear();
    m_backend->stopAllEffects();
}

void SoundPlayer::setBackgroundMusicVolume(float v) {
    m_musicVolume = v;
    trace("volume music", formatNumber(v));
    m_backend->setMusicVolume(v);
}

void SoundPlayer::setEffectsVolume(float v) {
    // Kept here as well because playEffect passes it along with each new effect.
    m_effectsVolume = v;
    trace("volume effects", formatNumber(v));
    m_backend->setEffectsVolume(v);
}

std::vector<SoundPlayer::Effect> SoundPlayer::loopingEffects() const {
    std::vector<Effect> out;
    for (const auto& [id, e] : m_loops) out.push_back(e);
    return out;
}

}  // namespace engine
