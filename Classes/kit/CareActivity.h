#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "engine/input/EventListener.h"

namespace engine {
class Event;
class Node;
class ParticleSystem;
class RenderTexture;
class Sprite;
class Touch;
}  // namespace engine

class GameHelper;
class SettingPanel;

/// One touch seen in the three spaces a care activity works in.
struct ActivityTouch {
    engine::Vec2 world;
    engine::Vec2 strip;  ///< the tool strip's space
    engine::Vec2 game;   ///< the game layer's space (where tools move)
    engine::Vec2 scene;  ///< the activity layer's space (where the done button is)
};

/// The frame shared by the care activities: the character in the game layer, a paged strip of tool icons,
/// tools dragged over the character with a tip probe, a touch lock, the done button, the clock for a resting
/// item and a reveal canvas that shows a mask wherever a brush erases it.
///
/// A scene derives from it, builds its content between the frame's creation steps and answers the hooks:
/// `layer_opacity` for each page, `pickPiece`/`onToolPicked` at touch began, `onToolMoved` and
/// `onToolReleased`, and `onClockFollowUp` after the clock's common part.
class CareActivity : public engine::Layer {
public:
    /// Far point that keeps tools, the probe and the brush out of sight.
    static constexpr engine::Vec2 kParkPosition{100000.f, 100000.f};
    static constexpr int kClockTag = 6470;

    void set_touch_on(float dt = 0.f);
    void set_touch_off(float delay);
    void enableKeypad(float dt = 0.f);
    void next_View(float dt = 0.f);
    void rendum_Sound();
    void sound_true(float dt = 0.f);
    void Sound_True(float dt = 0.f);
    virtual void layer_opacity() = 0;
    void Check_View(float dt = 0.f);
    void Create_Clock();
    void resetTexture();

    /// A fresh far point (9000 + r mod 1000 on each axis) for items between uses.
    [[nodiscard]] static engine::Vec2 scatterPosition();

    /// The progress the scene shows, as name and value pairs (for dumps and tests).
    [[nodiscard]] virtual std::vector<std::pair<std::string, int>> progressFields() const;

    [[nodiscard]] engine::Sprite* background() const { return m_background; }
    [[nodiscard]] engine::Layer* gameLayer() const { return m_gameLayer; }
    [[nodiscard]] engine::Layer* toolStrip() const { return m_toolStrip; }
    [[nodiscard]] engine::Layer* page(int index) const;
    [[nodiscard]] engine::Sprite* panelIcon(int tool) const;
    [[nodiscard]] engine::Sprite* inHandTool(int tool) const;
    [[nodiscard]] engine::Sprite* tipProbe() const { return m_tipProbe; }
    [[nodiscard]] engine::Sprite* doneButton() const { return m_doneButton; }
    [[nodiscard]] engine::ParticleSystem* completionEmitter() const { return m_completion; }
    [[nodiscard]] SettingPanel* settingsPanel() const { return m_settings; }
    [[nodiscard]] engine::Layer* clockGroup() const { return m_clockGroup; }
    [[nodiscard]] engine::RenderTexture* revealCanvas() const { return m_canvas; }
    [[nodiscard]] engine::EventListenerTouchAllAtOnce* touchListener() const { return m_touchListener; }
    [[nodiscard]] engine::EventListenerKeyboard* keyListener() const { return m_keyListener; }
    [[nodiscard]] int selectedTool() const { return m_selectedTool; }
    [[nodiscard]] int pageIndex() const { return m_pageIndex; }
    [[nodiscard]] int progressCounter() const { return m_progress; }
    [[nodiscard]] bool stepDone(int step) const;
    [[nodiscard]] unsigned loopingEffectId() const { return m_loopId; }
    [[nodiscard]] bool cheerArmed() const { return m_cheer != 0; }
    [[nodiscard]] bool toolSoundPlaying() const { return m_toolSound != 0; }

protected:
    /// `level` is the entry of `Is_Level_Complated` the activity sets; `steps` the number of step flags.
    CareActivity(int level, int steps);

    // --- creation steps, in the frame's order -------------------------------------------------------------
    /// Base init, the keyed `enableKeypad`, the key listener (off) and the touch listener (on).
    void createListeners();
    void createBackground(const std::string& file);
    void createGameLayer();
    GameHelper* createHelper(engine::Node* parent, int z);
    /// The off-screen canvas as large as the game layer's content, at local z 2, captured at once.
    void createRevealCanvas(std::vector<engine::Node*> captureList);
    /// The brush whose image, colour and scale every eraser dab copies.
    void createBrush(const std::string& file, float scale);
    void createToolStrip(int pages);
    /// Panel icon `tool` on its page, at a design point of the page.
    engine::Sprite* addPanelIcon(int tool, int pageIndex, const std::string& file, const engine::Vec2& at);
    /// The in-hand sprite of `tool`, parked, global z 100.
    engine::Sprite* addInHandTool(int tool, const std::string& file);
    engine::Sprite* createTipProbe(const std::string& file, float scale, int z);
    void createCompletionEmitter();
    void createSettingsPanel();
    void createDoneButton();
    void createClockGroup();
    void startIntroLock(float seconds);
    void addBottomStrip();

    // --- hooks ------------------------------------------------------------------------------------------
    /// Separately picked pieces, tried before the tool icons; true when the touch picked one.
    virtual bool pickPiece(const ActivityTouch& /*touch*/) { return false; }
    /// Tool `tool` was picked (the frame has played the tap sound, set the selected tool, cleared the
    /// tool-sound flag and moved the tool and probe to the touch).
    virtual void onToolPicked(int tool, const ActivityTouch& touch) = 0;
    virtual void onToolMoved(const ActivityTouch& touch) = 0;
    virtual void onToolReleased(const ActivityTouch& touch) = 0;
    /// Every lifted finger, tool or not, before a held tool is released.
    virtual void onTouchLifted(const ActivityTouch& /*touch*/) {}
    /// The scene's own part of `Create_Clock`, after the common part.
    virtual void onClockFollowUp() {}
    /// The file the completion check plays when the done button shows.
    [[nodiscard]] virtual std::string completionSound() const { return "Sparkle_8.mp3"; }
    /// Offset of the in-hand tool and of the tip probe from the touch at pick-up.
    [[nodiscard]] virtual engine::Vec2 toolOffset(int /*tool*/) const { return {}; }
    [[nodiscard]] virtual engine::Vec2 probeOffset(int /*tool*/) const { return {}; }

    // --- shared pieces of the tool play -------------------------------------------------------------------
    /// Moves the held tool's sprite and the tip probe to the park position.
    void parkTool(int tool);
    /// Sets an icon's opacity (255 pickable, 254 shown but not pickable, 150 dimmed).
    void setIconState(int tool, std::uint8_t opacity);
    /// Cheer with probability one half (a uniform integer in 1..2 equal to 1).
    void maybeCheer();
    /// Slides the tool strip to the next page.
    void advancePage();
    /// Starts `file` as the tool's rubbing sound unless one is already running; re-armed after `rearm` s.
    /// With `stopAll` every effect stops first, otherwise the looping effect id; `keepId` stores the new id.
    void startRubbingSound(const std::string& file, float rearm, bool stopAll, bool keepId);
    void stopLoopingEffect();
    /// Erases the reveal canvas along the stroke from `from` to `to` (game-layer points), one dab per unit
    /// of travel, with the tip probe following the dabs. Returns whether anything was drawn (travel above 2).
    bool eraserStroke(const engine::Vec2& from, const engine::Vec2& to, const engine::Vec2& brushOffset);
    /// Clears the reveal canvas to transparent: the whole mask below shows.
    void clearRevealCanvas();
    /// A design point converted by the design scale.
    [[nodiscard]] static engine::Vec2 design(float x, float y);
    [[nodiscard]] static engine::Vec2 design(const engine::Vec2& p) { return design(p.x, p.y); }
    /// Whether the tip probe's box meets the node's box (both in the game layer).
    [[nodiscard]] bool probeMeets(const engine::Node* node) const;
    [[nodiscard]] bool probeMeets(const engine::Rect& rect) const;
    [[nodiscard]] bool allStepsDone() const;

    engine::Sprite* m_background = nullptr;
    engine::Layer* m_gameLayer = nullptr;
    engine::EventListenerTouchAllAtOnce* m_touchListener = nullptr;
    engine::EventListenerKeyboard* m_keyListener = nullptr;
    GameHelper* m_burst = nullptr;
    engine::Layer* m_toolStrip = nullptr;
    std::vector<engine::Layer*> m_pages;
    std::vector<engine::Sprite*> m_panelIcons;  // index = tool number, 0 unused
    std::vector<engine::Sprite*> m_inHandTools;  // index = tool number, 0 unused
    engine::Sprite* m_tipProbe = nullptr;
    std::vector<std::uint8_t> m_steps;  // index = step number, 0 unused
    int m_selectedTool = 0;
    int m_pageIndex = 0;
    int m_progress = 0;
    std::uint8_t m_toolSound = 0;
    std::uint8_t m_cheer = 0;
    unsigned m_loopId = 0;
    engine::Sprite* m_doneButton = nullptr;
    engine::ParticleSystem* m_completion = nullptr;
    SettingPanel* m_settings = nullptr;
    engine::Layer* m_clockGroup = nullptr;
    engine::Sprite* m_clockCover = nullptr;
    engine::Sprite* m_clockFace = nullptr;
    engine::Sprite* m_hourHand = nullptr;
    engine::Sprite* m_minuteHand = nullptr;
    engine::RenderTexture* m_canvas = nullptr;
    engine::Sprite* m_brush = nullptr;
    std::vector<engine::Node*> m_captureList;

private:
    void onTouchesBegan(const std::vector<engine::Touch*>& touches);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches);
    void onKeyReleased(engine::KeyCode key);
    /// The intro lock and the first touch's three spaces; false when the touch is to be ignored.
    bool enter(const std::vector<engine::Touch*>& touches, ActivityTouch& out) const;
    [[nodiscard]] bool clockShowing() const;
    bool touchDoneButton(const ActivityTouch& touch);
    void pickTool(const ActivityTouch& touch);

    int m_level;
};
