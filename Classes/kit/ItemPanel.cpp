#include "kit/ItemPanel.h"

#include <cstdio>

#include "bridge/NativeAdNetwork.h"
#include "bridge/NativeBridge.h"
#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/store/UserDefault.h"
#include "engine/ui/ScrollView.h"
#include "kit/GameHelper.h"
#include "kit/ParentalGate.h"
#include "kit/SceneKit.h"
#include "menus/SettingPanel.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {
constexpr Vec2 kSubPanelAt{320.f, 25.f};
constexpr Size kItemStripView{620.f, 200.f};
constexpr float kItemY = 80.f;
constexpr float kItemGap = 40.f;
constexpr float kItemStripHeight = 175.f;
constexpr float kButtonX = 60.f;
constexpr float kButtonGap = 40.f;
constexpr int kSubPanelZ = 90;
constexpr float kNoConnectionGlobalZ = 3000.f;
constexpr float kUnlockGlobalZ = 3001.f;
constexpr float kIntroLock = 2.0f;
constexpr float kOpenLock = 2.0f;
constexpr float kChooseLock = 0.5f;
// Equal to kChooseLock, so taps stay off for as long as item_move is waiting to read the current
// category and selection.
constexpr float kWearDelay = 0.5f;

EventDispatcher* dispatcher() {
    return EventDispatcher::getInstance();
}

}  // namespace

ItemPanel::ItemPanel(const ItemPanelValues& values)
    : m_values(values),
      m_input(*this),
      m_items(values.categories.size()),
      m_badges(values.categories.size()),
      m_worn(values.categories.size(), nullptr),
      m_visited(values.categories.size(), false) {}

bool ItemPanel::init() {
    createListener();

    auto bg = Sprite::create(m_values.background);
    bg->setScale(designScale().x, designScale().y);
    bg->setPosition(viewRelative(kDesignCentre));
    m_background = addChild(std::move(bg));

    auto body = Layer::create();
    body->setPosition(gameLayerOffset());
    m_body = addChild(std::move(body));
    createBody();

    createPanels();
    createEnd();
    Create_Popup();
    Create_Popup_Item();

    m_background->stopAllActions();
    m_background->runAction(DelayTime::create(kIntroLock));
    return true;
}

void ItemPanel::createListener() {
    // A cancelled touch is never a tap.
    m_input.listenTouches({[this](const Touch& t) { touchBegan(t); },
                           {},
                           [this](const Touch& t) { touchEnded(t); },
                           [this](const Touch&) { m_sawBegan = false; }});
}

void ItemPanel::createBody() {
    for (const BodyPart& part : m_values.body) {
        auto sprite = Sprite::create(part.shown ? numbered(part.pattern, *part.shown) : std::string(part.pattern));
        sprite->setPosition(designPoint(kDesignCentre));
        if (part.shown)
            sprite->setScale(meanDesignScale());
        else
            sprite->setScale(designScale().x, designScale().y);
        Sprite* shown = m_body->addChild(std::move(sprite), part.z);
        if (part.category >= 0) m_worn[static_cast<std::size_t>(part.category)] = shown;
    }
}

// Only the category is shifted to count from 1; the position goes in as it is. Category 2 with
// position 5 fills the pattern with 3 and 5.
std::string ItemPanel::wornImage(int category, int position) const {
    return numbered(m_values.wornPattern, category + 1, position);
}

// Both numbers count from 1 here, unlike in wornImage: category 2 with position 0 fills the
// pattern with 3 and 1. Changing this mapping would orphan unlocks already stored on a player's
// device.
std::string ItemPanel::key(int category, int position) const {
    return numbered(m_values.keyPattern, category + 1, position + 1);
}

// --- layout -------------------------------------------------------------------------------------------------

void ItemPanel::createPanels() {
    auto panelLayer = Layer::create();
    panelLayer->setPosition(gameLayerOffset());
    m_panelLayer = addChild(std::move(panelLayer));

    auto main = Sprite::create(m_values.mainPanel);
    main->setScale(designScale().x, designScale().y);
    main->setPosition(designPoint(m_values.mainPanelStart));
    // The wait and the slide take 0.8 + 0.6 = 1.4 s, so the panel has arrived before the 2 s intro
    // lock ends.
    main->runAction(Sequence::create(DelayTime::create(0.8),
                                     EaseBackIn::create(MoveTo::create(0.6, designPoint(m_values.mainPanelEnd)))));
    m_mainPanel = m_panelLayer->addChild(std::move(main), m_values.mainPanelZ);

    auto sub = Sprite::create(m_values.subPanel);
    sub->setPosition(viewRelative(kSubPanelAt.x, kSubPanelAt.y));
    sub->setScale(designScale().x, designScale().y);
    m_subPanel = addChild(std::move(sub), kSubPanelZ);

    createCategoryStrip(m_mainPanel);
    createItemStrips(m_subPanel);

    // Category 0 opens without the lock: the intro lock covers its flip-in.
    openCategory(0, false);
    const Size inner = m_categoryStrip->getInnerContainerSize();
    const Size view = m_categoryStrip->getViewSize();
    // The strip starts displaced by the part of its content that doesn't fit and slides back to 0.
    // With content 900 high and a view of 500, it starts at -400. The 2 s slide is as long as the
    // intro lock.
    m_categoryStrip->setContentOffset(Vec2(0.f, -(inner.height - view.height)));
    m_categoryStrip->setContentOffsetInDuration(Vec2(0.f, 0.f), 2.f);
}

void ItemPanel::createCategoryStrip(Sprite* mainPanel) {
    auto strip = ScrollView::create(m_values.categoryStripView, ScrollView::Direction::Vertical);
    strip->setPosition(m_values.categoryStripAt);
    m_categoryStrip = mainPanel->addChild(std::move(strip));
    const Vec2 s = designScale();
    float y = 0.f;
    float width = 0.f;
    for (int k = 1; k <= categoryCount(); ++k) {
        auto button = Sprite::create(numbered(m_values.categoryButton, k));
        button->setScale(s.x, s.y);
        const float h = button->getContentSize().height;
        if (k == 2 || categoryCount() == 1) width = button->getContentSize().width;
        button->setPosition(kButtonX, y + h * 0.5f);
        y += h + kButtonGap;
        m_buttons.push_back(m_categoryStrip->addChild(std::move(button)));
    }
    m_categoryStrip->setInnerContainerSize(Size(width, y - m_values.categoryContentTrim * s.x));
}

void ItemPanel::createItemStrips(Sprite* subPanel) {
    for (int c = 0; c < categoryCount(); ++c) {
        auto strip = ScrollView::create(kItemStripView, ScrollView::Direction::Horizontal);
        if (m_values.stripsScaled) strip->setScale(meanDesignScale());
        strip->setPosition(m_values.stripClosed);
        ScrollView* shown = subPanel->addChild(std::move(strip));
        float x = m_values.firstItemX;
        for (int p = 0; p <= kLastPosition; ++p) {
            const std::string file =
                p == 0 ? std::string(m_values.removeButton) : numbered(m_values.itemPattern, c + 1, p);
            auto itemSprite = Sprite::create(file);
            const Size size = itemSprite->getContentSize();
            itemSprite->setPosition(x + size.width * 0.5f, kItemY);
            x += size.width + kItemGap;
            auto badgeSprite = Sprite::create(m_values.badge);
            badgeSprite->setPosition(size.width * 0.5f, size.height * 0.5f);
            badgeSprite->setVisible(!NativeBridge::GetUserDefaultBool(key(c, p)));
            m_badges[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)] =
                itemSprite->addChild(std::move(badgeSprite));
            m_items[static_cast<std::size_t>(c)][static_cast<std::size_t>(p)] = shown->addChild(std::move(itemSprite));
        }
        shown->setInnerContainerSize(Size(x, kItemStripHeight));
        m_strips.push_back(shown);
    }
}

void ItemPanel::createEnd() {
    m_settings = addChild(SettingPanel::create(), kSettingsPanelZ);
    m_done.create(*this, {.x = 575.f, .z = 0, .globalZ = kDoneButtonGlobalZ});

    const float half = 0.5f * meanDesignScale();
    auto sparkle = [this, half](const Vec2& at) {
        auto emitter = ParticleSystem::create("ToolCompletion.plist");
        emitter->setPosition(designPoint(at));
        emitter->setScale(half);
        emitter->stopSystem();
        emitter->setGlobalZOrder(kBurstGlobalZ);
        return m_body->addChild(std::move(emitter));
    };
    m_sparkleA = sparkle(kDesignCentre);
    if (m_values.twoSparkles) m_sparkleB = sparkle({384.f, 512.f});
    auto move = ParticleSystem::create("MoveParticle.plist");
    move->setPosition(scatterPosition());
    move->setGlobalZOrder(kBurstGlobalZ);
    m_move = m_body->addChild(std::move(move));

    auto completion = ParticleSystem::create("PhaseCompleteParticle.plist");
    completion->setPosition(designPoint(kDesignCentre));
    completion->setScale(meanDesignScale());
    m_completion = addChild(std::move(completion), kCompletionZ);
    m_completion->stopSystem();

    addBottomStrip(this, 7.f);
}

void ItemPanel::Create_Popup() {
    auto popup = Layer::create();
    popup->setPosition(gameLayerOffset());
    popup->setScale(0.f);
    popup->setGlobalZOrder(kNoConnectionGlobalZ);
    m_noConnection = addChild(std::move(popup));
    auto add = [this](const char* file, const Vec2& at) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(designPoint(at));
        sprite->setGlobalZOrder(kNoConnectionGlobalZ);
        return m_noConnection->addChild(std::move(sprite));
    };
    m_noConnectionDim = add("Bg_Transparent.png", kDesignCentre);
    m_noConnectionDim->setOpacity(0);
    add("Common_Popup.png", kDesignCentre);
    m_okay = add("Common_Okay.png", {320.f, 478.f});
}

void ItemPanel::Create_Popup_Item() {
    auto popup = Layer::create();
    popup->setPosition(gameLayerOffset());
    popup->setScale(0.f);
    popup->setGlobalZOrder(kUnlockGlobalZ);
    m_unlock = addChild(std::move(popup));
    auto add = [this](const char* file, const Vec2& at) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(designPoint(at));
        sprite->setGlobalZOrder(kUnlockGlobalZ);
        return m_unlock->addChild(std::move(sprite));
    };
    add("Bg_Transparent.png", kDesignCentre);
    add("CM_Popup.png", kDesignCentre);
    m_yes = add("CM_Yes.png", {220.f, 488.f});
    m_no = add("CM_No.png", {420.f, 488.f});
}

// --- accessors ----------------------------------------------------------------------------------------------

Sprite* ItemPanel::categoryButton(int category) const {
    return category < 0 || category >= categoryCount() ? nullptr : m_buttons[static_cast<std::size_t>(category)];
}

Sprite* ItemPanel::item(int category, int position) const {
    if (category < 0 || category >= categoryCount() || position < 0 || position > kLastPosition) return nullptr;
    return m_items[static_cast<std::size_t>(category)][static_cast<std::size_t>(position)];
}

Sprite* ItemPanel::badge(int category, int position) const {
    if (category < 0 || category >= categoryCount() || position < 0 || position > kLastPosition) return nullptr;
    return m_badges[static_cast<std::size_t>(category)][static_cast<std::size_t>(position)];
}

ScrollView* ItemPanel::itemStrip(int category) const {
    return category < 0 || category >= categoryCount() ? nullptr : m_strips[static_cast<std::size_t>(category)];
}

Sprite* ItemPanel::wornLayer(int category) const {
    return category < 0 || category >= categoryCount() ? nullptr : m_worn[static_cast<std::size_t>(category)];
}

std::vector<std::pair<std::string, int>> ItemPanel::progressFields() const {
    int visits = 0;
    for (bool v : m_visited) visits += v ? 1 : 0;
    return {{"category", m_current},
            {"selected", m_selected},
            {"visited", visits},
            {"popup", m_popupOpen ? 1 : 0},
            {"pending_category", m_pendingCategory},
            {"done_shown", m_done.shown() ? 1 : 0}};
}

// --- locks and sounds ---------------------------------------------------------------------------------------

void ItemPanel::set_touch_on(float) {
    dispatcher()->setEnabled(true);
}

// The timer belongs to the node, not to the dispatcher, so it still fires while input is off.
// Dropping the earlier timer makes the latest call decide when touches return, even if its lock is
// shorter than the one it replaces.
void ItemPanel::lockTouches(float seconds) {
    dispatcher()->setEnabled(false);
    unschedule("set_touch_on");
    scheduleOnce([this](float dt) { set_touch_on(dt); }, seconds, "set_touch_on");
}

// m_cheer is passed along as playCheer's state, and the callback sets it back to 0 through
// sound_true.
void ItemPanel::rendum_Sound() {
    playCheer(*this, m_cheer, [this](float dt) { sound_true(dt); });
}

void ItemPanel::sound_true(float) {
    m_cheer = 0;
}

void ItemPanel::next_View(float) {
    m_exit.go(loadingScreen(0.5f));
}

// Stops the strips' own scrolling while a popup is up. The panel's listener is separate and keeps
// running, which is how the popup buttons still get their touches.
void ItemPanel::setStripsTouch(bool on) {
    for (ScrollView* strip : m_strips) strip->setTouchEnabled(on);
    m_categoryStrip->setTouchEnabled(on);
}

// --- categories and items -----------------------------------------------------------------------------------

void ItemPanel::openCategory(int category, bool lock) {
    if (lock) {
        GameHelper::Tap_sound();
        m_buttons[static_cast<std::size_t>(m_current)]->stopAllActions();
        itemStrip(m_current)->setPosition(m_values.stripClosed);
    }
    for (int k = 0; k < categoryCount(); ++k)
        m_buttons[static_cast<std::size_t>(k)]->setTexture(numbered(m_values.categoryButton, k + 1));
    Sprite* button = categoryButton(category);
    button->setTexture(numbered(m_values.categoryButtonOpen, category + 1));
    if (lock) {
        const float s = meanDesignScale();
        button->runAction(Sequence::create(ScaleTo::create(0.3, 0.9f * s), ScaleTo::create(0.3, s)));
    }
    m_selected = 0;
    m_current = category;
    ScrollView* strip = itemStrip(category);
    const Size inner = strip->getInnerContainerSize();
    strip->setContentOffset(Vec2(-(inner.width - strip->getViewSize().width), 0.f));
    strip->setContentOffsetInDuration(Vec2(0.f, 0.f), 2.f);
    strip->setPosition(m_values.stripOpen);
    flipIn(category);
    if (lock) lockTouches(kOpenLock);
}

// Turns the items over one by one from the last to the first, along with the strip's slide.
// Position 15 starts after 0.1 s, position 14 after 0.22 s and position 0 after 1.9 s.
void ItemPanel::flipIn(int category) {
    double delay = 0.1;
    for (int p = kLastPosition; p >= 0; --p, delay += 0.12) {
        Sprite* sprite = item(category, p);
        // An animation left from an earlier opening or choice would otherwise write the same scale
        // as the flip.
        sprite->stopAllActions();
        sprite->setScaleX(-1.f);
        sprite->runAction(Sequence::create(DelayTime::create(delay), ScaleTo::create(0.15, 1.f, 1.f)));
    }
}

void ItemPanel::chooseItem(int position, const Vec2& world) {
    Sprite* chosen = item(m_current, position);
    const Vec2 s = designScale();
    chosen->runAction(Sequence::create(ScaleTo::create(0.2, 0.9f * s.x, 0.9f * s.y), ScaleTo::create(0.2, s.x, s.y)));
    m_selected = position;
    *m_values.categories[static_cast<std::size_t>(m_current)].count = position;
    GameHelper::Tap_sound();
    // The remove button fires no emitter.
    if (position != 0) {
        const float half = 0.5f * meanDesignScale();
        m_move->resetSystem();
        m_move->stopAllActions();
        m_move->setPosition(m_body->convertToNodeSpace(world));
        m_move->runAction(Sequence::create(
            Spawn::create(
                MoveTo::create(0.5, designPoint(m_values.categories[static_cast<std::size_t>(m_current)].targetA)),
                ScaleTo::create(0.5, half)),
            MoveTo::create(0.0, scatterPosition())));
    }
    unschedule("item_move");
    scheduleOnce([this](float dt) { item_move(dt); }, kWearDelay, "item_move");
    lockTouches(kChooseLock);
}

void ItemPanel::item_move(float) {
    m_visited[static_cast<std::size_t>(m_current)] = true;
    const PanelCategory& category = m_values.categories[static_cast<std::size_t>(m_current)];
    if (m_selected >= 1) {
        SoundPlayer::getInstance()->playEffect("Sparkle_" + std::to_string(randomInt(1, 4)) + ".mp3");
        m_sparkleA->setPosition(designPoint(category.targetA));
        m_sparkleA->stopAllActions();
        m_sparkleA->resetSystem();
        if (m_sparkleB) {
            m_sparkleB->resetSystem();
            m_sparkleB->setPosition(designPoint(category.targetB));
        }
        rendum_Sound();
    }
    if (Sprite* worn = wornLayer(m_current)) worn->setTexture(wornImage(m_current, m_selected));
    for (bool v : m_visited)
        if (!v) return;
    if (m_done.shown()) return;
    SoundPlayer::getInstance()->playEffect("Sparkle_8.mp3");
    m_done.show();
    Is_Level_Complated[m_values.level] = 1;
    m_completion->resetSystem();
}

// --- locked items and the rewarded unlock -------------------------------------------------------------------

void ItemPanel::tapLockedItem(int position) {
    GameHelper::Tap_sound();
    if (NativeAdNetwork::getInstance()->Is_Network_Connected()) {
        m_pendingItem = position;
        m_popupCategory = m_current;
        // A popup still shrinking after Yes or No opens again and stays open (its pending ad request is dropped:
        // the new popup asks again).
        m_unlock->stopAllActions();
        m_unlock->setScale(1.f);
        m_popupOpen = true;
        setStripsTouch(false);
        return;
    }
    m_noConnection->stopAllActions();
    m_noConnection->runAction(ScaleTo::create(0.35, 1.f));
    m_noConnectionDim->stopAllActions();
    m_noConnectionDim->runAction(Sequence::create(DelayTime::create(0.25), FadeIn::create(0.25)));
    lockTouches(0.5f);
    m_popupOpen = true;
    setStripsTouch(false);
}

void ItemPanel::showRewardAd(int pending) {
    m_pendingItem = pending;
    // The reward frees the category whose item was tapped, whatever category is open when the ad is asked for
    // (the popup may still be shrinking) or when its result arrives.
    m_pendingCategory = m_popupCategory;
    NativeAdNetwork::getInstance()->RewardAdShow();
    // Removes any poll still running, so two requests in a row can't leave two polls handling one
    // result.
    unschedule("checkIsAdLoad");
    schedule([this](float dt) { checkIsAdLoad(dt); }, 0.f, "checkIsAdLoad");
}

void ItemPanel::checkIsAdLoad(float) {
    NativeAdNetwork* ads = NativeAdNetwork::getInstance();
    const int state = ads->getRewardState();
    if (state != NativeAdNetwork::kRewardDone && state != NativeAdNetwork::kRewardFailed) return;
    if (state == NativeAdNetwork::kRewardDone && m_pendingCategory >= 0) {
        // One commit: a kill or a full disk never leaves the category part freed. A store that cannot write
        // keeps the keys for the run and writes them with its next write.
        UserDefault::getInstance()->beginBatch();
        for (int p = 0; p <= kLastPosition; ++p) {
            NativeBridge::SetUserDefaultBool(key(m_pendingCategory, p), true);
            badge(m_pendingCategory, p)->setVisible(false);
        }
        UserDefault::getInstance()->endBatch();
    }
    unschedule("checkIsAdLoad");
    ads->setRewardState(NativeAdNetwork::kRewardNone);
    m_pendingCategory = -1;
    // A popup opened while the ad ran keeps the strips still until it is closed.
    if (popupShowing()) return;
    m_popupOpen = false;
    setStripsTouch(true);
}

// --- touches ------------------------------------------------------------------------------------------------

bool ItemPanel::introLocked() const {
    return m_background->getNumberOfRunningActions() > 0;
}

// The popups grow and shrink by scale, so 0.9 is the point where they count as open. In the 0.35 s
// opening a popup passes it after about 0.315 s.
bool ItemPanel::popupShowing() const {
    return m_noConnection->getScale() > 0.9f || m_unlock->getScale() > 0.9f;
}

void ItemPanel::touchBegan(const Touch& touch) {
    if (introLocked()) return;
    m_sawBegan = true;
    const Vec2 world = touch.getLocation();
    m_beganAt = convertToNodeSpace(world);

    if (m_noConnection->getScale() > 0.9f) {
        if (m_okay->getBoundingBox().containsPoint(m_noConnection->convertToNodeSpace(world))) {
            GameHelper::Tap_sound();
            pressPulse(m_okay, 0.15f);
            m_noConnection->stopAllActions();
            m_noConnection->runAction(Sequence::create(DelayTime::create(0.3), ScaleTo::create(0.3, 0.f),
                                                       CallFunc::create([this] { m_noConnectionDim->setOpacity(0); })));
            lockTouches(0.6f);
            m_popupOpen = false;
            setStripsTouch(true);
        }
        return;
    }
    if (m_unlock->getScale() > 0.9f) {
        const Vec2 inPopup = m_unlock->convertToNodeSpace(world);
        const bool yes = m_yes->getBoundingBox().containsPoint(inPopup);
        if (!yes && !m_no->getBoundingBox().containsPoint(inPopup)) return;
        const int pending = m_pendingItem;
        // A grown-up answers before an ad is asked for (where the build asks); the popup waits under the gate.
        if (yes)
            ParentalGate::ask(*this, [this, pending] { answerUnlock(true, pending); });
        else
            answerUnlock(false, pending);
        return;
    }
    touchDoneButton(m_beganAt);
}

void ItemPanel::answerUnlock(bool yes, int pending) {
    GameHelper::Tap_sound();
    pressPulse(yes ? m_yes : m_no, 0.15f);
    m_unlock->stopAllActions();
    const double shrink = m_values.popupCloseSeconds;
    if (yes) {
        m_unlock->runAction(Sequence::create(DelayTime::create(0.3), ScaleTo::create(shrink, 0.f),
                                             CallFunc::create([this, pending] { showRewardAd(pending); })));
    } else {
        m_unlock->runAction(Sequence::create(DelayTime::create(0.3), ScaleTo::create(shrink, 0.f)));
    }
    m_popupOpen = false;
    setStripsTouch(true);
    lockTouches(0.3f);
}

bool ItemPanel::touchDoneButton(const Vec2& scenePoint) {
    if (!m_done.hit(scenePoint)) return false;
    // The first way out decides: after the settings panel's level button the done button does nothing.
    if (!m_exit.begin(SceneExit::Way::Done)) return true;
    NativeBridge::SetUserDefaultBool(numbered("Level_Lock_%d", m_values.lockLevel), true);
    // Input stays off until the next scene starts running.
    unschedule("set_touch_on");
    dispatcher()->setEnabled(false);
    GameHelper::Tap_sound();
    m_done.press(DoneButton::Press::StopAndSqueeze);
    scheduleOnce([this](float dt) { next_View(dt); }, 1.0f, "first_effect");
    return true;
}

void ItemPanel::touchEnded(const Touch& touch) {
    // Only the end of a touch the panel saw begin can be a tap.
    const bool sawBegan = m_sawBegan;
    m_sawBegan = false;
    if (introLocked() || !sawBegan) return;
    const Vec2 world = touch.getLocation();
    const Vec2 scenePoint = convertToNodeSpace(world);
    if (m_values.logTapDistance) engine::log("N@=====%f", scenePoint.distance(m_beganAt));
    engine::log("Vec2(POSX*%3.0f,POSY*%3.0f)", scenePoint.x, scenePoint.y);
    if (m_popupOpen) return;
    // Travel of kTapSlop or more is a drag. A finger that moves by (3, 4) has gone 5 units and
    // taps; one that moves by (6, 8) has gone exactly 10 and doesn't.
    if (scenePoint.distance(m_beganAt) >= kTapSlop) return;
    routeTap(world);
}

void ItemPanel::routeTap(const Vec2& world) {
    ScrollView* strip = itemStrip(m_current);
    const Vec2 inSub = m_subPanel->convertToNodeSpace(world);
    const Rect stripRect(strip->getPosition(), strip->getViewSize());
    if (stripRect.containsPoint(inSub)) {
        if (m_values.logTapDistance) engine::log("N@=====2");
        const Vec2 inContainer = strip->getContainer()->convertToNodeSpace(world);
        for (int p = 0; p <= kLastPosition; ++p) {
            if (p == m_selected || !item(m_current, p)->getBoundingBox().containsPoint(inContainer)) continue;
            engine::log("Touch=%d", p);
            if (badge(m_current, p)->isVisible())
                tapLockedItem(p);
            else
                chooseItem(p, world);
            return;
        }
        return;
    }
    const Vec2 inMain = m_mainPanel->convertToNodeSpace(world);
    const Rect categoryRect(m_categoryStrip->getPosition(), m_categoryStrip->getViewSize());
    if (!categoryRect.containsPoint(inMain)) return;
    const Vec2 inButtons = m_categoryStrip->getContainer()->convertToNodeSpace(world);
    for (int c = 0; c < categoryCount(); ++c) {
        if (c != m_current && categoryButton(c)->getBoundingBox().containsPoint(inButtons)) {
            openCategory(c, true);
            return;
        }
    }
}
