#pragma once

#include <memory>

#include "engine/core/Geometry.h"
#include "engine/core/Layer.h"

namespace engine {
class Node;
class Sprite;
class ParticleSystem;
}  // namespace engine

/// Feedback shared by the scenes: tap sound, press pulses, hint markers, sparkle bursts and the random cheer.
/// A scene adds one or more helpers (usually to its game layer) and calls `Hint_main` once.
class GameHelper : public engine::Layer {
public:
    static std::unique_ptr<GameHelper> create();

    static void Tap_sound();
    static void Scale_in_out_once(engine::Node* node);
    static void Scale_in_out(engine::Node* node);
    static void Jelly_Effects(engine::Node* node);

    void Hint_main();
    void hide_hint();
    void Blink_Hint(float delay, float x, float y, float rotation);
    void Blink_Hint_2(float delay, float x, float y);

    void parti_main(const engine::Vec2& position, float delay);
    void reset_parti(float dt = 0.f);
    void parti_full_main(float delay);
    void reset_parti_full(float dt = 0.f);

    void Appri_Sound();

    [[nodiscard]] engine::Sprite* blinkHand() const { return m_blinkHand; }
    [[nodiscard]] engine::Sprite* ringMarker() const { return m_ringMarker; }
    [[nodiscard]] engine::ParticleSystem* toolSparkle() const { return m_toolSparkle; }
    [[nodiscard]] engine::ParticleSystem* phaseSparkle() const { return m_phaseSparkle; }
    [[nodiscard]] unsigned cheerId() const { return m_cheerId; }

private:
    engine::Sprite* m_blinkHand = nullptr;
    engine::Sprite* m_ringMarker = nullptr;
    engine::ParticleSystem* m_toolSparkle = nullptr;
    engine::ParticleSystem* m_phaseSparkle = nullptr;
    unsigned m_cheerId = 0;
};
