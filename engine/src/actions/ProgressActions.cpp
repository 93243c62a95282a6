/*
 * Drives the percentage of a progress timer linearly with the action's progress. ProgressFromTo
 * carries its start value from construction, while ProgressTo reads it from the timer at each
 * start. Both look up the timer in startWithTarget, and their updates do nothing when the target
 * is of another kind.
 */
#include "engine/actions/ProgressActions.h"

#include "engine/core/Node.h"
#include "engine/host/Log.h"

namespace engine {

namespace {

ProgressTarget* progressTimerOf(Node* target, const char* action) {
    auto* timer = dynamic_cast<ProgressTarget*>(target);
    // A null target is passed over silently; only a node of the wrong kind is logged.
    if (target != nullptr && timer == nullptr) log("actions: %s needs a ProgressTimer; the node is left alone", action);
    return timer;
}

float lerp(float a, float b, double t) {
    // At t == 1.0 the end value is returned as it is, free of rounding. From 20 to 80, t = 0.25
    // gives 35.
    return t == 1.0 ? b : static_cast<float>(a + (static_cast<double>(b) - a) * t);
}

}  // namespace

ProgressFromTo::ProgressFromTo(double duration, float fromPercentage, float toPercentage)
    : ActionInterval(duration), m_from(fromPercentage), m_to(toPercentage) {}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_timer = progressTimerOf(target, "ProgressFromTo");
}

void ProgressFromTo::update(double t) {
    if (m_timer != nullptr) m_timer->setPercentage(lerp(m_from, m_to, t));
}

std::unique_ptr<Action> ProgressFromTo::clone() const {
    return std::make_unique<ProgressFromTo>(m_duration, m_from, m_to);
}

ProgressTo::ProgressTo(double duration, float toPercentage) : ActionInterval(duration), m_to(toPercentage) {}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_timer = progressTimerOf(target, "ProgressTo");
    if (m_timer != nullptr) m_from = m_timer->getPercentage();
}

void ProgressTo::update(double t) {
    if (m_timer != nullptr) m_timer->setPercentage(lerp(m_from, m_to, t));
}

std::unique_ptr<Action> ProgressTo::clone() const {
    // The start value is not handed on, since the clone reads its own when it starts.
    return std::make_unique<ProgressTo>(m_duration, m_to);
}

}  // namespace engine
