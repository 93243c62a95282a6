#include <gtest/gtest.h>

#include <string>

#include "CareFixture.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/fx/RenderTexture.h"
#include "engine/input/EventDispatcher.h"
#include "engine/ui/ScrollView.h"
#include "kit/GameHelper.h"
#include "shell/GameGlobals.h"

using namespace engine;
using care_tests::NailFixture;

namespace {

class NailCareTest : public NailFixture {
protected:
    /// The picture prefix of the scene's own art.
    [[nodiscard]] std::string prefix() const { return isPedicure() ? "PD_" : "MC_"; }
    [[nodiscard]] int spotsCovered() const {
        int n = 0;
        for (int i = 0; i < NailCare::kSpots; ++i) n += scene->spot(i)->getOpacity() == 254 ? 1 : 0;
        return n;
    }
    [[nodiscard]] Vec2 showerInside() const {
        const Rect& area = scene->values().showerArea;
        return touchFor(Vec2(area.getMidX(), area.getMidY()), Vec2(-130.f, 140.f));
    }
    [[nodiscard]] Vec2 itemPoint(int strip, int position) const {
        return centreOf(scene->chooser().item(strip, position));
    }
    /// Opens strip `strip` from its icon on the last page and waits until it is up.
    void openStrip(int strip) {
        tap(icon(scene->values().firstStripIcon + strip));
        session->wait(0.9);
    }
    void chooseItem(int strip, int position) {
        tap(itemPoint(strip, position));
        session->wait(0.55);
    }
};

TEST_P(NailCareTest, ScrubEndsAtThe38thSpotAndKeepsItsProgressWhenTheFingerLifts) {
    open();
    RenderTexture* canvas = scene->revealCanvas();
    ASSERT_LT(canvas->fractionBelowAlpha(1), 0.99f);
    press(icon(1));
    ASSERT_EQ(scene->selectedTool(), 1);
    EXPECT_EQ(scene->panelIcon(1)->getTextureFile(), prefix() + "Panel_Tool_1_1.png");
    const Vec2 brush(1.f, 75.f);
    int before = 0;
    for (int i = 0; i < NailCare::kSpots && scene->selectedTool() == 1; ++i) {
        if (scene->spot(i)->getOpacity() != 255) continue;
        if (i == 20) {
            // Lifting the finger mid-scrub keeps what was covered; picking the scrub again continues.
            const int covered = scene->progressCounter();
            lift();
            EXPECT_EQ(scene->selectedTool(), 0);
            EXPECT_EQ(scene->progressCounter(), covered);
            EXPECT_EQ(spotsCovered(), covered);
            press(icon(1));
            ASSERT_EQ(scene->selectedTool(), 1);
        }
        before = spotsCovered();
        EXPECT_EQ(scene->progressCounter(), before);
        jumpTo(touchFor(scene->spot(i)->getPosition(), brush));
    }
    // The step ended on the move that reached 38, with the rest of the capture cleared at once.
    EXPECT_LT(before, NailCare::kSpotThreshold);
    EXPECT_GE(spotsCovered(), NailCare::kSpotThreshold);
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->progressCounter(), 0);
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(1), 1.f);
    EXPECT_EQ(scene->panelIcon(1)->getOpacity(), 150);
    EXPECT_EQ(scene->panelIcon(1)->getTextureFile(), prefix() + "Panel_Tool_1.png");
    EXPECT_EQ(scene->panelIcon(2)->getOpacity(), 255);
    EXPECT_EQ(scene->inHandTool(1)->getPosition(), CareActivity::kParkPosition);
    lift();
}

TEST_P(NailCareTest, ShowerTakes255MovesInsideItsRectangleAndEndsOnTheNextOne) {
    open();
    scene->panelIcon(1)->setOpacity(150);
    scene->panelIcon(2)->setOpacity(255);
    press(icon(2));
    ASSERT_EQ(scene->selectedTool(), 2);
    EXPECT_FALSE(scene->panelIcon(2)->isVisible());
    const Vec2 inside = showerInside();
    const Vec2 outside = world(Vec2(620.f, 1100.f));
    for (int i = 0; i < 255; ++i) {
        jumpTo(inside + Vec2(static_cast<float>(i % 2), 0.f));
        jumpTo(outside);  // outside the rectangle nothing changes
        ASSERT_EQ(scene->maskSprite()->getOpacity(), 254 - i);
    }
    EXPECT_EQ(scene->dirtB()->getOpacity(), 0);
    for (int k = 0; k < static_cast<int>(scene->values().water.size()); ++k)
        EXPECT_EQ(scene->water(k)->getOpacity(), 255);
    EXPECT_EQ(scene->selectedTool(), 2);
    EXPECT_EQ(scene->dirtA()->getOpacity(), 255);

    jumpTo(inside);
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_TRUE(scene->panelIcon(2)->isVisible());
    EXPECT_EQ(scene->panelIcon(2)->getOpacity(), 150);
    EXPECT_EQ(scene->panelIcon(3)->getOpacity(), 255);
    EXPECT_TRUE(traced("sound play Shower.mp3 loop=1"));
    EXPECT_TRUE(SoundPlayer::getInstance()->loopingEffects().empty());
    lift();
}

TEST_P(NailCareTest, EachNailDirtTakes51MovesAndTheStepWaitsForEveryNail) {
    struct Case {
        int tool;
        bool hidden;    // a cleaned dirt sprite is hidden as well as sent away
        bool advances;  // the step ends its page
    };
    for (const Case c : {Case{6, true, true}, Case{7, false, false}}) {
        SCOPED_TRACE(c.tool);
        open();
        turnToPage(c.tool == 6 ? 1 : 2);
        scene->panelIcon(c.tool)->setOpacity(255);
        press(icon(c.tool));
        ASSERT_EQ(scene->selectedTool(), c.tool);
        auto dirt = [&](int k) { return c.tool == 6 ? scene->dirt1(k) : scene->dirt2(k); };
        const Vec2 probe = c.tool == 6 ? Vec2(0.f, 75.f) : Vec2(-28.f, 140.f);
        const int count = static_cast<int>(scene->values().nailPlaces.size());

        const Vec2 first = dirt(0)->getPosition();
        for (int i = 0; i < 51; ++i) jumpTo(touchFor(first, probe));
        EXPECT_EQ(dirt(0)->getOpacity(), 0);
        EXPECT_EQ(dirt(0)->getPosition(), first);
        jumpTo(touchFor(first, probe));
        EXPECT_GT(dirt(0)->getPositionX(), 8999.f);
        EXPECT_EQ(dirt(0)->isVisible(), !c.hidden);
        EXPECT_EQ(scene->selectedTool(), c.tool);

        // Neighbouring toes share some of the rubbing; the step waits until every dirt sprite is at 0.
        for (int k = 1; k < count; ++k) {
            const Vec2 at = dirt(k)->getPosition();
            for (int i = 0; i < 51 && dirt(k)->getOpacity() > 0; ++i) jumpTo(touchFor(at, probe));
            EXPECT_EQ(dirt(k)->getOpacity(), 0) << "nail " << k;
            bool dirty = false;
            for (int j = 0; j < count; ++j) dirty = dirty || dirt(j)->getOpacity() > 0;
            if (dirty) {
                EXPECT_EQ(scene->selectedTool(), c.tool) << "nail " << k;
            }
        }
        const Vec2 last = dirt(count - 1)->getPosition();
        if (scene->selectedTool() != 0) jumpTo(touchFor(last, probe));
        EXPECT_EQ(scene->selectedTool(), 0);
        EXPECT_EQ(scene->panelIcon(c.tool)->getOpacity(), 150);
        EXPECT_EQ(scene->panelIcon(c.tool + 1)->getOpacity(), 255);
        lift();
        const int pageBefore = scene->pageIndex();
        session->wait(0.8);
        EXPECT_EQ(scene->pageIndex(), pageBefore + (c.advances ? 1 : 0));
    }
}

TEST_P(NailCareTest, AClippedTipClipsOnceAndALockMidDragStillEndsTheDrag) {
    open();
    turnToPage(2);
    scene->panelIcon(7)->setOpacity(150);
    scene->panelIcon(8)->setOpacity(255);
    const Vec2 probe = scene->values().clipperProbe;
    const Vec2 tip0 = scene->tip(0)->getPosition();

    press(icon(8));
    ASSERT_EQ(scene->selectedTool(), 8);
    jumpTo(touchFor(tip0, probe));
    EXPECT_EQ(scene->tip(0)->getOpacity(), 254);
    EXPECT_EQ(traceCount("sound play eyebrow pluking.mp3"), 1u);
    EXPECT_FALSE(scene->touchListener()->isEnabled());
    // The finger lifts inside the 0.3 s lock: the release still reaches the scene.
    lift();
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->inHandTool(8)->getPosition(), CareActivity::kParkPosition);
    EXPECT_TRUE(scene->panelIcon(8)->isVisible());

    session->wait(0.35);
    press(icon(8));
    ASSERT_EQ(scene->selectedTool(), 8);
    // The clipped tip, falling away, never clips again.
    jumpTo(touchFor(scene->tip(0)->getPosition(), probe));
    EXPECT_EQ(traceCount("sound play eyebrow pluking.mp3"), 1u);
    EXPECT_TRUE(scene->touchListener()->isEnabled());

    const int count = static_cast<int>(scene->values().nailPlaces.size());
    // Close toes may be clipped by the same move; each tip is clipped once all the same.
    for (int k = 1; k < count; ++k) {
        if (scene->tip(k)->getOpacity() != 255) continue;
        EXPECT_EQ(scene->selectedTool(), 8);
        jumpTo(touchFor(scene->tip(k)->getPosition(), probe));
        EXPECT_EQ(scene->tip(k)->getOpacity(), 254) << "tip " << k;
        session->wait(0.32);
    }
    EXPECT_EQ(traceCount("sound play eyebrow pluking.mp3"), static_cast<std::size_t>(count));
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->panelIcon(8)->getOpacity(), 150);
    const int opener = scene->values().firstStripIcon;
    EXPECT_EQ(scene->panelIcon(opener)->getOpacity(), 255);
    lift();
    session->wait(0.8);
    EXPECT_EQ(scene->pageIndex(), 3);
    for (int s = 0; s < NailCare::kStrips; ++s) EXPECT_EQ(scene->panelIcon(opener + s)->getOpacity(), 255);
    if (isPedicure()) {
        EXPECT_EQ(scene->panelIcon(9)->getOpacity(), 150);
    }
}

TEST_P(NailCareTest, EachStripIconRaisesItsOwnStripAndTheCloseButtonBringsTheIconsBack) {
    open();
    turnToPage(3);
    const StripChooser& chooser = scene->chooser();
    // The holder is invisible; what it holds is not.
    EXPECT_EQ(chooser.panel()->getOpacity(), 0);
    EXPECT_EQ(chooser.item(0, 1)->getDisplayedOpacity(), 255);
    const int opener = scene->values().firstStripIcon;
    for (int s = 0; s < NailCare::kStrips; ++s) {
        SCOPED_TRACE(s);
        const Vec2 home = scene->panelIcon(opener + s)->getPosition();
        tap(icon(opener + s));
        EXPECT_EQ(chooser.currentStrip(), s);
        EXPECT_EQ(scene->selectedTool(), 0);
        EXPECT_FALSE(chooser.closeButton()->isVisible());
        session->wait(0.9);
        EXPECT_EQ(chooser.strip(s)->getPosition(), Vec2(140.f, 290.f));
        for (int other = 0; other < NailCare::kStrips; ++other)
            if (other != s) {
                EXPECT_LT(chooser.strip(other)->getPositionY(), -299.f);
            }
        EXPECT_EQ(scene->panelIcon(opener + s)->getPosition(), home - Vec2(0.f, 350.f));
        ASSERT_TRUE(chooser.closeButton()->isVisible());

        tap(centreOf(chooser.closeButton()));
        EXPECT_FALSE(chooser.closeButton()->isVisible());
        session->wait(0.8);
        EXPECT_EQ(chooser.strip(s)->getPosition(), Vec2(140.f, -350.f));
        EXPECT_EQ(scene->panelIcon(opener + s)->getPosition(), home);
    }
}

TEST_P(NailCareTest, StripsTwoAndThreeStartTheirItemsAFingerInFromTheLeftEdgeUntilDragged) {
    open();
    turnToPage(3);
    session->wait(2.0);  // strip 1's opening glide
    const StripChooser& chooser = scene->chooser();
    EXPECT_EQ(chooser.strip(0)->getContentOffset(), Vec2(0.f, 0.f));
    for (int s = 1; s < NailCare::kStrips; ++s) EXPECT_EQ(chooser.strip(s)->getContentOffset(), Vec2(25.f, 0.f)) << s;

    openStrip(1);
    ScrollView* strip = chooser.strip(1);
    const float windowLeft = strip->getWorldBoundingBox().getMinX();
    EXPECT_FLOAT_EQ(chooser.item(1, 0)->getWorldBoundingBox().getMinX(), windowLeft + 35.f);
    // A tap chooses the item where it shows and does not move the strip.
    chooseItem(1, 2);
    EXPECT_EQ(chooser.selectedItem(), 2);
    session->wait(0.5);
    EXPECT_EQ(strip->getContentOffset(), Vec2(25.f, 0.f));
    // Once dragged, the strip keeps to its ends: its first item comes back to the window's edge.
    const Vec2 at = itemPoint(1, 3);
    session->drag(at, at + Vec2(60.f, 0.f), 0.3);
    session->wait(1.0);
    EXPECT_EQ(strip->getContentOffset(), Vec2(0.f, 0.f));
}

TEST_P(NailCareTest, OnlyATapChoosesAnItemAndTheRemoveButtonOnlyAfterAnother) {
    open();
    turnToPage(3);
    session->wait(1.0);  // strip 1's opening glide
    openStrip(0);
    const StripChooser& chooser = scene->chooser();
    const std::string bare = scene->nailLayer(0)->getTextureFile();

    // The remove button is the chosen item when a strip opens.
    tap(itemPoint(0, 0));
    EXPECT_FALSE(logged("Touch="));

    struct Drag {
        float distance;
        bool chosen;
    };
    for (const Drag d : {Drag{12.f, false}, Drag{10.f, false}, Drag{9.f, true}}) {
        SCOPED_TRACE(d.distance);
        const Vec2 from = itemPoint(0, 2);
        press(from);
        jumpTo(from + Vec2(0.f, d.distance));
        lift();
        EXPECT_EQ(chooser.selectedItem(), d.chosen ? 2 : 0);
        session->wait(0.55);
    }
    EXPECT_TRUE(logged("Touch=2"));
    EXPECT_EQ(scene->nailLayer(0)->getTextureFile(), prefix() + "Main_ScrollItem_1_2.png");
    // A touch the system takes back is no tap.
    session->touchDown(itemPoint(0, 3));
    session->frame();
    session->touchCancel(itemPoint(0, 3));
    session->wait(0.55);
    EXPECT_EQ(chooser.selectedItem(), 2);
    EXPECT_EQ(traceCount("sound play Sparkle_"), 1u);

    // The chosen item again does nothing; the remove button now restores the bare picture without a sparkle.
    const std::size_t taps = traceCount("sound play Tap_Sound.mp3");
    tap(itemPoint(0, 2));
    EXPECT_EQ(traceCount("sound play Tap_Sound.mp3"), taps);
    EXPECT_TRUE(scene->touchListener()->isEnabled());
    chooseItem(0, 0);
    EXPECT_TRUE(logged("Touch=0"));
    EXPECT_EQ(chooser.selectedItem(), 0);
    EXPECT_EQ(scene->nailLayer(0)->getTextureFile(), bare);
    EXPECT_EQ(traceCount("sound play Sparkle_"), 1u);
}

TEST_P(NailCareTest, TheLevelIsFinishedWhenAnItemWasChosenInEachOfTheThreeStrips) {
    open();
    turnToPage(3);
    session->wait(1.0);
    const int level = scene->values().level;
    for (int s = 0; s < NailCare::kStrips; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(scene->doneButton()->isVisible());
        EXPECT_EQ(Is_Level_Complated[level], 0);
        if (s > 0) {
            tap(centreOf(scene->chooser().closeButton()));
            session->wait(0.8);
        }
        openStrip(s);
        chooseItem(s, 1 + s);
        EXPECT_EQ(scene->nailLayer(s)->getTextureFile(),
                  prefix() + "Main_ScrollItem_" + std::to_string(s + 1) + "_" + std::to_string(1 + s) + ".png");
    }
    EXPECT_TRUE(scene->doneButton()->isVisible());
    EXPECT_EQ(Is_Level_Complated[level], 1);
    EXPECT_EQ(traceCount("sound play Sparkle_8.mp3"), 1u);
    // Further choices still dress the nails but finish nothing again.
    chooseItem(2, 5);
    EXPECT_EQ(traceCount("sound play Sparkle_8.mp3"), 1u);
}

TEST_P(NailCareTest, AnIconIsPickedOnlyWhenShownAt255) {
    open();
    struct Case {
        bool visible;
        std::uint8_t opacity;
        int picked;
    };
    for (const Case c : {Case{false, 255, 0}, Case{true, 254, 0}, Case{true, 255, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.opacity));
        scene->panelIcon(1)->setVisible(c.visible);
        scene->panelIcon(1)->setOpacity(c.opacity);
        press(icon(1));
        EXPECT_EQ(scene->selectedTool(), c.picked);
        lift();
    }
}

// --- rough play ---------------------------------------------------------------------------------------------

TEST_P(NailCareTest, ASecondFingerNeitherPicksNorWorksAndACancelledFingerPutsTheToolDown) {
    open();
    auto finger2 = [](TouchPhase phase, const Vec2& at) { finger(phase, 1, at); };
    press(icon(1));
    ASSERT_EQ(scene->selectedTool(), 1);
    scene->panelIcon(2)->setOpacity(255);
    finger2(TouchPhase::Began, icon(2));
    for (int i = 0; i < NailCare::kSpots; ++i)
        finger2(TouchPhase::Moved, touchFor(scene->spot(i)->getPosition(), Vec2(1.f, 75.f)));
    finger2(TouchPhase::Ended, icon(2));
    EXPECT_EQ(scene->selectedTool(), 1);
    EXPECT_EQ(spotsCovered(), 0);
    EXPECT_TRUE(scene->panelIcon(2)->isVisible());

    jumpTo(touchFor(scene->spot(0)->getPosition(), Vec2(1.f, 75.f)));
    EXPECT_GT(spotsCovered(), 0);
    Director* d = Director::getInstance();
    EventDispatcher::getInstance()->dispatchTouch(d->getRunningScene(), TouchPhase::Cancelled, 0, icon(1));
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->inHandTool(1)->getPosition(), CareActivity::kParkPosition);
    EXPECT_EQ(scene->panelIcon(1)->getTextureFile(), prefix() + "Panel_Tool_1.png");
}

TEST_P(NailCareTest, LeavingMidShowerStopsTheWaterAndAPendingItemDiesWithTheScene) {
    open();
    scene->panelIcon(1)->setOpacity(150);
    scene->panelIcon(2)->setOpacity(255);
    press(icon(2));
    jumpTo(showerInside());
    ASSERT_EQ(SoundPlayer::getInstance()->loopingEffects().size(), 1u);
    session->keyBack();
    session->wait(0.1);
    EXPECT_TRUE(SoundPlayer::getInstance()->loopingEffects().empty());
    lift();
    session->wait(0.5);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");

    // A fresh scene: an item tapped just before leaving applies nothing after the scene is gone.
    open();
    turnToPage(3);
    session->wait(1.0);
    openStrip(0);
    tap(itemPoint(0, 1));
    session->keyBack();
    session->wait(1.0);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_EQ(traceCount("sound play Sparkle_"), 0u);
    EXPECT_EQ(Is_Level_Complated[isPedicure() ? 2 : 4], 0);
}

TEST_P(NailCareTest, TheNailRubPlaysOutNeitherStoppingTheRubBeforeNorStoppedByALift) {
    open();
    turnToPage(1);
    scene->panelIcon(6)->setOpacity(255);
    press(icon(6));
    ASSERT_EQ(scene->selectedTool(), 6);
    const Vec2 dirt = scene->dirt1(0)->getPosition();
    // Two rubs a second apart (the re-arm), then the finger lifts.
    for (int i = 0; i < 3; ++i) jumpTo(touchFor(dirt, Vec2(0.f, 75.f)));
    session->wait(1.1);
    for (int i = 0; i < 3; ++i) jumpTo(touchFor(dirt, Vec2(0.f, 75.f)));
    lift();
    session->wait(0.1);
    std::vector<std::string> rubIds;
    for (const std::string& line : session->traceLines()) {
        const std::size_t at = line.find("sound play Spa_Mask_Map.mp3");
        if (at != std::string::npos) rubIds.push_back(line.substr(line.find("id=", at) + 3));
    }
    ASSERT_EQ(rubIds.size(), 2u);
    for (const std::string& id : rubIds) {
        SCOPED_TRACE(id);
        for (const std::string& line : session->traceLines()) {
            const std::string stop = "sound stop " + id;
            EXPECT_FALSE(line.size() >= stop.size() && line.compare(line.size() - stop.size(), stop.size(), stop) == 0);
        }
    }
}

// Runs each test above once per scene, with the scene's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(BothScenes, NailCareTest, ::testing::ValuesIn(care_tests::bothNailScenes()),
                         [](const auto& param) { return std::string(param.param.name); });

// A separate suite, so that its test can be run on one scene only.
class PadicureTest : public NailFixture {};

TEST_P(PadicureTest, TheWipeWorksOnTheFirstWaterWhenTheProbeMeetsBoth) {
    open();
    scene->panelIcon(1)->setOpacity(150);
    scene->panelIcon(3)->setOpacity(255);
    for (int k = 0; k < 2; ++k) scene->water(k)->setOpacity(255);
    const Rect one = scene->water(0)->getBoundingBox();
    const Rect two = scene->water(1)->getBoundingBox();
    const Vec2 between((one.getMaxX() + two.getMinX()) * 0.5f, one.getMidY());
    press(icon(3));
    jumpTo(touchFor(between, Vec2(0.f, 125.f)));
    EXPECT_EQ(scene->water(0)->getOpacity(), 254);
    EXPECT_EQ(scene->water(1)->getOpacity(), 255);
    lift();
}

INSTANTIATE_TEST_SUITE_P(Pedicure, PadicureTest,
                         ::testing::Values(care_tests::NailScene{"Padicure", &Padicure::createScene}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
