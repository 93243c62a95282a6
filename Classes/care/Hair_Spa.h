#pragma once

#include <array>
#include <memory>
#include <span>

#include "engine/core/Scene.h"
#include "kit/CareActivity.h"

/// The hair spa (level 3): nine tools on three pages wash, cut, dry and style the bride's hair: a comb that
/// carries ten bits of dirt one by one to a plate, shampoo and shower twice, a dryer, scissors and a trimmer
/// for nine loose tips, and a spray that sets the styled hair.
class Hair_Spa : public CareActivity {
public:
    static constexpr int kTools = 9;
    static constexpr int kDirtBits = 10;
    static constexpr int kTips = 9;
    static constexpr int kFoam = 50;

    Hair_Spa();
    static std::unique_ptr<engine::Scene> createScene();

    void layer_opacity() override;
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

    [[nodiscard]] engine::Sprite* character() const { return m_character; }
    /// Hair layer 0 wet, 1 dry, 2 styled.
    [[nodiscard]] engine::Sprite* hair(int layer) const { return m_hair[static_cast<std::size_t>(layer)]; }
    /// Dirt bit, tip, plate dirt and comb dirt k count from 1.
    [[nodiscard]] engine::Sprite* dirtBit(int k) const { return m_dirt[static_cast<std::size_t>(k - 1)]; }
    [[nodiscard]] engine::Sprite* tip(int k) const { return m_tips[static_cast<std::size_t>(k - 1)]; }
    [[nodiscard]] engine::Sprite* plateDirt(int k) const { return m_plateDirt[static_cast<std::size_t>(k - 1)]; }
    [[nodiscard]] engine::Sprite* combDirt(int k) const { return m_combDirt[static_cast<std::size_t>(k - 1)]; }
    /// Foam bubble i (from 0) of set A (`second` false) or B.
    [[nodiscard]] engine::Sprite* foam(bool second, int i) const {
        return (second ? m_foamB : m_foamA)[static_cast<std::size_t>(i)];
    }
    [[nodiscard]] engine::Sprite* plate() const { return m_plate; }
    [[nodiscard]] GameHelper* hintLayer(int k) const { return hint(k - 1); }
    [[nodiscard]] engine::ParticleSystem* showerEmitter() const { return m_showerFx; }
    [[nodiscard]] engine::ParticleSystem* dryerEmitter() const { return m_dryerFx; }
    [[nodiscard]] engine::ParticleSystem* sprayEmitter() const { return m_sprayFx; }
    /// Whether the comb carries a bit of dirt (the background's opacity says so: 254 carrying, 255 empty).
    [[nodiscard]] bool combCarrying() const;
    [[nodiscard]] int carriedBit() const { return m_carried; }
    [[nodiscard]] int delivered() const { return m_delivered; }

protected:
    void createContent() override;
    void createTools() override;
    void onToolReleased(const ActivityTouch& touch) override;
    [[nodiscard]] engine::Vec2 toolOffset(int tool) const override;
    [[nodiscard]] engine::Vec2 probeOffset(int tool) const override;

private:
    /// One tool of the strip: where its icon sits, where its working end is and what it does.
    struct ToolRow;
    [[nodiscard]] static std::span<const ToolRow> toolRows();
    [[nodiscard]] static const ToolRow& row(int tool);

    void createFoam();
    void createPlate();
    void prepareFoam(bool second);

    void pickComb(const ActivityTouch& touch);
    void pickShower(const ActivityTouch& touch);
    void pickDryer(const ActivityTouch& touch);
    void pickScissors(const ActivityTouch& touch);
    void pickTrimmer(const ActivityTouch& touch);
    /// Rings on the uncut tips of [first, last].
    void ringTips(int first, int last);
    void useComb(const ActivityTouch& touch);
    void pickUpDirt(int k);
    void deliverDirt();
    void useShampoo(const ActivityTouch& touch);
    void useShower(const ActivityTouch& touch);
    void useDryer(const ActivityTouch& touch);
    void useScissors(const ActivityTouch& touch);
    void useTrimmer(const ActivityTouch& touch);
    /// Cuts every uncut tip of [first, last] under the probe; returns how many it cut.
    int cutTips(int first, int last, float fallDelay);
    void useSpray(const ActivityTouch& touch);

    /// The icon of a finished tool shown again, dimmed, and the next tool's lit.
    void handOver(int finished, int next);
    /// The held tool and the probe sent to scatter positions.
    void sendToolAway(int tool);
    [[nodiscard]] std::array<engine::Sprite*, kFoam>& pageFoam(int tool);

    engine::Sprite* m_character = nullptr;
    std::array<engine::Sprite*, 3> m_hair{};
    std::array<engine::Sprite*, kDirtBits> m_dirt{};
    std::array<engine::Sprite*, kTips> m_tips{};
    std::array<engine::Sprite*, kFoam> m_foamA{};
    std::array<engine::Sprite*, kFoam> m_foamB{};
    engine::ParticleSystem* m_showerFx = nullptr;
    engine::ParticleSystem* m_dryerFx = nullptr;
    engine::ParticleSystem* m_sprayFx = nullptr;
    engine::Sprite* m_plate = nullptr;
    std::array<engine::Sprite*, kDirtBits> m_plateDirt{};
    std::array<engine::Sprite*, kDirtBits> m_combDirt{};
    std::array<bool, kDirtBits> m_bitTaken{};

    int m_carried = 0;
    int m_delivered = 0;
    int m_toolsDone = 0;
};
