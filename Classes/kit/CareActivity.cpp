#include "kit/CareActivity.h"

#include <cmath>

#include "bridge/NativeAdNetwork.h"
#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/RenderTexture.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "menus/Loading_Screen.h"
#include "menus/SettingPanel.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {
constexpr float kToolGlobalZ = 100.f;
constexpr float kDoneGlobalZ = 300.f;
constexpr float kClockSpriteGlobalZ = 200.f;
constexpr int kStripZ = 10;
constexpr int kSettingsZ = 100;
constexpr int kCompletionZ = 500;
constexpr int kClockZ = 1001;
constexpr int kCanvasZ = 2;
constexpr int kBrushZ = -500;
}  // namespace

CareActivity::CareActivity(int level, int steps) : m_steps(static_cast<std::size_t>(steps) + 1, 0), m_level(level) {}

Vec2 CareActivity::design(float x, float y) {
    const Vec2 s = designScale();
    return {x * s.x, y * s.y};
}

Vec2 CareActivity::scatterPosition() {
    const float x = 9000.f + static_cast<float>(random32() % 1000u);
    const float y = 9000.f + static_cast<float>(random32() % 1000u);
    return {x, y};
}

// --- creation -----------------------------------------------------------------------------------------------

void CareActivity::createListeners() {
    scheduleOnce([this](float dt) { enableKeypad(dt); }, 1.0f, "enableKeypad");

    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event*) { onKeyReleased(key); };
    m_keyListener = addEventListener(std::move(keys));
    m_keyListener->setEnabled(false);

    auto touches = EventListenerTouchAllAtOnce::create();
    touches->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { onTouchesBegan(t); };
    touches->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { onTouchesMoved(t); };
    touches->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { onTouchesEnded(t); };
    m_touchListener = addEventListener(std::move(touches));
    m_touchListener->setEnabled(true);
}

void CareActivity::createBackground(const std::string& file) {
    auto bg = Sprite::create(file);
    bg->setPosition(viewRelative(320.f, 568.f));
    m_background = addChild(std::move(bg));
}

void CareActivity::createGameLayer() {
    auto layer = Layer::create();
    layer->setPosition(design(GameLayerPositionX, GameLayerPositionY));
    m_gameLayer = addChild(std::move(layer));
}

GameHelper* CareActivity::createHelper(Node* parent, int z) {
    GameHelper* helper = parent->addChild(GameHelper::create(), z);
    helper->Hint_main();
    return helper;
}

void CareActivity::createRevealCanvas(std::vector<Node*> captureList) {
    m_captureList = std::move(captureList);
    const Size content = m_gameLayer->getContentSize();
    auto canvas = RenderTexture::create(static_cast<int>(std::lround(content.width)),
                                        static_cast<int>(std::lround(content.height)));
    canvas->setPosition(content.width * 0.5f, content.height * 0.5f);
    m_canvas = m_gameLayer->addChild(std::move(canvas), kCanvasZ);
    resetTexture();
}

void CareActivity::createBrush(const std::string& file, float scale) {
    auto brush = Sprite::create(file);
    brush->setPosition(100.f, 100000.f);
    brush->setScale(scale);
    m_brush = m_gameLayer->addChild(std::move(brush), kBrushZ);
}

void CareActivity::createToolStrip(int pages) {
    auto strip = Layer::create();
    strip->setPosition(design(GameLayerPositionX, GameLayerPositionY));
    m_toolStrip = addChild(std::move(strip), kStripZ);
    const Vec2 s = designScale();
    for (int k = 0; k < pages; ++k) {
        auto pageLayer = Layer::create();
        pageLayer->setPosition(design(static_cast<float>(k) * ViewResolutionSize.width, 1.f));
        pageLayer->setScale(s.x, s.y);
        m_pages.push_back(m_toolStrip->addChild(std::move(pageLayer)));
    }
}

Sprite* CareActivity::addPanelIcon(int tool, int pageIndex, const std::string& file, const Vec2& at) {
    if (m_panelIcons.size() <= static_cast<std::size_t>(tool)) m_panelIcons.resize(static_cast<std::size_t>(tool) + 1);
    auto icon = Sprite::create(file);
    icon->setPosition(at);
    Sprite* shown = page(pageIndex)->addChild(std::move(icon));
    m_panelIcons[static_cast<std::size_t>(tool)] = shown;
    return shown;
}

Sprite* CareActivity::addInHandTool(int tool, const std::string& file) {
    if (m_inHandTools.size() <= static_cast<std::size_t>(tool)) m_inHandTools.resize(static_cast<std::size_t>(tool) + 1);
    auto sprite = Sprite::create(file);
    sprite->setPosition(kParkPosition);
    sprite->setGlobalZOrder(kToolGlobalZ);
    Sprite* shown = m_gameLayer->addChild(std::move(sprite));
    m_inHandTools[static_cast<std::size_t>(tool)] = shown;
    return shown;
}

Sprite* CareActivity::createTipProbe(const std::string& file, float scale, int z) {
    auto probe = Sprite::create(file);
    probe->setScale(scale);
    probe->setPosition(kParkPosition);
    probe->setVisible(false);
    m_tipProbe = m_gameLayer->addChild(std::move(probe), z);
    return m_tipProbe;
}

void CareActivity::createCompletionEmitter() {
    auto emitter = ParticleSystem::create("PhaseCompleteParticle.plist");
    emitter->setPosition(design(320.f, 568.f));
    emitter->setScale(meanDesignScale());
    m_completion = addChild(std::move(emitter), kCompletionZ);
    m_completion->stopSystem();
}

void CareActivity::createSettingsPanel() {
    auto panel = SettingPanel::create();
    panel->setPosition(-330.f * ViewResolutionSize.width / screenSize.width,
                       560.f * ViewResolutionSize.height / screenSize.height - LongdeviceScaleYDiff);
    m_settings = addChild(std::move(panel), kSettingsZ);
}

void CareActivity::createDoneButton() {
    auto done = Sprite::create("Setting_Done.png");
    done->setScale(meanDesignScale());
    const Vec2 at = viewRelative(575.f, 1070.f);
    done->setPosition(at.x, at.y - LongdeviceScaleYDiff);
    done->setGlobalZOrder(kDoneGlobalZ);
    done->setVisible(false);
    m_doneButton = addChild(std::move(done));
    GameHelper::Scale_in_out(m_doneButton);
}

void CareActivity::createClockGroup() {
    auto group = Layer::create();
    group->setScale(0.f);
    group->setPosition(design(GameLayerPositionX, GameLayerPositionY));
    m_clockGroup = addChild(std::move(group), kClockZ, kClockTag);
    auto add = [this](const char* file, bool hand) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(design(320.f, 568.f));
        sprite->setGlobalZOrder(kClockSpriteGlobalZ);
        if (hand) sprite->setAnchorPoint(Vec2(0.55f, 0.f));
        return m_clockGroup->addChild(std::move(sprite));
    };
    m_clockCover = add("Bg_Transparent.png", false);
    m_clockFace = add("SP_CLock.png", false);
    m_hourHand = add("SP_Clock_Hour.png", true);
    m_minuteHand = add("SP_Clock_Minutes.png", true);
}

void CareActivity::startIntroLock(float seconds) { m_background->runAction(DelayTime::create(seconds)); }

void CareActivity::addBottomStrip() {
    ::addBottomStrip(this, 7.f);
}

// --- accessors ----------------------------------------------------------------------------------------------

Layer* CareActivity::page(int index) const {
    return index < 0 || index >= static_cast<int>(m_pages.size()) ? nullptr : m_pages[static_cast<std::size_t>(index)];
}

Sprite* CareActivity::panelIcon(int tool) const {
    return tool <= 0 || tool >= static_cast<int>(m_panelIcons.size()) ? nullptr
                                                                       : m_panelIcons[static_cast<std::size_t>(tool)];
}

Sprite* CareActivity::inHandTool(int tool) const {
    return tool <= 0 || tool >= static_cast<int>(m_inHandTools.size()) ? nullptr
                                                                        : m_inHandTools[static_cast<std::size_t>(tool)];
}

bool CareActivity::stepDone(int step) const {
    return step > 0 && step < static_cast<int>(m_steps.size()) && m_steps[static_cast<std::size_t>(step)] != 0;
}

bool CareActivity::allStepsDone() const {
    for (std::size_t i = 1; i < m_steps.size(); ++i)
        if (!m_steps[i]) return false;
    return true;
}

std::vector<std::pair<std::string, int>> CareActivity::progressFields() const {
    int done = 0;
    for (std::size_t i = 1; i < m_steps.size(); ++i) done += m_steps[i] ? 1 : 0;
    return {{"page", m_pageIndex},
            {"selected", m_selectedTool},
            {"counter", m_progress},
            {"steps_done", done},
            {"touch", m_touchListener && m_touchListener->isEnabled() ? 1 : 0}};
}

// --- locks, sounds, flow ------------------------------------------------------------------------------------

void CareActivity::set_touch_on(float) {
    if (m_touchListener) m_touchListener->setEnabled(true);
}

void CareActivity::set_touch_off(float delay) {
    m_touchListener->setEnabled(false);
    unschedule("set_touch_on");
    scheduleOnce([this](float dt) { set_touch_on(dt); }, delay, "set_touch_on");
}

void CareActivity::enableKeypad(float) { m_keyListener->setEnabled(true); }

void CareActivity::next_View(float) {
    Director::getInstance()->replaceScene(TransitionFade::create(0.5f, Loading_Screen::createScene()));
}

void CareActivity::rendum_Sound() {
    if (m_cheer) return;
    m_cheer = 1;
    scheduleOnce([this](float dt) { sound_true(dt); }, 5.0f, "sound_true");
    const unsigned k = 1u + random32() % 9u;
    SoundPlayer::getInstance()->playEffect("appritation_" + std::to_string(k) + ".mp3");
}

void CareActivity::sound_true(float) { m_cheer = 0; }

void CareActivity::Sound_True(float) { m_toolSound = 0; }

void CareActivity::startRubbingSound(const std::string& file, float rearm, bool stopAll, bool keepId) {
    if (m_toolSound) return;
    m_toolSound = 1;
    SoundPlayer* sound = SoundPlayer::getInstance();
    if (stopAll) sound->stopAllEffects(); else stopLoopingEffect();
    const unsigned id = sound->playEffect(file);
    if (keepId) m_loopId = id;
    scheduleOnce([this](float dt) { Sound_True(dt); }, rearm, "Sound_True");
}

void CareActivity::stopLoopingEffect() { SoundPlayer::getInstance()->stopEffect(m_loopId); }

void CareActivity::maybeCheer() {
    if (randomInt(1, 2) == 1) rendum_Sound();
}

void CareActivity::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back) return;
    SoundPlayer::getInstance()->stopAllEffects();
    Director::getInstance()->replaceScene(TransitionFade::create(0.25f, Loading_Screen::createScene(), Color3B::BLACK));
    m_keyListener->setEnabled(false);
}

void CareActivity::Check_View(float) {
    if (!allStepsDone() || m_doneButton->isVisible()) return;
    SoundPlayer::getInstance()->playEffect(completionSound());
    m_doneButton->setVisible(true);
    Is_Level_Complated[m_level] = 1;
    m_completion->resetSystem();
}

void CareActivity::Create_Clock() {
    m_clockGroup->setScale(1.f);
    m_hourHand->setRotation(0.f);
    m_minuteHand->setRotation(0.f);
    m_minuteHand->runAction(RotateBy::create(2.0, 720.f));
    m_hourHand->runAction(RotateBy::create(2.0, 27.f));
    m_clockGroup->runAction(Sequence::create(DelayTime::create(2.1), CallFunc::create([this] { stopLoopingEffect(); }),
                                             ScaleTo::create(0.5, 0.f)));
    m_loopId = SoundPlayer::getInstance()->playEffect("Time_clock.mp3", true);
    onClockFollowUp();
}

void CareActivity::advancePage() {
    set_touch_off(0.7f);
    m_toolStrip->stopAllActions();
    const Vec2 to(m_toolStrip->getPositionX() - ViewResolutionSize.width, GameLayerPositionY * designScale().y);
    m_toolStrip->runAction(Sequence::create(DelayTime::create(0.35), CallFunc::create([this] {
                                                ++m_pageIndex;
                                                layer_opacity();
                                            }),
                                            MoveTo::create(0.35, to)));
}

// --- reveal canvas ------------------------------------------------------------------------------------------

void CareActivity::resetTexture() {
    if (!m_canvas) return;
    // The capture is taken at full height even while a banner squeezes the scene.
    Scene* scene = getScene();
    if (scene) scene->setScaleY(1.f);
    m_gameLayer->setPosition(0.f, 0.f);
    m_canvas->clear(0.f, 0.f, 0.f, 0.f);
    m_canvas->begin();
    for (const Node* node : m_captureList) m_canvas->visitNode(*node);
    m_canvas->end();
    const float adScale = NativeAdNetwork::storedSqueeze();
    if (scene && adScale < 1.f) scene->setScaleY(adScale);
    m_gameLayer->setPosition(design(GameLayerPositionX, GameLayerPositionY));
    m_canvas->renderNow();
}

void CareActivity::clearRevealCanvas() {
    if (m_canvas) m_canvas->clear(0.f, 0.f, 0.f, 0.f);
}

bool CareActivity::eraserStroke(const Vec2& from, const Vec2& to, const Vec2& brushOffset) {
    const float d = from.distance(to);
    if (d <= 2.f || !m_canvas || !m_brush) return false;
    // Only the dabs that reach the canvas are drawn: a touch from far off costs no more than one across it.
    const RenderTexture::UnitDabs dabs = m_canvas->unitDabs(*m_brush, from + brushOffset, to + brushOffset);
    m_tipProbe->setPosition(dabs.last);
    m_canvas->begin();
    m_canvas->eraseDabs(*m_brush, dabs.drawn);
    m_canvas->end();
    m_canvas->renderNow();
    return true;
}

// --- shared tool pieces -------------------------------------------------------------------------------------

void CareActivity::parkTool(int tool) {
    if (Sprite* held = inHandTool(tool)) held->setPosition(kParkPosition);
    m_tipProbe->setPosition(kParkPosition);
}

void CareActivity::setIconState(int tool, std::uint8_t opacity) {
    if (Sprite* icon = panelIcon(tool)) icon->setOpacity(opacity);
}

bool CareActivity::probeMeets(const Node* node) const {
    return node && m_tipProbe->getBoundingBox().intersectsRect(node->getBoundingBox());
}

bool CareActivity::probeMeets(const Rect& rect) const { return m_tipProbe->getBoundingBox().intersectsRect(rect); }

// --- touch entry --------------------------------------------------------------------------------------------

bool CareActivity::enter(const std::vector<Touch*>& touches, ActivityTouch& out) const {
    if (m_background && m_background->getNumberOfRunningActions() > 0) return false;
    if (touches.empty() || !touches.front()) return false;
    out.world = touches.front()->getLocation();
    out.strip = m_toolStrip->convertToNodeSpace(out.world);
    out.game = m_gameLayer->convertToNodeSpace(out.world);
    out.scene = convertToNodeSpace(out.world);
    return true;
}

bool CareActivity::clockShowing() const { return m_clockGroup && m_clockGroup->getScale() > 0.9f; }

void CareActivity::onTouchesBegan(const std::vector<Touch*>& touches) {
    ActivityTouch touch;
    if (!enter(touches, touch) || clockShowing()) return;
    if (touchDoneButton(touch)) return;
    if (pickPiece(touch)) return;
    pickTool(touch);
}

bool CareActivity::touchDoneButton(const ActivityTouch& touch) {
    if (!m_doneButton->isVisible() || !m_doneButton->getBoundingBox().containsPoint(touch.scene)) return false;
    set_touch_off(0.9f);
    GameHelper::Tap_sound();
    const float s = meanDesignScale();
    m_doneButton->runAction(Sequence::create(ScaleTo::create(0.2, 0.9f * s), ScaleTo::create(0.2, s)));
    scheduleOnce([this](float dt) { next_View(dt); }, 1.0f, "next_View");
    return true;
}

void CareActivity::pickTool(const ActivityTouch& touch) {
    Layer* current = page(m_pageIndex);
    if (!current) return;
    const Vec2 inPage = current->convertToNodeSpace(touch.world);
    int picked = 0;
    for (std::size_t tool = 1; tool < m_panelIcons.size(); ++tool) {
        const Sprite* icon = m_panelIcons[tool];
        if (icon && icon->getOpacity() == 255 && icon->getBoundingBox().containsPoint(inPage))
            picked = static_cast<int>(tool);
    }
    if (picked == 0) return;
    GameHelper::Tap_sound();
    m_selectedTool = picked;
    if (Sprite* held = inHandTool(picked)) held->setPosition(touch.game + design(toolOffset(picked)));
    m_tipProbe->setPosition(touch.game + design(probeOffset(picked)));
    m_toolSound = 0;
    onToolPicked(picked, touch);
}

void CareActivity::onTouchesMoved(const std::vector<Touch*>& touches) {
    ActivityTouch touch;
    if (!enter(touches, touch) || clockShowing()) return;
    if (m_selectedTool != 0) onToolMoved(touch);
}

void CareActivity::onTouchesEnded(const std::vector<Touch*>& touches) {
    ActivityTouch touch;
    if (!enter(touches, touch)) return;
    engine::log("Vec2(POSX*%3.0f,POSY*%3.0f)", touch.scene.x, touch.scene.y);
    if (clockShowing()) return;
    if (m_selectedTool != 0) onToolReleased(touch);
}
