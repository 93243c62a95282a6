#include "story/Rizuv_Irezeva_Five.h"

#include "kit/SceneKit.h"

using namespace engine;

Rizuv_Irezeva_Five::Rizuv_Irezeva_Five() : RingScene(kRingScenes[1]) {}

std::unique_ptr<Scene> Rizuv_Irezeva_Five::createScene() {
    return makeGameScene<Rizuv_Irezeva_Five>();
}

std::unique_ptr<Scene> Rizuv_Irezeva_Five::nextScene() const {
    return loadingScreen();
}
