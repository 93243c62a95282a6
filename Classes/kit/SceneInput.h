#pragma once

#include <functional>
#include <optional>

#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"

namespace engine {
class Node;
}  // namespace engine

/// The input of one scene: its all-at-once touch listener and its back-key listener, both registered with the
/// scene's layer, and the two locks every scene puts on them: the touch lock (touches off now, on again after a
/// time, schedule key "set_touch_on") and the key lock (schedule key "enableKeypad"). A later lock replaces a
/// pending one. Scenes keep one as a member and name their own `set_touch_on`, `set_touch_off` and
/// `enableKeypad` after these steps.
///
/// The touch rules of every scene that picks things live here, once: the scene follows one touch at a time
/// and a cancelled touch ends as a release does. The followed touch keeps every other finger out while it
/// holds something (what the scene's `holds` says: a tool, a piece, a flower, a ring) or drags (it has moved
/// kDragSlop or more from where it began: a map or a strip being scrolled); such a finger is ignored from its
/// beginning to its end. A followed touch that holds nothing blocks nothing: a finger coming down then is
/// followed instead, and the scene sees the resting one end as cancelled (which picks and taps nothing).
/// The engine's part is that the listener hears the end of a touch it saw begin even through a touch lock,
/// so a held tool is always put down.
class SceneInput {
public:
    using TouchHandler = std::function<void(const engine::Touch&)>;
    /// The phases a scene answers; an empty handler ignores its phase. Without `cancelled` a cancel reaches
    /// `ended`.
    struct TouchHandlers {
        TouchHandler began;
        TouchHandler moved;
        TouchHandler ended;
        TouchHandler cancelled;
    };
    /// Travel in world units from which a touch drags (the tap slop of the scenes).
    static constexpr float kDragSlop = 10.f;

    explicit SceneInput(engine::Node& owner) : m_owner(owner) {}
    SceneInput(const SceneInput&) = delete;
    SceneInput& operator=(const SceneInput&) = delete;

    /// Registers the touch listener, enabled. `holds` says whether the followed touch holds something now;
    /// without it a touch holds something only while it drags.
    void listenTouches(TouchHandlers handlers, std::function<bool()> holds = {});
    /// Registers the back-key listener: only the back key, when released, reaches `onBack`.
    void listenBackKey(std::function<void()> onBack, bool enabled);

    void touchesOn();
    /// The touch lock: touches off, a pending unlock cancelled, touches on again after `seconds`.
    void lockTouches(float seconds);
    void keysOn();
    /// The key lock: keys off, on again after `seconds`.
    void lockKeys(float seconds);
    /// Keys on after `seconds` (a pending one replaced), whatever they are now.
    void keysOnAfter(float seconds);
    void keysOff();

    [[nodiscard]] engine::EventListenerTouchAllAtOnce* touchListener() const { return m_touch; }
    [[nodiscard]] engine::EventListenerKeyboard* keyListener() const { return m_keys; }
    [[nodiscard]] bool touchesEnabled() const { return m_touch && m_touch->isEnabled(); }

private:
    engine::Node& m_owner;
    engine::EventListenerTouchAllAtOnce* m_touch = nullptr;
    engine::EventListenerKeyboard* m_keys = nullptr;
    [[nodiscard]] bool followedBlocks() const;

    std::function<bool()> m_holds;
    /// The touch the scene follows, as last seen; empty while no finger is followed.
    std::optional<engine::Touch> m_followed;
    float m_travel = 0.f;
};
