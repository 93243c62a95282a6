#pragma once

#include <memory>

#include "engine/core/Scene.h"
#include "story/RingScene.h"

/// The fifth and last story scene: the bride's ring goes onto the groom's finger; its done tap marks the story level
/// finished and leads to the loading screen.
class Rizuv_Irezeva_Five : public RingScene {
public:
    Rizuv_Irezeva_Five();
    static std::unique_ptr<engine::Scene> createScene();

protected:
    [[nodiscard]] std::unique_ptr<engine::Scene> nextScene() const override;
};
