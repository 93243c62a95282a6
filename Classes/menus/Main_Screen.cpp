#include "menus/Main_Screen.h"

#include <cstdio>
#include <string>

#include "BuildSettings.h"
#include "bridge/NativeBridge.h"
#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/HostBridge.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "kit/GameHelper.h"
#include "kit/ParentalGate.h"
#include "kit/SceneKit.h"
#include "shell/AppDelegate.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// Outlasts the entry: the last sprites arrive after 2.75 s and their pulses start at 3 s, so no
// touch meets a button on its way in.
constexpr float kTouchLockOnEntry = 3.8f;
// The title answers a tap again only once its sound has had time to play out.
constexpr float kTitleRest = 3.8f;
// Above the screen's other children at 0 to 2. The helper's higher number counts only among the
// children of the game layer, which itself has z 1, so the popup is above that too.
constexpr int kPopupZOrder = 1010;
constexpr int kHelperZOrder = 10001;
constexpr unsigned kBlinkRounds = 100000;
constexpr unsigned kIconChanges = 10000;
constexpr unsigned kSparkleRounds = 90000;
// With the play button's round of 2.25 s, 1000 rounds last 2250 s, about 37 minutes; after that
// the button rests at its normal size.
constexpr unsigned kPulseRounds = 1000;
constexpr float kFlyIn = 0.75f;
// The popup's buttons are found by name while it is open; it goes with everything in it.
constexpr const char* kPopupClose = "More_Popup_Close";
// The number is the tile's, from 1 to 8. Create_Popup and touchPopup must build the name in the
// same way or a tile stops answering.
constexpr const char* kPopupTile = "More_Popup_Game_%d";

struct TilePlace {
    float x;
    float y;
};
// More-games tiles 1 to 8; tile i opens More_Link[i - 1].
constexpr TilePlace kPopupTiles[8] = {
    {171.f, 879.f}, {171.f, 669.f}, {171.f, 459.f}, {171.f, 226.f},
    {464.f, 879.f}, {464.f, 669.f}, {464.f, 459.f}, {464.f, 235.f},
};

// The icon sparkle runs along the more icon's edge, corner to corner.
constexpr TilePlace kSparklePath[4] = {{120.f, 114.f}, {120.f, 3.f}, {3.f, 3.f}, {3.f, 114.f}};

// The move starts after `delay` and takes 0.75 s, so a delay of 1.5 ends at 2.25 s. The easing
// swings slightly past both ends. `to` is in the space of the sprite's parent.
std::unique_ptr<Action> flyIn(float delay, const Vec2& to) {
    return Sequence::create(DelayTime::create(delay), EaseBackInOut::create(MoveTo::create(kFlyIn, to)));
}

// One round shrinks to 0.9, returns to 1 and waits: (0.25, 1.75) takes 2.25 s. It returns to a
// fixed scale of 1, so it suits only sprites whose resting scale is 1, and must start after any
// growing has finished.
std::unique_ptr<Action> pulse(float half, float wait) {
    return Repeat::create(
        Sequence::create(ScaleTo::create(half, 0.9f), ScaleTo::create(half, 1.f), DelayTime::create(wait)),
        kPulseRounds);
}

// The random parts are drawn once per call, so one sprite repeats the same rhythm while two
// sprites differ. With (2, 0.25, 0.25, 0.1) it is hidden for 2 to 2.25 s and shown for 0.25 to
// 0.35 s. The round begins with the wait, so the sprite has to start hidden.
std::unique_ptr<Action> blinkLoop(float firstWait, float firstSpread, float shownFor, float shownSpread) {
    const float wait = firstWait + random01() * firstSpread;
    const float shown = shownFor + random01() * shownSpread;
    return Repeat::create(
        Sequence::create(DelayTime::create(wait), Show::create(), DelayTime::create(shown), Hide::create()),
        kBlinkRounds);
}

}  // namespace

std::unique_ptr<Scene> Main_Screen::createScene() {
    return makeGameScene<Main_Screen>();
}

bool Main_Screen::init() {
    addListeners();
    addBackground();
    addBlinks();
    addGameLayer();
    addTitle();
    addPlayButton();
    addSoundButton();
    addMoreIcon();
    addPrivacyAndRate();

    scheduleOnce(&Main_Screen::Entery_Efftes, 3.f);
    scheduleOnce([](float) { SoundPlayer::getInstance()->playEffect("Title.mp3"); }, 0.75f, "Title_Sound");
    set_touch_off(kTouchLockOnEntry);

    addBottomStrip(this, 7.f);
    return true;
}

void Main_Screen::addListeners() {
    m_input.keysOnAfter(1.f);
    m_input.listenBackKey([this] { onBackKey(); }, true);
    m_input.listenTouches(
        {[this](const Touch& t) { onTouchBegan(t); }, nullptr, [this](const Touch& t) { onTouchEnded(t); }, nullptr});
}

void Main_Screen::addBackground() {
    auto bg = Sprite::create("MS_Bg.png");
    bg->setPosition(viewRelative(kDesignCentre));
    m_background = addChild(std::move(bg));
}

void Main_Screen::addBlinks() {
    auto boy = Sprite::create("MS_EB_Boy.png");
    boy->setPosition(viewRelative(kDesignCentre));
    boy->setVisible(false);
    m_boyBlink = addChild(std::move(boy));
    m_boyBlink->runAction(blinkLoop(1.75f, 0.25f, 0.25f, 0.2f));

    auto girl = Sprite::create("MS_EB_Girl.png");
    girl->setPosition(viewRelative(kDesignCentre));
    girl->setVisible(false);
    m_girlBlink = addChild(std::move(girl));
    m_girlBlink->runAction(blinkLoop(2.f, 0.25f, 0.25f, 0.1f));
}

void Main_Screen::addGameLayer() {
    auto layer = Layer::create();
    layer->setPosition(gameLayerOffset());
    // Play button and helper live in this layer and use its coordinates, which differ from the
    // screen's by gameLayerOffset. Touches meant for them have to be converted first.
    m_gameLayer = addChild(std::move(layer), 1);

    m_helper = m_gameLayer->addChild(GameHelper::create(), kHelperZOrder);
    m_helper->Hint_main();
}

void Main_Screen::addTitle() {
    auto title = Sprite::create("MS_Title.png");
    // Starts above the design area's top edge and drops to y 932.
    title->setPosition(viewRelative(320.f, 1400.f));
    m_title = addChild(std::move(title));
    m_title->runAction(
        Sequence::create(DelayTime::create(0.5f), EaseBackInOut::create(MoveTo::create(1.f, Vec2(320.f, 932.f)))));
}

void Main_Screen::addPlayButton() {
    auto play = Sprite::create("MS_play.png");
    play->setPosition(designPoint(317.f, 354.f));
    // Starts at nothing and reaches full size at 1.75 s, well before its pulse begins at 3 s.
    play->setScale(0.f);
    m_playButton = m_gameLayer->addChild(std::move(play));
    m_playButton->runAction(
        Sequence::create(DelayTime::create(1.f), EaseBackInOut::create(ScaleTo::create(0.75f, 1.f))));
}

void Main_Screen::addSoundButton() {
    auto sound = Sprite::create("MS_Sound_On.png");
    sound->setPosition(viewRelative(950.f, 130.f));
    m_soundButton = addChild(std::move(sound), 2);
    m_soundButton->runAction(flyIn(1.5f, Vec2(523.f, 130.f)));

    if (isMusicOn) {
        SoundPlayer::getInstance()->playBackgroundMusic("MS_Sound.mp3", true);
        AppDelegate::setSoundSwitches(true);
    } else {
        m_soundButton->setTexture("MS_Sound_off.png");
        AppDelegate::setSoundSwitches(false);
    }
}

void Main_Screen::addMoreIcon() {
    m_iconNumber = 0;
    auto icon = Sprite::create(numbered("MS_More_%d.png", m_iconNumber));
    icon->setPosition(viewRelative(322.f, -350.f));
    m_moreIcon = addChild(std::move(icon), 2);
    // The first change comes after 2 s, as the icon starts to fly in, and then one every 4 s: at
    // 2, 6, 10 and so on.
    schedule([this](float dt) { Change_Icon(dt); }, 4.f, kIconChanges, 2.f, "Change_Icon");
    m_moreIcon->runAction(flyIn(2.f, Vec2(322.f, 130.f)));

    auto sparkle = ParticleSystem::create("MoveParticle.plist");
    // In the icon's own space, so the sparkle travels and pulses with it.
    sparkle->setPosition(Vec2(3.f, 109.f));
    m_iconSparkle = m_moreIcon->addChild(std::move(sparkle), 1);
    std::vector<std::unique_ptr<Action>> legs;
    for (const TilePlace& corner : kSparklePath) legs.push_back(MoveTo::create(0.5f, Vec2(corner.x, corner.y)));
    // Four legs of half a second make a lap of 2 s. The path ends at (3, 114) and the next lap
    // starts by heading for (120, 114), which closes the loop along the top edge.
    m_iconSparkle->runAction(Repeat::create(Sequence::create(std::move(legs)), kSparkleRounds));
}

void Main_Screen::addPrivacyAndRate() {
    auto privacy = Sprite::create("MS_Privacy_Policy.png");
    privacy->setPosition(viewRelative(1000.f, 346.f));
    m_privacyButton = addChild(std::move(privacy));
    m_privacyButton->runAction(flyIn(2.f, Vec2(564.f, 346.f)));

    auto rate = Sprite::create("MS_Rate_Us.png");
    rate->setPosition(viewRelative(-350.f, 130.f));
    m_rateButton = addChild(std::move(rate));
    m_rateButton->runAction(flyIn(2.f, Vec2(119.f, 130.f)));
}

void Main_Screen::enableKeypad(float /*dt*/) {
    m_input.keysOn();
}

void Main_Screen::set_touch_on(float /*dt*/) {
    m_input.touchesOn();
}

void Main_Screen::set_touch_off(float seconds) {
    m_input.lockTouches(seconds);
}

// The number runs through the positions of More_Link: with three links it goes 0, 1, 2, 0. A
// longer list therefore needs an MS_More picture for each added position.
void Main_Screen::Change_Icon(float /*dt*/) {
    ++m_iconNumber;
    // Without links (the splash screen fills them) the icon keeps to the first image.
    if (m_iconNumber >= static_cast<int>(More_Link.size())) m_iconNumber = 0;
    m_moreIcon->setTexture(numbered("MS_More_%d.png", m_iconNumber));
}

// Runs once, after the fly-ins have ended, so position and scale are at rest when the pulses take
// over.
void Main_Screen::Entery_Efftes(float /*dt*/) {
    m_playButton->runAction(pulse(0.25f, 1.75f));
    m_soundButton->runAction(pulse(0.35f, 1.35f));
    m_rateButton->runAction(pulse(0.35f, 1.65f));
    m_moreIcon->runAction(pulse(0.35f, 1.75f));
    m_title->runAction(pulse(0.35f, 2.f));
    // Runs beside the title's pulse without disturbing it, since one changes the rotation and the
    // other the scale. A swing round takes 4 x 0.45 + 1.5 = 3.3 s and a pulse round 2.7 s, so the
    // two drift apart.
    m_title->runAction(Repeat::create(
        Sequence::create(RotateTo::create(0.45f, -10.f), RotateTo::create(0.45f, 0.f), RotateTo::create(0.45f, 10.f),
                         RotateTo::create(0.45f, 0.f), DelayTime::create(1.5f)),
        kPulseRounds));
}

// Null while no popup is open. Looking it up each time leaves no pointer to reset when the popup
// removes itself. The cast relies on kPopupTag being used for nothing but this layer.
Layer* Main_Screen::popup() const {
    return static_cast<Layer*>(getChildByTag(kPopupTag));
}

void Main_Screen::Create_Popup() {
    auto layer = Layer::create();
    layer->setPosition(gameLayerOffset());
    Layer* popupLayer = addChild(std::move(layer), kPopupZOrder, kPopupTag);

    auto addAt = [popupLayer](const std::string& file, float x, float y) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(designPoint(x, y));
        return popupLayer->addChild(std::move(sprite));
    };
    addAt("Bg_Transparent.png", kDesignCentre.x, kDesignCentre.y);
    addAt("MS_More_Popup.png", kDesignCentre.x, kDesignCentre.y);
    addAt("MS_More_Popup_Close.png", 584.f, 1053.f)->setName(kPopupClose);
    for (int i = 0; i < 8; ++i)
        addAt(numbered("MS_More_Popup_Game_%d.png", i + 1), kPopupTiles[i].x, kPopupTiles[i].y)
            ->setName(numbered(kPopupTile, i + 1));
}

bool Main_Screen::touchPopup(const Vec2& world) {
    Layer* open = popup();
    if (open == nullptr) return false;
    const Vec2 p = open->convertToNodeSpace(world);
    Node* close = open->getChildByName(kPopupClose);
    if (close && close->getBoundingBox().containsPoint(p)) {
        GameHelper::Tap_sound();
        GameHelper::Scale_in_out_once(close);
        open->runAction(Sequence::create(DelayTime::create(0.3f), ScaleTo::create(0.f, 0.f), RemoveSelf::create()));
        set_touch_off(0.31f);
        return true;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        const Node* tile = open->getChildByName(numbered(kPopupTile, static_cast<int>(i + 1)));
        if (!tile || !tile->getBoundingBox().containsPoint(p)) continue;
        GameHelper::Tap_sound();
        if (i < More_Link.size())
            ParentalGate::ask(*this, [link = More_Link[i]] { openURL(link); });
        else
            log("More games: no link for tile %d", static_cast<int>(i + 1));
        break;
    }
    return true;
}

void Main_Screen::onTouchBegan(const Touch& touch) {
    const Vec2 world = touch.getLocation();
    if (touchPopup(world)) return;

    const Vec2 p = convertToNodeSpace(world);
    if (m_soundButton->getBoundingBox().containsPoint(p)) {
        toggleSound();
    } else if (m_playButton->getBoundingBox().containsPoint(m_gameLayer->convertToNodeSpace(world))) {
        play();
    } else if (m_title->getBoundingBox().containsPoint(p) && m_background->getNumberOfRunningActions() == 0) {
        replayTitle();
    } else if (m_moreIcon->getBoundingBox().containsPoint(p)) {
        GameHelper::Tap_sound();
        Create_Popup();
    } else if (m_rateButton->getBoundingBox().containsPoint(p)) {
        GameHelper::Tap_sound();
        ParentalGate::ask(*this, [] { openURL(build_settings::StoreLink); });
    } else if (m_privacyButton->getBoundingBox().containsPoint(p)) {
        GameHelper::Tap_sound();
        ParentalGate::ask(*this, [] { openURL(build_settings::PrivacyLink); });
    }
}

void Main_Screen::onTouchEnded(const Touch& touch) {
    const Vec2 p = touch.getLocation();
    log("Vec2(POSX*%3.0f,POSY*%3.0f)", p.x, p.y);
}

void Main_Screen::toggleSound() {
    if (isMusicOn) {
        m_soundButton->setTexture("MS_Sound_off.png");
        AppDelegate::setSoundSwitches(false);
    } else {
        m_soundButton->setTexture("MS_Sound_On.png");
        GameHelper::Tap_sound();
        AppDelegate::setSoundSwitches(true);
    }
}

void Main_Screen::play() {
    if (!m_exit.begin(SceneExit::Way::Play)) return;
    GameHelper::Tap_sound();
    GameHelper::Scale_in_out_once(m_playButton);
    m_helper->parti_main(m_playButton->getPosition(), 0.f);
    set_touch_off(0.5f);
    stopAllActions();
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { m_exit.go(loadingScreen(0.25f)); })));
}

void Main_Screen::replayTitle() {
    SoundPlayer::getInstance()->playEffect("Title.mp3");
    // The background serves as a timer: onTouchBegan accepts a tap on the title only while it has
    // no running action. Any other action given to the background would silence the title as well.
    m_background->runAction(DelayTime::create(kTitleRest));
}

// An open popup takes the key first and closes at once, without the delay of its close button;
// only without one does the key leave the game.
void Main_Screen::onBackKey() {
    if (Layer* open = popup()) {
        // A tap on the close button may have left its delayed removal pending; it is dropped
        // before the layer is removed here.
        open->stopAllActions();
        open->removeFromParent();
        m_input.lockKeys(0.1f);
        return;
    }
    NativeBridge::ExitGame();
    m_input.lockKeys(1.f);
}
