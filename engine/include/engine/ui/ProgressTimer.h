#pragma once

#include <memory>
#include <string>

#include "engine/actions/ProgressActions.h"
#include "engine/core/Node.h"
#include "engine/core/Sprite.h"

namespace engine {

/// A bar progress indicator: shows the part of its sprite's image given by the percentage, growing from the
/// midpoint in the direction of the change rate.
class ProgressTimer : public Node, public ProgressTarget {
public:
    /// Takes the sprite whose image the bar shows; the timer's content size is the sprite's. A null sprite
    /// gives an empty timer that draws nothing.
    explicit ProgressTimer(std::unique_ptr<Sprite> sprite);
    ~ProgressTimer() override;
    static std::unique_ptr<ProgressTimer> create(std::unique_ptr<Sprite> sprite) {
        return std::make_unique<ProgressTimer>(std::move(sprite));
    }

    /// 0 to 100.
    void setPercentage(float p) override;
    [[nodiscard]] float getPercentage() const override { return m_percentage; }
    /// Where the bar starts, in the image's unit square ((0, 0.5) with rate (1, 0): grows left to right).
    void setMidpoint(const Vec2& m) { m_midpoint = m; }
    [[nodiscard]] const Vec2& getMidpoint() const { return m_midpoint; }
    /// Which axes the bar grows along (1 grows, 0 stays full).
    void setBarChangeRate(const Vec2& r) { m_rate = r; }
    [[nodiscard]] const Vec2& getBarChangeRate() const { return m_rate; }
    [[nodiscard]] Sprite* getSprite() const { return m_sprite; }
    /// Replaces the sprite; the content size follows the new one.
    void setSprite(std::unique_ptr<Sprite> sprite);
    /// The shown part of the image, in the image's unit square (origin bottom-left).
    [[nodiscard]] Rect visibleFraction() const;

    [[nodiscard]] std::string shownImage() const override;
    /// Adds one quad showing the visible part of the sprite's image (nothing at 0 %).
    void draw(DrawList& list, const Affine& world, std::uint8_t opacity) const override;

private:
    // Held outside the tree so the walk does not draw the whole image as well.
    std::unique_ptr<Sprite> m_spriteOwner;
    Sprite* m_sprite = nullptr;
    float m_percentage = 0.f;
    Vec2 m_midpoint{0.f, 0.5f};
    Vec2 m_rate{1.f, 0.f};
};

}  // namespace engine
