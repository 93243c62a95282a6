#pragma once

#include <memory>

#include "engine/actions/ActionInterval.h"

namespace engine {

/// What the progress actions move: a percentage from 0 to 100 (the bar progress indicator of the ui module).
class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    ProgressTarget() = default;
    ProgressTarget(const ProgressTarget&) = delete;
    ProgressTarget& operator=(const ProgressTarget&) = delete;

    virtual void setPercentage(float p) = 0;
    [[nodiscard]] virtual float getPercentage() const = 0;
};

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
    ProgressTarget* m_timer = nullptr;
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
    ProgressTarget* m_timer = nullptr;
};

}  // namespace engine
