#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"

namespace engine {
class Layer;
class Node;
class ParticleSystem;
class Sprite;
}  // namespace engine

/// One piece laid on an eye: its panel sprite on a page of the tool strip, the tool number it is held as, and
/// the targets it may be dropped on. A side without a target point is not tried.
struct EyePieceRow {
    const char* panelImage{};
    int page{};
    engine::Vec2 panel{};  ///< design point in its page; also where a dropped piece flies home in the game layer
    int tool{};            ///< the selected tool while the piece is held
    bool triesLeft{};
    engine::Vec2 left{};  ///< design point of the left target
    bool triesRight{};
    engine::Vec2 right{};  ///< design point of the right target
};

/// What differs between the scenes that lay pieces on the eyes.
struct EyePieceStyle {
    engine::Vec2 holdOffset;  ///< the held piece from the touch at pick-up (design units)
    std::string placeSound;   ///< played when a piece lands; empty: "Sparkle_%d.mp3" with 1 to 4 at random
};

/// Pieces picked separately from the tool strip (cucumber slices, eye pads) and laid on two eye slots that all
/// of a scene's pieces share. A piece dropped away from the targets flies home; placed pieces go home after the
/// clock. The scene owns the sprites; this keeps their rows and the slots.
class EyePieces {
public:
    static constexpr int kPlacedTag = 10;
    static constexpr int kHomeTag = 100;
    static constexpr float kTargetSquare = 40.f;

    EyePieces(std::vector<EyePieceRow> rows, EyePieceStyle style);

    /// Adds the panel sprites to their pages; `held[k]` is piece k's in-hand sprite (in the game layer).
    void create(const std::vector<engine::Layer*>& pages, std::vector<engine::Sprite*> held,
                engine::ParticleSystem* placeEmitter);

    /// The piece whose panel sprite lies under the touch (world point) at opacity 255, or -1. A picked piece's
    /// panel sprite hides and its in-hand sprite comes to the touch (`game`, game-layer point) plus the hold offset.
    int pick(const engine::Vec2& world, const engine::Vec2& game);
    /// The held piece follows the finger at touch + (0, 75) and lands on the first free target it meets.
    /// Returns whether it landed.
    bool move(int piece, const engine::Vec2& game);
    /// A piece let go away from the targets flies home over 0.35 s; its panel sprite shows again 0.34 s later.
    void flyHome(int piece);
    /// After the clock: the placed piece goes home at 2.7 s, its panel sprite shows again (dimmed) at 3.04 s,
    /// then `then` runs if given.
    void returnAfterClock(int piece, std::function<void()> then = {});

    /// Every panel sprite to `opacity`; every in-hand sprite sent off and marked as at home.
    void dimAll(std::uint8_t opacity);
    /// Pieces [first, last] offered: panel sprites at 255 and shown.
    void offer(int first, int last, std::uint8_t opacity = 255);
    void clearSlots() { m_slots = {0, 0}; }
    [[nodiscard]] bool bothTaken() const { return m_slots[0] && m_slots[1]; }
    [[nodiscard]] bool slotTaken(bool left) const { return m_slots[left ? 0 : 1] != 0; }

    [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] const EyePieceRow& row(int piece) const { return m_rows[static_cast<std::size_t>(piece)]; }
    [[nodiscard]] engine::Sprite* panel(int piece) const { return m_panels[static_cast<std::size_t>(piece)]; }
    [[nodiscard]] engine::Sprite* held(int piece) const { return m_held[static_cast<std::size_t>(piece)]; }
    /// The piece held as `tool`, or -1.
    [[nodiscard]] int pieceOfTool(int tool) const;

private:
    bool place(int piece, const engine::Vec2& target, std::uint8_t& slot);

    std::vector<EyePieceRow> m_rows;
    EyePieceStyle m_style;
    std::vector<engine::Layer*> m_pages;
    std::vector<engine::Sprite*> m_panels;
    std::vector<engine::Sprite*> m_held;
    engine::ParticleSystem* m_placeFx = nullptr;
    std::array<std::uint8_t, 2> m_slots{};
};
