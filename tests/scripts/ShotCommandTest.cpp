#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ScriptRunner.h"
#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "support/SceneFixture.h"

namespace {

class ShotCommandTest : public testing_support::SceneFixture {};

TEST_F(ShotCommandTest, WritesTheRunningSceneAtWindowSize) {
    boot(320.f, 568.f);
    session->frames(3);
    // A marker of our own: the bottom-left 100 x 100 units, 50 x 50 pixels at this window's scale.
    engine::Director::getInstance()->getRunningScene()->addChild(
        engine::LayerColor::create(engine::Color4B{255, 0, 0, 255}, 100.f, 100.f), 10000);
    std::ostringstream out;
    desktop::ScriptRunner runner(*session, out);
    const std::string file = data.path() + "/frame.png";
    std::string error;
    ASSERT_TRUE(runner.runLine("shot " + file, error)) << error;

    engine::Image shot;
    ASSERT_TRUE(shot.loadPng(file));
    EXPECT_EQ(shot.width(), 320);
    EXPECT_EQ(shot.height(), 568);
    EXPECT_EQ(shot.pixel(0, 567), engine::packArgb(255, 255, 0, 0));
    EXPECT_EQ(shot.pixel(49, 518), engine::packArgb(255, 255, 0, 0));
    EXPECT_NE(shot.pixel(50, 518), engine::packArgb(255, 255, 0, 0));
    EXPECT_NE(shot.pixel(49, 517), engine::packArgb(255, 255, 0, 0));

    ASSERT_TRUE(runner.runLine("dump", error)) << error;
    EXPECT_NE(out.str().find("\"textures\": {\"bytes\": "), std::string::npos) << out.str();
}

TEST_F(ShotCommandTest, BadPathsAreBadLines) {
    boot();
    std::ostringstream out;
    desktop::ScriptRunner runner(*session, out);
    std::string error;
    EXPECT_FALSE(runner.runLine("shot " + data.path() + "/no/such/dir/a.png", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(runner.runLine("shot", error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(runner.runLine("shot a.png b.png", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
