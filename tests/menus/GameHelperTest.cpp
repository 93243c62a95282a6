/*
 * Drives GameHelper's hints, sparkles, cheers and press pulses on a running layer, stepping the
 * session's clock and reading the result from node state and from trace lines. SetUp boots the
 * game, then runs a HelperHost, whose constructor already calls Hint_main, so both hint markers
 * exist before a test body starts. Timing checks sample just before and just after a moment, or at
 * the turning points of an animation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "MenusFixture.h"
#include "engine/actions/Actions.h"
#include "engine/core/Sprite.h"
#include "engine/fx/ParticleSystem.h"
#include "kit/GameHelper.h"

using namespace engine;
using menus_test::kFrame;
using menus_test::kSlack;

namespace {

// Gives the helper a parent on a running scene, without which its actions would not advance. The
// button is a plain target for the static press effects, which take the node to animate.
class HelperHost : public Layer {
public:
    HelperHost() {
        helper = addChild(GameHelper::create());
        helper->Hint_main();
        button = addChild(Sprite::create("setting_Penal_1.png"));
    }
    GameHelper* helper = nullptr;
    Sprite* button = nullptr;
};

class GameHelperTest : public menus_test::MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        boot();
        host = runLayer<HelperHost>();
        helper = host->helper;
    }
    /// Numbers n of the played files "<prefix>n.mp3", in play order.
    [[nodiscard]] std::vector<int> playedNumbers(const std::string& prefix) const {
        std::vector<int> out;
        const std::string key = "sound play " + prefix;
        for (const auto& line : session->traceLines()) {
            const auto at = line.find(key);
            // stoi stops at the first character that is no digit, so "Sparkle_8.mp3 loop=0" yields
            // 8.
            if (at != std::string::npos) out.push_back(std::stoi(line.substr(at + key.size())));
        }
        return out;
    }

    HelperHost* host = nullptr;
    GameHelper* helper = nullptr;
};

}  // namespace

// The markers are hidden in different ways, the hand by opacity 0 and the ring by its visible
// flag, so the later tests check each one accordingly.
TEST_F(GameHelperTest, HintMainMakesTheTwoMarkers) {
    Sprite* hand = helper->blinkHand();
    Sprite* ring = helper->ringMarker();
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(hand->getTextureFile(), "hand_indigation.png");
    EXPECT_EQ(hand->getOpacity(), 0);
    EXPECT_EQ(hand->getAnchorPoint(), Vec2(0.f, 1.f));
    EXPECT_EQ(hand->getLocalZOrder(), 1000000);
    EXPECT_EQ(ring->getTextureFile(), "Round_indication.png");
    EXPECT_FALSE(ring->isVisible());
    EXPECT_FLOAT_EQ(ring->getScale(), 0.75f);
    EXPECT_EQ(ring->getColor(), (Color3B{255, 0, 0}));
    EXPECT_EQ(ring->getLocalZOrder(), 1000000);
    EXPECT_EQ(hand->getParent(), helper);
}

TEST_F(GameHelperTest, BlinkHintFadesTheHandInAndOutAfterEachDelay) {
    helper->Blink_Hint(0.f, 100.f, 200.f, 30.f);
    Sprite* hand = helper->blinkHand();
    EXPECT_EQ(hand->getPosition(), Vec2(100.f, 200.f));
    EXPECT_FLOAT_EQ(hand->getRotation(), 30.f);
    session->wait(0.1);
    EXPECT_GT(hand->getOpacity(), 0);
    // 0.35 s after the call the hand is fully shown, and at 0.7 s it is gone again.
    session->wait(0.25);
    EXPECT_EQ(hand->getOpacity(), 255);
    session->wait(0.35);
    EXPECT_EQ(hand->getOpacity(), 0);

    // A new call starts over: hidden through its delay, then the same fade.
    helper->Blink_Hint(1.f, 10.f, 20.f, 0.f);
    EXPECT_EQ(hand->getOpacity(), 0);
    session->wait(0.95);
    EXPECT_EQ(hand->getOpacity(), 0);
    session->wait(0.4);
    EXPECT_EQ(hand->getOpacity(), 255);
    session->wait(0.35);
    EXPECT_EQ(hand->getOpacity(), 0);
    // The second round waits the delay again.
    session->wait(0.9);
    EXPECT_EQ(hand->getOpacity(), 0);
    // One round lasts 1.7 s: 1 s of delay, 0.35 s in and 0.35 s out. The second peak is therefore
    // due at 1.7 + 1 + 0.35 = 3.05 s, which is where this wait ends.
    session->wait(0.45);
    EXPECT_EQ(hand->getOpacity(), 255);
}

TEST_F(GameHelperTest, BlinkHint2ShowsThePulsingRingAfterItsDelay) {
    Sprite* ring = helper->ringMarker();
    helper->Blink_Hint_2(0.f, 300.f, 400.f);
    EXPECT_EQ(ring->getPosition(), Vec2(300.f, 400.f));
    // Even a zero delay needs one frame before the ring shows.
    session->frame();
    EXPECT_TRUE(ring->isVisible());
    // Leaves out the frame already run, so the sample falls 0.35 s after the call, at the small
    // end of the pulse.
    session->wait(0.35 - kFrame);
    EXPECT_NEAR(ring->getScale(), 0.65f, 1e-4);
    session->wait(0.35);
    EXPECT_NEAR(ring->getScale(), 0.75f, 1e-4);

    // The ring is visible from the first hint, so this also shows that a new call hides it at
    // once.
    helper->Blink_Hint_2(0.5f, 1.f, 2.f);
    EXPECT_FALSE(ring->isVisible());
    session->wait(0.45);
    EXPECT_FALSE(ring->isVisible());
    session->wait(0.1);
    EXPECT_TRUE(ring->isVisible());
}

TEST_F(GameHelperTest, HideHintStopsAPendingShow) {
    helper->Blink_Hint(0.f, 1.f, 1.f, 0.f);
    helper->Blink_Hint_2(0.5f, 1.f, 1.f);
    // At 0.2 s the hand is in mid-fade and the ring still waits for its 0.5 s, so hide_hint meets
    // one running and one pending hint.
    session->wait(0.2);
    helper->hide_hint();
    session->wait(1.0);
    EXPECT_FALSE(helper->ringMarker()->isVisible());
    EXPECT_EQ(helper->blinkHand()->getOpacity(), 0);
    // A count of zero shows the sequences were removed; hiding the nodes alone would let a later
    // step show them again.
    EXPECT_EQ(helper->ringMarker()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(helper->blinkHand()->getNumberOfRunningActions(), 0u);
}

TEST_F(GameHelperTest, OnlyTheLastSparkleCallBurstsAfterItsDelay) {
    const double first = now();
    helper->parti_main(Vec2(100.f, 100.f), 0.5f);
    ParticleSystem* older = helper->toolSparkle();
    ASSERT_NE(older, nullptr);
    EXPECT_FALSE(older->isActive());
    session->wait(0.1);
    const double second = now();
    helper->parti_main(Vec2(200.f, 300.f), 0.5f);
    ParticleSystem* newer = helper->toolSparkle();
    // Each call makes its own emitter, and toolSparkle returns the latest.
    ASSERT_NE(newer, older);
    EXPECT_EQ(newer->getPosition(), Vec2(200.f, 300.f));
    EXPECT_FLOAT_EQ(newer->getScale(), meanDesignScale());

    // Now 0.55 s after the first call and 0.45 s after the second: the older burst would have been
    // due at 0.5 s, so the silence shows that it was dropped.
    session->wait(0.45);
    EXPECT_TRUE(playedNumbers("Sparkle_").empty());
    EXPECT_FALSE(newer->isActive());
    session->wait(0.1);
    const std::vector<int> played = playedNumbers("Sparkle_");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_NEAR(traceTime("sound play Sparkle_") - second, 0.5, kSlack);
    EXPECT_GT(traceTime("sound play Sparkle_") - first, 0.55);
    EXPECT_TRUE(newer->isActive());
    EXPECT_FALSE(older->isActive());
    // Both emitters stay in the helper.
    EXPECT_EQ(older->getParent(), helper);
    EXPECT_EQ(newer->getParent(), helper);
}

TEST_F(GameHelperTest, SparkleSoundsComeFromTheirClosedRanges) {
    std::set<int> tool;
    for (int i = 0; i < 60; ++i) {
        helper->parti_main(Vec2(1.f, 1.f), 0.f);
        // The frame lets the zero delay run out; otherwise the next call would replace the waiting
        // burst and its sound.
        session->frame();
    }
    // Collected before parti_full_main, whose Sparkle_8 has the same prefix and would join the
    // set. With even picks, 60 draws miss one of four numbers about once in eight million runs.
    for (int n : playedNumbers("Sparkle_")) tool.insert(n);
    EXPECT_EQ(tool, (std::set<int>{1, 2, 3, 4}));

    helper->parti_full_main(0.2f);
    ParticleSystem* phase = helper->phaseSparkle();
    ASSERT_NE(phase, nullptr);
    EXPECT_EQ(phase->getPosition(), viewRelative(320.f, 568.f));
    EXPECT_FALSE(phase->isActive());
    session->wait(0.25);
    EXPECT_TRUE(phase->isActive());
    EXPECT_TRUE(traced("sound play Sparkle_8.mp3 loop=0"));
}

TEST_F(GameHelperTest, ANewCheerCutsTheOneBefore) {
    // 0 means that no cheer has been played yet, so the first call has nothing to stop.
    EXPECT_EQ(helper->cheerId(), 0u);
    helper->Appri_Sound();
    const unsigned first = helper->cheerId();
    ASSERT_NE(first, 0u);
    EXPECT_FALSE(traced("sound stop"));
    helper->Appri_Sound();
    const unsigned second = helper->cheerId();
    EXPECT_NE(second, first);
    EXPECT_TRUE(traced("sound stop " + std::to_string(first)));
    EXPECT_FALSE(traced("sound stop " + std::to_string(second)));
    EXPECT_TRUE(traced("id=" + std::to_string(second)));

    // With even picks, 200 draws miss one of nine numbers about once in two billion runs.
    for (int i = 0; i < 200; ++i) helper->Appri_Sound();
    const std::vector<int> played = playedNumbers("appritation_");
    EXPECT_EQ(std::set<int>(played.begin(), played.end()), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(GameHelperTest, TapSoundAndPressPulses) {
    GameHelper::Tap_sound();
    EXPECT_TRUE(traced("sound play Tap_Sound.mp3 loop=0"));

    Sprite* button = host->button;
    // An endless action is put on first to show that the pulse replaces what runs: the count is 1
    // after the call and not 2, and it drops to 0 once the pulse ends.
    button->runAction(RepeatForever::create(RotateBy::create(1.0, 90.f)));
    GameHelper::Scale_in_out_once(button);
    EXPECT_EQ(button->getNumberOfRunningActions(), 1u);
    session->wait(0.15);
    EXPECT_NEAR(button->getScale(), 0.9f, 1e-4);
    session->wait(0.15);
    EXPECT_NEAR(button->getScale(), 1.f, 1e-4);
    EXPECT_EQ(button->getNumberOfRunningActions(), 0u);

    GameHelper::Scale_in_out(button);
    // The low point comes 5.25 s after the call and full size 0.25 s later. The action still
    // counted at the end sets this repeating pulse apart from the single one.
    session->wait(5.25);
    EXPECT_NEAR(button->getScale(), 0.9f, 1e-4);
    session->wait(0.25);
    EXPECT_NEAR(button->getScale(), 1.f, 1e-4);
    EXPECT_EQ(button->getNumberOfRunningActions(), 1u);
}

TEST_F(GameHelperTest, JellyWobblesBetweenNinetyPercentAndFullOnEachAxis) {
    Sprite* button = host->button;
    GameHelper::Jelly_Effects(button);
    // The starting values lie outside the range of the wobble, so the first frame replaces them
    // all.
    float minX = 2.f, minY = 2.f, maxX = 0.f, maxY = 0.f;
    for (int i = 0; i < 120; ++i) {
        session->frame();
        minX = std::min(minX, button->getScaleX());
        minY = std::min(minY, button->getScaleY());
        maxX = std::max(maxX, button->getScaleX());
        maxY = std::max(maxY, button->getScaleY());
        // Never squeezed on both axes at once.
        EXPECT_GE(button->getScaleX() + button->getScaleY(), 1.9f - 1e-4f);
    }
    // Sampling once a frame can step over the exact low point, hence the wide tolerance.
    EXPECT_NEAR(minX, 0.9f, 0.02f);
    EXPECT_NEAR(minY, 0.9f, 0.02f);
    EXPECT_LE(maxX, 1.f + 1e-4f);
    EXPECT_LE(maxY, 1.f + 1e-4f);
    EXPECT_EQ(button->getNumberOfRunningActions(), 1u);
}
