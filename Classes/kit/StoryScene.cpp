#include "kit/StoryScene.h"

#include <algorithm>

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
// The done button shares the settings panel's z-order and, added after it, draws above it.
constexpr int kDoneZ = kSettingsPanelZ;
constexpr float kKeypadDelay = 1.0f;
}  // namespace

bool StoryScene::init() {
    createListeners();

    auto bg = Sprite::create(m_values.background);
    bg->setPosition(viewRelative(kDesignCentre));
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
                           [this](const Touch& t) { touchEnded(t); }, [this](const Touch& t) { touchCancelled(t); }},
                          [this] { return holdsSomething(); });
}

void StoryScene::createFrameBottom() {
    m_settings = addChild(SettingPanel::create(), kSettingsPanelZ);
    m_done.create(*this, {.x = 582.f, .z = kDoneZ, .globalZ = 0.f});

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

void StoryScene::showDoneButton() {
    m_done.show();
}

void StoryScene::keepReachable(Node* loose) const {
    // The scene's own visible rectangle, through the squeeze on the scene, in the game layer's space.
    const Node* scene = getParent() != nullptr ? getParent() : this;
    const Size visible = Director::getInstance()->getVisibleSize();
    const Vec2 low = m_gameLayer->convertToNodeSpace(scene->convertToWorldSpace(Vec2(0.f, 0.f)));
    const Vec2 high = m_gameLayer->convertToNodeSpace(scene->convertToWorldSpace(Vec2(visible.width, visible.height)));
    const Rect box = loose->getBoundingBox();
    const float halfW = std::min(box.size.width, high.x - low.x) * 0.5f;
    const float halfH = std::min(box.size.height, high.y - low.y) * 0.5f;
    // Keep the whole picture inside, measured from the box's centre (the anchor may sit elsewhere).
    const Vec2 centre(box.getMidX(), box.getMidY());
    const Vec2 clamped(std::clamp(centre.x, low.x + halfW, high.x - halfW),
                       std::clamp(centre.y, low.y + halfH, high.y - halfH));
    loose->setPosition(loose->getPosition() + (clamped - centre));
    // The gear draws above the game layer in the top-left corner and takes the touches there.
    const Rect gear = m_settings->gearButton()->getWorldBoundingBox();
    const Vec2 gearLow = m_gameLayer->convertToNodeSpace(gear.origin);
    const Vec2 gearHigh = m_gameLayer->convertToNodeSpace(Vec2(gear.getMaxX(), gear.getMaxY()));
    const Rect moved = loose->getBoundingBox();
    if (moved.intersectsRect(Rect(gearLow, Size(gearHigh.x - gearLow.x, gearHigh.y - gearLow.y))))
        loose->setPosition(loose->getPosition() + Vec2(0.f, gearLow.y - 1.f - moved.getMaxY()));
}

std::vector<std::pair<std::string, int>> StoryScene::progressFields() const {
    return {{"done_shown", m_done.shown() ? 1 : 0},
            {"touch", m_input.touchesEnabled() ? 1 : 0},
            {"leaving", m_exit.leaving() ? 1 : 0}};
}

// --- touches ------------------------------------------------------------------------------------------------

bool StoryScene::introLocked() const {
    // Any action on the background counts, so animating it later blocks touches for as long as
    // that action runs.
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
    // A finger put down during the intro or on the done button had no `onTouchBegan`, yet its end
    // can arrive here, so `onTouchEnded` must cope with a touch it never saw begin.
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
    if (!m_done.hit(scenePoint)) return false;
    // The first accepted tap decides; the button stays on screen until the scene goes.
    if (m_doneTapped || m_exit.leaving()) return true;
    m_doneTapped = true;
    GameHelper::Tap_sound();
    m_done.press(DoneButton::Press::StopAndPlainOnce);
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
