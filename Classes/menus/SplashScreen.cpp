#include "menus/SplashScreen.h"

#include "BuildSettings.h"
#include "bridge/NativeAdNetwork.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Log.h"
#include "engine/input/EventListener.h"
#include "kit/SceneKit.h"
#include "menus/Main_Screen.h"
#include "shell/AppDelegate.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

void runFirstScene() {
    Director::getInstance()->setReplaceHook(&NativeAdNetwork::carryBannerSqueeze);
    Director::getInstance()->runWithScene(SplashScreen::createScene());
}

std::unique_ptr<Scene> SplashScreen::createScene() {
    return makeGameScene<SplashScreen>();
}

bool SplashScreen::init() {
    addTouchLogListeners(this);

    auto background = Sprite::create("SP_New_White_Bg.png");
    background->setPosition(viewRelative(kDesignCentre));
    m_background = addChild(std::move(background));

    addLogo();

    scheduleOnce([this](float dt) { Load_Spine_Data(dt); }, 0.5f, "Load_Spine_Data");
    scheduleOnce([this](float dt) { setPackageName(dt); }, 1.25f, "setPackageName");
    scheduleOnce([this](float dt) { gotoHome(dt); }, 3.3f, "gotoHome");

    addBottomStrip(this, 7.f);
    return true;
}

void SplashScreen::addLogo() {
    const Vec2 ds = designScale();

    auto gameLayer = Layer::create();
    gameLayer->setPosition(gameLayerOffset());
    m_gameLayer = addChild(std::move(gameLayer), 2);

    auto texture = Sprite::create("SP_New_Texture.png");
    texture->setPosition(designPoint(341.f, 584.f));
    m_texture = m_gameLayer->addChild(std::move(texture));

    auto text = Sprite::create("SP_New_Text.png");
    text->setPosition(designPoint(312.f, 563.f));
    m_text = m_gameLayer->addChild(std::move(text));

    auto letter = Sprite::create("SP_New_O.png");
    // It starts above the screen and drops in to its rest.
    letter->setPosition(designPoint(439.f, 1450.f));
    m_letterO = m_gameLayer->addChild(std::move(letter));

    const Vec2 rest = designPoint(439.f, 586.f);
    // Each jump ends where it began, so the letter bounces on the spot, with heights falling from
    // 100 to 70 to 35.
    m_letterO->runAction(Sequence::create(MoveTo::create(0.75, rest), JumpTo::create(0.6, rest, 100.f * ds.x, 1),
                                          JumpTo::create(0.6, rest, 70.f * ds.x, 1),
                                          JumpTo::create(0.6, rest, 35.f * ds.x, 1)));

    auto cap = Sprite::create("SP_New_O_Cap.png");
    // The cap is a child of the letter and falls and bounces with it; its position is in the
    // letter's own coordinates, hence no designPoint.
    cap->setPosition(44.f, 153.f);
    m_cap = m_letterO->addChild(std::move(cap));
}

void SplashScreen::Load_Spine_Data(float /*dt*/) {
    // Appends without clearing, so a second run in the same process would list every link twice.
    for (const char* link : build_settings::MoreGamesLinks) More_Link.emplace_back(link);
}

void SplashScreen::setPackageName(float /*dt*/) {
    NativeAdNetwork::getInstance()->AllLoadAd();
}

void SplashScreen::gotoHome(float /*dt*/) {
    NativeAdNetwork::getInstance()->AllShowBannerAd();
    Director::getInstance()->replaceScene(TransitionFade::create(0.5f, Main_Screen::createScene(), Color3B::BLACK));
}
