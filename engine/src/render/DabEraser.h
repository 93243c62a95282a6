#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/Image.h"
#include "render/PixelMap.h"

namespace engine {

// Erases untransformed dabs from a target's pixels directly: every channel times (255 - the brush's alpha times
// the opacity) / 255, rounded as pixman's "out reverse" rounds it, so the pixels are those of one composite per
// dab, in the order the dabs come. Erasing leaves a clear pixel clear, which a stroke of overlapping dabs uses
// twice: the columns each dab's fully opaque texels cleared are passed over by later dabs, and dabs of one brush
// placed whole and at full opacity close together are held back and applied a few at a time, each pixel taking
// every dab of the batch in turn while it is held in registers. What is read from a brush is kept from one list to
// the next while the brush's pixels stay the same.
class DabEraser {
public:
    // Starts a list drawn to these pixels.
    void begin(std::uint32_t* pixels, int width, int height);

    // A dab with brush texel (0, 0) over target pixel (x, y), changing only pixels in `box` (within the target).
    // The brush must stay alive and unchanged until flush() or drawnOver().
    void dab(const Image& brush, int x, int y, unsigned opacity, const PixelBox& box);
    // Applies the dabs held back.
    void flush();
    // Before anything else draws to the target: applies the dabs held back and forgets what is known clear.
    void drawnOver();

    // Whether batches may use 256-bit vectors where the CPU has them (the default); false where it has none. The
    // pixels are the same either way.
    static bool setWideVectors(bool on);

    // Most dabs applied in one batch, and how far apart (in each direction) a batch's dabs may lie.
    static constexpr int kBatch = 8;
    static constexpr int kSpread = 15;
    // Larger brushes go dab by dab: what a batch reads from a brush takes 8 bytes a texel.
    static constexpr int kBatchSide = 256;

private:
    // One brush row: the columns that hold any alpha (kNone, -kNone when none do) and its longest run of fully
    // opaque texels ([first, last), empty when first >= last).
    static constexpr int kNone = 1 << 28;
    struct BrushRow {
        int first = 0;
        int last = 0;
        int opaqueFirst = 0;
        int opaqueLast = 0;
    };
    struct Placed {
        int x = 0;
        int y = 0;
    };

    void prepare(const Image& brush);
    void prepareInverse();
    void eraseOne(const Placed& at, unsigned opacity, const PixelBox& box);
    void eraseBatch();
    // The columns each held dab covers in one row.
    using Spans = std::array<std::pair<int, int>, kBatch>;
    void eraseBatchRow(int y, int x0, int x1, int low, int high, const Spans& spans);
    void cleared(int y, int first, int last);
    std::pair<int, int>* clearRuns();

    std::uint32_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;

    const Image* m_brush = nullptr;
    std::uint64_t m_version = 0;
    // The brush's rows, with kPad rows that hold no alpha above and below (every row a batch reads).
    std::vector<BrushRow> m_rows;
    [[nodiscard]] const BrushRow& brushRow(int y) const {
        return m_rows[static_cast<std::size_t>(std::ptrdiff_t{y} + kPad)];
    }
    // 255 - the brush's alpha in four 16-bit lanes a texel (one for each channel it scales), with a border of
    // kPad texels of 255 (no change) on every side, so that every dab of a batch can be read over the whole span
    // the batch covers.
    static constexpr int kPad = kSpread + 3;
    std::vector<std::uint16_t> m_inverse;
    int m_inverseWidth = 0;

    std::array<Placed, kBatch> m_held{};
    int m_heldCount = 0;
    int m_heldX0 = 0, m_heldX1 = 0, m_heldY0 = 0, m_heldY1 = 0;  // least and greatest corner held

    // Per target row, columns known to hold only clear pixels: made at a list's first dab.
    std::vector<std::pair<int, int>> m_clear;
    bool m_clearMade = false;
    int m_touched0 = 0;
    int m_touched1 = 0;
};

}  // namespace engine
