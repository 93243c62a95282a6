/*
 * Checks the settings panel inside a small host layer that stands in for a game scene: the gear
 * slides two buttons out and back, one of them leads to the loading screen and the other switches
 * the sound. The panel locks its buttons for different times after a tap, so the waits between
 * taps add up to just before or just after a lock ends. Accepted taps are told from ignored ones
 * by the lines they leave in the log and the sounds in the trace. The back key is tried with the
 * panel alone and with a host that has its own key.
 */
#include <gtest/gtest.h>

#include <string>

#include "MenusFixture.h"
#include "bridge/NativeBridge.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/TransitionFade.h"
#include "engine/input/EventListener.h"
#include "engine/ui/MenuItemImage.h"
#include "menus/Loading_Screen.h"
#include "menus/SettingPanel.h"

using namespace engine;
using menus_test::kFrame;
using menus_test::kSlack;

namespace {

/// An activity as the panel meets it: the panel at z-order 100 and, optionally, the scene's own back key that
/// is switched on one second after creation.
class PanelHost : public Layer {
public:
    explicit PanelHost(bool ownBackKey) {
        // The host owns the panel; the member is a plain pointer, valid as long as the host is.
        panel = addChild(SettingPanel::create(), 100);
        if (!ownBackKey) return;
        auto keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [](KeyCode key, Event*) {
            if (key != KeyCode::Back) return;
            // The 0.25 s fade differs from the panel's 0.5 s, so the trace tells which of the two
            // handled the key.
            Director::getInstance()->replaceScene(TransitionFade::create(0.25f, Loading_Screen::createScene()));
        };
        // Off at first, so the panel answers the key during the first second.
        keys->setEnabled(false);
        // The layer takes over the listener, and the returned pointer lets the timer below switch
        // it on later.
        EventListenerKeyboard* own = addEventListener(std::move(keys));
        scheduleOnce([own](float) { own->setEnabled(true); }, 1.f, "enableKeypad");
    }
    SettingPanel* panel = nullptr;
};

class SettingPanelTest : public menus_test::MenusFixture {
protected:
    // Boots anew on each call, so a test that loops over cases starts its counts again from zero.
    SettingPanel* openHost(bool ownBackKey = false) {
        boot();
        host = runLayer<PanelHost>(ownBackKey);
        return host->panel;
    }
    [[nodiscard]] std::size_t logCount(const std::string& text) const {
        std::size_t n = 0;
        // Compares whole lines, so a longer message that merely contains the word is not counted.
        for (const auto& line : session->logLines()) n += line == text ? 1 : 0;
        return n;
    }
    void tapNode(const Node* node) { session->tap(centreOf(node)); }

    PanelHost* host = nullptr;
};

}  // namespace

TEST_F(SettingPanelTest, StartsClosedAtItsCornerWithOnlyTheGear) {
    boot(1080.f, 2340.f);
    // Set up by hand because openHost() boots at the default size, where the stretched y values
    // could not be told from plain ones.
    host = runLayer<PanelHost>(false);
    SettingPanel* panel = host->panel;
    EXPECT_NEAR(panel->getPositionX(), -330.f, 1e-3);
    // If the view is 640 wide, its height is about 1386.7 and this comes to 560 * 1.2207 - 40,
    // about 643.6. The 40 is taken off after stretching.
    EXPECT_NEAR(panel->getPositionY(), 560.f * ViewResolutionSize.height / 1136.f - 40.f, 1e-3);
    EXPECT_EQ(panel->isOpen(), 0);
    EXPECT_EQ(panel->slideMode(), 2);
    ASSERT_NE(panel->keyboardListener(), nullptr);
    EXPECT_TRUE(panel->keyboardListener()->isEnabled());

    struct Item {
        MenuItemImage* item;
        int tag;
        const char* image;
        bool shown;
    };
    // The three buttons share one spot, so the closed panel hides the other two at the gear's
    // place. They must be disabled as well as invisible.
    for (const Item& i : {Item{panel->gearButton(), 101, "setting_Penal_1.png", true},
                          Item{panel->levelButton(), 102, "setting_Penal_2.png", false},
                          Item{panel->soundButton(), 103, "setting_Penal_3.png", false}}) {
        SCOPED_TRACE(i.tag);
        ASSERT_NE(i.item, nullptr);
        EXPECT_EQ(i.item->getTag(), i.tag);
        EXPECT_EQ(i.item->shownImage(), i.image);
        EXPECT_EQ(i.item->isVisible(), i.shown);
        EXPECT_EQ(i.item->isEnabled(), i.shown);
        EXPECT_NEAR(i.item->getPositionY(), 512.f * ViewResolutionSize.height / 1136.f, 1e-3);
        EXPECT_FLOAT_EQ(i.item->getPositionX(), 384.f);
        EXPECT_FLOAT_EQ(i.item->getScale(), meanDesignScale());
    }
}

TEST_F(SettingPanelTest, GearSlidesTheButtonsOutAndPullsThemBack) {
    SettingPanel* panel = openHost();
    MenuItemImage* gear = panel->gearButton();
    MenuItemImage* level = panel->levelButton();
    MenuItemImage* sound = panel->soundButton();
    const Vec2 rest = gear->getPosition();
    const float width = level->getContentSize().width;
    // A zero width would make the slid-out and the resting positions equal, and the checks below
    // would prove nothing.
    ASSERT_GT(width, 0.f);

    tapNode(gear);
    EXPECT_EQ(panel->isOpen(), 1);
    EXPECT_EQ(logCount("setting"), 1u);
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3 loop=0"), 1u);
    session->wait(0.25);
    EXPECT_TRUE(level->isVisible());
    EXPECT_TRUE(sound->isVisible());
    // Level moves right by one button width and sound by two of its own, so they line up beside
    // the gear.
    EXPECT_EQ(level->getPosition(), Vec2(rest.x + width, rest.y));
    EXPECT_EQ(sound->getPosition(), Vec2(rest.x + 2.f * sound->getContentSize().width, rest.y));
    // The two buttons become usable half a second after opening, the gear only after 0.9 s.
    EXPECT_FALSE(level->isEnabled());
    EXPECT_FALSE(gear->isEnabled());

    // A second tap while everything is locked does nothing.
    tapNode(gear);
    EXPECT_EQ(panel->isOpen(), 1);
    EXPECT_EQ(logCount("setting"), 1u);
    // 0.55 s after the tap, past the half second for the two buttons but short of the gear's 0.9
    // s.
    session->wait(0.3);
    EXPECT_TRUE(level->isEnabled());
    EXPECT_TRUE(sound->isEnabled());
    EXPECT_FALSE(gear->isEnabled());
    // 0.95 s after the tap, so the gear is free again.
    session->wait(0.4);
    EXPECT_TRUE(gear->isEnabled());

    tapNode(gear);
    EXPECT_EQ(panel->isOpen(), 0);
    // On closing, the buttons are locked at once, though they stay visible while they slide back.
    EXPECT_FALSE(level->isEnabled());
    session->wait(0.25);
    EXPECT_FALSE(level->isVisible());
    EXPECT_FALSE(sound->isVisible());
    EXPECT_EQ(level->getPosition(), rest);
    EXPECT_EQ(sound->getPosition(), rest);

    // Makes 0.95 s since the closing tap, again just past the gear's lock.
    session->wait(0.7);
    tapNode(gear);
    session->wait(0.25);
    EXPECT_EQ(panel->isOpen(), 1);
    EXPECT_EQ(level->getPosition(), Vec2(rest.x + width, rest.y));
    EXPECT_EQ(sound->getPosition(), Vec2(rest.x + 2.f * sound->getContentSize().width, rest.y));
    // Opening, closing and opening again; the tap during the lock left no line.
    EXPECT_EQ(logCount("setting"), 3u);
}

TEST_F(SettingPanelTest, GearWobblesWithThePressScaleSteps) {
    SettingPanel* panel = openHost();
    MenuItemImage* gear = panel->gearButton();
    tapNode(gear);
    // Samples at the end of each 0.1 s step: first x shrinks to 0.9, then x returns while y
    // shrinks, then both are back at 1.
    session->wait(0.1);
    EXPECT_NEAR(gear->getScaleX(), 0.9f, 1e-3);
    EXPECT_NEAR(gear->getScaleY(), 1.f, 1e-3);
    session->wait(0.1);
    EXPECT_NEAR(gear->getScaleX(), 1.f, 1e-3);
    EXPECT_NEAR(gear->getScaleY(), 0.9f, 1e-3);
    session->wait(0.1);
    EXPECT_NEAR(gear->getScaleX(), 1.f, 1e-3);
    EXPECT_NEAR(gear->getScaleY(), 1.f, 1e-3);
}

TEST_F(SettingPanelTest, LevelButtonOpensTheLoadingScreenHalfASecondLaterWithoutAFade) {
    SettingPanel* panel = openHost();
    tapNode(panel->gearButton());
    // Outlasts the half second during which the level button is still locked.
    session->wait(1.0);
    const double pressed = now();
    tapNode(panel->levelButton());
    EXPECT_EQ(logCount("level"), 1u);
    // One sound for the gear and one for the level button.
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), 2u);
    // 0.45 and then 0.55 s after the tap bracket the change at half a second.
    session->wait(0.45);
    EXPECT_EQ(runningSceneName(), "PanelHost");
    session->wait(0.1);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_NEAR(traceTime("scene Loading_Screen") - pressed, 0.5, kSlack);
    // The scene is replaced directly here, unlike on the back key, which goes through a fade.
    EXPECT_FALSE(traced("transition fade"));
}

TEST_F(SettingPanelTest, TheFirstLevelTapDecidesAndNoOtherWayOutFollows) {
    // Two ways to try to leave a second time while the first departure is pending; both must be
    // without effect.
    for (const bool levelAgain : {true, false}) {
        SCOPED_TRACE(levelAgain ? "level tapped again" : "back key");
        SettingPanel* panel = openHost();
        tapNode(panel->gearButton());
        session->wait(1.0);
        const double pressed = now();
        tapNode(panel->levelButton());
        // The level button is usable again after 0.3 s; the back key is live all along.
        session->wait(0.4);
        if (levelAgain)
            tapNode(panel->levelButton());
        else
            session->keyBack();
        EXPECT_EQ(logCount("level"), 1u);
        // Still the gear and the first level tap; the second input makes no sound.
        EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), 2u);
        session->wait(0.2);
        EXPECT_EQ(runningSceneName(), "Loading_Screen");
        EXPECT_NEAR(traceTime("scene Loading_Screen") - pressed, 0.5, kSlack);
        // Leaves time for a second departure to show, as a fade or as another scene entry half a
        // second after its tap.
        session->wait(1.0);
        EXPECT_FALSE(traced("transition fade"));
        EXPECT_EQ(traceCount("scene Loading_Screen"), 1u);
    }
}

TEST_F(SettingPanelTest, SoundButtonSwitchesImageVolumesAndStoreAtOnce) {
    SettingPanel* panel = openHost();
    MenuItemImage* sound = panel->soundButton();
    tapNode(panel->gearButton());
    session->wait(1.0);

    tapNode(sound);
    EXPECT_EQ(logCount("sound"), 1u);
    EXPECT_EQ(sound->shownImage(), "setting_Penal_3_off_Btn.png");
    EXPECT_FALSE(isMusicOn);
    EXPECT_FALSE(isSoundOn);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getBackgroundMusicVolume(), 0.f);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getEffectsVolume(), 0.f);
    EXPECT_FALSE(NativeBridge::GetUserDefaultBool("isMusicOn"));
    EXPECT_FALSE(NativeBridge::GetUserDefaultBool("isSoundOn"));
    // Switching off plays no tap: only the gear's tap so far.
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), 1u);

    // A panel made while the sound is off shows it so.
    EXPECT_EQ(SettingPanel::create()->soundButton()->shownImage(), "setting_Penal_3_off_Btn.png");

    // Lets the sound button become usable again before it is tapped a second time.
    session->wait(1.0);
    tapNode(sound);
    EXPECT_EQ(sound->shownImage(), "setting_Penal_3.png");
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getBackgroundMusicVolume(), 0.15f);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getEffectsVolume(), 1.f);
    EXPECT_TRUE(NativeBridge::GetUserDefaultBool("isMusicOn"));
    // The gear's tap and the one for switching on.
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), 2u);
}

TEST_F(SettingPanelTest, BackKeyFadesToTheLoadingScreenInHalfASecond) {
    openHost();
    session->wait(0.2);
    session->keyBack();
    session->frame();
    EXPECT_TRUE(traced("transition fade 0.5 Loading_Screen"));
    // Outlasts the half-second fade, so the new scene has taken over by now.
    session->wait(0.6);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
}

TEST_F(SettingPanelTest, TheScenesOwnBackKeyWinsOnceItIsOn) {
    struct Case {
        double pressAt;
        const char* fade;
    };
    // The host's key is switched on at 1 s: at 0.5 s the panel answers with its 0.5 s fade, at 1.5
    // s the host with its 0.25 s fade.
    for (const Case& c :
         {Case{0.5, "transition fade 0.5 Loading_Screen"}, Case{1.5, "transition fade 0.25 Loading_Screen"}}) {
        SCOPED_TRACE(c.pressAt);
        openHost(true);
        session->wait(c.pressAt);
        session->keyBack();
        session->frame();
        EXPECT_TRUE(traced(c.fade));
        // Both listeners are on in the second case, so this shows that one press is handled once
        // and not by each of them.
        EXPECT_EQ(traceCount("transition fade"), 1u);
        session->wait(0.6);
        EXPECT_EQ(runningSceneName(), "Loading_Screen");
    }
}
