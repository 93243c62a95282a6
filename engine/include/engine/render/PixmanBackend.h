#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

/// The software backend: every quad is one pixman composite (two when tinted), clipped to the quad's bounding
/// box in pixels and to its clip rectangle.
///
/// - Sampling: a quad whose pixel mapping is a pure translation is snapped to whole pixels and copied without
///   filtering; any other mapping is sampled bilinearly. Axis-aligned quads repeat their edge pixels up to
///   their pixel-rounded bounds (no seams between tiles); rotated quads fade out at their edges.
/// - Opacity scales the source through a solid mask. A tint multiplies the texture's colour channels (not its
///   alpha) into a scratch image, which is then blended.
/// - Blend functions map onto pixman operators: NORMAL (One, OneMinusSrcAlpha) is OVER, ADDITIVE
///   (SrcAlpha, One) and (One, One) are ADD, ERASER (Zero, OneMinusSrcAlpha) is OUT_REVERSE; (SrcAlpha,
///   OneMinusSrcAlpha) is OVER, as textures are premultiplied. Any other pair maps to the closest Porter-Duff
///   or separable operator (see blendOperator). Operators that change the destination under a transparent
///   source (SRC, IN, OUT) act on a rotated quad's whole bounding box.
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
