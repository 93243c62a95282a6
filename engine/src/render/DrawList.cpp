#include "engine/render/DrawList.h"

#include <algorithm>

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
    q.source = wholeImage(*image);
    q.image = std::move(image);
    return q;
}

Rect wholeImage(const Image& image) {
    return {0.f, 0.f, static_cast<float>(image.fullWidth()), static_cast<float>(image.fullHeight())};
}

bool narrowToHeldPixels(Quad& q) {
    const Image& image = *q.image;
    const Rect held(static_cast<float>(image.offsetX()), static_cast<float>(image.offsetY()),
                    static_cast<float>(image.width()), static_cast<float>(image.height()));
    const float u0 = std::max(q.source.getMinX(), held.getMinX());
    const float u1 = std::min(q.source.getMaxX(), held.getMaxX());
    const float v0 = std::max(q.source.getMinY(), held.getMinY());
    const float v1 = std::min(q.source.getMaxY(), held.getMaxY());
    if (!(u1 > u0) || !(v1 > v0) || !(q.source.size.width > 0.f) || !(q.source.size.height > 0.f)) return false;
    // Quad space runs right and up; source rows run down. A flip mirrors the source across the quad.
    const float kx = q.size.width / q.source.size.width;
    const float ky = q.size.height / q.source.size.height;
    const float left = (u0 - q.source.getMinX()) * kx;
    const float right = (u1 - q.source.getMinX()) * kx;
    const float top = (v0 - q.source.getMinY()) * ky;
    const float bottom = (v1 - q.source.getMinY()) * ky;
    const float x0 = q.flipX ? q.size.width - right : left;
    const float y0 = q.flipY ? top : q.size.height - bottom;
    q.transform = q.transform * Affine::translation(x0, y0);
    q.size = Size(right - left, bottom - top);
    q.source = Rect(u0 - held.getMinX(), v0 - held.getMinY(), u1 - u0, v1 - v0);
    return true;
}

}  // namespace engine
