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
#include "support/SceneFixture.h"

namespace care_tests {

/// One of the two nail-care scenes, for tests that run over both.
struct NailScene {
    const char* name;
    std::unique_ptr<engine::Scene> (*create)();
};

inline std::vector<NailScene> bothNailScenes() {
    return {{"Manicure", &Manicure::createScene}, {"Padicure", &Padicure::createScene}};
}

/// Boots the game, opens a nail-care scene directly and plays it with world-space touches.
class NailFixture : public testing_support::SceneFixture, public ::testing::WithParamInterface<NailScene> {
protected:
    void open(bool pastIntro = true) {
        boot();
        session->wait(0.5);
        auto scene = GetParam().create();
        nails = static_cast<NailCare*>(scene->getChildren().front());
        engine::Director::getInstance()->replaceScene(std::move(scene));
        session->frame();
        if (pastIntro) session->wait(1.15);
    }
    /// Slides the strip page by page up to `index`, each page prepared as the play prepares it.
    void goToPage(int index) {
        while (nails->pageIndex() < index) {
            nails->advancePage();
            session->wait(0.8);
        }
    }
    [[nodiscard]] bool isPedicure() const { return std::string(GetParam().name) == "Padicure"; }

    [[nodiscard]] engine::Vec2 world(const engine::Vec2& game) const {
        return nails->gameLayer()->convertToWorldSpace(game);
    }
    [[nodiscard]] engine::Vec2 icon(int tool) const { return centreOf(nails->panelIcon(tool)); }

    void press(const engine::Vec2& at) {
        m_finger = at;
        session->touchDown(at);
    }
    void jumpTo(const engine::Vec2& at) {
        m_finger = at;
        session->touchMove(at);
    }
    void lift() { session->touchUp(m_finger); }
    /// Moves the held finger to `to` in steps of at most `step` units.
    void moveTo(const engine::Vec2& to, float step = 4.f) {
        const engine::Vec2 from = m_finger;
        const int n = std::max(1, static_cast<int>(from.distance(to) / step));
        for (int i = 1; i <= n; ++i) jumpTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(n)));
    }
    /// A tap: down, one frame, up at the same point.
    void tap(const engine::Vec2& at) {
        press(at);
        session->frame();
        lift();
    }

    /// Places the finger so that the tip probe, `probe` from the touch, sits on a game-layer point.
    [[nodiscard]] engine::Vec2 touchFor(const engine::Vec2& game, const engine::Vec2& probe) const {
        return world(game - probe);
    }

    NailCare* nails = nullptr;

private:
    engine::Vec2 m_finger;
};

}  // namespace care_tests
