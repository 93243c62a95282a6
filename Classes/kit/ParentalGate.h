#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Layer.h"

namespace engine {
class Sprite;
class Touch;
}  // namespace engine

/// A grown-up's check before anything that leaves the game (a link) or asks for a rewarded ad.
///
/// The gate shows a sum of two numbers, each under ten, whose total is ten or more, over a dimmed screen: the
/// grown-up taps the two digits of the total on a keypad (a one-in-a-hundred guess for a child tapping at
/// random; no word to read, nothing to hear). Two digits entered decide: the right total closes the gate and
/// goes on, a wrong one closes it and the screen under it is as it was. Three wrong totals in a row keep the gate
/// shut for 30 s of game time: a guarded button does nothing then. The close button and the back key close it too.
/// While it shows it takes every touch and the back key, so nothing under it reacts.
///
/// Whether the gate asks at all is the build's WS_PARENTAL_GATE setting; tests and the desktop host may switch it.
class ParentalGate : public engine::Layer {
public:
    /// Runs `proceed` at once when the gate is off; otherwise shows the gate on `host` (a scene's layer) and runs
    /// `proceed` once, after a right answer. Nothing happens while a gate already shows on `host` or while the
    /// gate is shut after three wrong answers.
    static void ask(engine::Node& host, std::function<void()> proceed);

    [[nodiscard]] static bool isOn();
    static void setOn(bool on);
    /// Forgets wrong answers and a shut gate (a new launch).
    static void reset();

    /// The gate showing on `host`, or null.
    [[nodiscard]] static ParentalGate* showingOn(const engine::Node& host);
    /// The sum asked: its two numbers.
    [[nodiscard]] int first() const { return m_first; }
    [[nodiscard]] int second() const { return m_second; }

    static constexpr int kTag = 7270;
    static constexpr int kWrongAnswersToShut = 3;
    static constexpr double kShutSeconds = 30.0;

    explicit ParentalGate(std::function<void()> proceed);

private:
    void build();
    void listen();
    void touchBegan(const engine::Touch& touch);
    void touchEnded(const engine::Touch& touch);
    /// The key (0 to 9 a digit, kCloseKey the close button) under a world point, or -1.
    [[nodiscard]] int keyAt(const engine::Vec2& world) const;
    void press(int key);
    void close();

    std::function<void()> m_proceed;
    int m_first = 0;
    int m_second = 0;
    std::vector<int> m_entered;
    engine::Sprite* m_keys[10] = {};
    engine::Sprite* m_close = nullptr;
    engine::Sprite* m_slots[2] = {};
    int m_followed = -1;  // the finger the gate follows: the latest down; the others press nothing
    int m_pressedKey = -1;
    bool m_closing = false;
};
