#include "menus/SettingPanel.h"

#include <string>

#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Log.h"
#include "engine/input/EventListener.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemImage.h"
#include "kit/SceneKit.h"
#include "shell/AppDelegate.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// These tags must match the 100 + n given to the items in init, since settingAction picks its case
// by tag.
constexpr int kGearTag = 101;
constexpr int kLevelTag = 102;
constexpr int kSoundTag = 103;
constexpr const char* kSoundOn = "setting_Penal_3.png";
constexpr const char* kSoundOff = "setting_Penal_3_off_Btn.png";

void tapSound() {
    SoundPlayer::getInstance()->playEffect("Tap_Sound.mp3", false);
}

}  // namespace

std::unique_ptr<SettingPanel> SettingPanel::create() {
    auto panel = std::make_unique<SettingPanel>();
    panel->init();
    return panel;
}

bool SettingPanel::init() {
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, Event*) {
        if (key != KeyCode::Back || !exit().begin(SceneExit::Way::BackKey)) return;
        exit().go(loadingScreen(0.5f));
    };
    m_keys = addEventListener(std::move(keys));

    m_open = 0;
    m_slideMode = 2;

    // Where the host scenes put the panel; the gear then sits near the window's top-left corner.
    setPosition(viewRelativeNearTop(-330.f, 560.f));

    MenuItemImage* items[3] = {};
    auto menu = Menu::create();
    for (int n = 1; n <= 3; ++n) {
        const std::string file = "setting_Penal_" + std::to_string(n) + ".png";
        auto item = MenuItemImage::create(file, file, [this](Node* sender) { settingAction(sender); });
        item->setScale(meanDesignScale());
        item->setTag(100 + n);
        item->setPosition(viewRelative(384.f, 512.f));
        if (n > 1) {
            item->setVisible(false);
            item->setEnabled(false);
        }
        items[n - 1] = menu->addChild(std::move(item), 0, 100 + n);
    }
    m_gear = items[0];
    m_level = items[1];
    m_sound = items[2];
    menu->setPosition(0.f, 0.f);
    m_menu = addChild(std::move(menu));

    showSoundState();
    disablePanel();
    return true;
}

void SettingPanel::showSoundState() {
    if (Sprite* normal = m_sound->getNormalImage()) normal->setTexture(isMusicOn ? kSoundOn : kSoundOff);
}

void SettingPanel::disablePanel() {
    m_level->setEnabled(false);
    m_sound->setEnabled(false);
}

void SettingPanel::enablePanel(float /*dt*/) {
    m_level->setEnabled(true);
    m_sound->setEnabled(true);
}

void SettingPanel::enableAll(float /*dt*/) {
    m_gear->setEnabled(true);
    enablePanel();
}

// Dropping the pending timer first means only the latest delay counts, and an older one cannot
// unlock the buttons early.
void SettingPanel::restartEnablePanel(float delay) {
    unschedule("enablePanel");
    scheduleOnce([this](float dt) { enablePanel(dt); }, delay, "enablePanel");
}

void SettingPanel::navigationLevel(float /*dt*/) {
    exit().go(loadingScreen());
}

SceneExit& SettingPanel::exit() {
    SceneExit* host = SceneExit::of(this);
    return host ? *host : m_ownExit;
}

// Squeezes the width, then the height, for 0.1 s each. The last step returns to the uniform scale
// set in init; without it the button would stay squashed.
void SettingPanel::pressWobble(Node* node) {
    const Vec2 ds = designScale();
    const float mean = meanDesignScale();
    node->runAction(Sequence::create(ScaleTo::create(0.1, 0.9f * ds.x, ds.y), ScaleTo::create(0.1, ds.x, 0.9f * ds.y),
                                     ScaleTo::create(0.1, mean, mean)));
}

void SettingPanel::settingAction(Node* sender) {
    if (!sender) return;
    // The first level tap decides (a later one would put leaving off); after any way out it does nothing.
    if (sender->getTag() == kLevelTag && !exit().begin(SceneExit::Way::Panel)) return;
    m_gear->setEnabled(false);
    disablePanel();
    unschedule("enableAll");
    scheduleOnce([this](float dt) { enableAll(dt); }, 0.9f, "enableAll");

    switch (sender->getTag()) {
        case kGearTag:
            tapSound();
            engine::log("setting");
            pressWobble(m_gear);
            if (m_open == 1)
                closePanel();
            else
                openPanel();
            break;
        case kLevelTag:
            tapSound();
            engine::log("level");
            disablePanel();
            restartEnablePanel(0.3f);
            pressWobble(m_level);
            scheduleOnce([this](float dt) { navigationLevel(dt); }, 0.5f, "navigationLevel");
            break;
        case kSoundTag:
            engine::log("sound");
            pressWobble(m_sound);
            if (isMusicOn) {
                m_sound->getNormalImage()->setTexture(kSoundOff);
                AppDelegate::setSoundSwitches(false);
            } else {
                tapSound();
                m_sound->getNormalImage()->setTexture(kSoundOn);
                AppDelegate::setSoundSwitches(true);
            }
            disablePanel();
            restartEnablePanel(0.3f);
            break;
        default:
            break;
    }
}

void SettingPanel::closePanel() {
    m_open = 0;
    disablePanel();
    const Vec2 gear = m_gear->getPosition();
    m_level->runAction(Sequence::create(MoveTo::create(0.1, gear), Hide::create()));
    m_sound->runAction(Sequence::create(MoveTo::create(0.2, gear), Hide::create()));
}

// Targets are offsets from the current positions, which are the gear's spot when closed. With a
// step of 1 and both images 100 wide, a start at x = 384 sends level to 484 and sound to 584.
// Opening twice without closing would push them further out.
void SettingPanel::openPanel() {
    m_open = 1;
    disablePanel();
    restartEnablePanel(0.5f);
    const float step = designScale().x;
    const Vec2 level = m_level->getPosition();
    const Vec2 sound = m_sound->getPosition();
    m_level->runAction(Sequence::create(
        Show::create(), MoveTo::create(0.1, Vec2(level.x + 1.f * m_level->getContentSize().width * step, level.y))));
    m_sound->runAction(Sequence::create(
        Show::create(), MoveTo::create(0.2, Vec2(sound.x + 2.f * m_sound->getContentSize().width * step, sound.y))));
}
