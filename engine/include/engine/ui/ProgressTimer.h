#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"

namespace engine {

class Sprite;

/// A bar progress indicator: shows the part of its sprite's image given by the percentage, growing from the
/// midpoint in the direction of the change rate.
class ProgressTimer : public Node {
public:
    explicit ProgressTimer(std::unique_ptr<Sprite> sprite);
    static std::unique_ptr<ProgressTimer> create(std::unique_ptr<Sprite> sprite) {
        return std::make_unique<ProgressTimer>(std::move(sprite));
    }

    /// 0 to 100.
    void setPercentage(float p);
    [[nodiscard]] float getPercentage() const { return m_percentage; }
    /// Where the bar starts, in the image's unit square ((0, 0.5) with rate (1, 0): grows left to right).
    void setMidpoint(const Vec2& m) { m_midpoint = m; }
    [[nodiscard]] const Vec2& getMidpoint() const { return m_midpoint; }
    /// Which axes the bar grows along (1 grows, 0 stays full).
    void setBarChangeRate(const Vec2& r) { m_rate = r; }
    [[nodiscard]] const Vec2& getBarChangeRate() const { return m_rate; }
    [[nodiscard]] Sprite* getSprite() const { return m_sprite; }
    /// The shown part of the image, in the image's unit square.
    [[nodiscard]] Rect visibleFraction() const;

private:
    Sprite* m_sprite = nullptr;
    float m_percentage = 0.f;
    Vec2 m_midpoint{0.f, 0.5f};
    Vec2 m_rate{1.f, 0.f};
};

}  // namespace engine
