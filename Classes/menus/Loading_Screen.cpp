#include "menus/Loading_Screen.h"

#include "bridge/NativeAdNetwork.h"
#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Log.h"
#include "engine/input/EventListener.h"
#include "engine/ui/Label.h"
#include "engine/ui/ProgressTimer.h"
#include "kit/SceneKit.h"
#include "menus/Level_Screen.h"
#include "shell/DesignSpace.h"

using namespace engine;

namespace {

constexpr const char* kFont = "arlrdbd.ttf";

// The two scale factors are applied separately, so a picture follows the screen's shape and may be
// stretched when they differ.
std::unique_ptr<Sprite> scaledSprite(const char* file, const Vec2& position) {
    const Vec2 ds = designScale();
    auto sprite = Sprite::create(file);
    sprite->setPosition(position);
    sprite->setScale(ds.x, ds.y);
    return sprite;
}

}  // namespace

std::unique_ptr<Scene> Loading_Screen::createScene() {
    return makeGameScene<Loading_Screen>();
}

bool Loading_Screen::init() {
    addTouchLogListeners(this);
    addBackdrop();
    addProgressBar();
    addNotice();

    addBottomStrip(this, 8.f);
    // The level screen always follows: made in the screen's second frame, away from the frames of the fade into it
    // and of its own images' hand-over, it decodes its images during the countdown.
    // (A schedule added during a frame runs from the next one.)
    scheduleOnce([this](float) { scheduleOnce(&Loading_Screen::makeLevelScreen, 0.f); }, 0.f, "firstFrame");
    return true;
}

void Loading_Screen::addBackdrop() {
    m_background = addChild(scaledSprite("Sp_Bg.png", viewRelative(kDesignCentre)));
    m_rays = addChild(scaledSprite("Sp_Rayes.png", viewRelative(320.f, 470.f)));
    m_rays->runAction(RepeatForever::create(RotateBy::create(5.0, -360.f)));
    m_icon = addChild(scaledSprite("Sp_Icon.png", viewRelative(320.f, 470.f)));
    m_progressBack = addChild(scaledSprite("Sp_Progress_Back.png", viewRelative(320.f, 200.f)));
}

void Loading_Screen::addProgressBar() {
    auto bar = ProgressTimer::create(Sprite::create("Sp_Progress_Front.png"));
    bar->setMidpoint(Vec2(0.f, 0.f));
    bar->setBarChangeRate(Vec2(1.f, 0.f));
    bar->setPosition(viewRelative(320.f, 200.f));
    bar->setPercentage(100.f);
    m_progress = addChild(std::move(bar));
    m_progress->runAction(
        Sequence::create(ProgressFromTo::create(4.0, 0.f, 100.f), CallFunc::create([this] { openLevelScreen(); })));
}

void Loading_Screen::addNotice() {
    auto notice = Layer::create();
    notice->setPosition(gameLayerOffset());
    m_notice = addChild(std::move(notice), 1);

    auto shade = Sprite::create("Bg_Transparent.png");
    shade->setPosition(designPoint(kDesignCentre));
    m_notice->addChild(std::move(shade));

    auto text = Label::createWithTTF("Ad Break \n Ad Will Be Shown In", kFont, 50.f, Size(), TextHAlignment::CENTER);
    text->setPosition(designPoint(kDesignCentre));
    text->enableOutline(Color4B{0, 0, 0, 255}, 2);
    m_noticeText = m_notice->addChild(std::move(text));

    auto count = Label::createWithTTF("3", kFont, 60.f, Size(), TextHAlignment::CENTER);
    count->setPosition(designPoint(320.f, 0.f).x, m_noticeText->getPositionY() - m_noticeText->getContentSize().height);
    count->enableOutline(Color4B{0, 0, 0, 255}, 2);
    m_countdown = m_notice->addChild(std::move(count));

    Label* label = m_countdown;
    m_countdown->runAction(
        Sequence::create(DelayTime::create(1.0), CallFunc::create([label] { label->setString("2"); }),
                         DelayTime::create(1.0), CallFunc::create([label] { label->setString("1"); }),
                         DelayTime::create(1.0), CallFunc::create([this] { countdownEnded(); })));
}

// Called from an action of m_countdown, which is still running. The layer is hidden and moved but
// not removed, so that label and the pointers returned by the getters remain valid.
void Loading_Screen::countdownEnded() {
    m_countdown->setString("0");
    NativeAdNetwork::getInstance()->FullAdShow();
    m_notice->setVisible(false);
    m_notice->setPosition(scatterPosition());
}

void Loading_Screen::makeLevelScreen(float /*dt*/) {
    if (!m_next.ready()) m_next = SceneAhead(&Level_Screen::createScene);
}

void Loading_Screen::openLevelScreen() {
    std::unique_ptr<Scene> next = m_next.take();
    if (next) {
        // Made early in the countdown: a level finished as the scene before faded out shows its badge all the same.
        for (Node* child : next->getChildren())
            if (auto* levels = dynamic_cast<Level_Screen*>(child)) levels->showProgress();
    } else {
        next = Level_Screen::createScene();
    }
    Director::getInstance()->replaceScene(TransitionFade::create(0.25f, std::move(next), Color3B::BLACK));
}
