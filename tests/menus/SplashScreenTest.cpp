/*
 * Boots the game in a simulated session and checks its launch flow against the clock, with
 * session->wait moving time forward. boot() has to come first, and the waits after it add up, so
 * the times compared are seconds since launch. Results are read from the running scene, from nodes
 * looked up by image name, and from a trace that records scene changes, fades and host calls with
 * their times.
 */
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "MenusFixture.h"
#include "engine/core/Sprite.h"
#include "menus/SplashScreen.h"

using namespace engine;
using menus_test::kFrame;
using menus_test::kSlack;

namespace {

class SplashScreenTest : public menus_test::MenusFixture {};

}  // namespace

TEST_F(SplashScreenTest, LaunchRunsTheSplashThenFadesToTheMainScreen) {
    boot();
    EXPECT_EQ(runningSceneName(), "SplashScreen");
    EXPECT_NEAR(traceTime("scene SplashScreen"), 0.0, kFrame);

    // 3.25 s is just short of the fade due at 3.3 s, so nothing may have started yet.
    session->wait(3.25);
    EXPECT_EQ(runningSceneName(), "SplashScreen");
    EXPECT_FALSE(traced("transition fade"));
    EXPECT_FALSE(traced("host ShowBannerAdShow"));

    session->wait(0.2);
    EXPECT_NEAR(traceTime("transition fade 0.5 Main_Screen"), 3.3, kSlack);
    // The banner is asked for in the same frame as the fade, before the main screen exists.
    EXPECT_NEAR(traceTime("host ShowBannerAdShow ()V"), 3.3, kSlack);
    EXPECT_LE(traceTime("host ShowBannerAdShow ()V"), traceTime("transition fade 0.5 Main_Screen"));

    // The waits now total 4.05 s, past the end of the fade: 3.3 + 0.5 = 3.8 s, which is when the
    // main screen is traced.
    session->wait(0.6);
    EXPECT_EQ(runningSceneName(), "Main_Screen");
    EXPECT_NEAR(traceTime("scene Main_Screen"), 3.8, kSlack);
    EXPECT_EQ(traceCount("transition fade"), 1u);
    EXPECT_EQ(traceCount("host ShowBannerAdShow"), 1u);
}

TEST_F(SplashScreenTest, StartsTheAdNetworksAfterOneAndAQuarterSeconds) {
    boot();
    session->wait(1.2);
    EXPECT_FALSE(traced("host initAdmob"));
    session->wait(0.1);
    EXPECT_NEAR(traceTime("host initAdmob ()V"), 1.25, kSlack);
    // This runs on to 4.3 s, beyond the change of scene at 3.8 s, so a repeating timer would show
    // up as a second call.
    session->wait(3.0);
    EXPECT_EQ(traceCount("host initAdmob"), 1u);
}

TEST_F(SplashScreenTest, FillsTheEightMoreGamesLinksInOrderAtHalfASecond) {
    boot();
    session->wait(0.45);
    EXPECT_TRUE(More_Link.empty());
    session->wait(0.1);
    ASSERT_EQ(More_Link.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(More_Link[i], build_settings::MoreGamesLinks[i]) << i;
    // A list filled twice would hold 16 links by now, 4.05 s in.
    session->wait(3.5);
    EXPECT_EQ(More_Link.size(), 8u);
}

TEST_F(SplashScreenTest, TheLetterODropsInAndBouncesToRestWithItsCap) {
    boot();
    Node* letter = firstByImage("SP_New_O.png");
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->getPosition(), Vec2(439.f, 1450.f));
    Node* cap = firstByImage("SP_New_O_Cap.png");
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->getParent(), letter);
    EXPECT_EQ(cap->getPosition(), Vec2(44.f, 153.f));

    // The fall takes 0.75 s and each bounce 0.6 s, so the test ends at 2.55 s, before the fade at
    // 3.3 s begins to replace the scene that letter points into.
    session->wait(0.75);
    EXPECT_NEAR(letter->getPositionY(), 586.f, 1e-3);
    // Mid-hop of each bounce: the hops shrink, 100, 70, 35 units high.
    float peaks[3] = {};
    for (int hop = 0; hop < 3; ++hop) {
        session->wait(0.3);
        peaks[hop] = letter->getPositionY() - 586.f;
        session->wait(0.3);
        EXPECT_NEAR(letter->getPositionY(), 586.f, 1e-3) << hop;
    }
    EXPECT_NEAR(peaks[0], 100.f, 1.f);
    EXPECT_NEAR(peaks[1], 70.f, 1.f);
    EXPECT_NEAR(peaks[2], 35.f, 1.f);
    EXPECT_EQ(letter->getPosition(), Vec2(439.f, 586.f));
    EXPECT_EQ(letter->getNumberOfRunningActions(), 0u);
}

TEST_F(SplashScreenTest, LaysOutOnTheGameLayerAndTheVisibleArea) {
    // A long screen: the game layer sits 125.333 units up, the strip stays at the bottom edge.
    boot(1080.f, 2340.f);
    Node* texture = firstByImage("SP_New_Texture.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPosition(), Vec2(341.f, 584.f));
    EXPECT_NEAR(texture->getParent()->getPositionY(), GameLayerPositionY, 1e-3);
    EXPECT_EQ(texture->getParent()->getLocalZOrder(), 2);
    EXPECT_EQ(firstByImage("SP_New_Text.png")->getPosition(), Vec2(312.f, 563.f));

    Node* background = firstByImage("SP_New_White_Bg.png");
    ASSERT_NE(background, nullptr);
    // 568 is half of 1136, so the background belongs at mid-height whatever the view's height.
    EXPECT_NEAR(background->getPositionY(), 568.f * ViewResolutionSize.height / 1136.f, 1e-3);

    Node* strip = firstByImage("DDBlack_Part.png");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getAnchorPoint(), Vec2(0.5f, 1.f));
    EXPECT_EQ(strip->getLocalZOrder(), 1000);
    // The strip hangs from its top edge, so it reaches up only this far: 7 units in 1136, scaled
    // with the view.
    EXPECT_NEAR(strip->getPositionY(), 7.f * ViewResolutionSize.height / 1136.f, 1e-3);
}

TEST_F(SplashScreenTest, BackKeyAndTouchesOnlyLeaveTheDebugLine) {
    boot();
    session->wait(0.5);
    session->keyBack();
    session->tap(Vec2(100.f, 200.f));
    session->wait(1.0);
    EXPECT_EQ(runningSceneName(), "SplashScreen");
    EXPECT_FALSE(traced("transition fade"));
    // The logged text is this literal string; the tap's 100 and 200 do not appear in it.
    EXPECT_TRUE(logged("(POSX*100,POSY*200)"));
    // The flow goes on as if nothing had happened.
    session->wait(2.0);
    EXPECT_NEAR(traceTime("transition fade 0.5 Main_Screen"), 3.3, kSlack);
}
