#include <gtest/gtest.h>

#include "CareFixture.h"
#include "care/Boy_Spa.h"
#include "engine/fx/RenderTexture.h"
#include "engine/ui/MenuItemImage.h"
#include "kit/GameHelper.h"
#include "menus/SettingPanel.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {

class BoySpaTest : public care_tests::CareFixture<Boy_Spa> {
protected:
    // Counts from page 0, where open() leaves the scene: the loop advances `page` times whatever
    // is showing, so a second call in one test would overshoot. Each advance gets 0.8 s to finish
    // before the next one.
    void toPage(int page) {
        for (int p = 0; p < page; ++p) {
            scene->advancePage();
            session->wait(0.8);
        }
        ASSERT_EQ(scene->pageIndex(), page);
    }
    // Sets the icon to 255 first, because an icon dimmed to 150 by the page's order of steps would
    // not be picked up. The finger stays down afterwards, ready for moves.
    void pick(int tool) {
        scene->panelIcon(tool)->setOpacity(255);
        press(icon(tool));
        ASSERT_EQ(scene->selectedTool(), tool);
    }
    /// Both slices on the eyes: the second lands in the move that starts the clock.
    void placeBothCucumbers() {
        const EyePieces& slices = scene->cucumbers();
        for (int k = 0; k < 2; ++k) slices.panel(k)->setOpacity(255);
        // The finger aims 75 units below each eye because the held slice rides above the touch:
        // for the left eye at (232, 724) it goes to (232, 649) when the game layer is not scaled.
        const Vec2 left = world(Vec2(232.f, 724.f)) - Vec2(0.f, 75.f);
        const Vec2 right = world(Vec2(399.f, 723.f)) - Vec2(0.f, 75.f);
        press(centreOf(slices.panel(0)));
        // Slices are selected as 21 + k, clear of the tool numbers, so the first one reads 21 and
        // the second 22.
        ASSERT_EQ(scene->selectedTool(), 21);
        jumpTo(left);
        ASSERT_TRUE(slices.slotTaken(true));
        lift();
        press(centreOf(slices.panel(1)));
        ASSERT_EQ(scene->selectedTool(), 22);
        // Onto the left eye first: that slot is taken, so the right target is tried in the same moves.
        jumpTo(left);
        ASSERT_EQ(scene->selectedTool(), 22);
        // The finger is left down here, so that a caller can check what this very move caused; the
        // caller has to lift it.
        jumpTo(right);
    }
};

TEST_F(BoySpaTest, EachPageLightsItsFirstToolAndTheIconsSitOnTheirPages) {
    open();
    struct Case {
        int page;
        int first, last;  // the page's tools
        int lit;          // the one tool at 255 after the page is prepared
    };
    // The pages are visited in order within one scene, so each row depends on the advances made
    // for the rows before it.
    const Case cases[] = {{0, 1, 3, 1}, {1, 4, 5, 4}, {2, 6, 7, 6}, {3, 8, 9, 8}, {4, 10, 12, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        if (c.page > 0) {
            scene->advancePage();
            session->wait(0.8);
        }
        ASSERT_EQ(scene->pageIndex(), c.page);
        // Every tool is checked on every page, not just the page's own: tool 1 is 255 on page 0
        // and must be back at 150 once page 1 is prepared.
        for (int tool = 1; tool <= Boy_Spa::kTools; ++tool) {
            const bool onPage = tool >= c.first && tool <= c.last;
            EXPECT_EQ(scene->panelIcon(tool)->getParent() == scene->page(c.page), onPage) << tool;
            // Tool 9 stands at 254 while page 3 is the current one, one short of the 255 that
            // marks a lit tool, and reads 150 on the other pages.
            const int expected = tool == c.lit ? 255 : (c.page == 3 && tool == 9 ? 254 : 150);
            EXPECT_EQ(scene->panelIcon(tool)->getOpacity(), expected) << tool;
        }
    }
}

TEST_F(BoySpaTest, BrushMovesOf2UnitsOrLessDrawNoDabAndPlayNoSoundButStillCountSpots) {
    open();
    RenderTexture* canvas = scene->revealCanvas();
    pick(2);
    // Long moves over the face erase the canvas; the rubbing sound starts once the probe is over the face.
    jumpTo(world(Vec2(330.f, 560.f)));
    EXPECT_EQ(traceCount("sound play soap rub.mp3"), 0u);
    jumpTo(world(Vec2(360.f, 560.f)));
    const float afterLong = canvas->fractionBelowAlpha(1);
    EXPECT_GT(afterLong, 0.f);
    EXPECT_EQ(traceCount("sound play soap rub.mp3"), 1u);
    session->wait(1.1);
    ASSERT_FALSE(scene->toolSoundPlaying());
    const Vec2 probe = scene->tipProbe()->getPosition();
    struct Case {
        float step;
        bool draws;
    };
    for (const Case c : {Case{1.f, false}, Case{2.f, false}, Case{3.f, true}}) {
        SCOPED_TRACE(c.step);
        const float before = canvas->fractionBelowAlpha(1);
        const std::size_t sounds = traceCount("sound play soap rub.mp3");
        jumpTo(fingerAt() + Vec2(c.step, 0.f));
        EXPECT_EQ(canvas->fractionBelowAlpha(1) > before, c.draws);
        EXPECT_EQ(traceCount("sound play soap rub.mp3") > sounds, c.draws);
        if (!c.draws) {
            EXPECT_EQ(scene->tipProbe()->getPosition(), probe);
        }
    }
    // A spot of set B under the still probe counts on a short move, once.
    jumpTo(fingerAt() + Vec2(0.f, 30.f));
    const Vec2 still = scene->tipProbe()->getPosition();
    Sprite* spotSprite = scene->spot(true, 0);
    spotSprite->setPosition(still);
    const int before = scene->progressCounter();
    jumpTo(fingerAt() + Vec2(1.f, 0.f));
    EXPECT_EQ(spotSprite->getOpacity(), 254);
    EXPECT_EQ(scene->progressCounter(), before + 1);
    jumpTo(fingerAt() + Vec2(1.f, 0.f));
    EXPECT_EQ(scene->progressCounter(), before + 1);
    lift();
}

TEST_F(BoySpaTest, ShowersWorkOnlyInsideTheShowerRectangleAndFinishInTheMoveThatReachesZero) {
    open();
    toPage(1);
    ASSERT_EQ(scene->faceMask()->getOpacity(), 255);
    pick(5);
    const Vec2 tip(-130.f, 140.f);
    const Rect r = Boy_Spa::showerRect();
    struct Case {
        Vec2 probe;  // game-layer point of the working end
        bool works;
    };
    // Points 12 units outside each of the four sides must do nothing, while the middle and points
    // 2 units inside the left and top sides must work.
    const Case cases[] = {
        {{r.getMidX(), r.getMidY()}, true},         {{r.getMinX() - 12.f, r.getMidY()}, false},
        {{r.getMinX() + 2.f, r.getMidY()}, true},   {{r.getMaxX() + 12.f, r.getMidY()}, false},
        {{r.getMidX(), r.getMinY() - 12.f}, false}, {{r.getMidX(), r.getMaxY() - 2.f}, true},
        {{r.getMidX(), r.getMaxY() + 12.f}, false},
    };
    // Follows the mask through the table: one step down for each working row, three in all, so 252
    // is left at the end.
    int expected = 255;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.probe.x << "," << c.probe.y);
        tipTo(c.probe, tip);
        if (c.works) --expected;
        EXPECT_EQ(scene->faceMask()->getOpacity(), expected);
        EXPECT_EQ(scene->dirt(4)->getOpacity(), expected);
    }
    const Vec2 inside(r.getMidX(), r.getMidY());
    // Wears the mask down from 252 to 1, with the parity of the opacity shifting the tip by one
    // unit between moves. It stops at 1 so that the finishing move can be checked alone.
    while (scene->faceMask()->getOpacity() > 1)
        tipTo(inside + Vec2(static_cast<float>(scene->faceMask()->getOpacity() % 2), 0.f), tip);
    EXPECT_EQ(scene->selectedTool(), 5);
    tipTo(inside, tip);
    EXPECT_EQ(scene->faceMask()->getOpacity(), 0);
    EXPECT_EQ(scene->dirt(4)->getOpacity(), 0);
    EXPECT_TRUE(scene->stepDone(5));
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->panelIcon(6)->getOpacity(), 255);
    EXPECT_TRUE(traced("sound stop " + std::to_string(scene->loopingEffectId())));
    lift();
    session->wait(0.8);
    EXPECT_EQ(scene->pageIndex(), 2);
}

TEST_F(BoySpaTest, OneEyeDirtFadesAtATimeTheLeftFirst) {
    open();
    toPage(4);
    pick(10);
    Sprite* left = scene->eyeDirt(true);
    Sprite* right = scene->eyeDirt(false);
    // The right eye dirt moved beside the left one, so that the working end meets both.
    right->setPosition(left->getPosition() + Vec2(40.f, 0.f));
    const Vec2 tip(0.f, 100.f);
    // Halfway between the two, 20 units from each, so position favours neither and only the order
    // of the eyes decides which one fades.
    const Vec2 between = left->getPosition() + Vec2(20.f, 0.f);
    // Ten moves take ten steps off the left dirt, 255 to 245, and none off the right.
    for (int i = 0; i < 10; ++i) tipTo(between + Vec2(static_cast<float>(i % 2), 0.f), tip);
    EXPECT_EQ(left->getOpacity(), 245);
    EXPECT_EQ(right->getOpacity(), 255);
    // 40 units beyond the right dirt is 80 from the left one: the right is still met, the left no
    // longer, so now the right fades.
    tipTo(right->getPosition() + Vec2(40.f, 0.f), tip);
    EXPECT_EQ(right->getOpacity(), 254);
    EXPECT_EQ(left->getOpacity(), 245);
    lift();
}

TEST_F(BoySpaTest, TheClockLocksTouchesAndItsOwnPageAdvanceLeadsToPage4) {
    open();
    toPage(3);
    // Leaves only step 9 open, so that placing the slices is what completes the level.
    for (int step = 1; step <= Boy_Spa::kTools; ++step)
        if (step != 9) scene->markStepDone(step);
    placeBothCucumbers();
    // The second slice starts the clock in the same move.
    EXPECT_TRUE(scene->clockShowing());
    EXPECT_TRUE(scene->stepDone(9));
    EXPECT_EQ(traceCount("sound play Sparkle_4.mp3"), 2u);
    EXPECT_TRUE(traced("sound play Time_clock.mp3 loop=1"));
    // Every step done: the completion check runs at once and again at 3.1 s, showing the button once.
    EXPECT_TRUE(scene->doneButton()->isVisible());
    EXPECT_EQ(Is_Level_Complated[7], 1);
    lift();

    struct Moment {
        double at;  // seconds after the clock started
        int page;
        bool touches;
    };
    double now = 0.0;
    // The page must turn between 3.05 and 3.2 s, and touches must come back between 3.2 and 3.55
    // s, after the page has changed.
    const Moment moments[] = {{1.0, 3, false}, {3.05, 3, false}, {3.2, 4, false}, {3.55, 4, true}};
    for (const Moment m : moments) {
        SCOPED_TRACE(m.at);
        // Waits only the difference from the previous moment, 1.0, 2.05, 0.15 and 0.35 s, as the
        // same clock runs on through the loop.
        session->wait(m.at - now);
        now = m.at;
        EXPECT_EQ(scene->pageIndex(), m.page);
        EXPECT_EQ(scene->touchListener()->isEnabled(), m.touches);
    }
    EXPECT_FALSE(scene->clockShowing());
    EXPECT_EQ(traceCount("sound play Sparkle_10.mp3"), 1u);
    // The slices went home and their panel places show again, dimmed.
    EXPECT_GT(scene->cucumbers().held(0)->getPositionX(), 8999.f);
    EXPECT_TRUE(scene->cucumbers().panel(0)->isVisible());
    EXPECT_EQ(scene->cucumbers().panel(0)->getOpacity(), 150);
    press(icon(10));
    EXPECT_EQ(scene->selectedTool(), 10);
    lift();
}

TEST_F(BoySpaTest, ADroppedCucumberFliesHomeAndTouchesWaitFor036) {
    open();
    toPage(3);
    const EyePieces& slices = scene->cucumbers();
    slices.panel(1)->setOpacity(255);
    press(centreOf(slices.panel(1)));
    EXPECT_EQ(scene->selectedTool(), 22);
    EXPECT_FALSE(slices.panel(1)->isVisible());
    // A point away from both eyes, so the lift finds the slice in neither slot.
    jumpTo(world(Vec2(320.f, 300.f)));
    lift();
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_FALSE(scene->touchListener()->isEnabled());
    // Just past the 0.36 s for which the lock holds while the slice flies back.
    session->wait(0.37);
    EXPECT_TRUE(scene->touchListener()->isEnabled());
    EXPECT_TRUE(slices.panel(1)->isVisible());
    EXPECT_GT(slices.held(1)->getPositionX(), 8999.f);
    EXPECT_FALSE(slices.slotTaken(true));
    EXPECT_FALSE(slices.slotTaken(false));
}

TEST_F(BoySpaTest, LeavingByTheLevelButtonDuringTheClockStopsTheTick) {
    open();
    toPage(3);
    placeBothCucumbers();
    ASSERT_TRUE(scene->clockShowing());
    // Read before leaving, because the scene that holds the id is replaced further down.
    const unsigned tick = scene->loopingEffectId();
    // The finger is still down from placing the second slice and has to go before the panel is
    // tapped.
    lift();
    SettingPanel* panel = scene->settingsPanel();
    session->tap(centreOf(panel->gearButton()));
    session->wait(0.6);
    session->tap(centreOf(panel->levelButton()));
    // The panel leaves 0.5 s after the press, well before the clock would stop its own ticking at 2.1 s.
    session->wait(0.7);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_TRUE(traced("sound stop " + std::to_string(tick)));
}

}  // namespace
