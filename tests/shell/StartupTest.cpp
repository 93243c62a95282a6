/*
 * Boots the game headless and checks what startup leaves behind: the layout for different window
 * shapes, the stored defaults, and what a relaunch keeps or resets. Much of that state sits in
 * globals that outlive a session within the test process, so the fixture resets the layout ones
 * around each test, and tests clear others by hand where a new process would. The last test needs
 * no session and checks only the choice of data folder.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bridge/NativeBridge.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/store/UserDefault.h"
#include "shell/AppDelegate.h"
#include "shell/GameGlobals.h"
#include "support/SceneFixture.h"

using namespace engine;
using testing_support::SceneFixture;

namespace {

// These values stand for a window of exactly the design size, with no offset and no shift.
void resetLayoutGlobals() {
    ViewResolutionSize = Size(640.f, 1136.f);
    GameLayerPositionX = GameLayerPositionY = LongdeviceScaleYDiff = 0.f;
}

class StartupTest : public SceneFixture {
protected:
    void SetUp() override { resetLayoutGlobals(); }
    void TearDown() override {
        // The base class tears down first, so the globals are reset after its cleanup.
        SceneFixture::TearDown();
        resetLayoutGlobals();
    }
};

}  // namespace

// The 640x1136 design fits by width when the window is at least as tall in proportion, otherwise
// by height. For 1080x2340 the view is 640 * 2340 / 1080 = 1386.667 high and the layer moves by
// half the excess, (1386.667 - 1136) / 2 = 125.333. For 1536x2048 the height is fixed, the width
// is 1136 * 1536 / 2048 = 852 and the offset is (852 - 640) / 2 = 106. A landscape window swaps
// the expected screen size but not the design resolution.
TEST_F(StartupTest, FitsEveryKindOfWindow) {
    struct Case {
        float w, h;
        Size view;
        float offsetX, offsetY, longShift;
        Size screen;
        ResolutionPolicy policy;
    };
    const Case cases[] = {
        {1080, 2340, {640, 1386.667f}, 0, 125.333f, 40, {640, 1136}, ResolutionPolicy::FixedWidth},
        {1080, 1920, {640, 1137.778f}, 0, 0.889f, 0, {640, 1136}, ResolutionPolicy::FixedWidth},
        {1536, 2048, {852, 1136}, 106, 0, 0, {640, 1136}, ResolutionPolicy::FixedHeight},
        {640, 1136, {640, 1136}, 0, 0, 0, {640, 1136}, ResolutionPolicy::FixedWidth},
        {1136, 640, {2016.4f, 1136}, 688.2f, 0, 0, {1136, 640}, ResolutionPolicy::FixedHeight},
    };
    for (const Case& c : cases) {
        // Without this, a value left by the previous window could pass for this one's result.
        resetLayoutGlobals();
        boot(c.w, c.h);
        SCOPED_TRACE(std::to_string(static_cast<int>(c.w)) + "x" + std::to_string(static_cast<int>(c.h)));
        EXPECT_NEAR(ViewResolutionSize.width, c.view.width, 1e-2);
        EXPECT_NEAR(ViewResolutionSize.height, c.view.height, 1e-2);
        EXPECT_NEAR(GameLayerPositionX, c.offsetX, 1e-2);
        EXPECT_NEAR(GameLayerPositionY, c.offsetY, 1e-2);
        EXPECT_FLOAT_EQ(LongdeviceScaleYDiff, c.longShift);
        EXPECT_EQ(screenSize, c.screen);
        EXPECT_EQ(CurscreenSize, Size(c.w, c.h));
        const View* view = Director::getInstance()->getView();
        EXPECT_EQ(view->getDesignResolutionSize(), Size(640, 1136));
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_STREQ(view->getName(), "spinedemo");
        EXPECT_EQ(runningSceneName(), "SplashScreen");
    }
}

TEST_F(StartupTest, FirstLaunchWritesTheDefaults) {
    boot();
    auto* store = UserDefault::getInstance();
    EXPECT_TRUE(store->getBoolForKey("isGameLaunchFirstTime"));
    EXPECT_TRUE(store->getBoolForKey("isMusicOn"));
    EXPECT_TRUE(store->getBoolForKey("isSoundOn"));
    EXPECT_TRUE(store->hasKey("Is_Hint_First_Time"));
    // The default of true shows that false was really stored.
    EXPECT_FALSE(store->getBoolForKey("Is_Hint_First_Time", true));
    struct Item {
        int category, item;
        bool free;
    };
    // Most pairs sit on the edge between free and locked items, such as 7_14 and 7_15. The last
    // two lie outside the 21 by 21 grid and must not read as free.
    for (const Item i : {Item{1, 1, true}, Item{1, 2, true}, Item{1, 3, false}, Item{21, 20, true}, Item{21, 21, false},
                         Item{7, 14, true}, Item{7, 15, false}, Item{22, 2, false}, Item{1, 22, false}}) {
        for (const char* prefix : {"Makeup_Ad_", "Dressup_Ad_", "Boy_Dressup_Ad_"}) {
            const std::string key = prefix + std::to_string(i.category) + "_" + std::to_string(i.item);
            EXPECT_EQ(NativeBridge::GetUserDefaultBool(key), i.free) << key;
        }
    }
    EXPECT_EQ(NativeBridge::GetUserDefaultInt("Level_Open_1"), 1);
    for (int level = 2; level <= 18; ++level) {
        const std::string key = "Level_Open_" + std::to_string(level);
        // A value of 0 alone would not prove that the key was written.
        EXPECT_TRUE(store->hasKey(key)) << key;
        EXPECT_EQ(NativeBridge::GetUserDefaultInt(key), 0);
    }
    EXPECT_FLOAT_EQ(NativeBridge::GetUserDefaultFloat("AdScale"), 1.f);
    EXPECT_FLOAT_EQ(NativeBridge::GetUserDefaultFloat("AdScaleRatio"), 1.f);
    // Four flags, 21 * 21 * 3 = 1323 item keys, 18 levels and two banner scales make 1347. The
    // exact total also catches a key written by mistake.
    EXPECT_EQ(store->entries().size(), 4u + 1323u + 18u + 2u);
}

TEST_F(StartupTest, SecondLaunchKeepsUnlocksAndResetsTheBannerScale) {
    boot();
    // This item gets a value of its own, so a relaunch that wrote the defaults again could show up
    // as a lost unlock.
    NativeBridge::SetUserDefaultBool("Makeup_Ad_3_5", true);
    NativeBridge::SetUserDefaultFloat("AdScale", 0.9f);
    // Unlike the unlock, this 7 does not last: the relaunch is expected to put 1 back.
    NativeBridge::SetUserDefaultInt("Level_Open_1", 7);
    Is_Level_Complated[1] = 1;
    // The session ends before the global is cleared, so its shutdown still sees the value the game
    // had.
    session.reset();
    Is_Level_Complated[1] = 0;  // a new process starts with fresh globals
    relaunch();
    EXPECT_TRUE(NativeBridge::GetUserDefaultBool("Makeup_Ad_3_5"));
    EXPECT_FLOAT_EQ(NativeBridge::GetUserDefaultFloat("AdScale"), 1.f);
    EXPECT_EQ(NativeBridge::GetUserDefaultInt("Level_Open_1"), 1);
    // No item key was written again.
    EXPECT_FALSE(traced("store bool Makeup_Ad_1_1"));
}

TEST_F(StartupTest, SoundSwitchesSurviveARestartAndTheBackground) {
    boot();
    AppDelegate::setSoundStatus(0.f);
    AppDelegate::setMusicStatus(1.f);
    auto* sound = SoundPlayer::getInstance();
    EXPECT_FLOAT_EQ(sound->getEffectsVolume(), 0.f);
    EXPECT_FLOAT_EQ(sound->getBackgroundMusicVolume(), 0.15f);
    relaunch();
    // Fetched again because the relaunch ends the session the old pointer came from.
    sound = SoundPlayer::getInstance();
    EXPECT_FALSE(isSoundOn);
    EXPECT_TRUE(isMusicOn);
    EXPECT_FLOAT_EQ(sound->getEffectsVolume(), 0.f);

    // An odd volume on purpose: coming back must give 0.15, the level of a switched-on music, and
    // not the 0.6 from before the background.
    sound->setBackgroundMusicVolume(0.6f);
    session->background();
    // Music drops to a tiny volume rather than zero; effects are already at 0 and stay there.
    EXPECT_FLOAT_EQ(sound->getBackgroundMusicVolume(), 0.001f);
    EXPECT_FLOAT_EQ(sound->getEffectsVolume(), 0.f);
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    session->foreground();
    EXPECT_FLOAT_EQ(sound->getBackgroundMusicVolume(), 0.15f);
    EXPECT_FLOAT_EQ(sound->getEffectsVolume(), 0.f);  // sound stays off
    EXPECT_TRUE(Director::getInstance()->isAnimating());
}

TEST_F(StartupTest, AStoreThatKeepsNothingWritesTheDefaultsEveryLaunch) {
    // A data folder under a regular file cannot be created: the store lives in memory.
    boot();
    // The old session must be gone first, since the assignment below builds the new one before it
    // would release the old.
    session.reset();
    {
        desktop::Options o;
        o.headless = true;
        o.dataDir = "/dev/null/store";
        o.keepLogInMemory = true;
        o.quietLog = true;
        session = std::make_unique<desktop::Session>(o);
    }
    EXPECT_TRUE(UserDefault::getInstance()->isInMemory());
    // A free item reads as true, so the defaults were written to memory although an earlier launch
    // had already stored them on disk.
    EXPECT_TRUE(NativeBridge::GetUserDefaultBool("Dressup_Ad_2_2"));
    EXPECT_EQ(runningSceneName(), "SplashScreen");
}

// The XDG rules accept only absolute paths, so "rel" is passed over and the folder falls back to
// .local/share under HOME.
TEST(DesktopDataFolderTest, ARelativeXdgDataHomeIsIgnored) {
    const testing_support::TempDir home;
    const testing_support::ScopedEnv homeVar("HOME", home.path());
    const testing_support::ScopedEnv xdg("XDG_DATA_HOME", std::string("rel"));
    EXPECT_EQ(desktop::defaultDataDir(), home.path() + "/.local/share/wedding-salon");
}
