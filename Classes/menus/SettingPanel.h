#pragma once

#include <memory>

#include "engine/core/Layer.h"
#include "kit/SceneExit.h"

namespace engine {
class EventListenerKeyboard;
class Menu;
class MenuItemImage;
class Node;
}  // namespace engine

/// The pop-out menu in the top-left corner of the activity and story scenes: a gear that slides out a level
/// button and a sound switch, and a back key that leads to the loading screen. Scenes add it at z-order 100.
class SettingPanel : public engine::Layer {
public:
    static std::unique_ptr<SettingPanel> create();
    bool init();

    void settingAction(engine::Node* sender);
    void enablePanel(float dt = 0.f);
    void enableAll(float dt = 0.f);
    void navigationLevel(float dt = 0.f);

    [[nodiscard]] engine::MenuItemImage* gearButton() const { return m_gear; }
    [[nodiscard]] engine::MenuItemImage* levelButton() const { return m_level; }
    [[nodiscard]] engine::MenuItemImage* soundButton() const { return m_sound; }
    [[nodiscard]] int isOpen() const { return m_open; }
    [[nodiscard]] int slideMode() const { return m_slideMode; }
    [[nodiscard]] engine::EventListenerKeyboard* keyboardListener() const { return m_keys; }

private:
    void openPanel();
    void closePanel();
    void disablePanel();
    void restartEnablePanel(float delay);
    void showSoundState();
    static void pressWobble(engine::Node* node);
    /// The exit of the scene the panel sits in (its own while it sits in none).
    SceneExit& exit();

    engine::MenuItemImage* m_gear = nullptr;
    engine::MenuItemImage* m_level = nullptr;
    engine::MenuItemImage* m_sound = nullptr;
    engine::Menu* m_menu = nullptr;
    int m_open = 0;
    int m_slideMode = 0;
    engine::EventListenerKeyboard* m_keys = nullptr;
    SceneExit m_ownExit;
};
