#include "kit/SceneKit.h"

#include <cstdio>

#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "engine/input/EventListener.h"
#include "menus/Loading_Screen.h"
#include "shell/DesignSpace.h"

std::unique_ptr<engine::Scene> loadingScreen(float fade) {
    if (fade <= 0.f) return Loading_Screen::createScene();
    return engine::TransitionFade::create(fade, Loading_Screen::createScene(), engine::Color3B::BLACK);
}

std::string numbered(const char* pattern, int n) {
    // The buffer holds 127 characters and a terminator, so a longer result is cut.
    // "RR_One_Use_%d.png" with 3 gives "RR_One_Use_3.png".
    char text[128];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

std::string numbered(const char* pattern, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void playCheer(engine::Node& owner, std::uint8_t& armed, std::function<void(float)> rearm) {
    // A cheer asked for during the wait is dropped, not queued. `rearm` has to clear `armed`,
    // since nothing here does.
    if (armed) return;
    armed = 1;
    owner.scheduleOnce(std::move(rearm), 5.0f, "sound_true");
    const unsigned k = 1u + engine::random32() % 9u;
    engine::SoundPlayer::getInstance()->playEffect("appritation_" + std::to_string(k) + ".mp3");
}

engine::Vec2 scatterPosition() {
    // Each axis lands between 9000 and 9999, so two calls seldom give the same point.
    const float x = 9000.f + static_cast<float>(engine::random32() % 1000u);
    const float y = 9000.f + static_cast<float>(engine::random32() % 1000u);
    return {x, y};
}

void pressPulse(engine::Node* node, double seconds) {
    const float s = meanDesignScale();
    node->runAction(
        engine::Sequence::create(engine::ScaleTo::create(seconds, 0.9f * s), engine::ScaleTo::create(seconds, s)));
}

engine::Sprite* addBottomStrip(engine::Node* layer, float y) {
    auto strip = engine::Sprite::create("DDBlack_Part.png");
    strip->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_TOP);
    strip->setPosition(viewRelative(kDesignCentre.x, y));
    return layer->addChild(std::move(strip), kBottomStripZ);
}

void addTouchLogListeners(engine::Node* layer) {
    auto keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [](engine::KeyCode, engine::Event*) {};
    layer->addEventListener(std::move(keys));

    auto touches = engine::EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [](const std::vector<engine::Touch*>&, engine::Event*) {};
    touches->onTouchesMoved = [](const std::vector<engine::Touch*>&, engine::Event*) {};
    touches->onTouchesEnded = [](const std::vector<engine::Touch*>& all, engine::Event*) {
        for (const engine::Touch* touch : all)
            engine::log("(POSX*%3.0f,POSY*%3.0f)", touch->getLocation().x, touch->getLocation().y);
    };
    layer->addEventListener(std::move(touches));
}
