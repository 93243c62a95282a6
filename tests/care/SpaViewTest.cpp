#include <gtest/gtest.h>

#include "CareFixture.h"
#include "care/Spa_View.h"
#include "engine/fx/RenderTexture.h"
#include "kit/GameHelper.h"
#include "shell/GameGlobals.h"

using namespace engine;
using SpaFixture = care_tests::CareFixture<Spa_View>;

namespace {

class SpaViewTest : public SpaFixture {
protected:
    /// Picks `tool` from its icon and moves its tip (the touch plus `tipOffset`) over game-layer points.
    void work(int tool, const std::vector<Vec2>& tipPoints, const Vec2& tipOffset = {}) {
        press(icon(tool));
        std::vector<Vec2> touches;
        for (const Vec2& p : tipPoints) touches.push_back(world(p - tipOffset));
        moveThrough(touches);
        lift();
    }
    [[nodiscard]] static int visibleCount(const std::vector<Sprite*>& sprites) {
        int n = 0;
        for (const Sprite* s : sprites) n += s->isVisible() ? 1 : 0;
        return n;
    }
    [[nodiscard]] std::vector<Sprite*> bubbles() const {
        std::vector<Sprite*> out;
        for (int i = 0; i < Spa_View::kBubbles; ++i) out.push_back(scene->bubble(i));
        return out;
    }
    [[nodiscard]] std::vector<Sprite*> drops() const {
        std::vector<Sprite*> out;
        for (int i = 0; i < Spa_View::kDrops; ++i) out.push_back(scene->drop(i));
        return out;
    }
};

TEST_F(SpaViewTest, FoamCompletesAtThe28thBubbleAndThenShowsAll30) {
    open();
    press(icon(1));
    EXPECT_EQ(scene->selectedTool(), 1);
    EXPECT_EQ(scene->panelIcon(1)->getTextureFile(), "Spa_Panel_Tool_1_1.png");
    // One move straight onto each hidden bubble in turn (a move may show a close neighbour as well).
    int shownBefore = 0;
    for (int i = 0; i < Spa_View::kBubbles && !scene->stepDone(1); ++i) {
        if (scene->bubble(i)->isVisible()) continue;
        shownBefore = visibleCount(bubbles());
        EXPECT_EQ(scene->progressCounter(), shownBefore);
        jumpTo(world(scene->bubble(i)->getPosition()));
        if (!scene->stepDone(1)) {
            EXPECT_LT(scene->progressCounter(), 28);
        }
    }
    // The step ended on the move that reached 28 while at least two bubbles were still hidden.
    EXPECT_GE(shownBefore, 26);
    EXPECT_LE(shownBefore, 27);
    EXPECT_TRUE(scene->stepDone(1));
    EXPECT_EQ(visibleCount(bubbles()), Spa_View::kBubbles);
    EXPECT_TRUE(scene->coated());
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->progressCounter(), 0);
    EXPECT_EQ(scene->panelIcon(1)->getOpacity(), 150);
    EXPECT_EQ(scene->panelIcon(1)->getTextureFile(), "Spa_Panel_Tool_1.png");
    EXPECT_EQ(scene->panelIcon(2)->getOpacity(), 255);
    EXPECT_EQ(scene->inHandTool(1)->getPosition(), CareActivity::kParkPosition);
    lift();
}

TEST_F(SpaViewTest, AShowerBeforeFoamOnlyShowsDropsAndTheTowelLeavesThemUntilTheShowerIsDone) {
    open();
    std::vector<Vec2> dropTips;
    for (Sprite* d : drops()) dropTips.push_back(d->getPosition() - Vec2(0.f, 10.f));
    work(2, dropTips, Vec2(-130.f, 10.f));
    EXPECT_FALSE(scene->stepDone(2));
    EXPECT_EQ(visibleCount(bubbles()), 0);
    const int shown = visibleCount(drops());
    EXPECT_GT(shown, 0);
    EXPECT_FALSE(scene->dropsOn());
    // The looping shower stopped with the release.
    EXPECT_TRUE(traced("sound play Shower.mp3 loop=1"));
    EXPECT_TRUE(traced("sound stop " + std::to_string(scene->loopingEffectId())));

    // The drops show, but the shower's step is not done: the towel wipes none of them.
    work(3, dropTips);
    EXPECT_FALSE(scene->stepDone(3));
    EXPECT_EQ(scene->progressCounter(), 0);
    EXPECT_EQ(visibleCount(drops()), shown);
    EXPECT_FALSE(traced("sound play towel_rub.mp3"));
    EXPECT_TRUE(scene->panelIcon(3)->isVisible());
}

TEST_F(SpaViewTest, ShortBrushMovesDrawNothingButMoveTheStrokeStartAndStillCountSpots) {
    open();
    scene->advancePage();
    session->wait(0.8);
    ASSERT_EQ(scene->pageIndex(), 1);
    RenderTexture* canvas = scene->revealCanvas();
    const float untouched = canvas->fractionBelowAlpha(1);

    press(icon(4));
    moveThrough({world(Vec2(300.f, 600.f))}, 1000.f);
    const float afterLong = canvas->fractionBelowAlpha(1);
    EXPECT_GT(afterLong, untouched);
    const Vec2 probe = scene->tipProbe()->getPosition();

    // Two moves of 2 units each: neither draws, because the start follows the finger.
    jumpTo(world(Vec2(302.f, 600.f)));
    jumpTo(world(Vec2(304.f, 600.f)));
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(1), afterLong);
    EXPECT_EQ(scene->tipProbe()->getPosition(), probe);

    // A spot under the still probe is counted by a short move.
    Sprite* spotSprite = scene->spot(0);
    spotSprite->setPosition(probe);
    spotSprite->setOpacity(255);
    const int before = scene->progressCounter();
    jumpTo(world(Vec2(305.f, 600.f)));
    EXPECT_EQ(spotSprite->getOpacity(), 254);
    EXPECT_EQ(scene->progressCounter(), before + 1);
    // Counted once: a spot at 254 stays at 254.
    jumpTo(world(Vec2(306.f, 600.f)));
    EXPECT_EQ(scene->progressCounter(), before + 1);
    lift();
}

TEST_F(SpaViewTest, CucumberOnTheTakenLeftTargetGoesToTheRightOneAndTheClockLocksTouches) {
    open();
    turnToPage(3);
    ASSERT_EQ(scene->pageIndex(), 3);
    const Vec2 left = scene->gameLayer()->convertToWorldSpace(Vec2(245.f, 676.f));
    const Vec2 right = scene->gameLayer()->convertToWorldSpace(Vec2(401.f, 676.f));

    press(centreOf(scene->panelPiece(0)));
    EXPECT_EQ(scene->selectedTool(), 21);
    EXPECT_FALSE(scene->panelPiece(0)->isVisible());
    jumpTo(left - Vec2(0.f, 75.f));
    EXPECT_TRUE(scene->slotTaken(true));
    EXPECT_EQ(scene->heldPiece(0)->getPosition(), Vec2(245.f, 676.f));
    EXPECT_EQ(scene->panelPiece(0)->getOpacity(), 254);
    lift();

    // Half-way between the targets the slice meets both: the left one is taken, so the right one is tried in
    // the same move.
    press(centreOf(scene->panelPiece(1)));
    EXPECT_EQ(scene->selectedTool(), 22);
    jumpTo((left + right) * 0.5f - Vec2(0.f, 75.f));
    EXPECT_EQ(scene->heldPiece(1)->getPosition(), Vec2(401.f, 676.f));
    EXPECT_EQ(traceCount("sound play Sparkle_"), 2u);

    // Both placed: the clock runs, step 10 is done and nothing answers until the 3.1 s lock ends.
    EXPECT_TRUE(scene->stepDone(10));
    EXPECT_GT(scene->clockGroup()->getScale(), 0.9f);
    lift();
    session->wait(2.8);
    EXPECT_FLOAT_EQ(scene->clockGroup()->getScale(), 0.f);
    EXPECT_EQ(scene->panelIcon(11)->getOpacity(), 150);
    press(icon(11));
    EXPECT_EQ(scene->selectedTool(), 0);
    lift();
    session->wait(0.4);
    EXPECT_EQ(scene->panelIcon(11)->getOpacity(), 255);
    EXPECT_TRUE(scene->panelPiece(0)->isVisible());
    EXPECT_EQ(scene->panelPiece(0)->getOpacity(), 150);
    press(icon(11));
    EXPECT_EQ(scene->selectedTool(), 11);
    lift();
}

TEST_F(SpaViewTest, ADroppedCucumberFliesHome) {
    open();
    turnToPage(3);
    press(centreOf(scene->panelPiece(0)));
    jumpTo(world(Vec2(320.f, 300.f)));
    lift();
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_FALSE(scene->touchListener()->isEnabled());
    session->wait(0.36);
    EXPECT_TRUE(scene->panelPiece(0)->isVisible());
    EXPECT_GT(scene->heldPiece(0)->getPositionX(), 8999.f);
    EXPECT_FALSE(scene->slotTaken(true));
}

TEST_F(SpaViewTest, SteamerRestartsItsSoundOnlyAfterThe625Delay) {
    open();
    turnToPage(4);
    ASSERT_EQ(scene->pageIndex(), 4);
    scene->panelIcon(14)->setOpacity(255);
    press(icon(14));
    ASSERT_EQ(scene->selectedTool(), 14);
    const Vec2 over = world(Vec2(320.f, 568.f - 75.f));
    jumpTo(over);
    EXPECT_EQ(traceCount("sound play Dryer.mp3"), 1u);
    EXPECT_EQ(scene->steamTarget()->getOpacity(), 254);
    session->wait(6.0);
    jumpTo(over + Vec2(1.f, 0.f));
    EXPECT_EQ(traceCount("sound play Dryer.mp3"), 1u);
    session->wait(0.3);
    jumpTo(over);
    EXPECT_EQ(traceCount("sound play Dryer.mp3"), 2u);
    EXPECT_EQ(scene->steamTarget()->getOpacity(), 252);
    lift();
}

}  // namespace
