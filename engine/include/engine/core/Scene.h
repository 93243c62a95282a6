#pragma once

#include "engine/core/Layer.h"

namespace engine {

/// The root of a scene tree. As large as the visible area and anchored at the middle of its top edge, so
/// that a y scale below 1 squeezes it toward the top and frees a strip at the bottom.
class Scene : public Node {
public:
    Scene();
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }

    /// The name the scene is known by in traces and dumps: its first game layer's class name, or its own.
    [[nodiscard]] virtual std::string sceneName() const;
};

}  // namespace engine
