#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "Json.h"
#include "OutputFile.h"
#include "SimulatedHost.h"
#include "engine/core/Geometry.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Image.h"

class AppDelegate;

namespace engine {
class Scene;
class View;
}  // namespace engine

namespace desktop {

/// How the window hands frames to the display (see Presenter).
enum class PresentKind { Auto, Surface, Texture };

/// Which backend draws the frames: software (pixman), GLES2, or auto (GLES2 where a GPU serves GL; headless
/// runs take software, so that their shots are exact and repeatable).
enum class RendererKind { Auto, Software, Gles2 };

struct Options {
    bool headless = false;
    engine::Size window{640.f, 1136.f};
    std::string dataDir;     ///< empty: the user's data directory
    std::string assetsDir;   ///< searched before the built-in placeholders
    std::string scriptFile;  ///< "-" for standard input
    std::uint32_t seed = 1;
    bool seedGiven = false;
    std::string logFile;           ///< empty: a file in the data folder; "-": stderr
    std::string traceFile;         ///< empty: no trace file
    std::string recordFile;        ///< empty: no recording
    bool keepLogInMemory = false;  ///< tests read the log and trace back
    bool quietLog = false;         ///< no log file and no stderr log when no log file is set (tests)
    PresentKind present = PresentKind::Auto;
    RendererKind renderer = RendererKind::Auto;
    std::int64_t epoch = 0;  ///< the game's wall clock at launch; 0: a fixed day headless, now in a window
    bool parentalGate = build_settings::ParentalGate;  ///< a grown-up's check before links out and rewarded ads
    /// A headless run decodes a sprite's image when its pixels are first read (a shot); this decodes ahead, as a
    /// window does (tests of decoding ahead).
    bool decodeAhead = false;
};

/// One run of the game on the desktop: configures the engine, launches the game and drives it frame by frame.
/// Headless runs and scene tests use it directly; the window wraps it.
class Session {
public:
    explicit Session(Options options);
    /// Why the session could not start (an output file that cannot be written); empty when it runs.
    [[nodiscard]] const std::string& startError() const { return m_startError; }
    ~Session();
    /// Ends the run as the destructor does (the recording's last frames, the game and its store closed), then
    /// closes the output files: the message for the first of them that could not be written, or empty.
    std::string finish();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static constexpr double kFrame = 1.0 / 60.0;

    void frame();
    void frames(int n);
    /// Advances whole frames covering `seconds` (rounded to the nearest frame).
    void wait(double seconds);

    // Touches of finger 1, 2, ... While the app is in the background no input is delivered (nor recorded).
    void touchDown(const engine::Vec2& world, int finger = 1);
    void touchMove(const engine::Vec2& world, int finger = 1);
    void touchUp(const engine::Vec2& world, int finger = 1);
    void touchCancel(const engine::Vec2& world, int finger = 1);
    [[nodiscard]] bool fingerDown(int finger) const { return m_fingers.count(finger) != 0; }
    /// Where a finger that is down touches now.
    [[nodiscard]] engine::Vec2 fingerAt(int finger) const {
        const auto it = m_fingers.find(finger);
        return it == m_fingers.end() ? engine::Vec2() : it->second;
    }
    void tap(const engine::Vec2& world);
    void drag(const engine::Vec2& from, const engine::Vec2& to, double seconds = 0.5);
    /// Down at the first point, one move per frame along the line through all points at an even speed over
    /// `seconds`, up at the last point.
    void stroke(const std::vector<engine::Vec2>& points, double seconds);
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
    /// Where the game's log goes (a file path, or "-" for stderr); empty when it is kept nowhere.
    [[nodiscard]] const std::string& logPath() const { return m_logPath; }

    bool quitRequested = false;
    /// Draws the frame a `shot` writes where the host's own backend must draw it (the window's, whose
    /// canvases live in its GL context), valid until the host draws again; empty: the shot commands draw it
    /// themselves.
    std::function<const engine::Image&(const engine::Scene*, const engine::View&)> drawShot;
    /// Called around every frame step (benchmarks draw and time each frame there); empty by default.
    std::function<void()> beforeFrame;
    std::function<void()> afterFrame;

private:
    void sendTouch(engine::TouchPhase phase, const engine::Vec2& world, int finger, const char* verb);
    bool openOutputs();
    void writeNodes(Json& json);
    void writeAds(Json& json);
    Options m_options;
    std::shared_ptr<SimulatedHost> m_host;
    std::unique_ptr<AppDelegate> m_app;
    OutputFile m_logFile;
    OutputFile m_traceFile;
    OutputFile m_recordFile;
    bool m_finished = false;
    std::vector<std::string> m_log;
    std::vector<std::string> m_trace;
    std::vector<std::pair<std::string, std::function<void(Json&)>>> m_sections;
    std::uint64_t m_framesSinceInput = 0;
    bool m_background = false;
    std::map<int, engine::Vec2> m_fingers;
    const void* m_lastScene = nullptr;  ///< the running scene at the last frame (compared, never used)
    std::string m_startError;
    std::string m_logPath;
};

/// The finger's places, one a frame, of a stroke through `points` at an even speed in `steps` frames.
std::vector<engine::Vec2> strokeMoves(const std::vector<engine::Vec2>& points, int steps);
/// The frames of a stroke lasting `seconds` (at least one).
int strokeSteps(double seconds);

/// The user's data directory for the store: engine::userDataFolder of "wedding-salon".
std::string defaultDataDir();

}  // namespace desktop
