#pragma once

#include <memory>

#include "engine/actions/ActionInterval.h"

namespace engine {

class ProgressTimer;

/// Moves a ProgressTimer's percentage from one value to another. Another target leaves a log line and is
/// left alone (the action still takes its time).
class ProgressFromTo : public ActionInterval {
public:
    ProgressFromTo(double duration, float fromPercentage, float toPercentage);
    static std::unique_ptr<ProgressFromTo> create(double duration, float fromPercentage, float toPercentage) {
        return std::make_unique<ProgressFromTo>(duration, fromPercentage, toPercentage);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    float m_from;
    float m_to;
    ProgressTimer* m_timer = nullptr;
};

/// Moves a ProgressTimer's percentage from its value at the start to another. Another target leaves a log
/// line and is left alone.
class ProgressTo : public ActionInterval {
public:
    ProgressTo(double duration, float toPercentage);
    static std::unique_ptr<ProgressTo> create(double duration, float toPercentage) {
        return std::make_unique<ProgressTo>(duration, toPercentage);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    float m_to;
    float m_from = 0.f;
    ProgressTimer* m_timer = nullptr;
};

}  // namespace engine
