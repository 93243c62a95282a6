#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Scene.h"

namespace engine {

/// A scene made before it is asked for, by a scene that knows which one follows it (a loading screen). Its sprites'
/// images start decoding on the loader's threads as it is made, but are handed over only once it has been taken
/// (at the director's usual fixed points, as for any scene), so the frames of the scene that made it never wait for
/// them. Until taken it hangs in no tree the director runs: nothing of it is stepped, drawn, heard or reached by
/// input, and its actions and schedules start with the request that takes it. Dropped unused, it goes with its
/// decodes (the loader lets those go as it lets go of any preload no scene takes).
class SceneAhead {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    SceneAhead() = default;
    /// Makes the scene now.
    explicit SceneAhead(const Factory& factory);
    ~SceneAhead();
    SceneAhead(const SceneAhead&) = delete;
    SceneAhead& operator=(const SceneAhead&) = delete;
    SceneAhead(SceneAhead&& other) noexcept;
    SceneAhead& operator=(SceneAhead&& other) noexcept;

    /// Whether a scene is made and not taken yet.
    [[nodiscard]] bool ready() const { return m_scene != nullptr; }
    /// The scene made ahead (null when none is), its sprites' images from now on handed over as any scene's.
    [[nodiscard]] std::unique_ptr<Scene> take();

private:
    void drop();

    std::unique_ptr<Scene> m_scene;
    std::uint64_t m_hold = 0;
};

}  // namespace engine
