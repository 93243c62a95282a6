#pragma once

#include <cstdint>
#include <functional>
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
    std::optional<engine::Vec2> burstAt{};  ///< game-layer point of the sparkle burst, if the tool bursts
    int next = 0;                           ///< the tool whose icon lights next (0: none)
    ToolSound sound = ToolSound::Looping;
    engine::Node* emitter = nullptr;  ///< a moving emitter sent to a scatter position
    bool lastOfPage = false;          ///< the strip then slides to the next page
};

/// What sets one care activity's frame apart from the others.
struct CareValues {
    int level{};  ///< the entry of `Is_Level_Complated` the activity sets
    int steps{};  ///< the number of step flags
    int pages{};  ///< pages of the tool strip
    const char* background{};
    float introLock{};  ///< seconds after creation in which every touch is ignored
    /// `GameHelper` layers in the game layer that show hints (`hint(k)`), made before the scene's content.
    struct Hints {
        int count = 0;
        int z = 0;
    } hints{};
    const char* toolPanel{};  ///< the panel behind the tool strip, in the game layer
    /// The tip probe: the sprite whose box is the working end of a held tool.
    struct Probe {
        const char* image = "DOT.png";
        int z = 0;
        float globalZ = 0.f;
        /// The least box the probe works with, before its scale: an image that decodes smaller (a broken or
        /// missing file gives an empty sprite) still reaches what the steps were laid out for.
        engine::Size least{60.f, 60.f};
    } probe{};
    /// The eraser brush of the reveal canvas; without one the activity has no canvas.
    const char* brush = nullptr;
    float brushScale = 0.f;   ///< times the mean design scale
    int burstZ = 0;           ///< z of the burst layer in the game layer (0: no burst layer)
    bool clock = false;       ///< the clock group for a resting item
    bool doneLocalZ = false;  ///< the done button ordered among its siblings (local z 300) rather than globally
};

/// What a tool does, bound to its scene: after the frame's part of a pick-up, and at each move while it is held.
struct ToolActions {
    std::function<void(const ActivityTouch&)> picked{};
    std::function<void(const ActivityTouch&)> moved{};
};

/// The frame shared by the care activities: the character in the game layer, a paged strip of tool icons,
/// tools dragged over the character with a tip probe, a touch lock, the done button, the clock for a resting
/// item and a reveal canvas that shows a mask wherever a brush erases it.
///
/// `init` runs the one creation order: listeners, background, game layer, hint layers, the scene's
/// `createContent` (the character, its layers, effect sprites and emitters), the tool panel and the tip probe, the
/// reveal canvas and its brush (`captureList`), the tool strip and its pages, the scene's `createTools` (panel
/// icons, in-hand tools and pieces; each tool's actions bound with `bindTool`), the completion emitter, the
/// settings panel, the done button, the burst layer and the clock group, the intro lock, the bottom strip and
/// `layer_opacity` for page 0.
///
/// A held tool's moves go to the actions bound to it; a held piece's to `onPieceMoved`. The other hooks:
/// `pickPiece` at touch began, `onTouchLifted` and `onToolReleased`, `cheer` and `onClockFollowUp`. Per-tool code
/// calls the frame's steps below; the frame's state is its own.
class CareActivity : public engine::Layer, public ProgressReport, public SceneExit::Owner {
public:
    /// Far point that keeps tools, the probe and the brush out of sight.
    static constexpr engine::Vec2 kParkPosition = ::kParkPosition;
    static constexpr int kClockTag = 6470;

    /// Creation, in the frame's one order (see the class comment).
    bool init();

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
    /// `stops` says what stops first; `keepId` stores the new id as the looping effect id.
    void startRubbingSound(const std::string& file, float rearm, ToolSound stops, bool keepId);
    /// A cheer with probability one half (a uniform integer in 1..2 equal to 1).
    void maybeCheer();

    // --- the tip probe and the reveal canvas ----------------------------------------------------------------
    /// The tip probe's working box in the game layer: its bounding box, grown about its centre to at least the
    /// probe's least box at its scale.
    [[nodiscard]] engine::Rect probeBox() const;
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
    explicit CareActivity(const CareValues& values);

    // --- what the scene builds, called by `init` in the frame's order --------------------------------------------
    /// The character, its layers and the effect sprites and emitters, in the game layer.
    virtual void createContent() = 0;
    /// What the reveal canvas captures, in order (asked once `createContent` has run; activities with a brush).
    [[nodiscard]] virtual std::vector<engine::Node*> captureList() const { return {}; }
    /// Panel icons and in-hand tools on the pages of the strip, separately picked pieces and what sits with them.
    virtual void createTools() = 0;

    // --- helpers for what the scene builds ---------------------------------------------------------------------
    /// A sprite in the game layer at a design point.
    engine::Sprite* addToGame(const std::string& file, const engine::Vec2& designAt, int z = 0);
    /// A particle emitter in the game layer at a scatter position, with a global z.
    engine::ParticleSystem* addEmitter(const std::string& file, float globalZ, int z = 0);
    /// A `GameHelper` layer with its hint markers made.
    GameHelper* createHelper(engine::Node* parent, int z);
    /// Panel icon `tool` on its page, at a design point of the page, and how it looks while held.
    engine::Sprite* addPanelIcon(int tool, int pageIndex, const std::string& file, const engine::Vec2& at,
                                 HeldIcon held = HeldIcon::Hidden);
    /// The in-hand sprite of `tool`, parked, global z 100.
    engine::Sprite* addInHandTool(int tool, const std::string& file);
    /// A further in-hand sprite (a second piece of one tool), parked, global z 100.
    engine::Sprite* addHeldSprite(const std::string& file);
    /// Every page of the tool strip, in order.
    [[nodiscard]] std::vector<engine::Layer*> pages() const;
    /// What `tool` does at pick-up and at each move (either may be empty).
    void bindTool(int tool, ToolActions actions);
    /// The same from member functions of the scene `S` (either may be null).
    template <class S>
    void bindTool(int tool, void (S::*picked)(const ActivityTouch&), void (S::*moved)(const ActivityTouch&)) {
        S* self = static_cast<S*>(this);
        ToolActions actions;
        if (picked) actions.picked = [self, picked](const ActivityTouch& t) { (self->*picked)(t); };
        if (moved) actions.moved = [self, moved](const ActivityTouch& t) { (self->*moved)(t); };
        bindTool(tool, std::move(actions));
    }
    [[nodiscard]] GameHelper* hint(int k) const { return m_hints[static_cast<std::size_t>(k)]; }
    [[nodiscard]] int hintCount() const { return static_cast<int>(m_hints.size()); }

    // --- hooks ------------------------------------------------------------------------------------------
    /// Separately picked pieces, tried before the tool icons; true when the touch picked one.
    virtual bool pickPiece(const ActivityTouch& /*touch*/) { return false; }
    /// Whether the icon of `tool` may be picked now (by default: its opacity is exactly 255).
    [[nodiscard]] virtual bool isPickable(int tool) const;
    /// A move while a piece picked by `pickPiece` (a selected tool without bound actions) is held.
    virtual void onPieceMoved(const ActivityTouch& /*touch*/) {}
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
        ToolActions actions;
    };

    void createListeners();
    void createBackground();
    void createGameLayer();
    void createToolPanel();
    void createRevealCanvas();
    void createToolStrip();
    void createTipProbe();
    void createCompletionEmitter();
    void createSettingsPanel();
    void createDoneButton();
    void createClockGroup();
    void addBottomStrip();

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

    CareValues m_values;
    SceneInput m_input{*this};
    SceneExit m_exit;
    engine::Sprite* m_background = nullptr;
    engine::Layer* m_gameLayer = nullptr;
    GameHelper* m_burst = nullptr;
    std::vector<GameHelper*> m_hints;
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
};
