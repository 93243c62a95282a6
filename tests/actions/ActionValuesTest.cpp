/*
 * Checks the values that actions write to a node, both on the way and at the end. Each test steps
 * a node to a frame where the value can be worked out by hand, often half time, and allows a small
 * tolerance there. End values are mostly compared exactly, because an action has to land on its
 * target without leftover rounding. The animation tests extend the fixture with a trace sink that
 * counts image loads, which shows work the sprite's state alone would not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

class ActionValues : public ::testing::Test {
protected:
    void TearDown() override {
        // AnimateTest's sink captures the fixture, so it is taken out here before the fixture is
        // destroyed.
        setTraceSink(nullptr);
        Director::reset();
    }
    std::unique_ptr<Node> node = Node::create();
};

TEST_F(ActionValues, MoveToFollowsTheLinearFractionAndLandsExactly) {
    node->setPosition(10, 20);
    node->runAction(MoveTo::create(0.5, {110.3f, -29.9f}));
    stepFrames(*node, 1);
    // 0.5 s is 30 frames, so one frame covers a thirtieth of the 100.3 units.
    EXPECT_NEAR(node->getPositionX(), 10 + 100.3f / 30, 1e-3);
    stepFrames(*node, 14);
    // Half time, frame 15: halfway from 10 to 110.3 is 60.15, and from 20 to -29.9 is -4.95.
    EXPECT_NEAR(node->getPositionX(), 60.15f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), -4.95f, 1e-3);
    stepFrames(*node, 15);
    // Compared exactly, so summing thirty rounded steps would not be good enough; the last step
    // has to set the target itself.
    EXPECT_EQ(node->getPosition(), Vec2(110.3f, -29.9f));
}

TEST_F(ActionValues, StartValuesAreReadWhenThePartStarts) {
    // Where the node is when the sequence starts; the move starts later, from where the call put it.
    node->setPosition(50, 0);
    auto move = MoveTo::create(0.2, {0, 0});
    node->runAction(Sequence::create(CallFunc::create([this] { node->setPosition(200, 0); }), std::move(move)));
    stepFrames(*node, 6);
    // Half of the way from 200 to 0. Had the move taken its start when the sequence began, at 50,
    // the node would be at 25 here.
    EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3);
}

TEST_F(ActionValues, FadesRoundToTheNearestStep) {
    node->runAction(FadeOut::create(0.5));
    stepFrames(*node, 15);
    // Half of 255 is 127.5, so the tolerance accepts rounding to either side.
    EXPECT_NEAR(node->getOpacity(), 128, 1);
    stepFrames(*node, 15);
    EXPECT_EQ(node->getOpacity(), 0);

    node->runAction(FadeIn::create(0.2));
    stepFrames(*node, 12);
    EXPECT_EQ(node->getOpacity(), 255);

    node->runAction(FadeTo::create(0.1, 100));
    stepFrames(*node, 6);
    EXPECT_EQ(node->getOpacity(), 100);
}

TEST_F(ActionValues, RotateToTakesTheShortWayAndEndsOnTheAngle) {
    struct Case {
        // The half-way value shows the direction of the turn, which the end value alone would not.
        float from, to, halfWay;
    };
    // From 200 to 10 the difference is -190, so the short way is +170 and half time gives 285. An
    // exact half turn goes upwards in both cases, so 0 to -180 also passes through 90.
    const Case cases[] = {
        {350, 10, 360}, {10, 350, 0}, {0, 180, 90}, {0, -180, 90}, {200, 10, 285}, {-30, 90, 30}, {720, 90, 765},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        auto n = Node::create();
        n->setRotation(c.from);
        n->runAction(RotateTo::create(1.0, c.to));
        stepFrames(*n, 30);
        EXPECT_NEAR(n->getRotation(), c.halfWay, 1e-3);
        stepFrames(*n, 30);
        // The node ends on the number it was given and not on an equal angle: 350 to 10 passes 360
        // but finishes as 10, not 370.
        EXPECT_EQ(n->getRotation(), c.to);
    }
}

TEST_F(ActionValues, RotateByAndScaleToReachTheirEnds) {
    node->setScale(1.f);
    node->runAction(Spawn::create(RotateBy::create(0.5, 720), ScaleTo::create(0.5, 2.f, 3.f)));
    stepFrames(*node, 15);
    // RotateBy does not look for a short way, so two full turns stay two full turns and half time
    // gives one.
    EXPECT_NEAR(node->getRotation(), 360.f, 1e-3);
    EXPECT_NEAR(node->getScaleX(), 1.5f, 1e-5);
    EXPECT_NEAR(node->getScaleY(), 2.f, 1e-5);
    stepFrames(*node, 15);
    EXPECT_EQ(node->getRotation(), 720.f);
    EXPECT_EQ(node->getScaleX(), 2.f);
    EXPECT_EQ(node->getScaleY(), 3.f);
}

TEST_F(ActionValues, JumpToPeaksMidHopAndLandsExactly) {
    node->setPosition(10, 5);
    node->runAction(JumpTo::create(1.0, {110, 5}, 50, 1));
    stepFrames(*node, 30);
    EXPECT_NEAR(node->getPositionX(), 60.f, 1e-3);
    // With a single hop the peak is at half time, 50 above the straight line between start and
    // end, which is level at 5 here.
    EXPECT_NEAR(node->getPositionY(), 55.f, 1e-3);
    stepFrames(*node, 30);
    EXPECT_EQ(node->getPosition(), Vec2(110, 5));

    auto two = Node::create();
    two->runAction(JumpTo::create(1.0, {100.7f, 33.3f}, 40, 2));
    stepFrames(*two, 15);
    // With two hops the first peak comes at a quarter of the time: a quarter of the rise of 33.3
    // plus the full height of 40.
    EXPECT_NEAR(two->getPositionY(), 33.3f / 4 + 40.f, 1e-3);
    stepFrames(*two, 15);
    // Between the hops the node touches the straight line, so just half of the rise remains.
    EXPECT_NEAR(two->getPositionY(), 33.3f / 2, 1e-3);
    stepFrames(*two, 30);
    EXPECT_EQ(two->getPosition(), Vec2(100.7f, 33.3f));
}

TEST_F(ActionValues, SimultaneousRelativeMovesAddUp) {
    node->runAction(Spawn::create(MoveBy::create(1.0, {100, 0}), JumpBy::create(1.0, {0, 20}, 40, 1)));
    stepFrames(*node, 30);
    // Both actions change the position in the same frame, so each has to add its own change. If
    // the jump wrote a position worked out from its start alone, the move's 50 units would be
    // lost.
    EXPECT_NEAR(node->getPositionX(), 50.f, 1e-3);
    // The jump is halfway up its rise of 20 and at its peak of 40, together 50.
    EXPECT_NEAR(node->getPositionY(), 50.f, 1e-3);
    stepFrames(*node, 30);
    EXPECT_NEAR(node->getPositionX(), 100.f, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 20.f, 1e-3);
}

TEST_F(ActionValues, RepetitionsRestartFromTheStateTheyFind) {
    node->runAction(Repeat::create(MoveBy::create(0.1, {10, 0}), 3));
    stepFrames(*node, 18);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30.f);

    auto back = Node::create();
    // Each round must begin from where the previous one left the node: out to 10 and back to 0,
    // twice, with 6 frames per move.
    back->runAction(Repeat::create(Sequence::create(MoveTo::create(0.1, {10, 0}), MoveTo::create(0.1, {0, 0})), 2));
    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        stepFrames(*back, 6);
        xs.push_back(back->getPositionX());
    }
    EXPECT_EQ(xs, (std::vector<float>{10, 0, 10, 0}));
}

TEST_F(ActionValues, BackEasingsOvershootAndEndExactly) {
    struct Case {
        const char* name;
        std::unique_ptr<ActionInterval> (*make)();
        // Whether the curve is expected to run below the start or beyond the target on the way.
        bool belowStart, aboveEnd;
    };
    const Case cases[] = {
        {"back in",
         [] {
             return std::unique_ptr<ActionInterval>(EaseBackIn::create(MoveTo::create(1.0, {100, 0})));
         },
         true, false},
        {"back out",
         [] {
             return std::unique_ptr<ActionInterval>(EaseBackOut::create(MoveTo::create(1.0, {100, 0})));
         },
         false, true},
        {"back in-out",
         [] {
             return std::unique_ptr<ActionInterval>(EaseBackInOut::create(MoveTo::create(1.0, {100, 0})));
         },
         true, true},
        {"sine in-out",
         [] {
             return std::unique_ptr<ActionInterval>(EaseSineInOut::create(MoveTo::create(1.0, {100, 0})));
         },
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = Node::create();
        n->runAction(c.make());
        float lowest = 0, highest = 0;
        // Stops one frame before the end, since the last frame is checked for an exact landing. A
        // margin of 1 unit in 100 keeps rounding from counting as overshoot.
        for (int i = 0; i < 59; ++i) {
            stepFrames(*n, 1);
            lowest = std::min(lowest, n->getPositionX());
            highest = std::max(highest, n->getPositionX());
        }
        EXPECT_EQ(lowest < -1.f, c.belowStart);
        EXPECT_EQ(highest > 101.f, c.aboveEnd);
        stepFrames(*n, 1);
        EXPECT_EQ(n->getPositionX(), 100.f);
    }

    // The standard back-in curve at half time: 0.25 * (2.70158 * 0.5 - 1.70158).
    auto n = Node::create();
    n->runAction(EaseBackIn::create(MoveTo::create(1.0, {100, 0})));
    stepFrames(*n, 30);
    // The curve gives 0.25 * (1.35079 - 1.70158) = -0.0876975, which over 100 units is a position
    // behind the start.
    EXPECT_NEAR(n->getPositionX(), -8.76975f, 1e-3);
}

TEST_F(ActionValues, TintToBlendsTheColour) {
    node->setColor({255, 0, 100});
    node->runAction(TintTo::create(0.5, 55, 200, 100));
    stepFrames(*node, 15);
    // Each channel is blended by itself: 255 to 55 is at 155 halfway, 0 to 200 is at 100, and 100
    // to 100 stays put.
    EXPECT_EQ(node->getColor(), (Color3B{155, 100, 100}));
    stepFrames(*node, 15);
    EXPECT_EQ(node->getColor(), (Color3B{55, 200, 100}));
}

class AnimateTest : public ActionValues {
protected:
    void SetUp() override {
        // Counts attempts to load an image: none of the names used here has a file behind it, so
        // an attempt leaves such a line in the trace.
        setTraceSink([this](const std::string& line) {
            if (line.find("asset-missing") != std::string::npos) ++loads;
        });
    }
    int loads = 0;
};

TEST_F(AnimateTest, SwapsImagesAtTheFrameDelaysAndOnlyWhenTheFrameChanges) {
    auto sprite = Sprite::create("idle.png");
    // Leaves out the load of the sprite's first image, so the count covers the animation alone.
    loads = 0;
    sprite->runAction(Animate::create(Animation({"f1.png", "f2.png", "f3.png"}, 0.1, 2)));
    std::vector<std::string> seen;
    for (int i = 0; i < 36; ++i) {
        stepFrames(*sprite, 1);
        // Taken after the step, so seen[i] is the image shown on frame i + 1.
        seen.push_back(sprite->getTextureFile());
    }
    EXPECT_EQ(seen[0], "f1.png");
    EXPECT_EQ(seen[4], "f1.png");
    EXPECT_EQ(seen[5], "f2.png");   // frame 6: 0.1 s
    EXPECT_EQ(seen[11], "f3.png");  // frame 12: 0.2 s
    EXPECT_EQ(seen[17], "f1.png");  // second loop
    EXPECT_EQ(seen[35], "f3.png");  // keeps the last frame
    // Three images in two loops make six changes over 36 frames; setting the image again on every
    // frame would give 36.
    EXPECT_EQ(loads, 6);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getContentSize(), Size());
}

TEST_F(AnimateTest, CanRestoreTheOriginalImageAtTheEnd) {
    auto sprite = Sprite::create("idle.png");
    Animation animation;
    animation.addFrame("f1.png");
    animation.addFrame("f2.png");
    animation.setDelayPerUnit(0.25);
    animation.setRestoreOriginalFrame(true);
    sprite->runAction(Animate::create(animation));
    // Two images of 0.25 s take 30 frames. The second one shows up to frame 29, and the step that
    // ends the animation already puts the first image back.
    stepFrames(*sprite, 29);
    EXPECT_EQ(sprite->getTextureFile(), "f2.png");
    stepFrames(*sprite, 1);
    EXPECT_EQ(sprite->getTextureFile(), "idle.png");
}

TEST_F(ActionValues, ProgressFromToMovesThePercentage) {
    auto timer = ProgressTimer::create(Sprite::create("bar.png"));
    timer->setPercentage(90);
    timer->runAction(ProgressFromTo::create(1.0, 20, 80));
    stepFrames(*timer, 1);
    // Starts from the given 20 and not from the 90 set before: one frame adds a sixtieth of the 60
    // points.
    EXPECT_NEAR(timer->getPercentage(), 21.f, 1e-3);
    stepFrames(*timer, 29);
    EXPECT_NEAR(timer->getPercentage(), 50.f, 1e-3);
    stepFrames(*timer, 30);
    EXPECT_EQ(timer->getPercentage(), 80.f);
    EXPECT_EQ(timer->getNumberOfRunningActions(), 0u);

    timer->runAction(ProgressTo::create(0.5, 30));
    stepFrames(*timer, 15);
    // ProgressTo has no start of its own and begins at the 80 it finds, so half time on the way to
    // 30 gives 55.
    EXPECT_NEAR(timer->getPercentage(), 55.f, 1e-3);
}

}  // namespace
