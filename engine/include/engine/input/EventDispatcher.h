#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/input/EventListener.h"

namespace engine {

class Scene;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

/// Delivers touches and keys to the listeners of the running scene, those of nodes drawn on top first.
/// One instance; the director's reset forgets the fingers down.
class EventDispatcher {
public:
    static EventDispatcher* getInstance();

    /// The global switch (the director's input switch): while off, nothing is delivered.
    void setEnabled(bool on);
    [[nodiscard]] bool isEnabled() const;

    // --- the hosts' input entry: the running scene (and the view) found here ------------------------------
    /// One phase of finger `id` at a pixel point of the window, delivered at the world point the view maps it to.
    /// Nothing happens before there is a view and a running scene.
    void touch(TouchPhase phase, int id, const Vec2& pixel);
    /// The same at a world point, for a host that works in world coordinates (a script runner).
    void touchAtWorld(TouchPhase phase, int id, const Vec2& world);
    /// The key pressed and released.
    void key(KeyCode key);

    /// One phase of one finger at a world point, delivered to `scene` (null: only the fingers are kept).
    void dispatchTouch(Scene* scene, TouchPhase phase, int id, const Vec2& world);
    /// A key pressed or released, delivered to `scene`.
    void dispatchKey(Scene* scene, KeyCode key, bool pressed);
    /// How many key events have been dispatched: listeners that see the same number saw the same event.
    [[nodiscard]] std::uint64_t keyEvents() const { return m_keyEvents; }

    /// Fingers currently down.
    [[nodiscard]] std::size_t activeTouches() const { return m_touches.size(); }
    void clearTouches() { m_touches.clear(); }

private:
    EventDispatcher() = default;
    std::vector<std::unique_ptr<Touch>> m_touches;
    std::uint64_t m_keyEvents = 0;
};

}  // namespace engine
