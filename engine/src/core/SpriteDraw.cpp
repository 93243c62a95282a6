/*
 * Turns sprites and plain colour layers into quads on the draw list. A sprite fetches its image
 * from the texture cache when it is first drawn and keeps it along with the file name.
 */
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"

namespace engine {

void Sprite::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (!m_loaded) return;
    // A changed m_file forces a new lookup, and so does an image that came back null.
    if (!m_image || m_imageFile != m_file) {
        m_image = TextureCache::getInstance()->image(m_file);
        m_imageFile = m_file;
    }
    if (!m_image || m_image->empty()) return;
    Quad q = imageQuad(*this, m_image, world, opacity);
    q.flipX = m_flipX;
    q.flipY = m_flipY;
    list.add(std::move(q));
}

void LayerColor::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    Quad q = nodeQuad(*this, world, opacity);
    const Color3B& c = getColor();
    q.fill = Color4B{c.r, c.g, c.b, 255};
    // The colour is the fill itself, not a tint over it.
    q.tint = Color3B::WHITE;
    list.add(std::move(q));
}

}  // namespace engine
