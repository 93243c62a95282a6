#pragma once

#include <cstdint>
#include <functional>

namespace engine {

/// Where the engine's time comes from: seconds of virtual time since the run started. The director installs
/// itself here; without a source the time is 0.
void setEngineTimeSource(std::function<double()> source);
[[nodiscard]] double engineTime();

/// The wall clock in whole seconds since the epoch. In virtual-clock mode it is a fixed start plus the
/// engine's time, so headless runs repeat exactly.
std::int64_t wallClockSeconds();
/// Switches to the virtual clock starting at `startSeconds`; 0 returns to the real clock.
void useVirtualClock(std::int64_t startSeconds);

}  // namespace engine
