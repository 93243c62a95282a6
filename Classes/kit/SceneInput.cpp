#include "kit/SceneInput.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Node.h"
#include "engine/input/Touch.h"

using namespace engine;

namespace {

const Touch* withId(const std::vector<Touch*>& touches, int id) {
    for (const Touch* t : touches)
        if (t->getID() == id) return t;
    return nullptr;
}

}  // namespace

bool SceneInput::followedBlocks() const {
    return m_travel >= kDragSlop || (m_holds && m_holds());
}

void SceneInput::listenTouches(TouchHandlers handlers, std::function<bool()> holds) {
    auto listener = EventListenerTouchAllAtOnce::create();
    m_holds = std::move(holds);
    TouchHandler cancelled = handlers.cancelled ? std::move(handlers.cancelled) : handlers.ended;
    listener->onTouchesBegan = [this, began = std::move(handlers.began), cancelled](const std::vector<Touch*>& all,
                                                                                    Event*) {
        for (const Touch* touch : all) {
            if (m_followed && followedBlocks()) return;
            if (m_followed) {
                // The resting finger holds nothing: the new one is followed, the resting one ends as cancelled.
                const Touch resting = *m_followed;
                m_followed.reset();
                if (cancelled) cancelled(resting);
            }
            m_followed = *touch;
            m_travel = 0.f;
            if (began) began(*touch);
        }
    };
    listener->onTouchesMoved = [this, moved = std::move(handlers.moved)](const std::vector<Touch*>& all, Event*) {
        const Touch* touch = m_followed ? withId(all, m_followed->getID()) : nullptr;
        if (!touch) return;
        m_followed = *touch;
        m_travel = std::max(m_travel, touch->getLocation().distance(touch->getStartLocation()));
        if (moved) moved(*touch);
    };
    auto ending = [this](TouchHandler handler) {
        return [this, handler = std::move(handler)](const std::vector<Touch*>& all, Event*) {
            const Touch* touch = m_followed ? withId(all, m_followed->getID()) : nullptr;
            if (!touch) return;
            m_followed.reset();
            if (handler) handler(*touch);
        };
    };
    listener->onTouchesEnded = ending(std::move(handlers.ended));
    listener->onTouchesCancelled = ending(std::move(cancelled));
    m_touch = m_owner.addEventListener(std::move(listener));
    m_touch->setEnabled(true);
}

void SceneInput::listenBackKey(std::function<void()> onBack, bool enabled) {
    auto listener = EventListenerKeyboard::create();
    listener->onKeyReleased = [onBack = std::move(onBack)](KeyCode key, Event*) {
        if (key == KeyCode::Back && onBack) onBack();
    };
    m_keys = m_owner.addEventListener(std::move(listener));
    m_keys->setEnabled(enabled);
}

void SceneInput::touchesOn() {
    if (m_touch) m_touch->setEnabled(true);
}

void SceneInput::lockTouches(float seconds) {
    if (m_touch) m_touch->setEnabled(false);
    // A lock of 2 s set at 0.5 s, during one of 0.75 s, ends at 2.5 s; without this the older
    // timer would reopen touches at 0.75 s.
    m_owner.unschedule("set_touch_on");
    m_owner.scheduleOnce([this](float) { touchesOn(); }, seconds, "set_touch_on");
}

void SceneInput::keysOn() {
    if (m_keys) m_keys->setEnabled(true);
}

void SceneInput::keysOff() {
    if (m_keys) m_keys->setEnabled(false);
}

void SceneInput::lockKeys(float seconds) {
    keysOff();
    keysOnAfter(seconds);
}

void SceneInput::keysOnAfter(float seconds) {
    // `m_keys` is read when the timer fires, so this may be called before `listenBackKey`.
    m_owner.scheduleOnce([this](float) { keysOn(); }, seconds, "enableKeypad");
}
