/*
 * Changes a node's position, scale, rotation, opacity or colour gradually over a duration. The
 * step method guards against finished, unstarted and stopped actions and calls advance, which
 * turns elapsed time into a fraction from 0 to 1 and calls update to write the property. Starting
 * an action resets its clock and reads the node's current value as the start, so it must precede
 * stepping. The exact end value is written at fraction 1, and fractions outside 0 to 1 can arrive
 * from an overshooting ease.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/host/Log.h"

namespace engine {

namespace {

// Infinity is let through on purpose of the test: it marks an action without an end, which
// ActionEase looks for.
double checkedDuration(double duration) {
    if (std::isnan(duration) || duration < 0.0) {
        log("actions: invalid duration %g taken as 0", duration);
        return 0.0;
    }
    return duration;
}

// The sum is done in double to limit rounding, and t is not clamped, so an overshooting ease
// carries the value past its ends.
float lerp(float a, float b, double t) {
    return static_cast<float>(a + (static_cast<double>(b) - a) * t);
}

Vec2 lerp(const Vec2& a, const Vec2& b, double t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

// Clamped before the cast, because converting a double outside the byte range is undefined. From
// 200 to 250 at t = 1.2 the sum is 260 and the result 255.
std::uint8_t lerpByte(std::uint8_t a, std::uint8_t b, double t) {
    const double v = std::round(a + (static_cast<double>(b) - a) * t);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

int checkedJumps(int jumps) {
    if (jumps < 0) {
        log("actions: negative jump count %d taken as 0", jumps);
        return 0;
    }
    return jumps;
}

// Height above the straight path after fraction t of `jumps` equal parabolic hops.
double hopHeight(double t, float height, int jumps) {
    if (jumps == 0) return 0.0;
    // The fraction within the current hop. With 2 jumps, t = 0.25 gives 0.5, the top of the first
    // hop, and t = 0.5 gives 0, the landing between the two.
    const double frac = std::fmod(t * jumps, 1.0);
    // The factor 4 makes the peak equal to height, since frac * (1 - frac) is at most 0.25.
    return 4.0 * height * frac * (1.0 - frac);
}

}  // namespace

// --- ActionInterval ---------------------------------------------------------------------------------------

ActionInterval::ActionInterval(double duration) : m_duration(checkedDuration(duration)) {}

// A full reset, so the same object can be run again by Repeat or RepeatForever.
void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0.0;
    m_done = false;
    m_stopped = false;
}

// On entry dt is the time available and on return the time not used. True means finished, and
// later calls return true without using time.
bool ActionInterval::step(double& dt) {
    if (m_done) return true;
    if (m_target == nullptr) {
        // The flag is not cleared by a restart, so one object logs this once.
        if (!m_warnedNoTarget) {
            log("actions: an action was stepped without being started on a node; it ends at once");
            m_warnedNoTarget = true;
        }
        m_done = true;
        return true;
    }
    // Written as a negation so that NaN becomes 0 as well as negative time.
    if (!(dt >= 0.0)) dt = 0.0;
    const bool finished = advance(dt);
    // Work done inside advance may have called stop on this action, which ends it even if advance
    // reports more to do.
    if (finished || m_stopped) m_done = true;
    return m_done;
}

void ActionInterval::stop() {
    m_stopped = true;
    m_done = true;
}

// Groups call this after stepping a part, and must return at once when it is true. The result
// sticks until the next start.
bool ActionInterval::interrupted() {
    // A removed node is destroyed at the end of the frame and never stepped again: what is left of the
    // action ends here rather than work on a node that is no longer in the scene.
    if (!m_stopped && m_target != nullptr && m_target->isDetached()) m_stopped = true;
    if (m_stopped) m_done = true;
    return m_stopped;
}

bool ActionInterval::advance(double& dt) {
    const double remaining = m_duration - m_elapsed;
    // The tolerance ends an action that rounding has left a hair short, instead of leaving a
    // sliver for another step. A zero duration also lands here, so the division below does not see
    // 0.
    if (dt + ACTION_TIME_EPSILON >= remaining) {
        // With a duration of 1, 0.9 elapsed and dt = 0.25, 0.1 is used and 0.15 is left. The clamp
        // keeps dt from going negative when the tolerance let the action end slightly early.
        dt -= std::clamp(remaining, 0.0, dt);
        m_elapsed = m_duration;
        update(1.0);
        return true;
    }
    m_elapsed += dt;
    dt = 0.0;
    // For an infinite duration this fraction stays 0.
    update(m_elapsed / m_duration);
    return false;
}

void ActionInterval::seekByStepping(double t) {
    if (m_done || m_target == nullptr) return;
    // Past the end, give more than enough time so that every part finishes despite rounding.
    double dt = t >= 1.0 ? (m_duration - m_elapsed) + 1.0 : t * m_duration - m_elapsed;
    if (!(dt >= 0.0)) dt = 0.0;
    if (advance(dt)) m_done = true;
}

// --- DelayTime --------------------------------------------------------------------------------------------

std::unique_ptr<Action> DelayTime::clone() const {
    return std::make_unique<DelayTime>(m_duration);
}

// --- MoveTo / MoveBy --------------------------------------------------------------------------------------

MoveTo::MoveTo(double duration, const Vec2& position) : ActionInterval(duration), m_end(position) {}

// The start is read here rather than in the constructor, so the move begins wherever the node is
// when its turn comes.
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) m_start = target->getPosition();
}

void MoveTo::update(double t) {
    if (m_target == nullptr) return;
    m_target->setPosition(t == 1.0 ? m_end : lerp(m_start, m_end, t));
}

// Copies the settings but not the progress or start position, so the clone has to be started on a
// node of its own.
std::unique_ptr<Action> MoveTo::clone() const {
    return std::make_unique<MoveTo>(m_duration, m_end);
}

MoveBy::MoveBy(double duration, const Vec2& delta) : ActionInterval(duration), m_delta(delta) {}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) m_start = m_previous = target->getPosition();
}

// Keeps m_previous as the position it last wrote, so any difference found now is someone else's
// movement. If it wrote x = 10 and finds 13, the start shifts by 3 and both movements add up. This
// lets two MoveBy actions run together in a Spawn.
void MoveBy::update(double t) {
    if (m_target == nullptr) return;
    // Whatever else moved the node since the last update (another relative move) carries over.
    m_start += m_target->getPosition() - m_previous;
    const Vec2 p = t == 1.0 ? m_start + m_delta : m_start + m_delta * static_cast<float>(t);
    m_target->setPosition(p);
    m_previous = p;
}

std::unique_ptr<Action> MoveBy::clone() const {
    return std::make_unique<MoveBy>(m_duration, m_delta);
}

// --- JumpBy / JumpTo --------------------------------------------------------------------------------------

JumpBy::JumpBy(double duration, const Vec2& delta, float height, int jumps)
    : ActionInterval(duration), m_delta(delta), m_height(height), m_jumps(checkedJumps(jumps)) {}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) m_start = m_previous = target->getPosition();
}

void JumpBy::update(double t) {
    if (m_target == nullptr) return;
    // Keeps movement made by others since the last update, as in MoveBy.
    m_start += m_target->getPosition() - m_previous;
    Vec2 p = m_start + m_delta;
    if (t != 1.0) {
        p.x = static_cast<float>(m_start.x + m_delta.x * t);
        // The hop is added to y on top of the straight path, so a delta with its own y still
        // climbs or falls along the way.
        p.y = static_cast<float>(m_start.y + m_delta.y * t + hopHeight(t, m_height, m_jumps));
    }
    m_target->setPosition(p);
    m_previous = p;
}

std::unique_ptr<Action> JumpBy::clone() const {
    return std::make_unique<JumpBy>(m_duration, m_delta, m_height, m_jumps);
}

JumpTo::JumpTo(double duration, const Vec2& position, float height, int jumps)
    : ActionInterval(duration), m_end(position), m_height(height), m_jumps(checkedJumps(jumps)) {}

void JumpTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) m_start = target->getPosition();
}

// Writes positions computed from the fixed start and end, so unlike JumpBy it overrides other
// movement of the node while it runs.
void JumpTo::update(double t) {
    if (m_target == nullptr) return;
    if (t == 1.0) {
        m_target->setPosition(m_end);
        return;
    }
    Vec2 p = lerp(m_start, m_end, t);
    p.y = static_cast<float>(p.y + hopHeight(t, m_height, m_jumps));
    m_target->setPosition(p);
}

std::unique_ptr<Action> JumpTo::clone() const {
    return std::make_unique<JumpTo>(m_duration, m_end, m_height, m_jumps);
}

// --- ScaleTo / ScaleBy ------------------------------------------------------------------------------------

ScaleTo::ScaleTo(double duration, float sx, float sy) : ActionInterval(duration), m_endX(sx), m_endY(sy) {}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(double t) {
    if (m_target == nullptr) return;
    if (t == 1.0) {
        m_target->setScale(m_endX, m_endY);
    } else {
        m_target->setScale(lerp(m_startX, m_endX, t), lerp(m_startY, m_endY, t));
    }
}

std::unique_ptr<Action> ScaleTo::clone() const {
    return std::make_unique<ScaleTo>(m_duration, m_endX, m_endY);
}

ScaleBy::ScaleBy(double duration, float fx, float fy) : ActionInterval(duration), m_factorX(fx), m_factorY(fy) {}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

// The factor applies to the scale found at the start: from 2 with factor 1.5 the end is 3 and the
// halfway value 2.5. Scale changes made by others meanwhile are overwritten.
void ScaleBy::update(double t) {
    if (m_target == nullptr) return;
    const float endX = m_startX * m_factorX;
    const float endY = m_startY * m_factorY;
    if (t == 1.0) {
        m_target->setScale(endX, endY);
    } else {
        m_target->setScale(lerp(m_startX, endX, t), lerp(m_startY, endY, t));
    }
}

std::unique_ptr<Action> ScaleBy::clone() const {
    return std::make_unique<ScaleBy>(m_duration, m_factorX, m_factorY);
}

// --- RotateTo / RotateBy ----------------------------------------------------------------------------------

RotateTo::RotateTo(double duration, float degrees) : ActionInterval(duration), m_end(degrees) {}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    m_start = target->getRotation();
    // Reduces the turn to the shorter way round, in the range above -180 up to 180. From 350 to 10
    // the difference is -340, which becomes +20; an exact half turn goes in the positive
    // direction.
    double turn = std::fmod(static_cast<double>(m_end) - m_start, 360.0);
    if (turn > 180.0) {
        turn -= 360.0;
    } else if (turn <= -180.0) {
        turn += 360.0;
    }
    m_turn = static_cast<float>(turn);
}

void RotateTo::update(double t) {
    if (m_target == nullptr) return;
    // The short way may end a whole turn away from the requested angle (200 to 10 runs through 370): land
    // on the angle itself, which looks the same.
    m_target->setRotation(t == 1.0 ? m_end : static_cast<float>(m_start + m_turn * t));
}

std::unique_ptr<Action> RotateTo::clone() const {
    return std::make_unique<RotateTo>(m_duration, m_end);
}

RotateBy::RotateBy(double duration, float degrees) : ActionInterval(duration), m_turn(degrees) {}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) m_start = target->getRotation();
}

// The turn is used as given, without shortening, so 720 makes two full turns. The angle is
// computed from the start, so rotation by others is overwritten.
void RotateBy::update(double t) {
    if (m_target == nullptr) return;
    m_target->setRotation(t == 1.0 ? m_start + m_turn : static_cast<float>(m_start + m_turn * t));
}

std::unique_ptr<Action> RotateBy::clone() const {
    return std::make_unique<RotateBy>(m_duration, m_turn);
}

// --- FadeTo / FadeIn / FadeOut ----------------------------------------------------------------------------

FadeTo::FadeTo(double duration, std::uint8_t opacity) : ActionInterval(duration), m_end(opacity) {}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) m_start = target->getOpacity();
}

// Intermediate opacities are rounded to whole bytes, so a short range over a long time moves in
// visible steps of 1.
void FadeTo::update(double t) {
    if (m_target == nullptr) return;
    m_target->setOpacity(t == 1.0 ? m_end : lerpByte(m_start, m_end, t));
}

std::unique_ptr<Action> FadeTo::clone() const {
    return std::make_unique<FadeTo>(m_duration, m_end);
}

// The clone is rebuilt from the duration alone and keeps its own type.
std::unique_ptr<Action> FadeIn::clone() const {
    return std::make_unique<FadeIn>(m_duration);
}

std::unique_ptr<Action> FadeOut::clone() const {
    return std::make_unique<FadeOut>(m_duration);
}

// --- TintTo -----------------------------------------------------------------------------------------------

TintTo::TintTo(double duration, const Color3B& color) : ActionInterval(duration), m_end(color) {}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) m_start = target->getColor();
}

void TintTo::update(double t) {
    if (m_target == nullptr) return;
    if (t == 1.0) {
        m_target->setColor(m_end);
        return;
    }
    // The three channels are blended and rounded separately, from the colour read at the start.
    m_target->setColor(
        {lerpByte(m_start.r, m_end.r, t), lerpByte(m_start.g, m_end.g, t), lerpByte(m_start.b, m_end.b, t)});
}

std::unique_ptr<Action> TintTo::clone() const {
    return std::make_unique<TintTo>(m_duration, m_end);
}

}  // namespace engine
