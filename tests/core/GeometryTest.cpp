/*
 * Checks clipSegment, which gives the part of a segment from a to b inside a rectangle as a span
 * of t, where t = 0 is a and t = 1 is b, or no value when nothing is inside. A table holds most of
 * the cases and one loop runs them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

using namespace engine;

namespace {

struct ClipCase {
    const char* name;
    Vec2 a, b;
    std::optional<SegmentSpan> expected;
};

TEST(GeometryTest, ClipSegmentKeepsThePartInsideTheRectangle) {
    const Rect box(0.f, 0.f, 100.f, 50.f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Crossing from x = -100 to 200 covers 300 units: the box is entered after 100 and left after
    // 200, hence 1/3 and 2/3. Edges count as inside. Past the corner, y is still 60 at x = 100 and
    // x is already 110 at y = 50, so the segment misses although its bounding box overlaps the
    // rectangle.
    const std::vector<ClipCase> table = {
        {"inside", Vec2(10.f, 10.f), Vec2(90.f, 40.f), SegmentSpan{0.0, 1.0}},
        {"leaves through the right edge", Vec2(50.f, 25.f), Vec2(150.f, 25.f), SegmentSpan{0.0, 0.5}},
        {"crosses from left to right", Vec2(-100.f, 25.f), Vec2(200.f, 25.f), SegmentSpan{1.0 / 3.0, 2.0 / 3.0}},
        {"enters through a corner", Vec2(-10.f, -10.f), Vec2(10.f, 10.f), SegmentSpan{0.5, 1.0}},
        {"runs along the top edge", Vec2(-50.f, 50.f), Vec2(50.f, 50.f), SegmentSpan{0.5, 1.0}},
        {"one point inside", Vec2(5.f, 5.f), Vec2(5.f, 5.f), SegmentSpan{0.0, 1.0}},
        {"misses beside", Vec2(-10.f, 60.f), Vec2(200.f, 60.f), std::nullopt},
        {"misses past a corner", Vec2(90.f, 70.f), Vec2(120.f, 40.f), std::nullopt},
        {"one point outside", Vec2(-1.f, 5.f), Vec2(-1.f, 5.f), std::nullopt},
        {"towards 1e30", Vec2(50.f, 25.f), Vec2(1e30f, 1e30f), SegmentSpan{0.0, 25.0 / 1e30}},
        {"from 1e30 back in", Vec2(1e30f, 1e30f), Vec2(50.f, 25.f), SegmentSpan{1.0 - 25.0 / 1e30, 1.0}},
        {"NaN end", Vec2(50.f, 25.f), Vec2(nan, 25.f), std::nullopt},
        {"infinite end", Vec2(50.f, 25.f), Vec2(inf, 25.f), std::nullopt},
    };
    for (const ClipCase& c : table) {
        SCOPED_TRACE(c.name);
        const std::optional<SegmentSpan> span = clipSegment(c.a, c.b, box);
        ASSERT_EQ(span.has_value(), c.expected.has_value());
        if (!span) continue;
        EXPECT_NEAR(span->t0, c.expected->t0, 1e-12);
        EXPECT_NEAR(span->t1, c.expected->t1, 1e-12);
    }
    // A rectangle of negative width holds nothing, even for a segment starting at its origin.
    EXPECT_FALSE(clipSegment(Vec2(0.f, 0.f), Vec2(1.f, 1.f), Rect(0.f, 0.f, -1.f, 5.f)).has_value());
}

}  // namespace
