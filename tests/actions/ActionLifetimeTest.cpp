/*
 * Checks how actions behave when they are cut short, copied or given bad input. Most tests step a
 * lone node by hand at 60 frames a second, so 0.1 s is 6 frames and outcomes can be stated as
 * frame numbers; the test that removes a node from its parent goes through the Director and a
 * scene. The fixture collects the engine's log lines during a test, which lets the bad-input tests
 * check both the message and the frame on which the action ended.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/host/Log.h"
#include "engine/ui/ProgressTimer.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

using testing_support::kFrame;

void stepFrames(Node& n, int count) {
    for (int i = 0; i < count; ++i) n.stepActions(kFrame);
}

// A node that reports its own destruction.
class Probe : public Node {
public:
    explicit Probe(bool& destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { m_destroyed = true; }

private:
    // The destructor writes through this reference, so the flag must outlive the node.
    bool& m_destroyed;
};

class ActionLifetime : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures the fixture, so it has to be replaced before the fixture is destroyed,
        // which TearDown does.
        setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        setLogSink([](const std::string& line) { std::cerr << line << '\n'; });
        Director::reset();
    }
    // Matches any part of a line, and looks through everything gathered since the test began or
    // since `logLines` was last cleared.
    [[nodiscard]] bool logged(const std::string& text) const {
        for (const auto& line : logLines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> logLines;
    std::unique_ptr<Node> node = Node::create();
};

TEST_F(ActionLifetime, CallFuncThatStopsItsNodesActionsEndsEverythingAtOnce) {
    int after = 0;
    node->runAction(MoveBy::create(1.0, {60, 0}));
    // The delay of 0.05 s is over on frame 3. The move covers 1 unit a frame and was added first,
    // so it has made its third step by the time the call stops everything, which gives x = 3.
    node->runAction(Sequence::create(DelayTime::create(0.05), CallFunc::create([this] { node->stopAllActions(); }),
                                     CallFunc::create([&] { ++after; })));
    stepFrames(*node, 3);
    const Vec2 stoppedAt = node->getPosition();
    EXPECT_NEAR(stoppedAt.x, 3.f, 1e-3);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // Thirty more frames would reveal a stopped action that still moves the node or a sequence
    // that goes on to its last call.
    stepFrames(*node, 30);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(node->getPosition(), stoppedAt);
}

TEST_F(ActionLifetime, StopFromDeepInsideNestedGroupsReachesEveryLevel) {
    int calls = 0, after = 0;
    // The stop is called three levels down, inside a sequence, a repeat and a spawn, while all of
    // them are in the middle of a step. They must notice it on the way back up without running
    // further parts.
    node->runAction(Spawn::create(RepeatForever::create(Sequence::create(DelayTime::create(0.1), CallFunc::create([&] {
                                                                             if (++calls == 2) node->stopAllActions();
                                                                         }),
                                                                         CallFunc::create([&] { ++after; }))),
                                  Repeat::create(MoveBy::create(0.5, {10, 0}), 4)));
    stepFrames(*node, 120);
    EXPECT_EQ(calls, 2);
    // The first round, on frame 6, runs through to its last call. The second, on frame 12, is cut
    // off by the stop just before it, so the count stays at 1.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // The move is the spawn's second part: the stop on frame 12 comes before its step on that frame.
    EXPECT_NEAR(node->getPositionX(), 10.f * 11 / 30, 1e-3);
}

TEST_F(ActionLifetime, CallFuncMayStopAllAndStartANewAction) {
    int after = 0;
    node->runAction(Sequence::create(CallFunc::create([&] {
                                         // This stops the very sequence that is making the call,
                                         // then adds an action while the node is still stepping
                                         // its list. The old sequence must not go on to its next
                                         // part, and the new move must survive the stop.
                                         node->stopAllActions();
                                         node->runAction(MoveBy::create(0.1, {10, 0}));
                                     }),
                                     CallFunc::create([&] { ++after; })));
    stepFrames(*node, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(node->getPositionX(), 0.f);  // the new action starts on the next frame
    // The move of 0.1 s needs 6 frames, counted from the one after it was added.
    stepFrames(*node, 6);
    EXPECT_EQ(node->getPositionX(), 10.f);
    EXPECT_EQ(after, 0);
}

TEST_F(ActionLifetime, RemovingItsNodeEndsTheSequenceAndTheNodeDiesAfterTheFrame) {
    struct Case {
        const char* name;
        // Gets the node because the call-back variant must capture it, while RemoveSelf finds the
        // node through its own target.
        std::function<std::unique_ptr<Action>(Node*)> remover;
    };
    const Case cases[] = {
        {"call-back", [](Node* n) { return CallFunc::create([n] { n->removeFromParent(); }); }},
        {"remove-self", [](Node*) { return RemoveSelf::create(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* director = Director::getInstance();
        auto scene = Scene::create();
        bool destroyed = false;
        int after = 0;
        // The scene owns the probe, so this pointer is good only until the removal; the test does
        // not use it afterwards.
        Node* probe = scene->addChild(std::make_unique<Probe>(destroyed));
        probe->runAction(Sequence::create(DelayTime::create(0.1), c.remover(probe), CallFunc::create([&] { ++after; }),
                                          MoveBy::create(1.0, {5, 5})));
        // Kept because ownership moves to the director on the next line, while the test still
        // counts the scene's children.
        Scene* running = scene.get();
        director->runWithScene(std::move(scene));
        // Five frames are one short of the 0.1 s delay, so the node must still be there; the sixth
        // removes it. By the time that step returns the node is destroyed as well, although its
        // own sequence asked for the removal.
        for (int i = 0; i < 5; ++i) director->step(kFrame);
        EXPECT_EQ(running->getChildrenCount(), 1u);
        director->step(kFrame);
        EXPECT_EQ(running->getChildrenCount(), 0u);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(after, 0);
        // Further frames would touch a dead node if anything still held on to its actions.
        for (int i = 0; i < 10; ++i) director->step(kFrame);
        // Drops the scene and the director's state, so the next case starts afresh.
        Director::reset();
    }
}

TEST_F(ActionLifetime, StoppingMidWayLeavesTheNodeWhereItIs) {
    // The returned pointer serves as the handle for stopAction; the node owns the action.
    Action* move = node->runAction(MoveTo::create(1.0, {60, 0}));
    stepFrames(*node, 10);
    node->stopAction(move);
    stepFrames(*node, 60);
    // 60 units in 60 frames is 1 a frame, so ten frames leave the node at 10: stopping neither
    // jumps to the end nor goes back to the start.
    EXPECT_NEAR(node->getPositionX(), 10.f, 1e-3);
}

TEST_F(ActionLifetime, CloneIsAFreshCopyOfTheSameKind) {
    // Holds different action kinds through their common base, so clone is called the way code that
    // knows just an Action would call it. A new action kind needs a line here to be covered.
    std::vector<std::unique_ptr<Action>> originals;
    originals.push_back(MoveTo::create(0.3, {1, 2}));
    originals.push_back(MoveBy::create(0.3, {1, 2}));
    originals.push_back(JumpTo::create(0.3, {1, 2}, 5, 2));
    originals.push_back(JumpBy::create(0.3, {1, 2}, 5, 2));
    originals.push_back(ScaleTo::create(0.3, 2.f, 3.f));
    originals.push_back(ScaleBy::create(0.3, 2.f));
    originals.push_back(RotateTo::create(0.3, 90));
    originals.push_back(RotateBy::create(0.3, 90));
    originals.push_back(FadeIn::create(0.3));
    originals.push_back(FadeOut::create(0.3));
    originals.push_back(FadeTo::create(0.3, 7));
    originals.push_back(TintTo::create(0.3, 1, 2, 3));
    originals.push_back(DelayTime::create(0.3));
    originals.push_back(Show::create());
    originals.push_back(Hide::create());
    originals.push_back(ToggleVisibility::create());
    originals.push_back(RemoveSelf::create());
    originals.push_back(CallFunc::create([] {}));
    originals.push_back(Sequence::create(DelayTime::create(0.1), DelayTime::create(0.2)));
    originals.push_back(Spawn::create(DelayTime::create(0.1), DelayTime::create(0.3)));
    originals.push_back(Repeat::create(DelayTime::create(0.1), 3));
    originals.push_back(RepeatForever::create(DelayTime::create(0.1)));
    originals.push_back(EaseBackIn::create(DelayTime::create(0.3)));
    originals.push_back(EaseBackOut::create(DelayTime::create(0.3)));
    originals.push_back(EaseBackInOut::create(DelayTime::create(0.3)));
    originals.push_back(EaseSineIn::create(DelayTime::create(0.3)));
    originals.push_back(EaseSineOut::create(DelayTime::create(0.3)));
    originals.push_back(EaseSineInOut::create(DelayTime::create(0.3)));
    originals.push_back(EaseIn::create(DelayTime::create(0.3), 2));
    originals.push_back(EaseOut::create(DelayTime::create(0.3), 2));
    originals.push_back(EaseInOut::create(DelayTime::create(0.3), 2));
    originals.push_back(Animate::create(Animation({"a.png", "b.png", "c.png"}, 0.1)));
    originals.push_back(ProgressFromTo::create(0.3, 0, 100));
    originals.push_back(ProgressTo::create(0.3, 100));
    for (const auto& original : originals) {
        const auto copy = original->clone();
        // typeid on a reference to a polymorphic object gives the type of the object itself, so a
        // clone that came back as a base class would be caught.
        const Action& originalAction = *original;
        SCOPED_TRACE(typeid(originalAction).name());
        // An assertion that ends the test, because the lines below dereference the copy.
        ASSERT_TRUE(copy);
        const Action& copyAction = *copy;
        EXPECT_EQ(typeid(copyAction), typeid(originalAction));
        EXPECT_EQ(copy->getDuration(), original->getDuration());
        EXPECT_FALSE(copy->isDone());
        // None of the originals has been started, and a clone must not be tied to a node either
        // until it is run.
        EXPECT_EQ(copy->getTarget(), nullptr);
    }
}

TEST_F(ActionLifetime, CloneOfARunningActionStartsFromTheBeginning) {
    int calls = 0;
    Action* running = node->runAction(
        Repeat::create(Sequence::create(MoveBy::create(0.1, {10, 0}), CallFunc::create([&] { ++calls; })), 2));
    // Each round takes 6 frames, so frame 9 is halfway through the second round, with one call
    // made. A clone that took over this progress would end too early.
    stepFrames(*node, 9);
    ASSERT_EQ(node->getNumberOfRunningActions(), 1u);  // `running` is still alive
    auto other = Node::create();
    other->runAction(running->clone());
    // Two rounds from the beginning need 12 frames: still running after 11, finished after one
    // more, at x = 20.
    stepFrames(*other, 11);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
    stepFrames(*other, 1);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(other->getPositionX(), 20.f);
    // Both copies of the call count into the same variable: one call from the original before it
    // was left alone, two from the clone.
    EXPECT_EQ(calls, 1 + 2);
}

TEST_F(ActionLifetime, BadInputLeavesALogLineAndNeverCrashes) {
    struct Case {
        const char* name;
        // Builds the action inside the loop, after the log has been cleared, so that messages
        // written during creation count for their own case.
        std::function<std::unique_ptr<Action>()> make;
        const char* logText;
        int lastFrame;  // -1: still running after 10 s
        // Cases that leave this out run on a plain node; the animation cases that need an image
        // holder supply a sprite.
        std::function<std::unique_ptr<Node>()> target = [] { return Node::create(); };
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bad input must not disturb the timing of the good parts. A null part drops out of its group,
    // so the sequence still takes two delays of 0.1 s, 12 frames, and the spawn takes one, 6
    // frames. An action with nothing left to do ends on frame 1, except for the endless repeat,
    // which goes on running.
    const Case cases[] = {
        {"negative duration",
         [] {
             return MoveTo::create(-1, {4, 4});
         },
         "invalid duration", 1},
        {"non-numeric duration", [nan] { return DelayTime::create(nan); }, "invalid duration", 1},
        {"null part",
         [] { return Sequence::create(DelayTime::create(0.1), std::unique_ptr<Action>(), DelayTime::create(0.1)); },
         "null action", 12},
        {"null spawn part", [] { return Spawn::create(std::unique_ptr<Action>(), DelayTime::create(0.1)); },
         "null action", 6},
        {"empty function", [] { return CallFunc::create(nullptr); }, "empty function", 1},
        {"repeat of nothing", [] { return Repeat::create(nullptr, 3); }, "null action", 1},
        {"repeat forever of nothing", [] { return RepeatForever::create(nullptr); }, "null action", -1},
        {"ease of nothing", [] { return EaseBackIn::create(nullptr); }, "null action", 1},
        {"ease of an endless action",
         [] { return EaseSineInOut::create(Sequence::create(RepeatForever::create(DelayTime::create(0.1)))); },
         "cannot be eased", -1},
        {"negative ease rate", [] { return EaseIn::create(DelayTime::create(0.1), -2); }, "rate", 6},
        {"negative jumps",
         [] {
             return JumpBy::create(0.1, {1, 1}, 5, -2);
         },
         "negative jump count", 6},
        {"animate on a plain node",
         [] {
             // Two images at 0.1 s each still take 12 frames, even though a plain node has no
             // image to change.
             return Animate::create(Animation({"a.png", "b.png"}, 0.1));
         },
         "needs a sprite", 12},
        {"animate without frames", [] { return Animate::create(Animation({}, 0.1)); }, "without frames", 1,
         [] { return Sprite::create(); }},
        {"animate with zero delay", [] { return Animate::create(Animation({"a.png"}, 0.0)); }, "taken as 0.1", 6,
         [] { return Sprite::create(); }},
        {"animate with zero loops", [] { return Animate::create(Animation({"a.png"}, 0.1, 0)); }, "0 loops", 6,
         [] { return Sprite::create(); }},
        {"progress on a plain node", [] { return ProgressFromTo::create(0.5, 0, 100); }, "needs a ProgressTimer", 30},
        {"remove-self without a parent", [] { return RemoveSelf::create(); }, "without a parent", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a message from an earlier case could satisfy the check for a later one.
        logLines.clear();
        auto target = c.target();
        target->runAction(c.make());
        int frame = 0;
        // The bound of 600 frames, 10 s, ends the loop for the cases that are meant to run on.
        while (target->getNumberOfRunningActions() > 0 && frame < 600) {
            ++frame;
            target->stepActions(kFrame);
        }
        EXPECT_EQ(target->getNumberOfRunningActions() > 0 ? -1 : frame, c.lastFrame);
        EXPECT_TRUE(logged(c.logText));
    }
}

TEST_F(ActionLifetime, ActionsSteppedWithoutANodeEndAtOnce) {
    auto move = MoveTo::create(1.0, {5, 5});
    // step takes the time by reference and changes it, so it needs a variable and not the
    // constant.
    double dt = kFrame;
    EXPECT_TRUE(move->step(dt));
    EXPECT_TRUE(logged("without being started"));

    auto show = Show::create();
    EXPECT_TRUE(show->step(dt));
    EXPECT_TRUE(logged("Show has no node"));

    int calls = 0;
    auto seq = Sequence::create(CallFunc::create([&] { ++calls; }), MoveBy::create(0.2, {1, 1}));
    EXPECT_TRUE(seq->step(dt));
    // An unstarted sequence has to give up before it runs any part, so even its leading call stays
    // silent.
    EXPECT_EQ(calls, 0);
}

}  // namespace
