#include <gtest/gtest.h>

#include "CareFixture.h"
#include "care/Hair_Spa.h"
#include "engine/fx/ParticleSystem.h"
#include "kit/GameHelper.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {

/// The hair spa with its page advance opened up, so that a test can start on a later page.
class OpenHair : public Hair_Spa {
public:
    using CareActivity::advancePage;
};

const Vec2 kCombTip(-90.f, 150.f);
const Vec2 kDropZone(145.f, 195.f);  // inside the blinking hand's box, whose top-left corner is (100, 250)
const Vec2 kPlateIn(99.f, 250.f);

class HairSpaTest : public care_tests::CareFixture<OpenHair> {
protected:
    void toPage(int page) {
        for (int p = 0; p < page; ++p) {
            scene->advancePage();
            session->wait(0.8);
        }
        ASSERT_EQ(scene->pageIndex(), page);
    }
    /// Lights `tool` whatever came before it and picks it up.
    void pick(int tool) {
        scene->panelIcon(tool)->setOpacity(255);
        press(icon(tool));
        ASSERT_EQ(scene->selectedTool(), tool);
    }
    void combTo(const Vec2& game) { tipTo(game, kCombTip); }
};

TEST_F(HairSpaTest, CombReleasedBeforeItsFirstDeliveryKeepsTheBitAndStillDeliversIt) {
    open();
    press(icon(1));
    combTo(scene->dirtBit(3)->getPosition());
    EXPECT_EQ(scene->carriedBit(), 3);
    EXPECT_TRUE(scene->combCarrying());
    EXPECT_TRUE(scene->combDirt(3)->isVisible());
    EXPECT_EQ(scene->inHandTool(1)->getTextureFile(), "HS_Use_Item_1_1.png");
    EXPECT_GT(scene->dirtBit(3)->getPositionX(), 8999.f);
    EXPECT_TRUE(traced("sound play eyebrow pluking.mp3"));
    session->wait(0.4);
    lift();

    // Parked with its bit; the plate stays in view and the drop zone keeps its place without blinking.
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->inHandTool(1)->getPosition(), CareActivity::kParkPosition);
    EXPECT_TRUE(scene->combDirt(3)->isVisible());
    EXPECT_TRUE(scene->combCarrying());
    EXPECT_EQ(scene->plate()->getPosition(), kPlateIn);
    Sprite* zone = scene->burstLayer()->blinkHand();
    EXPECT_EQ(zone->getPosition(), Vec2(100.f, 250.f));
    EXPECT_EQ(zone->getOpacity(), 0);
    EXPECT_EQ(zone->getNumberOfRunningActions(), 0u);

    // Picked again, it delivers that bit at the drop zone and then stays in hand between touches.
    press(icon(1));
    combTo(kDropZone);
    EXPECT_EQ(scene->delivered(), 1);
    EXPECT_FALSE(scene->combCarrying());
    EXPECT_TRUE(scene->plateDirt(3)->isVisible());
    EXPECT_FALSE(scene->combDirt(3)->isVisible());
    lift();
    EXPECT_EQ(scene->selectedTool(), 1);
    EXPECT_FALSE(scene->panelIcon(1)->isVisible());
    press(world(Vec2(320.f, 400.f)));
    combTo(scene->dirtBit(5)->getPosition());
    EXPECT_EQ(scene->carriedBit(), 5);
    lift();
}

TEST_F(HairSpaTest, TenDeliveriesFinishTheCombAndLightTheShampoo) {
    open();
    press(icon(1));
    for (int k = 1; k <= Hair_Spa::kDirtBits; ++k) {
        combTo(scene->dirtBit(k)->getPosition());
        ASSERT_EQ(scene->carriedBit(), k);
        combTo(kDropZone);
    }
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->delivered(), 0);
    EXPECT_TRUE(scene->panelIcon(1)->isVisible());
    EXPECT_EQ(scene->panelIcon(1)->getOpacity(), 150);
    EXPECT_EQ(scene->panelIcon(2)->getOpacity(), 255);
    EXPECT_GT(scene->inHandTool(1)->getPositionX(), 8999.f);
    lift();
}

// Picking the next bit within the plate's 0.35 s slide-out stops the plate, and with it the call-back that
// would hide the bit just delivered: the bit must not stay on the plate.
TEST_F(HairSpaTest, AFastSecondPickUpStillHidesTheDeliveredPlateDirt) {
    open();
    press(icon(1));
    combTo(scene->dirtBit(3)->getPosition());
    combTo(kDropZone);
    ASSERT_TRUE(scene->plateDirt(3)->isVisible());
    session->wait(0.1);
    combTo(scene->dirtBit(6)->getPosition());
    EXPECT_EQ(scene->carriedBit(), 6);
    session->wait(1.0);
    EXPECT_EQ(scene->plate()->getPosition(), kPlateIn);
    EXPECT_FALSE(scene->plateDirt(3)->isVisible());
    lift();
}

TEST_F(HairSpaTest, FoamCompletesAt45Of50AndThenShowsOrHidesTheRest) {
    struct Case {
        int tool;
        bool second;  // foam B
        bool shows;   // shampoo shows the foam, the shower removes it
        Vec2 tip;     // the working end from the touch while moving
    };
    for (const Case c : {Case{2, false, true, {0, 75}}, Case{3, false, false, {-130, 140}},
                         Case{4, true, true, {0, 75}}, Case{5, true, false, {-75, 85}}}) {
        SCOPED_TRACE(c.tool);
        open();
        if (c.second) toPage(1);
        for (int i = 0; i < Hair_Spa::kFoam; ++i) scene->foam(c.second, i)->setVisible(!c.shows);
        pick(c.tool);
        int doneAt = -1;
        for (int i = 0; i < Hair_Spa::kFoam && doneAt < 0; ++i) {
            if (scene->foam(c.second, i)->isVisible() == c.shows) continue;
            const int before = scene->progressCounter();
            ASSERT_LT(before, 45);
            tipTo(scene->foam(c.second, i)->getPosition(), c.tip);
            if (scene->selectedTool() == 0) doneAt = i;
        }
        ASSERT_GE(doneAt, 0);
        // Finished before the last bubble was reached: the rest changed at once.
        EXPECT_LT(doneAt, Hair_Spa::kFoam - 1);
        for (int i = 0; i < Hair_Spa::kFoam; ++i) EXPECT_EQ(scene->foam(c.second, i)->isVisible(), c.shows) << i;
        EXPECT_EQ(scene->progressCounter(), 0);
        EXPECT_TRUE(scene->panelIcon(c.tool)->isVisible());
        EXPECT_EQ(scene->panelIcon(c.tool)->getOpacity(), 150);
        EXPECT_EQ(scene->panelIcon(c.tool + 1)->getOpacity(), 255);
        lift();
        if (!c.shows) {
            EXPECT_TRUE(traced("sound play Shower.mp3 loop=1"));
        }
    }
}

TEST_F(HairSpaTest, DryerAndSprayTake255MoveEventsOverTheHair) {
    struct Case {
        int tool;
        int page;
        int from;  // hair layer that fades out
    };
    for (const Case c : {Case{6, 1, 0}, Case{9, 2, 1}}) {
        SCOPED_TRACE(c.tool);
        open();
        toPage(c.page);
        if (c.from == 1) {
            scene->hair(0)->setOpacity(0);
            scene->hair(1)->setOpacity(255);
        }
        pick(c.tool);
        jumpTo(world(Vec2(320.f, 600.f)));
        for (int i = 1; i < 254; ++i) {
            jumpTo(world(Vec2(320.f + static_cast<float>(i % 2), 600.f)));
            session->frame();
        }
        EXPECT_EQ(scene->hair(c.from)->getOpacity(), 1);
        EXPECT_EQ(scene->hair(c.from + 1)->getOpacity(), 254);
        EXPECT_EQ(scene->selectedTool(), c.tool);
        jumpTo(world(Vec2(321.f, 601.f)));
        EXPECT_EQ(scene->hair(c.from)->getOpacity(), 0);
        EXPECT_EQ(scene->hair(c.from + 1)->getOpacity(), 255);
        EXPECT_EQ(scene->selectedTool(), 0);
        EXPECT_EQ(scene->panelIcon(c.tool)->getOpacity(), 150);
        lift();
        if (c.tool == 6) {
            EXPECT_EQ(scene->panelIcon(7)->getOpacity(), 255);
            EXPECT_FLOAT_EQ(scene->inHandTool(6)->getRotation(), -25.f);
            session->wait(0.8);
            EXPECT_EQ(scene->pageIndex(), 2);
        } else {
            // The spray puffs at most once per 0.4 s cool-down: about eleven puffs in 4.25 s of moves.
            EXPECT_GE(traceCount("sound play Spray.mp3"), 9u);
            EXPECT_LE(traceCount("sound play Spray.mp3"), 11u);
            EXPECT_TRUE(scene->doneButton()->isVisible());
            EXPECT_EQ(Is_Level_Complated[3], 1);
            EXPECT_EQ(traceCount("sound play Sparkle_8.mp3"), 1u);
            EXPECT_TRUE(scene->completionEmitter()->isActive());
        }
    }
}

TEST_F(HairSpaTest, ACutTipNeverCountsAgain) {
    struct Case {
        int tool;
        int first, last;
        Vec2 tip;
    };
    for (const Case c : {Case{7, 1, 5, {-50, 125}}, Case{8, 6, 9, {-25, 100}}}) {
        SCOPED_TRACE(c.tool);
        open();
        toPage(2);
        pick(c.tool);
        session->frame();
        EXPECT_TRUE(scene->hintLayer(c.first)->ringMarker()->isVisible());
        const Vec2 firstTip = scene->tip(c.first)->getPosition();
        tipTo(firstTip, c.tip);
        EXPECT_EQ(scene->progressCounter(), 1);
        EXPECT_EQ(scene->tip(c.first)->getOpacity(), 254);
        EXPECT_FALSE(scene->hintLayer(c.first)->ringMarker()->isVisible());
        // Off the tip and straight back onto it, before it starts falling: it is not counted twice.
        tipTo(Vec2(320.f, 300.f), c.tip);
        tipTo(firstTip, c.tip);
        EXPECT_EQ(scene->progressCounter(), 1);
        // Picked again, the tool rings only the tips still to cut: a cut one keeps no ring for good.
        lift();
        press(icon(c.tool));
        session->frame();
        EXPECT_FALSE(scene->hintLayer(c.first)->ringMarker()->isVisible());
        EXPECT_TRUE(scene->hintLayer(c.first + 1)->ringMarker()->isVisible());
        tipTo(firstTip, c.tip);
        EXPECT_EQ(scene->progressCounter(), 1);
        for (int k = c.first + 1; k <= c.last; ++k) tipTo(scene->tip(k)->getPosition(), c.tip);
        EXPECT_EQ(scene->selectedTool(), 0);
        EXPECT_EQ(scene->progressCounter(), 0);
        lift();
        if (c.tool == 7) {
            EXPECT_TRUE(traced("sound play Scieer.mp3"));
            // The scissors hand over to the trimmer 0.4 s later, under a touch lock.
            EXPECT_FALSE(scene->touchListener()->isEnabled());
            EXPECT_EQ(scene->panelIcon(8)->getOpacity(), 150);
            session->wait(0.45);
            EXPECT_TRUE(scene->touchListener()->isEnabled());
        }
        EXPECT_EQ(scene->panelIcon(c.tool)->getOpacity(), 150);
        EXPECT_EQ(scene->panelIcon(c.tool + 1)->getOpacity(), 255);
        for (int k = c.first; k <= c.last; ++k) EXPECT_FALSE(scene->hintLayer(k)->ringMarker()->isVisible()) << k;
        session->wait(1.5);
        EXPECT_LT(scene->tip(c.first)->getPositionY(), 0.f);
    }
}

// The spray emitter runs until stopped: it must leave with the tool, not go on where the finger lifted.
TEST_F(HairSpaTest, ReleasingTheSprayParksItsEmitter) {
    open();
    toPage(2);
    scene->hair(1)->setOpacity(255);
    pick(9);
    jumpTo(world(Vec2(320.f, 600.f)));
    EXPECT_EQ(scene->sprayEmitter()->getPosition(), Vec2(320.f - 25.f, 600.f + 145.f));
    lift();
    EXPECT_EQ(scene->sprayEmitter()->getPosition(), CareActivity::kParkPosition);
    EXPECT_EQ(scene->inHandTool(9)->getPosition(), CareActivity::kParkPosition);
    EXPECT_TRUE(scene->panelIcon(9)->isVisible());
    EXPECT_EQ(scene->selectedTool(), 0);
}

}  // namespace
