#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BuildSettings.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "shell/GameGlobals.h"
#include "support/EngineFixture.h"
#include "support/SceneFixture.h"

namespace menus_test {

using testing_support::kFrame;
/// A replacement asked for in a frame becomes visible at the start of the next one.
inline constexpr double kSlack = 2.5 * kFrame;

/// Boots the headless game; a test puts the layer under test in place of the running scene.
class MenusFixture : public testing_support::SceneFixture {
protected:
    /// Puts a fresh scene holding one `L` in place of the running one and lets it become the running scene.
    template <class L, class... Args>
    L* runLayer(Args&&... args) {
        auto scene = engine::Scene::create();
        L* layer = scene->addChild(std::make_unique<L>(std::forward<Args>(args)...));
        engine::Director::getInstance()->replaceScene(std::move(scene));
        session->frame();
        return layer;
    }
};

/// Boots the headless game, then puts the screen under test in place of the splash screen directly.
class ScreensFixture : public testing_support::SceneFixture {
protected:
    void SetUp() override { resetRun(); }
    void TearDown() override {
        SceneFixture::TearDown();
        resetRun();
    }

    /// The run's globals as a fresh launch has them, with the links the splash screen would have filled.
    static void resetRun() {
        Which_Level = 1;
        std::fill(std::begin(Is_Level_Complated), std::end(Is_Level_Complated), 0);
        More_Link.assign(std::begin(build_settings::MoreGamesLinks), std::end(build_settings::MoreGamesLinks));
    }

    /// Boots, then runs a fresh scene of `L` and returns its layer.
    template <class L>
    L* open(float width = 640.f, float height = 1136.f) {
        // A launch starts the run afresh; what the test set up stands for the run so far.
        const int level = Which_Level;
        int done[15];
        std::copy(std::begin(Is_Level_Complated), std::end(Is_Level_Complated), std::begin(done));
        const std::vector<std::string> links = More_Link;
        boot(width, height);
        Which_Level = level;
        std::copy(std::begin(done), std::end(done), std::begin(Is_Level_Complated));
        More_Link = links;
        m_created = now();
        engine::Director::getInstance()->replaceScene(L::createScene());
        session->frame();
        return running<L>();
    }

    /// The running scene's game layer when it is an `L`.
    template <class L>
    [[nodiscard]] static L* running() {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        if (scene == nullptr) return nullptr;
        for (engine::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<L*>(child)) return layer;
        return nullptr;
    }

    /// Seconds since the screen under test was asked for.
    [[nodiscard]] double sinceCreation() const { return now() - m_created; }
    /// Waits until `t` seconds after the screen under test was asked for.
    void waitUntil(double t) {
        const double left = t - sinceCreation();
        if (left > 0) session->wait(left);
    }

    double m_created = 0;
};

}  // namespace menus_test
