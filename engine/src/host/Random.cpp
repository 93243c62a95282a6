/*
 * Draws numbers from one shared generator with a fixed starting seed, so the same seed and the
 * same sequence of calls repeat the same results.
 */
#include "engine/host/Random.h"

#include <random>

namespace engine {

namespace {
std::mt19937& engineRandom() {
    static std::mt19937 rng(5489u);
    return rng;
}
}  // namespace

void seedRandom(std::uint32_t seed) {
    engineRandom().seed(seed);
}

std::uint32_t random32() {
    return static_cast<std::uint32_t>(engineRandom()());
}

int randomInt(int lo, int hi) {
    if (hi < lo) return lo;
    // Worked out in 64 bits because the full int range holds 2^32 values, too many for 32 bits.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    // Rejection sampling keeps the result uniform and identical across standard libraries.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t word;
    do {
        word = random32();
    } while (word >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(word % span));
}

float random01() {
    return static_cast<float>(static_cast<double>(random32()) / 4294967296.0);
}

}  // namespace engine
