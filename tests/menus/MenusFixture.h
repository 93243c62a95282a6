#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "shell/GameGlobals.h"
#include "support/SceneFixture.h"

namespace menus_test {

/// One frame of the headless clock.
inline constexpr double kFrame = 1.0 / 60.0;
/// A replacement asked for in a frame becomes visible at the start of the next one.
inline constexpr double kSlack = 2.5 * kFrame;

class MenusFixture : public testing_support::SceneFixture {
protected:
    /// Time of the first trace line holding the text (negative when there is none).
    [[nodiscard]] double traceTime(const std::string& text) const {
        for (const auto& line : session->traceLines())
            if (line.find(text) != std::string::npos) return std::strtod(line.c_str(), nullptr);
        return -1.0;
    }

    /// Puts a fresh scene holding one `L` in place of the running one and lets it become the running scene.
    template <class L, class... Args>
    L* runLayer(Args&&... args) {
        auto scene = engine::Scene::create();
        L* layer = scene->addChild(std::make_unique<L>(std::forward<Args>(args)...));
        engine::Director::getInstance()->replaceScene(std::move(scene));
        session->frame();
        return layer;
    }

    /// The centre of a node's world bounding box: where a finger taps it.
    [[nodiscard]] static engine::Vec2 centreOf(const engine::Node* node) {
        const engine::Rect box = node->getWorldBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }
};

}  // namespace menus_test
