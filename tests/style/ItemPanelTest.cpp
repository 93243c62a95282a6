#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>

#include "bridge/HostCallbacks.h"
#include "bridge/NativeAdNetwork.h"
#include "bridge/NativeBridge.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/input/EventDispatcher.h"
#include "engine/ui/MenuItemImage.h"
#include "engine/ui/ScrollView.h"
#include "menus/SettingPanel.h"
#include "shell/GameGlobals.h"
#include "style/Boy_Dressup_View.h"
#include "style/Dressup_View.h"
#include "style/Makup_up.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

struct PanelCase {
    const char* name;
    std::function<std::unique_ptr<Scene>()> factory;
    // Panel calls count categories from 0 to `categories` - 1, while the saved keys count them
    // from 1.
    int categories;
    const char* keyPattern;
    const char* otherKeyPattern;  // the other dress-up's keys, which a reward here never touches
    // Index into Is_Level_Complated of the entry that finishing this scene sets to 1.
    int level;
    int* firstCount;  // the global of category 0
    // The saved flag that a tap on Done turns true; Bride and Groom share one.
    const char* lockKey;
};

// The names become test name suffixes, so they must be unique and made of letters, digits or
// underscores. The counts are held as pointers, so a test reads the live global and not a copy
// from start-up.
const PanelCase kPanels[] = {
    {"Bride", &Dressup_View::createScene, 8, "Dressup_Ad_%d_%d", "Boy_Dressup_Ad_%d_%d", 6, &Dress_Count,
     "Level_Lock_8"},
    {"Groom", &Boy_Dressup_View::createScene, 5, "Boy_Dressup_Ad_%d_%d", "Dressup_Ad_%d_%d", 8, &Boy_Top,
     "Level_Lock_8"},
    {"Makeup", &Makup_up::createScene, 10, "Makeup_Ad_%d_%d", "Dressup_Ad_%d_%d", 5, &Blush_count, "Level_Lock_3"},
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PanelCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PanelCase& c, std::ostream* os) {
    *os << c.name;
}

// The pattern must hold exactly two %d, because snprintf takes it at run time. Category 1 and
// number 3 with the Makeup pattern give "Makeup_Ad_1_3"; the longest key in use is far below the
// 64 characters at which text would be cut.
std::string keyOf(const char* pattern, int category, int number) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, category, number);
    return text;
}

class ItemPanelTest : public testing_support::SceneFixture, public ::testing::WithParamInterface<PanelCase> {
protected:
    /// Boots, opens the scene and waits out its 2 s intro lock.
    ItemPanel* open() {
        boot();
        session->wait(0.5);
        Director::getInstance()->replaceScene(GetParam().factory());
        session->frame();
        session->wait(2.05);
        return runningLayer<ItemPanel>();
    }
    /// Taps item p of the open category and waits out its 0.5 s lock (the worn layer changes then).
    void choose(int p) {
        // The item is looked up in the category that is open now, so openCategory() has to come
        // first for another one.
        session->tap(centreOf(panel->item(panel->currentCategory(), p)));
        session->wait(0.55);
    }
    /// Opens category c by its button, scrolled into view, and waits out the 2 s opening lock.
    void openCategory(int c) {
        ScrollView* strip = panel->categoryStrip();
        const float buttonY = panel->categoryButton(c)->getPosition().y;
        const float view = strip->getViewSize().height;
        // Moves the strip so that the button lands at half the view's height. With a view 800 high
        // and a button at y 1000 the offset is -600, which puts the button at 400.
        strip->setContentOffset(Vec2(0.f, view * 0.5f - buttonY));
        session->frame();
        session->tap(centreOf(panel->categoryButton(c)));
        session->wait(2.05);
    }
    // Both arguments count from 1: position p of category c on the panel is key(c + 1, p + 1).
    // Position 2 of category 0 is therefore key(1, 3). True means the item is free.
    [[nodiscard]] bool key(int category, int number) const {
        return NativeBridge::GetUserDefaultBool(keyOf(GetParam().keyPattern, category, number));
    }
    // The wait covers the 0.3 s lock and the shrinking of the popup, so the ad has been asked for
    // on return. Tests that need the moment in between tap the button themselves.
    void tapYes() {
        session->tap(centreOf(panel->yesButton()));
        session->wait(0.65);
    }

    // Not owned: it points into the running scene and must be fetched again after a restart.
    ItemPanel* panel = nullptr;
};

// The locked positions are 2, 4, 6 and so on up to 14, seven in a category. Position 0 is even too
// but is the remove button, hence the lower bound.
TEST_P(ItemPanelTest, FirstLaunchLocksTheEvenPositionsOfEveryCategory) {
    panel = open();
    ASSERT_NE(panel, nullptr);
    for (int c = 0; c < GetParam().categories; ++c)
        for (int p = 0; p <= ItemPanel::kLastPosition; ++p)
            EXPECT_EQ(panel->badge(c, p)->isVisible(), p % 2 == 0 && p >= 2 && p <= 14) << c << "/" << p;
}

TEST_P(ItemPanelTest, AChoiceWritesItsGlobalAtOnceAndIsWornHalfASecondLater) {
    panel = open();
    *GetParam().firstCount = 0;
    session->tap(centreOf(panel->item(0, 3)));
    EXPECT_EQ(*GetParam().firstCount, 3);
    EXPECT_TRUE(logged("Touch=3"));
    EXPECT_FALSE(EventDispatcher::getInstance()->isEnabled());
    // The layer is sampled on both sides of the 0.5 s mark: at 0.45 s it still shows image 0, at
    // 0.55 s image 3. In the file name the category counts from 1 and the position from 0.
    session->wait(0.45);
    EXPECT_NE(panel->wornLayer(0)->getTextureFile().find("_1_0.png"), std::string::npos);
    session->wait(0.1);
    EXPECT_NE(panel->wornLayer(0)->getTextureFile().find("_1_3.png"), std::string::npos);
    EXPECT_TRUE(panel->visited(0));
    EXPECT_TRUE(EventDispatcher::getInstance()->isEnabled());
}

TEST_P(ItemPanelTest, TapsThatChooseNothing) {
    panel = open();
    // The remove button is the selected item when a category opens: it does nothing.
    session->tap(centreOf(panel->item(0, 0)));
    session->wait(0.55);
    EXPECT_FALSE(panel->visited(0));
    choose(1);
    // The trace grows through the whole session, so the sounds made so far are the baseline for
    // the three gestures below.
    const std::size_t taps = traceCount("Tap_Sound.mp3");
    // The selected item again; a drag of 10 units along the strip; a tap between two items.
    session->tap(centreOf(panel->item(0, 1)));
    const Vec2 at = centreOf(panel->item(0, 3));
    session->drag(at, at + Vec2(10.f, 0.f), 0.1);
    const Rect a = panel->item(0, 0)->getWorldBoundingBox();
    // 20 units to the right of the remove button's edge, at its mid height, lies in the gap before
    // the next item.
    session->tap(Vec2(a.getMaxX() + 20.f, a.getMidY()));
    session->wait(0.6);
    EXPECT_EQ(traceCount("Tap_Sound.mp3"), taps);
    EXPECT_EQ(panel->selectedItem(), 1);
    EXPECT_EQ(panel->currentCategory(), 0);
}

TEST_P(ItemPanelTest, ARestingFingerBlocksNoTapAndACancelledTouchChoosesNothing) {
    panel = open();
    const Vec2 resting = centreOf(panel->item(0, 1));
    const Vec2 other = centreOf(panel->item(0, 3));
    // A finger resting on item 1 holds nothing: the second finger's tap chooses, the resting one's lift not.
    session->touchDown(resting);
    session->touchDown(other, 2);
    session->frame();
    session->touchUp(other, 2);
    session->frame();
    EXPECT_EQ(panel->selectedItem(), 3);
    session->wait(0.6);
    session->touchUp(resting);
    session->wait(0.6);
    EXPECT_EQ(panel->selectedItem(), 3);
    session->touchDown(resting);
    session->frame();
    session->touchCancel(resting);
    session->wait(0.6);
    EXPECT_EQ(panel->selectedItem(), 3);
}

// open() can't be used here, as it waits the lock out. The finger goes down at about 1.9 s, inside
// the 2 s lock, and lifts at about 2.1 s, when input is back; the lift alone must not count as a
// tap.
TEST_P(ItemPanelTest, ATouchThatBeganInTheIntroLockIsNoTapWhenItEnds) {
    boot();
    session->wait(0.5);
    Director::getInstance()->replaceScene(GetParam().factory());
    session->frame();
    panel = runningLayer<ItemPanel>();
    session->wait(1.9);
    const Vec2 at = centreOf(panel->item(0, 1));
    session->touchDown(at);
    session->wait(0.2);
    session->touchUp(at);
    session->wait(0.6);
    EXPECT_EQ(panel->selectedItem(), 0);
    EXPECT_FALSE(logged("Touch=1"));
}

TEST_P(ItemPanelTest, TheRemoveButtonBaresTheLayerWithoutSparklesAndCountsAsAVisit) {
    panel = open();
    choose(3);
    // Counted after item 3 is worn, so only sparkles caused by the removal could raise it.
    const std::size_t sparkles = traceCount("Sparkle_");
    choose(0);
    EXPECT_EQ(*GetParam().firstCount, 0);
    EXPECT_NE(panel->wornLayer(0)->getTextureFile().find("_1_0.png"), std::string::npos);
    EXPECT_EQ(traceCount("Sparkle_"), sparkles);
    EXPECT_TRUE(panel->visited(0));
}

TEST_P(ItemPanelTest, DoneShowsAfterTheLastCategorysFirstChoiceOnceAndLeavesOnce) {
    panel = open();
    // The global outlives the scene, so it is cleared to make sure the 1 found below comes from
    // this visit.
    Is_Level_Complated[GetParam().level] = 0;
    for (int c = 0; c < GetParam().categories; ++c) {
        if (c > 0) openCategory(c);
        // Checked before the category's own choice: with 5 categories the button is still hidden
        // after four choices and shows after the fifth.
        EXPECT_FALSE(panel->doneButton()->isVisible()) << c;
        choose(1);
    }
    EXPECT_TRUE(panel->doneButton()->isVisible());
    EXPECT_EQ(Is_Level_Complated[GetParam().level], 1);
    EXPECT_EQ(traceCount("Sparkle_8.mp3"), 1u);
    choose(3);
    EXPECT_EQ(traceCount("Sparkle_8.mp3"), 1u);

    // The point is kept because the second tap has to hit the same spot after the first one has
    // begun to leave the scene.
    const Vec2 done = centreOf(panel->doneButton());
    EXPECT_FALSE(NativeBridge::GetUserDefaultBool(GetParam().lockKey));
    session->tap(done);
    EXPECT_TRUE(NativeBridge::GetUserDefaultBool(GetParam().lockKey));
    EXPECT_FALSE(EventDispatcher::getInstance()->isEnabled());
    // Input is off by now, so this tap must not start a second transition; the trace count of 1
    // below shows it.
    session->tap(done);
    session->wait(1.7);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_EQ(traceCount("transition fade 0.5 Loading_Screen"), 1u);
    EXPECT_TRUE(EventDispatcher::getInstance()->isEnabled());
}

TEST_P(ItemPanelTest, ARewardFreesTheSixteenKeysOfThePendingCategoryOnly) {
    panel = open();
    // Ask for the ad in category 0, then switch to category 1 while it runs.
    session->tap(centreOf(panel->item(0, 2)));
    EXPECT_TRUE(panel->popupOpen());
    EXPECT_EQ(panel->unlockPopup()->getScale(), 1.f);
    const std::size_t asked = traceCount("host showRewardAd");
    tapYes();
    EXPECT_EQ(traceCount("host showRewardAd"), asked + 1);
    openCategory(1);
    HostCallbacks::rewardAdShowDone();
    session->wait(0.1);
    for (int n = 1; n <= ItemPanel::kPositions; ++n) {
        EXPECT_TRUE(key(1, n)) << n;
        EXPECT_EQ(key(2, n), n == 1 || n % 2 == 0) << n;  // the defaults, untouched
        EXPECT_EQ(NativeBridge::GetUserDefaultBool(keyOf(GetParam().otherKeyPattern, 1, n)), n == 1 || n % 2 == 0);
    }
    for (int p = 0; p <= ItemPanel::kLastPosition; ++p) EXPECT_FALSE(panel->badge(0, p)->isVisible()) << p;
    EXPECT_TRUE(panel->badge(1, 2)->isVisible());
    EXPECT_FALSE(panel->popupOpen());
    EXPECT_EQ(NativeAdNetwork::getInstance()->getRewardState(), 0);
    // The freed category stays free after a restart.
    relaunch();
    session->wait(0.5);
    Director::getInstance()->replaceScene(GetParam().factory());
    session->frame();
    panel = runningLayer<ItemPanel>();
    EXPECT_FALSE(panel->badge(0, 2)->isVisible());
    EXPECT_TRUE(panel->badge(1, 2)->isVisible());
}

TEST_P(ItemPanelTest, ACategoryOpenedWhileTheUnlockPopupShrinksLeavesTheRewardToTheTappedOne) {
    panel = open();
    session->tap(centreOf(panel->item(0, 2)));
    session->tap(centreOf(panel->yesButton()));
    // Yes locks touches for 0.3 s; the popup may still be shrinking, its ad not yet asked for, when they return.
    session->wait(0.35);
    // Opening takes over 2 s, so the ad is asked for while the current category is already
    // changing. The panel has to remember the category of the tapped item and not read the current
    // one at that time.
    openCategory(1);
    EXPECT_EQ(panel->currentCategory(), 1);
    HostCallbacks::rewardAdShowDone();
    session->wait(0.1);
    // Number 3 is position 2, so these two keys match the two badges checked below.
    EXPECT_TRUE(key(1, 3));
    EXPECT_FALSE(key(2, 3));
    EXPECT_FALSE(panel->badge(0, 2)->isVisible());
    EXPECT_TRUE(panel->badge(1, 2)->isVisible());
}

TEST_P(ItemPanelTest, AFailedOrSilentAdUnlocksNothingAndThePanelStaysUsable) {
    panel = open();
    session->tap(centreOf(panel->item(0, 2)));
    tapYes();
    // A failure ends the request: the badge stays, and no popup is left to block the strips.
    HostCallbacks::rewardAdShowFailed();
    session->wait(0.1);
    EXPECT_TRUE(panel->badge(0, 2)->isVisible());
    EXPECT_FALSE(panel->popupOpen());
    // No answer at all: the panel can still be played, and a second Yes replaces the poll.
    session->tap(centreOf(panel->item(0, 4)));
    tapYes();
    choose(3);
    EXPECT_EQ(panel->selectedItem(), 3);
    session->tap(centreOf(panel->item(0, 2)));
    tapYes();
    // A single answer arrives after two requests, the first of which was never answered. It must
    // still reach category 0.
    HostCallbacks::rewardAdShowDone();
    session->wait(0.1);
    EXPECT_FALSE(panel->badge(0, 2)->isVisible());
    EXPECT_TRUE(key(1, 3));
}

TEST_P(ItemPanelTest, OfflineShowsTheNoConnectionPopupAndAsksForNoAd) {
    panel = open();
    session->host().online = false;
    const std::size_t connectivity = traceCount("host internetConnected");
    const std::size_t hostCalls = traceCount("host ");
    session->tap(centreOf(panel->item(0, 2)));
    session->wait(0.6);
    EXPECT_EQ(panel->noConnectionPopup()->getScale(), 1.f);
    EXPECT_TRUE(panel->popupOpen());
    EXPECT_FALSE(panel->itemStrip(0)->isTouchEnabled());
    // Strips do nothing under the popup; the Okay button closes it.
    session->tap(centreOf(panel->item(0, 3)));
    EXPECT_EQ(panel->selectedItem(), 0);
    session->tap(centreOf(panel->okayButton()));
    session->wait(0.7);
    EXPECT_EQ(panel->noConnectionPopup()->getScale(), 0.f);
    EXPECT_FALSE(panel->popupOpen());
    EXPECT_TRUE(panel->itemStrip(0)->isTouchEnabled());
    // Only the connectivity question reached the host: no ad of either network was asked for.
    EXPECT_EQ(traceCount("host internetConnected"), connectivity + 1);
    EXPECT_EQ(traceCount("host ") - hostCalls, 1u);
    EXPECT_EQ(traceCount("host showRewardAd"), 0u);
    EXPECT_EQ(traceCount("host displayAppLovinRewardAd"), 0u);
}

TEST_P(ItemPanelTest, ALockedItemTappedWhileThePopupShrinksOpensItAgainForGood) {
    panel = open();
    // Both ways of closing are tried in one session, No first, so the second pass also shows that
    // the first left nothing behind.
    for (const bool yes : {false, true}) {
        session->tap(centreOf(panel->item(0, 2)));
        session->tap(centreOf(yes ? panel->yesButton() : panel->noButton()));
        // Past the 0.3 s lock the popup may still be shrinking; the locked item is tapped again.
        session->wait(0.32);
        session->tap(centreOf(panel->item(0, 2)));
        // Long enough for the first shrinking to have ended. If its end still closed or shrank the
        // popup, the checks below would see it.
        session->wait(1.0);
        ASSERT_TRUE(panel->popupOpen()) << yes;
        EXPECT_EQ(panel->unlockPopup()->getScale(), 1.f) << yes;
        // The popup answers again: No closes it and the strips choose.
        session->tap(centreOf(panel->noButton()));
        session->wait(0.7);
        EXPECT_FALSE(panel->popupOpen()) << yes;
        choose(1);
        EXPECT_EQ(panel->selectedItem(), 1) << yes;
        // Puts the selection back to the remove button. Otherwise choose(1) in the second pass
        // would tap the item already selected, which does nothing.
        choose(0);
    }
}

TEST_P(ItemPanelTest, AnAdResultUnderAnOpenPopupKeepsTheStripsStill) {
    panel = open();
    session->tap(centreOf(panel->item(0, 2)));
    tapYes();
    // The locked item is tapped again while its ad is still running.
    session->tap(centreOf(panel->item(0, 2)));
    // An assertion and not an expectation: with no popup open, the rest would say nothing about a
    // result arriving under one.
    ASSERT_TRUE(panel->popupOpen());
    HostCallbacks::rewardAdShowDone();
    session->wait(0.1);
    EXPECT_TRUE(panel->popupOpen());
    // The result must not switch the strips back on, since a finger could then choose items
    // beneath the popup.
    EXPECT_FALSE(panel->itemStrip(0)->isTouchEnabled());
    EXPECT_EQ(panel->unlockPopup()->getScale(), 1.f);
}

// Counted from the level tap, the item is tapped at 0.3 s and locks input until about 0.8 s, while
// the scene leaves at about 0.5 s. Input is found on at about 0.7 s, before that lock would have
// run out, so leaving must have given it back.
TEST_P(ItemPanelTest, LeavingByTheLevelButtonDuringALockGivesInputBackOnTheNextScene) {
    panel = open();
    SettingPanel* settings = panel->settingsPanel();
    session->tap(centreOf(settings->gearButton()));
    session->wait(0.95);
    // A choice locks all input for 0.5 s; the level button leaves at once when its 0.5 s is up.
    session->tap(centreOf(settings->levelButton()));
    session->wait(0.3);
    session->tap(centreOf(panel->item(0, 3)));
    session->wait(0.3);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    session->wait(0.1);
    EXPECT_TRUE(EventDispatcher::getInstance()->isEnabled());
}

TEST_P(ItemPanelTest, AfterTheLevelButtonTheDoneButtonDoesNothing) {
    panel = open();
    // Shown by hand to spare a choice in each category.
    panel->doneButton()->setVisible(true);
    SettingPanel* settings = panel->settingsPanel();
    session->tap(centreOf(settings->gearButton()));
    session->wait(0.95);
    session->tap(centreOf(settings->levelButton()));
    session->wait(0.2);
    // 0.2 s after the level tap the panel is still on screen, but it is already leaving, so Done
    // may neither set its flag nor start its own transition.
    session->tap(centreOf(panel->doneButton()));
    EXPECT_FALSE(NativeBridge::GetUserDefaultBool(GetParam().lockKey));
    session->wait(1.6);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    // The 0.5 s fade is the one Done uses; its absence shows that the level button alone changed
    // the scene.
    EXPECT_FALSE(traced("transition fade 0.5 Loading_Screen"));
}

// The case name replaces the index in the test name, as in
// StyleScenes/ItemPanelTest.TapsThatChooseNothing/Groom.
INSTANTIATE_TEST_SUITE_P(StyleScenes, ItemPanelTest, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelCase>& p) { return std::string(p.param.name); });

}  // namespace
