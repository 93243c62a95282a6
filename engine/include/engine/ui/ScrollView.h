#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace engine {

class EventListenerTouchOneByOne;
class Touch;

/// A window onto a larger container that the finger drags along one axis.
///
/// The scroll view's content size is the visible window (the view size); its only child is the inner
/// container, whose content size is the scrollable size and whose position is the content offset. Children
/// added through the scroll view go into the container and are clipped to the window when drawn.
///
/// On the scrolling axis the offset stays between `view - content` and 0 (when the content is smaller than
/// the view, a vertical view keeps it at the top and a horizontal one at the left); only `placeContentOffset`
/// puts it elsewhere, where it rests until a drag or another offset moves it. A touch that begins
/// inside the window drags the container by the finger's movement along that axis; the touch is claimed but
/// never swallowed, so other listeners of the scene hear it too. With bounce on, the container can be dragged
/// past either end with resistance and slides back within 0.2 s of the release; with bounce off it stops at
/// the ends. One finger drags at a time: a second finger is ignored while the first drags (has moved
/// `kTapDistance`), and takes over from a first finger that only rests.
///
/// A finger that comes down while the container slides toward a set offset (or back from past an end) leaves
/// that slide running until it has moved `kTapDistance` from where it came down; from then on it drags. A
/// finger that comes down on a coasting container catches it. A release inside the ends after a drag of at
/// least `kTapDistance` keeps the speed of its last tenth of a second and slows down; the coast stops at an
/// end, or with bounce on runs a little past it and slides back.
class ScrollView : public Node {
public:
    enum class Direction { Vertical, Horizontal };

    /// A finger that moves less than this (in the view's space) taps rather than drags.
    static constexpr float kTapDistance = 10.f;

    ScrollView();
    ~ScrollView() override;
    static std::unique_ptr<ScrollView> create() { return std::make_unique<ScrollView>(); }
    static std::unique_ptr<ScrollView> create(const Size& viewSize, Direction direction) {
        auto view = std::make_unique<ScrollView>();
        view->setDirection(direction);
        view->setViewSize(viewSize);
        return view;
    }

    void setDirection(Direction direction);
    [[nodiscard]] Direction getDirection() const { return m_direction; }

    /// The visible window (the node's content size). The offset is brought back into range.
    void setViewSize(const Size& size);
    [[nodiscard]] const Size& getViewSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;

    /// The scrollable size (the container's content size); the offset goes back to the start (top or left).
    void setInnerContainerSize(const Size& size);
    [[nodiscard]] const Size& getInnerContainerSize() const;
    [[nodiscard]] Node* getContainer() const { return m_container; }

    /// Children go into the container.
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZOrder = 0, int tag = -1) {
        return m_container->addChild(std::move(child), localZOrder, tag);
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZOrder, const std::string& name) {
        return m_container->addChild(std::move(child), localZOrder, name);
    }

    /// Moves the container to `offset` (clamped on the scrolling axis), at once or over 0.15 s.
    void setContentOffset(const Vec2& offset, bool animated = false);
    /// Moves the container to `offset` (clamped on the scrolling axis) evenly over `seconds`; it is exactly
    /// there once that time has passed.
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    /// Puts the container at `offset` as given, past an end too (content laid out to start a little in from
    /// the window's edge). It rests there through taps; a drag from there moves it as from past an end and its
    /// release brings it within the ends, as does any later offset.
    void placeContentOffset(const Vec2& offset);
    [[nodiscard]] Vec2 getContentOffset() const;
    /// The lowest and highest offsets on the scrolling axis (the other component is the current offset's).
    [[nodiscard]] Vec2 minContainerOffset() const;
    [[nodiscard]] Vec2 maxContainerOffset() const;

    void setBounceable(bool bounce) { m_bounce = bounce; }
    [[nodiscard]] bool isBounceable() const { return m_bounce; }
    /// While off, drags are ignored (and a drag in progress stops).
    void setTouchEnabled(bool enabled);
    [[nodiscard]] bool isTouchEnabled() const { return m_touchEnabled; }
    /// Whether a finger is dragging the container now.
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    /// Whether the container is sliding toward a set offset, back from past an end, or coasting after a flick.
    [[nodiscard]] bool isScrolling() const { return m_animating || m_coasting; }
    /// Whether the container is coasting after a flick.
    [[nodiscard]] bool isCoasting() const { return m_coasting; }
    [[nodiscard]] EventListenerTouchOneByOne* getTouchListener() const { return m_listener; }

    void beginChildren(DrawList& list, const Affine& world) const override;
    void endChildren(DrawList& list) const override;

private:
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(bool fling);
    /// Every move of the container but placeContentOffset's.
    void moveContainer(const Vec2& position);
    void stopAnimation();
    void stepAnimation(float dt);
    void recordSample();
    [[nodiscard]] float releaseSpeed() const;
    void startCoast(float speed);
    void stopCoast();
    void stepCoast(float dt);
    /// The axis component that scrolls.
    [[nodiscard]] float along(const Vec2& v) const;
    [[nodiscard]] Vec2 withAlong(const Vec2& v, float value) const;
    [[nodiscard]] float minAlong() const;
    [[nodiscard]] float maxAlong() const;
    [[nodiscard]] Vec2 clamped(const Vec2& offset) const;
    [[nodiscard]] bool isShownInTree() const;

    Node* m_container = nullptr;
    EventListenerTouchOneByOne* m_listener = nullptr;
    Direction m_direction = Direction::Vertical;
    bool m_bounce = true;
    bool m_touchEnabled = true;
    bool m_dragging = false;
    // The container rests where placeContentOffset put it (nothing has moved it since).
    bool m_placed = false;
    // Whether the finger moves the container yet (it waits while a slide runs).
    bool m_following = false;
    int m_touchId = 0;
    Vec2 m_touchStart;
    float m_travel = 0.f;
    struct Sample {
        double time;
        float along;
    };
    std::vector<Sample> m_samples;
    bool m_coasting = false;
    float m_speed = 0.f;
    bool m_animating = false;
    Vec2 m_animFrom;
    Vec2 m_animTo;
    double m_animDuration = 0;
    double m_animElapsed = 0;
    mutable std::vector<std::optional<Rect>> m_savedClips;
};

}  // namespace engine
