/*
 * Reshapes the time of another action: the base class counts elapsed time as for any interval
 * action, then passes the bent fraction to the inner action's update. Starting and stopping are
 * forwarded, so the inner action captures its own start values but does not count time itself. The
 * exception is an inner action of infinite duration, which has no fraction to bend and is stepped
 * directly. The curves differ just in their ease function, and clones are built from a fresh copy
 * of the inner action.
 */
#include "engine/actions/ActionEase.h"

#include <algorithm>
#include <cmath>

#include "engine/host/Log.h"

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The negated comparison also catches NaN, for which any comparison is false. A finite positive
// rate keeps the 1 / rate in EaseOut from dividing by zero.
double checkedRate(double rate) {
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        log("actions: easing rate %g taken as 1", rate);
        return 1.0;
    }
    return rate;
}

}  // namespace

ActionEase::ActionEase(std::unique_ptr<ActionInterval> inner)
    : ActionInterval(inner ? inner->getDuration() : 0.0), m_inner(std::move(inner)) {
    if (!m_inner) {
        log("actions: easing given a null action; it ends at once");
    } else if (!std::isfinite(m_inner->getDuration())) {
        log("actions: an action that never ends cannot be eased; it runs unchanged");
        m_passThrough = true;
    }
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (m_inner) m_inner->startWithTarget(target);
}

void ActionEase::stop() {
    ActionInterval::stop();
    if (m_inner) m_inner->stop();
}

void ActionEase::update(double t) {
    if (!m_inner) return;
    // The ends are exact whatever rounding the curve has there.
    m_inner->update(t == 0.0 ? 0.0 : t == 1.0 ? 1.0 : ease(t));
}

// While passing through, step takes the time it used off dt, so the difference is what this action
// adds to its own elapsed time.
bool ActionEase::advance(double& dt) {
    if (!m_passThrough) return ActionInterval::advance(dt);
    const double given = dt;
    const bool finished = m_inner->step(dt);
    m_elapsed += given - dt;
    return finished;
}

// The clone comes back as a plain Action, so its type is checked before ownership moves. On
// failure the copy is freed and the null result makes an ease that ends at once.
std::unique_ptr<ActionInterval> ActionEase::cloneInner() const {
    if (!m_inner) return nullptr;
    std::unique_ptr<Action> copy = m_inner->clone();
    auto* interval = dynamic_cast<ActionInterval*>(copy.get());
    if (interval == nullptr) {
        log("actions: the eased action did not clone as an interval action");
        return nullptr;
    }
    return std::unique_ptr<ActionInterval>(static_cast<ActionInterval*>(copy.release()));
}

// For a positive overshoot s the result is negative while t < s / (s + 1), so the inner action
// first backs away from its goal. With s = 1, t = 0.25 gives 0.0625 * (0.5 - 1) = -0.03125.
double EaseBackIn::ease(double t) const {
    const double s = EASE_BACK_OVERSHOOT;
    return t * t * ((s + 1.0) * t - s);
}

std::unique_ptr<Action> EaseBackIn::clone() const {
    return std::make_unique<EaseBackIn>(cloneInner());
}

// This is EaseBackIn mirrored, 1 - in(1 - t), so the result exceeds 1 before it settles there.
double EaseBackOut::ease(double t) const {
    const double s = EASE_BACK_OVERSHOOT;
    const double u = t - 1.0;
    return u * u * ((s + 1.0) * u + s) + 1.0;
}

std::unique_ptr<Action> EaseBackOut::clone() const {
    return std::make_unique<EaseBackOut>(cloneInner());
}

double EaseBackInOut::ease(double t) const {
    const double s = EASE_BACK_OVERSHOOT * 1.525;
    double u = t * 2.0;
    if (u < 1.0) return 0.5 * (u * u * ((s + 1.0) * u - s));
    // Shifts the second half to run from -1 to 0; both halves meet at 0.5 when t = 0.5.
    u -= 2.0;
    return 0.5 * (u * u * ((s + 1.0) * u + s)) + 1.0;
}

std::unique_ptr<Action> EaseBackInOut::clone() const {
    return std::make_unique<EaseBackInOut>(cloneInner());
}

double EaseSineIn::ease(double t) const {
    return 1.0 - std::cos(t * kPi / 2.0);
}

std::unique_ptr<Action> EaseSineIn::clone() const {
    return std::make_unique<EaseSineIn>(cloneInner());
}

double EaseSineOut::ease(double t) const {
    return std::sin(t * kPi / 2.0);
}

std::unique_ptr<Action> EaseSineOut::clone() const {
    return std::make_unique<EaseSineOut>(cloneInner());
}

double EaseSineInOut::ease(double t) const {
    return -0.5 * (std::cos(kPi * t) - 1.0);
}

std::unique_ptr<Action> EaseSineInOut::clone() const {
    return std::make_unique<EaseSineInOut>(cloneInner());
}

EaseIn::EaseIn(std::unique_ptr<ActionInterval> inner, double rate)
    : ActionEase(std::move(inner)), m_rate(checkedRate(rate)) {}

// Powers of negative numbers are undefined, so the power curves stay within [0, 1].
double EaseIn::ease(double t) const {
    return std::pow(std::clamp(t, 0.0, 1.0), m_rate);
}

std::unique_ptr<Action> EaseIn::clone() const {
    return std::make_unique<EaseIn>(cloneInner(), m_rate);
}

EaseOut::EaseOut(std::unique_ptr<ActionInterval> inner, double rate)
    : ActionEase(std::move(inner)), m_rate(checkedRate(rate)) {}

// Inverse of EaseIn at the same rate: with rate 2, t = 0.25 gives 0.5, where EaseIn turns 0.5 into
// 0.25.
double EaseOut::ease(double t) const {
    return std::pow(std::clamp(t, 0.0, 1.0), 1.0 / m_rate);
}

std::unique_ptr<Action> EaseOut::clone() const {
    return std::make_unique<EaseOut>(cloneInner(), m_rate);
}

EaseInOut::EaseInOut(std::unique_ptr<ActionInterval> inner, double rate)
    : ActionEase(std::move(inner)), m_rate(checkedRate(rate)) {}

// Two mirrored half curves joined at 0.5. With rate 2, t = 0.25 gives 0.5 * 0.25 = 0.125 and t =
// 0.75 gives 1 - 0.125 = 0.875.
double EaseInOut::ease(double t) const {
    const double u = std::clamp(t, 0.0, 1.0) * 2.0;
    if (u < 1.0) return 0.5 * std::pow(u, m_rate);
    return 1.0 - 0.5 * std::pow(2.0 - u, m_rate);
}

std::unique_ptr<Action> EaseInOut::clone() const {
    return std::make_unique<EaseInOut>(cloneInner(), m_rate);
}

}  // namespace engine
