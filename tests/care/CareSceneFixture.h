#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "support/SceneFixture.h"

namespace care_tests {

/// Boots the game, opens care scene `T` directly and plays it with world-space touches. `T` is the scene
/// class itself or a test subclass of it; the scene is reached through `scene`.
template <class T>
class CareSceneFixture : public testing_support::SceneFixture {
protected:
    /// Opens a fresh scene; with `pastIntro` it waits out the intro lock and the key delay.
    void open(bool pastIntro = true) {
        boot();
        session->wait(0.5);
        auto holder = engine::Scene::create();
        auto layer = std::make_unique<T>();
        layer->init();
        scene = holder->addChild(std::move(layer));
        engine::Director::getInstance()->replaceScene(std::move(holder));
        session->frame();
        if (pastIntro) session->wait(1.15);
    }

    /// A game-layer point in world coordinates.
    [[nodiscard]] engine::Vec2 world(const engine::Vec2& game) const {
        return scene->gameLayer()->convertToWorldSpace(game);
    }
    [[nodiscard]] engine::Vec2 icon(int tool) const { return centreOf(scene->panelIcon(tool)); }

    void press(const engine::Vec2& at) {
        m_finger = at;
        session->touchDown(at);
    }
    /// One move event straight to a world point.
    void jumpTo(const engine::Vec2& at) {
        m_finger = at;
        session->touchMove(at);
    }
    /// One move event that puts the tool's working end (the touch plus `tipOffset`) on a game-layer point.
    void tipTo(const engine::Vec2& game, const engine::Vec2& tipOffset) { jumpTo(world(game - tipOffset)); }
    /// `n` move events of one unit each, back and forth around the current finger point.
    void wiggle(int n) {
        const engine::Vec2 base = m_finger;
        for (int i = 0; i < n; ++i) jumpTo(base + engine::Vec2(static_cast<float>(i % 2), 0.f));
    }
    void lift() { session->touchUp(m_finger); }
    [[nodiscard]] engine::Vec2 finger() const { return m_finger; }

    T* scene = nullptr;

private:
    engine::Vec2 m_finger;
};

}  // namespace care_tests
