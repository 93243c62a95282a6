#pragma once

#include <memory>

#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

/// A fresh scene holding one newly created game layer of class T; a layer whose init fails is dropped.
template <class T>
std::unique_ptr<engine::Scene> makeGameScene() {
    auto scene = engine::Scene::create();
    auto layer = std::make_unique<T>();
    if (layer->init()) scene->addChild(std::move(layer));
    return scene;
}

/// Far point that keeps sprites out of sight without removing them (tools, probes, brushes).
inline constexpr engine::Vec2 kParkPosition{100000.f, 100000.f};
/// A fresh far point (9000 + r mod 1000 on each axis, r a 32-bit random word) for items between uses.
engine::Vec2 scatterPosition();

/// The black strip every scene shows below its bottom edge: "DDBlack_Part.png" with its top-edge centre at the
/// view-relative point (320, y), z-order 1000.
engine::Sprite* addBottomStrip(engine::Node* layer, float y);

/// Listeners of a screen that takes no input: the back key does nothing and a lifted finger writes its position
/// to the log as "(POSX*%3.0f,POSY*%3.0f)".
void addTouchLogListeners(engine::Node* layer);
