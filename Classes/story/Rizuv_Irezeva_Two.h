#pragma once

#include <array>
#include <memory>

#include "engine/core/Scene.h"
#include "kit/StoryScene.h"

/// The second story scene: with the set in place, the player tries the central figure's five looks by tapping
/// thumbnails; the first look shows the done button and any look can be tried again.
class Rizuv_Irezeva_Two : public StoryScene {
public:
    static constexpr int kLooks = 5;

    Rizuv_Irezeva_Two();
    static std::unique_ptr<engine::Scene> createScene();

    [[nodiscard]] engine::Sprite* figure() const { return m_figure; }
    [[nodiscard]] engine::Sprite* thumbnail(int k) const { return m_thumbs[static_cast<std::size_t>(k - 1)]; }
    [[nodiscard]] int look() const { return m_look; }
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

protected:
    void createContent() override;
    [[nodiscard]] std::unique_ptr<engine::Scene> nextScene() const override;
    void onTouchBegan(const StoryTouch& touch) override;

private:
    void wear(int k);

    engine::Sprite* m_figure = nullptr;
    std::array<engine::Sprite*, kLooks> m_thumbs{};
    int m_look = 0;
};
