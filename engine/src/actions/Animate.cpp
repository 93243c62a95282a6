/*
 * Turns the 0-to-1 progress of an interval action into a frame index and swaps the sprite's
 * texture to match. The constructor corrects the animation first, so the index division has a
 * positive, finite delay and the loop count is not zero. startWithTarget has to run before update,
 * because it finds the sprite and saves the texture name that the end of the run may put back.
 */
#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Sprite.h"
#include "engine/host/Log.h"

namespace engine {

namespace {

Animation checkedAnimation(Animation animation) {
    if (animation.getFrames().empty()) log("actions: Animate given an animation without frames");
    // The negated comparison also catches NaN, for which "greater than 0" is false; infinity needs
    // the second test.
    if (!(animation.getDelayPerUnit() > 0.0) || !std::isfinite(animation.getDelayPerUnit())) {
        log("actions: animation frame delay %g taken as 0.1 s", animation.getDelayPerUnit());
        animation.setDelayPerUnit(0.1);
    }
    if (animation.getLoops() == 0) {
        log("actions: animation with 0 loops taken as 1 loop");
        animation.setLoops(1);
    }
    return animation;
}

}  // namespace

Animate::Animate(Animation animation) : ActionInterval(0.0), m_animation(checkedAnimation(std::move(animation))) {
    m_duration = m_animation.getDuration();
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_sprite = dynamic_cast<Sprite*>(target);
    if (target != nullptr && m_sprite == nullptr) log("actions: Animate needs a sprite; the node is left alone");
    m_original = m_sprite != nullptr ? m_sprite->getTextureFile() : std::string();
    m_showing = false;
}

void Animate::show(std::size_t frame) {
    if (m_showing && m_shown == frame) return;
    m_showing = true;
    m_shown = frame;
    m_sprite->setTexture(m_animation.getFrames()[frame]);
}

void Animate::update(double t) {
    const auto& frames = m_animation.getFrames();
    if (m_sprite == nullptr || frames.empty()) return;
    // The end is handled apart from the index arithmetic, so the final image does not depend on
    // rounding.
    if (t == 1.0) {
        // A sprite that had no image keeps the last frame: an empty name would read as a missing asset.
        if (m_animation.getRestoreOriginalFrame() && !m_original.empty()) {
            m_sprite->setTexture(m_original);
            m_showing = false;
        } else {
            show(frames.size() - 1);
        }
        return;
    }
    const double total = static_cast<double>(frames.size()) * m_animation.getLoops();
    // Frame boundaries are compared in seconds with the same slack as the end of an action.
    const double index = std::floor((t * m_duration + ACTION_TIME_EPSILON) / m_animation.getDelayPerUnit());
    // For 4 frames of 0.1 s, 2 loops and a duration of 0.8 s, t = 0.7 gives index 5, shown as
    // frame 5 % 4 = 1. Without the clamp, the slack near the end could reach index 8 and wrap to
    // frame 0.
    const double clamped = std::clamp(index, 0.0, total - 1.0);
    show(static_cast<std::size_t>(clamped) % frames.size());
}

std::unique_ptr<Action> Animate::clone() const {
    return std::make_unique<Animate>(m_animation);
}

}  // namespace engine
