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
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "menus/Loading_Screen.h"
#include "menus/SettingPanel.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {
constexpr int kGameLayerZ = 2;
constexpr int kEffectsZ = 10001;
constexpr int kSettingsZ = 100;
constexpr int kDoneZ = 100;
constexpr float kKeypadDelay = 1.0f;
constexpr float kCheerRearm = 5.0f;
}  // namespace

Vec2 StoryScene::design(float x, float y) {
    const Vec2 s = designScale();
    return {x * s.x, y * s.y};
}

bool StoryScene::init() {
    createListeners();

    auto bg = Sprite::create(m_values.background);
    bg->setPosition(viewRelative(320.f, 568.f));
    m_background = addChild(std::move(bg));

    auto layer = Layer::create();
    layer->setPosition(design(GameLayerPositionX, GameLayerPositionY));
    m_gameLayer = addChild(std::move(layer), kGameLayerZ);
    m_effects = m_gameLayer->addChild(GameHelper::create(), kEffectsZ);
    m_effects->Hint_main();

    createContent();
    createFrameBottom();
    return true;
}

void StoryScene::createListeners() {
    scheduleOnce([this](float dt) { enableKeypad(dt); }, kKeypadDelay, "enableKeypad");

    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event*) { onKeyReleased(key); };
    m_keyListener = addEventListener(std::move(keys));
    m_keyListener->setEnabled(false);

    auto touches = EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { onTouchesBegan(t); };
    touches->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { onTouchesMoved(t); };
    touches->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { onTouchesEnded(t); };
    touches->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event*) { onTouchesEnded(t); };
    m_touchListener = addEventListener(std::move(touches));
    m_touchListener->setEnabled(true);
}

void StoryScene::createFrameBottom() {
    auto panel = SettingPanel::create();
    const Vec2 panelAt = viewRelative(-330.f, 560.f);
    panel->setPosition(panelAt.x, panelAt.y - LongdeviceScaleYDiff);
    m_settings = addChild(std::move(panel), kSettingsZ);

    auto done = Sprite::create("Setting_Done.png");
    done->setScale(meanDesignScale());
    const Vec2 doneAt = viewRelative(582.f, 1070.f);
    done->setPosition(doneAt.x, doneAt.y - LongdeviceScaleYDiff);
    done->setVisible(false);
    m_doneButton = addChild(std::move(done), kDoneZ);
    GameHelper::Scale_in_out(m_doneButton);

    m_background->stopAllActions();
    m_background->runAction(DelayTime::create(m_values.introLock));
    addBottomStrip(this, 7.f);
}

// --- locks and sounds ---------------------------------------------------------------------------------------

void StoryScene::set_touch_on(float) { m_touchListener->setEnabled(true); }

void StoryScene::lockTouches(float seconds) {
    m_touchListener->setEnabled(false);
    unschedule("set_touch_on");
    scheduleOnce([this](float dt) { set_touch_on(dt); }, seconds, "set_touch_on");
}

void StoryScene::enableKeypad(float) { m_keyListener->setEnabled(true); }

void StoryScene::rendum_Sound() {
    if (m_cheer) return;
    m_cheer = 1;
    scheduleOnce([this](float dt) { sound_true(dt); }, kCheerRearm, "sound_true");
    const unsigned k = 1u + random32() % 9u;
    SoundPlayer::getInstance()->playEffect("appritation_" + std::to_string(k) + ".mp3");
}

void StoryScene::sound_true(float) { m_cheer = 0; }

void StoryScene::maybeCheer() {
    if (randomInt(1, 2) == 1) rendum_Sound();
}

void StoryScene::showDoneButton() { m_doneButton->setVisible(true); }

std::vector<std::pair<std::string, int>> StoryScene::progressFields() const {
    return {{"done_shown", m_doneButton->isVisible() ? 1 : 0},
            {"touch", m_touchListener->isEnabled() ? 1 : 0},
            {"leaving", m_leaving ? 1 : 0}};
}

// --- touches ------------------------------------------------------------------------------------------------

bool StoryScene::introLocked() const { return m_background->getNumberOfRunningActions() > 0; }

bool StoryScene::follow(const std::vector<Touch*>& touches, Vec2& world, bool ending) {
    if (touches.empty() || !touches.front()) return false;
    const Touch* touch = touches.front();
    if (!ending && (m_finger == -1 || touch->getID() == m_finger)) m_finger = touch->getID();
    if (touch->getID() != m_finger) return false;
    if (ending) m_finger = -1;
    world = touch->getLocation();
    return true;
}

void StoryScene::onTouchesBegan(const std::vector<Touch*>& touches) {
    if (introLocked()) return;
    Vec2 world;
    if (!follow(touches, world, false)) return;
    const Vec2 scenePoint = convertToNodeSpace(world);
    if (touchDoneButton(scenePoint)) return;
    onTouchBegan(m_gameLayer->convertToNodeSpace(world), scenePoint);
}

void StoryScene::onTouchesMoved(const std::vector<Touch*>& touches) {
    if (introLocked()) return;
    Vec2 world;
    if (!follow(touches, world, false)) return;
    onTouchMoved(m_gameLayer->convertToNodeSpace(world));
}

void StoryScene::onTouchesEnded(const std::vector<Touch*>& touches) {
    Vec2 world;
    if (!follow(touches, world, true) || introLocked()) return;
    const Vec2 scenePoint = convertToNodeSpace(world);
    engine::log("Vec2(POSX*%3.0f,POSY*%3.0f)", scenePoint.x, scenePoint.y);
    onTouchEnded(m_gameLayer->convertToNodeSpace(world));
}

bool StoryScene::touchDoneButton(const Vec2& scenePoint) {
    if (!m_doneButton->isVisible() || !m_doneButton->getBoundingBox().containsPoint(scenePoint)) return false;
    // The first accepted tap decides; the button stays on screen until the scene goes.
    if (m_doneTapped || m_leaving) return true;
    m_doneTapped = true;
    GameHelper::Tap_sound();
    GameHelper::Scale_in_out_once(m_doneButton);
    onDoneTapped();
    lockTouches(kDoneLock);
    stopAllActions();
    runAction(Sequence::create(DelayTime::create(kDoneDelay), CallFunc::create([this] { leaveTo(nextScene()); })));
    return true;
}

void StoryScene::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back || m_leaving) return;
    SoundPlayer::getInstance()->stopAllEffects();
    // The explicit back wins over a done tap whose replacement is still waiting.
    stopAllActions();
    leaveTo(Loading_Screen::createScene());
    m_keyListener->setEnabled(false);
}

void StoryScene::leaveTo(std::unique_ptr<Scene> next) {
    if (m_leaving) return;
    m_leaving = true;
    Director::getInstance()->replaceScene(TransitionFade::create(kFade, std::move(next), Color3B::BLACK));
}
