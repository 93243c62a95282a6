#include "kit/CareActivity.h"

#include <algorithm>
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
#include "engine/render/Renderer.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "menus/SettingPanel.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {
constexpr float kToolGlobalZ = 100.f;
constexpr float kClockSpriteGlobalZ = 200.f;
constexpr int kStripZ = 10;
constexpr int kSettingsZ = 100;
constexpr int kDoneLocalZ = 300;
constexpr int kClockZ = 1001;
constexpr int kCanvasZ = 2;
constexpr int kBrushZ = -500;
constexpr int kToolPanelZ = 10;
constexpr Vec2 kToolPanelAt{320.f, 127.f};
constexpr Vec2 kToolPanelAnchor{0.5f, 0.8f};
constexpr float kProbeScale = 0.3f;
}  // namespace

CareActivity::CareActivity(const CareValues& values)
    : m_values(values), m_steps(static_cast<std::size_t>(values.steps) + 1, 0) {}

Vec2 CareActivity::scatterPosition() {
    return ::scatterPosition();
}

// --- creation -----------------------------------------------------------------------------------------------

bool CareActivity::init() {
    createListeners();
    createBackground();
    createGameLayer();
    for (int k = 0; k < m_values.hints.count; ++k) m_hints.push_back(createHelper(m_gameLayer, m_values.hints.z));
    createContent();
    createToolPanel();
    createTipProbe();
    if (m_values.brush) createRevealCanvas();
    createToolStrip();
    createTools();
    createCompletionEmitter();
    createSettingsPanel();
    createDoneButton();
    if (m_values.burstZ != 0) m_burst = createHelper(m_gameLayer, m_values.burstZ);
    if (m_values.clock) createClockGroup();
    m_background->runAction(DelayTime::create(m_values.introLock));
    addBottomStrip();
    layer_opacity();
    return true;
}

void CareActivity::createListeners() {
    m_input.keysOnAfter(1.0f);
    m_input.listenBackKey([this] { onBackKey(); }, false);
    m_input.listenTouches(
        {[this](const Touch& t) { onTouchBegan(t); }, [this](const Touch& t) { onTouchMoved(t); },
         [this](const Touch& t) { onTouchEnded(t); }, [this](const Touch& t) { onTouchEnded(t, true); }},
        [this] { return m_selectedTool != 0; });
}

void CareActivity::createBackground() {
    auto bg = Sprite::create(m_values.background);
    bg->setPosition(viewRelative(320.f, 568.f));
    m_background = addChild(std::move(bg));
}

void CareActivity::createGameLayer() {
    auto layer = Layer::create();
    layer->setPosition(gameLayerOffset());
    m_gameLayer = addChild(std::move(layer));
}

GameHelper* CareActivity::createHelper(Node* parent, int z) {
    GameHelper* helper = parent->addChild(GameHelper::create(), z);
    helper->Hint_main();
    return helper;
}

Sprite* CareActivity::addToGame(const std::string& file, const Vec2& designAt, int z) {
    auto sprite = Sprite::create(file);
    sprite->setPosition(designPoint(designAt));
    return m_gameLayer->addChild(std::move(sprite), z);
}

ParticleSystem* CareActivity::addEmitter(const std::string& file, float globalZ, int z) {
    auto fx = ParticleSystem::create(file);
    fx->setPosition(scatterPosition());
    fx->setGlobalZOrder(globalZ);
    return m_gameLayer->addChild(std::move(fx), z);
}

void CareActivity::createToolPanel() {
    Sprite* panel = addToGame(m_values.toolPanel, kToolPanelAt, kToolPanelZ);
    panel->setAnchorPoint(kToolPanelAnchor);
}

void CareActivity::createRevealCanvas() {
    m_captureList = captureList();
    const Size content = m_gameLayer->getContentSize();
    auto canvas = RenderTexture::create(static_cast<int>(std::lround(content.width)),
                                        static_cast<int>(std::lround(content.height)));
    canvas->setPosition(content.width * 0.5f, content.height * 0.5f);
    m_canvas = m_gameLayer->addChild(std::move(canvas), kCanvasZ);
    resetTexture();

    auto brush = Sprite::create(m_values.brush);
    brush->setPosition(100.f, 100000.f);
    brush->setScale(m_values.brushScale * meanDesignScale());
    m_brush = m_gameLayer->addChild(std::move(brush), kBrushZ);
}

void CareActivity::createToolStrip() {
    auto strip = Layer::create();
    strip->setPosition(gameLayerOffset());
    m_toolStrip = addChild(std::move(strip), kStripZ);
    const Vec2 s = designScale();
    for (int k = 0; k < m_values.pages; ++k) {
        auto pageLayer = Layer::create();
        pageLayer->setPosition(designPoint(static_cast<float>(k) * ViewResolutionSize.width, 1.f));
        pageLayer->setScale(s.x, s.y);
        m_pages.push_back(m_toolStrip->addChild(std::move(pageLayer)));
    }
}

std::vector<Layer*> CareActivity::pages() const {
    return m_pages;
}

// Grows the list on demand, which lets icons and in-hand sprites be added in either order. Growth
// may move the entries, so don't keep the returned reference across a call for a higher tool
// number.
CareActivity::PanelTool& CareActivity::toolSlot(int tool) {
    if (m_tools.size() <= static_cast<std::size_t>(tool)) m_tools.resize(static_cast<std::size_t>(tool) + 1);
    return m_tools[static_cast<std::size_t>(tool)];
}

Sprite* CareActivity::addPanelIcon(int tool, int pageIndex, const std::string& file, const Vec2& at, HeldIcon held) {
    auto icon = Sprite::create(file);
    icon->setPosition(at);
    PanelTool& slot = toolSlot(tool);
    // The page must already exist, because page() returns null for an index outside the strip.
    slot.icon = page(pageIndex)->addChild(std::move(icon));
    slot.iconFile = file;
    slot.held = held;
    return slot.icon;
}

void CareActivity::bindTool(int tool, ToolActions actions) {
    toolSlot(tool).actions = std::move(actions);
}

Sprite* CareActivity::addHeldSprite(const std::string& file) {
    auto sprite = Sprite::create(file);
    sprite->setPosition(kParkPosition);
    sprite->setGlobalZOrder(kToolGlobalZ);
    return m_gameLayer->addChild(std::move(sprite));
}

Sprite* CareActivity::addInHandTool(int tool, const std::string& file) {
    Sprite* sprite = addHeldSprite(file);
    toolSlot(tool).inHand = sprite;
    return sprite;
}

void CareActivity::createTipProbe() {
    auto probe = Sprite::create(m_values.probe.image);
    probe->setScale(kProbeScale);
    probe->setPosition(kParkPosition);
    probe->setVisible(false);
    if (m_values.probe.globalZ != 0.f) probe->setGlobalZOrder(m_values.probe.globalZ);
    m_tipProbe = m_gameLayer->addChild(std::move(probe), m_values.probe.z);
}

void CareActivity::createCompletionEmitter() {
    auto emitter = ParticleSystem::create("PhaseCompleteParticle.plist");
    emitter->setPosition(designPoint(320.f, 568.f));
    emitter->setScale(meanDesignScale());
    m_completion = addChild(std::move(emitter), kCompletionZ);
    m_completion->stopSystem();
}

void CareActivity::createSettingsPanel() {
    auto panel = SettingPanel::create();
    m_settings = addChild(std::move(panel), kSettingsZ);
}

void CareActivity::createDoneButton() {
    const bool localZ = m_values.doneLocalZ;
    m_done.create(*this, {.x = 575.f, .z = localZ ? kDoneLocalZ : 0, .globalZ = localZ ? 0.f : kDoneButtonGlobalZ});
}

void CareActivity::createClockGroup() {
    auto group = Layer::create();
    // Scale doubles as the clock's on/off state: 0 hides it, and clockShowing reads it to block
    // touches.
    group->setScale(0.f);
    group->setPosition(gameLayerOffset());
    m_clockGroup = addChild(std::move(group), kClockZ, kClockTag);
    auto add = [this](const char* file, bool hand) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(designPoint(320.f, 568.f));
        sprite->setGlobalZOrder(kClockSpriteGlobalZ);
        // Puts the pivot at the bottom edge, slightly right of centre, so the hands swing around
        // their base.
        if (hand) sprite->setAnchorPoint(Vec2(0.55f, 0.f));
        return m_clockGroup->addChild(std::move(sprite));
    };
    add("Bg_Transparent.png", false);
    add("SP_CLock.png", false);
    m_hourHand = add("SP_Clock_Hour.png", true);
    m_minuteHand = add("SP_Clock_Minutes.png", true);
}

void CareActivity::addBottomStrip() {
    ::addBottomStrip(this, 7.f);
}

// --- accessors ----------------------------------------------------------------------------------------------

Layer* CareActivity::page(int index) const {
    // A null result is normal after the last page has been advanced past, and pickTool then
    // ignores the press.
    return index < 0 || index >= static_cast<int>(m_pages.size()) ? nullptr : m_pages[static_cast<std::size_t>(index)];
}

Sprite* CareActivity::panelIcon(int tool) const {
    return tool <= 0 || tool >= static_cast<int>(m_tools.size()) ? nullptr
                                                                 : m_tools[static_cast<std::size_t>(tool)].icon;
}

Sprite* CareActivity::inHandTool(int tool) const {
    return tool <= 0 || tool >= static_cast<int>(m_tools.size()) ? nullptr
                                                                 : m_tools[static_cast<std::size_t>(tool)].inHand;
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
            {"touch", m_input.touchesEnabled() ? 1 : 0}};
}

// --- locks, sounds, flow ------------------------------------------------------------------------------------

void CareActivity::set_touch_on(float) {
    m_input.touchesOn();
}

void CareActivity::set_touch_off(float delay) {
    lockTouches(delay);
}

void CareActivity::lockTouches(float seconds) {
    m_input.lockTouches(seconds);
}

void CareActivity::enableKeypad(float) {
    m_input.keysOn();
}

void CareActivity::next_View(float) {
    m_exit.go(loadingScreen(0.5f));
}

void CareActivity::rendum_Sound() {
    playCheer(*this, m_cheer, [this](float dt) { sound_true(dt); });
}

void CareActivity::sound_true(float) {
    m_cheer = 0;
}

void CareActivity::Sound_True(float) {
    m_toolSound = 0;
}

void CareActivity::startRubbingSound(const std::string& file, float rearm, ToolSound stops, bool keepId) {
    if (m_toolSound) return;
    m_toolSound = 1;
    stopToolSound(stops);
    const unsigned id = SoundPlayer::getInstance()->playEffect(file);
    if (keepId) m_loopId = id;
    scheduleOnce([this](float dt) { Sound_True(dt); }, rearm, "Sound_True");
}

void CareActivity::stopLoopingEffect() {
    SoundPlayer::getInstance()->stopEffect(m_loopId);
}

unsigned CareActivity::startToolSound(const std::string& file, bool loop) {
    m_loopId = SoundPlayer::getInstance()->playEffect(file, loop);
    // Registers the loop with the exit handler, since a looping sound does not end by itself.
    if (loop) m_exit.keepLoop(m_loopId);
    return m_loopId;
}

void CareActivity::stopToolSound(ToolSound which) {
    switch (which) {
        case ToolSound::None:
            break;
        case ToolSound::Looping:
            stopLoopingEffect();
            break;
        case ToolSound::All:
            SoundPlayer::getInstance()->stopAllEffects();
            break;
    }
}

void CareActivity::maybeCheer() {
    if (randomInt(1, 2) == 1) cheer();
}

void CareActivity::onBackKey() {
    if (!m_exit.begin(SceneExit::Way::BackKey)) return;
    SoundPlayer::getInstance()->stopAllEffects();
    m_exit.go(loadingScreen(0.25f));
    m_input.keysOff();
}

void CareActivity::markStepDone(int step) {
    if (step > 0 && step < static_cast<int>(m_steps.size())) m_steps[static_cast<std::size_t>(step)] = 1;
}

void CareActivity::Check_View(float) {
    if (allStepsDone()) completeActivity();
}

void CareActivity::completeActivity() {
    if (m_done.shown()) return;
    SoundPlayer::getInstance()->playEffect(completionSound());
    m_done.show();
    Is_Level_Complated[m_values.level] = 1;
    m_completion->resetSystem();
}

void CareActivity::Create_Clock() {
    m_clockGroup->setScale(1.f);
    m_hourHand->setRotation(0.f);
    m_minuteHand->setRotation(0.f);
    m_minuteHand->runAction(RotateBy::create(2.0, 720.f));
    m_hourHand->runAction(RotateBy::create(2.0, 27.f));
    // The hands turn for 2 seconds, the minute hand making two full turns (720 degrees). The
    // ticking stops at 2.1 seconds and the group shrinks over the next 0.5. Touches return once
    // the scale is no longer above 0.9, about 0.05 seconds into the shrink.
    m_clockGroup->runAction(Sequence::create(DelayTime::create(2.1), CallFunc::create([this] { stopLoopingEffect(); }),
                                             ScaleTo::create(0.5, 0.f)));
    startToolSound("Time_clock.mp3", true);
    onClockFollowUp();
}

void CareActivity::advancePage(float delay, float lock) {
    lockTouches(lock);
    m_toolStrip->stopAllActions();
    // The target is measured from the strip's present x, so the strip should be at rest when this
    // is called. Stopping its actions also drops a page change still waiting in its delay.
    const Vec2 to(m_toolStrip->getPositionX() - ViewResolutionSize.width, gameLayerOffset().y);
    m_toolStrip->runAction(Sequence::create(DelayTime::create(delay), CallFunc::create([this] {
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
    // The capture's images, read one node after another below, decode side by side first.
    Renderer::decodeAhead(m_captureList);
    m_canvas->begin();
    for (const Node* node : m_captureList) m_canvas->visitNode(*node);
    m_canvas->end();
    const float adScale = NativeAdNetwork::storedSqueeze();
    if (scene && adScale < 1.f) scene->setScaleY(adScale);
    m_gameLayer->setPosition(gameLayerOffset());
    m_canvas->renderNow();
}

void CareActivity::startStroke(const Vec2& at) {
    m_strokePrevious = at;
}

// Uses the same 2-unit threshold as eraserStroke, so a caller can ask beforehand whether a move is
// long enough to erase.
bool CareActivity::strokeWouldDraw(const Vec2& to) const {
    return m_strokePrevious.distance(to) > 2.f;
}

bool CareActivity::strokeTo(const Vec2& to, const Vec2& brushOffset) {
    const bool drew = eraserStroke(m_strokePrevious, to, brushOffset);
    // Moves on even when nothing was drawn, so each move is measured alone: three moves of 1.5
    // units erase nothing, while one of 4.5 does.
    m_strokePrevious = to;
    return drew;
}

void CareActivity::endStroke() {
    // Forgets the last point, so startStroke must come before the next strokeTo or the line would
    // begin at the parking position.
    m_strokePrevious = kParkPosition;
}

void CareActivity::setCaptureList(std::vector<Node*> captureList) {
    m_captureList = std::move(captureList);
}

void CareActivity::clearRevealCanvas() {
    if (m_canvas) m_canvas->clear(0.f, 0.f, 0.f, 0.f);
}

bool CareActivity::eraserStroke(const Vec2& from, const Vec2& to, const Vec2& brushOffset) {
    const float d = from.distance(to);
    if (d <= 2.f || !m_canvas || !m_brush) return false;
    // Only the dabs that reach the canvas are drawn: a touch from far off costs no more than one across it.
    const RenderTexture::UnitDabs dabs = m_canvas->unitDabs(*m_brush, from + brushOffset, to + brushOffset);
    // Puts the probe at the last dab, brush offset included, so hit tests follow the place being
    // erased and not the fingertip.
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

void CareActivity::park(Node* node) {
    if (node) node->setPosition(kParkPosition);
}

void CareActivity::scatter(Node* node) {
    if (node) node->setPosition(scatterPosition());
}

void CareActivity::setIconState(int tool, std::uint8_t opacity) {
    if (Sprite* icon = panelIcon(tool)) icon->setOpacity(opacity);
}

void CareActivity::lightNext(int finished, int next) {
    // Opacity is also the enable flag: isPickable accepts exactly 255, so 150 both dims the
    // finished tool and switches it off. A next of 0 lights nothing.
    setIconState(finished, 150);
    if (next > 0) setIconState(next, 255);
}

const CareActivity::PanelTool* CareActivity::findTool(int tool) const {
    if (tool <= 0 || tool >= static_cast<int>(m_tools.size())) return nullptr;
    const PanelTool& slot = m_tools[static_cast<std::size_t>(tool)];
    // A slot can exist without an icon, either because a higher tool number grew the list or
    // because just the in-hand sprite was added.
    return slot.icon ? &slot : nullptr;
}

void CareActivity::showHeldIcon(int tool) {
    const PanelTool* found = findTool(tool);
    if (!found) return;
    const PanelTool& slot = *found;
    switch (slot.held) {
        case HeldIcon::Hidden:
            slot.icon->setVisible(false);
            break;
        case HeldIcon::Pressed: {
            const std::size_t dot = slot.iconFile.rfind('.');
            // Inserts _1 before the extension: Foam.png becomes Foam_1.png, and a name without a
            // dot gets it at the end. The pressed image must exist under that name.
            const std::string pressed = dot == std::string::npos
                                            ? slot.iconFile + "_1"
                                            : slot.iconFile.substr(0, dot) + "_1" + slot.iconFile.substr(dot);
            slot.icon->setTexture(pressed);
            break;
        }
        case HeldIcon::Stays:
            break;
    }
}

void CareActivity::restoreIcon(int tool) {
    const PanelTool* found = findTool(tool);
    if (!found) return;
    const PanelTool& slot = *found;
    switch (slot.held) {
        case HeldIcon::Hidden:
            slot.icon->setVisible(true);
            break;
        case HeldIcon::Pressed:
            slot.icon->setTexture(slot.iconFile);
            break;
        case HeldIcon::Stays:
            break;
    }
}

// Marks the step before checking the level, so finishing the last open step brings up the done
// button at once. Clearing the selection at the end makes the rest of the same drag, and its lift,
// skip the tool hooks.
void CareActivity::completeTool(int tool, const ToolCompletion& completion) {
    markStepDone(tool);
    Check_View();
    stopToolSound(completion.sound);
    parkTool(tool);
    scatter(completion.emitter);
    if (completion.burstAt && m_burst) m_burst->parti_main(*completion.burstAt, 0.f);
    restoreIcon(tool);
    maybeCheer();
    lightNext(tool, completion.next);
    m_selectedTool = 0;
    m_progress = 0;
    if (completion.lastOfPage) advancePage();
}

bool CareActivity::isPickable(int tool) const {
    const Sprite* icon = panelIcon(tool);
    return icon && icon->getOpacity() == 255;
}

Rect CareActivity::probeBox() const {
    const Rect box = m_tipProbe->getBoundingBox();
    const float width = std::max(box.size.width, m_values.probe.least.width * std::fabs(m_tipProbe->getScaleX()));
    const float height = std::max(box.size.height, m_values.probe.least.height * std::fabs(m_tipProbe->getScaleY()));
    return {box.getMidX() - width * 0.5f, box.getMidY() - height * 0.5f, width, height};
}

bool CareActivity::probeMeets(const Node* node) const {
    return node && probeBox().intersectsRect(node->getBoundingBox());
}

bool CareActivity::probeMeets(const Rect& rect) const {
    return probeBox().intersectsRect(rect);
}

// --- touch entry --------------------------------------------------------------------------------------------

bool CareActivity::enter(const Touch& touch, ActivityTouch& out) const {
    if (m_background && m_background->getNumberOfRunningActions() > 0) return false;
    out.world = touch.getLocation();
    out.began = touch.getStartLocation();
    out.strip = m_toolStrip->convertToNodeSpace(out.world);
    out.game = m_gameLayer->convertToNodeSpace(out.world);
    out.scene = convertToNodeSpace(out.world);
    return true;
}

bool CareActivity::clockShowing() const {
    // Turns false early in the closing shrink, so the player need not wait for the clock to vanish
    // completely.
    return m_clockGroup && m_clockGroup->getScale() > 0.9f;
}

void CareActivity::onTouchBegan(const Touch& t) {
    ActivityTouch touch;
    if (!enter(t, touch) || clockShowing()) return;
    if (touchDoneButton(touch)) return;
    if (pickPiece(touch)) return;
    pickTool(touch);
}

bool CareActivity::touchDoneButton(const ActivityTouch& touch) {
    if (!m_done.hit(touch.scene)) return false;
    // The first accepted tap decides; a later one is used up and does nothing.
    if (!m_exit.begin(SceneExit::Way::Done)) return true;
    lockTouches(0.9f);
    GameHelper::Tap_sound();
    m_done.press(DoneButton::Press::Squeeze);
    scheduleOnce([this](float dt) { next_View(dt); }, 1.0f, "next_View");
    return true;
}

void CareActivity::pickTool(const ActivityTouch& touch) {
    Layer* current = page(m_pageIndex);
    if (!current) return;
    const Vec2 inPage = current->convertToNodeSpace(touch.world);
    int picked = 0;
    for (std::size_t tool = 1; tool < m_tools.size(); ++tool) {
        const Sprite* icon = m_tools[tool].icon;
        if (icon && isPickable(static_cast<int>(tool)) && icon->getBoundingBox().containsPoint(inPage))
            picked = static_cast<int>(tool);
    }
    if (picked == 0) return;
    GameHelper::Tap_sound();
    m_selectedTool = picked;
    if (Sprite* held = inHandTool(picked)) held->setPosition(touch.game + designPoint(toolOffset(picked)));
    m_tipProbe->setPosition(touch.game + designPoint(probeOffset(picked)));
    m_toolSound = 0;
    showHeldIcon(picked);
    if (const ToolActions& actions = toolSlot(picked).actions; actions.picked) actions.picked(touch);
}

void CareActivity::onTouchMoved(const Touch& t) {
    ActivityTouch touch;
    if (!enter(t, touch) || clockShowing()) return;
    if (m_selectedTool == 0) return;
    const PanelTool* held = findTool(m_selectedTool);
    if (held && held->actions.moved)
        held->actions.moved(touch);
    else if (!held)
        onPieceMoved(touch);
}

void CareActivity::onTouchEnded(const Touch& t, bool cancelled) {
    ActivityTouch touch;
    if (!enter(t, touch)) return;
    engine::log("Vec2(POSX*%3.0f,POSY*%3.0f)", touch.scene.x, touch.scene.y);
    // Lifts are ignored while the clock shows, so a tool that starts the clock has to be put away
    // before or as it starts, not on the lift.
    if (clockShowing()) return;
    // A true result from the subclass ends the handling here, and the selected tool does not get
    // its release call.
    if (!cancelled && onTouchLifted(touch)) return;
    if (m_selectedTool != 0) onToolReleased(touch);
}
