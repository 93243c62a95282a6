/*
 * Binds the shared ring play to the first entry of kRingScenes, whose lastScene is false, so its
 * done tap marks no level.
 */
#include "story/Rizuv_Irezeva_Four.h"

#include "kit/SceneKit.h"
#include "story/Rizuv_Irezeva_Five.h"

using namespace engine;

Rizuv_Irezeva_Four::Rizuv_Irezeva_Four() : RingScene(kRingScenes[0]) {}

std::unique_ptr<Scene> Rizuv_Irezeva_Four::createScene() {
    return makeGameScene<Rizuv_Irezeva_Four>();
}

std::unique_ptr<Scene> Rizuv_Irezeva_Four::nextScene() const {
    return Rizuv_Irezeva_Five::createScene();
}
