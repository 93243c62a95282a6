#pragma once

#include <memory>

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

namespace engine {
class Sprite;
}  // namespace engine

/// The first scene of a launch: the logo drops in, the more-games links are filled, the ad networks start,
/// and 3.3 s after creation the main screen opens with the first banner.
class SplashScreen : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();
    bool init();

    void Load_Spine_Data(float dt = 0.f);
    void setPackageName(float dt = 0.f);
    void gotoHome(float dt = 0.f);

private:
    void addLogo();

    engine::Sprite* m_background = nullptr;
    engine::Layer* m_gameLayer = nullptr;
    engine::Sprite* m_texture = nullptr;
    engine::Sprite* m_text = nullptr;
    engine::Sprite* m_letterO = nullptr;
    engine::Sprite* m_cap = nullptr;
};
