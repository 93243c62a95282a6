#include <gtest/gtest.h>

#include <vector>

#include "FrameLoop.h"

using desktop::FrameLoop;

namespace {

constexpr double kStep = 1.0 / 60.0;

// Drives the loop on a fake wall clock: each draw costs `drawCost(n)` seconds of wall time (n counts the draws),
// sleeping advances the clock exactly, and the run ends once the wall clock passes `until`.
struct FakeRun {
    double wall = 100.0;
    std::vector<int> stepsPerDraw;
    long long steps = 0;

    template <typename Cost>
    FrameLoop run(double until, Cost drawCost) {
        FrameLoop loop([this] { return wall; }, kStep, 6);
        int sinceDraw = 0;
        FrameLoop::Hooks hooks;
        hooks.beforeSteps = [&] { return wall < until; };
        hooks.step = [&] {
            ++steps;
            ++sinceDraw;
            return true;
        };
        hooks.draw = [&] {
            stepsPerDraw.push_back(sinceDraw);
            sinceDraw = 0;
            wall += drawCost(static_cast<int>(stepsPerDraw.size()));
        };
        hooks.sleep = [&](double s) { wall += s; };
        loop.run(hooks);
        return loop;
    }
};

}  // namespace

// Draws that take no time: one step a draw, and ten seconds of wall time are ten seconds of game.
TEST(FrameLoopTest, FastFramesStepOncePerDraw) {
    FakeRun r;
    const FrameLoop loop = r.run(110.0, [](int) { return 0.0; });
    EXPECT_NEAR(static_cast<double>(r.steps) * kStep, 10.0, 2 * kStep);
    for (int n : r.stepsPerDraw) EXPECT_EQ(n, 1);
    EXPECT_EQ(loop.dropped(), 0.0);
}

// A draw slower than a step (50 ms, 20 per second): the game catches up with several steps per draw and still
// keeps the wall clock's pace.
TEST(FrameLoopTest, SlowFramesCatchUpWithSeveralSteps) {
    FakeRun r;
    const FrameLoop loop = r.run(110.0, [](int) { return 0.05; });
    EXPECT_NEAR(static_cast<double>(r.steps) * kStep, 10.0, 4 * kStep);
    EXPECT_NEAR(static_cast<double>(loop.draws()), 10.0 / 0.05, 2.0);
    // Three steps a draw on average (50 ms of 1/60 s steps); a draw's share varies by one with the rounding.
    for (std::size_t i = 1; i < r.stepsPerDraw.size(); ++i) {
        EXPECT_GE(r.stepsPerDraw[i], 2);
        EXPECT_LE(r.stepsPerDraw[i], 4);
    }
    EXPECT_EQ(loop.dropped(), 0.0);
}

// A five-second stall runs only the capped six steps afterwards; the rest is dropped, not replayed, and the
// loop goes back to one step a draw.
TEST(FrameLoopTest, AStallIsCappedAndDropped) {
    FakeRun r;
    const FrameLoop loop = r.run(110.0, [](int n) { return n == 60 ? 5.0 : 0.0; });
    ASSERT_GT(r.stepsPerDraw.size(), 62u);
    EXPECT_EQ(r.stepsPerDraw[60], 6);
    EXPECT_EQ(r.stepsPerDraw[61], 1);
    EXPECT_NEAR(loop.dropped(), 5.0 - 6 * kStep, 2 * kStep);
    EXPECT_NEAR(static_cast<double>(r.steps) * kStep, 10.0 - loop.dropped(), 2 * kStep);
}

// The loop ends as soon as a step says so, without drawing that loop.
TEST(FrameLoopTest, AStepCanEndTheLoop) {
    double wall = 0;
    int steps = 0, draws = 0;
    FrameLoop loop([&] { return wall; }, kStep, 6);
    FrameLoop::Hooks hooks;
    hooks.step = [&] { return ++steps < 3; };
    hooks.draw = [&] { ++draws; };
    hooks.sleep = [&](double s) { wall += s; };
    loop.run(hooks);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(draws, 2);
}
