#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "bridge/HostCallbacks.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/input/EventListener.h"
#include "engine/ui/MenuItemImage.h"
#include "kit/GameHelper.h"
#include "menus/SettingPanel.h"
#include "shell/GameGlobals.h"
#include "story/Rizuv_Irezeva_Five.h"
#include "story/Rizuv_Irezeva_Four.h"
#include "story/Rizuv_Irezeva_One.h"
#include "story/Rizuv_Irezeva_Three.h"
#include "story/Rizuv_Irezeva_Two.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

class StoryTest : public testing_support::SceneFixture {
protected:
    /// Boots the game and opens a story scene directly; with `pastIntro` it waits out the scene's intro lock.
    template <class T>
    T* open(float introLock = 0.f) {
        boot();
        session->wait(0.5);
        Director::getInstance()->replaceScene(T::createScene());
        session->frame();
        if (introLock > 0.f) session->wait(introLock + 0.05);
        return runningLayer<T>();
    }

    /// A game-layer point of the scene in world space.
    [[nodiscard]] static Vec2 world(const StoryScene* scene, const Vec2& game) {
        return scene->gameLayer()->convertToWorldSpace(game);
    }
    void tap(const Node* node) { session->tap(centreOf(node)); }
    /// Waits out a touch lock and taps the done button.
    void tapDone(const StoryScene* scene) {
        ASSERT_TRUE(scene->doneButton()->isVisible());
        tap(scene->doneButton());
    }
};

// --- the frame, once for the five scenes ---------------------------------------------------------------------

struct SceneCase {
    const char* name;
    float introLock;
    std::function<std::unique_ptr<Scene>()> factory;
    const char* next;
};

const SceneCase kScenes[] = {
    {"Rizuv_Irezeva_One", 0.6f, &Rizuv_Irezeva_One::createScene, "Rizuv_Irezeva_Two"},
    {"Rizuv_Irezeva_Two", 0.6f, &Rizuv_Irezeva_Two::createScene, "Rizuv_Irezeva_Three"},
    {"Rizuv_Irezeva_Three", 1.1f, &Rizuv_Irezeva_Three::createScene, "Rizuv_Irezeva_Four"},
    {"Rizuv_Irezeva_Four", 2.0f, &Rizuv_Irezeva_Four::createScene, "Rizuv_Irezeva_Five"},
    {"Rizuv_Irezeva_Five", 2.0f, &Rizuv_Irezeva_Five::createScene, "Loading_Screen"},
};

void PrintTo(const SceneCase& c, std::ostream* os) {
    *os << c.name;
}

class StoryFrameTest : public StoryTest, public ::testing::WithParamInterface<SceneCase> {
protected:
    StoryScene* openCase() {
        boot();
        session->wait(0.5);
        Director::getInstance()->replaceScene(GetParam().factory());
        session->frame();
        return runningLayer<StoryScene>();
    }
};

TEST_P(StoryFrameTest, IntroLockIgnoresTouchesAndTheBackKeyWaitsASecond) {
    StoryScene* scene = openCase();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(runningSceneName(), GetParam().name);
    scene->doneButton()->setVisible(true);
    // A done tap inside the intro lock is ignored; the scene's own back key waits for the first second.
    session->wait(GetParam().introLock - 0.1);
    tap(scene->doneButton());
    session->wait(0.05);
    EXPECT_FALSE(scene->leaving());
    EXPECT_EQ(runningSceneName(), GetParam().name);
    EXPECT_EQ(scene->keyListener()->isEnabled(), GetParam().introLock - 0.05 >= 1.0f);
    session->wait(std::max(0.f, 1.0f - GetParam().introLock) + 0.1);
    EXPECT_TRUE(scene->keyListener()->isEnabled());
    // Past the lock the done tap is taken: touches lock for 0.75 s and the next scene follows 0.75 s later.
    tap(scene->doneButton());
    EXPECT_FALSE(scene->touchListener()->isEnabled());
    session->wait(0.7);
    EXPECT_EQ(runningSceneName(), GetParam().name);
    session->wait(0.1);
    EXPECT_TRUE(traced(std::string("transition fade 0.25 ") + GetParam().next));
    session->wait(0.3);
    EXPECT_EQ(runningSceneName(), GetParam().next);
}

TEST_P(StoryFrameTest, BackRightAfterDoneLeavesForTheLoadingScreenOnce) {
    // At 0.6 s the back key's fade still runs when the done tap's replacement falls due (0.75 s).
    for (const double backAt : {0.3, 0.6}) {
        SCOPED_TRACE(::testing::Message() << "back " << backAt << " s after done");
        StoryScene* scene = openCase();
        session->wait(2.1);
        scene->doneButton()->setVisible(true);
        tap(scene->doneButton());
        session->wait(backAt);
        session->keyBack();
        session->wait(1.5);
        EXPECT_EQ(runningSceneName(), "Loading_Screen");
        EXPECT_EQ(traceCount("transition fade"), 1u);  // the back key's, and no other
        if (std::string(GetParam().next) != "Loading_Screen") {
            EXPECT_FALSE(traced(std::string("scene ") + GetParam().next));
        }
    }
}

TEST_P(StoryFrameTest, DoneTappedAgainAndAgainLeavesOnce) {
    StoryScene* scene = openCase();
    session->wait(2.1);
    scene->doneButton()->setVisible(true);
    // Taps every 0.15 s until the scene has gone (the point is taken once: the layer dies with its scene).
    const Vec2 done = centreOf(scene->doneButton());
    for (int i = 0; i < 10; ++i) {
        session->tap(done);
        session->wait(0.15);
    }
    EXPECT_EQ(runningSceneName(), GetParam().next);
    EXPECT_EQ(traceCount(std::string("transition fade 0.25 ") + GetParam().next), 1u);
}

TEST_P(StoryFrameTest, TheLevelButtonDecidesAndALaterDoneTapLeadsNowhere) {
    StoryScene* scene = openCase();
    session->wait(2.1);
    scene->doneButton()->setVisible(true);
    const Vec2 done = centreOf(scene->doneButton());
    session->tap(centreOf(scene->settingsPanel()->gearButton()));
    session->wait(0.95);
    session->tap(centreOf(scene->settingsPanel()->levelButton()));
    session->wait(0.2);
    session->tap(done);
    session->wait(1.5);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_FALSE(traced("transition fade"));
    if (std::string(GetParam().next) != "Loading_Screen") {
        EXPECT_FALSE(traced(std::string("scene ") + GetParam().next));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, StoryFrameTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<SceneCase>& p) { return std::string(p.param.name); });

// --- scene One and Two ---------------------------------------------------------------------------------------

TEST_F(StoryTest, SceneOnePlacesEachPieceOnceInAnyOrderAndShowsDoneAfterTheFifth) {
    auto* one = open<Rizuv_Irezeva_One>(0.6f);
    ASSERT_NE(one, nullptr);
    const int order[] = {3, 1, 5, 2, 4};
    for (int n = 0; n < 5; ++n) {
        const int k = order[n];
        EXPECT_FALSE(one->doneButton()->isVisible());
        tap(one->thumbnail(k));
        EXPECT_TRUE(one->piece(k)->isVisible());
        EXPECT_FALSE(one->outline(k)->isVisible());
        EXPECT_EQ(one->thumbnail(k)->getOpacity(), 150);
        EXPECT_EQ(one->placedCount(), n + 1);
        // Within the 0.2 s lock another thumbnail does nothing.
        if (n < 4) {
            tap(one->thumbnail(order[n + 1]));
            EXPECT_EQ(one->placedCount(), n + 1);
        }
        session->wait(0.25);
        // A used thumbnail no longer answers.
        const std::size_t taps = traceCount("Tap_Sound.mp3");
        tap(one->thumbnail(k));
        EXPECT_EQ(traceCount("Tap_Sound.mp3"), taps);
        session->wait(0.25);
    }
    EXPECT_TRUE(one->doneButton()->isVisible());
    // The cake (piece 5) is put on the table (piece 7, there from the start): it draws over it.
    const auto& layer = one->gameLayer()->getChildren();
    const auto at = [&layer](const Node* n) { return std::find(layer.begin(), layer.end(), n) - layer.begin(); };
    const Node* table = firstByImage("RR_One_Use_7.png");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getLocalZOrder(), one->piece(5)->getLocalZOrder());
    EXPECT_LT(at(table), at(one->piece(5)));
}

TEST_F(StoryTest, SceneTwoIsDoneAfterTheFirstLookAndALookCanBeWornAgain) {
    auto* two = open<Rizuv_Irezeva_Two>(0.6f);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->figure()->getTextureFile(), "RR_Two_Use_0.png");
    tap(two->thumbnail(4));
    EXPECT_EQ(two->figure()->getTextureFile(), "RR_Two_Use_4.png");
    EXPECT_TRUE(two->doneButton()->isVisible());
    session->wait(0.25);
    tap(two->thumbnail(2));
    session->wait(0.25);
    const std::size_t bursts = traceCount("Tap_Sound.mp3");
    tap(two->thumbnail(2));
    EXPECT_EQ(two->figure()->getTextureFile(), "RR_Two_Use_2.png");
    EXPECT_EQ(traceCount("Tap_Sound.mp3"), bursts + 1);
    EXPECT_NE(two->effects()->toolSparkle(), nullptr);
}

// --- scene Three ---------------------------------------------------------------------------------------------

class FlowerTest : public StoryTest {
protected:
    void SetUp() override {
        three = open<Rizuv_Irezeva_Three>(1.1f);
        ASSERT_NE(three, nullptr);
        session->wait(0.8);  // the first flower grows
    }
    /// Drags the waiting flower so that its centre ends at a game-layer point, one move per frame.
    void carry(int k, const Vec2& gameTarget) {
        const Vec2 start = centreOf(three->flower(k));
        session->touchDown(start);
        session->frame();
        // Held 75 units above the finger: aim the finger below the target.
        const Vec2 finger = world(three, gameTarget - Vec2(0.f, 75.f));
        const int steps = 20;
        for (int i = 1; i <= steps; ++i) {
            session->touchMove(start + (finger - start) * (static_cast<float>(i) / steps));
            session->frame();
        }
        session->touchUp(finger);
        session->frame();
    }
    [[nodiscard]] Vec2 slot(int s) const { return three->outline(s)->getPosition(); }
    Rizuv_Irezeva_Three* three = nullptr;
};

TEST_F(FlowerTest, TenFlowersInAnySlotOrderThenDoneOnTheEleventhCallUp) {
    const int order[] = {7, 2, 10, 1, 5, 9, 3, 8, 4, 6};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(three->flowerCounter(), n + 1);
        EXPECT_NE(three->outline(order[n])->getNumberOfRunningActions(), 0u);
        carry(n + 1, slot(order[n]));
        EXPECT_EQ(three->catchArea(order[n])->getOpacity(), 254);
        EXPECT_EQ(three->outline(order[n])->getRotation(), 0.f);
        EXPECT_EQ(three->outline(order[n])->getNumberOfRunningActions(), 0u);
        EXPECT_FALSE(three->touchListener()->isEnabled());
        session->wait(1.3);  // the flight, then the 1.25 s drop lock; the next flower grows meanwhile
    }
    EXPECT_EQ(three->placedCount(), 10);
    EXPECT_EQ(three->flowerCounter(), 11);
    EXPECT_TRUE(three->doneButton()->isVisible());
}

TEST_F(FlowerTest, DoneButtonShowsHalfASecondAfterTheTenthDrop) {
    for (int n = 0; n < 9; ++n) {
        carry(n + 1, slot(n + 1));
        session->wait(1.3);
    }
    carry(10, slot(10));
    session->wait(0.45);
    EXPECT_FALSE(three->doneButton()->isVisible());
    session->wait(0.1);
    EXPECT_TRUE(three->doneButton()->isVisible());
    // More call-ups change nothing.
    three->Create_Flowers();
    EXPECT_EQ(three->flowerCounter(), 11);
}

TEST_F(FlowerTest, ADropOverTwoFreeSlotsGoesToTheFirstInSlotOrder) {
    // Slots 9 (225, 620) and 7 (214, 500) lie 120 apart: a drop half-way overlaps both catch areas when the
    // flower is at least that tall; slots 2 and 9 are likewise close. Aim between 9 and 10 (373, 617).
    const Vec2 between = (slot(9) + slot(10)) * 0.5f;
    Sprite* flower = three->flower(1);
    const Rect box(between.x - flower->getBoundingBox().size.width * 0.5f,
                   between.y - flower->getBoundingBox().size.height * 0.5f, flower->getBoundingBox().size.width,
                   flower->getBoundingBox().size.height);
    ASSERT_TRUE(box.intersectsRect(three->catchArea(9)->getBoundingBox()));
    ASSERT_TRUE(box.intersectsRect(three->catchArea(10)->getBoundingBox()));
    carry(1, between);
    EXPECT_EQ(three->catchArea(9)->getOpacity(), 254);
    EXPECT_EQ(three->catchArea(10)->getOpacity(), 255);
}

TEST_F(FlowerTest, ADropOnATakenSlotStaysLooseAndCanBePickedAgain) {
    carry(1, slot(4));
    session->wait(1.3);
    carry(2, slot(4));
    EXPECT_EQ(three->flower(2)->getOpacity(), 255);
    EXPECT_EQ(three->placedCount(), 1);
    EXPECT_TRUE(three->touchListener()->isEnabled());
    session->wait(0.1);
    carry(2, slot(5));
    EXPECT_EQ(three->catchArea(5)->getOpacity(), 254);
}

TEST_F(FlowerTest, AFlowerReleasedAtAnEdgeStaysInTheAreaTheSceneShows) {
    struct EdgeCase {
        const char* name;
        float bannerPixels;  // 0: no banner
        bool top;            // the finger lifts at the top edge, else at the bottom edge of the window
    };
    const EdgeCase cases[] = {
        {"top", 0.f, true},
        {"bottom", 0.f, false},
        {"top, banner", 120.f, true},
        {"bottom, banner", 120.f, false},  // the finger lifts on the banner strip
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.bannerPixels > 0.f) {
            HostCallbacks::bannerAdScaleGet(c.bannerPixels);
            session->wait(1.05);  // the squeeze takes a second
        }
        // The part of the window the scene shows: above the banner's strip when one is shown.
        const Rect shown = Director::getInstance()->getRunningScene()->getWorldBoundingBox();
        const Size visible = Director::getInstance()->getVisibleSize();
        EXPECT_NEAR(shown.getMinY(), c.bannerPixels * visible.height / 1136.f, 0.5f);
        const Vec2 start = centreOf(three->flower(1));
        const Vec2 edge(300.f, c.top ? visible.height - 1.f : 1.f);
        session->touchDown(start);
        session->frame();
        for (int i = 1; i <= 20; ++i) {
            session->touchMove(start + (edge - start) * (static_cast<float>(i) / 20.f));
            session->frame();
        }
        session->touchUp(edge);
        session->frame();
        const Rect box = three->flower(1)->getWorldBoundingBox();
        EXPECT_LE(box.getMaxY(), shown.getMaxY() + 0.5f);
        EXPECT_GE(box.getMinY(), shown.getMinY() - 0.5f);
        // A finger can pick it up again and place it.
        carry(1, slot(1));
        EXPECT_EQ(three->catchArea(1)->getOpacity(), 254);
    }
}

// The gear sits in the top-left corner of the visible area, wherever the screen puts it.
class FlowerUnderGearTest : public StoryTest, public ::testing::WithParamInterface<Size> {};

TEST_P(FlowerUnderGearTest, AFlowerLetGoUnderTheSettingsGearComesOutBelowIt) {
    boot(GetParam().width, GetParam().height);
    session->wait(0.5);
    Director::getInstance()->replaceScene(Rizuv_Irezeva_Three::createScene());
    session->frame();
    session->wait(1.95);
    auto* three = runningLayer<Rizuv_Irezeva_Three>();
    ASSERT_NE(three, nullptr);
    // The finger lifts just below the gear, so the flower, held above it, ends on the gear.
    const Rect gear = three->settingsPanel()->gearButton()->getWorldBoundingBox();
    auto carry = [&](const Vec2& from, const Vec2& to) {
        session->touchDown(from);
        session->frame();
        for (int i = 1; i <= 20; ++i) {
            session->touchMove(from + (to - from) * (static_cast<float>(i) / 20.f));
            session->frame();
        }
        session->touchUp(to);
        session->frame();
    };
    carry(centreOf(three->flower(1)), Vec2(gear.getMidX(), gear.getMidY() - 75.f));
    EXPECT_FALSE(three->flower(1)->getWorldBoundingBox().intersectsRect(gear));
    carry(centreOf(three->flower(1)), world(three, three->outline(1)->getPosition() - Vec2(0.f, 75.f)));
    EXPECT_EQ(three->catchArea(1)->getOpacity(), 254);
}

INSTANTIATE_TEST_SUITE_P(Screens, FlowerUnderGearTest,
                         ::testing::Values(Size(640.f, 1136.f), Size(1080.f, 2340.f), Size(1536.f, 2048.f)),
                         [](const ::testing::TestParamInfo<Size>& screen) {
                             return std::to_string(static_cast<int>(screen.param.width)) + "x" +
                                    std::to_string(static_cast<int>(screen.param.height));
                         });

TEST_F(FlowerTest, ATouchAtTheSpawnPointPicksOnlyTheFlowerCalledUp) {
    // All ten flowers start at the spawn point; nine of them have not grown. The touch picks flower 1, not the
    // last of those whose empty box sits on that very point.
    session->touchDown(world(three, Vec2(320.f, 130.f)));
    session->frame();
    EXPECT_EQ(three->draggedFlower(), 1);
    session->touchUp(world(three, Vec2(320.f, 130.f)));
    session->frame();
    for (int k = 2; k <= 10; ++k) EXPECT_EQ(three->flower(k)->getScale(), 0.f) << k;
}

TEST_F(FlowerTest, ASecondFingerIsIgnoredAndACancelLetsTheFlowerGoWithinReach) {
    const Vec2 start = centreOf(three->flower(1));
    session->touchDown(start);
    session->frame();
    ASSERT_EQ(three->draggedFlower(), 1);
    // A second finger lands on the first slot and lifts: the held flower stays with the first finger.
    session->touchDown(world(three, slot(1)), 2);
    session->touchMove(world(three, slot(1)) + Vec2(5.f, 5.f), 2);
    session->touchUp(world(three, slot(1)), 2);
    session->frame();
    EXPECT_EQ(three->draggedFlower(), 1);
    EXPECT_EQ(three->placedCount(), 0);
    // The system takes the first touch away from every slot: the flower is let go there, still reachable.
    const Vec2 aside = world(three, Vec2(600.f, 250.f));
    session->touchMove(aside);
    session->touchCancel(aside);
    session->frame();
    EXPECT_EQ(three->draggedFlower(), 0);
    EXPECT_EQ(three->flower(1)->getOpacity(), 255);
    carry(1, slot(2));
    EXPECT_EQ(three->catchArea(2)->getOpacity(), 254);
}

// --- scenes Four and Five ------------------------------------------------------------------------------------

TEST_F(StoryTest, RingReleasedShortOfTheFingerGoesHomeAndCanBeTakenAgain) {
    auto* four = open<Rizuv_Irezeva_Four>(2.0f);
    ASSERT_NE(four, nullptr);
    const Vec2 home = four->pillowRing()->getPosition();
    // Touching the finger without the ring does nothing.
    session->tap(centreOf(four->fingerRing()));
    EXPECT_EQ(four->dragState(), 0);
    session->touchDown(centreOf(four->pillowRing()));
    session->frame();
    EXPECT_EQ(four->dragState(), RingScene::kHeld);
    session->touchMove(world(four, home + Vec2(40.f, -80.f)));
    session->touchUp(world(four, home + Vec2(40.f, -80.f)));
    session->frame();
    EXPECT_EQ(four->dragState(), 0);
    EXPECT_FALSE(four->touchListener()->isEnabled());
    session->wait(0.36);
    EXPECT_EQ(four->pillowRing()->getPosition(), home);
    EXPECT_TRUE(four->touchListener()->isEnabled());
    EXPECT_FALSE(four->fingerRing()->isVisible());
}

TEST_F(StoryTest, RingPlacedDuringTheMoveAndSceneFiveDoneTapMarksTheLevel) {
    auto* five = open<Rizuv_Irezeva_Five>(2.0f);
    ASSERT_NE(five, nullptr);
    Is_Level_Complated[10] = 0;
    session->touchDown(centreOf(five->pillowRing()));
    session->frame();
    // Moves until the ring's box meets the finger ring's: the ring is placed before any release.
    const Vec2 from = centreOf(five->pillowRing());
    const Vec2 to = world(five, five->fingerRing()->getPosition() - Vec2(0.f, 90.f));
    for (int i = 1; i <= 30 && five->dragState() == RingScene::kHeld; ++i) {
        session->touchMove(from + (to - from) * (static_cast<float>(i) / 30.f));
        session->frame();
    }
    EXPECT_EQ(five->dragState(), 0);
    session->touchMove(from);
    session->touchUp(from);
    session->wait(0.55);
    EXPECT_TRUE(five->fingerRing()->isVisible());
    EXPECT_TRUE(five->doneButton()->isVisible());
    EXPECT_GT(five->pillowRing()->getPosition().x, 8999.f);
    EXPECT_EQ(Is_Level_Complated[10], 0);
    tapDone(five);
    EXPECT_EQ(Is_Level_Complated[10], 1);
    session->wait(1.3);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
}

TEST_F(StoryTest, ARestingFingerLetsASecondTakeTheRingAndACancelledRingGoesHome) {
    auto* four = open<Rizuv_Irezeva_Four>(2.0f);
    const Vec2 home = four->pillowRing()->getPosition();
    session->touchDown(Vec2(320.f, 1000.f));
    session->frame();
    // The first finger rests elsewhere, holding nothing: a second one takes the ring.
    session->touchDown(centreOf(four->pillowRing()), 2);
    session->frame();
    ASSERT_EQ(four->dragState(), RingScene::kHeld);
    // The resting finger lifting changes nothing; the system then takes the finger that holds the ring.
    session->touchUp(Vec2(320.f, 1000.f));
    session->frame();
    EXPECT_EQ(four->dragState(), RingScene::kHeld);
    session->touchCancel(centreOf(four->pillowRing()), 2);
    session->frame();
    EXPECT_EQ(four->dragState(), 0);
    session->wait(0.4);
    EXPECT_EQ(four->pillowRing()->getPosition(), home);
}

TEST_F(StoryTest, LeavingSceneFiveByBackLeavesTheLevelUnmarked) {
    auto* five = open<Rizuv_Irezeva_Five>(2.0f);
    Is_Level_Complated[10] = 0;
    five->doneButton()->setVisible(true);
    session->keyBack();
    session->wait(0.5);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_EQ(Is_Level_Complated[10], 0);
}

}  // namespace
