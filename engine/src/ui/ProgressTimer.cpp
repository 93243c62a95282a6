#include "engine/ui/ProgressTimer.h"

#include <algorithm>

#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {
float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
}  // namespace

ProgressTimer::ProgressTimer(std::unique_ptr<Sprite> sprite) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSprite(std::move(sprite));
}

ProgressTimer::~ProgressTimer() = default;

void ProgressTimer::setSprite(std::unique_ptr<Sprite> sprite) {
    m_spriteOwner = std::move(sprite);
    m_sprite = m_spriteOwner.get();
    setContentSize(m_sprite != nullptr ? m_sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float p) {
    m_percentage = std::clamp(p, 0.f, 100.f);
}

// The hidden part is split around the midpoint. At 25 percent with rate (1, 0), ex is 0.25 and ey
// is 1; midpoint x 0 starts the shown part at 0, while 0.5 starts it at 0.375.
Rect ProgressTimer::visibleFraction() const {
    const float alpha = m_percentage / 100.f;
    const Vec2 mid(clamp01(m_midpoint.x), clamp01(m_midpoint.y));
    // Along an axis with rate 1 the shown extent follows the percentage; with rate 0 it stays whole.
    const float ex = 1.f - clamp01(m_rate.x) * (1.f - alpha);
    const float ey = 1.f - clamp01(m_rate.y) * (1.f - alpha);
    return Rect(mid.x * (1.f - ex), mid.y * (1.f - ey), ex, ey);
}

std::string ProgressTimer::shownImage() const {
    return m_sprite != nullptr ? m_sprite->getTextureFile() : std::string();
}

void ProgressTimer::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (m_sprite == nullptr || !m_sprite->hasTexture()) return;
    const Rect f = visibleFraction();
    if (f.size.width <= 0.f || f.size.height <= 0.f) return;
    std::shared_ptr<const Image> image = TextureCache::getInstance()->image(m_sprite->getTextureFile());
    if (!image || image->empty()) return;
    const Size content = getContentSize();
    const auto w = static_cast<float>(image->fullWidth());
    const auto h = static_cast<float>(image->fullHeight());
    Quad q = nodeQuad(*this, world * Affine::translation(f.getMinX() * content.width, f.getMinY() * content.height),
                      static_cast<std::uint8_t>((unsigned{opacity} * m_sprite->getOpacity() + 127) / 255));
    q.image = std::move(image);
    // The unit square has its origin bottom-left; image rows count from the top.
    q.source = Rect(f.getMinX() * w, (1.f - f.getMaxY()) * h, f.size.width * w, f.size.height * h);
    q.size = Size(f.size.width * content.width, f.size.height * content.height);
    list.add(std::move(q));
}

}  // namespace engine
