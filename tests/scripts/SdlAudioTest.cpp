#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "SdlAudio.h"
#include "engine/host/Log.h"

namespace fs = std::filesystem;
using desktop::SdlAudio;

namespace {

// WAV numbers are little-endian, so the low byte goes out first whatever the host's byte order:
// 22050 (0x5622) becomes 22 56 00 00.
void put32(std::ofstream& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xff));
}
void put16(std::ofstream& out, std::uint16_t v) {
    out.put(static_cast<char>(v & 0xff));
    out.put(static_cast<char>(v >> 8));
}

// A mono 16-bit tone as a WAV file.
void writeTone(const fs::path& path, double seconds) {
    constexpr std::uint32_t rate = 22050;
    // The fraction is dropped: 0.05 s gives 1102 samples, hence 2204 bytes of data.
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte head: 36 more header bytes plus the samples, 2240
    // for the 0.05 s tone.
    put32(out, 36 + samples * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, rate);
    // Bytes per second must agree with the rate and the 2-byte mono frame written next.
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.1))));
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment; the dummy one is only
        // the default.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The process id keeps test processes running side by side out of each other's files.
        m_dir = fs::temp_directory_path() / ("ws-audio-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        writeTone(m_dir / "short.wav", 0.05);
        writeTone(m_dir / "long.wav", 2.0);
        // Placeholder sounds may hold WAV data under an .mp3 name.
        writeTone(m_dir / "tone.mp3", 2.0);
        std::ofstream(m_dir / "garbage.mp3") << "this is not a sound file at all";
        // Set before the device opens, so lines traced while opening are collected too.
        engine::setTraceSink([this](const std::string& line) { m_trace.push_back(line); });
        std::string error;
        m_audio = SdlAudio::open(error);
        if (!m_audio) GTEST_SKIP() << error;
    }

    void TearDown() override {
        // The device closes while its files and the trace sink still exist. After a skipped SetUp
        // the pointer is null and this does nothing.
        m_audio.reset();
        // The sink captures this fixture, so it must not outlive it.
        engine::setTraceSink(nullptr);
        fs::remove_all(m_dir);
    }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    int badLines(const std::string& file) const {
        int n = 0;
        for (const auto& line : m_trace)
            if (line.find("asset-bad") != std::string::npos && line.find(file) != std::string::npos) ++n;
        return n;
    }

    // Waits for a one-shot effect to run out on the dummy device, which plays in real time. The bound (a minute)
    // only stops a test that would hang: the wait ends as soon as the effect does, however loaded the machine.
    bool waitUntilSilent(unsigned id) const {
        for (int i = 0; i < 6000 && m_audio->isEffectPlaying(id); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !m_audio->isEffectPlaying(id);
    }

    fs::path m_dir;
    std::vector<std::string> m_trace;
    std::unique_ptr<SdlAudio> m_audio;
};

// A machine without a sound device: opening fails with SDL's error for the host's one line, and the sound
// library prints nothing of its own on stderr.
TEST(SdlAudioNoDevice, OpeningFailsWithoutTheSoundLibrarysLinesOnStderr) {
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("AUDIODEV", "ws-no-such-device", 1);
        std::string error;
        const bool opened = SdlAudio::open(error) != nullptr;
        ::_exit(opened ? 3 : error.rfind("no audio device: ", 0) == 0 ? 0 : 4);
    }
    ::close(err[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "a device by that name exists";
    if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "SDL has no ALSA driver here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(printed, "");
}

// The range 0 to 1 scales to 0 to 128 and fractions end up lower: 0.15 * 128 = 19.2 gives 19.
// Values outside are clamped, and NaN must give silence.
TEST(SdlAudioVolume, PlayerVolumeMapsOntoTheMixerRange) {
    const struct {
        float player;
        int mixer;
    } cases[] = {{0.f, 0},    {1.f, 128}, {0.5f, 64}, {0.15f, 19},
                 {0.001f, 0}, {-1.f, 0},  {2.f, 128}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(SdlAudio::mixerVolume(c.player), c.mixer) << c.player;
}

TEST_F(SdlAudioTest, StopsALoopingEffectByItsIdAndLeavesTheOthers) {
    m_audio->playEffect(1, path("long.wav"), true, 1.f);
    m_audio->playEffect(2, path("long.wav"), true, 1.f);
    EXPECT_TRUE(m_audio->isEffectPlaying(1));
    EXPECT_TRUE(m_audio->isEffectPlaying(2));
    m_audio->stopEffect(1);
    EXPECT_FALSE(m_audio->isEffectPlaying(1));
    EXPECT_TRUE(m_audio->isEffectPlaying(2));
    m_audio->stopAllEffects();
    EXPECT_FALSE(m_audio->isEffectPlaying(2));
    // An id that was never played counts as not playing.
    EXPECT_FALSE(m_audio->isEffectPlaying(99));
}

TEST_F(SdlAudioTest, AStaleIdDoesNotStopTheEffectThatReusedItsChannel) {
    m_audio->playEffect(1, path("short.wav"), false, 1.f);
    ASSERT_TRUE(waitUntilSilent(1));
    // Effect 2 now gets the channel effect 1 had.
    m_audio->playEffect(2, path("long.wav"), true, 1.f);
    EXPECT_FALSE(m_audio->isEffectPlaying(1));
    // Id 1 has run out, so this stop must not reach the channel now playing effect 2.
    m_audio->stopEffect(1);
    EXPECT_TRUE(m_audio->isEffectPlaying(2));
}

TEST_F(SdlAudioTest, MoreEffectsThanChannelsAllPlay) {
    constexpr unsigned kCount = 40;
    // Looping keeps the early effects from running out before the last ones are checked.
    for (unsigned id = 1; id <= kCount; ++id) m_audio->playEffect(id, path("long.wav"), true, 0.2f);
    for (unsigned id = 1; id <= kCount; ++id) EXPECT_TRUE(m_audio->isEffectPlaying(id)) << id;
    m_audio->stopEffect(17);
    EXPECT_FALSE(m_audio->isEffectPlaying(17));
    // The neighbours of 17 show that the stop hit exactly one effect.
    EXPECT_TRUE(m_audio->isEffectPlaying(16));
    EXPECT_TRUE(m_audio->isEffectPlaying(18));
}

TEST_F(SdlAudioTest, DecodesByContentWhateverTheName) {
    m_audio->playEffect(1, path("tone.mp3"), true, 1.f);
    EXPECT_TRUE(m_audio->isEffectPlaying(1));
    m_audio->playMusic(path("tone.mp3"), true);
    EXPECT_EQ(badLines("tone.mp3"), 0);
}

TEST_F(SdlAudioTest, BadOrMissingFilesAreSilentWithOneTraceLine) {
    m_audio->playEffect(1, path("garbage.mp3"), false, 1.f);
    m_audio->playEffect(2, path("garbage.mp3"), true, 1.f);
    m_audio->playEffect(3, path("absent.wav"), false, 1.f);
    EXPECT_FALSE(m_audio->isEffectPlaying(1));
    EXPECT_FALSE(m_audio->isEffectPlaying(2));
    EXPECT_FALSE(m_audio->isEffectPlaying(3));
    // Effects 1 and 2 share the file, yet it is reported once.
    EXPECT_EQ(badLines("garbage.mp3"), 1);
    EXPECT_EQ(badLines("absent.wav"), 1);
    // Stopping an effect that never started must do no harm.
    m_audio->stopEffect(2);

    m_audio->playMusic(path("garbage.mp3"), true);
    // Music reports the bad file on its own, so the count rises from 1 to 2.
    EXPECT_EQ(badLines("garbage.mp3"), 2);
    m_audio->stopMusic();
    // A good file must still play after all the failures.
    m_audio->playEffect(4, path("long.wav"), true, 1.f);
    EXPECT_TRUE(m_audio->isEffectPlaying(4));
}

}  // namespace
