#include <gtest/gtest.h>

#include <string>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "shell/GameGlobals.h"
#include "style/Stage_Decoration.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

class StageTest : public testing_support::SceneFixture {
protected:
    // May be called more than once in a test, since boot() drops the session before it; pointers
    // from the earlier scene are dead then.
    Stage_Decoration* open(float width = 640.f, float height = 1136.f) {
        boot(width, height);
        session->wait(0.5);
        Director::getInstance()->replaceScene(Stage_Decoration::createScene());
        session->frame();
        session->wait(1.05);
        return runningLayer<Stage_Decoration>();
    }
    /// Opens category c from its button and waits for its strip to rise.
    void openCategory(int c) {
        session->tap(centreOf(stage->categoryButton(c)));
        session->wait(0.9);
    }
    /// Taps piece p of the raised strip and waits out the 0.21 s lock.
    void apply(int p) {
        session->tap(centreOf(stage->chooser().item(stage->chooser().currentStrip(), p)));
        session->wait(0.25);
    }
    // Category c wearing piece p gives "SD_Main_Item_<c + 1>_<p>.png"; piece 0 is the bare layer.
    [[nodiscard]] std::string layer(int c) const { return stage->stageLayer(c)->getTextureFile(); }

    Stage_Decoration* stage = nullptr;
};

TEST_F(StageTest, EveryCategoryButtonLiesOnScreenOnPhonesAndTablets) {
    const Size windows[] = {{640.f, 1136.f}, {1080.f, 2340.f}, {1536.f, 2048.f}};
    for (const Size& window : windows) {
        stage = open(window.width, window.height);
        // World boxes are compared with the director's visible size and not with the window's
        // pixels, as the two can differ in scale.
        const Size visible = Director::getInstance()->getVisibleSize();
        for (int c = 0; c < Stage_Decoration::kCategories; ++c) {
            const Rect box = stage->categoryButton(c)->getWorldBoundingBox();
            EXPECT_GE(box.getMinX(), 0.f) << window.width << "x" << window.height << " button " << c + 1;
            EXPECT_LE(box.getMaxX(), visible.width) << window.width << "x" << window.height << " button " << c + 1;
            EXPECT_GE(box.getMinY(), 0.f) << window.width << "x" << window.height << " button " << c + 1;
        }
    }
}

TEST_F(StageTest, APieceChangesItsLayerAtOnceAndTheFifthCategoryShowsDone) {
    stage = open();
    Is_Level_Complated[9] = 0;
    for (int c = 0; c < Stage_Decoration::kCategories; ++c) {
        openCategory(c);
        EXPECT_FALSE(stage->doneButton()->isVisible());
        const std::size_t sparkles = traceCount("Sparkle_");
        // Tapped directly and not through apply(), whose wait would hide a layer that changes
        // late.
        session->tap(centreOf(stage->chooser().item(c, 2)));
        EXPECT_EQ(layer(c), "SD_Main_Item_" + std::to_string(c + 1) + "_2.png");
        EXPECT_GT(traceCount("Sparkle_"), sparkles);
        // The lock has to end before the close button is tapped, or that tap would be lost.
        session->wait(0.25);
        session->tap(centreOf(stage->chooser().closeButton()));
        session->wait(0.8);
    }
    EXPECT_TRUE(stage->doneButton()->isVisible());
    EXPECT_EQ(Is_Level_Complated[9], 1);
    // Once when the button shows, once more with the phase burst 0.25 s later; never again on later pieces.
    session->wait(0.3);
    // The count covers the whole session, so it must still be 2 after another piece is applied
    // below.
    EXPECT_EQ(traceCount("Sparkle_8.mp3"), 2u);
    openCategory(0);
    apply(3);
    session->wait(0.3);
    EXPECT_EQ(traceCount("Sparkle_8.mp3"), 2u);
}

TEST_F(StageTest, TheRemoveButtonCountsAsAVisitWithoutSparkleAndReopeningResetsTheSelection) {
    stage = open();
    openCategory(1);
    // Right after opening, the remove button is the selected item: it does nothing.
    apply(0);
    // Tapping the selected item is no choice, so the category doesn't count as used. Once piece 3
    // is on, the same button does remove it.
    EXPECT_FALSE(stage->chooser().used(1));
    apply(3);
    const std::size_t sparkles = traceCount("Sparkle_");
    apply(0);
    EXPECT_TRUE(stage->chooser().used(1));
    EXPECT_EQ(layer(1), "SD_Main_Item_2_0.png");
    EXPECT_EQ(traceCount("Sparkle_"), sparkles);
    apply(3);
    // Reopening keeps the layer and resets the selection: the piece shown can be applied again.
    session->tap(centreOf(stage->chooser().closeButton()));
    session->wait(0.8);
    openCategory(1);
    // Selection and layer differ on purpose here: 0 is selected while piece 3 is shown. If the
    // selection had stayed at 3, the next tap would hit the selected item and make no sound.
    EXPECT_EQ(stage->chooser().selectedItem(), 0);
    EXPECT_EQ(layer(1), "SD_Main_Item_2_3.png");
    const std::size_t taps = traceCount("Tap_Sound.mp3");
    apply(3);
    EXPECT_EQ(traceCount("Tap_Sound.mp3"), taps + 1);
}

TEST_F(StageTest, EveryStripStartsItsPiecesAFingerInFromTheLeftEdge) {
    stage = open();
    for (int c = 0; c < Stage_Decoration::kCategories; ++c)
        EXPECT_EQ(stage->chooser().strip(c)->getContentOffset(), Vec2(25.f, 0.f)) << c;
    openCategory(2);
    apply(1);
    EXPECT_EQ(layer(2), "SD_Main_Item_3_1.png");
    EXPECT_EQ(stage->chooser().strip(2)->getContentOffset(), Vec2(25.f, 0.f));
}

TEST_F(StageTest, ADragAlongTheStripAppliesNothing) {
    stage = open();
    openCategory(0);
    const Vec2 at = centreOf(stage->chooser().item(0, 3));
    // A movement of 12 units is a scroll, even though the finger starts on a piece and lifts close
    // by.
    session->drag(at, at + Vec2(12.f, 0.f), 0.2);
    session->wait(0.3);
    EXPECT_EQ(layer(0), "SD_Main_Item_1_0.png");
    EXPECT_FALSE(stage->chooser().used(0));
}

TEST_F(StageTest, TouchesThatAreNoTapApplyNoPieceAndThePieceCanBeAppliedAfter) {
    stage = open();
    // Checks that category c is untouched: its layer is bare and the chooser has not marked it as
    // used.
    auto bare = [this](int c) {
        EXPECT_EQ(layer(c), "SD_Main_Item_" + std::to_string(c + 1) + "_0.png");
        EXPECT_FALSE(stage->chooser().used(c));
    };
    // The button held while its strip rises under the finger: lifting there chooses nothing.
    const Vec2 button = centreOf(stage->categoryButton(1));
    session->touchDown(button);
    session->wait(0.9);
    // Makes sure that a piece really lies under the held finger; otherwise lifting it would prove
    // nothing.
    ASSERT_TRUE(stage->chooser().item(1, 1)->getWorldBoundingBox().containsPoint(button));
    session->touchUp(button);
    session->wait(0.3);
    bare(1);
    // A touch on a piece that the system cancels.
    const Vec2 piece = centreOf(stage->chooser().item(1, 3));
    session->touchDown(piece);
    session->frame();
    session->touchCancel(piece);
    session->wait(0.3);
    bare(1);
    // A normal tap on the same piece must work now, so the cancelled touch has left no finger
    // behind.
    apply(3);
    EXPECT_EQ(layer(1), "SD_Main_Item_2_3.png");
}

TEST_F(StageTest, BackRightAfterDoneLeavesOnceAndAVisitStartsFromTheBareStage) {
    stage = open();
    for (int c = 0; c < Stage_Decoration::kCategories; ++c) {
        openCategory(c);
        apply(1);
        session->tap(centreOf(stage->chooser().closeButton()));
        session->wait(0.8);
    }
    session->tap(centreOf(stage->doneButton()));
    session->wait(0.4);
    // Back arrives while Done is already leaving. The single fade in the trace shows that it
    // started no second one.
    session->keyBack();
    session->wait(1.5);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_EQ(traceCount("transition fade 0.25 Loading_Screen"), 1u);

    // The same session goes on, so choices kept outside the old scene would show up here as worn
    // layers or used categories.
    Director::getInstance()->replaceScene(Stage_Decoration::createScene());
    session->frame();
    stage = runningLayer<Stage_Decoration>();
    for (int c = 0; c < Stage_Decoration::kCategories; ++c) {
        EXPECT_EQ(layer(c), "SD_Main_Item_" + std::to_string(c + 1) + "_0.png");
        EXPECT_FALSE(stage->chooser().used(c));
    }
}

}  // namespace
