#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CareFixture.h"
#include "bridge/NativeBridge.h"
#include "care/Spa_View.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/RenderTexture.h"
#include "engine/render/Image.h"
#include "engine/ui/MenuItemImage.h"
#include "menus/SettingPanel.h"
#include "shell/GameGlobals.h"

using namespace engine;
using SpaFixture = care_tests::CareFixture<Spa_View>;

namespace {

class CareActivityTest : public SpaFixture {};

// Returns a copy, so a first capture can be compared after the canvas has been captured again. The
// width is widened before the multiplication, which keeps the pixel count out of int arithmetic.
std::vector<std::uint32_t> pixelsOf(const RenderTexture* canvas) {
    const Image& image = canvas->getImage();
    return {image.data(), image.data() + static_cast<std::ptrdiff_t>(image.width()) * image.height()};
}

TEST_F(CareActivityTest, IntroLockIgnoresTouchesAndTheSceneBackKeyForTheFirstSecond) {
    open(false);
    session->wait(0.5);
    // A touch on a pickable icon during the lock picks nothing: no tap sound, nothing in hand.
    press(icon(1));
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->inHandTool(1)->getPosition(), CareActivity::kParkPosition);
    EXPECT_FALSE(traced("sound play Tap_Sound.mp3"));
    lift();
    EXPECT_FALSE(scene->keyListener()->isEnabled());
    // Only the settings panel answers the back key now, with its 0.5 s fade.
    session->keyBack();
    session->frame();
    EXPECT_TRUE(traced("transition fade 0.5 Loading_Screen"));
    EXPECT_FALSE(traced("transition fade 0.25 Loading_Screen"));
}

TEST_F(CareActivityTest, BackKeyAfterTheFirstSecondStopsEffectsAndFadesToLoadingIn025) {
    open();
    EXPECT_TRUE(scene->keyListener()->isEnabled());
    session->keyBack();
    EXPECT_FALSE(scene->keyListener()->isEnabled());
    session->frame();
    EXPECT_TRUE(traced("sound stop-all"));
    EXPECT_TRUE(traced("transition fade 0.25 Loading_Screen"));
}

// A flood of back keys in one frame (with and without the scene's own back key on) asks for one scene: the
// first press decides, the later ones make nothing.
TEST_F(CareActivityTest, BackKeysPressedInOneFrameAskForOneScene) {
    for (const bool pastIntro : {false, true}) {
        SCOPED_TRACE(pastIntro);
        open(pastIntro);
        session->keyBack();
        const Scene* pending = Director::getInstance()->getPendingScene();
        ASSERT_NE(pending, nullptr);
        for (int i = 0; i < 50; ++i) session->keyBack();
        EXPECT_EQ(Director::getInstance()->getPendingScene(), pending);
        session->frame();
        EXPECT_EQ(traceCount("transition fade"), 1u);
    }
}

TEST_F(CareActivityTest, OnlyAnIconAtExactly255CanBePicked) {
    open();
    struct Case {
        std::uint8_t opacity;
        int picked;
    };
    for (const Case c : {Case{150, 0}, Case{254, 0}, Case{255, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.opacity));
        scene->panelIcon(1)->setOpacity(c.opacity);
        press(icon(1));
        EXPECT_EQ(scene->selectedTool(), c.picked);
        if (c.picked) {
            EXPECT_EQ(scene->inHandTool(1)->getPosition(), scene->gameLayer()->convertToNodeSpace(icon(1)));
            EXPECT_TRUE(traced("sound play Tap_Sound.mp3"));
        }
        lift();
        EXPECT_EQ(scene->selectedTool(), 0);
        EXPECT_EQ(scene->inHandTool(1)->getPosition(), CareActivity::kParkPosition);
    }
}

TEST_F(CareActivityTest, TouchLockReenablesAfterTheLastRequestedDelay) {
    open();
    scene->set_touch_off(0.3f);
    scene->set_touch_off(0.6f);
    EXPECT_FALSE(scene->touchListener()->isEnabled());
    session->wait(0.4);
    EXPECT_FALSE(scene->touchListener()->isEnabled());
    session->wait(0.25);
    EXPECT_TRUE(scene->touchListener()->isEnabled());
}

TEST_F(CareActivityTest, CheerPlaysAtMostOncePerFiveSeconds) {
    open();
    scene->rendum_Sound();
    scene->rendum_Sound();
    session->wait(4.9);
    scene->rendum_Sound();
    EXPECT_EQ(traceCount("sound play appritation_"), 1u);
    session->wait(0.2);
    EXPECT_FALSE(scene->cheerArmed());
    scene->rendum_Sound();
    EXPECT_EQ(traceCount("sound play appritation_"), 2u);
}

TEST_F(CareActivityTest, CaptureUnderABannerIsTakenAtFullHeightAndTheSceneIsSqueezedAgain) {
    open();
    scene->resetTexture();
    const std::vector<std::uint32_t> full = pixelsOf(scene->revealCanvas());

    NativeBridge::SetUserDefaultFloat("AdScale", 0.9f);
    scene->getScene()->setScaleY(0.9f);
    scene->resetTexture();
    EXPECT_FLOAT_EQ(scene->getScene()->getScaleY(), 0.9f);
    EXPECT_EQ(scene->gameLayer()->getPosition(), Vec2(0.f, 0.f));
    const std::vector<std::uint32_t> squeezed = pixelsOf(scene->revealCanvas());
    ASSERT_EQ(full.size(), squeezed.size());
    EXPECT_TRUE(full == squeezed);
    // The capture holds the face: opaque at the character's middle.
    EXPECT_EQ(scene->revealCanvas()->alphaAt(320, 640), 255);

    // A store without the key (it reads 0) means no banner: the scene is not squeezed flat.
    NativeBridge::SetUserDefaultFloat("AdScale", 0.f);
    scene->resetTexture();
    EXPECT_FLOAT_EQ(scene->getScene()->getScaleY(), 1.f);
}

TEST_F(CareActivityTest, ClockBlocksEveryTouchIncludingTheDoneButton) {
    open();
    markAllStepsDone(Spa_View::kTools);
    scene->Check_View();
    ASSERT_TRUE(scene->doneButton()->isVisible());
    scene->Create_Clock();
    EXPECT_EQ(scene->clockGroup()->getTag(), CareActivity::kClockTag);
    EXPECT_TRUE(traced("sound play Time_clock.mp3 loop=1"));
    session->tap(centreOf(scene->doneButton()));
    session->wait(1.2);
    EXPECT_FALSE(traced("transition fade 0.5 Loading_Screen"));
    // The group shrinks away after 2.1 s and the ticking stops with it.
    session->wait(1.5);
    EXPECT_FLOAT_EQ(scene->clockGroup()->getScale(), 0.f);
    EXPECT_TRUE(traced("sound stop " + std::to_string(scene->loopingEffectId())));
}

TEST_F(CareActivityTest, DoneButtonTouchedTwiceLeavesOnce) {
    open();
    markAllStepsDone(Spa_View::kTools);
    scene->Check_View();
    EXPECT_TRUE(scene->doneButton()->isVisible());
    EXPECT_EQ(Is_Level_Complated[1], 1);
    EXPECT_TRUE(traced("sound play Sparkle_8.mp3"));
    EXPECT_TRUE(scene->completionEmitter()->isActive());
    scene->Check_View();
    EXPECT_EQ(traceCount("sound play Sparkle_8.mp3"), 1u);

    const Vec2 done = centreOf(scene->doneButton());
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

TEST_F(CareActivityTest, ASecondFingerNeitherPicksNorStrandsWhatTheFirstHolds) {
    struct Case {
        const char* name;
        int page;
        int held;   // selected while the first finger holds
        int other;  // what the second finger touches: a tool icon, or a piece as 21 + k
    };
    // clang-format off
    const Case cases[] = {
        {"shower, then the towel",    0, 2,  3},
        {"one cucumber, then the other", 3, 21, 22},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        turnToPage(c.page);
        scene->setIconState(c.held, 255);
        auto where = [this](int pick) { return pick > 20 ? centreOf(scene->panelPiece(pick - 21)) : icon(pick); };
        press(where(c.held));
        ASSERT_EQ(scene->selectedTool(), c.held);
        finger(TouchPhase::Began, 1, where(c.other));
        finger(TouchPhase::Moved, 1, where(c.other) + Vec2(40.f, 200.f));
        EXPECT_EQ(scene->selectedTool(), c.held);
        finger(TouchPhase::Ended, 1, where(c.other) + Vec2(40.f, 200.f));
        EXPECT_EQ(scene->selectedTool(), c.held);
        lift();
        EXPECT_EQ(scene->selectedTool(), 0);
        EXPECT_TRUE(SoundPlayer::getInstance()->loopingEffects().empty());
        if (c.held < 20) {
            EXPECT_EQ(scene->inHandTool(c.held)->getPosition(), CareActivity::kParkPosition);
            EXPECT_TRUE(scene->panelIcon(c.held)->isVisible());
            EXPECT_TRUE(scene->panelIcon(c.other)->isVisible());
        }
        session->wait(0.4);
        // With the first finger gone the next touch is followed again.
        finger(TouchPhase::Began, 1, where(c.other));
        EXPECT_EQ(scene->selectedTool(), c.other);
        finger(TouchPhase::Ended, 1, where(c.other));
    }
}

TEST_F(CareActivityTest, AHeldToolIsPutDownByACancelAndByALiftUnderATouchLock) {
    for (const TouchPhase end : {TouchPhase::Cancelled, TouchPhase::Ended}) {
        SCOPED_TRACE(end == TouchPhase::Cancelled ? "cancel" : "lift under a lock");
        open();
        finger(TouchPhase::Began, 3, icon(2));
        ASSERT_EQ(scene->selectedTool(), 2);
        EXPECT_FALSE(scene->panelIcon(2)->isVisible());
        ASSERT_EQ(SoundPlayer::getInstance()->loopingEffects().size(), 1u);
        finger(TouchPhase::Moved, 3, world(Vec2(320.f, 600.f)));
        if (end == TouchPhase::Ended) scene->lockTouches(2.f);
        finger(end, 3, world(Vec2(320.f, 600.f)));
        EXPECT_EQ(scene->selectedTool(), 0);
        EXPECT_EQ(scene->inHandTool(2)->getPosition(), CareActivity::kParkPosition);
        EXPECT_TRUE(scene->panelIcon(2)->isVisible());
        EXPECT_TRUE(SoundPlayer::getInstance()->loopingEffects().empty());
        EXPECT_GT(scene->showerEmitter()->getPositionX(), 8999.f);
    }
}

TEST_F(CareActivityTest, OnceTheDoneButtonIsTappedNoOtherWayOutStarts) {
    enum class Then { DoneAgain, BackKey, PanelLevel };
    struct Case {
        const char* name;
        Then then;
        double after;  // seconds after the done tap
    };
    // clang-format off
    const Case cases[] = {
        {"done again once its lock is over", Then::DoneAgain,  0.95},
        {"the back key",                     Then::BackKey,    0.5},
        {"the settings panel's level button", Then::PanelLevel, 0.5},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        SettingPanel* panel = scene->settingsPanel();
        session->tap(centreOf(panel->gearButton()));
        session->wait(0.6);
        markAllStepsDone(Spa_View::kTools);
        scene->Check_View();
        const std::size_t tapsBefore = traceCount("sound play Tap_Sound.mp3");
        session->tap(centreOf(scene->doneButton()));
        session->wait(c.after);
        switch (c.then) {
            case Then::DoneAgain:
                session->tap(centreOf(scene->doneButton()));
                break;
            case Then::BackKey:
                session->keyBack();
                break;
            case Then::PanelLevel:
                session->tap(centreOf(panel->levelButton()));
                break;
        }
        EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), tapsBefore + 1);
        session->wait(0.9 - c.after);
        EXPECT_FALSE(traced("transition fade"));
        EXPECT_FALSE(traced("scene Loading_Screen"));
        session->wait(0.15);
        EXPECT_EQ(traceCount("transition fade"), 1u);
        EXPECT_TRUE(traced("transition fade 0.5 Loading_Screen"));
        session->wait(2.0);
        EXPECT_EQ(traceCount("transition fade"), 1u);
        EXPECT_EQ(traceCount("scene Loading_Screen"), 1u);
    }
}

TEST_F(CareActivityTest, LeavingStopsTheLoopsTheSceneStartedAndLetsOneShotsPlayOut) {
    for (const bool clock : {true, false}) {
        SCOPED_TRACE(clock ? "the clock" : "the shower held");
        open();
        SettingPanel* panel = scene->settingsPanel();
        finger(TouchPhase::Began, 1, centreOf(panel->gearButton()));
        finger(TouchPhase::Ended, 1, centreOf(panel->gearButton()));
        session->wait(0.6);
        if (clock)
            scene->Create_Clock();
        else
            press(icon(2));
        ASSERT_EQ(SoundPlayer::getInstance()->loopingEffects().size(), 1u);
        finger(TouchPhase::Began, 1, centreOf(panel->levelButton()));
        finger(TouchPhase::Ended, 1, centreOf(panel->levelButton()));
        session->wait(0.6);
        ASSERT_EQ(runningSceneName(), "Loading_Screen");
        EXPECT_TRUE(SoundPlayer::getInstance()->loopingEffects().empty());
        EXPECT_FALSE(traced("sound stop-all"));
        if (!clock) lift();
    }
}

// The panel's level button leaves 0.5 s after its tap, and the scene is replaced at the next frame: a tool
// picked up in between, after the scene has stopped its loops, must not start a loop that no scene stops.
TEST_F(CareActivityTest, ALoopStartedAfterTheSceneHasGoneStopsAtOnce) {
    open();
    SettingPanel* panel = scene->settingsPanel();
    finger(TouchPhase::Began, 1, centreOf(panel->gearButton()));
    finger(TouchPhase::Ended, 1, centreOf(panel->gearButton()));
    session->wait(0.6);
    finger(TouchPhase::Began, 1, centreOf(panel->levelButton()));
    finger(TouchPhase::Ended, 1, centreOf(panel->levelButton()));
    for (int i = 0; i < 60 && Director::getInstance()->getPendingScene() == nullptr; ++i) session->frame();
    ASSERT_NE(Director::getInstance()->getPendingScene(), nullptr);
    press(icon(2));
    EXPECT_TRUE(traced("sound play Shower.mp3 loop=1"));
    EXPECT_TRUE(SoundPlayer::getInstance()->loopingEffects().empty());
    session->wait(0.5);
    ASSERT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_TRUE(SoundPlayer::getInstance()->loopingEffects().empty());
    lift();
}

}  // namespace
