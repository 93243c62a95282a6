#pragma once

#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/input/EventListener.h"
#include "kit/SceneExit.h"
#include "kit/SceneInput.h"

namespace engine {
class Sprite;
class ParticleSystem;
class Touch;
}  // namespace engine

class GameHelper;

/// The title screen: background with blinking children, title, play button, sound switch, rate and privacy
/// buttons and a more-games icon that opens a popup of eight games. Starts the background music.
class Main_Screen : public engine::Layer {
public:
    /// Tag of the more-games popup layer while it is open.
    static constexpr int kPopupTag = 6470;

    static std::unique_ptr<engine::Scene> createScene();
    bool init();

    void enableKeypad(float dt = 0.f);
    void set_touch_on(float dt = 0.f);
    void set_touch_off(float seconds);
    void Change_Icon(float dt = 0.f);
    void Entery_Efftes(float dt = 0.f);
    void Create_Popup();

    [[nodiscard]] int iconNumber() const { return m_iconNumber; }
    [[nodiscard]] engine::Layer* popup() const;
    [[nodiscard]] engine::EventListenerKeyboard* keyboardListener() const { return m_input.keyListener(); }
    [[nodiscard]] engine::EventListenerTouchAllAtOnce* touchListener() const { return m_input.touchListener(); }

private:
    void addListeners();
    void addBackground();
    void addBlinks();
    void addGameLayer();
    void addTitle();
    void addPlayButton();
    void addSoundButton();
    void addMoreIcon();
    void addPrivacyAndRate();

    void onTouchBegan(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    void onBackKey();
    /// True when the touch went to the open popup (which then takes every touch).
    bool touchPopup(const engine::Vec2& world);
    void toggleSound();
    void play();
    void replayTitle();

    engine::Sprite* m_background = nullptr;
    engine::Sprite* m_boyBlink = nullptr;
    engine::Sprite* m_girlBlink = nullptr;
    engine::Sprite* m_title = nullptr;
    engine::Sprite* m_playButton = nullptr;
    engine::Sprite* m_soundButton = nullptr;
    engine::Sprite* m_moreIcon = nullptr;
    engine::ParticleSystem* m_iconSparkle = nullptr;
    engine::Sprite* m_privacyButton = nullptr;
    engine::Sprite* m_rateButton = nullptr;
    engine::Layer* m_gameLayer = nullptr;
    GameHelper* m_helper = nullptr;
    SceneInput m_input{*this};
    SceneExit m_exit;
    int m_iconNumber = 0;
};
