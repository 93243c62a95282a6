#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/actions/ActionInterval.h"

namespace engine {

namespace detail {
template <class... A>
std::vector<std::unique_ptr<Action>> collectActions(std::unique_ptr<A>... actions) {
    static_assert((std::is_base_of_v<Action, A> && ...), "only actions can be grouped");
    std::vector<std::unique_ptr<Action>> list;
    list.reserve(sizeof...(A));
    (list.push_back(std::move(actions)), ...);
    return list;
}
}  // namespace detail

/// Runs its parts one after the other. Each part starts (and reads its start values) when the one before
/// ends, in the same step, with the time that step has left; so zero-length parts run in the frame in which
/// the part before them ends. Null parts are dropped with a log line.
class Sequence : public ActionInterval {
public:
    explicit Sequence(std::vector<std::unique_ptr<Action>> parts);
    static std::unique_ptr<Sequence> create(std::vector<std::unique_ptr<Action>> parts) {
        return std::make_unique<Sequence>(std::move(parts));
    }
    /// `Sequence::create(MoveTo::create(...), CallFunc::create(...), ...)`.
    template <class... A>
    static std::unique_ptr<Sequence> create(std::unique_ptr<A>... parts) {
        return create(detail::collectActions(std::move(parts)...));
    }

    void startWithTarget(Node* target) override;
    void stop() override;
    /// Used under easing: moves forward to the given fraction of the whole sequence.
    void update(double t) override { seekByStepping(t); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
    [[nodiscard]] std::size_t size() const { return m_parts.size(); }

protected:
    bool advance(double& dt) override;

private:
    std::vector<std::unique_ptr<Action>> m_parts;
    std::size_t m_index = 0;
    bool m_partStarted = false;
};

/// Runs its parts side by side: all start together, and it is done when the longest is done. Null parts are
/// dropped with a log line.
class Spawn : public ActionInterval {
public:
    explicit Spawn(std::vector<std::unique_ptr<Action>> parts);
    static std::unique_ptr<Spawn> create(std::vector<std::unique_ptr<Action>> parts) {
        return std::make_unique<Spawn>(std::move(parts));
    }
    /// `Spawn::create(MoveTo::create(...), FadeOut::create(...), ...)`.
    template <class... A>
    static std::unique_ptr<Spawn> create(std::unique_ptr<A>... parts) {
        return create(detail::collectActions(std::move(parts)...));
    }

    void startWithTarget(Node* target) override;
    void stop() override;
    /// Used under easing: moves forward to the given fraction of the longest part.
    void update(double t) override { seekByStepping(t); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

protected:
    bool advance(double& dt) override;

private:
    std::vector<std::unique_ptr<Action>> m_parts;
    std::vector<bool> m_finished;
};

/// Runs an action a number of times. Every repetition restarts the action on the target, so its start values
/// are read afresh: relative actions accumulate, absolute ones head for the same end again. The repetitions
/// follow each other without a gap; n repetitions of a d-second action end at n * d.
class Repeat : public ActionInterval {
public:
    /// A null action, or 0 times, gives an action that finishes at once (a null one with a log line).
    Repeat(std::unique_ptr<Action> action, unsigned times);
    static std::unique_ptr<Repeat> create(std::unique_ptr<Action> action, unsigned times) {
        return std::make_unique<Repeat>(std::move(action), times);
    }

    void startWithTarget(Node* target) override;
    void stop() override;
    /// Used under easing: moves forward to the given fraction of all repetitions.
    void update(double t) override { seekByStepping(t); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
    /// Repetitions finished so far.
    [[nodiscard]] unsigned getCompletedRepetitions() const { return m_count; }

protected:
    bool advance(double& dt) override;

private:
    std::unique_ptr<Action> m_inner;
    unsigned m_times;
    unsigned m_count = 0;
};

/// Runs an action again and again until it is stopped; it never finishes by itself. Repetitions follow each
/// other without a gap, except that an action of zero length repeats once per step rather than without end.
class RepeatForever : public Action {
public:
    /// A null action gives an action that does nothing until stopped (with a log line).
    explicit RepeatForever(std::unique_ptr<Action> action);
    static std::unique_ptr<RepeatForever> create(std::unique_ptr<Action> action) {
        return std::make_unique<RepeatForever>(std::move(action));
    }

    void startWithTarget(Node* target) override;
    bool step(double& dt) override;
    void stop() override;
    [[nodiscard]] bool isDone() const override { return m_stopped; }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
    [[nodiscard]] double getDuration() const override;

private:
    std::unique_ptr<Action> m_inner;
    bool m_stopped = false;
};

}  // namespace engine
