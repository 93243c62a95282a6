#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/input/EventListener.h"
#include "kit/DoneButton.h"
#include "kit/SceneExit.h"
#include "kit/SceneInput.h"
#include "kit/SceneKit.h"

namespace engine {
class Scene;
class Sprite;
class Touch;
}  // namespace engine

class GameHelper;
class SettingPanel;

/// What sets one story scene's frame apart from the others.
struct StoryValues {
    const char* background;
    float introLock;      ///< seconds after creation in which every touch is ignored
    bool effectsOnScene;  ///< the effects helper sits on the scene layer rather than in the game layer
};

/// One touch seen in the spaces a story scene works in.
struct StoryTouch {
    engine::Vec2 world;
    engine::Vec2 game;   ///< the game layer's space
    engine::Vec2 scene;  ///< the scene layer's space (where the done button is)
};

/// The frame of the five story scenes of the last level (and of the stage decoration): background, game layer with one
/// effects helper, settings panel, done button, back key and the touch lock. A scene derives from it, builds its own
/// sprites in `createContent` and answers the touch hooks; the done button leads to `nextScene`.
///
/// Leaving happens once (SceneExit). A done tap claims its way out only when its delayed replacement is due,
/// so a back key pressed while it waits wins over it and the next scene never opens.
class StoryScene : public engine::Layer, public ProgressReport, public SceneExit::Owner {
public:
    static constexpr float kDoneLock = 0.75f;
    static constexpr float kDoneDelay = 0.75f;
    static constexpr float kFade = 0.25f;

    bool init();

    void set_touch_on(float dt = 0.f);
    /// The touch lock: touches are ignored for `seconds`.
    void lockTouches(float seconds);
    void enableKeypad(float dt = 0.f);
    void rendum_Sound();
    /// Re-arms the cheer (rendum_Sound), 5 s after the last one.
    void sound_true(float dt = 0.f);

    /// The progress the scene shows, as name and value pairs (for dumps and tests).
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

    [[nodiscard]] engine::Sprite* background() const { return m_background; }
    [[nodiscard]] engine::Layer* gameLayer() const { return m_gameLayer; }
    [[nodiscard]] GameHelper* effects() const { return m_effects; }
    [[nodiscard]] engine::Sprite* doneButton() const { return m_done.sprite(); }
    [[nodiscard]] SettingPanel* settingsPanel() const { return m_settings; }
    [[nodiscard]] engine::EventListenerTouchAllAtOnce* touchListener() const { return m_input.touchListener(); }
    [[nodiscard]] engine::EventListenerKeyboard* keyListener() const { return m_input.keyListener(); }
    [[nodiscard]] bool leaving() const { return m_exit.leaving(); }
    [[nodiscard]] SceneExit& sceneExit() override { return m_exit; }

protected:
    explicit StoryScene(const StoryValues& values) : m_values(values), m_input(*this) {}

    /// The scene's own sprites, between the game layer and the settings panel.
    virtual void createContent() = 0;
    /// The scene the done button leads to.
    [[nodiscard]] virtual std::unique_ptr<engine::Scene> nextScene() const = 0;
    /// Runs at an accepted done tap, before the delayed replacement starts.
    virtual void onDoneTapped() {}

    /// The touch hooks, after the intro lock (and, for a touch that begins, the done button).
    virtual void onTouchBegan(const StoryTouch& /*touch*/) {}
    virtual void onTouchMoved(const StoryTouch& /*touch*/) {}
    virtual void onTouchEnded(const StoryTouch& /*touch*/) {}
    /// A touch the system took away; by default it ends as a release does (a held piece is put down).
    virtual void onTouchCancelled(const StoryTouch& touch) { onTouchEnded(touch); }
    /// Whether the followed touch holds a piece now: while it does, other fingers are ignored.
    [[nodiscard]] virtual bool holdsSomething() const { return false; }

    void showDoneButton();
    /// Moves a piece let go in the game layer back inside the area the scene shows (above the strip a banner
    /// squeezes free at the bottom) and out from under the settings gear, so that a finger can see and pick it.
    void keepReachable(engine::Node* loose) const;
    /// Cheer with probability one half (a uniform integer in 1..2 equal to 1).
    void maybeCheer();

private:
    void createListeners();
    void createFrameBottom();
    [[nodiscard]] bool introLocked() const;
    void touchBegan(const engine::Touch& touch);
    void touchMoved(const engine::Touch& touch);
    void touchEnded(const engine::Touch& touch);
    void touchCancelled(const engine::Touch& touch);
    void backKey();
    [[nodiscard]] StoryTouch spaces(const engine::Touch& touch) const;
    bool touchDoneButton(const engine::Vec2& scenePoint);
    void leaveTo(SceneExit::Way way, std::unique_ptr<engine::Scene> next);

    StoryValues m_values;
    engine::Sprite* m_background = nullptr;
    engine::Layer* m_gameLayer = nullptr;
    GameHelper* m_effects = nullptr;
    DoneButton m_done;
    SettingPanel* m_settings = nullptr;
    SceneInput m_input;
    std::uint8_t m_cheer = 0;
    bool m_doneTapped = false;
    SceneExit m_exit;
};
