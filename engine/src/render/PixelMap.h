#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/render/DrawList.h"

namespace engine {

/// An affine map computed in double: pixel mappings of large frames lose too much in float once inverted. Both
/// backends place quads with it, so that their edges fall on the same pixels.
struct PixelMap {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static PixelMap of(const Affine& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
    PixelMap operator*(const PixelMap& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    [[nodiscard]] bool finite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
               std::isfinite(ty);
    }
    /// False (and `out` untouched) for a map that squashes the plane.
    [[nodiscard]] bool invert(PixelMap& out) const {
        const double det = a * d - b * c;
        if (std::fabs(det) < 1e-12) return false;
        const double inv = 1.0 / det;
        out = {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
        return true;
    }
    /// A textured quad's own space (y up, 0 to its size) to its source pixels (y down, inside the source
    /// rectangle, flips applied); false for a quad or source of no size.
    static bool quadToSource(const Quad& q, PixelMap& out) {
        const double kx = q.source.size.width / q.size.width;
        const double ky = q.source.size.height / q.size.height;
        if (!(kx > 0) || !(ky > 0)) return false;
        out = {q.flipX ? -kx : kx,
               0,
               0,
               q.flipY ? ky : -ky,
               q.flipX ? q.source.getMaxX() : q.source.getMinX(),
               q.flipY ? q.source.getMinY() : q.source.getMaxY()};
        return true;
    }
    void apply(double px, double py, double& ox, double& oy) const {
        ox = x(px, py);
        oy = y(px, py);
    }
    [[nodiscard]] double x(double px, double py) const { return a * px + c * py + tx; }
    [[nodiscard]] double y(double px, double py) const { return b * px + d * py + ty; }
};

/// A rectangle of whole pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
    [[nodiscard]] int width() const { return x1 - x0; }
    [[nodiscard]] int height() const { return y1 - y0; }
    void intersect(const PixelBox& o) {
        x0 = std::max(x0, o.x0);
        y0 = std::max(y0, o.y0);
        x1 = std::min(x1, o.x1);
        y1 = std::min(y1, o.y1);
    }
};

}  // namespace engine
