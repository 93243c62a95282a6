#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Scene.h"
#include "kit/CareActivity.h"
#include "kit/EyePieces.h"

/// The facial spa (level 1): fourteen tools on five pages clean and treat the bride's face: foam, shower and
/// towel; two masks painted on, washed off and dried; cucumber slices and eye pads timed by the clock; a
/// pimple tool, eyebrow tweezers and a steamer.
class Spa_View : public CareActivity {
public:
    static constexpr int kTools = 14;
    static constexpr int kBubbles = 30;
    static constexpr int kDrops = 8;
    static constexpr int kSpots = 25;
    static constexpr int kPimples = 7;
    static constexpr int kPieces = 4;

    Spa_View();
    static std::unique_ptr<engine::Scene> createScene();

    // Called by advancePage once the page index has gone up and before the strip starts to slide,
    // so it already sees the incoming page number.
    void layer_opacity() override;
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

    [[nodiscard]] engine::Sprite* character() const { return m_character; }
    [[nodiscard]] engine::Sprite* steamTarget() const { return m_steamTarget; }
    [[nodiscard]] engine::Sprite* dirtMask(int n) const { return m_dirtMasks[static_cast<std::size_t>(n - 1)]; }
    [[nodiscard]] engine::Sprite* maskSprite() const { return m_mask; }
    [[nodiscard]] engine::Sprite* bubble(int i) const { return m_bubbles[static_cast<std::size_t>(i)]; }
    [[nodiscard]] engine::Sprite* drop(int i) const { return m_drops[static_cast<std::size_t>(i)]; }
    [[nodiscard]] engine::Sprite* spot(int i) const { return m_spots[static_cast<std::size_t>(i)]; }
    [[nodiscard]] engine::Sprite* pimple(int i) const { return m_pimples[static_cast<std::size_t>(i)]; }
    [[nodiscard]] engine::Sprite* eyebrow(bool left) const { return left ? m_browLeft : m_browRight; }
    [[nodiscard]] engine::Sprite* eyeBag(bool left) const { return left ? m_bagLeft : m_bagRight; }
    /// Panel piece k (0, 1 the cucumbers, 2, 3 the left and right eye pads) and its in-hand sprite.
    [[nodiscard]] engine::Sprite* panelPiece(int k) const { return m_eyePieces.panel(k); }
    [[nodiscard]] engine::Sprite* heldPiece(int k) const { return m_eyePieces.held(k); }
    [[nodiscard]] GameHelper* hintLayer(bool left) const { return hint(left ? 0 : 1); }
    [[nodiscard]] engine::ParticleSystem* showerEmitter() const { return m_showerFx; }
    [[nodiscard]] engine::ParticleSystem* steamerEmitter() const { return m_steamerFx; }
    [[nodiscard]] bool coated() const { return m_coat != 0; }
    [[nodiscard]] bool dropsOn() const { return m_dropsOn != 0; }
    [[nodiscard]] bool slotTaken(bool left) const { return m_eyePieces.slotTaken(left); }

protected:
    void createContent() override;
    [[nodiscard]] std::vector<engine::Node*> captureList() const override;
    void createTools() override;
    bool pickPiece(const ActivityTouch& touch) override;
    void onPieceMoved(const ActivityTouch& touch) override;
    void onToolReleased(const ActivityTouch& touch) override;
    void onClockFollowUp() override;
    [[nodiscard]] engine::Vec2 toolOffset(int tool) const override;
    [[nodiscard]] engine::Vec2 probeOffset(int tool) const override;

private:
    /// One tool of the strip: where its icon sits, where it is held and what it does.
    struct ToolRow;
    [[nodiscard]] static std::span<const ToolRow> toolRows();
    [[nodiscard]] static const ToolRow& row(int tool);

    void prepareBubbles();
    void prepareDrops();
    void prepareSpots();

    void pickBrush(const ActivityTouch& touch);
    void pickShower(const ActivityTouch& touch);
    void pickTweezers(const ActivityTouch& touch);
    /// The held tool and the tip probe follow the touch at the row's offsets.
    void follow(const ActivityTouch& touch);
    void useFoam(const ActivityTouch& touch);
    void useFirstShower(const ActivityTouch& touch);
    void useTowel(const ActivityTouch& touch);
    void useMaskBrush(const ActivityTouch& touch);
    void useMaskShower(const ActivityTouch& touch);
    void usePimpleTool(const ActivityTouch& touch);
    void useTweezers(const ActivityTouch& touch);
    bool pluckEyebrow(engine::Sprite* brow, GameHelper* hint, engine::Sprite* other);
    void useSteamer(const ActivityTouch& touch);
    void releasePiece(int piece);

    engine::Sprite* m_character = nullptr;
    engine::Sprite* m_steamTarget = nullptr;
    std::array<engine::Sprite*, 2> m_dirtMasks{};
    std::array<engine::Sprite*, kPimples> m_pimples{};
    engine::Sprite* m_browLeft = nullptr;
    engine::Sprite* m_browRight = nullptr;
    engine::Sprite* m_bagLeft = nullptr;
    engine::Sprite* m_bagRight = nullptr;
    engine::Sprite* m_mask = nullptr;
    std::array<engine::Sprite*, kSpots> m_spots{};
    std::array<engine::Sprite*, kBubbles> m_bubbles{};
    std::array<engine::Sprite*, kDrops> m_drops{};
    EyePieces m_eyePieces;
    engine::ParticleSystem* m_showerFx = nullptr;
    engine::ParticleSystem* m_pimpleFx = nullptr;
    engine::ParticleSystem* m_placeFx = nullptr;
    engine::ParticleSystem* m_steamerFx = nullptr;

    std::uint8_t m_coat = 0;
    std::uint8_t m_dropsOn = 0;
    int m_clockVariant = 0;
};
