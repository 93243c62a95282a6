#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Action.h"
#include "engine/core/Color.h"
#include "engine/core/Geometry.h"

namespace engine {

/// Slack in seconds within which an action counts as finished, so that sums of frame times that land a hair
/// short of the duration (21 frames of 1/60 s against 0.35 s) do not cost an extra frame.
inline constexpr double ACTION_TIME_EPSILON = 1e-6;

/// An action that runs over a duration.
///
/// Its start values are read from the target when it starts (`startWithTarget`). Each step advances the
/// elapsed time by at most the time left and applies the state at the linear fraction elapsed / duration
/// through `update`, so a first step of zero time applies the start values. The step on which the elapsed
/// time reaches the duration (within ACTION_TIME_EPSILON) applies the end state exactly and hands back the
/// rest of dt.
class ActionInterval : public Action {
public:
    void startWithTarget(Node* target) override;
    bool step(double& dt) override;
    void stop() override;
    [[nodiscard]] bool isDone() const override { return m_done; }
    [[nodiscard]] double getDuration() const override { return m_duration; }
    /// Seconds consumed since the start.
    [[nodiscard]] double getElapsed() const { return m_elapsed; }

    /// Applies the state at fraction t of the duration: 0 is the start, exactly 1 the end. Easing may pass
    /// values outside [0, 1] (overshoot).
    virtual void update(double t) = 0;

protected:
    /// A negative or non-numeric duration is taken as 0 (with a log line).
    explicit ActionInterval(double duration);

    /// Consumes up to dt, subtracting what was used; true when finished. Composite actions replace it.
    virtual bool advance(double& dt);
    /// For composites: moves forward to fraction t by stepping. A composite cannot run backwards, so a
    /// fraction below the one already reached holds it where it is.
    void seekByStepping(double t);
    /// Whether the action was stopped early or its node was removed from the tree; composites check it after
    /// each call into their parts and run nothing further once it is true.
    [[nodiscard]] bool interrupted();

    double m_duration = 0;
    double m_elapsed = 0;

private:
    bool m_done = false;
    bool m_stopped = false;
    bool m_warnedNoTarget = false;
};

/// Waits.
class DelayTime : public ActionInterval {
public:
    explicit DelayTime(double duration) : ActionInterval(duration) {}
    static std::unique_ptr<DelayTime> create(double duration) { return std::make_unique<DelayTime>(duration); }
    void update(double /*t*/) override {}
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Moves the target in a straight line to an absolute position.
class MoveTo : public ActionInterval {
public:
    MoveTo(double duration, const Vec2& position);
    static std::unique_ptr<MoveTo> create(double duration, const Vec2& position) {
        return std::make_unique<MoveTo>(duration, position);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    Vec2 m_end;
    Vec2 m_start;
};

/// Moves the target by an offset. Moves of the same node that run at once (in a Spawn, say) add up.
class MoveBy : public ActionInterval {
public:
    MoveBy(double duration, const Vec2& delta);
    static std::unique_ptr<MoveBy> create(double duration, const Vec2& delta) {
        return std::make_unique<MoveBy>(duration, delta);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    Vec2 m_delta;
    Vec2 m_start;
    Vec2 m_previous;
};

/// Moves the target by an offset in `jumps` parabolic hops of the given height. Offsets of simultaneous
/// relative moves add up, as with MoveBy.
class JumpBy : public ActionInterval {
public:
    JumpBy(double duration, const Vec2& delta, float height, int jumps);
    static std::unique_ptr<JumpBy> create(double duration, const Vec2& delta, float height, int jumps) {
        return std::make_unique<JumpBy>(duration, delta, height, jumps);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    Vec2 m_delta;
    float m_height;
    int m_jumps;
    Vec2 m_start;
    Vec2 m_previous;
};

/// Hops the target to an absolute position in `jumps` parabolic hops; it lands exactly on the position.
/// With 0 jumps it slides in a straight line.
class JumpTo : public ActionInterval {
public:
    JumpTo(double duration, const Vec2& position, float height, int jumps);
    static std::unique_ptr<JumpTo> create(double duration, const Vec2& position, float height, int jumps) {
        return std::make_unique<JumpTo>(duration, position, height, jumps);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    Vec2 m_end;
    float m_height;
    int m_jumps;
    Vec2 m_start;
};

/// Scales the target to an absolute scale, uniform or per axis.
class ScaleTo : public ActionInterval {
public:
    ScaleTo(double duration, float sx, float sy);
    static std::unique_ptr<ScaleTo> create(double duration, float scale) {
        return std::make_unique<ScaleTo>(duration, scale, scale);
    }
    static std::unique_ptr<ScaleTo> create(double duration, float sx, float sy) {
        return std::make_unique<ScaleTo>(duration, sx, sy);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    float m_endX, m_endY;
    float m_startX = 1.f, m_startY = 1.f;
};

/// Multiplies the target's scale by a factor, uniform or per axis.
class ScaleBy : public ActionInterval {
public:
    ScaleBy(double duration, float fx, float fy);
    static std::unique_ptr<ScaleBy> create(double duration, float factor) {
        return std::make_unique<ScaleBy>(duration, factor, factor);
    }
    static std::unique_ptr<ScaleBy> create(double duration, float fx, float fy) {
        return std::make_unique<ScaleBy>(duration, fx, fy);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    float m_factorX, m_factorY;
    float m_startX = 1.f, m_startY = 1.f;
};

/// Rotates the target to an angle (degrees, clockwise) the short way round: the turn is the difference
/// normalised into (-180, 180]. The rotation ends exactly at the given angle.
class RotateTo : public ActionInterval {
public:
    RotateTo(double duration, float degrees);
    static std::unique_ptr<RotateTo> create(double duration, float degrees) {
        return std::make_unique<RotateTo>(duration, degrees);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    float m_end;
    float m_start = 0.f;
    float m_turn = 0.f;
};

/// Rotates the target by an angle (degrees, clockwise when positive).
class RotateBy : public ActionInterval {
public:
    RotateBy(double duration, float degrees);
    static std::unique_ptr<RotateBy> create(double duration, float degrees) {
        return std::make_unique<RotateBy>(duration, degrees);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    float m_turn;
    float m_start = 0.f;
};

/// Changes the target's opacity to a value, rounding to the nearest step.
class FadeTo : public ActionInterval {
public:
    FadeTo(double duration, std::uint8_t opacity);
    static std::unique_ptr<FadeTo> create(double duration, std::uint8_t opacity) {
        return std::make_unique<FadeTo>(duration, opacity);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    std::uint8_t m_end;
    std::uint8_t m_start = 255;
};

/// Fades the target to full opacity (255) from whatever it has when it starts.
class FadeIn : public FadeTo {
public:
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
    static std::unique_ptr<FadeIn> create(double duration) { return std::make_unique<FadeIn>(duration); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Fades the target to full transparency (0) from whatever it has when it starts.
class FadeOut : public FadeTo {
public:
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
    static std::unique_ptr<FadeOut> create(double duration) { return std::make_unique<FadeOut>(duration); }
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
};

/// Changes the target's colour to a value.
class TintTo : public ActionInterval {
public:
    TintTo(double duration, const Color3B& color);
    static std::unique_ptr<TintTo> create(double duration, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return std::make_unique<TintTo>(duration, Color3B{r, g, b});
    }
    static std::unique_ptr<TintTo> create(double duration, const Color3B& color) {
        return std::make_unique<TintTo>(duration, color);
    }
    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;

private:
    Color3B m_end;
    Color3B m_start;
};

}  // namespace engine
