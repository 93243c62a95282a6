#include "kit/DoneButton.h"

#include "engine/core/Node.h"
#include "engine/core/Sprite.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"

using namespace engine;

namespace {
constexpr float kPressSeconds = 0.2f;
}  // namespace

Sprite* DoneButton::create(Node& parent, const Place& place) {
    auto done = Sprite::create("Setting_Done.png");
    done->setScale(meanDesignScale());
    done->setPosition(viewRelativeNearTop(place.x, 1070.f));
    if (place.globalZ > 0.f) done->setGlobalZOrder(place.globalZ);
    done->setVisible(false);
    m_sprite = parent.addChild(std::move(done), place.z);
    GameHelper::Scale_in_out(m_sprite);
    return m_sprite;
}

bool DoneButton::hit(const Vec2& point) const {
    return shown() && m_sprite->getBoundingBox().containsPoint(point);
}

void DoneButton::show() {
    m_sprite->setVisible(true);
}

bool DoneButton::shown() const {
    return m_sprite->isVisible();
}

void DoneButton::press(Press how) {
    switch (how) {
        case Press::Squeeze:
            pressPulse(m_sprite, kPressSeconds);
            break;
        case Press::StopAndSqueeze:
            m_sprite->stopAllActions();
            pressPulse(m_sprite, kPressSeconds);
            break;
        case Press::StopAndPlainOnce:
            GameHelper::Scale_in_out_once(m_sprite);
            break;
    }
}
