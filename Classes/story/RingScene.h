#pragma once

#include <memory>

#include "engine/core/Geometry.h"
#include "engine/core/Scene.h"
#include "kit/StoryScene.h"

/// What sets the two ring scenes apart.
struct RingValues {
    const char* handA;
    engine::Vec2 handAStart, handAEnd;
    const char* handB;
    engine::Vec2 handBStart, handBEnd;
    const char* pillowRing;
    const char* fingerRing;
    engine::Vec2 fingerAt;
    bool lastScene;  ///< the done tap marks the story level finished and leads to the loading screen
};

// clang-format off
/// The two ring scenes' values: scene Four, then scene Five.
inline constexpr RingValues kRingScenes[2] = {
    {.handA = "RR_Four_Hand_2.png", .handAStart = {764.f, 1600.f},  .handAEnd = {464.f, 800.f},
     .handB = "RR_Four_Hand_1.png", .handBStart = {-200.f, -600.f}, .handBEnd = {122.f, 233.f},
     .pillowRing = "RR_Four_Pillow_Ring.png", .fingerRing = "RR_Four_Use_Ring.png", .fingerAt = {349.f, 510.f},
     .lastScene = false},
    {.handA = "RR_Five_Hand_1.png", .handAStart = {764.f, 1600.f},  .handAEnd = {546.f, 883.f},
     .handB = "RR_Five_Hand_2.png", .handBStart = {-200.f, -600.f}, .handBEnd = {130.f, 160.f},
     .pillowRing = "RR_Five_Pillow_Ring.png", .fingerRing = "RR_Five_Use_Ring.png", .fingerAt = {264.f, 562.f},
     .lastScene = true},
};
// clang-format on

/// The two ring scenes of the story: two hands slide in, a pillow with a ring box appears, and the ring is
/// dragged from the pillow onto the finger. It is placed the moment it touches the finger ring's box, even
/// while the finger keeps moving; released short of it, the ring goes back to the pillow.
class RingScene : public StoryScene {
public:
    static constexpr int kHeld = 101;
    static constexpr engine::Vec2 kPillowRingHome{458.f, 342.f};

    [[nodiscard]] engine::Sprite* pillowRing() const { return m_pillowRing; }
    [[nodiscard]] engine::Sprite* fingerRing() const { return m_fingerRing; }
    [[nodiscard]] engine::Sprite* handA() const { return m_handA; }
    [[nodiscard]] engine::Sprite* handB() const { return m_handB; }
    [[nodiscard]] int dragState() const { return m_drag; }
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

protected:
    explicit RingScene(const RingValues& values);

    void createContent() override;
    void onDoneTapped() override;
    void onTouchBegan(const StoryTouch& touch) override;
    void onTouchMoved(const StoryTouch& touch) override;
    void onTouchEnded(const StoryTouch& touch) override;
    [[nodiscard]] bool holdsSomething() const override { return m_drag == kHeld; }

private:
    engine::Sprite* slideIn(const char* file, const engine::Vec2& start, const engine::Vec2& end);
    [[nodiscard]] engine::Vec2 heldAt(const engine::Vec2& game) const;
    void placeRing();

    const RingValues& m_ring;
    engine::Sprite* m_handA = nullptr;
    engine::Sprite* m_handB = nullptr;
    engine::Sprite* m_pillow = nullptr;
    engine::Sprite* m_ringBox = nullptr;
    engine::Sprite* m_pillowRing = nullptr;
    engine::Sprite* m_fingerRing = nullptr;
    int m_drag = 0;
    bool m_placed = false;
};
