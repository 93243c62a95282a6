#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"

namespace engine {

void Sprite::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (!m_loaded) return;
    if (!m_image || m_imageFile != m_file) {
        m_image = TextureCache::getInstance()->image(m_file);
        m_imageFile = m_file;
    }
    if (!m_image || m_image->empty()) return;
    Quad q;
    q.image = m_image;
    q.source = Rect(0.f, 0.f, static_cast<float>(m_image->width()), static_cast<float>(m_image->height()));
    q.size = getContentSize();
    q.transform = world;
    q.tint = getColor();
    q.opacity = opacity;
    q.blend = getBlendFunc();
    q.flipX = m_flipX;
    q.flipY = m_flipY;
    q.globalZ = getGlobalZOrder();
    list.add(std::move(q));
}

void LayerColor::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    Quad q;
    q.size = getContentSize();
    q.transform = world;
    const Color3B& c = getColor();
    q.fill = Color4B{c.r, c.g, c.b, 255};
    q.opacity = opacity;
    q.blend = getBlendFunc();
    q.globalZ = getGlobalZOrder();
    list.add(std::move(q));
}

}  // namespace engine
