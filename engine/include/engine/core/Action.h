#pragma once

#include <memory>

namespace engine {

class Node;

/// A timed change of a node. The node that runs an action owns it.
///
/// `step` consumes time: it advances by at most `dt`, subtracts what it used and returns true once the
/// action is done. An action of duration d started at t therefore ends exactly at t + d, and the rest of
/// the frame passes on to the next action of a sequence (zero-length actions run in the same frame).
class Action {
public:
    virtual ~Action() = default;
    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    /// Binds the action to its node and resets it to its start.
    virtual void startWithTarget(Node* target) { m_target = target; }
    /// Advances by up to dt seconds, subtracting what was used; true when finished.
    virtual bool step(double& dt) = 0;
    /// Stops early (the action is dropped by its node after this).
    virtual void stop() {}
    [[nodiscard]] virtual bool isDone() const = 0;
    /// A fresh copy, not started.
    [[nodiscard]] virtual std::unique_ptr<Action> clone() const = 0;
    /// Total duration in seconds; infinite for actions that repeat forever.
    [[nodiscard]] virtual double getDuration() const = 0;

    [[nodiscard]] Node* getTarget() const { return m_target; }
    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] int getTag() const { return m_tag; }

protected:
    Node* m_target = nullptr;

private:
    int m_tag = -1;
};

}  // namespace engine
