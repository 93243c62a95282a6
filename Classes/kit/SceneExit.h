#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Node;
class Scene;
}  // namespace engine

/// How a scene leaves: once. The first way out that a scene begins (the done button, the back key, a button of
/// the settings panel, the play button) decides; every later one is refused, so a scene never starts two fades
/// or a second loading screen, and a tap that comes after the decision plays nothing and changes nothing.
/// One back-key press reaches two listeners (the settings panel's, then the scene's own): both claims of that one
/// key event are granted, and the scene's request takes the place of the panel's pending one; a later press,
/// even in the same frame, is refused.
///
/// The looping effects a scene starts (the clock, the shower, later the trimmer and the dryer) are kept here
/// and stop when the scene leaves; one-shot effects play out.
class SceneExit {
public:
    enum class Way { Done, BackKey, Panel, Play, Pick, Home };

    /// A scene layer that owns an exit; the settings panel inside it leaves through that exit.
    class Owner {
    public:
        virtual ~Owner() = default;
        [[nodiscard]] virtual SceneExit& sceneExit() = 0;
    };
    /// The exit of the scene layer `node` belongs to (the nearest owner among its ancestors), or null.
    [[nodiscard]] static SceneExit* of(engine::Node* node);

    /// Claims the way out; false when the scene has begun to leave already.
    bool begin(Way way);
    [[nodiscard]] bool leaving() const { return m_way.has_value(); }

    /// Replaces the running scene by `next`; the scene's looping effects stop.
    void go(std::unique_ptr<engine::Scene> next);
    /// Keeps a looping effect the scene started, so that it stops when the scene leaves. Once the scene has
    /// gone (its replacement waits for the next frame, and a touch may still reach it) the effect stops at once.
    void keepLoop(unsigned id);
    /// Stops the kept looping effects that still sound.
    void stopLoops();

private:
    std::optional<Way> m_way;
    std::uint64_t m_keyEvent = 0;
    bool m_gone = false;
    std::vector<unsigned> m_loops;
};
