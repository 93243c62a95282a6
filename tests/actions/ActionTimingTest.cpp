/*
 * Pins down the exact frame on which actions end and on which calls inside them fire. A step of
 * 1/60 s makes most durations a whole number of frames, for example 0.35 s is 21, so an error of a
 * single frame shows up. The fixture counts frames and its marks record a name with the current
 * count; the table test compares both the last frame and the recorded events. The remaining tests
 * cover unused step time, endless repeats and stepping through the Director.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

using testing_support::kFrame;

// Steps a node frame by frame and records named events with the frame they happened on.
class ActionTiming : public ::testing::Test {
public:
    void TearDown() override { Director::reset(); }

    std::function<void()> mark(const std::string& name) {
        // The name is copied because the callback runs after the argument is gone. The frame is
        // read when the callback fires, not when it is made.
        return [this, name] { events.emplace_back(name, frame); };
    }

    void stepFrames(Node& n, int count) {
        for (int i = 0; i < count; ++i) {
            // Counted before the step, so the first step is frame 1 and a callback fired during a
            // step sees that step's number.
            ++frame;
            n.stepActions(kFrame);
        }
    }

    // Frames until the node runs no action any more (-1 if that takes longer than `cap`).
    int framesUntilIdle(Node& n, int cap = 100000) {
        // Returns the fixture's running total and not the frames spent in this call; the two agree
        // when `frame` starts at 0, as it does in runCase. The cap is compared with the same
        // total.
        while (n.getNumberOfRunningActions() > 0) {
            if (frame >= cap) return -1;
            stepFrames(n, 1);
        }
        return frame;
    }

    int frame = 0;
    std::vector<std::pair<std::string, int>> events;
};

struct TimingCase {
    const char* name;
    // Receives the fixture so that an action can be built with marks that record into it.
    std::function<std::unique_ptr<Action>(ActionTiming&)> make;
    int lastFrame;
    // The expected marks in the order they fire, which also matters for marks on the same frame.
    std::vector<std::pair<std::string, int>> events;
};

class ActionTimingTable : public ActionTiming {
public:
    void runCase(const TimingCase& c) {
        SCOPED_TRACE(c.name);
        // The table's cases share one fixture, so the count and the events of the previous case
        // have to be cleared.
        frame = 0;
        events.clear();
        // A sprite and not a plain node, because Animate needs one and the other actions run on it
        // just as well.
        auto sprite = Sprite::create();
        sprite->runAction(c.make(*this));
        EXPECT_EQ(framesUntilIdle(*sprite), c.lastFrame);
        EXPECT_EQ(events, c.events);
    }
};

TEST_F(ActionTimingTable, ActionsEndOnTheFrameTheirTimeIsUp) {
    using Ev = std::vector<std::pair<std::string, int>>;
    const std::vector<TimingCase> cases = {
        {"0.35 s move ends on frame 21",
         [](ActionTiming&) {
             return MoveTo::create(0.35, {10, 0});
         },
         21,
         {}},
        {"zero-length move ends on the first frame",
         [](ActionTiming&) {
             return MoveTo::create(0, {10, 0});
         },
         1,
         {}},
        {"10 s delay ends on frame 600", [](ActionTiming&) { return DelayTime::create(10); }, 600, {}},
        {"call fires on the frame the move before it ends",
         [](ActionTiming& f) {
             return Sequence::create(MoveTo::create(0.35, {5, 5}), CallFunc::create(f.mark("call")));
         },
         21, Ev{{"call", 21}}},
        {"zero-length parts all run in one frame",
         [](ActionTiming& f) {
             // The second and third marks must not wait for a later step: a part without length
             // uses no time, so the sequence goes straight on through all seven parts.
             return Sequence::create(CallFunc::create(f.mark("a")), Show::create(), DelayTime::create(0),
                                     CallFunc::create(f.mark("b")), Hide::create(), MoveBy::create(0, {1, 1}),
                                     CallFunc::create(f.mark("c")));
         },
         1, Ev{{"a", 1}, {"b", 1}, {"c", 1}}},
        {"two 0.35 s moves in a row end on frame 42 without drift",
         [](ActionTiming& f) {
             // 0.7 s is 42 frames. A rounding error that cost one frame per part would already
             // move the first mark to 22.
             return Sequence::create(MoveTo::create(0.35, {5, 0}), CallFunc::create(f.mark("half")),
                                     MoveTo::create(0.35, {0, 0}));
         },
         42, Ev{{"half", 21}}},
        {"repeat restarts without a gap",
         [](ActionTiming& f) {
             return Repeat::create(Sequence::create(DelayTime::create(0.1), CallFunc::create(f.mark("tick"))), 3);
         },
         18, Ev{{"tick", 6}, {"tick", 12}, {"tick", 18}}},
        {"repeat of a leading call runs it at each restart",
         [](ActionTiming& f) {
             // The first delay of 0.25 s is over on frame 15, and the second round begins in that
             // same step, so its leading call is marked 15 and not 16.
             return Repeat::create(Sequence::create(CallFunc::create(f.mark("go")), DelayTime::create(0.25)), 2);
         },
         30, Ev{{"go", 1}, {"go", 15}}},
        {"repeat of a zero-length action runs all repetitions at once",
         [](ActionTiming& f) { return Repeat::create(CallFunc::create(f.mark("x")), 3); }, 1,
         Ev{{"x", 1}, {"x", 1}, {"x", 1}}},
        {"spawn ends with its longest part",
         [](ActionTiming& f) {
             // The inner sequence is done after 0.2 s, frame 12, but the fade keeps the group
             // going for 0.5 s. The part after the group then follows on frame 30 itself.
             return Sequence::create(
                 Spawn::create(Sequence::create(DelayTime::create(0.2), CallFunc::create(f.mark("short"))),
                               FadeOut::create(0.5), MoveBy::create(0.1, {3, 0})),
                 CallFunc::create(f.mark("after")));
         },
         30, Ev{{"short", 12}, {"after", 30}}},
        {"eased move keeps its duration",
         [](ActionTiming&) {
             // Easing bends the progress between start and end but leaves the length alone: still
             // 21 frames.
             return EaseBackInOut::create(MoveTo::create(0.35, {50, 0}));
         },
         21,
         {}},
        {"eased sequence reaches its middle when the curve does",
         [](ActionTiming& f) {
             // The sine in-out curve passes one half at half time. The middle of the 0.4 s
             // sequence therefore falls on frame 12, just as it would without easing.
             return EaseSineInOut::create(
                 Sequence::create(DelayTime::create(0.2), CallFunc::create(f.mark("mid")), DelayTime::create(0.2)));
         },
         24, Ev{{"mid", 12}}},
        {"jump ends on frame 21",
         [](ActionTiming&) {
             return JumpTo::create(0.35, {20, 0}, 30, 2);
         },
         21,
         {}},
        {"three 0.1 s frames end on frame 18",
         [](ActionTiming&) {
             // 0.1f is a touch more than 0.1, so three images last slightly over 0.3 s. The end is
             // still expected on frame 18 and not on 19.
             return Animate::create(Animation({"a.png", "b.png", "c.png"}, 0.1f));
         },
         18,
         {}},
    };
    for (const auto& c : cases) runCase(c);
}

TEST_F(ActionTiming, DelayThenShowBecomesVisibleOnTheFrameTheDelayEnds) {
    auto node = Node::create();
    node->setVisible(false);
    node->runAction(Sequence::create(DelayTime::create(0.5), Show::create()));
    // One frame short of the 30 that 0.5 s takes; Show then runs in the same step that ends the
    // delay.
    stepFrames(*node, 29);
    EXPECT_FALSE(node->isVisible());
    stepFrames(*node, 1);
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTiming, RepeatOfScaleByEndsAtThreeTenthsWithTheCompoundedScale) {
    auto node = Node::create();
    node->setScale(1.5f);
    // Each repetition doubles the scale it finds, so 1.5 becomes 3, then 6, then 12. Working from
    // the first scale every time would stop at 3.
    node->runAction(Repeat::create(ScaleBy::create(0.1, 2.f), 3));
    stepFrames(*node, 17);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_LT(node->getScale(), 12.f);
    stepFrames(*node, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(node->getScaleX(), 12.f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 12.f);
}

TEST_F(ActionTiming, StepHandsBackTheTimeItDidNotUse) {
    auto node = Node::create();
    auto move = MoveTo::create(0.3, {30, 0});
    // No node runs this action, so the test starts it by hand; step expects that to have happened.
    move->startWithTarget(node.get());
    double dt = 0.5;
    EXPECT_TRUE(move->step(dt));
    // The move needs 0.3 s of the 0.5 s it is given and leaves the other 0.2 s in `dt`. Sequences
    // rely on this remainder to start their next part without losing time.
    EXPECT_NEAR(dt, 0.2, 1e-12);
    EXPECT_EQ(node->getPosition(), Vec2(30, 0));

    // The rest of a step flows into the next part: 0.15 s is half of the second 0.1 s move.
    node->setPosition(0, 0);
    auto seq = Sequence::create(MoveTo::create(0.1, {10, 0}), MoveTo::create(0.1, {10, 20}));
    seq->startWithTarget(node.get());
    dt = 0.15;
    EXPECT_FALSE(seq->step(dt));
    EXPECT_EQ(dt, 0.0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.f);
    EXPECT_NEAR(node->getPositionY(), 10.f, 1e-4);
    // The second move has 0.05 s to go, so 0.03 s of this step is left over.
    dt = 0.08;
    EXPECT_TRUE(seq->step(dt));
    EXPECT_NEAR(dt, 0.03, 1e-12);
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));
    EXPECT_TRUE(seq->isDone());

    // A group hands back what its longest part did not use.
    auto spawn = Spawn::create(DelayTime::create(0.1), DelayTime::create(0.3));
    spawn->startWithTarget(node.get());
    dt = 0.5;
    EXPECT_TRUE(spawn->step(dt));
    EXPECT_NEAR(dt, 0.2, 1e-12);
}

TEST_F(ActionTiming, RepeatForeverRunsUntilStoppedAndStopsAtOnce) {
    auto node = Node::create();
    int calls = 0;
    node->runAction(
        RepeatForever::create(Sequence::create(RotateBy::create(0.5, 90), CallFunc::create([&] { ++calls; }))));
    stepFrames(*node, 6000);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // 6000 frames are 100 s, or 200 rounds of 0.5 s. A loss of one frame per round would already
    // leave the count below 200.
    EXPECT_EQ(calls, 200);
    EXPECT_NEAR(node->getRotation(), 200 * 90.f, 1e-2);

    // Ten frames into a round of 30, so the stop comes in the middle of a turn, well before the
    // next call is due.
    stepFrames(*node, 10);
    const float rotation = node->getRotation();
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    stepFrames(*node, 60);
    EXPECT_EQ(node->getRotation(), rotation);
    EXPECT_EQ(calls, 200);
}

TEST_F(ActionTiming, RepeatForeverOfAZeroLengthActionRunsOncePerFrame) {
    auto node = Node::create();
    int calls = 0;
    // A round that uses no time would repeat without end inside one step, so the repeat has to
    // leave off after one round and wait for the next frame.
    node->runAction(RepeatForever::create(Sequence::create(CallFunc::create([&] { ++calls; }), DelayTime::create(0))));
    stepFrames(*node, 10);
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTiming, ActionsRunThroughTheDirectorFrameStep) {
    auto* director = Director::getInstance();
    auto scene = Scene::create();
    Node* child = scene->addChild(Node::create());
    director->runWithScene(std::move(scene));
    int endedOn = 0;
    child->runAction(Sequence::create(MoveTo::create(0.35, {70, 0}), CallFunc::create([&] {
                                          // Reads the director's own frame number, which ties the
                                          // action's timing to the real frame loop. The variable
                                          // stays 0 if the call is missed.
                                          endedOn = static_cast<int>(director->getFrameCount());
                                      })));
    // Nine frames more than needed, so the position check also shows that nothing moves the child
    // after the end.
    for (int i = 0; i < 30; ++i) director->step(kFrame);
    EXPECT_EQ(endedOn, 21);
    EXPECT_EQ(child->getPosition(), Vec2(70, 0));
}

}  // namespace
