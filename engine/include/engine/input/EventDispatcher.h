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

    /// One phase of one finger at a world point.
    void dispatchTouch(Scene* scene, TouchPhase phase, int id, const Vec2& world);
    /// A key pressed and released.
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
