#pragma once

#include <memory>
#include <vector>

#include "care/Spa_View.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/input/EventDispatcher.h"
#include "support/SceneFixture.h"

namespace care_tests {

/// Boots the game, opens the facial spa directly and plays it with world-space touches.
class SpaFixture : public testing_support::SceneFixture {
protected:
    /// Opens a fresh spa in a window of the given size; with `pastIntro` it waits out the intro lock and the key
    /// delay.
    void openSpa(bool pastIntro = true, float width = 640.f, float height = 1136.f) {
        boot(width, height);
        session->wait(0.5);
        auto scene = Spa_View::createScene();
        spa = static_cast<Spa_View*>(scene->getChildren().front());
        engine::Director::getInstance()->replaceScene(std::move(scene));
        session->frame();
        if (pastIntro) session->wait(1.05);
    }

    /// Slides the strip page by page up to `index`, each page prepared as the play prepares it.
    void turnToPage(int index) {
        while (spa->pageIndex() < index) {
            spa->advancePage();
            session->wait(0.8);
        }
    }
    void markAllStepsDone() {
        for (int step = 1; step <= Spa_View::kTools; ++step) spa->markStepDone(step);
    }

    /// A game-layer design point in world coordinates.
    [[nodiscard]] engine::Vec2 world(const engine::Vec2& game) const {
        return spa->gameLayer()->convertToWorldSpace(game);
    }
    [[nodiscard]] engine::Vec2 icon(int tool) const { return centreOf(spa->panelIcon(tool)); }

    /// Moves the held finger in steps of at most `step` units to each point in turn (world space).
    void moveThrough(const std::vector<engine::Vec2>& points, float step = 4.f) {
        for (const engine::Vec2& to : points) {
            const engine::Vec2 from = m_finger;
            const float d = from.distance(to);
            const int n = std::max(1, static_cast<int>(d / step));
            for (int i = 1; i <= n; ++i) {
                m_finger = from + (to - from) * (static_cast<float>(i) / static_cast<float>(n));
                session->touchMove(m_finger);
            }
        }
    }
    /// One move event straight to a world point.
    void jumpTo(const engine::Vec2& at) {
        m_finger = at;
        session->touchMove(at);
    }
    void press(const engine::Vec2& at) {
        m_finger = at;
        session->touchDown(at);
    }
    void lift() { session->touchUp(m_finger); }

    /// Picks `tool` from its icon and moves its tip (the touch plus `tipOffset`) over game-layer points.
    void work(int tool, const std::vector<engine::Vec2>& tipPoints, const engine::Vec2& tipOffset = {}) {
        press(icon(tool));
        std::vector<engine::Vec2> touches;
        for (const engine::Vec2& p : tipPoints) touches.push_back(world(p - tipOffset));
        moveThrough(touches);
        lift();
    }

    [[nodiscard]] int visibleCount(const std::vector<engine::Sprite*>& sprites) const {
        int n = 0;
        for (const engine::Sprite* s : sprites) n += s->isVisible() ? 1 : 0;
        return n;
    }
    [[nodiscard]] std::vector<engine::Sprite*> bubbles() const {
        std::vector<engine::Sprite*> out;
        for (int i = 0; i < Spa_View::kBubbles; ++i) out.push_back(spa->bubble(i));
        return out;
    }
    [[nodiscard]] std::vector<engine::Sprite*> drops() const {
        std::vector<engine::Sprite*> out;
        for (int i = 0; i < Spa_View::kDrops; ++i) out.push_back(spa->drop(i));
        return out;
    }
    [[nodiscard]] std::vector<engine::Vec2> bubblePoints(int count) const {
        std::vector<engine::Vec2> out;
        for (int i = 0; i < count; ++i) out.push_back(spa->bubble(i)->getPosition());
        return out;
    }

    Spa_View* spa = nullptr;

private:
    engine::Vec2 m_finger;
};

}  // namespace care_tests
