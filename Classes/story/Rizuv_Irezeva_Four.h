#pragma once

#include <memory>

#include "engine/core/Scene.h"
#include "story/RingScene.h"

/// The fourth story scene: the groom's ring goes onto the bride's finger; it leads to the fifth.
class Rizuv_Irezeva_Four : public RingScene {
public:
    Rizuv_Irezeva_Four();
    static std::unique_ptr<engine::Scene> createScene();

protected:
    [[nodiscard]] std::unique_ptr<engine::Scene> nextScene() const override;
};
