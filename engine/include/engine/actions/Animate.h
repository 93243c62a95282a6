#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/ActionInterval.h"

namespace engine {

class Sprite;

/// A frame animation: image files shown in turn, each for the same delay, played `loops` times.
class Animation {
public:
    Animation() = default;
    /// A delay that is not positive, or 0 loops, is corrected when an Animate is made from it.
    Animation(std::vector<std::string> frames, double delayPerFrame, unsigned loops = 1)
        : m_frames(std::move(frames)), m_delay(delayPerFrame), m_loops(loops) {}

    void addFrame(const std::string& file) { m_frames.push_back(file); }
    [[nodiscard]] const std::vector<std::string>& getFrames() const { return m_frames; }
    /// Seconds each frame shows.
    void setDelayPerUnit(double seconds) { m_delay = seconds; }
    [[nodiscard]] double getDelayPerUnit() const { return m_delay; }
    void setLoops(unsigned loops) { m_loops = loops; }
    [[nodiscard]] unsigned getLoops() const { return m_loops; }
    /// Whether the sprite gets its original image back when the animation ends (default off: it keeps the
    /// last frame). An animation stopped early keeps the frame it has reached either way, and so does a sprite
    /// that had no image to begin with.
    void setRestoreOriginalFrame(bool restore) { m_restore = restore; }
    [[nodiscard]] bool getRestoreOriginalFrame() const { return m_restore; }
    /// Frames times delay times loops.
    [[nodiscard]] double getDuration() const {
        return static_cast<double>(m_frames.size()) * m_delay * static_cast<double>(m_loops);
    }

private:
    std::vector<std::string> m_frames;
    double m_delay = 0.1;
    unsigned m_loops = 1;
    bool m_restore = false;
};

/// Plays an Animation on a Sprite by swapping its image: frame i of a loop shows from i * delay on, and the
/// first frame shows on the first step. The image is set only when the frame changes. A target that is not a
/// sprite, an empty animation, a delay that is not positive (taken as 0.1 s) or 0 loops (taken as 1) leave
/// a log line.
class Animate : public ActionInterval {
public:
    explicit Animate(Animation animation);
    static std::unique_ptr<Animate> create(Animation animation) {
        return std::make_unique<Animate>(std::move(animation));
    }

    void startWithTarget(Node* target) override;
    void update(double t) override;
    [[nodiscard]] std::unique_ptr<Action> clone() const override;
    [[nodiscard]] const Animation& getAnimation() const { return m_animation; }

private:
    void show(std::size_t frame);

    Animation m_animation;
    Sprite* m_sprite = nullptr;
    std::string m_original;
    std::size_t m_shown = 0;
    bool m_showing = false;
};

}  // namespace engine
