#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ImageLimits.h"

namespace engine {

namespace detail {
/// An allocator whose elements are left uninitialised when a vector grows without a value: decoded pixels are
/// written whole, so a pass of zeroes over them first would only cost time.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    explicit DefaultInitAllocator(const DefaultInitAllocator<U>& /*other*/) {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using PixelWords = std::vector<std::uint32_t, DefaultInitAllocator<std::uint32_t>>;
}  // namespace detail

/// A CPU image in premultiplied RGBA, 8 bits per channel, stored as 32-bit words in the native byte order of
/// pixman's a8r8g8b8 (alpha in the top byte).
class Image {
public:
    /// The largest image the engine allocates (see ImageLimits.h).
    static constexpr int kMaxSide = kMaxImageSide;
    static constexpr long long kMaxPixels = kMaxImagePixels;
    [[nodiscard]] static bool fits(long long width, long long height) { return imageFits(width, height); }

    Image() = default;
    /// A transparent image; a size past the bound gives an empty image and an `image-too-large <w>x<h>` trace
    /// line, a negative side counts as 0.
    Image(int width, int height);

    /// The pixels held: the whole image, or its trimmed part (see loadPng).
    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    /// The size of the whole image and where the held pixels lie in it (origin top-left): an image trimmed when
    /// loaded holds only the rectangle around its visible pixels, and what lies outside it is transparent.
    [[nodiscard]] int fullWidth() const { return m_fullWidth < 0 ? m_width : m_fullWidth; }
    [[nodiscard]] int fullHeight() const { return m_fullHeight < 0 ? m_height : m_fullHeight; }
    [[nodiscard]] int offsetX() const { return m_offsetX; }
    [[nodiscard]] int offsetY() const { return m_offsetY; }
    [[nodiscard]] bool trimmed() const { return m_fullWidth >= 0; }
    [[nodiscard]] bool empty() const { return m_width == 0 || m_height == 0; }
    [[nodiscard]] std::uint32_t* data() {
        m_opaque = false;
        m_version = 0;
        return m_pixels.data();
    }
    [[nodiscard]] const std::uint32_t* data() const { return m_pixels.data(); }
    /// Bytes per row.
    [[nodiscard]] int stride() const { return m_width * 4; }
    [[nodiscard]] std::size_t bytes() const { return m_pixels.size() * 4; }

    /// The pixel at (x, y), y counted from the top row.
    [[nodiscard]] std::uint32_t pixel(int x, int y) const {
        return m_pixels[static_cast<std::size_t>(y) * m_width + x];
    }
    void setPixel(int x, int y, std::uint32_t argb) {
        m_opaque = false;
        m_version = 0;
        m_pixels[static_cast<std::size_t>(y) * m_width + x] = argb;
    }
    void fill(std::uint32_t argb);
    /// Whether every pixel is known to have alpha 255: found when a PNG is decoded, forgotten on any write
    /// access (so a false answer only means "not known").
    [[nodiscard]] bool isOpaque() const { return m_opaque; }
    /// A number for the pixels held now: any write access (data(), setPixel, fill, a load) gives the image a new
    /// one, and no two contents share one (a copy keeps its original's), so that what was made from the pixels
    /// (a backend's scaled copy) can tell whether it is still theirs. Not to be called from two threads at once.
    [[nodiscard]] std::uint64_t version() const;

    /// Whether a loaded image keeps only the rectangle around its visible (not wholly transparent) pixels, with a
    /// transparent border of one pixel where the image has one, so that bilinear sampling at its edges reads the
    /// same texels as in the whole image.
    enum class Trim { Whole, Visible };
    /// Loads a PNG of any colour type and bit depth (premultiplying it); false on any error, leaving the image
    /// unchanged.
    bool loadPng(const std::string& path, Trim trim = Trim::Whole);
    /// Whether loadPng would load the file (with the same checks), decoding one row at a time into one buffer and
    /// keeping nothing. Safe to call from any thread.
    [[nodiscard]] static bool pngDecodes(const std::string& path);
    /// Decodes a PNG held in memory, like loadPng.
    bool loadPngFromMemory(const unsigned char* data, std::size_t size);
    /// Writes a PNG (un-premultiplying it); false on any error.
    bool savePng(const std::string& path) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_fullWidth = -1;  // -1: not trimmed
    int m_fullHeight = -1;
    int m_offsetX = 0;
    int m_offsetY = 0;
    detail::PixelWords m_pixels;
    bool m_opaque = false;
    mutable std::uint64_t m_version = 0;  // 0: written since last asked; numbered on the next version()
};

/// Packs premultiplied channels into a pixel.
constexpr std::uint32_t packArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}

}  // namespace engine
