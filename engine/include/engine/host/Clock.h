#pragma once

#include <cstdint>

namespace engine {

/// The wall clock in whole seconds since the epoch. In virtual-clock mode it is a fixed start plus the
/// director's time, so headless runs repeat exactly.
std::int64_t wallClockSeconds();
/// Switches to the virtual clock starting at `startSeconds`; 0 returns to the real clock.
void useVirtualClock(std::int64_t startSeconds);

}  // namespace engine
