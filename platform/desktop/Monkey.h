#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"

namespace desktop {

/// When the game counts as stuck or leaking, in seconds of game time.
struct MonkeyLimits {
    /// The input switch off this long while the app is in the foreground: no touch is accepted.
    double inputOff = 10.0;
    /// The same scene this long: the monkey starts looking for the way out (mostly the back key).
    double sceneStay = 240.0;
    /// Looking for the way out this long with the scene unchanged: there is none.
    double escape = 60.0;
    /// A looping effect may play on this long after the scene that started it is gone.
    double loopGrace = 1.5;
};

/// Watches the game frame by frame and names the first fault it shows: input off for too long, a scene with
/// no way out, a looping effect that outlives its scene.
class MonkeyWatch {
public:
    struct Frame {
        double t = 0.0;
        const void* scene = nullptr;     ///< the game scene running (during a fade: the one it leads to)
        std::string sceneName;           ///< its name (read only when `scene` is new)
        std::vector<const void*> alive;  ///< every scene alive now: the running one, both sides of a fade
        bool input = true;               ///< the event dispatcher's switch
        bool background = false;
        std::vector<std::pair<unsigned, std::string>> loops;  ///< looping effects playing: id, file
    };

    explicit MonkeyWatch(MonkeyLimits limits = {}) : m_limits(limits) {}

    /// What the running game shows now, at game time `t` (`background`: the app is in the background).
    [[nodiscard]] Frame look(double t, bool background) const;

    /// Looks at one frame; returns the fault it shows, or an empty string.
    std::string observe(const Frame& frame);
    /// Whether `scene` differs from the scene seen last (its name is then needed).
    [[nodiscard]] bool isNewScene(const void* scene) const { return scene != m_lastScene; }
    /// Whether the scene has stayed so long that the monkey should look for its way out.
    [[nodiscard]] bool escaping() const { return m_escaping; }
    /// Every scene that ran, with how many times it started.
    [[nodiscard]] const std::map<std::string, int>& scenes() const { return m_scenes; }
    /// Forgets the running game (a relaunch); the scenes reached are kept.
    void relaunch();

private:
    struct Loop {
        std::uint64_t owner = 0;  ///< the scene that was running when it started
        std::string ownerName;
        double orphanSince = -1.0;
    };
    MonkeyLimits m_limits;
    std::map<const void*, std::uint64_t> m_alive;  ///< scenes alive at the last frame, with their run-wide ids
    std::uint64_t m_nextId = 1;
    const void* m_lastScene = nullptr;
    std::uint64_t m_sceneId = 0;
    std::string m_sceneName;
    double m_sceneSince = 0.0;
    double m_inputOffSince = -1.0;
    bool m_escaping = false;
    std::map<unsigned, Loop> m_loops;
    std::map<std::string, int> m_scenes;
};

struct MonkeyOptions {
    std::uint64_t events = 100000;
    std::uint32_t seed = 1;
    std::string dataDir;  ///< the store's folder, kept across the game's relaunches (required)
    engine::Size window{640.f, 1136.f};
    /// A folder of level pieces (levelN.part: scripts that play level N from the settled level screen). On a
    /// level screen just settled the monkey now and then plays the start of one, of any length, and goes on at
    /// random from there: so it gets deep into every level. Empty: none.
    std::string piecesDir;
    std::string traceFile;  ///< the engine trace of each launch (each launch starts the file anew); empty: none
    MonkeyLimits limits;
};

struct MonkeyReport {
    std::uint64_t events = 0;       ///< inputs delivered: touch phases, keys, app switches, host callbacks
    std::uint64_t pieceEvents = 0;  ///< of which from the starts of level pieces
    std::uint64_t frames = 0;
    double gameSeconds = 0.0;
    double wallSeconds = 0.0;
    int launches = 0;
    std::map<std::string, int> scenes;  ///< every game scene that ran, with how many times it started
    std::set<int> levelsFinished;       ///< the levels whose badge the game gave in any launch
    std::string fault;                  ///< empty when the run found nothing wrong
};

/// Plays the game with seeded random input: touches mostly on what the running scene shows, several fingers,
/// drags, flicks, holds, cancels, the back key, the app leaving and returning, and the host's callbacks at any
/// moment. The back key on the main screen quits the game, which is launched again on the same store; at each
/// quit and at the end the store is opened again and must hold what the game had. Stops at the first fault.
MonkeyReport runMonkey(const MonkeyOptions& options);

/// The report as the monkey prints it: events, time, speed, scenes reached, and the fault with its seed.
std::string formatReport(const MonkeyReport& report, const MonkeyOptions& options);

/// Opens the store in `folder` again and compares it with `expected` (the entries the game held); returns
/// what differs, or an empty string.
std::string checkStoreReopens(const std::string& folder,
                              const std::vector<std::pair<std::string, std::string>>& expected);

}  // namespace desktop
