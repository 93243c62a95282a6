#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class DabEraser;

/// The software backend: every quad is one pixman composite (two for a tinted upright quad under a blend other
/// than adding or erasing), clipped to the quad's pixels and to its clip rectangle.
///
/// - Sampling: a quad whose pixel mapping is a pure translation is snapped to whole pixels and copied without
///   filtering; an axis-aligned scaled or flipped quad is sampled bilinearly by pixman, repeating its edge
///   pixels up to its pixel-rounded bounds (no seams between tiles). A rotated or skewed quad is sampled
///   bilinearly band by band over the rows it covers, with texels outside the image transparent, so its
///   edges come out antialiased; its tint and opacity go into the samples.
/// - Opacity scales the source through a solid mask. A tint multiplies the texture's colour channels (not its
///   alpha): into a scratch image for "over", through a component-alpha mask for adding (which is linear in
///   the source), and not at all for erasing (which reads alpha only).
/// - Blend functions map onto pixman operators: NORMAL (One, OneMinusSrcAlpha) is OVER, ADDITIVE
///   (SrcAlpha, One) and (One, One) are ADD, ERASER (Zero, OneMinusSrcAlpha) is OUT_REVERSE; (SrcAlpha,
///   OneMinusSrcAlpha) is OVER, as textures are premultiplied. Any other pair maps to the closest Porter-Duff
///   or separable operator (see blendOperator). Operators that change the destination under a transparent
///   source (SRC, IN, OUT) also act on the pixels next to a rotated quad's edges that its bands cover.
/// - Solid quads (no image) fill their colour times their opacity; rotated ones are rasterised with
///   antialiased edges.
/// - Shortcuts that give the same pixels: an opaque image (Image::isOpaque) drawn "over" at full opacity over
///   pixels it wholly covers is copied; a scaled source under an operator other than "over" or copying is
///   scaled into a scratch image first, then blended untransformed; an upright quad drawn at a scale is resampled
///   once into a copy of its drawn size, which it and later frames only blend (the very samples pixman would read:
///   the frames are exact), until two frames pass without it or its image changes or goes; the copy is made at
///   the first draw of an image not drawn on the frame before, otherwise (a moving quad) only when the same mapping
///   comes on two frames running; an untransformed erasing quad is applied to the pixels directly (the
///   composite's rounding); a large rotated quad's bands and a large copy's rows are drawn on several threads at
///   once.
class PixmanBackend : public RenderBackend {
public:
    PixmanBackend();
    ~PixmanBackend() override;
    [[nodiscard]] const char* name() const override { return "software"; }

    /// Whether scaled copies are kept (on by default; off samples every scaled quad on every frame).
    void setScaledCopies(bool on);
    struct CopyStats {
        std::size_t entries = 0;  ///< mappings tracked after the last sweep
        std::size_t bytes = 0;    ///< pixels held by copies after the last sweep
        std::size_t made = 0;     ///< copies made so far
        std::size_t hits = 0;     ///< quads drawn from a kept copy so far
    };
    [[nodiscard]] CopyStats scaledCopyStats() const;
    /// Whether an untransformed quad erasing (BlendFunc::ERASER) is applied to the target's pixels directly, with
    /// pixman's rounding (on by default), rather than through a composite call of its own (a stroke of dabs is
    /// hundreds of them): the pixels are the same, and a stroke's dabs of one brush placed whole at full opacity
    /// are applied a few at a time in one pass.
    void setDirectErase(bool on);
    /// Whether erasing batches may use 256-bit vectors where the CPU has them (on by default), for every backend;
    /// gives whether they will. The pixels are the same either way: public so that the two can be compared.
    static bool setWideErase(bool on);
    /// Whether the bands of a large rotated quad are shared out among helper threads (on by default; the pixels
    /// are the same either way).
    void setSharedBands(bool on);
    struct ScaledCopies;
    void execute(const DrawList& list, const Affine& worldToPixels, Image& target) override;
    /// Like execute, over width x height pixels the caller holds (a8r8g8b8, rows packed from the top), such as a
    /// window's own surface, so that a frame is drawn where it is shown without a frame of its own beside it.
    void executeInto(const DrawList& list, const Affine& worldToPixels, std::uint32_t* pixels, int width, int height);
    /// Readies the frame, and beside it the pixels of a scaled copy as large as the frame (a scene's backdrop
    /// drawn at the window's size most often is one), each on a thread of its own.
    void prepareFrame(int width, int height) override;
    /// Readies only the scaled copy's pixels (frames drawn with executeInto need no frame of the backend's own).
    void prepareCopy(int width, int height);

    /// The pixman operator (a pixman_op_t value) a blend function maps to.
    [[nodiscard]] static int blendOperator(const BlendFunc& blend);

    /// The bilinear sampler of rotated quads: the vector one where the CPU has SSE2, otherwise the scalar one.
    enum class Sampling { Scalar, Vector };
    /// Whether Sampling::Vector has a vector implementation here (otherwise it runs the scalar one).
    [[nodiscard]] static bool hasVectorSampling();
    /// Samples n pixels of one row of a rotated quad into `out`, as the backend does: (fu, fv) is the first
    /// pixel centre's source position minus half a texel and (du, dv) the step per pixel, in 16.16 fixed
    /// point; texels outside the image are transparent. `factors` scales the a, r, g, b channels (packed like
    /// a pixel; 0xffffffff leaves the samples as they are). Public so that the samplers can be compared.
    static void sampleRow(const Image& image, std::int64_t fu, std::int64_t fv, std::int64_t du, std::int64_t dv,
                          std::uint32_t factors, std::uint32_t* out, int n, Sampling sampling);

private:
    std::vector<std::uint32_t> m_scratch;
    std::future<detail::PixelWords> m_preparedCopy;
    std::unique_ptr<ScaledCopies> m_copies;
    std::unique_ptr<DabEraser> m_eraser;
    bool m_directErase = true;
    bool m_sharedBands = true;
};

}  // namespace engine
