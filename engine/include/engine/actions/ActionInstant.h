#pragma once

#include <functional>
#include <memory>

#include "engine/core/Action.h"

namespace engine {

/// An action of zero length: its first step does its work, uses no time and finishes.
class ActionInstant : public Action {
public:
    void startWithTarget(Node* target) override;
    bool step(double& dt) override;
    void stop() override { m_done = true; }
    [[nodiscard]] bool isDone() const override { return m_done; }
    [[nodiscard]] double getDuration() const override { return 0.0; }

protected:
    ActionInstant() = default;
    /// Does the work; the target is null when the action was never started on a node.
    virtual void execute(Node* target) = 0;

private:
    bool m_done = false;
};

/// Makes the target visible.
class Show : public ActionInstant {
public:
    static std::unique_ptr<Show> create() { return std::make_unique<Show>(); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

protected:
    void execute(Node* target) override;
};

/// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static std::unique_ptr<Hide> create() { return std::make_unique<Hide>(); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

protected:
    void execute(Node* target) override;
};

/// Flips the target's visibility.
class ToggleVisibility : public ActionInstant {
public:
    static std::unique_ptr<ToggleVisibility> create() { return std::make_unique<ToggleVisibility>(); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

protected:
    void execute(Node* target) override;
};

/// Removes the target from its parent. The node is detached at once and destroyed at the end of the frame;
/// a sequence or repeat that runs this ends with it, running none of its later parts.
class RemoveSelf : public ActionInstant {
public:
    static std::unique_ptr<RemoveSelf> create() { return std::make_unique<RemoveSelf>(); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

protected:
    void execute(Node* target) override;
};

/// Calls a function. The function may stop its node's actions or remove its node from the tree; the
/// sequence, spawn or repeat that runs it then ends without running anything further.
class CallFunc : public ActionInstant {
public:
    /// An empty function is accepted and does nothing (with a log line).
    explicit CallFunc(std::function<void()> fn);
    static std::unique_ptr<CallFunc> create(std::function<void()> fn) {
        return std::make_unique<CallFunc>(std::move(fn));
    }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

protected:
    void execute(Node* target) override;

private:
    std::function<void()> m_fn;
};

}  // namespace engine
