/*
 * Supplies the affine arithmetic behind node transforms, and segment clipping against a rectangle.
 * A transform sends (x, y) to (a*x + c*y + tx, b*x + d*y + ty), and in a product the right-hand
 * factor is applied first. Applying one to a rectangle gives the upright box around the turned
 * shape.
 */
#include "engine/core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

Affine Affine::rotationClockwise(float degrees) {
    // The sign is flipped because the matrix form turns anticlockwise with y pointing up. 90
    // degrees sends (1, 0) to about (0, -1).
    const double rad = -static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    const auto c = static_cast<float>(std::cos(rad));
    const auto s = static_cast<float>(std::sin(rad));
    return {c, s, -s, c, 0.f, 0.f};
}

Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine Affine::inverse() const {
    const float det = a * d - b * c;
    if (det == 0.f) {
        // A node scaled to zero maps every point to one spot; no point can be mapped back into it.
        return {0.f, 0.f, 0.f, 0.f, -1e30f, -1e30f};
    }
    const float inv = 1.f / det;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

Rect Affine::apply(const Rect& r) const {
    const Vec2 p[4] = {apply(Vec2(r.getMinX(), r.getMinY())), apply(Vec2(r.getMaxX(), r.getMinY())),
                       apply(Vec2(r.getMinX(), r.getMaxY())), apply(Vec2(r.getMaxX(), r.getMaxY()))};
    // Rotation can make any corner the extreme one, so all four are compared. A 2 by 1 box at the
    // origin turned 90 degrees clockwise becomes x 0 to 1, y -2 to 0.
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::optional<SegmentSpan> clipSegment(const Vec2& a, const Vec2& b, const Rect& rect) {
    const double ax = a.x;
    const double ay = a.y;
    const double dx = static_cast<double>(b.x) - ax;
    const double dy = static_cast<double>(b.y) - ay;
    for (const double v : {ax, ay, dx, dy, double{rect.getMinX()}, double{rect.getMaxX()}, double{rect.getMinY()},
                           double{rect.getMaxY()}})
        if (!std::isfinite(v)) return std::nullopt;
    // Negative sizes are refused, but zero width or height still counts as a rectangle.
    if (rect.size.width < 0.f || rect.size.height < 0.f) return std::nullopt;
    // Liang-Barsky: each edge keeps the t with p * t <= q.
    SegmentSpan span;
    const auto keep = [&span](double p, double q) {
        // Zero p means the segment runs parallel to this edge, so it stays only if its start is on
        // the inner side.
        if (p == 0.0) return q >= 0.0;
        const double t = q / p;
        // Negative p is an entry and raises t0, positive p an exit and lowers t1. From (0, 0) to
        // (10, 0) with the box at x 2 to 6, t0 becomes 0.2 and t1 0.6.
        if (p < 0.0) {
            if (t > span.t1) return false;
            span.t0 = std::max(span.t0, t);
        } else {
            if (t < span.t0) return false;
            span.t1 = std::min(span.t1, t);
        }
        return true;
    };
    if (keep(-dx, ax - rect.getMinX()) && keep(dx, rect.getMaxX() - ax) && keep(-dy, ay - rect.getMinY()) &&
        keep(dy, rect.getMaxY() - ay))
        return span;
    return std::nullopt;
}

}  // namespace engine
