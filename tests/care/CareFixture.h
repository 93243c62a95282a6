#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "care/Manicure.h"
#include "care/Padicure.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "kit/CareActivity.h"
#include "support/SceneFixture.h"

namespace care_tests {

/// Boots the game, opens a care scene of class `T` (the scene class, a test subclass of it or a test activity)
/// directly and plays it with world-space touches. The scene is reached through `scene`.
template <class T>
class CareFixture : public testing_support::SceneFixture {
protected:
    /// Opens a fresh `T` in a window of the given size; with `pastIntro` it waits out the intro lock and the key
    /// delay.
    void open(bool pastIntro = true, float width = 640.f, float height = 1136.f) {
        boot(width, height);
        session->wait(0.5);
        auto holder = engine::Scene::create();
        auto layer = std::make_unique<T>();
        layer->init();
        scene = holder->addChild(std::move(layer));
        show(std::move(holder), pastIntro);
    }
    /// Opens a scene made by a factory whose layer is a `T`.
    void openMade(std::unique_ptr<engine::Scene> (*create)(), bool pastIntro = true) {
        boot();
        session->wait(0.5);
        auto holder = create();
        scene = dynamic_cast<T*>(holder->getChildren().front());
        ASSERT_NE(scene, nullptr);
        show(std::move(holder), pastIntro);
    }

    /// Slides the strip page by page up to `index`, each page prepared as the play prepares it.
    void turnToPage(int index) {
        while (scene->pageIndex() < index) {
            scene->advancePage();
            session->wait(0.8);
        }
    }
    void markAllStepsDone(int steps) {
        for (int step = 1; step <= steps; ++step) scene->markStepDone(step);
    }

    /// A game-layer point in world coordinates.
    [[nodiscard]] engine::Vec2 world(const engine::Vec2& game) const {
        return scene->gameLayer()->convertToWorldSpace(game);
    }
    [[nodiscard]] engine::Vec2 icon(int tool) const { return centreOf(scene->panelIcon(tool)); }
    /// Where the finger goes so that a tip `probe` from the touch sits on a game-layer point.
    [[nodiscard]] engine::Vec2 touchFor(const engine::Vec2& game, const engine::Vec2& probe) const {
        return world(game - probe);
    }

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
    void tipTo(const engine::Vec2& game, const engine::Vec2& tipOffset) { jumpTo(touchFor(game, tipOffset)); }
    /// `n` move events of one unit each, back and forth around the current finger point.
    void wiggle(int n) {
        const engine::Vec2 base = m_finger;
        for (int i = 0; i < n; ++i) jumpTo(base + engine::Vec2(static_cast<float>(i % 2), 0.f));
    }
    /// Moves the held finger in steps of at most `step` units to each point in turn (world space).
    void moveThrough(const std::vector<engine::Vec2>& points, float step = 4.f) {
        for (const engine::Vec2& to : points) {
            const engine::Vec2 from = m_finger;
            const int n = std::max(1, static_cast<int>(from.distance(to) / step));
            for (int i = 1; i <= n; ++i) jumpTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(n)));
        }
    }
    void moveTo(const engine::Vec2& to, float step = 4.f) { moveThrough({to}, step); }
    void lift() { session->touchUp(m_finger); }
    /// A tap: down, one frame, up at the same point.
    void tap(const engine::Vec2& at) {
        press(at);
        session->frame();
        lift();
    }
    [[nodiscard]] engine::Vec2 fingerAt() const { return m_finger; }

    T* scene = nullptr;

private:
    void show(std::unique_ptr<engine::Scene> holder, bool pastIntro) {
        engine::Director::getInstance()->replaceScene(std::move(holder));
        session->frame();
        if (pastIntro) session->wait(1.15);
    }

    engine::Vec2 m_finger;
};

/// One of the two nail-care scenes, for tests that run over both.
struct NailScene {
    const char* name;
    std::unique_ptr<engine::Scene> (*create)();
};

inline std::vector<NailScene> bothNailScenes() {
    return {{"Manicure", &Manicure::createScene}, {"Padicure", &Padicure::createScene}};
}

/// The care fixture over the nail scene of the test's parameter.
class NailFixture : public CareFixture<NailCare>, public ::testing::WithParamInterface<NailScene> {
protected:
    void open(bool pastIntro = true) { openMade(GetParam().create, pastIntro); }
    [[nodiscard]] bool isPedicure() const { return std::string(GetParam().name) == "Padicure"; }
};

}  // namespace care_tests
