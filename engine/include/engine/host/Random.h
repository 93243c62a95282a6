#pragma once

#include <cstdint>

namespace engine {

/// The shared random source: a 32-bit Mersenne twister.
void seedRandom(std::uint32_t seed);
/// A 32-bit random word.
std::uint32_t random32();
/// A uniform integer in the closed range [lo, hi], the same on every platform for a given seed.
int randomInt(int lo, int hi);
/// A uniform float in [0, 1): a random word divided by 2^32.
float random01();

}  // namespace engine
