#pragma once

#include <cstdint>

namespace engine {

// A pixel's four channels spread over the 16-bit lanes of a 64-bit word (b, r, g, a from the bottom), so that
// one multiply weights all four.
constexpr std::uint64_t kLanes = 0x00ff00ff00ff00ffull;

inline std::uint64_t spread(std::uint32_t p) {
    return ((static_cast<std::uint64_t>(p) & 0xff00ff00u) << 24) | (p & 0x00ff00ffu);
}

inline std::uint32_t gather(std::uint64_t v) {
    return static_cast<std::uint32_t>(v & 0x00ff00ffu) | static_cast<std::uint32_t>((v >> 24) & 0xff00ff00u);
}

}  // namespace engine
