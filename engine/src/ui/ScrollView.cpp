#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/input/EventListener.h"
#include "engine/render/DrawList.h"

namespace engine {

namespace {
constexpr float kSetOffsetSeconds = 0.15f;
constexpr float kBounceBackSeconds = 0.2f;
// Past an end the container follows the finger at this fraction of its movement.
constexpr float kOverscrollResistance = 0.5f;
// Absorbs rounding in summed frame times, so a slide needs no extra frame to finish. It is also
// the shortest span that releaseSpeed will divide by.
constexpr double kTimeEpsilon = 1e-6;
const std::string kAnimationKey = "scroll-view-offset";
const std::string kCoastKey = "scroll-view-coast";
// The release speed is the container's average speed over this last stretch of the drag.
constexpr double kSpeedWindow = 0.1;
// A coast loses speed at this rate per second (e^-rate), much faster past an end.
constexpr float kCoastFriction = 4.f;
constexpr float kPastEndFriction = 30.f;
// Slower than this a release does not coast, and a coast stops.
constexpr float kStopSpeed = 30.f;
constexpr float kMaxSpeed = 8000.f;

// No outer clip means no limit, so the result is r itself. Rectangles that do not meet give one of
// zero size, not an empty optional, which would lift the clip.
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
    // Only the finger the view follows moves it; another one it claimed before may still be down.
    listener->onTouchMoved = [this](Touch* t, Event*) {
        if (t->getID() == m_touchId) onTouchMoved(t);
    };
    listener->onTouchEnded = [this](Touch* t, Event*) {
        if (t->getID() == m_touchId) onTouchEnded(true);
    };
    listener->onTouchCancelled = [this](Touch* t, Event*) {
        if (t->getID() == m_touchId) onTouchEnded(true);
    };
    m_listener = addEventListener(std::move(listener));
}

ScrollView::~ScrollView() = default;

void ScrollView::setDirection(Direction direction) {
    m_direction = direction;
    moveContainer(clamped(m_container->getPosition()));
}

void ScrollView::setViewSize(const Size& size) {
    setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    if (m_container != nullptr) moveContainer(clamped(m_container->getPosition()));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    stopAnimation();
    stopCoast();
    m_container->setContentSize(size);
    moveContainer(withAlong(m_container->getPosition(), m_direction == Direction::Vertical ? minAlong() : maxAlong()));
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

// A view of 400 over content of 1000 allows offsets from -600 to 0. Vertical content of 300 gets
// 100 for both ends and so cannot scroll.
float ScrollView::minAlong() const {
    const Size& view = getContentSize();
    const Size& inner = m_container->getContentSize();
    const float room = m_direction == Direction::Vertical ? view.height - inner.height : view.width - inner.width;
    // Content smaller than the view stays at the top (vertical) or the left (horizontal).
    if (room > 0.f) return m_direction == Direction::Vertical ? room : 0.f;
    return room;
}

// The result is never below minAlong for the same sizes, which std::clamp requires of its bounds.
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

void ScrollView::moveContainer(const Vec2& position) {
    m_placed = false;
    m_container->setPosition(position);
}

void ScrollView::placeContentOffset(const Vec2& offset) {
    stopAnimation();
    stopCoast();
    m_container->setPosition(offset);
    m_placed = true;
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
    stopCoast();
    moveContainer(clamped(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
    stopAnimation();
    stopCoast();
    const Vec2 target = clamped(offset);
    if (!(seconds > 0.f)) {
        moveContainer(target);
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
        moveContainer(m_animTo);
        stopAnimation();
        return;
    }
    const auto t = static_cast<float>(m_animElapsed / m_animDuration);
    moveContainer(m_animFrom + (m_animTo - m_animFrom) * t);
}

void ScrollView::stopAnimation() {
    if (!m_animating) return;
    m_animating = false;
    unschedule(kAnimationKey);
}

// Called after each drag movement. At time 1.00 with samples at 0.85, 0.89 and 0.95, the one at
// 0.85 is dropped because 0.89 already lies before the window's start at 0.90.
void ScrollView::recordSample() {
    const double now = Director::getInstance()->getTime();
    m_samples.push_back({now, along(m_container->getPosition())});
    // Keep the newest sample at or before the window's start, so the window is always spanned.
    while (m_samples.size() >= 2 && m_samples[1].time <= now - kSpeedWindow) m_samples.erase(m_samples.begin());
}

// Searches the window again because time may have passed since the last move. If the finger rested
// longer than the window before lifting, only the newest sample is left, the container has not
// moved since, and the speed is 0. Otherwise 60 units in 0.12 seconds give 500 per second.
float ScrollView::releaseSpeed() const {
    const double now = Director::getInstance()->getTime();
    auto first = m_samples.begin();
    while (first != m_samples.end() && std::next(first) != m_samples.end() &&
           std::next(first)->time <= now - kSpeedWindow)
        ++first;
    if (first == m_samples.end()) return 0.f;
    const double span = now - first->time;
    // Moves that all came within one frame give no speed to go on with.
    if (span < kTimeEpsilon) return 0.f;
    const auto speed = static_cast<float>((along(m_container->getPosition()) - first->along) / span);
    return std::clamp(speed, -kMaxSpeed, kMaxSpeed);
}

void ScrollView::startCoast(float speed) {
    m_coasting = true;
    m_speed = speed;
    schedule([this](float dt) { stepCoast(dt); }, 0.f, kCoastKey);
}

void ScrollView::stopCoast() {
    if (!m_coasting) return;
    m_coasting = false;
    m_speed = 0.f;
    unschedule(kCoastKey);
}

void ScrollView::stepCoast(float dt) {
    const Vec2 offset = m_container->getPosition();
    const float current = along(offset);
    const bool pastEnd = current < minAlong() || current > maxAlong();
    const float friction = pastEnd ? kPastEndFriction : kCoastFriction;
    // Exact travel under exponential slowing, so the path does not depend on the frame length.
    const float decay = std::exp(-friction * dt);
    float next = current + m_speed * (1.f - decay) / friction;
    m_speed *= decay;
    const float edge = std::clamp(next, minAlong(), maxAlong());
    if (!m_bounce && edge != next) {
        moveContainer(withAlong(offset, edge));
        stopCoast();
        return;
    }
    moveContainer(withAlong(offset, next));
    if (std::fabs(m_speed) >= kStopSpeed) return;
    stopCoast();
    if (edge != next) setContentOffsetInDuration(withAlong(offset, edge), kBounceBackSeconds);
}

void ScrollView::setTouchEnabled(bool enabled) {
    m_touchEnabled = enabled;
    // Ends the drag without a coast, but a container past an end is still brought back.
    if (!enabled && m_dragging) onTouchEnded(false);
}

// A hidden ancestor hides this view as well, so its own flag is not enough.
bool ScrollView::isShownInTree() const {
    for (const Node* n = this; n != nullptr; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool ScrollView::onTouchBegan(Touch* touch) {
    // A finger that drags keeps others out; one that only rests there lets the new finger take over.
    if (m_dragging && touch->getID() != m_touchId && m_travel >= kTapDistance) return false;
    m_dragging = false;
    if (!m_touchEnabled || !isShownInTree() || !getWorldBoundingBox().containsPoint(touch->getLocation())) return false;
    stopCoast();
    m_dragging = true;
    m_touchId = touch->getID();
    m_touchStart = convertToNodeSpace(touch->getLocation());
    m_travel = 0.f;
    m_samples.clear();
    // A slide in progress runs on under a finger that only taps.
    m_following = !m_animating;
    if (m_following) recordSample();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (!m_dragging || !m_touchEnabled) return;
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    m_travel = std::max(m_travel, point.distance(m_touchStart));
    if (!m_following) {
        if (m_animating && m_travel < kTapDistance) return;
        // The drag takes over from where the slide has brought the container.
        stopAnimation();
        m_following = true;
        recordSample();
        return;
    }
    // The finger's movement in the view's own space, so scaled parents drag at the finger's pace.
    const float delta = along(point - convertToNodeSpace(touch->getPreviousLocation()));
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
    if (next != current) moveContainer(withAlong(offset, next));
    recordSample();
}

void ScrollView::onTouchEnded(bool fling) {
    if (!m_dragging) return;
    m_dragging = false;
    if (!m_following) return;
    m_following = false;
    const Vec2 offset = m_container->getPosition();
    const Vec2 inside = clamped(offset);
    // A placed offset outlives a tap; once the finger has moved the container, the ends hold.
    if (inside != offset && !m_placed) {
        setContentOffsetInDuration(inside, kBounceBackSeconds);
        return;
    }
    if (!fling || m_travel < kTapDistance) return;
    const float speed = releaseSpeed();
    if (std::fabs(speed) >= kStopSpeed) startCoast(speed);
}

// Must be paired with endChildren. Clips are saved on a stack and intersected, so a nested clip
// can only narrow the outer one.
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
