#include <gtest/gtest.h>

#include "SpaFixture.h"
#include "engine/fx/RenderTexture.h"
#include "kit/GameHelper.h"
#include "shell/GameGlobals.h"

using namespace engine;
using care_tests::SpaFixture;

namespace {

class SpaViewTest : public SpaFixture {};

TEST_F(SpaViewTest, FoamCompletesAtThe28thBubbleAndThenShowsAll30) {
    openSpa();
    press(icon(1));
    EXPECT_EQ(spa->selectedTool(), 1);
    EXPECT_EQ(spa->panelIcon(1)->getTextureFile(), "Spa_Panel_Tool_1_1.png");
    // One move straight onto each hidden bubble in turn (a move may show a close neighbour as well).
    int shownBefore = 0;
    for (int i = 0; i < Spa_View::kBubbles && !spa->stepDone(1); ++i) {
        if (spa->bubble(i)->isVisible()) continue;
        shownBefore = visibleCount(bubbles());
        EXPECT_EQ(spa->progressCounter(), shownBefore);
        jumpTo(world(spa->bubble(i)->getPosition()));
        if (!spa->stepDone(1)) {
            EXPECT_LT(spa->progressCounter(), 28);
        }
    }
    // The step ended on the move that reached 28 while at least two bubbles were still hidden.
    EXPECT_GE(shownBefore, 26);
    EXPECT_LE(shownBefore, 27);
    EXPECT_TRUE(spa->stepDone(1));
    EXPECT_EQ(visibleCount(bubbles()), Spa_View::kBubbles);
    EXPECT_TRUE(spa->coated());
    EXPECT_EQ(spa->selectedTool(), 0);
    EXPECT_EQ(spa->progressCounter(), 0);
    EXPECT_EQ(spa->panelIcon(1)->getOpacity(), 150);
    EXPECT_EQ(spa->panelIcon(1)->getTextureFile(), "Spa_Panel_Tool_1.png");
    EXPECT_EQ(spa->panelIcon(2)->getOpacity(), 255);
    EXPECT_EQ(spa->inHandTool(1)->getPosition(), CareActivity::kParkPosition);
    lift();
}

TEST_F(SpaViewTest, AShowerBeforeFoamOnlyShowsDropsAndTheTowelLeavesThemUntilTheShowerIsDone) {
    openSpa();
    std::vector<Vec2> dropTips;
    for (Sprite* d : drops()) dropTips.push_back(d->getPosition() - Vec2(0.f, 10.f));
    work(2, dropTips, Vec2(-130.f, 10.f));
    EXPECT_FALSE(spa->stepDone(2));
    EXPECT_EQ(visibleCount(bubbles()), 0);
    const int shown = visibleCount(drops());
    EXPECT_GT(shown, 0);
    EXPECT_FALSE(spa->dropsOn());
    // The looping shower stopped with the release.
    EXPECT_TRUE(traced("sound play Shower.mp3 loop=1"));
    EXPECT_TRUE(traced("sound stop " + std::to_string(spa->loopingEffectId())));

    // The drops show, but the shower's step is not done: the towel wipes none of them.
    work(3, dropTips);
    EXPECT_FALSE(spa->stepDone(3));
    EXPECT_EQ(spa->progressCounter(), 0);
    EXPECT_EQ(visibleCount(drops()), shown);
    EXPECT_FALSE(traced("sound play towel_rub.mp3"));
    EXPECT_TRUE(spa->panelIcon(3)->isVisible());
}

TEST_F(SpaViewTest, ShortBrushMovesDrawNothingButMoveTheStrokeStartAndStillCountSpots) {
    openSpa();
    spa->advancePage();
    session->wait(0.8);
    ASSERT_EQ(spa->pageIndex(), 1);
    RenderTexture* canvas = spa->revealCanvas();
    const float untouched = canvas->fractionBelowAlpha(1);

    press(icon(4));
    moveThrough({world(Vec2(300.f, 600.f))}, 1000.f);
    const float afterLong = canvas->fractionBelowAlpha(1);
    EXPECT_GT(afterLong, untouched);
    const Vec2 probe = spa->tipProbe()->getPosition();

    // Two moves of 2 units each: neither draws, because the start follows the finger.
    jumpTo(world(Vec2(302.f, 600.f)));
    jumpTo(world(Vec2(304.f, 600.f)));
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(1), afterLong);
    EXPECT_EQ(spa->tipProbe()->getPosition(), probe);

    // A spot under the still probe is counted by a short move.
    Sprite* spotSprite = spa->spot(0);
    spotSprite->setPosition(probe);
    spotSprite->setOpacity(255);
    const int before = spa->progressCounter();
    jumpTo(world(Vec2(305.f, 600.f)));
    EXPECT_EQ(spotSprite->getOpacity(), 254);
    EXPECT_EQ(spa->progressCounter(), before + 1);
    // Counted once: a spot at 254 stays at 254.
    jumpTo(world(Vec2(306.f, 600.f)));
    EXPECT_EQ(spa->progressCounter(), before + 1);
    lift();
}

TEST_F(SpaViewTest, CucumberOnTheTakenLeftTargetGoesToTheRightOneAndTheClockLocksTouches) {
    openSpa();
    turnToPage(3);
    ASSERT_EQ(spa->pageIndex(), 3);
    const Vec2 left = spa->gameLayer()->convertToWorldSpace(Vec2(245.f, 676.f));
    const Vec2 right = spa->gameLayer()->convertToWorldSpace(Vec2(401.f, 676.f));

    press(centreOf(spa->panelPiece(0)));
    EXPECT_EQ(spa->selectedTool(), 21);
    EXPECT_FALSE(spa->panelPiece(0)->isVisible());
    jumpTo(left - Vec2(0.f, 75.f));
    EXPECT_TRUE(spa->slotTaken(true));
    EXPECT_EQ(spa->heldPiece(0)->getPosition(), Vec2(245.f, 676.f));
    EXPECT_EQ(spa->panelPiece(0)->getOpacity(), 254);
    lift();

    // Half-way between the targets the slice meets both: the left one is taken, so the right one is tried in
    // the same move.
    press(centreOf(spa->panelPiece(1)));
    EXPECT_EQ(spa->selectedTool(), 22);
    jumpTo((left + right) * 0.5f - Vec2(0.f, 75.f));
    EXPECT_EQ(spa->heldPiece(1)->getPosition(), Vec2(401.f, 676.f));
    EXPECT_EQ(traceCount("sound play Sparkle_"), 2u);

    // Both placed: the clock runs, step 10 is done and nothing answers until the 3.1 s lock ends.
    EXPECT_TRUE(spa->stepDone(10));
    EXPECT_GT(spa->clockGroup()->getScale(), 0.9f);
    lift();
    session->wait(2.8);
    EXPECT_FLOAT_EQ(spa->clockGroup()->getScale(), 0.f);
    EXPECT_EQ(spa->panelIcon(11)->getOpacity(), 150);
    press(icon(11));
    EXPECT_EQ(spa->selectedTool(), 0);
    lift();
    session->wait(0.4);
    EXPECT_EQ(spa->panelIcon(11)->getOpacity(), 255);
    EXPECT_TRUE(spa->panelPiece(0)->isVisible());
    EXPECT_EQ(spa->panelPiece(0)->getOpacity(), 150);
    press(icon(11));
    EXPECT_EQ(spa->selectedTool(), 11);
    lift();
}

TEST_F(SpaViewTest, ADroppedCucumberFliesHome) {
    openSpa();
    turnToPage(3);
    press(centreOf(spa->panelPiece(0)));
    jumpTo(world(Vec2(320.f, 300.f)));
    lift();
    EXPECT_EQ(spa->selectedTool(), 0);
    EXPECT_FALSE(spa->touchListener()->isEnabled());
    session->wait(0.36);
    EXPECT_TRUE(spa->panelPiece(0)->isVisible());
    EXPECT_GT(spa->heldPiece(0)->getPositionX(), 8999.f);
    EXPECT_FALSE(spa->slotTaken(true));
}

TEST_F(SpaViewTest, SteamerRestartsItsSoundOnlyAfterThe625Delay) {
    openSpa();
    turnToPage(4);
    ASSERT_EQ(spa->pageIndex(), 4);
    spa->panelIcon(14)->setOpacity(255);
    press(icon(14));
    ASSERT_EQ(spa->selectedTool(), 14);
    const Vec2 over = world(Vec2(320.f, 568.f - 75.f));
    jumpTo(over);
    EXPECT_EQ(traceCount("sound play Dryer.mp3"), 1u);
    EXPECT_EQ(spa->steamTarget()->getOpacity(), 254);
    session->wait(6.0);
    jumpTo(over + Vec2(1.f, 0.f));
    EXPECT_EQ(traceCount("sound play Dryer.mp3"), 1u);
    session->wait(0.3);
    jumpTo(over);
    EXPECT_EQ(traceCount("sound play Dryer.mp3"), 2u);
    EXPECT_EQ(spa->steamTarget()->getOpacity(), 252);
    lift();
}

}  // namespace
