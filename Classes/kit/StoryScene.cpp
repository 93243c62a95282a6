#include "kit/StoryScene.h"

#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "engine/input/Touch.h"
#include "engine/ui/MenuItemImage.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "menus/SettingPanel.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {
constexpr int kGameLayerZ = 2;
constexpr int kEffectsZ = 10001;
constexpr int kSettingsZ = 100;
constexpr int kDoneZ = 100;
constexpr float kKeypadDelay = 1.0f;
}  // namespace

bool StoryScene::init() {
    createListeners();

    auto bg = Sprite::create(m_values.background);
    bg->setPosition(viewRelative(320.f, 568.f));
    m_background = addChild(std::move(bg));

    auto layer = Layer::create();
    layer->setPosition(gameLayerOffset());
    m_gameLayer = addChild(std::move(layer), kGameLayerZ);
    m_effects =
        (m_values.effectsOnScene ? static_cast<Node*>(this) : m_gameLayer)->addChild(GameHelper::create(), kEffectsZ);
    m_effects->Hint_main();

    createContent();
    createFrameBottom();
    return true;
}

void StoryScene::createListeners() {
    m_input.keysOnAfter(kKeypadDelay);
    m_input.listenBackKey([this] { backKey(); }, false);
    m_input.listenTouches({[this](const Touch& t) { touchBegan(t); }, [this](const Touch& t) { touchMoved(t); },
                           [this](const Touch& t) { touchEnded(t); }, [this](const Touch& t) { touchCancelled(t); }});
}

void StoryScene::createFrameBottom() {
    m_settings = addChild(SettingPanel::create(), kSettingsZ);

    auto done = Sprite::create("Setting_Done.png");
    done->setScale(meanDesignScale());
    done->setPosition(viewRelativeNearTop(582.f, 1070.f));
    done->setVisible(false);
    m_doneButton = addChild(std::move(done), kDoneZ);
    GameHelper::Scale_in_out(m_doneButton);

    m_background->stopAllActions();
    m_background->runAction(DelayTime::create(m_values.introLock));
    addBottomStrip(this, 7.f);
}

// --- locks and sounds ---------------------------------------------------------------------------------------

void StoryScene::set_touch_on(float) {
    m_input.touchesOn();
}

void StoryScene::lockTouches(float seconds) {
    m_input.lockTouches(seconds);
}

void StoryScene::enableKeypad(float) {
    m_input.keysOn();
}

void StoryScene::rendum_Sound() {
    playCheer(*this, m_cheer, [this](float dt) { sound_true(dt); });
}

void StoryScene::sound_true(float) {
    m_cheer = 0;
}

void StoryScene::maybeCheer() {
    if (randomInt(1, 2) == 1) rendum_Sound();
}

Rect StoryScene::settingsGearBox() const {
    return m_settings->gearButton()->getWorldBoundingBox();
}

void StoryScene::showDoneButton() {
    m_doneButton->setVisible(true);
}

std::vector<std::pair<std::string, int>> StoryScene::progressFields() const {
    return {{"done_shown", m_doneButton->isVisible() ? 1 : 0},
            {"touch", m_input.touchesEnabled() ? 1 : 0},
            {"leaving", m_exit.leaving() ? 1 : 0}};
}

// --- touches ------------------------------------------------------------------------------------------------

bool StoryScene::introLocked() const {
    return m_background->getNumberOfRunningActions() > 0;
}

StoryTouch StoryScene::spaces(const Touch& touch) const {
    const Vec2 world = touch.getLocation();
    return {world, m_gameLayer->convertToNodeSpace(world), convertToNodeSpace(world)};
}

void StoryScene::touchBegan(const Touch& touch) {
    if (introLocked()) return;
    const StoryTouch at = spaces(touch);
    if (touchDoneButton(at.scene)) return;
    onTouchBegan(at);
}

void StoryScene::touchMoved(const Touch& touch) {
    if (introLocked()) return;
    onTouchMoved(spaces(touch));
}

void StoryScene::touchEnded(const Touch& touch) {
    if (introLocked()) return;
    const StoryTouch at = spaces(touch);
    engine::log("Vec2(POSX*%3.0f,POSY*%3.0f)", at.scene.x, at.scene.y);
    onTouchEnded(at);
}

void StoryScene::touchCancelled(const Touch& touch) {
    if (introLocked()) return;
    onTouchCancelled(spaces(touch));
}

bool StoryScene::touchDoneButton(const Vec2& scenePoint) {
    if (!m_doneButton->isVisible() || !m_doneButton->getBoundingBox().containsPoint(scenePoint)) return false;
    // The first accepted tap decides; the button stays on screen until the scene goes.
    if (m_doneTapped || m_exit.leaving()) return true;
    m_doneTapped = true;
    GameHelper::Tap_sound();
    GameHelper::Scale_in_out_once(m_doneButton);
    onDoneTapped();
    lockTouches(kDoneLock);
    stopAllActions();
    runAction(Sequence::create(DelayTime::create(kDoneDelay),
                               CallFunc::create([this] { leaveTo(SceneExit::Way::Done, nextScene()); })));
    return true;
}

void StoryScene::backKey() {
    if (!m_exit.begin(SceneExit::Way::BackKey)) return;
    SoundPlayer::getInstance()->stopAllEffects();
    // The explicit back wins over a done tap whose replacement is still waiting.
    stopAllActions();
    m_exit.go(loadingScreen(kFade));
    m_input.keysOff();
}

void StoryScene::leaveTo(SceneExit::Way way, std::unique_ptr<Scene> next) {
    if (!m_exit.begin(way)) return;
    m_exit.go(TransitionFade::create(kFade, std::move(next), Color3B::BLACK));
}
