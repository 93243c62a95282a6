/*
 * Checks which part of its sprite a progress bar shows. A table compares the visible fraction for
 * combinations of midpoint, rate and percentage, and a drawing test follows that fraction into the
 * source, size and position of a quad. Percentages outside 0 to 100 are clamped, and an empty bar
 * adds no quad.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/render/DrawList.h"
#include "engine/ui/ProgressTimer.h"

using namespace engine;

namespace {

class ProgressTimerTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        writePng("bar.png", 200, 20);
    }
};

// Allows a small error, as float results such as 1 - 0.3 are not exact.
void expectRect(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.origin.x, want.origin.x, 1e-5f);
    EXPECT_NEAR(got.origin.y, want.origin.y, 1e-5f);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-5f);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-5f);
}

}  // namespace

// On each axis the visible share is 1 - rate + rate × percentage / 100, and the origin is midpoint
// × (1 - share). Midpoint 1, rate 1 and 30 percent give a share of 0.3 from 0.7; rate 0.5 at 0
// percent still shows 0.5.
TEST_F(ProgressTimerTest, VisibleFractionFollowsMidpointRateAndPercentage) {
    struct Case {
        Vec2 midpoint;
        Vec2 rate;
        float percentage;
        Rect visible;
    };
    // clang-format off
    const Case cases[] = {
        {{0.f, 0.5f}, {1.f, 0.f}, 30.f, {0.f, 0.f, 0.3f, 1.f}},        // grows left to right
        {{1.f, 0.5f}, {1.f, 0.f}, 30.f, {0.7f, 0.f, 0.3f, 1.f}},       // grows right to left
        {{0.5f, 0.f}, {0.f, 1.f}, 50.f, {0.f, 0.f, 1.f, 0.5f}},        // grows bottom to top
        {{0.5f, 1.f}, {0.f, 1.f}, 25.f, {0.f, 0.75f, 1.f, 0.25f}},     // grows top to bottom
        {{0.5f, 0.5f}, {1.f, 1.f}, 50.f, {0.25f, 0.25f, 0.5f, 0.5f}},  // from the middle outward
        {{0.f, 0.5f}, {0.5f, 0.f}, 0.f, {0.f, 0.f, 0.5f, 1.f}},        // half rate: never below half
        {{0.f, 0.5f}, {1.f, 0.f}, 0.f, {0.f, 0.f, 0.f, 1.f}},
        {{0.f, 0.5f}, {1.f, 0.f}, 100.f, {0.f, 0.f, 1.f, 1.f}},
    };
    // clang-format on
    auto timer = ProgressTimer::create(Sprite::create("bar.png"));
    EXPECT_EQ(timer->getContentSize(), Size(200, 20));
    for (const Case& c : cases) {
        // One timer serves all cases, so each sets all three values and inherits none.
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(c.percentage);
        SCOPED_TRACE(testing::Message() << "midpoint " << c.midpoint.x << "," << c.midpoint.y << " rate " << c.rate.x
                                        << "," << c.rate.y << " at " << c.percentage);
        expectRect(timer->visibleFraction(), c.visible);
    }
}

TEST_F(ProgressTimerTest, PercentageIsClamped) {
    auto timer = ProgressTimer::create(Sprite::create("bar.png"));
    timer->setPercentage(150.f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100.f);
    timer->setPercentage(-3.f);
    EXPECT_FLOAT_EQ(timer->getPercentage(), 0.f);
    EXPECT_EQ(timer->shownImage(), "bar.png");
    EXPECT_TRUE(timer->getChildren().empty());  // the sprite is drawn through the timer only
}

TEST_F(ProgressTimerTest, DrawsOnlyTheVisiblePart) {
    auto* timer = scene->addChild(ProgressTimer::create(Sprite::create("bar.png")));
    timer->setPosition(300, 300);  // bottom-left corner at (200, 290)
    timer->setMidpoint(Vec2(1.f, 0.5f));
    timer->setPercentage(25.f);
    DrawList list;
    timer->draw(list, timer->getNodeToWorldTransform(), 255);
    ASSERT_EQ(list.quads.size(), 1u);
    const Quad& q = list.quads[0];
    // 25 percent of 200 is 50, and midpoint 1 keeps the right end, so the source starts at 200 -
    // 50 = 150.
    EXPECT_EQ(q.source, Rect(150, 0, 50, 20));
    EXPECT_EQ(q.size, Size(50, 20));
    // The quad shifts by the 150 cut off at the left, from 200 to 350, so the visible part stays
    // in its place within the full bar.
    EXPECT_EQ(q.transform.apply(Vec2(0, 0)), Vec2(350, 290));

    timer->setPercentage(0.f);
    DrawList none;
    timer->draw(none, timer->getNodeToWorldTransform(), 255);
    EXPECT_TRUE(none.quads.empty());
}
