#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"

namespace testing_support {

/// One frame of the headless clock.
inline constexpr double kFrame = 1.0 / 60.0;
/// The window and design size of the engine tests: one design unit a pixel.
inline const engine::Size kTestWindow{640.f, 1136.f};

/// Gives the director a view of `window` pixels fitting `design` units across its width.
inline void setTestView(const engine::Size& window = kTestWindow, const engine::Size& design = kTestWindow) {
    auto view = std::make_unique<engine::View>(window, "test");
    view->setDesignResolutionSize(design.width, design.height, engine::ResolutionPolicy::FixedWidth);
    engine::Director::getInstance()->setView(std::move(view));
}

/// A fresh director with the test view; everything is reset again afterwards.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::reset();
        setTestView();
    }
    void TearDown() override { engine::Director::reset(); }
};

/// An engine test with an empty scene running.
class EmptySceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto s = engine::Scene::create();
        scene = s.get();
        engine::Director::getInstance()->runWithScene(std::move(s));
    }
    engine::Scene* scene = nullptr;
};

}  // namespace testing_support
