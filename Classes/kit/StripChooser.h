#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {
class Node;
class ParticleSystem;
class ScrollView;
class Sprite;
}  // namespace engine

/// What differs between the scenes that choose items from plain horizontal strips.
struct StripChooserValues {
    const char* panelImage;   ///< the invisible holder of the close button and the strips
    const char* closeImage;   ///< the close button at the holder's top edge
    const char* removeImage;  ///< position 0 of every strip: restores the bare picture
    const char* itemPattern;  ///< "%d_%d" with (strip number from 1, position from 1)
    int strips;
    int items;  ///< positions after the remove button
    float stripScale;
    engine::Vec2 openAt;  ///< where the chosen strip rises to, in the holder's space
    float openerDrop;     ///< how far the openers sink while a strip is up
    float pulseSeconds;   ///< each half of the tapped item's press pulse
    float applyDelay;     ///< from the tap to the scene's `item_move` (0: at once)
    float tapLock;        ///< touch lock after an item tap
    bool pulseCloseButton;
    bool glideFirstStrip;  ///< strip 1 scrolls in from its far end once built
};

/// Item strips shown one at a time in an invisible panel: openers (icons or category buttons) sink and one strip
/// rises; a close button brings the openers back. A tap (a touch that travels less than 10 units) on an item of
/// the raised strip other than the one chosen last chooses it: the scene's `item_move` applies it after the
/// scene's delay. Emitters fly from the tap to per-strip targets and sparkle there when the item is applied.
///
/// The chooser belongs to a scene and keeps plain pointers to the nodes it made in it.
class StripChooser {
public:
    /// A strip target for each emitter: one point per strip.
    struct Flight {
        engine::ParticleSystem* emitter;
        std::vector<engine::Vec2> targets;
    };
    struct Hooks {
        std::function<void(float)> lockTouches;  ///< the scene's touch lock
        std::function<void()> apply;             ///< the scene's `item_move`
        /// Where a tap lands in the flights' space (the emitters' parent) from a world point.
        std::function<engine::Vec2(const engine::Vec2&)> flightPoint;
    };

    static constexpr float kTapSlop = 10.f;
    static constexpr float kOpenSeconds = 0.85f;
    static constexpr float kCloseSeconds = 0.75f;

    StripChooser(const StripChooserValues& values, Hooks hooks);

    /// The holder panel on `parent` (opacity 0; its children keep their own opacity), its close button and the
    /// strips, each built at (140, -300) and parked at (140, -350).
    engine::Sprite* build(engine::Node* parent, const engine::Vec2& at, const engine::Vec2& anchor, int z);
    /// The nodes that open strip 1, 2, ... in order, with the places they rest at.
    void setOpeners(std::vector<engine::Node*> openers, std::vector<engine::Vec2> homes);
    /// Emitters that fly from a tapped item (above position 0) to their target of the raised strip.
    void addMover(engine::ParticleSystem* emitter, std::vector<engine::Vec2> targets);
    /// Emitters that burst at their target of the raised strip when an item is applied.
    void addSparkler(engine::ParticleSystem* emitter, std::vector<engine::Vec2> targets);

    /// Touch began: remembers where (scene space); true when it closed the raised strip.
    bool touchBegan(const engine::Vec2& world, const engine::Vec2& scene);
    /// Raises strip `strip` (from 0) and sinks the openers.
    void open(int strip);
    /// Touch ended: true when it chose an item.
    bool touchEnded(const engine::Vec2& world, const engine::Vec2& scene);

    /// Marks the raised strip as used (every apply does, whatever the item).
    void markUsed();
    [[nodiscard]] bool allUsed() const;
    /// The sparkle sound and the sparklers' burst at the raised strip's targets.
    void sparkle();

    [[nodiscard]] int currentStrip() const { return m_current; }
    [[nodiscard]] int selectedItem() const { return m_selected; }
    [[nodiscard]] bool used(int strip) const;
    [[nodiscard]] engine::Sprite* panel() const { return m_panel; }
    [[nodiscard]] engine::Sprite* closeButton() const { return m_close; }
    [[nodiscard]] engine::ScrollView* strip(int index) const;
    /// Item `position` (0 the remove button) of strip `index`.
    [[nodiscard]] engine::Sprite* item(int index, int position) const;
    [[nodiscard]] const StripChooserValues& values() const { return m_values; }

private:
    void buildStrip(int number);
    void fly(const Flight& flight, const engine::Vec2& from) const;

    StripChooserValues m_values;
    Hooks m_hooks;
    engine::Sprite* m_panel = nullptr;
    engine::Sprite* m_close = nullptr;
    std::vector<engine::ScrollView*> m_strips;
    std::vector<std::vector<engine::Sprite*>> m_items;
    std::vector<engine::Node*> m_openers;
    std::vector<engine::Vec2> m_homes;
    std::vector<Flight> m_movers;
    std::vector<Flight> m_sparklers;
    std::vector<bool> m_used;
    engine::Vec2 m_began;
    bool m_opened = false;  ///< the touch followed now raised a strip
    int m_current = 0;
    int m_selected = 0;
};
