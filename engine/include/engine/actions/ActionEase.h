#pragma once

#include <memory>

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Overshoot of the back easings.
inline constexpr double EASE_BACK_OVERSHOOT = 1.70158;

/// Runs an interval action through an easing curve: the inner action's state at time t is the one it would
/// have at fraction ease(t / duration). The curve maps 0 to 0 and 1 to 1 and may leave [0, 1] in between.
///
/// A null inner action gives an action that finishes at once; an inner action that never ends (one holding
/// a RepeatForever) cannot be eased and runs unchanged. Both leave a log line.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(double t) override;
    [[nodiscard]] ActionInterval* getInnerAction() const { return m_inner.get(); }
    /// The curve itself, for t in [0, 1].
    [[nodiscard]] virtual double ease(double t) const = 0;

protected:
    explicit ActionEase(std::unique_ptr<ActionInterval> inner);
    bool advance(double& dt) override;
    [[nodiscard]] std::unique_ptr<ActionInterval> cloneInner() const;

private:
    std::unique_ptr<ActionInterval> m_inner;
    bool m_passThrough = false;
};

/// Pulls back below the start before heading to the end.
class EaseBackIn : public ActionEase {
public:
    explicit EaseBackIn(std::unique_ptr<ActionInterval> inner) : ActionEase(std::move(inner)) {}
    static std::unique_ptr<EaseBackIn> create(std::unique_ptr<ActionInterval> inner) {
        return std::make_unique<EaseBackIn>(std::move(inner));
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Overshoots the end and settles back on it.
class EaseBackOut : public ActionEase {
public:
    explicit EaseBackOut(std::unique_ptr<ActionInterval> inner) : ActionEase(std::move(inner)) {}
    static std::unique_ptr<EaseBackOut> create(std::unique_ptr<ActionInterval> inner) {
        return std::make_unique<EaseBackOut>(std::move(inner));
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Pulls back below the start, then overshoots the end (overshoot 1.70158 * 1.525).
class EaseBackInOut : public ActionEase {
public:
    explicit EaseBackInOut(std::unique_ptr<ActionInterval> inner) : ActionEase(std::move(inner)) {}
    static std::unique_ptr<EaseBackInOut> create(std::unique_ptr<ActionInterval> inner) {
        return std::make_unique<EaseBackInOut>(std::move(inner));
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Starts slowly: sine curve.
class EaseSineIn : public ActionEase {
public:
    explicit EaseSineIn(std::unique_ptr<ActionInterval> inner) : ActionEase(std::move(inner)) {}
    static std::unique_ptr<EaseSineIn> create(std::unique_ptr<ActionInterval> inner) {
        return std::make_unique<EaseSineIn>(std::move(inner));
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Ends slowly: sine curve.
class EaseSineOut : public ActionEase {
public:
    explicit EaseSineOut(std::unique_ptr<ActionInterval> inner) : ActionEase(std::move(inner)) {}
    static std::unique_ptr<EaseSineOut> create(std::unique_ptr<ActionInterval> inner) {
        return std::make_unique<EaseSineOut>(std::move(inner));
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Starts and ends slowly: sine curve.
class EaseSineInOut : public ActionEase {
public:
    explicit EaseSineInOut(std::unique_ptr<ActionInterval> inner) : ActionEase(std::move(inner)) {}
    static std::unique_ptr<EaseSineInOut> create(std::unique_ptr<ActionInterval> inner) {
        return std::make_unique<EaseSineInOut>(std::move(inner));
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Starts slowly: t to the power `rate`.
class EaseIn : public ActionEase {
public:
    /// A rate that is not positive is taken as 1 (linear), with a log line.
    EaseIn(std::unique_ptr<ActionInterval> inner, double rate);
    static std::unique_ptr<EaseIn> create(std::unique_ptr<ActionInterval> inner, double rate) {
        return std::make_unique<EaseIn>(std::move(inner), rate);
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    double m_rate;
};

/// Ends slowly: t to the power 1 / `rate`.
class EaseOut : public ActionEase {
public:
    /// A rate that is not positive is taken as 1 (linear), with a log line.
    EaseOut(std::unique_ptr<ActionInterval> inner, double rate);
    static std::unique_ptr<EaseOut> create(std::unique_ptr<ActionInterval> inner, double rate) {
        return std::make_unique<EaseOut>(std::move(inner), rate);
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    double m_rate;
};

/// Starts and ends slowly: the two halves of EaseIn with the same rate.
class EaseInOut : public ActionEase {
public:
    /// A rate that is not positive is taken as 1 (linear), with a log line.
    EaseInOut(std::unique_ptr<ActionInterval> inner, double rate);
    static std::unique_ptr<EaseInOut> create(std::unique_ptr<ActionInterval> inner, double rate) {
        return std::make_unique<EaseInOut>(std::move(inner), rate);
    }
    [[nodiscard]] double ease(double t) const override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    double m_rate;
};

}  // namespace engine
