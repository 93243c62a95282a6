/*
 * Turns raw listener callbacks into one followed touch and a back-key call, and switches both
 * listeners on and off with timers on the owner node. A begin stores its touch id in `m_followed`,
 * moves are matched against that id, and the end or cancel of that touch frees it. Callbacks and
 * timers capture `this`, so the object must stay in place while the node can still run them.
 */
#include "kit/SceneInput.h"

#include <utility>
#include <vector>

#include "engine/core/Node.h"
#include "engine/input/Touch.h"

using namespace engine;

void SceneInput::listenTouches(TouchHandlers handlers) {
    auto listener = EventListenerTouchAllAtOnce::create();
    auto first = [](const std::vector<Touch*>& touches) -> const Touch* {
        return touches.empty() ? nullptr : touches.front();
    };
    listener->onTouchesBegan = [this, first, began = std::move(handlers.began)](const std::vector<Touch*>& all,
                                                                                Event*) {
        const Touch* touch = first(all);
        if (!touch || m_followed != -1) return;
        m_followed = touch->getID();
        // The id is taken even without a `began` handler, so the other phases still match.
        if (began) began(*touch);
    };
    listener->onTouchesMoved = [this, first, moved = std::move(handlers.moved)](const std::vector<Touch*>& all,
                                                                                Event*) {
        const Touch* touch = first(all);
        if (touch && touch->getID() == m_followed && moved) moved(*touch);
    };
    auto ending = [this, first](TouchHandler handler) {
        return [this, first, handler = std::move(handler)](const std::vector<Touch*>& all, Event*) {
            const Touch* touch = first(all);
            if (!touch || touch->getID() != m_followed) return;
            m_followed = -1;
            if (handler) handler(*touch);
        };
    };
    // When `ended` doubles as the cancel handler it is copied, and this must happen before the
    // next line moves it away.
    TouchHandler cancelled = handlers.cancelled ? std::move(handlers.cancelled) : handlers.ended;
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
