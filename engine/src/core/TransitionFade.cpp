/*
 * Fades between two scenes by covering the outgoing one with a coloured curtain, then uncovering
 * the incoming one. The constructor takes the incoming scene, begin() the outgoing one, and
 * advance() sets visibility and curtain opacity from the elapsed time.
 */
#include "engine/core/TransitionFade.h"

#include <algorithm>
#include <cmath>

namespace engine {

TransitionFade::TransitionFade(float duration, std::unique_ptr<Scene> incoming, const Color3B& color)
    : m_duration(std::max(0.f, duration)) {
    if (incoming) {
        incoming->setVisible(false);
        m_in = addChild(std::move(incoming), 1);
    }
    const Size size = getContentSize();
    m_curtain = addChild(LayerColor::create(Color4B{color.r, color.g, color.b, 0}, size.width, size.height), 2);
}

void TransitionFade::begin(std::unique_ptr<Scene> outgoing) {
    if (outgoing) {
        outgoing->setVisible(true);
        m_out = addChild(std::move(outgoing), 0);
    }
    m_elapsed = 0;
    advance(0);
}

void TransitionFade::advance(double dt) {
    m_elapsed = std::min<double>(m_elapsed + dt, m_duration);
    const double half = m_duration * 0.5;
    // With a duration of 1, cover is 0.5 at both 0.25 and 0.75, opacity 128, and the scenes swap
    // at 0.5 under a full curtain.
    double cover = 1.0;
    const bool firstHalf = half > 0 && m_elapsed < half;
    if (half > 0) cover = firstHalf ? m_elapsed / half : 1.0 - (m_elapsed - half) / half;
    if (m_out) m_out->setVisible(firstHalf);
    if (m_in) m_in->setVisible(!firstHalf);
    m_curtain->setOpacity(static_cast<std::uint8_t>(std::lround(std::clamp(cover, 0.0, 1.0) * 255.0)));
}

std::unique_ptr<Scene> TransitionFade::takeIncoming() {
    if (!m_in) return nullptr;
    std::unique_ptr<Node> node = detachChild(m_in);
    // Cleared because the caller now owns the scene; advance() skips a null m_in.
    m_in = nullptr;
    auto* scene = static_cast<Scene*>(node.release());
    scene->setVisible(true);
    return std::unique_ptr<Scene>(scene);
}

}  // namespace engine
