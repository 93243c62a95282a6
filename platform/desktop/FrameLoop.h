#pragma once

#include <functional>

namespace desktop {

/// Paces the window's loop against the wall clock: the game advances in fixed 1/60 s steps, as many per loop
/// as the wall time since the last one asks for, and the frame is drawn once per loop. At most `maxSteps` run
/// in one loop: after a stall the backlog past that is dropped rather than replayed at full speed.
class FrameLoop {
public:
    using WallClock = std::function<double()>;  ///< seconds, from any start

    struct Hooks {
        std::function<bool()> beforeSteps;  ///< input; false ends the loop
        std::function<bool()> step;         ///< one fixed step; false ends the loop
        std::function<void()> draw;         ///< once per loop that stepped
        std::function<void(double)> sleep;  ///< waits that many seconds
    };

    explicit FrameLoop(WallClock clock, double step = 1.0 / 60.0, int maxSteps = 6);

    /// The whole steps due now, at most maxSteps; what lies past the cap is dropped.
    int stepsDue();
    /// Seconds until the next step falls due (0 when one is due now).
    [[nodiscard]] double untilNextStep() const;
    /// Runs until a hook ends it.
    void run(const Hooks& hooks);

    [[nodiscard]] long long stepsTaken() const { return m_taken; }
    [[nodiscard]] long long draws() const { return m_draws; }
    /// Wall time the cap dropped, in seconds.
    [[nodiscard]] double dropped() const { return m_dropped; }

private:
    WallClock m_clock;
    double m_step;
    int m_maxSteps;
    double m_next;  ///< wall time at which the next step falls due
    long long m_taken = 0;
    long long m_draws = 0;
    double m_dropped = 0;
};

}  // namespace desktop
