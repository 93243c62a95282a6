#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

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
class PixmanBackend : public RenderBackend {
public:
    void execute(const DrawList& list, const Affine& worldToPixels, Image& target) override;

    /// The pixman operator (a pixman_op_t value) a blend function maps to.
    [[nodiscard]] static int blendOperator(const BlendFunc& blend);

private:
    std::vector<std::uint32_t> m_scratch;
};

}  // namespace engine
