#include "kit/ParentalGate.h"

#include <utility>

#include "BuildSettings.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"

using namespace engine;

namespace {

// Above every popup and panel of the scenes that use it.
constexpr int kGateZ = 20000;
constexpr float kGateGlobalZ = 5000.f;
constexpr int kCloseKey = 10;

constexpr Vec2 kCentre{320.f, 568.f};
constexpr Vec2 kClose{556.f, 836.f};
constexpr float kTaskY = 730.f;
constexpr Vec2 kFirstAt{135.f, kTaskY};
constexpr Vec2 kPlusAt{210.f, kTaskY};
constexpr Vec2 kSecondAt{285.f, kTaskY};
constexpr Vec2 kEqualsAt{360.f, kTaskY};
constexpr Vec2 kSlotAt[2] = {{440.f, kTaskY}, {520.f, kTaskY}};
// Keys 1 to 5 in the upper row, 6 to 9 and 0 in the lower one.
constexpr float kKeyX[5] = {120.f, 220.f, 320.f, 420.f, 520.f};
constexpr float kKeyRowY[2] = {560.f, 440.f};

struct Shut {
    bool on = build_settings::ParentalGate;
    int wrongInARow = 0;
    double until = -1.0;  // game time until which the gate stays shut
};
Shut& shut() {
    static Shut s;
    return s;
}

Vec2 keyPlace(int digit) {
    const int slot = digit == 0 ? 9 : digit - 1;
    return {kKeyX[slot % 5], kKeyRowY[slot / 5]};
}

}  // namespace

bool ParentalGate::isOn() {
    return shut().on;
}

void ParentalGate::setOn(bool on) {
    shut().on = on;
}

void ParentalGate::reset() {
    shut().wrongInARow = 0;
    shut().until = -1.0;
}

ParentalGate* ParentalGate::showingOn(const Node& host) {
    return dynamic_cast<ParentalGate*>(host.getChildByTag(kTag));
}

void ParentalGate::ask(Node& host, std::function<void()> proceed) {
    if (!isOn()) {
        proceed();
        return;
    }
    if (showingOn(host) != nullptr) return;
    if (Director::getInstance()->getTime() < shut().until) {
        log("Parental gate: shut after %d wrong answers", kWrongAnswersToShut);
        return;
    }
    auto gate = std::make_unique<ParentalGate>(std::move(proceed));
    gate->setPosition(gameLayerOffset());
    gate->setGlobalZOrder(kGateGlobalZ);
    ParentalGate* shown = host.addChild(std::move(gate), kGateZ, kTag);
    shown->build();
    shown->listen();
}

ParentalGate::ParentalGate(std::function<void()> proceed) : m_proceed(std::move(proceed)) {
    // A total of ten or more: two digits to find, never a single tap.
    m_first = randomInt(2, 9);
    m_second = randomInt(10 - m_first, 9);
}

void ParentalGate::build() {
    auto add = [this](const std::string& file, const Vec2& at) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(designPoint(at));
        sprite->setGlobalZOrder(kGateGlobalZ);
        return addChild(std::move(sprite));
    };
    add("Bg_Transparent.png", kCentre);
    add("Gate_Panel.png", kCentre);
    m_close = add("Gate_Close.png", kClose);
    add(numbered("Gate_Number_%d.png", m_first), kFirstAt);
    add("Gate_Plus.png", kPlusAt);
    add(numbered("Gate_Number_%d.png", m_second), kSecondAt);
    add("Gate_Equals.png", kEqualsAt);
    for (int i = 0; i < 2; ++i) {
        add("Gate_Slot.png", kSlotAt[i]);
        m_slots[i] = add("Gate_Number_0.png", kSlotAt[i]);
        m_slots[i]->setVisible(false);
    }
    for (int digit = 0; digit <= 9; ++digit) m_keys[digit] = add(numbered("Gate_Key_%d.png", digit), keyPlace(digit));
}

void ParentalGate::listen() {
    auto touches = EventListenerTouchOneByOne::create();
    // Every touch that begins while the gate shows is the gate's: nothing under it sees one.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        touchBegan(*touch);
        return true;
    };
    touches->onTouchEnded = [this](Touch* touch, Event*) { touchEnded(*touch); };
    touches->onTouchCancelled = [this](Touch* touch, Event*) {
        // A cancelled touch presses nothing.
        if (touch->getID() == m_followed) m_followed = -1;
    };
    addEventListener(std::move(touches))->setEnabled(true);

    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event* event) {
        if (key != KeyCode::Back) return;
        event->stopPropagation();
        close();
    };
    keys->onKeyPressed = [](KeyCode key, Event* event) {
        if (key == KeyCode::Back) event->stopPropagation();
    };
    addEventListener(std::move(keys))->setEnabled(true);
}

void ParentalGate::touchBegan(const Touch& touch) {
    if (m_closing) return;
    // The latest finger down is the one followed: a finger resting on the screen (a hand holding the tablet)
    // blocks no key, and its lift presses nothing.
    m_followed = touch.getID();
    m_pressedKey = keyAt(touch.getLocation());
}

void ParentalGate::touchEnded(const Touch& touch) {
    if (touch.getID() != m_followed) return;
    m_followed = -1;
    // A key counts when the finger lifts on the key it went down on.
    const int key = keyAt(touch.getLocation());
    if (key != -1 && key == m_pressedKey) press(key);
}

int ParentalGate::keyAt(const Vec2& world) const {
    const Vec2 p = convertToNodeSpace(world);
    if (m_close->getBoundingBox().containsPoint(p)) return kCloseKey;
    for (int digit = 0; digit <= 9; ++digit)
        if (m_keys[digit]->getBoundingBox().containsPoint(p)) return digit;
    return -1;
}

void ParentalGate::press(int key) {
    if (m_closing) return;
    GameHelper::Tap_sound();
    if (key == kCloseKey) {
        close();
        return;
    }
    GameHelper::Scale_in_out_once(m_keys[key]);
    m_slots[m_entered.size()]->setTexture(numbered("Gate_Number_%d.png", key));
    m_slots[m_entered.size()]->setVisible(true);
    m_entered.push_back(key);
    if (m_entered.size() < 2) return;

    const int total = m_first + m_second;
    const bool right = m_entered[0] == total / 10 && m_entered[1] == total % 10;
    Shut& s = shut();
    if (right) {
        s.wrongInARow = 0;
    } else if (++s.wrongInARow >= kWrongAnswersToShut) {
        s.wrongInARow = 0;
        s.until = Director::getInstance()->getTime() + kShutSeconds;
        log("Parental gate: %d wrong answers, shut for %.0f s", kWrongAnswersToShut, kShutSeconds);
    }
    std::function<void()> proceed = right ? std::move(m_proceed) : nullptr;
    close();
    if (proceed) proceed();
}

void ParentalGate::close() {
    if (m_closing) return;
    m_closing = true;
    m_proceed = nullptr;
    removeFromParent();
}
