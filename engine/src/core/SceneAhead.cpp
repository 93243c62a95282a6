#include "engine/core/SceneAhead.h"

#include <utility>

#include "engine/core/Sprite.h"

namespace engine {

SceneAhead::SceneAhead(const Factory& factory) {
    m_hold = Sprite::holdLoads([this, &factory] { m_scene = factory(); });
    if (!m_scene) drop();
}

SceneAhead::~SceneAhead() {
    drop();
}

SceneAhead::SceneAhead(SceneAhead&& other) noexcept
    : m_scene(std::move(other.m_scene)), m_hold(std::exchange(other.m_hold, 0)) {}

SceneAhead& SceneAhead::operator=(SceneAhead&& other) noexcept {
    if (this != &other) {
        drop();
        m_scene = std::move(other.m_scene);
        m_hold = std::exchange(other.m_hold, 0);
    }
    return *this;
}

std::unique_ptr<Scene> SceneAhead::take() {
    Sprite::releaseLoads(std::exchange(m_hold, 0));
    return std::move(m_scene);
}

void SceneAhead::drop() {
    // The sprites go first, so that no held load outlives its sprite.
    m_scene.reset();
    Sprite::releaseLoads(std::exchange(m_hold, 0));
}

}  // namespace engine
