#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/render/Image.h"

namespace engine {

class Node;

struct Quad;
/// Narrows a quad of a trimmed image as DrawList::add does; false when its source holds none of the pixels.
bool narrowToHeldPixels(Quad& q);

/// One textured or filled rectangle to draw. The quad's own space runs from (0, 0) to `size` in design
/// units; `transform` maps it into world space (design units, origin bottom-left of the visible area).
struct Quad {
    std::shared_ptr<const Image> image;  ///< null: a solid fill with `fill`
    Rect source;  ///< pixel rectangle of the whole image (origin top-left; Image::fullWidth), used when image is set
    Size size;    ///< the quad's extent in its own space
    Affine transform;
    Color3B tint = Color3B::WHITE;
    std::uint8_t opacity = 255;
    Color4B fill{255, 255, 255, 255};
    BlendFunc blend = BlendFunc::NORMAL;
    bool flipX = false;
    bool flipY = false;
    std::optional<Rect> clip;  ///< world-space clip rectangle
    float globalZ = 0.f;
    std::size_t order = 0;  ///< tree order, for stable sorting by global z
};

/// The quads of a frame, in drawing order once sorted.
struct DrawList {
    std::vector<Quad> quads;
    std::optional<Rect> clip;  ///< current clip while the tree is walked (scroll views)
    /// Adds a quad; one showing a trimmed image is narrowed to the part its held pixels cover (its source then
    /// counts in held pixels), so that no backend draws the transparent rest. A quad left with nothing is dropped.
    void add(Quad q) {
        if (q.image && q.image->trimmed() && !narrowToHeldPixels(q)) return;
        q.order = quads.size();
        if (clip && !q.clip) q.clip = clip;
        quads.push_back(std::move(q));
    }
};

/// The pixel rectangle of the whole of `image`, as a quad's source.
Rect wholeImage(const Image& image);

/// A quad with the node's own look: its content size, the given world transform and displayed opacity, its
/// colour as tint, its blend function and global z-order. No image: set one, or a fill.
Quad nodeQuad(const Node& node, const Affine& world, std::uint8_t opacity);
/// A node quad showing the whole of `image`.
Quad imageQuad(const Node& node, std::shared_ptr<const Image> image, const Affine& world, std::uint8_t opacity);

}  // namespace engine
