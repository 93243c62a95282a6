#pragma once

#include "engine/core/Scene.h"

namespace engine {

/// A scene that fades the outgoing scene to a colour over the first half of its duration and the incoming
/// scene in from that colour over the second half. Both scenes run their actions and schedules throughout;
/// the event dispatcher is off while the fade runs.
class TransitionFade : public Scene {
public:
    TransitionFade(float duration, std::unique_ptr<Scene> incoming, const Color3B& color);
    static std::unique_ptr<TransitionFade> create(float duration, std::unique_ptr<Scene> incoming,
                                                  const Color3B& color = Color3B::BLACK) {
        return std::make_unique<TransitionFade>(duration, std::move(incoming), color);
    }

    [[nodiscard]] std::string sceneName() const override { return "TransitionFade"; }
    [[nodiscard]] float getDuration() const { return m_duration; }
    [[nodiscard]] Scene* getIncoming() const { return m_in; }
    [[nodiscard]] Scene* getOutgoing() const { return m_out; }
    [[nodiscard]] bool isFinished() const { return m_elapsed + 1e-6 >= m_duration; }

    /// Called by the director when the fade becomes the running scene.
    void begin(std::unique_ptr<Scene> outgoing);
    /// Advances the fade itself (the colour and which scene shows).
    void advance(double dt);
    /// Hands the incoming scene over at the end.
    std::unique_ptr<Scene> takeIncoming();

private:
    float m_duration;
    double m_elapsed = 0;
    Scene* m_in = nullptr;
    Scene* m_out = nullptr;
    Node* m_curtain = nullptr;
};

}  // namespace engine
