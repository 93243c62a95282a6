#pragma once

#include <memory>

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

/// The first scene of a launch.
class SplashScreen : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();
    bool init();
};
