#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CareFixture.h"
#include "TwoToolActivity.h"
#include "care/Manicure.h"
#include "shell/GameGlobals.h"

using namespace engine;
using care_tests::TwoToolActivity;

namespace {

class CareFrameTest : public care_tests::CareFixture<TwoToolActivity> {};

TEST_F(CareFrameTest, CreationRunsTheFramesOneOrderWithTheDoneButtonAndTheBottomStripBeforeTheFirstPage) {
    open();
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"content", "capture", "tools", "layer_opacity 0"}));
    // The content sees the game layer and the hints but not the strip; the tools see the canvas and the pages
    // but not yet the done button.
    EXPECT_TRUE(scene->contentSawGameLayerAndHint);
    EXPECT_FALSE(scene->contentSawStrip);
    EXPECT_TRUE(scene->toolsSawCanvasAndPages);
    EXPECT_FALSE(scene->toolsSawDoneButton);
    ASSERT_EQ(scene->builtAtFirstPage.size(), 1u);
    EXPECT_TRUE(scene->builtAtFirstPage[0]);
    ASSERT_NE(scene->doneButton(), nullptr);
    EXPECT_FALSE(scene->doneButton()->isVisible());
}

TEST_F(CareFrameTest, MovesGoThroughTheHeldToolsRowAndTheLastStepShowsTheDoneButtonThatLeavesOnce) {
    open();
    // A touch on the dimmed second tool picks nothing, and its moves reach no row.
    press(icon(2));
    wiggle(TwoToolActivity::kMovesToFinish);
    lift();
    EXPECT_EQ(scene->selectedTool(), 0);
    EXPECT_EQ(scene->firstMoves + scene->secondMoves, 0);

    press(icon(1));
    ASSERT_EQ(scene->selectedTool(), 1);
    wiggle(TwoToolActivity::kMovesToFinish);
    EXPECT_EQ(scene->firstMoves, TwoToolActivity::kMovesToFinish);
    EXPECT_EQ(scene->secondMoves, 0);
    EXPECT_EQ(scene->selectedTool(), 0);
    // The page advance locks touches while the strip slides on; the next page is prepared as it starts.
    EXPECT_FALSE(scene->touchListener()->isEnabled());
    lift();
    session->wait(0.8);
    EXPECT_TRUE(scene->touchListener()->isEnabled());
    EXPECT_EQ(scene->pageIndex(), 1);
    EXPECT_EQ(scene->calls.back(), "layer_opacity 1");

    press(icon(2));
    ASSERT_EQ(scene->selectedTool(), 2);
    wiggle(TwoToolActivity::kMovesToFinish);
    lift();
    EXPECT_EQ(scene->firstMoves, TwoToolActivity::kMovesToFinish);
    EXPECT_EQ(scene->secondMoves, TwoToolActivity::kMovesToFinish);
    EXPECT_TRUE(scene->allStepsDone());
    EXPECT_TRUE(scene->doneButton()->isVisible());
    EXPECT_EQ(Is_Level_Complated[TwoToolActivity::kLevel], 1);
    EXPECT_TRUE(traced("sound play Sparkle_8.mp3"));

    tap(centreOf(scene->doneButton()));
    session->wait(0.3);
    tap(centreOf(scene->doneButton()));
    session->wait(1.0);
    EXPECT_EQ(traceCount("transition fade 0.5 Loading_Screen"), 1u);
}

/// The manicure, noting what the frame had built when the first page was prepared.
class ProbedManicure : public Manicure {
public:
    void layer_opacity() override {
        if (!m_probed) {
            m_probed = true;
            for (const Node* child : getChildren())
                if (const auto* sprite = dynamic_cast<const Sprite*>(child))
                    stripBeforeFirstPage = stripBeforeFirstPage || sprite->getTextureFile() == "DDBlack_Part.png";
        }
        Manicure::layer_opacity();
    }
    bool stripBeforeFirstPage = false;

private:
    bool m_probed = false;
};

class NailCareOrderTest : public care_tests::CareFixture<ProbedManicure> {};

// The creation order ends with the bottom strip and then the first page, in the nail scenes as in the others.
TEST_F(NailCareOrderTest, TheBottomStripIsAddedBeforeTheFirstPageIsPrepared) {
    open();
    EXPECT_TRUE(scene->stripBeforeFirstPage);
}

}  // namespace
