/*
 * Checks the main screen's entry animation, sound switch, popup, links, back key and icon cycle
 * from the outside, by tapping nodes and reading the trace, the log and the stored settings.
 * Buttons are found by the image they show at that moment, so a button that changes its image must
 * be looked up under the new name. Most timings are bracketed by two samples around a change.
 * Tests that need touches first wait out the entry lock, while those about globals set them before
 * the screen opens, since opening carries the links over the boot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuildSettings.h"
#include "MenusFixture.h"
#include "bridge/NativeBridge.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Sprite.h"
#include "menus/Main_Screen.h"
#include "shell/AppDelegate.h"

using namespace engine;
using menus_test::kFrame;
using menus_test::kSlack;

namespace {

class MainScreenTest : public menus_test::ScreensFixture {
protected:
    // A missing screen is reported here but still returned as null, because a fatal assertion
    // cannot be used in a function that returns a value.
    Main_Screen* openMain(float width = 640.f, float height = 1136.f) {
        Main_Screen* screen = open<Main_Screen>(width, height);
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    /// Opens the screen and waits until the entry touch lock is over.
    Main_Screen* openMainReady() {
        Main_Screen* screen = openMain();
        // Touches are still ignored at 3.6 s, so a test that taps earlier than this would see
        // nothing happen.
        waitUntil(3.9);
        return screen;
    }
    [[nodiscard]] Node* node(const std::string& image) const {
        Node* n = firstByImage(image);
        // Records the failure and returns null, so callers must check before they dereference.
        EXPECT_NE(n, nullptr) << image;
        return n;
    }
    void tapImage(const std::string& image) {
        Node* n = node(image);
        if (n != nullptr) session->tap(centreOf(n));
    }
    /// The more icon shows a different image every few seconds.
    void tapMoreIcon() {
        Main_Screen* screen = running<Main_Screen>();
        ASSERT_NE(screen, nullptr);
        // Built from the current number, so icon 3 is looked up as MS_More_3.png; a fixed name
        // would miss the button after the first change.
        tapImage("MS_More_" + std::to_string(screen->iconNumber()) + ".png");
    }
    [[nodiscard]] std::size_t taps() const { return traceCount("sound play Tap_Sound.mp3"); }
};

// One button's path. The start's y is stretched with the view height while its x is not; the end
// is used as it stands in both axes.
struct FlyIn {
    const char* image;
    Vec2 start;  // view-relative design point
    Vec2 end;    // plain design point
};

// The starts lie outside the 640 by 1136 design area: the title comes from above, the more icon
// from below, the rate button from the left and the other two from the right.
constexpr FlyIn kFlyIns[] = {
    {"MS_Title.png", {320.f, 1400.f}, {320.f, 932.f}},   {"MS_Sound_On.png", {950.f, 130.f}, {523.f, 130.f}},
    {"MS_More_0.png", {322.f, -350.f}, {322.f, 130.f}},  {"MS_Privacy_Policy.png", {1000.f, 346.f}, {564.f, 346.f}},
    {"MS_Rate_Us.png", {-350.f, 130.f}, {119.f, 130.f}},
};

}  // namespace

TEST_F(MainScreenTest, ButtonsFlyInFromViewRelativeStartsToPlainDesignPoints) {
    openMain(1080.f, 2340.f);
    const float ry = ViewResolutionSize.height / screenSize.height;
    // On a screen of the design's own shape the ratio would be 1 and stretched and plain points
    // would look alike. If the view keeps its width of 640, 2340 / 1080 gives a height of about
    // 1387 and a ratio of 1.22, so the title starts at 1400 * 1.22, about 1709.
    ASSERT_GT(ry, 1.2f);
    // The nodes are kept because the more icon changes its image at 2 s, so looking up
    // MS_More_0.png again at 2.9 s would find nothing.
    std::vector<Node*> nodes;
    for (const FlyIn& f : kFlyIns) {
        Node* n = node(f.image);
        ASSERT_NE(n, nullptr);
        nodes.push_back(n);
        EXPECT_NEAR(n->getPositionX(), f.start.x, 1e-3) << f.image;
        EXPECT_NEAR(n->getPositionY(), f.start.y * ry, 1e-3) << f.image;
    }
    Node* play = node("MS_play.png");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getScale(), 0.f);
    // The play button sits in the game layer, which centres the design rectangle on the long screen.
    EXPECT_NEAR(play->getParent()->getPositionY(), GameLayerPositionY, 1e-3);
    EXPECT_EQ(play->getPosition(), Vec2(317.f, 354.f));

    Node* strip = node("DDBlack_Part.png");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getAnchorPoint(), Vec2(0.5f, 1.f));
    EXPECT_EQ(strip->getLocalZOrder(), 1000);
    EXPECT_NEAR(strip->getPositionY(), 7.f * ry, 1e-3);

    // After the fly-ins have ended but before the pulse at 3 s starts to change scales.
    waitUntil(2.9);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_NEAR(nodes[i]->getPositionX(), kFlyIns[i].end.x, 1e-3) << kFlyIns[i].image;
        EXPECT_NEAR(nodes[i]->getPositionY(), kFlyIns[i].end.y, 1e-3) << kFlyIns[i].image;
    }
    EXPECT_NEAR(play->getScale(), 1.f, 1e-4);
}

TEST_F(MainScreenTest, StartsTheMusicAndTheTitleSoundThenPulsesFromThreeSeconds) {
    openMain();
    EXPECT_TRUE(traced("music play MS_Sound.mp3 loop=1"));
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getBackgroundMusicVolume(), 0.15f);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getEffectsVolume(), 1.f);
    // Goes past 0.75 s so that the title sound is in the trace when its time is read.
    session->wait(1.0);
    EXPECT_NEAR(traceTime("sound play Title.mp3"), m_created + 0.75, kSlack);

    // The last moment at which the title must still be at rest; the next sample is 0.2 s into the
    // pulse.
    waitUntil(2.95);
    Node* title = node("MS_Title.png");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getScale(), 1.f);
    EXPECT_EQ(title->getRotation(), 0.f);
    waitUntil(3.2);
    // Mid-pulse and mid-swing: scale between 0.9 and 1, rotation heading for -10 degrees.
    EXPECT_LT(title->getScale(), 0.99f);
    EXPECT_GT(title->getScale(), 0.91f);
    EXPECT_LT(title->getRotation(), -3.f);
    EXPECT_GT(title->getRotation(), -6.f);
}

TEST_F(MainScreenTest, WithMusicOffAtEntryShowsTheOffSwitchAndPlaysNoMusic) {
    // Booted by hand instead of through openMain(), which boots and creates the screen in one call
    // and leaves no moment in between to switch the music off. The creation time must then be set
    // here too, or waitUntil() would count from 0.
    boot();
    AppDelegate::setMusicStatus(0.f);
    m_created = now();
    Director::getInstance()->replaceScene(Main_Screen::createScene());
    session->frame();
    EXPECT_NE(firstByImage("MS_Sound_off.png"), nullptr);
    EXPECT_FALSE(traced("music play"));
    EXPECT_FALSE(isSoundOn);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getEffectsVolume(), 0.f);

    waitUntil(3.9);
    tapImage("MS_Sound_off.png");
    EXPECT_NE(firstByImage("MS_Sound_On.png"), nullptr);
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(NativeBridge::GetUserDefaultBool("isMusicOn"));
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getEffectsVolume(), 1.f);
    // Switching on makes sound audible but does not start the track.
    EXPECT_FALSE(traced("music play"));
}

TEST_F(MainScreenTest, SoundSwitchStoresBothSwitchesAndSilencesWithoutStoppingTheTrack) {
    openMainReady();
    // Later counts are taken relative to this one: switching off adds no tap sound, switching back
    // on adds one.
    const std::size_t before = taps();
    tapImage("MS_Sound_On.png");
    EXPECT_NE(firstByImage("MS_Sound_off.png"), nullptr);
    EXPECT_FALSE(isMusicOn);
    EXPECT_FALSE(isSoundOn);
    EXPECT_FALSE(NativeBridge::GetUserDefaultBool("isMusicOn"));
    EXPECT_FALSE(NativeBridge::GetUserDefaultBool("isSoundOn"));
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getBackgroundMusicVolume(), 0.f);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getEffectsVolume(), 0.f);
    // The track stays loaded at volume 0, which is why switching on again needs no second play
    // request.
    EXPECT_EQ(SoundPlayer::getInstance()->getMusicFile(), "MS_Sound.mp3");
    EXPECT_EQ(taps(), before);

    tapImage("MS_Sound_off.png");
    EXPECT_NE(firstByImage("MS_Sound_On.png"), nullptr);
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    EXPECT_TRUE(NativeBridge::GetUserDefaultBool("isSoundOn"));
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getBackgroundMusicVolume(), 0.15f);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getEffectsVolume(), 1.f);
    EXPECT_EQ(taps(), before + 1);
    EXPECT_EQ(traceCount("music play"), 1u);
    EXPECT_FALSE(traced("music stop"));
}

TEST_F(MainScreenTest, TouchesAreIgnoredWhileTheButtonsFlyIn) {
    openMain();
    waitUntil(3.6);
    tapImage("MS_play.png");
    tapMoreIcon();
    EXPECT_EQ(taps(), 0u);
    EXPECT_EQ(running<Main_Screen>()->popup(), nullptr);
    // Gives the lock time to end, and a wrongly accepted play tap the half second it would need to
    // start its fade.
    session->wait(1.0);
    EXPECT_FALSE(traced("transition fade"));
    tapMoreIcon();
    EXPECT_EQ(taps(), 1u);
    EXPECT_NE(running<Main_Screen>()->popup(), nullptr);
}

TEST_F(MainScreenTest, PlayLeadsToTheLoadingScreenHalfASecondLaterWithAQuarterSecondFade) {
    Main_Screen* screen = openMainReady();
    tapImage("MS_play.png");
    const double tapped = now();
    EXPECT_EQ(taps(), 1u);
    EXPECT_FALSE(screen->touchListener()->isEnabled());
    // A second tap during the lock does nothing.
    tapImage("MS_play.png");
    EXPECT_EQ(taps(), 1u);

    // Long enough for the fade to start at 0.5 s; it then runs to about 0.75, and the further 0.2
    // s below goes past that.
    session->wait(0.7);
    EXPECT_NEAR(traceTime("transition fade 0.25 Loading_Screen"), tapped + 0.5, kSlack);
    EXPECT_EQ(traceCount("transition fade"), 1u);
    session->wait(0.2);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
}

TEST_F(MainScreenTest, PlayTappedAgainWhenItsLockEndsPlaysNothingAndLeavesOnce) {
    openMainReady();
    tapImage("MS_play.png");
    // The lock ends in the frame that asks for the loading screen; a tap before the fade starts meets no lock.
    session->frames(29);
    tapImage("MS_play.png");
    // A second departure would take 0.5 s plus a 0.25 s fade, so it would show up within this
    // wait.
    session->wait(1.5);
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), 1u);
    EXPECT_EQ(traceCount("transition fade"), 1u);
    EXPECT_EQ(traceCount("scene Loading_Screen"), 1u);
}

TEST_F(MainScreenTest, PopupShowsEightTilesBoundToTheLinksAndTakesEveryTouch) {
    Main_Screen* screen = openMainReady();
    tapMoreIcon();
    Layer* popup = screen->popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getTag(), Main_Screen::kPopupTag);
    // Above the black strip, which has z-order 1000.
    EXPECT_EQ(popup->getLocalZOrder(), 1010);
    EXPECT_NE(firstByImage("MS_More_Popup.png"), nullptr);
    for (int i = 1; i <= 8; ++i) {
        const std::string tile = "MS_More_Popup_Game_" + std::to_string(i) + ".png";
        Node* n = node(tile);
        if (n == nullptr) continue;
        EXPECT_EQ(n->getParent(), popup) << tile;
        session->tap(centreOf(n));
        // Tiles are numbered from 1 and links from 0, so tile 8 must open the link at index 7.
        EXPECT_TRUE(traced(std::string("url ") + build_settings::MoreGamesLinks[i - 1])) << tile;
    }
    // The total also rules out a tile that opens its own link and another one besides.
    EXPECT_EQ(traceCount("url "), 8u);

    // The play button under the popup does not react.
    const std::size_t before = taps();
    // The play button is still in the scene and can be found, so the tap lands on its centre; 0.7
    // s then exceeds the half second that play needs to start a fade.
    session->tap(centreOf(node("MS_play.png")));
    session->wait(0.7);
    EXPECT_EQ(taps(), before);
    EXPECT_FALSE(traced("transition fade"));

    tapImage("MS_More_Popup_Close.png");
    EXPECT_EQ(taps(), before + 1);
    // Brackets the removal: the popup is still there at 0.25 s and gone at 0.35 s.
    session->wait(0.25);
    EXPECT_NE(screen->popup(), nullptr);
    EXPECT_FALSE(screen->touchListener()->isEnabled());
    session->wait(0.1);
    EXPECT_EQ(screen->popup(), nullptr);
    EXPECT_EQ(firstByImage("MS_More_Popup.png"), nullptr);
    // Touches come back a frame after the popup has gone, not together with it.
    session->frame();
    EXPECT_TRUE(screen->touchListener()->isEnabled());
}

TEST_F(MainScreenTest, TileWithoutALinkOpensNothing) {
    // Must come before the screen opens. With two links left, tile 5 needs index 4 and finds none,
    // while tile 2 uses index 1, the last valid one.
    More_Link.resize(2);
    openMainReady();
    tapMoreIcon();
    tapImage("MS_More_Popup_Game_5.png");
    EXPECT_FALSE(traced("url "));
    EXPECT_TRUE(logged("no link for tile 5"));
    tapImage("MS_More_Popup_Game_2.png");
    EXPECT_TRUE(traced(std::string("url ") + build_settings::MoreGamesLinks[1]));
}

TEST_F(MainScreenTest, BackKeyClosesThePopupFirstThenAsksTheHostToExit) {
    Main_Screen* screen = openMainReady();
    tapMoreIcon();
    ASSERT_NE(screen->popup(), nullptr);

    session->keyBack();
    // The key removes the popup at once, without the delay that follows a tap on the close button.
    EXPECT_EQ(screen->popup(), nullptr);
    EXPECT_FALSE(traced("host exitGame"));
    // The key is switched off for a short while, so one quick double press cannot both close the
    // popup and ask to exit.
    EXPECT_FALSE(screen->keyboardListener()->isEnabled());
    session->keyBack();
    EXPECT_FALSE(traced("host exitGame"));

    session->wait(0.12);
    session->keyBack();
    EXPECT_EQ(traceCount("host exitGame ()V"), 1u);
    // The key rests for a second after asking to exit.
    session->wait(0.9);
    session->keyBack();
    EXPECT_EQ(traceCount("host exitGame ()V"), 1u);
    // Together with the 0.9 s above this makes 1.05 s, just past the rest of one second.
    session->wait(0.15);
    session->keyBack();
    EXPECT_EQ(traceCount("host exitGame ()V"), 2u);
    EXPECT_EQ(runningSceneName(), "Main_Screen");
}

TEST_F(MainScreenTest, BackKeyWorksFromTheStartAndAHostWithoutExitIsSkipped) {
    openMain();
    // The entry lock covers touches but not the key, so no wait is needed here.
    session->keyBack();
    EXPECT_EQ(traceCount("host exitGame ()V -> void"), 1u);

    session->host().makeMissing("exitGame");
    // Passes the one-second rest after the first request; otherwise the key would be ignored and
    // the missing method never tried.
    session->wait(1.1);
    session->keyBack();
    EXPECT_TRUE(traced("host exitGame ()V -> missing"));
    EXPECT_EQ(runningSceneName(), "Main_Screen");
}

TEST_F(MainScreenTest, MoreIconCyclesThroughTheEightIconsEveryFourSeconds) {
    Main_Screen* screen = openMain();
    EXPECT_EQ(screen->iconNumber(), 0);
    waitUntil(1.95);
    EXPECT_EQ(screen->iconNumber(), 0);
    waitUntil(2.05);
    EXPECT_EQ(screen->iconNumber(), 1);
    EXPECT_NE(firstByImage("MS_More_1.png"), nullptr);
    for (int k = 2; k <= 8; ++k) {
        // Change k is due at 2 + 4 * (k - 1) s and is sampled 0.05 s either side. For k = 8 that
        // is 30 s: icon 7 at 29.95, then 8 % 8 = 0 at 30.05.
        waitUntil(2.0 + 4.0 * (k - 1) - 0.05);
        EXPECT_EQ(screen->iconNumber(), k - 1) << k;
        waitUntil(2.0 + 4.0 * (k - 1) + 0.05);
        EXPECT_EQ(screen->iconNumber(), k % 8) << k;
    }
    EXPECT_NE(firstByImage("MS_More_0.png"), nullptr);
}

TEST_F(MainScreenTest, MoreIconStaysOnTheFirstImageWithoutLinks) {
    More_Link.clear();
    Main_Screen* screen = openMain();
    // Passes 2 s and 6 s, the times of the first two changes when there are links.
    waitUntil(6.1);
    EXPECT_EQ(screen->iconNumber(), 0);
    EXPECT_NE(firstByImage("MS_More_0.png"), nullptr);
}

TEST_F(MainScreenTest, RateAndPrivacyOpenTheirLinksAndTheTitleReplaysItsSound) {
    openMainReady();
    tapImage("MS_Rate_Us.png");
    EXPECT_TRUE(traced(std::string("url ") + build_settings::StoreLink));
    tapImage("MS_Privacy_Policy.png");
    EXPECT_TRUE(traced(std::string("url ") + build_settings::PrivacyLink));
    // Both link buttons play the tap sound; the title, tapped below, plays its own sound instead
    // and leaves this count at 2.
    EXPECT_EQ(taps(), 2u);

    // The title has already sounded once during the entry, so the taps are counted from here.
    const std::size_t titleSounds = traceCount("sound play Title.mp3");
    tapImage("MS_Title.png");
    EXPECT_EQ(traceCount("sound play Title.mp3"), titleSounds + 1);
    // The title rests for 3.8 s before it answers again.
    session->wait(3.5);
    tapImage("MS_Title.png");
    EXPECT_EQ(traceCount("sound play Title.mp3"), titleSounds + 1);
    session->wait(0.4);
    tapImage("MS_Title.png");
    EXPECT_EQ(traceCount("sound play Title.mp3"), titleSounds + 2);
    EXPECT_EQ(taps(), 2u);
}

TEST_F(MainScreenTest, TouchEndWritesThePositionToTheLog) {
    openMainReady();
    session->tap(Vec2(10.f, 600.f));
    // The x is padded to three characters, so 10 is written with a leading space while 600 fills
    // its field.
    EXPECT_TRUE(logged("Vec2(POSX* 10,POSY*600)"));
    EXPECT_EQ(taps(), 0u);
}
