#include "menus/Level_Screen.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "care/Boy_Spa.h"
#include "care/Hair_Spa.h"
#include "care/Manicure.h"
#include "care/Padicure.h"
#include "care/Spa_View.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/ImageLoader.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/Log.h"
#include "engine/ui/ScrollView.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "menus/Main_Screen.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"
#include "story/Rizuv_Irezeva_One.h"
#include "style/Boy_Dressup_View.h"
#include "style/Dressup_View.h"
#include "style/Makup_up.h"
#include "style/Stage_Decoration.h"

using namespace engine;

namespace {

// The levels, in their order on the map: the one place a level is added. Each row gives the scene the level
// opens (a row without a factory leads to the loading screen with a trace line), the button's place on the map and
// its finished badge's place as a fraction of the button's size. The tests check the play-through pieces of
// tests/scripts/levels/ against this table.
struct LevelRow {
    LevelScene scene;
    Vec2 position;  // in map coordinates
    Vec2 badge;
};
// clang-format off
constexpr LevelRow kLevelTable[] = {
    {.scene = {.level = 1,  .sceneName = "Spa_View",          .factory = &Spa_View::createScene},
     .position = {189.f, 369.f},  .badge = {0.48f, 0.5f}},
    {.scene = {.level = 2,  .sceneName = "Padicure",          .factory = &Padicure::createScene},
     .position = {198.f, 718.f},  .badge = {0.48f, 0.62f}},
    {.scene = {.level = 3,  .sceneName = "Hair_Spa",          .factory = &Hair_Spa::createScene},
     .position = {505.f, 540.f},  .badge = {0.5f, 0.5f}},
    {.scene = {.level = 4,  .sceneName = "Manicure",          .factory = &Manicure::createScene},
     .position = {535.f, 872.f},  .badge = {0.45f, 0.48f}},
    {.scene = {.level = 5,  .sceneName = "Makup_up",          .factory = &Makup_up::createScene},
     .position = {187.f, 1101.f}, .badge = {0.5f, 0.5f}},
    {.scene = {.level = 6,  .sceneName = "Dressup_View",      .factory = &Dressup_View::createScene},
     .position = {508.f, 1257.f}, .badge = {0.49f, 0.45f}},
    {.scene = {.level = 7,  .sceneName = "Boy_Spa",           .factory = &Boy_Spa::createScene},
     .position = {436.f, 1617.f}, .badge = {0.48f, 0.8f}},
    {.scene = {.level = 8,  .sceneName = "Boy_Dressup_View",  .factory = &Boy_Dressup_View::createScene},
     .position = {114.f, 1740.f}, .badge = {0.5f, 0.65f}},
    {.scene = {.level = 9,  .sceneName = "Stage_Decoration",  .factory = &Stage_Decoration::createScene},
     .position = {417.f, 1926.f}, .badge = {0.5f, 0.58f}},
    {.scene = {.level = 10, .sceneName = "Rizuv_Irezeva_One", .factory = &Rizuv_Irezeva_One::createScene},
     .position = {150.f, 2068.f}, .badge = {0.53f, 0.71f}},
};
// clang-format on
static_assert(std::size(kLevelTable) == Level_Screen::kLevels, "one row per level");

constexpr bool numberedInOrder() {
    for (std::size_t i = 0; i < std::size(kLevelTable); ++i)
        if (kLevelTable[i].scene.level != static_cast<int>(i) + 1) return false;
    return true;
}
static_assert(numberedInOrder(), "rows numbered 1, 2, ... in order");

constexpr Vec2 kFountains[2] = {{432.f, 305.f}, {353.f, 2072.f}};

constexpr float kFade = 0.25f;
constexpr float kKeypadDelay = 1.5f;
constexpr float kPickDelay = 0.3f;
constexpr float kHomeDelay = 0.5f;
constexpr float kGlideSeconds = 1.25f;
// A finger that travels this far between down and up was scrolling the map, not tapping a level.
constexpr float kTapSlop = 10.f;
// A finite count that outlasts a normal stay: the loop has two frames of 0.15 s, so 99999 rounds
// of 0.3 s run for more than eight hours.
constexpr unsigned kWaterLoops = 99999;

// Both ends are included: 9 and 10 give two frames. The delay is in seconds per frame, and a
// `last` below `first` gives an animation without frames.
Animation framesOf(const char* pattern, int first, int last, double delay) {
    Animation animation;
    for (int i = first; i <= last; ++i) animation.addFrame(numbered(pattern, i));
    animation.setDelayPerUnit(delay);
    return animation;
}

}  // namespace

std::unique_ptr<Scene> Level_Screen::createScene() {
    return makeGameScene<Level_Screen>();
}

const LevelScene* Level_Screen::sceneOfLevel(int level) {
    if (level < 1 || level > kLevels) return nullptr;
    return &kLevelTable[level - 1].scene;
}

bool Level_Screen::init() {
    addListeners();
    const Size visible = Director::getInstance()->getVisibleSize();
    m_visibleWidth = visible.width;
    m_visibleHeight = visible.height;
    addScrollView();
    addBackgrounds();
    addFountains();
    addLevels();

    // Show the top of the map, then let it glide down to levels 1 to 4.
    m_scroll->setContentOffset(Vec2(0.f, -(kMapHeight - m_scroll->getViewSize().height)), false);
    m_scroll->setContentOffsetInDuration(Vec2(0.f, 0.f), kGlideSeconds);

    showProgress();

    addHomeButton();

    addBottomStrip(this, 9.f);
    return true;
}

void Level_Screen::addListeners() {
    m_input.keysOnAfter(kKeypadDelay);
    m_input.listenBackKey([this] { onBackKey(); }, false);
    // A cancelled touch was taken by the system, not lifted by the child: it picks no level.
    m_input.listenTouches({[this](const Touch& t) { onTouchBegan(t); }, nullptr,
                           [this](const Touch& t) { onTouchEnded(t); }, [](const Touch&) {}});
}

void Level_Screen::addScrollView() {
    auto scroll = ScrollView::create(Size(m_visibleWidth, m_visibleHeight), ScrollView::Direction::Vertical);
    scroll->setInnerContainerSize(Size(m_visibleWidth, kMapHeight));
    scroll->setPosition(0.f, 0.f);
    scroll->setBounceable(false);
    scroll->setTouchEnabled(true);
    // The screen takes ownership here. m_scroll only points at the child, as do the other node
    // members, so it is valid as long as the child stays attached.
    m_scroll = addChild(std::move(scroll));
}

void Level_Screen::addBackgrounds() {
    const float x = viewRelative(320.f, 0.f).x;
    auto first = Sprite::create("level_screen_bg_1.png");
    // Read before `first` is moved into the map, since the second picture's place depends on it
    // too.
    const float firstHeight = first->getContentSize().height;
    first->setPosition(x, firstHeight * 0.5f);
    m_background1 = m_scroll->addChild(std::move(first));

    auto second = Sprite::create("level_screen_bg_2.png");
    // Sprites are placed by their centres. With a height of 1136 the centres lie at 568 and 1704,
    // so the pictures meet at 1136 without a gap. This holds only while both have the same height.
    second->setPosition(x, firstHeight * 1.5f);
    m_background2 = m_scroll->addChild(std::move(second));
}

void Level_Screen::addFountains() {
    const Animation full = framesOf("Level_Fountain_Ani_%d.png", 1, 10, 0.15);
    const Animation loop = framesOf("Level_Fountain_Ani_%d.png", 9, 10, 0.15);
    for (std::size_t i = 0; i < m_fountains.size(); ++i) {
        auto fountain = Sprite::create("Level_Fountain.png");
        fountain->setPosition(kFountains[i]);
        m_fountains[i] = m_scroll->addChild(std::move(fountain));

        const Size size = m_fountains[i]->getContentSize();
        auto water = Sprite::create("Level_Fountain_Ani_1.png");
        water->setPosition(size.width * 0.5f, size.height * 0.5f);
        Sprite* waterSprite = m_fountains[i]->addChild(std::move(water));
        // After a second the water rises once through all ten frames (1.5 s), then alternates
        // between the last two, which makes it look like it keeps flowing.
        waterSprite->runAction(Sequence::create(DelayTime::create(1.0), Animate::create(full),
                                                Repeat::create(Animate::create(loop), kWaterLoops)));
    }
}

void Level_Screen::addLevels() {
    const Animation badgeFrames = framesOf("Level_Coplated_Btn_%d.png", 1, 5, 0.35);
    m_levelButtons.clear();
    for (int n = 1; n <= kLevels; ++n) {
        const LevelRow& place = kLevelTable[n - 1];
        m_levelPositions[n - 1] = place.position;

        auto button = Sprite::create(numbered("level_case_%d.png", n));
        button->setPosition(place.position);
        Sprite* levelButton = m_scroll->addChild(std::move(button), 0, 100 + n);
        m_levelButtons.push_back(levelButton);
        const Size size = levelButton->getContentSize();

        auto badgeSprite = Sprite::create("Level_Coplated_Btn_1.png");
        badgeSprite->setVisible(false);
        badgeSprite->setScale(0.75f);
        Sprite* shownBadge = levelButton->addChild(std::move(badgeSprite));
        shownBadge->runAction(RepeatForever::create(Animate::create(badgeFrames)));
        shownBadge->setPosition(size.width * place.badge.x, size.height * place.badge.y);
        shownBadge->setName("Level_Badge_" + std::to_string(n));
        m_badges[n - 1] = shownBadge;

        auto burst = ParticleSystem::create("Level_Particle.plist");
        burst->setPosition(size.width * 0.5f, size.height * 0.5f);
        m_bursts[n - 1] = levelButton->addChild(std::move(burst));
        m_bursts[n - 1]->stopSystem();
        m_bursts[n - 1]->setGlobalZOrder(kBurstGlobalZ);

        auto glow = ParticleSystem::create("nail_one_partical.plist");
        glow->setPosition(size.width * 0.5f, size.height * 0.5f);
        m_glows[n - 1] = levelButton->addChild(std::move(glow));
        m_glows[n - 1]->setGlobalZOrder(kBurstGlobalZ);
    }
}

void Level_Screen::addHomeButton() {
    auto home = Button::create("PA_Btn_Home.png");
    home->setTag(kHomeTag);
    home->addTouchEventListener([this](Node* sender, TouchEventType type) { onClickButton(sender, type); });
    home->setPosition(viewRelativeNearTop(55.f, 1081.f));
    m_home = addChild(std::move(home));
}

void Level_Screen::showProgress() {
    for (int n = 1; n <= kLevels; ++n) {
        m_badges[n - 1]->setVisible(Is_Level_Complated[n] == 1);
        if (n != Which_Level) m_bursts[n - 1]->stopSystem();
    }
    if (Which_Level >= 1 && Which_Level <= kLevels) m_bursts[Which_Level - 1]->resetSystem();
}

// Checked against the vector's size, so it returns null before addLevels has run. The badge and
// burst getters can check kLevels instead, because their arrays start out filled with null.
Sprite* Level_Screen::levelButton(int level) const {
    if (level < 1 || level > static_cast<int>(m_levelButtons.size())) return nullptr;
    return m_levelButtons[level - 1];
}

Sprite* Level_Screen::badge(int level) const {
    return level < 1 || level > kLevels ? nullptr : m_badges[level - 1];
}

ParticleSystem* Level_Screen::levelBurst(int level) const {
    return level < 1 || level > kLevels ? nullptr : m_bursts[level - 1];
}

void Level_Screen::enableKeypad(float /*dt*/) {
    m_input.keysOn();
}

void Level_Screen::set_touch_on(float /*dt*/) {
    m_input.touchesOn();
}

// Kept in the scroll view's space, which stays still while the content moves. In map coordinates
// the content would follow the finger and a drag would measure close to zero.
void Level_Screen::onTouchBegan(const Touch& touch) {
    m_touchStart = m_scroll->convertToNodeSpace(touch.getLocation());
}

void Level_Screen::onTouchEnded(const Touch& touch) {
    const Vec2 world = touch.getLocation();
    const Vec2 end = m_scroll->convertToNodeSpace(world);
    // Exactly 10 units already counts as a drag: from (100, 100) to (106, 108) picks nothing.
    if (end.distance(m_touchStart) >= kTapSlop) return;

    // The scroll view's position is given in this layer's space, so the touch must be converted to
    // the same space before the test. Map buttons outside the visible window cannot be hit.
    const Rect window(m_scroll->getPosition(), m_scroll->getViewSize());
    if (!window.containsPoint(convertToNodeSpace(world))) return;

    // The offset is zero or negative, so subtracting it moves the point up the map: a touch at y
    // 300 with an offset of -1136 lands at 1436. Where buttons overlap, the loop below gives the
    // tap to the lower level.
    const Vec2 onMap = end - m_scroll->getContentOffset();
    for (int n = 1; n <= static_cast<int>(m_levelButtons.size()); ++n) {
        if (m_levelButtons[n - 1]->getBoundingBox().containsPoint(onMap)) {
            pick(n);
            return;
        }
    }
}

void Level_Screen::pick(int level) {
    m_input.lockTouches(kPickDelay);
    GameHelper::Tap_sound();
    GameHelper::Scale_in_out_once(m_levelButtons[level - 1]);
    Which_Level = level;
    m_bursts[level - 1]->resetSystem();
    // The level's images decode while the button pulses (when it has shown before in this run).
    if (const LevelScene* entry = sceneOfLevel(level)) preloadSceneImages(entry->sceneName);
    scheduleOnce(&Level_Screen::Navigate, kPickDelay);
}

void Level_Screen::Navigate(float /*dt*/) {
    const LevelScene* entry = sceneOfLevel(Which_Level);
    if (entry == nullptr || m_exit.leaving()) return;
    if (entry->factory != nullptr) {
        leaveTo(entry->factory, SceneExit::Way::Pick);
        return;
    }
    trace("scene-missing", entry->sceneName);
    leaveTo([] { return loadingScreen(); }, SceneExit::Way::Pick);
}

void Level_Screen::onClickButton(Node* /*sender*/, TouchEventType type) {
    // The listener is told about the other phases of a press too; acting on the end alone gives
    // one request per press.
    if (type != TouchEventType::Ended) return;
    GameHelper::Tap_sound();
    GameHelper::Scale_in_out_once(m_home);
    m_home->setTouchEnabled(false);
    m_scroll->setTouchEnabled(false);
    m_input.lockTouches(kHomeDelay);
    // Clears the screen's own actions before the delayed exit is queued. The button's tap
    // animation runs on the button and goes on. Whichever request reaches leaveTo first still
    // wins.
    stopAllActions();
    runAction(Sequence::create(DelayTime::create(kHomeDelay),
                               CallFunc::create([this] { leaveTo(&Main_Screen::createScene, SceneExit::Way::Home); })));
}

void Level_Screen::onBackKey() {
    m_input.keysOff();
    leaveTo(&Main_Screen::createScene, SceneExit::Way::BackKey);
}

void Level_Screen::leaveTo(LevelScene::Factory factory, SceneExit::Way way) {
    // The outgoing screen keeps running during the fade: a late pick or home press must not start a second one.
    if (!m_exit.begin(way)) return;
    // The factory is called only after m_exit has accepted, so a refused request builds no scene.
    m_exit.go(TransitionFade::create(kFade, factory(), Color3B::BLACK));
}
