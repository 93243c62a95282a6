#include "menus/SplashScreen.h"

std::unique_ptr<engine::Scene> SplashScreen::createScene() {
    auto scene = engine::Scene::create();
    auto layer = std::make_unique<SplashScreen>();
    layer->init();
    scene->addChild(std::move(layer));
    return scene;
}

bool SplashScreen::init() { return true; }
