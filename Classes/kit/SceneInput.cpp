#include "kit/SceneInput.h"

#include <utility>
#include <vector>

#include "engine/core/Node.h"
#include "engine/input/Touch.h"

using namespace engine;

void SceneInput::listenTouches(TouchHandlers handlers) {
    auto listener = EventListenerTouchAllAtOnce::create();
    auto phase = [](TouchHandler handler) {
        return [handler = std::move(handler)](const std::vector<Touch*>& touches, Event*) {
            if (handler && !touches.empty() && touches.front()) handler(*touches.front());
        };
    };
    listener->onTouchesBegan = phase(std::move(handlers.began));
    listener->onTouchesMoved = phase(std::move(handlers.moved));
    listener->onTouchesEnded = phase(std::move(handlers.ended));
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
    m_owner.scheduleOnce([this](float) { keysOn(); }, seconds, "enableKeypad");
}
