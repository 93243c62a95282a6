#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Scene.h"
#include "kit/CareActivity.h"
#include "kit/EyePieces.h"

/// The groom spa (level 7): twelve tools on five pages clean and groom the groom's face and hair: a trimmer, a
/// foam brush and a laser; two face masks painted on and showered off; a hair tool and cucumber slices timed by
/// the clock; an eye treatment, a dryer and a last tool that fades the final dirt.
class Boy_Spa : public CareActivity {
public:
    static constexpr int kTools = 12;
    static constexpr int kSpots = 21;
    static constexpr int kDirt = 6;
    static constexpr int kCucumbers = 2;

    Boy_Spa();
    static std::unique_ptr<engine::Scene> createScene();

    void layer_opacity() override;
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

    [[nodiscard]] engine::Sprite* character() const { return m_character; }
    [[nodiscard]] engine::Sprite* eyeDirt(bool left) const { return left ? m_eyeLeft : m_eyeRight; }
    /// Dirt layer n counts from 1.
    [[nodiscard]] engine::Sprite* dirt(int n) const { return m_dirt[static_cast<std::size_t>(n - 1)]; }
    /// Hidden counter 1 (the dryer's) or 2 (tool 12's).
    [[nodiscard]] engine::Sprite* hiddenCounter(int n) const { return n == 1 ? m_counter1 : m_counter2; }
    [[nodiscard]] engine::Sprite* faceMask() const { return m_mask; }
    [[nodiscard]] engine::Sprite* foamLayer() const { return m_foam; }
    [[nodiscard]] engine::Sprite* messyHair() const { return m_messyHair; }
    [[nodiscard]] engine::Sprite* styledHair() const { return m_styledHair; }
    /// Coverage spot i (from 0) of set A (`setB` false) or B.
    [[nodiscard]] engine::Sprite* spot(bool setB, int i) const {
        return (setB ? m_spotsB : m_spotsA)[static_cast<std::size_t>(i)];
    }
    [[nodiscard]] const EyePieces& cucumbers() const { return m_pieces; }
    [[nodiscard]] GameHelper* hintLayer(int n) const { return hint(n - 1); }
    [[nodiscard]] engine::ParticleSystem* showerEmitter() const { return m_showerFx; }
    [[nodiscard]] engine::ParticleSystem* moveEmitter() const { return m_moveFx; }
    [[nodiscard]] engine::ParticleSystem* steamerEmitter() const { return m_steamerFx; }
    [[nodiscard]] bool foamCaptured() const { return m_foamCapture != 0; }
    /// The rectangle (game-layer units) in which the showers work.
    [[nodiscard]] static engine::Rect showerRect();

protected:
    void createContent() override;
    [[nodiscard]] std::vector<engine::Node*> captureList() const override;
    void createTools() override;
    bool pickPiece(const ActivityTouch& touch) override;
    void onPieceMoved(const ActivityTouch& touch) override;
    void onToolReleased(const ActivityTouch& touch) override;
    void onClockFollowUp() override;
    /// The groom spa cheers through the burst layer, cutting off the cheer before.
    void cheer() override;
    [[nodiscard]] std::string completionSound() const override { return "Sparkle_10.mp3"; }
    [[nodiscard]] engine::Vec2 toolOffset(int tool) const override;
    [[nodiscard]] engine::Vec2 probeOffset(int tool) const override;

private:
    /// One tool of the strip: where its icon sits, what it does and how its step ends.
    struct ToolRow;
    [[nodiscard]] static std::span<const ToolRow> toolRows();
    [[nodiscard]] static const ToolRow& row(int tool);

    void createSpots();
    void setCaptureFoam(bool withFoam);
    void resetSpots(bool setB);

    void pickTrimmer(const ActivityTouch& touch);
    void pickShower(const ActivityTouch& touch);
    void pickHairTool(const ActivityTouch& touch);
    void pickEyeTreatment(const ActivityTouch& touch);
    void pickLastTool(const ActivityTouch& touch);
    void useBrush(const ActivityTouch& touch);
    /// The end of a brush's step on page 0: what each brush leaves for the next, then the common end.
    void finishTrimmer();
    void finishFoamBrush();
    void finishLaser();
    void finishBrushOnPage0(int tool);
    void finishMaskBrush();
    void useShower(const ActivityTouch& touch);
    void useHairTool(const ActivityTouch& touch);
    void useEyeTreatment(const ActivityTouch& touch);
    bool fadeEyeDirt(engine::Sprite* eye, GameHelper* hint);
    void useDryer(const ActivityTouch& touch);
    void useLastTool(const ActivityTouch& touch);

    void markDone(int tool);

    engine::Sprite* m_character = nullptr;
    engine::Sprite* m_eyeLeft = nullptr;
    engine::Sprite* m_eyeRight = nullptr;
    engine::Sprite* m_counter1 = nullptr;
    std::array<engine::Sprite*, kDirt> m_dirt{};
    engine::Sprite* m_counter2 = nullptr;
    engine::Sprite* m_mask = nullptr;
    engine::Sprite* m_foam = nullptr;
    engine::Sprite* m_messyHair = nullptr;
    engine::Sprite* m_styledHair = nullptr;
    std::array<engine::Sprite*, kSpots> m_spotsA{};
    std::array<engine::Sprite*, kSpots> m_spotsB{};
    engine::ParticleSystem* m_showerFx = nullptr;
    engine::ParticleSystem* m_moveFx = nullptr;
    engine::ParticleSystem* m_steamerFx = nullptr;
    engine::ParticleSystem* m_placeFx = nullptr;
    EyePieces m_pieces;

    std::uint8_t m_foamCapture = 0;
};
