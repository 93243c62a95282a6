/*
 * Supplies engine time from a replaceable function, and wall-clock seconds from the system or from
 * a virtual start plus engine time.
 */
#include "engine/host/Clock.h"

#include <cmath>
#include <ctime>
#include <utility>

namespace engine {

namespace {
std::int64_t g_virtualStart = 0;

std::function<double()>& timeSource() {
    static std::function<double()> source;
    return source;
}
}  // namespace

void setEngineTimeSource(std::function<double()> source) {
    timeSource() = std::move(source);
}

double engineTime() {
    return timeSource() ? timeSource()() : 0.0;
}

std::int64_t wallClockSeconds() {
    // A start of 0 selects the system clock. The tiny addend stops a sum such as 2.9999999999 from
    // being floored to 2.
    if (g_virtualStart != 0) return g_virtualStart + static_cast<std::int64_t>(std::floor(engineTime() + 1e-9));
    return static_cast<std::int64_t>(std::time(nullptr));
}

void useVirtualClock(std::int64_t startSeconds) {
    g_virtualStart = startSeconds;
}

}  // namespace engine
