#pragma once

#include <cstdint>
#include <optional>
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
    engine::Vec2 began;  ///< where this touch began, in world space
};

/// How a panel icon looks while its tool is held.
enum class HeldIcon {
    Hidden,   ///< the icon hides
    Pressed,  ///< the icon shows its second image (its file name with "_1" before the extension)
    Stays,    ///< the icon stays as it is
};

/// Which sound a finished or released tool stops.
enum class ToolSound {
    None,
    Looping,  ///< the looping effect id (shower water, a long tool sound)
    All,      ///< every effect
};

/// The end of a tool's step (the frame's standard order, see `completeTool`).
struct ToolCompletion {
    std::optional<engine::Vec2> burstAt;  ///< game-layer point of the sparkle burst, if the tool bursts
    int next = 0;                         ///< the tool whose icon lights next (0: none)
    ToolSound sound = ToolSound::Looping;
    engine::Node* emitter = nullptr;  ///< a moving emitter sent to a scatter position
    bool lastOfPage = false;          ///< the strip then slides to the next page
};

/// The frame shared by the care activities: the character in the game layer, a paged strip of tool icons,
/// tools dragged over the character with a tip probe, a touch lock, the done button, the clock for a resting
/// item and a reveal canvas that shows a mask wherever a brush erases it.
///
/// A scene derives from it, builds its content between the frame's creation steps and answers the hooks:
/// `layer_opacity` for each page, `pickPiece`/`onToolPicked` at touch began, `onToolMoved`, `onTouchLifted`
/// and `onToolReleased`, `cheer` and `onClockFollowUp`. Its per-tool code calls the frame's steps below; the
/// frame's state is its own.
class CareActivity : public engine::Layer, public ProgressReport, public SceneExit::Owner {
public:
    /// Far point that keeps tools, the probe and the brush out of sight.
    static constexpr engine::Vec2 kParkPosition = ::kParkPosition;
    static constexpr int kClockTag = 6470;

    // --- the game's names for the shared operations ---------------------------------------------------------
    void set_touch_on(float dt = 0.f);
    void set_touch_off(float delay);
    void enableKeypad(float dt = 0.f);
    void next_View(float dt = 0.f);
    void rendum_Sound();
    /// Re-arms the cheer (rendum_Sound), 5 s after the last one.
    void sound_true(float dt = 0.f);
    /// Re-arms the tool's rubbing sound (startRubbingSound), once its own interval has passed.
    void Sound_True(float dt = 0.f);
    virtual void layer_opacity() = 0;
    void Check_View(float dt = 0.f);
    void Create_Clock();
    /// Redraws the reveal canvas from its capture list as the game layer now shows it, unsqueezed by any banner.
    void resetTexture();

    /// How the activity leaves (once); its settings panel leaves through it too.
    [[nodiscard]] SceneExit& sceneExit() override { return m_exit; }

    // --- steps ----------------------------------------------------------------------------------------------
    /// The touch lock: touches off, on again after `seconds` (a pending unlock replaced).
    void lockTouches(float seconds);
    void markStepDone(int step);
    /// Shows the done button, bursts the completion emitter and marks the level done; once only.
    void completeActivity();
    /// The standard end of a tool's step: its flag, the completion check, its sound stopped, tool and probe
    /// parked, the moving emitter scattered, the burst, its icon back, a cheer with probability one half, its
    /// icon dimmed and the next lit, no tool held, progress 0 and, after a page's last tool, the page advance.
    void completeTool(int tool, const ToolCompletion& completion);
    /// Slides the tool strip to the next page after `delay` (the new page is prepared as the slide starts)
    /// under a touch lock of `lock`.
    void advancePage(float delay = 0.35f, float lock = 0.7f);
    void selectTool(int tool) { m_selectedTool = tool; }
    /// Progress of the held tool's step.
    int addProgress(int amount = 1) { return m_progress += amount; }
    void resetProgress() { m_progress = 0; }
    /// Sets an icon's opacity (255 pickable, 254 shown but not pickable, 150 dimmed).
    void setIconState(int tool, std::uint8_t opacity);
    /// Dims the finished tool's icon and lights the next one's (none for 0).
    void lightNext(int finished, int next);
    /// The icon of a tool that is put down looks as before the pick.
    void restoreIcon(int tool);
    /// Moves the tool's sprite and the tip probe to the park position.
    void parkTool(int tool);
    static void park(engine::Node* node);
    /// Sends a node to a fresh scatter position.
    static void scatter(engine::Node* node);
    /// A fresh far point (9000 + r mod 1000 on each axis) for items between uses.
    [[nodiscard]] static engine::Vec2 scatterPosition();

    // --- sounds -----------------------------------------------------------------------------------------------
    /// Plays a tool's long or looped sound and keeps its id as the looping effect id; a looped one stops at the
    /// latest when the scene leaves.
    unsigned startToolSound(const std::string& file, bool loop);
    void stopLoopingEffect();
    void stopToolSound(ToolSound which);
    /// Starts `file` as the tool's rubbing sound unless one is already running; re-armed after `rearm` s.
    /// With `stopAll` every effect stops first, otherwise the looping effect id; `keepId` stores the new id.
    void startRubbingSound(const std::string& file, float rearm, bool stopAll, bool keepId);
    /// A cheer with probability one half (a uniform integer in 1..2 equal to 1).
    void maybeCheer();

    // --- the tip probe and the reveal canvas ----------------------------------------------------------------
    /// Whether the tip probe's box meets the node's box (both in the game layer).
    [[nodiscard]] bool probeMeets(const engine::Node* node) const;
    [[nodiscard]] bool probeMeets(const engine::Rect& rect) const;
    /// Both stroke points to a game-layer point (a brush is picked).
    void startStroke(const engine::Vec2& at);
    /// Whether a stroke to `to` would draw (its travel is above 2 units).
    [[nodiscard]] bool strokeWouldDraw(const engine::Vec2& to) const;
    /// Erases the reveal canvas from the last stroke point to `to` (plus the brush offset) when that draws;
    /// `to` becomes the last stroke point either way. Returns whether anything was drawn.
    bool strokeTo(const engine::Vec2& to, const engine::Vec2& brushOffset);
    /// Both stroke points to the park position.
    void endStroke();
    /// Clears the reveal canvas to transparent: the whole mask below shows.
    void clearRevealCanvas();
    /// What the next capture draws into the reveal canvas, in order (a scene whose capture grows a layer).
    void setCaptureList(std::vector<engine::Node*> captureList);

    // --- what the frame shows -----------------------------------------------------------------------------
    /// The progress the scene shows, as name and value pairs (for dumps and tests).
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

    [[nodiscard]] engine::Sprite* background() const { return m_background; }
    [[nodiscard]] engine::Layer* gameLayer() const { return m_gameLayer; }
    [[nodiscard]] engine::Layer* toolStrip() const { return m_toolStrip; }
    [[nodiscard]] engine::Layer* page(int index) const;
    [[nodiscard]] engine::Sprite* panelIcon(int tool) const;
    [[nodiscard]] engine::Sprite* inHandTool(int tool) const;
    [[nodiscard]] engine::Sprite* tipProbe() const { return m_tipProbe; }
    [[nodiscard]] engine::Sprite* doneButton() const { return m_done.sprite(); }
    [[nodiscard]] engine::ParticleSystem* completionEmitter() const { return m_completion; }
    [[nodiscard]] SettingPanel* settingsPanel() const { return m_settings; }
    [[nodiscard]] GameHelper* burstLayer() const { return m_burst; }
    [[nodiscard]] engine::Layer* clockGroup() const { return m_clockGroup; }
    [[nodiscard]] bool clockShowing() const;
    [[nodiscard]] engine::RenderTexture* revealCanvas() const { return m_canvas; }
    [[nodiscard]] engine::EventListenerTouchAllAtOnce* touchListener() const { return m_input.touchListener(); }
    [[nodiscard]] engine::EventListenerKeyboard* keyListener() const { return m_input.keyListener(); }
    [[nodiscard]] int selectedTool() const { return m_selectedTool; }
    [[nodiscard]] int pageIndex() const { return m_pageIndex; }
    [[nodiscard]] int progressCounter() const { return m_progress; }
    [[nodiscard]] bool stepDone(int step) const;
    [[nodiscard]] bool allStepsDone() const;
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
    /// Panel icon `tool` on its page, at a design point of the page, and how it looks while held.
    engine::Sprite* addPanelIcon(int tool, int pageIndex, const std::string& file, const engine::Vec2& at,
                                 HeldIcon held = HeldIcon::Hidden);
    /// The in-hand sprite of `tool`, parked, global z 100.
    engine::Sprite* addInHandTool(int tool, const std::string& file);
    engine::Sprite* createTipProbe(const std::string& file, float scale, int z);
    void createCompletionEmitter();
    void createSettingsPanel();
    /// The done button at global z 300 (or, with `localZ`, at local z 300).
    void createDoneButton(bool localZ = false);
    /// The `GameHelper` layer in the game layer that plays the bursts of finished tools.
    void createBurstLayer(int z);
    void createClockGroup();
    void startIntroLock(float seconds);
    void addBottomStrip();

    // --- hooks ------------------------------------------------------------------------------------------
    /// Separately picked pieces, tried before the tool icons; true when the touch picked one.
    virtual bool pickPiece(const ActivityTouch& /*touch*/) { return false; }
    /// Whether the icon of `tool` may be picked now (by default: its opacity is exactly 255).
    [[nodiscard]] virtual bool isPickable(int tool) const;
    /// Tool `tool` was picked (the frame has played the tap sound, selected the tool, cleared the tool-sound
    /// flag, moved the tool and probe to the touch and given the icon its held look).
    virtual void onToolPicked(int tool, const ActivityTouch& touch) = 0;
    virtual void onToolMoved(const ActivityTouch& touch) = 0;
    /// Any lifted touch, before a held tool is released; true when the scene used it.
    virtual bool onTouchLifted(const ActivityTouch& /*touch*/) { return false; }
    virtual void onToolReleased(const ActivityTouch& touch) = 0;
    /// The cheer of a finished tool.
    virtual void cheer() { rendum_Sound(); }
    /// The scene's own part of `Create_Clock`, after the common part.
    virtual void onClockFollowUp() {}
    /// The file the completion check plays when the done button shows.
    [[nodiscard]] virtual std::string completionSound() const { return "Sparkle_8.mp3"; }
    /// Offset of the in-hand tool and of the tip probe from the touch at pick-up.
    [[nodiscard]] virtual engine::Vec2 toolOffset(int /*tool*/) const { return {}; }
    [[nodiscard]] virtual engine::Vec2 probeOffset(int /*tool*/) const { return {}; }

private:
    struct PanelTool {
        engine::Sprite* icon = nullptr;
        engine::Sprite* inHand = nullptr;
        std::string iconFile;
        HeldIcon held = HeldIcon::Hidden;
    };

    void onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    /// A cancelled touch ends as a release does, but it is never a tap (`onTouchLifted` does not hear it).
    void onTouchEnded(const engine::Touch& touch, bool cancelled = false);
    void onBackKey();
    /// The intro lock and the touch's spaces; false when the touch is to be ignored.
    bool enter(const engine::Touch& touch, ActivityTouch& out) const;
    bool touchDoneButton(const ActivityTouch& touch);
    void pickTool(const ActivityTouch& touch);
    void showHeldIcon(int tool);
    PanelTool& toolSlot(int tool);
    /// The tool's slot when it has a panel icon.
    [[nodiscard]] const PanelTool* findTool(int tool) const;
    /// Erases the reveal canvas along the stroke from `from` to `to` (game-layer points), one dab per unit
    /// of travel, with the tip probe following the dabs. Returns whether anything was drawn (travel above 2).
    bool eraserStroke(const engine::Vec2& from, const engine::Vec2& to, const engine::Vec2& brushOffset);

    SceneInput m_input{*this};
    SceneExit m_exit;
    engine::Sprite* m_background = nullptr;
    engine::Layer* m_gameLayer = nullptr;
    GameHelper* m_burst = nullptr;
    engine::Layer* m_toolStrip = nullptr;
    std::vector<engine::Layer*> m_pages;
    std::vector<PanelTool> m_tools;  // index = tool number, 0 unused
    engine::Sprite* m_tipProbe = nullptr;
    std::vector<std::uint8_t> m_steps;  // index = step number, 0 unused
    int m_selectedTool = 0;
    int m_pageIndex = 0;
    int m_progress = 0;
    std::uint8_t m_toolSound = 0;
    std::uint8_t m_cheer = 0;
    unsigned m_loopId = 0;
    DoneButton m_done;
    engine::ParticleSystem* m_completion = nullptr;
    SettingPanel* m_settings = nullptr;
    engine::Layer* m_clockGroup = nullptr;
    engine::Sprite* m_hourHand = nullptr;
    engine::Sprite* m_minuteHand = nullptr;
    engine::RenderTexture* m_canvas = nullptr;
    engine::Sprite* m_brush = nullptr;
    std::vector<engine::Node*> m_captureList;
    engine::Vec2 m_strokePrevious = kParkPosition;
    int m_level;
};
