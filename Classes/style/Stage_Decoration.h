#pragma once

#include <array>
#include <memory>

#include "engine/core/Scene.h"
#include "kit/StoryScene.h"
#include "kit/StripChooser.h"

namespace engine {
class ParticleSystem;
class Sprite;
}  // namespace engine

/// The stage decoration (level 9): five categories of pieces dress the wedding stage, one full-frame layer per
/// category. A category button raises its strip; a piece changes its layer at once with a sparkle at two points
/// of the stage. Nothing is kept: every visit starts from the bare stage.
class Stage_Decoration : public StoryScene {
public:
    static constexpr int kCategories = 5;

    Stage_Decoration();
    ~Stage_Decoration() override;
    static std::unique_ptr<engine::Scene> createScene();

    void item_move();

    [[nodiscard]] engine::Sprite* stageLayer(int category) const {
        return m_layers[static_cast<std::size_t>(category)];
    }
    [[nodiscard]] engine::Sprite* categoryButton(int category) const {
        return m_buttons[static_cast<std::size_t>(category)];
    }
    [[nodiscard]] engine::Sprite* categoryPanel() const { return m_categoryPanel; }
    [[nodiscard]] StripChooser& chooser() const { return *m_chooser; }
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

protected:
    void createContent() override;
    [[nodiscard]] std::unique_ptr<engine::Scene> nextScene() const override;
    void onTouchBegan(const StoryTouch& touch) override;
    void onTouchEnded(const StoryTouch& touch) override;
    /// A touch the system took away chooses nothing.
    void onTouchCancelled(const StoryTouch& /*touch*/) override {}

private:
    void createStrips();

    std::array<engine::Sprite*, kCategories> m_layers{};
    std::array<engine::Sprite*, kCategories> m_buttons{};
    engine::Sprite* m_categoryPanel = nullptr;
    engine::ParticleSystem* m_sparkleA = nullptr;
    engine::ParticleSystem* m_sparkleB = nullptr;
    std::unique_ptr<StripChooser> m_chooser;
};
