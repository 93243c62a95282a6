#pragma once

namespace engine {

/// The largest image the engine allocates or decodes: no side above kMaxImageSide pixels and no more than
/// kMaxImagePixels in all. Anything larger is refused with a trace line, never allocated.
inline constexpr int kMaxImageSide = 16384;
inline constexpr long long kMaxImagePixels = 8192LL * 8192LL;

[[nodiscard]] constexpr bool imageFits(long long width, long long height) {
    return width <= kMaxImageSide && height <= kMaxImageSide && width * height <= kMaxImagePixels;
}

}  // namespace engine
