/*
 * Turns a node's properties into a quad for drawing, optionally showing a whole image.
 */
#include "engine/render/DrawList.h"

#include "engine/core/Node.h"

namespace engine {

Quad nodeQuad(const Node& node, const Affine& world, std::uint8_t opacity) {
    Quad q;
    q.size = node.getContentSize();
    q.transform = world;
    q.tint = node.getColor();
    // Opacity comes from the caller, not from the node, unlike the tint and blend function.
    q.opacity = opacity;
    q.blend = node.getBlendFunc();
    q.globalZ = node.getGlobalZOrder();
    return q;
}

Quad imageQuad(const Node& node, std::shared_ptr<const Image> image, const Affine& world, std::uint8_t opacity) {
    Quad q = nodeQuad(node, world, opacity);
    // The size has to be read before the pointer is moved into the quad below.
    q.source = Rect(0.f, 0.f, static_cast<float>(image->width()), static_cast<float>(image->height()));
    q.image = std::move(image);
    return q;
}

}  // namespace engine
