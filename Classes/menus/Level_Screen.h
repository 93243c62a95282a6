#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/input/EventListener.h"
#include "engine/ui/Button.h"
#include "kit/SceneExit.h"
#include "kit/SceneInput.h"

namespace engine {
class ParticleSystem;
class ScrollView;
class Sprite;
class Touch;
}  // namespace engine

/// The scene a level opens: its class name and its factory (null while that scene is not part of the game).
struct LevelScene {
    using Factory = std::unique_ptr<engine::Scene> (*)();
    int level;
    const char* sceneName;
    Factory factory;
};

/// The hub: a tall scrolling map with two fountains, ten level buttons with their finished badges and a home
/// button. A tap (not a drag) on a level opens its activity.
class Level_Screen : public engine::Layer {
public:
    /// The number of levels: the rows of the level table in Level_Screen.cpp (checked there).
    static constexpr int kLevels = 10;
    static constexpr float kMapHeight = 2272.f;
    static constexpr int kHomeTag = 999;

    static std::unique_ptr<engine::Scene> createScene();
    bool init();

    /// The scene opened for a level; null for a number outside 1 to 10.
    [[nodiscard]] static const LevelScene* sceneOfLevel(int level);

    /// Shows the badges of the finished levels and bursts the last chosen level's button, from the game state now:
    /// at creation, and again as a level screen made ahead of its request is asked for (a level may have been
    /// finished since it was made).
    void showProgress();

    void enableKeypad(float dt = 0.f);
    void set_touch_on(float dt = 0.f);
    void onClickButton(engine::Node* sender, engine::TouchEventType type);
    void Navigate(float dt = 0.f);

    [[nodiscard]] engine::ScrollView* scrollView() const { return m_scroll; }
    [[nodiscard]] engine::Sprite* levelButton(int level) const;
    [[nodiscard]] engine::Sprite* badge(int level) const;
    [[nodiscard]] engine::ParticleSystem* levelBurst(int level) const;
    [[nodiscard]] engine::Button* homeButton() const { return m_home; }
    [[nodiscard]] engine::EventListenerKeyboard* keyboardListener() const { return m_input.keyListener(); }
    [[nodiscard]] engine::EventListenerTouchAllAtOnce* touchListener() const { return m_input.touchListener(); }

private:
    void addListeners();
    void addScrollView();
    void addBackgrounds();
    void addFountains();
    void addLevels();
    void addHomeButton();

    void onTouchBegan(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    void onBackKey();
    void pick(int level);
    /// Replaces the running scene once; later requests from this screen are dropped.
    void leaveTo(LevelScene::Factory factory, SceneExit::Way way);

    float m_visibleWidth = 0.f;
    float m_visibleHeight = 0.f;
    engine::ScrollView* m_scroll = nullptr;
    std::vector<engine::Sprite*> m_levelButtons;
    std::array<engine::Vec2, kLevels> m_levelPositions{};
    std::array<engine::Sprite*, kLevels> m_badges{};
    std::array<engine::ParticleSystem*, kLevels> m_bursts{};
    std::array<engine::ParticleSystem*, kLevels> m_glows{};
    std::array<engine::Sprite*, 2> m_fountains{};
    engine::Sprite* m_background1 = nullptr;
    engine::Sprite* m_background2 = nullptr;
    engine::Button* m_home = nullptr;
    engine::Vec2 m_touchStart;
    SceneInput m_input{*this};
    SceneExit m_exit;
};
