#pragma once

#include <array>
#include <memory>

#include "engine/core/Scene.h"
#include "kit/StoryScene.h"

/// The third story scene: ten flowers come up one at a time and are dragged onto the turning outlines of a
/// flower arrangement; a flower snaps into the first free outline it overlaps, and the done button shows when
/// the tenth is placed.
class Rizuv_Irezeva_Three : public StoryScene {
public:
    static constexpr int kFlowers = 10;

    Rizuv_Irezeva_Three();
    static std::unique_ptr<engine::Scene> createScene();

    /// Calls up the next flower, or shows the done button after the tenth.
    void Create_Flowers();

    [[nodiscard]] engine::Sprite* flower(int k) const { return m_flowers[static_cast<std::size_t>(k - 1)]; }
    [[nodiscard]] engine::Sprite* outline(int slot) const { return m_outlines[static_cast<std::size_t>(slot - 1)]; }
    [[nodiscard]] engine::Sprite* catchArea(int slot) const { return m_catches[static_cast<std::size_t>(slot - 1)]; }
    [[nodiscard]] int flowerCounter() const { return m_counter; }
    [[nodiscard]] int draggedFlower() const { return m_dragged; }
    [[nodiscard]] int placedCount() const;
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

protected:
    void createContent() override;
    [[nodiscard]] std::unique_ptr<engine::Scene> nextScene() const override;
    void onTouchBegan(const StoryTouch& touch) override;
    void onTouchMoved(const StoryTouch& touch) override;
    void onTouchEnded(const StoryTouch& touch) override;
    [[nodiscard]] bool holdsSomething() const override { return m_dragged != 0; }

private:
    [[nodiscard]] engine::Vec2 heldAt(const engine::Vec2& game) const;
    void drop(engine::Sprite* held, int slot);

    engine::Sprite* m_basket = nullptr;
    engine::Sprite* m_leaves = nullptr;
    std::array<engine::Sprite*, kFlowers> m_outlines{};
    std::array<engine::Sprite*, kFlowers> m_catches{};
    std::array<engine::Sprite*, kFlowers> m_flowers{};
    int m_counter = 0;
    int m_dragged = 0;
};
