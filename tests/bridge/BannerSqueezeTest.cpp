/*
 * Checks how a banner's height becomes a vertical squeeze of the scene. A reported height in
 * pixels is turned into the share of the window left over, stored as AdScale and applied to the
 * running scene over one second; scenes that come later take the stored value at once. Heights and
 * stored scales outside the accepted range change nothing on screen. Reports are handled in the
 * next frame, which is why reportBanner() steps one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AdFixture.h"
#include "bridge/HostCallbacks.h"
#include "bridge/NativeBridge.h"
#include "engine/core/Director.h"
#include "engine/core/TransitionFade.h"

using engine::Director;
using engine::Scene;

namespace {

// Asks the director afresh each time, since a replacement or the end of a fade changes the running
// scene.
Scene* running() {
    return Director::getInstance()->getRunningScene();
}
float storedScale() {
    return NativeBridge::GetUserDefaultFloat("AdScale");
}

class BannerSqueeze : public AdFixture {
protected:
    // A 2000-pixel-high window: a 100-pixel banner leaves 95 % of the height.
    void SetUp() override { launch(1125.f, 2000.f); }

    // Takes the height as text so that values such as nan and inf can be sent through the script
    // as well. For 100 of 2000 pixels the scale becomes 1900 / 2000 = 0.95.
    void reportBanner(const std::string& height) {
        run("ad banner-height " + height);
        session->frame();
    }
};

}  // namespace

TEST_F(BannerSqueeze, ABannerSqueezesTheRunningSceneOverOneSecond) {
    const float visibleHeight = Director::getInstance()->getVisibleSize().height;
    Scene* scene = running();
    const std::size_t mark = logMark();
    reportBanner("100");
    EXPECT_FLOAT_EQ(storedScale(), 0.95f);
    EXPECT_EQ(adLogSince(mark), (std::vector<std::string>{"Cur View Scale 1.000000", "set View Scale 0.950000 = 1"}));

    session->wait(0.5);
    EXPECT_GT(scene->getScaleY(), 0.95f);
    EXPECT_LT(scene->getScaleY(), 1.f);
    // Together with the first wait this passes the one second the squeeze lasts, so the end value
    // can be compared exactly.
    session->wait(0.55);
    EXPECT_FLOAT_EQ(scene->getScaleY(), 0.95f);
    EXPECT_FLOAT_EQ(scene->getScaleX(), 1.f);
    // Anchored at the top edge: the top stays put and a strip frees up at the bottom.
    const engine::Rect box = scene->getWorldBoundingBox();
    EXPECT_NEAR(box.origin.y + box.size.height, visibleHeight, 1e-3);
    EXPECT_NEAR(box.origin.y, visibleHeight * 0.05f, 1e-3);

    const std::size_t again = logMark();
    // The same height again gives the scale already in use, so no new action starts and no "set
    // View" line is logged.
    reportBanner("100");
    EXPECT_EQ(scene->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(adLogSince(again), std::vector<std::string>{"Cur View Scale 0.950000"});
}

TEST_F(BannerSqueeze, EveryReplacementCarriesTheSqueezeFadeIncluded) {
    reportBanner("100");
    session->wait(1.1);
    Scene* left = running();

    Director::getInstance()->replaceScene(engine::TransitionFade::create(0.5f, Scene::create()));
    session->frame();
    auto* fade = dynamic_cast<engine::TransitionFade*>(running());
    ASSERT_NE(fade, nullptr);
    // The fade is itself the running scene, so it carries the squeeze, while the scene it leaves
    // goes back to full height.
    EXPECT_FLOAT_EQ(fade->getScaleY(), 0.95f);
    EXPECT_EQ(fade->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(fade->getOutgoing(), left);
    EXPECT_FLOAT_EQ(left->getScaleY(), 1.f);
    Scene* next = fade->getIncoming();

    // Outlasts the half-second fade. The incoming scene must then have the scale without an
    // action, or it would visibly shrink after the fade.
    session->wait(0.6);
    ASSERT_EQ(running(), next);
    EXPECT_FLOAT_EQ(next->getScaleY(), 0.95f);
    EXPECT_EQ(next->getNumberOfRunningActions(), 0u);

    Director::getInstance()->replaceScene(Scene::create());
    session->frame();
    EXPECT_NE(running(), next);
    EXPECT_FLOAT_EQ(running()->getScaleY(), 0.95f);
}

TEST_F(BannerSqueeze, ASceneLeftMidSqueezeStaysAtFullHeight) {
    reportBanner("100");
    session->wait(0.3);
    Scene* left = running();
    ASSERT_LT(left->getScaleY(), 1.f);
    Director::getInstance()->replaceScene(engine::TransitionFade::create(1.f, Scene::create()));
    // The squeeze had about 0.7 seconds left and the fade lasts one second. If the scale action
    // were still running on the left scene, this wait would show it below full height again.
    session->wait(0.4);
    ASSERT_EQ(dynamic_cast<engine::TransitionFade*>(running())->getOutgoing(), left);
    EXPECT_FLOAT_EQ(left->getScaleY(), 1.f);
    EXPECT_EQ(left->getNumberOfRunningActions(), 0u);
}

TEST_F(BannerSqueeze, HeightsThatAreNoStripOfTheWindowAreIgnored) {
    // 1001 and 1999 of 2000 pixels would leave the scene less than half its height.
    for (const char* height : {"nan", "inf", "-inf", "-1", "1001", "1999", "2000", "2400"}) {
        SCOPED_TRACE(height);
        const std::size_t mark = logMark();
        reportBanner(height);
        EXPECT_FLOAT_EQ(storedScale(), 1.f);
        EXPECT_FLOAT_EQ(running()->getScaleY(), 1.f);
        EXPECT_EQ(running()->getNumberOfRunningActions(), 0u);
        EXPECT_TRUE(adLogSince(mark).empty());
        // Reads the last trace line, so the refusal must be the latest thing traced in that frame.
        const std::string& line = session->traceLines().back();
        EXPECT_NE(line.find(" ads banner-height "), std::string::npos) << line;
        EXPECT_NE(line.find("ignored"), std::string::npos) << line;
    }
    // No banner at all is a real report: nothing to squeeze.
    const std::size_t mark = logMark();
    reportBanner("0");
    EXPECT_EQ(adLogSince(mark), std::vector<std::string>{"Cur View Scale 1.000000"});
    EXPECT_FLOAT_EQ(storedScale(), 1.f);
    // Half the window is the most a banner may take.
    reportBanner("1000");
    EXPECT_FLOAT_EQ(storedScale(), 0.5f);
}

TEST_F(BannerSqueeze, AStoredScaleThatWouldFlattenTheSceneIsNotApplied) {
    // The same range holds for a value read from the store when a scene is replaced: 0.49 lies
    // just below the limit and 1.5 would stretch the scene.
    for (const char* scale : {"0.001", "0.49", "-1", "1.5"}) {
        SCOPED_TRACE(scale);
        run(std::string("store float AdScale ") + scale);
        Director::getInstance()->replaceScene(Scene::create());
        session->frame();
        EXPECT_FLOAT_EQ(running()->getScaleY(), 1.f);
        EXPECT_TRUE(traced(std::string("ads AdScale ") + scale + " ignored")) << session->traceLines().back();
    }
    // The lower limit itself is accepted, which matches a banner of half the window.
    run("store float AdScale 0.5");
    Director::getInstance()->replaceScene(Scene::create());
    session->frame();
    EXPECT_FLOAT_EQ(running()->getScaleY(), 0.5f);
}

TEST_F(BannerSqueeze, AFailedBannerScaleRestoresFullHeightOnlyWhenTheRatioWasChanged) {
    reportBanner("100");
    session->wait(1.1);
    run("ad banner-scale-failed");
    // Long enough for a restoring action to finish, so an unwanted one would show in the checks
    // below.
    session->wait(1.1);
    EXPECT_FLOAT_EQ(storedScale(), 0.95f);
    EXPECT_FLOAT_EQ(running()->getScaleY(), 0.95f);

    run("store float AdScaleRatio 0.9");
    run("ad banner-scale-failed");
    session->frame();
    // The stored scale is reset at once, but the running scene grows back over a second, hence the
    // wait before its height is checked.
    EXPECT_FLOAT_EQ(storedScale(), 1.f);
    session->wait(1.0);
    EXPECT_FLOAT_EQ(running()->getScaleY(), 1.f);
}
