#pragma once

#include <array>
#include <memory>

#include "engine/core/Scene.h"
#include "kit/StoryScene.h"

/// The first story scene: five pieces of the wedding set are put in place by tapping their thumbnails, in any
/// order; the done button shows once all five stand over their outlines.
class Rizuv_Irezeva_One : public StoryScene {
public:
    static constexpr int kSlots = 5;

    Rizuv_Irezeva_One();
    static std::unique_ptr<engine::Scene> createScene();

    [[nodiscard]] engine::Sprite* outline(int k) const { return m_outlines[static_cast<std::size_t>(k - 1)]; }
    [[nodiscard]] engine::Sprite* piece(int k) const { return m_pieces[static_cast<std::size_t>(k - 1)]; }
    [[nodiscard]] engine::Sprite* thumbnail(int k) const { return m_thumbs[static_cast<std::size_t>(k - 1)]; }
    [[nodiscard]] int placedCount() const;
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

protected:
    void createContent() override;
    [[nodiscard]] std::unique_ptr<engine::Scene> nextScene() const override;
    void onTouchBegan(const StoryTouch& touch) override;

private:
    void place(int k);

    std::array<engine::Sprite*, kSlots> m_outlines{};
    std::array<engine::Sprite*, kSlots> m_pieces{};
    std::array<engine::Sprite*, kSlots> m_thumbs{};
};
