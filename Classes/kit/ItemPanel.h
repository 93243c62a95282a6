#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"
#include "kit/DoneButton.h"
#include "kit/SceneExit.h"
#include "kit/SceneInput.h"
#include "kit/SceneKit.h"

namespace engine {
class EventListenerTouchAllAtOnce;
class ParticleSystem;
class ScrollView;
class Sprite;
class Touch;
}  // namespace engine

class SettingPanel;

/// One category of an item panel: the global its choice writes and where its item lands on the body.
struct PanelCategory {
    int* count;            ///< the game-state global written by a choice (0 = the remove button)
    engine::Vec2 targetA;  ///< where the move emitter flies and the first sparkle bursts
    engine::Vec2 targetB;  ///< where the second sparkle bursts (scenes with two sparkle emitters)
};

/// One picture of the character, back to front: a plain part of the body or a layer showing a global's value.
struct BodyPart {
    const char* pattern;  ///< with the shown value, or a plain file
    int* shown;           ///< null for a plain part (scaled by the design scale; worn layers take its mean)
    int category;         ///< the category whose worn layer this is, -1 for none
    int z;
};

/// What sets one item-panel scene apart from the others.
struct ItemPanelValues {
    int level;      ///< the entry of `Is_Level_Complated` the scene sets
    int lockLevel;  ///< the number of the "Level_Lock_%d" key the done tap stores
    const char* background;
    std::span<const PanelCategory> categories;
    const char* categoryButton;      ///< pattern with the category number
    const char* categoryButtonOpen;  ///< pattern with the category number
    const char* itemPattern;         ///< pattern with (category number, position)
    const char* keyPattern;          ///< pattern with (category number, position + 1)
    const char* wornPattern;         ///< pattern with (category number, chosen position)
    const char* removeButton;
    const char* badge;
    const char* mainPanel;
    engine::Vec2 mainPanelStart, mainPanelEnd;
    int mainPanelZ;
    engine::Vec2 categoryStripAt;
    engine::Size categoryStripView;
    /// The category strip's content is the stacked height less this many units (times the design width).
    float categoryContentTrim;
    const char* subPanel;
    float firstItemX;  ///< where the first item of a strip starts
    engine::Vec2 stripOpen, stripClosed;
    bool stripsScaled;  ///< item strips take the mean design scale
    bool twoSparkles;
    std::span<const BodyPart> body;
    float popupCloseSeconds;  ///< how long the unlock popup takes to shrink away after Yes or No
    bool logTapDistance;      ///< also log each touch's travel ("N@=====%f") and item-strip hits ("N@=====2")
};

/// The choosing frame of the style scenes: a strip of category buttons on a side panel, one strip of items per
/// category at the bottom, locked items behind a video badge and a rewarded ad that frees a whole category for
/// good, and a done button once every category has had a choice.
///
/// A scene derives from it and passes its table of values, the character's pictures included. The touch lock switches
/// off the engine's whole event dispatcher. The panel follows one touch at a time; a touch-ended counts as a tap only
/// when the panel saw that touch begin.
class ItemPanel : public engine::Layer, public ProgressReport, public SceneExit::Owner {
public:
    static constexpr int kLastPosition = 15;
    static constexpr int kPositions = kLastPosition + 1;
    static constexpr float kTapSlop = 10.f;

    bool init();

    void set_touch_on(float dt = 0.f);
    /// Switches every listener of the app off for `seconds`.
    void lockTouches(float seconds);
    void item_move(float dt = 0.f);
    void showRewardAd(int pending);
    void checkIsAdLoad(float dt = 0.f);
    void next_View(float dt = 0.f);
    void rendum_Sound();
    /// Re-arms the cheer (rendum_Sound), 5 s after the last one.
    void sound_true(float dt = 0.f);

    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;
    [[nodiscard]] SceneExit& sceneExit() override { return m_exit; }

    [[nodiscard]] int currentCategory() const { return m_current; }
    [[nodiscard]] int selectedItem() const { return m_selected; }
    [[nodiscard]] bool popupOpen() const { return m_popupOpen; }
    [[nodiscard]] bool visited(int category) const { return m_visited[static_cast<std::size_t>(category)]; }
    [[nodiscard]] engine::Sprite* categoryButton(int category) const;
    [[nodiscard]] engine::Sprite* item(int category, int position) const;
    [[nodiscard]] engine::Sprite* badge(int category, int position) const;
    [[nodiscard]] engine::ScrollView* itemStrip(int category) const;
    [[nodiscard]] engine::ScrollView* categoryStrip() const { return m_categoryStrip; }
    [[nodiscard]] engine::Sprite* wornLayer(int category) const;
    [[nodiscard]] engine::Sprite* doneButton() const { return m_done.sprite(); }
    [[nodiscard]] engine::Layer* noConnectionPopup() const { return m_noConnection; }
    [[nodiscard]] engine::Layer* unlockPopup() const { return m_unlock; }
    [[nodiscard]] engine::Sprite* okayButton() const { return m_okay; }
    [[nodiscard]] engine::Sprite* yesButton() const { return m_yes; }
    [[nodiscard]] engine::Sprite* noButton() const { return m_no; }
    [[nodiscard]] engine::Layer* bodyLayer() const { return m_body; }
    [[nodiscard]] engine::ParticleSystem* moveEmitter() const { return m_move; }
    [[nodiscard]] SettingPanel* settingsPanel() const { return m_settings; }

protected:
    explicit ItemPanel(const ItemPanelValues& values);

    /// The worn image of a category for a chosen position.
    [[nodiscard]] std::string wornImage(int category, int position) const;

    void Create_Popup();
    void Create_Popup_Item();

private:
    [[nodiscard]] int categoryCount() const { return static_cast<int>(m_values.categories.size()); }
    void createBody();
    void createListener();
    void createPanels();
    void createCategoryStrip(engine::Sprite* mainPanel);
    void createItemStrips(engine::Sprite* subPanel);
    void createEnd();
    void openCategory(int category, bool lock);
    void flipIn(int category);
    void chooseItem(int position, const engine::Vec2& world);
    void tapLockedItem(int position);
    void closePopup(engine::Layer* popup, engine::Sprite* button, float lock, bool startAd);
    void setStripsTouch(bool on);
    [[nodiscard]] bool introLocked() const;
    [[nodiscard]] bool popupShowing() const;
    /// Yes or No on the unlock popup: the popup closes, and after Yes the rewarded ad is asked for.
    void answerUnlock(bool yes, int pending);
    bool touchDoneButton(const engine::Vec2& scenePoint);
    void touchBegan(const engine::Touch& touch);
    void touchEnded(const engine::Touch& touch);
    void routeTap(const engine::Vec2& world);
    [[nodiscard]] std::string key(int category, int position) const;

    const ItemPanelValues& m_values;
    SceneInput m_input;
    engine::Sprite* m_background = nullptr;
    engine::Layer* m_body = nullptr;
    engine::Layer* m_panelLayer = nullptr;
    engine::Sprite* m_mainPanel = nullptr;
    engine::Sprite* m_subPanel = nullptr;
    engine::ScrollView* m_categoryStrip = nullptr;
    std::vector<engine::Sprite*> m_buttons;
    std::vector<engine::ScrollView*> m_strips;
    std::vector<std::array<engine::Sprite*, kPositions>> m_items;
    std::vector<std::array<engine::Sprite*, kPositions>> m_badges;
    std::vector<engine::Sprite*> m_worn;
    std::vector<bool> m_visited;
    engine::ParticleSystem* m_sparkleA = nullptr;
    engine::ParticleSystem* m_sparkleB = nullptr;
    engine::ParticleSystem* m_move = nullptr;
    engine::ParticleSystem* m_completion = nullptr;
    DoneButton m_done;
    SettingPanel* m_settings = nullptr;
    engine::Layer* m_noConnection = nullptr;
    engine::Sprite* m_noConnectionDim = nullptr;
    engine::Sprite* m_okay = nullptr;
    engine::Layer* m_unlock = nullptr;
    engine::Sprite* m_yes = nullptr;
    engine::Sprite* m_no = nullptr;
    int m_current = 0;
    int m_selected = 0;
    int m_pendingItem = 0;
    int m_popupCategory = 0;     ///< the category of the pending item
    int m_pendingCategory = -1;  ///< the category whose unlock ad is pending, -1 for none
    bool m_popupOpen = false;
    SceneExit m_exit;
    std::uint8_t m_cheer = 0;
    engine::Vec2 m_beganAt;
    bool m_sawBegan = false;  ///< the followed touch began past the intro lock
};
