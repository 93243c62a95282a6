#include "engine/ui/ScrollView.h"

#include <algorithm>

#include "engine/input/EventListener.h"
#include "engine/render/DrawList.h"

namespace engine {

namespace {
constexpr float kSetOffsetSeconds = 0.15f;
constexpr float kBounceBackSeconds = 0.2f;
// Past an end the container follows the finger at this fraction of its movement.
constexpr float kOverscrollResistance = 0.5f;
constexpr double kTimeEpsilon = 1e-6;
const std::string kAnimationKey = "scroll-view-offset";

std::optional<Rect> intersect(const std::optional<Rect>& outer, const Rect& r) {
    if (!outer) return r;
    const float x0 = std::max(outer->getMinX(), r.getMinX());
    const float y0 = std::max(outer->getMinY(), r.getMinY());
    const float x1 = std::min(outer->getMaxX(), r.getMaxX());
    const float y1 = std::min(outer->getMaxY(), r.getMaxY());
    return Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
}
}  // namespace

ScrollView::ScrollView() {
    auto container = Node::create();
    container->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    m_container = Node::addChild(std::move(container));
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);

    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener->onTouchEnded = [this](Touch*, Event*) { onTouchEnded(); };
    listener->onTouchCancelled = [this](Touch*, Event*) { onTouchEnded(); };
    m_listener = addEventListener(std::move(listener));
}

ScrollView::~ScrollView() = default;

void ScrollView::setDirection(Direction direction) {
    m_direction = direction;
    m_container->setPosition(clamped(m_container->getPosition()));
}

void ScrollView::setViewSize(const Size& size) {
    setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (m_container != nullptr) m_container->setPosition(clamped(m_container->getPosition()));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    stopAnimation();
    m_container->setContentSize(size);
    m_container->setPosition(
        withAlong(m_container->getPosition(), m_direction == Direction::Vertical ? minAlong() : maxAlong()));
}

const Size& ScrollView::getInnerContainerSize() const {
    return m_container->getContentSize();
}

float ScrollView::along(const Vec2& v) const {
    return m_direction == Direction::Vertical ? v.y : v.x;
}

Vec2 ScrollView::withAlong(const Vec2& v, float value) const {
    return m_direction == Direction::Vertical ? Vec2(v.x, value) : Vec2(value, v.y);
}

float ScrollView::minAlong() const {
    const Size& view = getContentSize();
    const Size& inner = m_container->getContentSize();
    const float room = m_direction == Direction::Vertical ? view.height - inner.height : view.width - inner.width;
    // Content smaller than the view stays at the top (vertical) or the left (horizontal).
    if (room > 0.f) return m_direction == Direction::Vertical ? room : 0.f;
    return room;
}

float ScrollView::maxAlong() const {
    const Size& view = getContentSize();
    const Size& inner = m_container->getContentSize();
    if (m_direction == Direction::Vertical) return std::max(0.f, view.height - inner.height);
    return 0.f;
}

Vec2 ScrollView::minContainerOffset() const {
    return withAlong(m_container->getPosition(), minAlong());
}

Vec2 ScrollView::maxContainerOffset() const {
    return withAlong(m_container->getPosition(), maxAlong());
}

Vec2 ScrollView::clamped(const Vec2& offset) const {
    return withAlong(offset, std::clamp(along(offset), minAlong(), maxAlong()));
}

Vec2 ScrollView::getContentOffset() const {
    return m_container->getPosition();
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kSetOffsetSeconds);
        return;
    }
    stopAnimation();
    m_container->setPosition(clamped(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
    stopAnimation();
    const Vec2 target = clamped(offset);
    if (!(seconds > 0.f)) {
        m_container->setPosition(target);
        return;
    }
    m_animating = true;
    m_animFrom = m_container->getPosition();
    m_animTo = target;
    m_animDuration = seconds;
    m_animElapsed = 0;
    schedule([this](float dt) { stepAnimation(dt); }, 0.f, kAnimationKey);
}

void ScrollView::stepAnimation(float dt) {
    m_animElapsed += dt;
    if (m_animElapsed + kTimeEpsilon >= m_animDuration) {
        m_container->setPosition(m_animTo);
        stopAnimation();
        return;
    }
    const auto t = static_cast<float>(m_animElapsed / m_animDuration);
    m_container->setPosition(m_animFrom + (m_animTo - m_animFrom) * t);
}

void ScrollView::stopAnimation() {
    if (!m_animating) return;
    m_animating = false;
    unschedule(kAnimationKey);
}

void ScrollView::setTouchEnabled(bool enabled) {
    m_touchEnabled = enabled;
    if (!enabled && m_dragging) onTouchEnded();
}

bool ScrollView::isShownInTree() const {
    for (const Node* n = this; n != nullptr; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::onTouchBegan(Touch* touch) {
    if (m_dragging && touch->getID() != m_touchId) return false;
    m_dragging = false;
    if (!m_touchEnabled || !isShownInTree() || !getWorldBoundingBox().containsPoint(touch->getLocation())) return false;
    stopAnimation();
    m_dragging = true;
    m_touchId = touch->getID();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (!m_dragging || !m_touchEnabled) return;
    // The finger's movement in the view's own space, so scaled parents drag at the finger's pace.
    const float delta =
        along(convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation()));
    const Vec2 offset = m_container->getPosition();
    const float current = along(offset);
    const float lo = minAlong();
    const float hi = maxAlong();
    float next = current + delta;
    if (!m_bounce) {
        next = std::clamp(next, lo, hi);
    } else if (current > hi || current < lo) {
        const bool outward = (current > hi && delta > 0.f) || (current < lo && delta < 0.f);
        next = current + (outward ? delta * kOverscrollResistance : delta);
    } else if (next > hi || next < lo) {
        const float edge = std::clamp(next, lo, hi);
        next = edge + (next - edge) * kOverscrollResistance;
    }
    m_container->setPosition(withAlong(offset, next));
}

void ScrollView::onTouchEnded() {
    if (!m_dragging) return;
    m_dragging = false;
    const Vec2 offset = m_container->getPosition();
    const Vec2 inside = clamped(offset);
    if (inside != offset) setContentOffsetInDuration(inside, kBounceBackSeconds);
}

void ScrollView::beginChildren(DrawList& list, const Affine& world) const {
    m_savedClips.push_back(list.clip);
    const Size& view = getContentSize();
    list.clip = intersect(list.clip, world.apply(Rect(0.f, 0.f, view.width, view.height)));
}

void ScrollView::endChildren(DrawList& list) const {
    if (m_savedClips.empty()) return;
    list.clip = m_savedClips.back();
    m_savedClips.pop_back();
}

}  // namespace engine
