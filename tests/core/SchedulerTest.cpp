#include <gtest/gtest.h>

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

using testing_support::kFrame;

class SchedulerTest : public testing_support::EmptySceneTest {
protected:
    // Frames until the flag flips, or -1.
    int framesUntil(const bool& flag, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            Director::getInstance()->step(kFrame);
            if (flag) return i;
        }
        return -1;
    }
};

struct Counter : Node {
    int ticks = 0;
    int updates = 0;
    void tick(float) { ++ticks; }
    void update(float) override { ++updates; }
};

}  // namespace

TEST_F(SchedulerTest, OneShotFiresOnTheFrameItIsDue) {
    struct Case {
        float delay;
        int frame;
    };
    // The frame is the delay times 60: 0.35 s gives 21 and 3.3 s gives 198. Zero still waits for
    // the next step. Rounding in the summed steps must not make a shot one frame late.
    for (const Case c : {Case{0.f, 1}, Case{0.35f, 21}, Case{1.f, 60}, Case{3.3f, 198}}) {
        bool fired = false;
        scene->scheduleOnce([&fired](float) { fired = true; }, c.delay, "once");
        EXPECT_EQ(framesUntil(fired), c.frame) << "delay " << c.delay;
    }
}

TEST_F(SchedulerTest, SameKeyReplacesThePendingSchedule) {
    std::vector<int> calls;
    scene->scheduleOnce([&calls](float) { calls.push_back(1); }, 0.5f, "enableKeypad");
    for (int i = 0; i < 15; ++i) Director::getInstance()->step(kFrame);
    // At frame 15 the first shot, due at 30, is replaced by one due at 45; had both lived, calls
    // would hold 1 and 2.
    scene->scheduleOnce([&calls](float) { calls.push_back(2); }, 0.5f, "enableKeypad");
    for (int i = 0; i < 60; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(calls, std::vector<int>{2});
    EXPECT_FALSE(scene->isScheduled("enableKeypad"));
}

TEST_F(SchedulerTest, RepeatingScheduleRunsItsCountAndCancelStopsIt) {
    int runs = 0;
    // The count is of repeats after the first run, so 2 gives three runs.
    scene->schedule([&runs](float) { ++runs; }, 0.1f, 2, 0.f, "rep");
    for (int i = 0; i < 120; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(runs, 3);

    runs = 0;
    scene->schedule([&runs](float) { ++runs; }, 0.5f, "forever");
    for (int i = 0; i < 60; ++i) Director::getInstance()->step(kFrame);
    // The first run comes after a full interval, so 60 frames hold runs at 0.5 s and 1 s.
    EXPECT_EQ(runs, 2);
    scene->unschedule("forever");
    for (int i = 0; i < 60; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(runs, 2);
}

TEST_F(SchedulerTest, MemberSchedulesAndPerFrameUpdatesPauseWithTheirNode) {
    auto* counter = scene->addChild(std::make_unique<Counter>());
    counter->schedule(&Counter::tick, 0.f);
    counter->scheduleUpdate();
    for (int i = 0; i < 10; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(counter->ticks, 10);
    EXPECT_EQ(counter->updates, 10);
    counter->pause();
    for (int i = 0; i < 10; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(counter->ticks, 10);
    counter->resume();
    counter->unschedule(&Counter::tick);
    Director::getInstance()->step(kFrame);
    EXPECT_EQ(counter->ticks, 10);
    // 11 is ten before the pause and one after resume, so updates paused as well; unscheduling
    // tick leaves them going.
    EXPECT_EQ(counter->updates, 11);
}

TEST_F(SchedulerTest, CallbackMayRescheduleItsOwnKey) {
    int runs = 0;
    std::function<void(float)> again = [&](float) {
        // The key is taken again while its own shot is running, so finishing that shot must not
        // clear the new one.
        if (++runs < 3) scene->scheduleOnce(again, 0.1f, "again");
    };
    scene->scheduleOnce(again, 0.1f, "again");
    for (int i = 0; i < 60; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(runs, 3);
}

TEST_F(SchedulerTest, ADestroyedNodeGetsNoCallback) {
    Node* child = scene->addChild(Node::create());
    bool fired = false;
    child->scheduleOnce([&fired](float) { fired = true; }, 0.1f, "late");
    child->removeFromParent();
    for (int i = 0; i < 30; ++i) Director::getInstance()->step(kFrame);
    EXPECT_FALSE(fired);
}

TEST_F(SchedulerTest, WorkStartedByACallbackWaitsForTheNextFrameWhereverItsNodeIs) {
    Node* child = scene->addChild(Node::create());
    int childFrames = 0;
    int sceneFrames = 0;
    scene->scheduleOnce(
        [&](float) {
            child->schedule([&childFrames](float) { ++childFrames; }, 0.f, "child");
            scene->schedule([&sceneFrames](float) { ++sceneFrames; }, 0.f, "own");
        },
        0.f, "start");
    for (int i = 0; i < 3; ++i) Director::getInstance()->step(kFrame);
    // The start shot runs in frame 1, so both count frames 2 and 3. Work that joined the current
    // frame would give 3.
    EXPECT_EQ(childFrames, 2);
    EXPECT_EQ(sceneFrames, 2);
}

// The frame step skips subtrees with nothing to step and walks a node's way up only after some node left its
// parent: moving busy nodes around, idling them and removing them mid-frame must still step exactly the nodes
// that hang in the scene.
TEST_F(SchedulerTest, BusyNodesStepWhereverTheyMoveAndIdleOnesAreSkipped) {
    // Built apart, then hung in: the grandchild's schedule counts from the moment its branch joins the scene.
    auto branch = Node::create();
    Node* leaf = branch->addChild(Node::create())->addChild(Node::create());
    int leafRuns = 0;
    leaf->schedule([&leafRuns](float) { ++leafRuns; }, 0.f, "leaf");
    Node* left = scene->addChild(std::move(branch));
    Node* right = scene->addChild(Node::create());
    EXPECT_TRUE(scene->hasStepsBelow());
    EXPECT_FALSE(right->hasStepsBelow());
    Director::getInstance()->step(kFrame);
    EXPECT_EQ(leafRuns, 1);

    // Moved under another parent: it steps there, and the branch it left has nothing more to step.
    Node* leafParent = leaf->getParent();
    right->addChild(leafParent->detachChild(leaf));
    EXPECT_FALSE(left->hasStepsBelow());
    EXPECT_TRUE(right->hasStepsBelow());
    Director::getInstance()->step(kFrame);
    EXPECT_EQ(leafRuns, 2);

    // An action that ends takes its node's and its parents' flags with it.
    Node* actor = left->addChild(Node::create());
    actor->runAction(DelayTime::create(2 * kFrame));
    EXPECT_TRUE(left->hasStepsBelow());
    for (int i = 0; i < 4; ++i) Director::getInstance()->step(kFrame);
    EXPECT_FALSE(left->hasStepsBelow());
    EXPECT_EQ(leafRuns, 6);

    // Mid-frame, a call-back earlier in the walk removes a later branch and starts an update further on: the
    // removed branch does not step in that frame, the update runs in it.
    Counter* late = scene->addChild(std::make_unique<Counter>());
    left->scheduleOnce(
        [&](float) {
            right->removeFromParent();
            late->scheduleUpdate();
        },
        0.f, "cut");
    Director::getInstance()->step(kFrame);
    EXPECT_EQ(leafRuns, 6);
    EXPECT_EQ(late->updates, 1);
    for (int i = 0; i < 3; ++i) Director::getInstance()->step(kFrame);
    EXPECT_EQ(leafRuns, 6);
    EXPECT_EQ(late->updates, 4);
}
