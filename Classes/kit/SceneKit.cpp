#include "kit/SceneKit.h"

#include "shell/GameGlobals.h"

engine::Sprite* addBottomStrip(engine::Node* layer, float y) {
    auto strip = engine::Sprite::create("DDBlack_Part.png");
    strip->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_TOP);
    strip->setPosition(viewRelative(320.f, y));
    return layer->addChild(std::move(strip), 1000);
}
