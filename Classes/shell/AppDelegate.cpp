#include "shell/AppDelegate.h"

#include <cstdio>
#include <string>

#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/host/Log.h"
#include "engine/store/UserDefault.h"
#include "shell/GameGlobals.h"
#include "shell/SettingsStore.h"

using namespace engine;

namespace {

constexpr float kMusicVolume = 0.15f;
constexpr float kEffectsVolume = 1.f;
constexpr int kItemCategories = 21;
constexpr int kItemsPerCategory = 21;
constexpr int kLevelKeys = 18;

// A pattern with one %d simply ignores b, so ("Level_Open_%d", 3, 0) gives "Level_Open_3". Results
// longer than 63 characters would be cut; the longest key here, "Boy_Dressup_Ad_21_21", has 20.
std::string keyOf(const char* pattern, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

}  // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
    SoundPlayer::end();
}

void AppDelegate::initGLContextAttrs() {
    SurfaceAttributes attrs;
    attrs.red = attrs.green = attrs.blue = attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    attrs.multisamples = 0;
    Application::setSurfaceAttributes(attrs);
}

// Keeps the design area whole and lets the view grow along one axis. A 1080 x 2340 window is
// narrower than 640:1136, so the width is fixed and the view height becomes 640 / 1080 x 2340 =
// 1386.7, giving a vertical offset of 125.3. A 1536 x 2048 window fixes the height instead: the
// view width is 852 and the horizontal offset 106.
void AppDelegate::fitScreen() {
    const float designW = kDesignSize.width;
    const float designH = kDesignSize.height;
    // A long portrait screen is one whose visible height exceeds the design height by more than this.
    constexpr float kLongScreenSlack = 35.f;
    constexpr float kLongScreenShift = 40.f;

    Director* director = Director::getInstance();
    CurscreenSize = director->getView() ? director->getView()->getFrameSize() : View::hostFrameSize();
    deviceResolutionSize = CurscreenSize;
    deviceResolutionScale = deviceResolutionSize.width / deviceResolutionSize.height;
    designResolutionScale = designW / designH;

    // Only the growing dimension is computed here; the other is set to its design value in the
    // branches below.
    if (designResolutionScale >= deviceResolutionScale)
        ViewResolutionSize.height = (designW / deviceResolutionSize.width) * deviceResolutionSize.height;
    else
        ViewResolutionSize.width = deviceResolutionSize.width * (designH / deviceResolutionSize.height);

    if (!director->getView()) director->setView(std::make_unique<View>(CurscreenSize, "spinedemo"));
    director->setAnimationInterval(1.0 / 60.0);
    View* view = director->getView();

    if (CurscreenSize.width < CurscreenSize.height) {
        screenSize = kDesignSize;
        if (designResolutionScale >= deviceResolutionScale) {
            GameLayerPositionY = (ViewResolutionSize.height - designH) * 0.5f;
            view->setDesignResolutionSize(designW, designH, ResolutionPolicy::FixedWidth);
            ViewResolutionSize.width = designW;
            // With a design height of 1136, the shift applies once the view is taller than 1171.
            if (ViewResolutionSize.height > designH + kLongScreenSlack) LongdeviceScaleYDiff = kLongScreenShift;
        } else {
            GameLayerPositionX = (ViewResolutionSize.width - designW) * 0.5f;
            view->setDesignResolutionSize(designW, designH, ResolutionPolicy::FixedHeight);
            ViewResolutionSize.height = designH;
        }
    } else {
        // A landscape or square window has a ratio of at least 1, above the design's 0.56, so the
        // code above has already computed the view width that this branch needs.
        screenSize = kDesignSizeLandscape;
        GameLayerPositionX = (ViewResolutionSize.width - designW) * 0.5f;
        view->setDesignResolutionSize(designW, designH, ResolutionPolicy::FixedHeight);
        ViewResolutionSize.height = designH;
    }
    director->setContentScaleFactor(1.f);
}

void AppDelegate::writeFirstLaunchDefaults() {
    // One transaction: a launch killed half-way leaves no marker, so the next launch writes the block again.
    UserDefault::getInstance()->beginBatch();
    SettingsStore::setBool("isGameLaunchFirstTime", true);
    SettingsStore::setBool("isMusicOn", true);
    SettingsStore::setBool("isSoundOn", true);
    SettingsStore::setBool("Is_Hint_First_Time", false);
    for (int category = 1; category <= kItemCategories; ++category) {
        for (int item = 1; item <= kItemsPerCategory; ++item) {
            const bool free = item == 1 || item % 2 == 0;
            SettingsStore::setBool(keyOf("Makeup_Ad_%d_%d", category, item), free);
            SettingsStore::setBool(keyOf("Dressup_Ad_%d_%d", category, item), free);
            SettingsStore::setBool(keyOf("Boy_Dressup_Ad_%d_%d", category, item), free);
            UserDefault::getInstance()->flush();
        }
    }
    for (int level = 1; level <= kLevelKeys; ++level) SettingsStore::setInt(keyOf("Level_Open_%d", level, 0), 0);
    UserDefault::getInstance()->endBatch();
}

bool AppDelegate::applicationDidFinishLaunching() {
    fitScreen();

    SettingsStore::setFloat("AdScaleRatio", 1.f);
    SettingsStore::setFloat("AdScale", 1.f);
    if (!SettingsStore::getBool("isGameLaunchFirstTime")) writeFirstLaunchDefaults();
    SettingsStore::setInt("Level_Open_1", 1);

    isMusicOn = SettingsStore::getBool("isMusicOn");
    setMusicStatus(isMusicOn ? 1.f : 0.f);
    isSoundOn = SettingsStore::getBool("isSoundOn");
    setSoundStatus(isSoundOn ? 1.f : 0.f);

    runFirstScene();
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    // Sets the volumes directly, because setMusicStatus and setSoundStatus would also overwrite
    // the player's stored choice.
    Director::getInstance()->stopAnimation();
    // Not 0: some audio back-ends treat a zero music volume as "stopped" and lose the track's place.
    SoundPlayer::getInstance()->setBackgroundMusicVolume(0.001f);
    SoundPlayer::getInstance()->setEffectsVolume(0.f);
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
    if (isMusicOn) SoundPlayer::getInstance()->setBackgroundMusicVolume(kMusicVolume);
    if (isSoundOn) SoundPlayer::getInstance()->setEffectsVolume(kEffectsVolume);
}

void AppDelegate::setMusicStatus(float on) {
    isMusicOn = on != 0.f;
    SettingsStore::setBool("isMusicOn", isMusicOn);
    SoundPlayer::getInstance()->setBackgroundMusicVolume(isMusicOn ? kMusicVolume : 0.f);
}

void AppDelegate::setSoundSwitches(bool on) {
    setMusicStatus(on ? 1.f : 0.f);
    setSoundStatus(on ? 1.f : 0.f);
}

void AppDelegate::setSoundStatus(float on) {
    isSoundOn = on != 0.f;
    SettingsStore::setBool("isSoundOn", isSoundOn);
    SoundPlayer::getInstance()->setEffectsVolume(isSoundOn ? kEffectsVolume : 0.f);
}
