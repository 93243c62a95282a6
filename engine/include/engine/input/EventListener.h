#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/NodeListener.h"
#include "engine/input/Touch.h"

namespace engine {

/// Key codes the game listens for.
enum class KeyCode : int { None = 0, Back = 6, Escape = 6 };

class EventDispatcher;

/// The base of every listener kind. A touch it saw begin it also sees end (ended or cancelled), even if it was
/// disabled or the dispatcher was switched off in between; the dispatcher keeps that account.
class EventListener : public NodeListener {
private:
    friend class EventDispatcher;
    /// Touch ids whose beginning this listener heard and whose end it has not heard yet.
    std::vector<int> m_begun;
};

/// Something delivered to listeners. `stopPropagation` keeps it from listeners further down.
class Event {
public:
    void stopPropagation() { m_stopped = true; }
    [[nodiscard]] bool isStopped() const { return m_stopped; }

private:
    bool m_stopped = false;
};

/// Receives all touches of a phase at once.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    using Handler = std::function<void(const std::vector<Touch*>&, Event*)>;
    static std::unique_ptr<EventListenerTouchAllAtOnce> create() {
        return std::make_unique<EventListenerTouchAllAtOnce>();
    }
    Handler onTouchesBegan;
    Handler onTouchesMoved;
    Handler onTouchesEnded;
    Handler onTouchesCancelled;
};

/// Receives one touch at a time; `onTouchBegan` returning true claims the touch for the later phases.
class EventListenerTouchOneByOne : public EventListener {
public:
    static std::unique_ptr<EventListenerTouchOneByOne> create() {
        return std::make_unique<EventListenerTouchOneByOne>();
    }
    /// When true, a claimed touch reaches no listener below this one.
    void setSwallowTouches(bool on) { m_swallow = on; }
    [[nodiscard]] bool isSwallowTouches() const { return m_swallow; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    friend class EventDispatcher;
    /// Touch ids this listener claimed.
    std::vector<int> m_claimed;
    bool m_swallow = false;
};

class EventListenerKeyboard : public EventListener {
public:
    using Handler = std::function<void(KeyCode, Event*)>;
    static std::unique_ptr<EventListenerKeyboard> create() { return std::make_unique<EventListenerKeyboard>(); }
    Handler onKeyPressed;
    Handler onKeyReleased;
};

}  // namespace engine
