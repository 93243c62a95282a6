#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "MenusFixture.h"
#include "engine/core/Sprite.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/input/EventDispatcher.h"
#include "engine/ui/ScrollView.h"
#include "menus/Level_Screen.h"
#include "menus/Main_Screen.h"

using namespace engine;
using menus_test::kFrame;
using menus_test::kSlack;

namespace {

// Expected layout of one level: the button's position in map units, and the badge's position as a
// fraction of the button's size.
struct Place {
    Vec2 position;
    Vec2 badge;
};
// clang-format off
constexpr Place kPlaces[Level_Screen::kLevels] = {
    {{189.f, 369.f}, {0.48f, 0.5f}},  {{198.f, 718.f}, {0.48f, 0.62f}}, {{505.f, 540.f}, {0.5f, 0.5f}},
    {{535.f, 872.f}, {0.45f, 0.48f}}, {{187.f, 1101.f}, {0.5f, 0.5f}},  {{508.f, 1257.f}, {0.49f, 0.45f}},
    {{436.f, 1617.f}, {0.48f, 0.8f}}, {{114.f, 1740.f}, {0.5f, 0.65f}}, {{417.f, 1926.f}, {0.5f, 0.58f}},
    {{150.f, 2068.f}, {0.53f, 0.71f}},
};
// clang-format on

class LevelScreenTest : public menus_test::ScreensFixture {
protected:
    Level_Screen* openLevels(float width = 640.f, float height = 1136.f) {
        Level_Screen* screen = open<Level_Screen>(width, height);
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    /// Opens the screen and lets the map finish gliding to its bottom.
    Level_Screen* openSettled() {
        Level_Screen* screen = openLevels();
        // The glide is over by 1.3 s; a tap aimed earlier could miss, as the buttons still move.
        waitUntil(1.3);
        return screen;
    }
    /// Scrolls the map so that the level's button sits in the middle of the window; returns its centre.
    static Vec2 bringIntoView(Level_Screen* screen, int level) {
        ScrollView* scroll = screen->scrollView();
        const float y = kPlaces[level - 1].position.y;
        // Level 6 at map y 1257 needs 568 - 1257 = -689 to reach the middle of a 1136 window. Near
        // the ends the sum leaves the map's range, as level 1 gives 568 - 369 = 199, so the centre
        // is read back from the button afterwards and not assumed.
        scroll->setContentOffset(Vec2(0.f, scroll->getViewSize().height * 0.5f - y));
        return centreOf(screen->levelButton(level));
    }
    [[nodiscard]] std::size_t taps() const { return traceCount("sound play Tap_Sound.mp3"); }
};

// Keeps the wanted scene apart from the one reached, so that an activity without a scene can be
// listed with its fallback. In the table below both names agree in every row.
struct LevelOpens {
    const char* scene;    // the activity's scene
    const char* fadesTo;  // the scene the pick fades to: the activity, or the loading screen while it is missing
};
// clang-format off
constexpr LevelOpens kOpens[Level_Screen::kLevels] = {
    {"Spa_View",          "Spa_View"},
    {"Padicure",          "Padicure"},
    {"Hair_Spa",          "Hair_Spa"},
    {"Manicure",          "Manicure"},
    {"Makup_up",          "Makup_up"},
    {"Dressup_View",      "Dressup_View"},
    {"Boy_Spa",           "Boy_Spa"},
    {"Boy_Dressup_View",  "Boy_Dressup_View"},
    {"Stage_Decoration",  "Stage_Decoration"},
    {"Rizuv_Irezeva_One", "Rizuv_Irezeva_One"},
};
// clang-format on

}  // namespace

TEST_F(LevelScreenTest, BuildsTheMapShowingItsTopThenGlidesToTheBottom) {
    boot();
    {
        // Before its first frame the new screen shows the top of the map.
        auto scene = Level_Screen::createScene();
        Level_Screen* fresh = nullptr;
        // createScene returns the scene, and the screen is a layer among its children.
        for (Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<Level_Screen*>(child)) fresh = layer;
        ASSERT_NE(fresh, nullptr);
        // Offset 0 is the bottom of the map and -1136 its top: map height 2272 less window height
        // 1136.
        EXPECT_EQ(fresh->scrollView()->getContentOffset().y, -(2272.f - 1136.f));
    }
    Level_Screen* screen = openLevels();
    ScrollView* scroll = screen->scrollView();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::Vertical);
    EXPECT_FALSE(scroll->isBounceable());
    EXPECT_EQ(scroll->getInnerContainerSize().height, 2272.f);
    EXPECT_EQ(scroll->getViewSize().height, 1136.f);

    for (int n = 1; n <= Level_Screen::kLevels; ++n) {
        Sprite* button = screen->levelButton(n);
        ASSERT_NE(button, nullptr) << n;
        // Tags run from 101 for level 1 to 110 for level 10.
        EXPECT_EQ(button->getTag(), 100 + n);
        EXPECT_EQ(button->getPosition(), kPlaces[n - 1].position) << n;
        EXPECT_EQ(button->getTextureFile(), "level_case_" + std::to_string(n) + ".png");
        Sprite* badge = screen->badge(n);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->getParent(), button);
        EXPECT_EQ(badge->getScale(), 0.75f);
        const Size size = button->getContentSize();
        EXPECT_NEAR(badge->getPositionX(), size.width * kPlaces[n - 1].badge.x, 1e-3) << n;
        EXPECT_NEAR(badge->getPositionY(), size.height * kPlaces[n - 1].badge.y, 1e-3) << n;
        ParticleSystem* burst = screen->levelBurst(n);
        ASSERT_NE(burst, nullptr);
        EXPECT_EQ(burst->getParent(), button);
        EXPECT_EQ(burst->getGlobalZOrder(), 2000.f);
    }
    const auto fountains = findByImage("Level_Fountain.png");
    ASSERT_EQ(fountains.size(), 2u);
    EXPECT_EQ(fountains[0]->getPosition(), Vec2(432.f, 305.f));
    EXPECT_EQ(fountains[1]->getPosition(), Vec2(353.f, 2072.f));

    // Sampled midway to show that the map glides and does not jump to its end.
    session->wait(0.6);
    EXPECT_LT(scroll->getContentOffset().y, -100.f);
    waitUntil(1.3);
    EXPECT_NEAR(scroll->getContentOffset().y, 0.f, 1e-3);
}

TEST_F(LevelScreenTest, FountainWaterPlaysOnceThenLoopsItsLastTwoFrames) {
    openLevels();
    const auto fountains = findByImage("Level_Fountain.png");
    ASSERT_EQ(fountains.size(), 2u);
    ASSERT_EQ(fountains[0]->getChildrenCount(), 1u);
    auto* water = dynamic_cast<Sprite*>(fountains[0]->getChildren().front());
    ASSERT_NE(water, nullptr);
    const Size size = fountains[0]->getContentSize();
    EXPECT_EQ(water->getPosition(), Vec2(size.width * 0.5f, size.height * 0.5f));
    EXPECT_EQ(water->getTextureFile(), "Level_Fountain_Ani_1.png");
    // The water starts after 1 s and changes its image every 0.15 s; the extra 0.07 s puts each
    // sample near the middle of a step. Four steps on from image 1 is image 5.
    waitUntil(1.0 + 0.15 * 4 + 0.07);
    EXPECT_EQ(water->getTextureFile(), "Level_Fountain_Ani_5.png");
    // Ten images of 0.15 s fill the 1.5 s of the first pass. From then on the samples read 9, 10,
    // 9, so the loop covers the last two only.
    waitUntil(1.0 + 1.5 + 0.07);
    EXPECT_EQ(water->getTextureFile(), "Level_Fountain_Ani_9.png");
    waitUntil(1.0 + 1.5 + 0.15 + 0.07);
    EXPECT_EQ(water->getTextureFile(), "Level_Fountain_Ani_10.png");
    waitUntil(1.0 + 1.5 + 0.3 + 0.07);
    EXPECT_EQ(water->getTextureFile(), "Level_Fountain_Ani_9.png");
}

TEST_F(LevelScreenTest, HomeButtonSitsLowerOnLongScreens) {
    // 1080 x 2340 scales to a width of 640 and a height of 640 * 2340 / 1080 = 1386.667, taller
    // than the 1136 design.
    Level_Screen* screen = openLevels(1080.f, 2340.f);
    Button* home = screen->homeButton();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->getTag(), Level_Screen::kHomeTag);
    EXPECT_EQ(LongdeviceScaleYDiff, 40.f);
    EXPECT_NEAR(home->getPositionX(), 55.f, 1e-3);
    // 1386.667 / 1136 * 1081 is about 1319.5, and the long-screen shift of 40 lowers it to about
    // 1279.5.
    EXPECT_NEAR(home->getPositionY(), 1386.667f / 1136.f * 1081.f - 40.f, 0.01f);
    // The scroll window is the engine's visible size, whole units.
    EXPECT_EQ(screen->scrollView()->getViewSize().height, Director::getInstance()->getVisibleSize().height);
    // 1386.667 rounded to a whole unit; the home button and the strip are placed from the
    // unrounded height.
    EXPECT_EQ(screen->scrollView()->getViewSize().height, 1387.f);
    Node* strip = firstByImage("DDBlack_Part.png");
    ASSERT_NE(strip, nullptr);
    EXPECT_NEAR(strip->getPositionY(), 9.f * 1386.667f / 1136.f, 0.01f);
    EXPECT_EQ(strip->getLocalZOrder(), 1000);
}

TEST_F(LevelScreenTest, BurstsTheLastChosenLevelOnly) {
    // Set before opening, because the screen reads it while it is built.
    Which_Level = 7;
    Level_Screen* screen = openLevels();
    for (int n = 1; n <= Level_Screen::kLevels; ++n) EXPECT_EQ(screen->levelBurst(n)->isActive(), n == 7) << n;
}

TEST_F(LevelScreenTest, FinishedMarksShowTheirAnimatedBadgesAndNothingElse) {
    // Entries 0 and 11 lie outside levels 1 to 10, and entry 5 holds 2 where only 1 counts as
    // finished. Just levels 3 and 10 may show a badge.
    Is_Level_Complated[0] = 1;
    Is_Level_Complated[3] = 1;
    Is_Level_Complated[10] = 1;
    Is_Level_Complated[11] = 1;
    Is_Level_Complated[5] = 2;
    Level_Screen* screen = openLevels();
    for (int n = 1; n <= Level_Screen::kLevels; ++n) EXPECT_EQ(screen->badge(n)->isVisible(), n == 3 || n == 10) << n;
    // Badge images change every 0.35 s: two steps after the start image 3 shows, and after five
    // steps the loop is back at image 1. The extra 0.05 s keeps the sample off the change itself.
    waitUntil(0.35 * 2 + 0.05);
    EXPECT_EQ(screen->badge(3)->getTextureFile(), "Level_Coplated_Btn_3.png");
    waitUntil(0.35 * 5 + 0.05);
    EXPECT_EQ(screen->badge(10)->getTextureFile(), "Level_Coplated_Btn_1.png");
}

TEST_F(LevelScreenTest, AFreshRunShowsNoBadge) {
    Level_Screen* screen = openLevels();
    // The marks are globals, so this also relies on those of an earlier test having been cleared.
    for (int n = 1; n <= Level_Screen::kLevels; ++n) EXPECT_FALSE(screen->badge(n)->isVisible()) << n;
}

// Runs the pick test once for each level; the parameter is the level number, counted from 1.
class LevelPickTest : public LevelScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelPickTest, TapSetsTheLevelBurstsItAndOpensItsSceneAfterAThirdOfASecond) {
    const int level = GetParam();
    Level_Screen* screen = openSettled();
    const Vec2 at = bringIntoView(screen, level);
    session->tap(at);
    const double tapped = now();
    EXPECT_EQ(Which_Level, level);
    EXPECT_EQ(taps(), 1u);
    EXPECT_TRUE(screen->levelBurst(level)->isActive());
    // The first pick switches the touch listener off, which is why the second tap below adds no
    // sound and cannot start a second navigation.
    EXPECT_FALSE(screen->touchListener()->isEnabled());
    session->tap(at);
    EXPECT_EQ(taps(), 1u);

    // Navigation is due 0.3 s after the tap: nothing at 0.25 s, the fade traced by 0.35 s.
    session->wait(0.25);
    EXPECT_FALSE(traced("transition fade"));
    session->wait(0.1);
    const LevelOpens& opens = kOpens[level - 1];
    const std::string to = opens.fadesTo;
    EXPECT_NEAR(traceTime("transition fade 0.25 " + to), tapped + 0.3, kSlack);
    // A fallback row must leave exactly one scene-missing line naming the wanted scene, and a row
    // that reaches its own scene must leave none.
    const bool missing = to != opens.scene;
    EXPECT_EQ(traced(std::string("scene-missing ") + opens.scene), missing);
    EXPECT_EQ(traceCount("scene-missing"), missing ? 1u : 0u);
    // Outlasts the 0.25 s fade, after which the new scene is the running one.
    session->wait(0.3);
    EXPECT_EQ(runningSceneName(), to);
    EXPECT_EQ(traceCount("transition fade"), 1u);
}

// Range leaves out its end, hence the + 1 to include the last level.
INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelPickTest, ::testing::Range(1, Level_Screen::kLevels + 1));

TEST_F(LevelScreenTest, TheLevelTableNamesEveryActivityScene) {
    constexpr const char* kNames[] = {"Spa_View",         "Padicure",         "Hair_Spa", "Manicure",
                                      "Makup_up",         "Dressup_View",     "Boy_Spa",  "Boy_Dressup_View",
                                      "Stage_Decoration", "Rizuv_Irezeva_One"};
    for (int n = 1; n <= Level_Screen::kLevels; ++n) {
        const LevelScene* entry = Level_Screen::sceneOfLevel(n);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->level, n);
        EXPECT_STREQ(entry->sceneName, kNames[n - 1]);
    }
    // 0 and 11 are the nearest numbers outside the table on either side; both give null and not a
    // neighbouring entry.
    EXPECT_EQ(Level_Screen::sceneOfLevel(0), nullptr);
    EXPECT_EQ(Level_Screen::sceneOfLevel(11), nullptr);
}

// Each level of the table has its play-through piece, and the one-launch play-through includes them all in the
// table's order: a level added to the table and not to the scripts fails here.
TEST(LevelTable, EveryLevelHasItsScriptPieceInThePlayThrough) {
    const std::string levels = std::string(WS_SOURCE_DIR) + "/tests/scripts/levels/";
    std::ifstream all(std::string(WS_SOURCE_DIR) + "/tests/scripts/all_levels.script");
    ASSERT_TRUE(all.good());
    std::vector<std::string> included;
    for (std::string line; std::getline(all, line);)
        if (line.rfind("include levels/level", 0) == 0) included.push_back(line.substr(std::strlen("include levels/")));
    std::vector<std::string> expected;
    for (int n = 1; n <= Level_Screen::kLevels; ++n) {
        ASSERT_NE(Level_Screen::sceneOfLevel(n), nullptr) << n;
        const std::string piece = "level" + std::to_string(n) + ".part";
        EXPECT_TRUE(std::ifstream(levels + piece).good()) << piece;
        expected.push_back(piece);
    }
    EXPECT_EQ(included, expected);
    EXPECT_FALSE(std::ifstream(levels + "level" + std::to_string(Level_Screen::kLevels + 1) + ".part").good());
}

TEST_F(LevelScreenTest, NavigateWithALevelOutsideTheTableDoesNothing) {
    Level_Screen* screen = openSettled();
    for (int level : {0, 11, -3}) {
        // Navigate takes its target from this global, so a bad level can be set without a tap.
        Which_Level = level;
        screen->Navigate();
        // Gives a wrongly started transition time to reach the trace before the next value is
        // tried.
        session->wait(0.1);
    }
    EXPECT_FALSE(traced("transition fade"));
    EXPECT_FALSE(traced("scene-missing"));
    EXPECT_EQ(runningSceneName(), "Level_Screen");
}

TEST_F(LevelScreenTest, AFingerThatTravelsTenUnitsOrMoreNeverPicks) {
    struct Case {
        Vec2 move;
        bool picks;
    };
    // Sideways moves leave the map in place, so the finger still ends on the button.
    const Case cases[] = {
        {{9.f, 0.f}, true}, {{6.f, 7.f}, true}, {{10.f, 0.f}, false}, {{0.f, 40.f}, false}, {{-12.f, 0.f}, false}};
    for (const Case& c : cases) {
        Level_Screen* screen = openSettled();
        const Vec2 start = centreOf(screen->levelButton(3));
        session->touchDown(start);
        session->frame();
        // Travel counts from the touch-down point and not from the last move: (10, 0) arrives as
        // two steps of 5 and is still refused.
        session->touchMove(start + c.move * 0.5f);
        session->frame();
        session->touchMove(start + c.move);
        session->frame();
        session->touchUp(start + c.move);
        EXPECT_EQ(traced("sound play Tap_Sound.mp3"), c.picks) << c.move.x << "," << c.move.y;
        // Which_Level is 1 in a fresh run, so 1 means that nothing was picked.
        EXPECT_EQ(Which_Level, c.picks ? 3 : 1) << c.move.x << "," << c.move.y;
        session->wait(0.5);
        EXPECT_EQ(traced("transition fade"), c.picks) << c.move.x << "," << c.move.y;
        // Clears the trace and the globals, so that one case's tap sound or level cannot pass for
        // the next one's.
        resetRun();
    }
}

TEST_F(LevelScreenTest, ADragScrollsTheMapAndATapAfterwardsPicksWhatIsNowThere) {
    Level_Screen* screen = openSettled();
    ScrollView* scroll = screen->scrollView();
    // The map follows the finger, so 600 units down move the offset from 0 to -600.
    session->drag(Vec2(320.f, 900.f), Vec2(320.f, 300.f), 0.5);
    EXPECT_NEAR(scroll->getContentOffset().y, -600.f, 1.f);
    EXPECT_FALSE(traced("sound play Tap_Sound.mp3"));
    // Level 6 (map y 1257) is now at 657 in the window.
    session->tap(centreOf(screen->levelButton(6)));
    EXPECT_EQ(Which_Level, 6);
}

TEST_F(LevelScreenTest, ACancelledTouchPicksNothingAndAFingerRestingBesideTheButtonsBlocksNoTap) {
    Level_Screen* screen = openSettled();
    const Vec2 level3 = centreOf(screen->levelButton(3));
    // The system takes a touch that rests on level 3.
    finger(TouchPhase::Began, 2, level3);
    finger(TouchPhase::Cancelled, 2, level3);
    session->wait(0.5);
    EXPECT_EQ(taps(), 0u);
    EXPECT_EQ(Which_Level, 1);
    // One finger rests beside the buttons while a second one taps level 3; the resting one then lifts.
    finger(TouchPhase::Began, 0, Vec2(320.f, 20.f));
    finger(TouchPhase::Began, 1, level3);
    finger(TouchPhase::Ended, 1, level3);
    finger(TouchPhase::Ended, 0, Vec2(320.f, 20.f));
    EXPECT_EQ(taps(), 1u);
    EXPECT_EQ(Which_Level, 3);
}

TEST_F(LevelScreenTest, ATapDuringTheOpeningGlideLeavesItGliding) {
    Level_Screen* screen = openLevels();
    ScrollView* scroll = screen->scrollView();
    waitUntil(0.4);
    // Beside the buttons, with a finger that trembles a little.
    const Vec2 at(320.f, 20.f);
    session->touchDown(at);
    session->frame();
    // A move of (3, 4) is 5 units long, under the ten that make a drag, so the glide is not taken
    // over.
    session->touchMove(at + Vec2(3.f, 4.f));
    session->frame();
    session->touchUp(at + Vec2(3.f, 4.f));
    EXPECT_FALSE(traced("sound play Tap_Sound.mp3"));
    waitUntil(1.3);
    EXPECT_NEAR(scroll->getContentOffset().y, 0.f, 1e-3);
    EXPECT_TRUE(findByImage("level_case_1.png").front()->getWorldBoundingBox().getMinY() > 0.f);

    // A drag during the glide takes the map with the finger instead.
    screen = openLevels();
    scroll = screen->scrollView();
    waitUntil(0.4);
    session->touchDown(Vec2(320.f, 700.f));
    for (int i = 1; i <= 30; ++i) {
        session->frame();
        session->touchMove(Vec2(320.f, 700.f - 10.f * static_cast<float>(i)));
    }
    // Holding the finger still for ten frames lets its speed die away, so lifting it starts no
    // coasting.
    session->frames(10);
    const float held = scroll->getContentOffset().y;
    session->touchUp(Vec2(320.f, 400.f));
    waitUntil(1.5);
    // The finger went 300 units down and pulled the map back to within 150 units of its top at
    // -1136.
    EXPECT_LT(held, -1136.f + 150.f);
    // By 1.5 s an undisturbed glide would have ended at 0; an unchanged offset shows that the drag
    // cancelled it for good.
    EXPECT_EQ(scroll->getContentOffset().y, held);
}

TEST_F(LevelScreenTest, AFlickCoastsTheMapOnAndATapThenPicksWhatItStoppedOn) {
    Level_Screen* screen = openSettled();
    ScrollView* scroll = screen->scrollView();
    // A quick downward flick, as a device reports it: the finger's drop in each frame, lifted in the next.
    constexpr float kDrop[] = {2, 6, 13, 24, 40, 62, 90, 124, 164};
    const Vec2 from(320.f, 900.f);
    session->touchDown(from);
    for (float dy : kDrop) {
        session->frame();
        session->touchMove(from - Vec2(0.f, dy));
    }
    session->frame();
    session->touchUp(from - Vec2(0.f, 164.f));
    const float released = scroll->getContentOffset().y;
    EXPECT_NEAR(released, -164.f, 1e-3);
    EXPECT_FALSE(traced("sound play Tap_Sound.mp3"));
    session->wait(0.2);
    const float early = scroll->getContentOffset().y;
    // The first bound shows that the map keeps moving after release, the next that it goes on past
    // this sample. The last keeps it short of the top, so that it stopped by slowing down and not
    // at the edge.
    EXPECT_LT(early, released - 50.f);
    session->wait(3.0);
    const float settled = scroll->getContentOffset().y;
    EXPECT_LT(settled, early - 50.f);
    EXPECT_GT(settled, -(2272.f - 1136.f));
    EXPECT_FALSE(scroll->isScrolling());

    // The levels went along with the map: a tap picks the one now under the finger.
    const int level = 6;
    // The bounds above put the offset between -1136 and -264, so level 6 at map y 1257 lies
    // between 121 and 993 in the window and can be tapped.
    const Vec2 at = centreOf(screen->levelButton(level));
    ASSERT_GT(at.y, 0.f);
    ASSERT_LT(at.y, 1136.f);
    session->tap(at);
    EXPECT_EQ(Which_Level, level);

    // Against the map's bottom end nothing coasts past it.
    screen = openSettled();
    scroll = screen->scrollView();
    // The same flick upward, starting at the bottom with offset 0. The exact comparison at the end
    // allows no overshoot.
    session->touchDown(Vec2(320.f, 300.f));
    for (float dy : kDrop) {
        session->frame();
        session->touchMove(Vec2(320.f, 300.f + dy));
    }
    session->frame();
    session->touchUp(Vec2(320.f, 300.f + 164.f));
    session->wait(1.0);
    EXPECT_EQ(scroll->getContentOffset().y, 0.f);
}

TEST_F(LevelScreenTest, ATapBesideTheButtonsDoesNothing) {
    openSettled();
    session->tap(Vec2(320.f, 20.f));
    session->wait(0.5);
    EXPECT_FALSE(traced("sound play Tap_Sound.mp3"));
    EXPECT_EQ(Which_Level, 1);
    EXPECT_FALSE(traced("transition fade"));
}

TEST_F(LevelScreenTest, HomeButtonLocksTouchesAndLeadsToTheMainScreen) {
    Level_Screen* screen = openSettled();
    Button* home = screen->homeButton();
    session->tap(centreOf(home));
    const double tapped = now();
    EXPECT_EQ(taps(), 1u);
    // Button, map and level listener are switched off separately, so each is checked. The tap on
    // level 1 that follows must add nothing.
    EXPECT_FALSE(home->isTouchEnabled());
    EXPECT_FALSE(screen->scrollView()->isTouchEnabled());
    EXPECT_FALSE(screen->touchListener()->isEnabled());
    session->tap(centreOf(screen->levelButton(1)));
    EXPECT_EQ(Which_Level, 1);

    // Home leaves 0.5 s after the tap, later than the 0.3 s of a pick, so the samples stand at 0.4
    // s and 0.6 s.
    session->wait(0.4);
    EXPECT_FALSE(traced("transition fade"));
    session->wait(0.2);
    EXPECT_NEAR(traceTime("transition fade 0.25 Main_Screen"), tapped + 0.5, kSlack);
    session->wait(0.3);
    EXPECT_EQ(runningSceneName(), "Main_Screen");
    EXPECT_EQ(traceCount("transition fade"), 1u);
}

TEST_F(LevelScreenTest, BackKeyIsIgnoredForOneAndAHalfSecondsThenReturnsHomeOnce) {
    Level_Screen* screen = openLevels();
    // The key listener starts switched off, so an early press is dropped and not kept for later:
    // the press at 1.4 s must still have no effect at 1.55 s.
    EXPECT_FALSE(screen->keyboardListener()->isEnabled());
    waitUntil(1.4);
    session->keyBack();
    session->frame();
    EXPECT_FALSE(traced("transition fade"));

    waitUntil(1.55);
    session->keyBack();
    const double pressed = now();
    // A second press in the same moment must not start another fade; the count of 1 at the end
    // checks this. The back key has no delay, so the fade is timed from the press itself.
    session->keyBack();
    session->wait(0.1);
    EXPECT_NEAR(traceTime("transition fade 0.25 Main_Screen"), pressed, kSlack);
    session->wait(0.3);
    EXPECT_EQ(runningSceneName(), "Main_Screen");
    EXPECT_EQ(traceCount("transition fade"), 1u);
}

TEST_F(LevelScreenTest, BackKeyRightAfterAPickLeavesOnlyOnce) {
    Level_Screen* screen = openLevels();
    // Past the 1.5 s during which the back key is ignored.
    waitUntil(1.6);
    session->tap(centreOf(screen->levelButton(2)));
    EXPECT_EQ(Which_Level, 2);
    // The fade home is still running when the pick's own navigation comes due.
    session->wait(0.2);
    session->keyBack();
    session->wait(1.0);
    EXPECT_EQ(traceCount("transition fade"), 1u);
    EXPECT_TRUE(traced("transition fade 0.25 Main_Screen"));
    EXPECT_FALSE(traced("scene-missing"));
    EXPECT_EQ(runningSceneName(), "Main_Screen");
}

TEST_F(LevelScreenTest, PlayOnTheMainScreenReachesTheLevelsThroughTheLoadingScreenAndHomeComesBack) {
    open<Main_Screen>();
    waitUntil(3.9);
    Node* play = firstByImage("MS_play.png");
    ASSERT_NE(play, nullptr);
    session->tap(centreOf(play));
    // 5.15 s in all, enough to go from the play tap through the loading screen to the levels.
    session->wait(0.5 + 0.25 + 4.0 + 0.4);
    ASSERT_EQ(runningSceneName(), "Level_Screen");
    Level_Screen* screen = running<Level_Screen>();
    ASSERT_NE(screen, nullptr);
    // Lets the opening glide end before the home button is tapped.
    session->wait(1.3);
    session->tap(centreOf(screen->homeButton()));
    // Covers the 0.5 s delay and the 0.25 s fade, with some time to spare.
    session->wait(0.9);
    EXPECT_EQ(runningSceneName(), "Main_Screen");
}
