/*
 * Runs fixed-length steps against a clock. Each pass takes the steps now due, draws once if there
 * were any and sleeps until the next; run ends when beforeSteps or step returns false.
 */
#include "FrameLoop.h"

#include <cmath>
#include <utility>

namespace desktop {

FrameLoop::FrameLoop(WallClock clock, double step, int maxSteps)
    : m_clock(std::move(clock)), m_step(step), m_maxSteps(maxSteps), m_next(m_clock()) {}

int FrameLoop::stepsDue() {
    const double now = m_clock();
    if (now < m_next) return 0;
    // Reaching m_next already makes one step due: 0.25 seconds late with a step of 0.1 gives
    // floor(2.5) + 1, which is 3.
    const double due = std::floor((now - m_next) / m_step) + 1.0;
    if (due > m_maxSteps) {
        // Resume from now: the steps past the cap are lost time, not a burst to replay.
        m_dropped += (due - m_maxSteps) * m_step;
        m_next = now + m_step;
        return m_maxSteps;
    }
    m_next += due * m_step;
    return static_cast<int>(due);
}

double FrameLoop::untilNextStep() const {
    const double wait = m_next - m_clock();
    return wait > 0 ? wait : 0;
}

void FrameLoop::run(const Hooks& hooks) {
    for (;;) {
        if (hooks.beforeSteps && !hooks.beforeSteps()) return;
        const int due = stepsDue();
        for (int i = 0; i < due; ++i) {
            ++m_taken;
            if (!hooks.step()) return;
        }
        if (due > 0) {
            ++m_draws;
            if (hooks.draw) hooks.draw();
        }
        if (const double wait = untilNextStep(); wait > 0) hooks.sleep(wait);
    }
}

}  // namespace desktop
