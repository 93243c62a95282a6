/*
 * Combines actions: one after another, side by side, or repeated a number of times or without end.
 * The groups own their parts and drive them through step, which lowers dt by the time a part used;
 * what is left goes to the next part or repetition, or back to the caller, so no time is lost at
 * the joins. After stepping a part they check whether its work stopped the group or detached the
 * node, and if so end without touching the remaining parts.
 */
#include "engine/actions/ActionGroups.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Node.h"
#include "engine/host/Log.h"

namespace engine {

namespace {

// Dropping nulls here lets the rest of the group dereference its parts unchecked.
std::vector<std::unique_ptr<Action>> withoutNulls(std::vector<std::unique_ptr<Action>> parts, const char* group) {
    std::vector<std::unique_ptr<Action>> kept;
    kept.reserve(parts.size());
    for (auto& part : parts) {
        if (part) {
            kept.push_back(std::move(part));
        } else {
            log("actions: %s given a null action; it is left out", group);
        }
    }
    return kept;
}

std::vector<std::unique_ptr<Action>> cloneAll(const std::vector<std::unique_ptr<Action>>& parts) {
    std::vector<std::unique_ptr<Action>> copies;
    copies.reserve(parts.size());
    for (const auto& part : parts) copies.push_back(part->clone());
    return copies;
}

}  // namespace

// --- Sequence ---------------------------------------------------------------------------------------------

Sequence::Sequence(std::vector<std::unique_ptr<Action>> parts)
    : ActionInterval(0.0), m_parts(withoutNulls(std::move(parts), "Sequence")) {
    // Summed over m_parts, as the argument has been moved from. One endless part makes the total
    // infinite.
    double total = 0.0;
    for (const auto& part : m_parts) total += part->getDuration();
    m_duration = total;
}

// Parts are not started here but when their turn comes, so that a part reads the node's state as
// its predecessors left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_index = 0;
    m_partStarted = false;
}

void Sequence::stop() {
    ActionInterval::stop();
    // Just the part in progress needs stopping: earlier ones have finished and later ones have not
    // started.
    if (m_partStarted && m_index < m_parts.size()) m_parts[m_index]->stop();
}

// With parts of 1 s and 2 s and dt = 1.5, the first takes 1.0 and the second is started and given
// 0.5 in the same step. The loop goes on even when dt has reached 0, so an instant action runs in
// the step in which the part before it ends.
bool Sequence::advance(double& dt) {
    const double given = dt;
    while (m_index < m_parts.size()) {
        Action& part = *m_parts[m_index];
        if (!m_partStarted) {
            m_partStarted = true;
            part.startWithTarget(m_target);
        }
        const bool finished = part.step(dt);
        // A call-back in the part may have stopped this node's actions or removed the node.
        if (interrupted()) return true;
        if (!finished) {
            m_elapsed += given - dt;
            return false;
        }
        ++m_index;
        m_partStarted = false;
    }
    m_elapsed += given - dt;
    return true;
}

std::unique_ptr<Action> Sequence::clone() const {
    return std::make_unique<Sequence>(cloneAll(m_parts));
}

// --- Spawn ------------------------------------------------------------------------------------------------

Spawn::Spawn(std::vector<std::unique_ptr<Action>> parts)
    : ActionInterval(0.0), m_parts(withoutNulls(std::move(parts), "Spawn")) {
    double longest = 0.0;
    for (const auto& part : m_parts) longest = std::max(longest, part->getDuration());
    m_duration = longest;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_finished.assign(m_parts.size(), false);
    for (auto& part : m_parts) part->startWithTarget(target);
}

void Spawn::stop() {
    ActionInterval::stop();
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        // The flags are sized on start, so the index check covers a stop that comes before it.
        if (i < m_finished.size() && !m_finished[i]) m_parts[i]->stop();
    }
}

bool Spawn::advance(double& dt) {
    if (m_finished.size() != m_parts.size()) m_finished.assign(m_parts.size(), false);
    const double given = dt;
    double used = 0.0;
    bool allFinished = true;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (m_finished[i]) continue;
        // The parts run at the same time, so all of them get the full step from their own copy
        // rather than sharing dt.
        double left = given;
        const bool finished = m_parts[i]->step(left);
        if (interrupted()) return true;
        used = std::max(used, given - left);
        if (finished) {
            m_finished[i] = true;
        } else {
            allFinished = false;
        }
    }
    // While one part is still running the group has used the whole step, even if others ended
    // early.
    if (!allFinished) {
        m_elapsed += given;
        dt = 0.0;
        return false;
    }
    // The group ends with its slowest part: if the last two end after 0.2 and 0.3 of a 0.5 step,
    // 0.3 is used and 0.2 is handed back.
    m_elapsed += used;
    dt = given - used;
    return true;
}

std::unique_ptr<Action> Spawn::clone() const {
    return std::make_unique<Spawn>(cloneAll(m_parts));
}

// --- Repeat -----------------------------------------------------------------------------------------------

Repeat::Repeat(std::unique_ptr<Action> action, unsigned times)
    : ActionInterval(0.0), m_inner(std::move(action)), m_times(times) {
    if (!m_inner) log("actions: Repeat given a null action; it ends at once");
    m_duration = (m_inner && m_times > 0) ? m_inner->getDuration() * m_times : 0.0;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_count = 0;
    if (m_inner && m_times > 0) m_inner->startWithTarget(target);
}

void Repeat::stop() {
    ActionInterval::stop();
    if (m_inner && m_count < m_times) m_inner->stop();
}

// An inner action of 1 s repeated 3 times and given dt = 2.5 completes twice and is left 0.5 into
// its third run. The count bounds the loop even when the inner action takes no time.
bool Repeat::advance(double& dt) {
    if (!m_inner || m_count >= m_times) return true;
    const double given = dt;
    for (;;) {
        const bool finished = m_inner->step(dt);
        if (interrupted()) return true;
        if (!finished) {
            m_elapsed += given - dt;
            return false;
        }
        if (++m_count >= m_times) {
            m_elapsed += given - dt;
            return true;
        }
        // Restarting makes the inner action read the node afresh, so a repeated MoveBy continues
        // from where the last run ended.
        m_inner->startWithTarget(m_target);
    }
}

std::unique_ptr<Action> Repeat::clone() const {
    return std::make_unique<Repeat>(m_inner ? m_inner->clone() : nullptr, m_times);
}

// --- RepeatForever ----------------------------------------------------------------------------------------

RepeatForever::RepeatForever(std::unique_ptr<Action> action) : m_inner(std::move(action)) {
    if (!m_inner) log("actions: RepeatForever given a null action; it does nothing");
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_stopped = false;
    if (m_inner) m_inner->startWithTarget(target);
}

// It does not go through ActionInterval::step, so it cleans dt and checks for a stop or a detached
// node itself.
bool RepeatForever::step(double& dt) {
    if (m_stopped) return true;
    if (!(dt >= 0.0)) dt = 0.0;
    // With nothing to repeat it stays unfinished and uses up the time, so a Sequence does not move
    // past it.
    if (!m_inner) {
        dt = 0.0;
        return false;
    }
    for (;;) {
        const double before = dt;
        const bool finished = m_inner->step(dt);
        if (!m_stopped && m_target != nullptr && m_target->isDetached()) m_stopped = true;
        if (m_stopped) return true;
        if (!finished) return false;
        m_inner->startWithTarget(m_target);
        // A repetition that took no time would repeat without end: the next one waits for the next step.
        if (!(before - dt > 0.0)) {
            dt = 0.0;
            return false;
        }
    }
}

void RepeatForever::stop() {
    m_stopped = true;
    if (m_inner) m_inner->stop();
}

std::unique_ptr<Action> RepeatForever::clone() const {
    return std::make_unique<RepeatForever>(m_inner ? m_inner->clone() : nullptr);
}

// The infinity spreads to the duration of a Sequence or Spawn holding this action, which is how
// ActionEase recognises that it cannot bend it.
double RepeatForever::getDuration() const {
    return std::numeric_limits<double>::infinity();
}

}  // namespace engine
