#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Json.h"
#include "SimulatedHost.h"
#include "engine/core/Geometry.h"

class AppDelegate;

namespace desktop {

struct Options {
    bool headless = false;
    engine::Size window{640.f, 1136.f};
    std::string dataDir;       ///< empty: the user's data directory
    std::string assetsDir;     ///< searched before the built-in placeholders
    std::string scriptFile;    ///< "-" for standard input
    std::uint32_t seed = 1;
    bool seedGiven = false;
    std::string logFile;       ///< empty: stderr
    std::string traceFile;     ///< empty: no trace file
    std::string recordFile;    ///< empty: no recording
    bool keepLogInMemory = false;  ///< tests read the log and trace back
    bool quietLog = false;         ///< no stderr log when no log file is set (tests)
};

/// One run of the game on the desktop: configures the engine, launches the game and drives it frame by frame.
/// Headless runs and scene tests use it directly; the window wraps it.
class Session {
public:
    explicit Session(Options options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static constexpr double kFrame = 1.0 / 60.0;

    void frame();
    void frames(int n);
    /// Advances whole frames covering `seconds` (rounded to the nearest frame).
    void wait(double seconds);

    void touchDown(const engine::Vec2& world);
    void touchMove(const engine::Vec2& world);
    void touchUp(const engine::Vec2& world);
    void tap(const engine::Vec2& world);
    void drag(const engine::Vec2& from, const engine::Vec2& to, double seconds = 0.5);
    void keyBack();
    void background();
    void foreground();
    [[nodiscard]] bool inBackground() const { return m_background; }

    /// The whole state as one JSON line (see the host's dump format).
    [[nodiscard]] std::string dump();
    [[nodiscard]] std::string dumpStore();

    /// Extra dump fields written by other parts of the host (ads, textures, ...).
    void addDumpSection(const std::string& name, std::function<void(Json&)> writer);

    [[nodiscard]] SimulatedHost& host() { return *m_host; }
    [[nodiscard]] const Options& options() const { return m_options; }
    [[nodiscard]] const std::vector<std::string>& logLines() const { return m_log; }
    [[nodiscard]] const std::vector<std::string>& traceLines() const { return m_trace; }
    /// Appends a line to the recording (a script line replaying an input).
    void record(const std::string& line);

    bool quitRequested = false;

private:
    void writeNodes(Json& json);
    void writeAds(Json& json);
    Options m_options;
    std::shared_ptr<SimulatedHost> m_host;
    std::unique_ptr<AppDelegate> m_app;
    std::ofstream m_logFile;
    std::ofstream m_traceFile;
    std::ofstream m_recordFile;
    std::vector<std::string> m_log;
    std::vector<std::string> m_trace;
    std::vector<std::pair<std::string, std::function<void(Json&)>>> m_sections;
    std::uint64_t m_framesSinceInput = 0;
    bool m_background = false;
    engine::Vec2 m_lastTouch;
};

/// The user's data directory for the store: engine::userDataFolder of "wedding-salon".
std::string defaultDataDir();

}  // namespace desktop
