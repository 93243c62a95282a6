#include "story/Rizuv_Irezeva_Three.h"

#include <algorithm>

#include "engine/actions/Actions.h"
#include "engine/core/Sprite.h"
#include "engine/host/Random.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"
#include "story/Rizuv_Irezeva_Four.h"

using namespace engine;

namespace {

// clang-format off
// Outline and catch-area centres, in slot order: a drop over two free slots goes to the first.
constexpr Vec2 kSlots[Rizuv_Irezeva_Three::kFlowers] = {
    {105.f, 685.f}, {242.f, 739.f}, {386.f, 733.f}, {518.f, 663.f}, {492.f, 533.f},
    {351.f, 502.f}, {214.f, 500.f}, {91.f, 562.f},  {225.f, 620.f}, {373.f, 617.f},
};
// clang-format on

constexpr Vec2 kBasket = kDesignCentre;
constexpr Vec2 kLeaves{302.f, 615.f};
constexpr Vec2 kSpawn{320.f, 130.f};
constexpr int kFlowerZ = 3;
// Halves the catch area against the outline, so a flower has to overlap the middle of a slot and
// not just its rim.
constexpr float kCatchScale = 0.5f;
constexpr float kHeldAbove = 75.f;
constexpr float kGrowSeconds = 0.75f;
constexpr float kFlightSeconds = 0.5f;
// The sum of the flight, 0.5 s, and the growth of the next flower, 0.75 s; keep it in step with
// those two.
constexpr float kDropLock = 1.25f;
constexpr float kBurstDelay = 0.5f;
// At five seconds or more a turn this lasts over 13 hours, which is as good as endless for one
// scene.
constexpr unsigned kTurns = 9999;
// Opacity one step below full marks a placed flower and its slot; the eye cannot tell them apart.
constexpr std::uint8_t kFree = 255;
constexpr std::uint8_t kTaken = 254;

}  // namespace

Rizuv_Irezeva_Three::Rizuv_Irezeva_Three()
    : StoryScene({.background = "RR_Three_Bg.png", .introLock = 1.1f, .effectsOnScene = false}) {}

std::unique_ptr<Scene> Rizuv_Irezeva_Three::createScene() {
    return makeGameScene<Rizuv_Irezeva_Three>();
}

std::unique_ptr<Scene> Rizuv_Irezeva_Three::nextScene() const {
    return Rizuv_Irezeva_Four::createScene();
}

void Rizuv_Irezeva_Three::createContent() {
    auto basket = Sprite::create("RR_Three_Basket.png");
    basket->setPosition(designPoint(kBasket.x, kBasket.y));
    m_basket = gameLayer()->addChild(std::move(basket));
    auto leaves = Sprite::create("RR_Three_leaves.png");
    leaves->setPosition(designPoint(kLeaves.x, kLeaves.y));
    m_leaves = gameLayer()->addChild(std::move(leaves));

    for (int slot = 1; slot <= kFlowers; ++slot) {
        const std::size_t i = static_cast<std::size_t>(slot - 1);
        const Vec2 at = designPoint(kSlots[i].x, kSlots[i].y);
        auto outline = Sprite::create("RR_Three_Flowers_Shadow.png");
        outline->setPosition(at);
        m_outlines[i] = gameLayer()->addChild(std::move(outline), 0);

        // A hidden twin that never turns serves for the hit test, because the bounding box of the
        // turning outline changes with its angle.
        auto area = Sprite::create("RR_Three_Flowers_Shadow.png");
        area->setPosition(at);
        area->setScale(kCatchScale);
        area->setVisible(false);
        m_catches[i] = gameLayer()->addChild(std::move(area), 0);

        // Dividing by 2 to the power of 32 gives a fraction from 0 to just under 1, so each turn
        // takes between 5 and 6 s and the outlines drift out of step.
        const double turn = 5.0 + static_cast<double>(random32()) / 4294967296.0;
        m_outlines[i]->runAction(Repeat::create(RotateBy::create(turn, -360.f), kTurns));

        auto flower = Sprite::create("RR_Three_Flowers.png");
        flower->setPosition(designPoint(kSpawn.x, kSpawn.y));
        flower->setScale(0.f);
        m_flowers[i] = gameLayer()->addChild(std::move(flower), kFlowerZ);
    }
    // Comes last because it uses flower(1), which exists only after the loop; it takes m_counter
    // from 0 to 1.
    Create_Flowers();
}

// m_counter holds the number of the flower last called up, from 1 to 10, and 11 once the tenth has
// landed. The step from 10 to 11 shows the done button, and the first check makes any later call
// do nothing.
void Rizuv_Irezeva_Three::Create_Flowers() {
    if (m_counter > kFlowers) return;
    ++m_counter;
    if (m_counter > kFlowers) {
        showDoneButton();
        return;
    }
    Sprite* next = flower(m_counter);
    next->stopAllActions();
    next->runAction(EaseBackInOut::create(ScaleTo::create(kGrowSeconds, 1.f, 1.f)));
}

Vec2 Rizuv_Irezeva_Three::heldAt(const Vec2& game) const {
    return {game.x, game.y + kHeldAbove * designScale().y};
}

void Rizuv_Irezeva_Three::onTouchBegan(const StoryTouch& touch) {
    const Vec2& game = touch.game;
    // Only a flower already called up and not yet placed can be picked; the last match wins.
    const int calledUp = std::min(m_counter, kFlowers);
    // The cap matters after the last landing, when m_counter is 11 and flower(11) would read past
    // the array.
    for (int k = 1; k <= calledUp; ++k) {
        Sprite* candidate = flower(k);
        if (candidate->getOpacity() != kFree || !candidate->getBoundingBox().containsPoint(game)) continue;
        GameHelper::Tap_sound();
        m_dragged = k;
        candidate->setPosition(heldAt(game));
    }
}

void Rizuv_Irezeva_Three::onTouchMoved(const StoryTouch& touch) {
    const Vec2& game = touch.game;
    if (m_dragged != 0) flower(m_dragged)->setPosition(heldAt(game));
}

void Rizuv_Irezeva_Three::onTouchEnded(const StoryTouch& /*touch*/) {
    if (m_dragged == 0) return;
    Sprite* held = flower(m_dragged);
    m_dragged = 0;
    // The flower's own box is tested, not the touch point, because the flower is held above the
    // finger.
    const Rect box = held->getBoundingBox();
    for (int slot = 1; slot <= kFlowers; ++slot) {
        const Sprite* area = catchArea(slot);
        if (area->getOpacity() == kFree && area->getBoundingBox().intersectsRect(box)) {
            drop(held, slot);
            return;
        }
    }
    keepReachable(held);
}

// The slot and the flower are marked at once, before the flight, so neither can be used again. The
// search in onTouchEnded and placedCount read the mark on the catch area, so that one must be set.
void Rizuv_Irezeva_Three::drop(Sprite* held, int slot) {
    Sprite* shadow = outline(slot);
    // Ends the long repeat first; left running, it would turn the outline away from the upright
    // angle set next.
    shadow->stopAllActions();
    shadow->setRotation(0.f);
    shadow->setOpacity(kTaken);
    catchArea(slot)->setOpacity(kTaken);

    held->setOpacity(kTaken);
    held->stopAllActions();
    // The next flower is called up on landing, not on release, so the tenth flower is in its slot
    // before the done button shows.
    held->runAction(Sequence::create(MoveTo::create(kFlightSeconds, shadow->getPosition()), CallFunc::create([this] {
                                         if (randomInt(1, 2) == 1) effects()->Appri_Sound();
                                         Create_Flowers();
                                     })));
    lockTouches(kDropLock);
    effects()->parti_main(shadow->getPosition(), kBurstDelay);
}

// Counts slots at the moment of the drop, while m_counter rises on landing: during the first
// flight both are 1, and then m_counter becomes 2.
int Rizuv_Irezeva_Three::placedCount() const {
    int n = 0;
    for (const Sprite* area : m_catches) n += area->getOpacity() == kTaken ? 1 : 0;
    return n;
}

// "called_up" reads 11 at the end, not 10, and "dragged" is 0 when no flower is held.
std::vector<std::pair<std::string, int>> Rizuv_Irezeva_Three::progressFields() const {
    auto fields = StoryScene::progressFields();
    fields.emplace_back("called_up", m_counter);
    fields.emplace_back("placed", placedCount());
    fields.emplace_back("dragged", m_dragged);
    return fields;
}
