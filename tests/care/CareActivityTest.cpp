#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SpaFixture.h"
#include "bridge/NativeBridge.h"
#include "engine/fx/RenderTexture.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Image.h"
#include "shell/GameGlobals.h"

using namespace engine;
using care_tests::SpaFixture;

namespace {

class CareActivityTest : public SpaFixture {};

std::vector<std::uint32_t> pixelsOf(const RenderTexture* canvas) {
    const Image& image = canvas->getImage();
    return {image.data(), image.data() + static_cast<std::ptrdiff_t>(image.width()) * image.height()};
}

TEST_F(CareActivityTest, IntroLockIgnoresTouchesAndTheSceneBackKeyForTheFirstSecond) {
    openSpa(false);
    session->wait(0.5);
    session->tap(icon(1));
    EXPECT_EQ(spa->selectedTool(), 0);
    EXPECT_FALSE(spa->keyListener()->isEnabled());
    // Only the settings panel answers the back key now, with its 0.5 s fade.
    session->keyBack();
    session->frame();
    EXPECT_TRUE(traced("transition fade 0.5 Loading_Screen"));
    EXPECT_FALSE(traced("transition fade 0.25 Loading_Screen"));
}

TEST_F(CareActivityTest, BackKeyAfterTheFirstSecondStopsEffectsAndFadesToLoadingIn025) {
    openSpa();
    EXPECT_TRUE(spa->keyListener()->isEnabled());
    session->keyBack();
    EXPECT_FALSE(spa->keyListener()->isEnabled());
    session->frame();
    EXPECT_TRUE(traced("sound stop-all"));
    EXPECT_TRUE(traced("transition fade 0.25 Loading_Screen"));
}

TEST_F(CareActivityTest, OnlyAnIconAtExactly255CanBePicked) {
    openSpa();
    struct Case {
        std::uint8_t opacity;
        int picked;
    };
    for (const Case c : {Case{150, 0}, Case{254, 0}, Case{255, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.opacity));
        spa->panelIcon(1)->setOpacity(c.opacity);
        press(icon(1));
        EXPECT_EQ(spa->selectedTool(), c.picked);
        if (c.picked) {
            EXPECT_EQ(spa->inHandTool(1)->getPosition(), spa->gameLayer()->convertToNodeSpace(icon(1)));
            EXPECT_TRUE(traced("sound play Tap_Sound.mp3"));
        }
        lift();
        EXPECT_EQ(spa->selectedTool(), 0);
        EXPECT_EQ(spa->inHandTool(1)->getPosition(), CareActivity::kParkPosition);
    }
}

TEST_F(CareActivityTest, TouchLockReenablesAfterTheLastRequestedDelay) {
    openSpa();
    spa->set_touch_off(0.3f);
    spa->set_touch_off(0.6f);
    EXPECT_FALSE(spa->touchListener()->isEnabled());
    session->wait(0.4);
    EXPECT_FALSE(spa->touchListener()->isEnabled());
    session->wait(0.25);
    EXPECT_TRUE(spa->touchListener()->isEnabled());
}

TEST_F(CareActivityTest, CheerPlaysAtMostOncePerFiveSeconds) {
    openSpa();
    spa->rendum_Sound();
    spa->rendum_Sound();
    session->wait(4.9);
    spa->rendum_Sound();
    EXPECT_EQ(traceCount("sound play appritation_"), 1u);
    session->wait(0.2);
    EXPECT_FALSE(spa->cheerArmed());
    spa->rendum_Sound();
    EXPECT_EQ(traceCount("sound play appritation_"), 2u);
}

TEST_F(CareActivityTest, CaptureUnderABannerIsTakenAtFullHeightAndTheSceneIsSqueezedAgain) {
    openSpa();
    spa->resetTexture();
    const std::vector<std::uint32_t> full = pixelsOf(spa->revealCanvas());

    NativeBridge::SetUserDefaultFloat("AdScale", 0.9f);
    spa->getScene()->setScaleY(0.9f);
    spa->resetTexture();
    EXPECT_FLOAT_EQ(spa->getScene()->getScaleY(), 0.9f);
    EXPECT_EQ(spa->gameLayer()->getPosition(), Vec2(0.f, 0.f));
    const std::vector<std::uint32_t> squeezed = pixelsOf(spa->revealCanvas());
    ASSERT_EQ(full.size(), squeezed.size());
    EXPECT_TRUE(full == squeezed);
    // The capture holds the face: opaque at the character's middle.
    EXPECT_EQ(spa->revealCanvas()->alphaAt(320, 640), 255);

    // A store without the key (it reads 0) means no banner: the scene is not squeezed flat.
    NativeBridge::SetUserDefaultFloat("AdScale", 0.f);
    spa->resetTexture();
    EXPECT_FLOAT_EQ(spa->getScene()->getScaleY(), 1.f);
}

TEST_F(CareActivityTest, ClockBlocksEveryTouchIncludingTheDoneButton) {
    openSpa();
    for (std::size_t i = 1; i < spa->m_steps.size(); ++i) spa->m_steps[i] = 1;
    spa->Check_View();
    ASSERT_TRUE(spa->doneButton()->isVisible());
    spa->Create_Clock();
    EXPECT_EQ(spa->clockGroup()->getTag(), CareActivity::kClockTag);
    EXPECT_TRUE(traced("sound play Time_clock.mp3 loop=1"));
    session->tap(centreOf(spa->doneButton()));
    session->wait(1.2);
    EXPECT_FALSE(traced("transition fade 0.5 Loading_Screen"));
    // The group shrinks away after 2.1 s and the ticking stops with it.
    session->wait(1.5);
    EXPECT_FLOAT_EQ(spa->clockGroup()->getScale(), 0.f);
    EXPECT_TRUE(traced("sound stop " + std::to_string(spa->loopingEffectId())));
}

TEST_F(CareActivityTest, DoneButtonTouchedTwiceLeavesOnce) {
    openSpa();
    for (std::size_t i = 1; i < spa->m_steps.size(); ++i) spa->m_steps[i] = 1;
    spa->Check_View();
    EXPECT_TRUE(spa->doneButton()->isVisible());
    EXPECT_EQ(Is_Level_Complated[1], 1);
    EXPECT_TRUE(traced("sound play Sparkle_8.mp3"));
    EXPECT_TRUE(spa->completionEmitter()->isActive());
    spa->Check_View();
    EXPECT_EQ(traceCount("sound play Sparkle_8.mp3"), 1u);

    const Vec2 done = centreOf(spa->doneButton());
    session->tap(done);
    session->wait(0.3);
    session->tap(done);
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), 1u);
    session->wait(0.6);
    EXPECT_FALSE(traced("transition fade 0.5 Loading_Screen"));
    session->wait(0.2);
    EXPECT_EQ(traceCount("transition fade 0.5 Loading_Screen"), 1u);
    session->wait(1.0);
    EXPECT_EQ(traceCount("transition fade 0.5 Loading_Screen"), 1u);
}

}  // namespace
