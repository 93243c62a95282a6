#include "story/RingScene.h"

#include "engine/actions/Actions.h"
#include "engine/core/Sprite.h"
#include "engine/host/Random.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {
constexpr Vec2 kFlower{199.f, 893.f};
constexpr Vec2 kPillow{465.f, 280.f};
constexpr Vec2 kRingBox{465.f, 358.f};
constexpr float kHeldAbove = 90.f;
constexpr float kFlightSeconds = 0.5f;
// The finger ring shows just before the flying ring lands, so the ring seems to stay on the finger.
constexpr float kSwapDelay = 0.49f;
constexpr float kPlaceLock = 0.5f;
constexpr float kHomeSeconds = 0.35f;
constexpr float kBurstDelay = 0.5f;
// An index into Is_Level_Complated, which has 15 entries, so it must stay between 0 and 14.
constexpr int kStoryLevel = 10;
}  // namespace

RingScene::RingScene(const RingValues& values)
    : StoryScene({.background = "RR_Four_Bg.png", .introLock = 2.0f, .effectsOnScene = false}), m_ring(values) {}

// The hand waits 0.25 s and travels for 0.75 s, so it arrives at 1.0 s, just as the pillow starts
// to grow. The layer takes ownership, and the returned pointer only observes.
Sprite* RingScene::slideIn(const char* file, const Vec2& start, const Vec2& end) {
    auto hand = Sprite::create(file);
    hand->setPosition(designPoint(start.x, start.y));
    hand->runAction(Sequence::create(DelayTime::create(0.25), MoveTo::create(0.75, designPoint(end.x, end.y))));
    return gameLayer()->addChild(std::move(hand));
}

void RingScene::createContent() {
    auto flower = Sprite::create("RR_Four_Flower.png");
    flower->setPosition(designPoint(kFlower.x, kFlower.y));
    gameLayer()->addChild(std::move(flower));

    m_handA = slideIn(m_ring.handA, m_ring.handAStart, m_ring.handAEnd);
    m_handB = slideIn(m_ring.handB, m_ring.handBStart, m_ring.handBEnd);

    auto pillow = Sprite::create("RR_Four_Pillow.png");
    pillow->setPosition(designPoint(kPillow.x, kPillow.y));
    pillow->setScale(0.f);
    pillow->runAction(Sequence::create(DelayTime::create(1.0), EaseBackInOut::create(ScaleTo::create(0.45, 1.f, 1.f))));
    m_pillow = gameLayer()->addChild(std::move(pillow));

    // The delay is the end of the pillow's growth, 1.0 + 0.45 = 1.45 s, so box and ring appear on
    // a full-sized pillow and are opaque at 1.95 s. Each call builds a separate sequence for its
    // own sprite.
    auto fadeInLate = [] { return Sequence::create(DelayTime::create(1.45), FadeIn::create(0.5)); };
    auto box = Sprite::create("RR_Four_Ring_box.png");
    box->setPosition(designPoint(kRingBox.x, kRingBox.y));
    box->setOpacity(0);
    box->runAction(fadeInLate());
    m_ringBox = gameLayer()->addChild(std::move(box));

    auto ring = Sprite::create(m_ring.pillowRing);
    ring->setPosition(designPoint(kPillowRingHome.x, kPillowRingHome.y));
    ring->setOpacity(0);
    ring->runAction(fadeInLate());
    m_pillowRing = gameLayer()->addChild(std::move(ring));

    auto onFinger = Sprite::create(m_ring.fingerRing);
    onFinger->setPosition(designPoint(m_ring.fingerAt.x, m_ring.fingerAt.y));
    onFinger->setVisible(false);
    m_fingerRing = gameLayer()->addChild(std::move(onFinger));

    effects()->Blink_Hint_2(2.f, kPillowRingHome.x, kPillowRingHome.y);
}

// The offset is in design units and is scaled to the layer: with a vertical scale of 0.5 the ring
// is held 45 units above the touch, not 90.
Vec2 RingScene::heldAt(const Vec2& game) const {
    return {game.x, game.y + kHeldAbove * designScale().y};
}

void RingScene::onTouchBegan(const StoryTouch& touch) {
    const Vec2& game = touch.game;
    if (m_placed || !m_pillowRing->getBoundingBox().containsPoint(game)) return;
    GameHelper::Tap_sound();
    m_drag = kHeld;
    // Overlap is tested in onTouchMoved alone, so a tap without a move cannot place the ring.
    m_pillowRing->setPosition(heldAt(game));
    effects()->hide_hint();
    effects()->Blink_Hint_2(0.f, m_ring.fingerAt.x, m_ring.fingerAt.y);
}

void RingScene::onTouchMoved(const StoryTouch& touch) {
    const Vec2& game = touch.game;
    if (m_drag != kHeld) return;
    m_pillowRing->setPosition(heldAt(game));
    // The finger ring is invisible until placed; its box is the drop target all the same.
    if (m_pillowRing->getBoundingBox().intersectsRect(m_fingerRing->getBoundingBox())) placeRing();
}

void RingScene::placeRing() {
    m_placed = true;
    effects()->hide_hint();
    const Vec2 finger = m_fingerRing->getPosition();
    m_pillowRing->stopAllActions();
    // The zero-length second move takes the ring to scatterPosition() once it has landed.
    // kSwapDelay must stay below kFlightSeconds, or the finger would be bare for a moment.
    m_pillowRing->runAction(
        Sequence::create(MoveTo::create(kFlightSeconds, finger), MoveTo::create(0.0, scatterPosition())));
    m_fingerRing->stopAllActions();
    // The done button waits for the finger ring to show, and the extra sound plays in about half
    // of the runs.
    m_fingerRing->runAction(Sequence::create(DelayTime::create(kSwapDelay), Show::create(), CallFunc::create([this] {
                                                 showDoneButton();
                                                 if (randomInt(1, 2) == 1) effects()->Appri_Sound();
                                             })));
    lockTouches(kPlaceLock);
    effects()->parti_main(finger, kBurstDelay);
    // Ends the drag while the finger may still be down. Without this the coming release would pass
    // the check in onTouchEnded, stop the flight and send the ring back to the pillow.
    m_drag = 0;
}

void RingScene::onTouchEnded(const StoryTouch& /*touch*/) {
    if (m_drag != kHeld) return;
    effects()->hide_hint();
    m_pillowRing->stopAllActions();
    m_pillowRing->runAction(MoveTo::create(kHomeSeconds, designPoint(kPillowRingHome.x, kPillowRingHome.y)));
    // Locks for exactly the flight home: onTouchBegan does not stop the running move, which would
    // otherwise pull the ring away from a finger that picked it again.
    lockTouches(kHomeSeconds);
    m_drag = 0;
}

void RingScene::onDoneTapped() {
    if (m_ring.lastScene) Is_Level_Complated[kStoryLevel] = 1;
}

// "placed" turns 1 at the overlap, about half a second before the finger ring shows.
std::vector<std::pair<std::string, int>> RingScene::progressFields() const {
    auto fields = StoryScene::progressFields();
    fields.emplace_back("drag", m_drag);
    fields.emplace_back("placed", m_placed ? 1 : 0);
    return fields;
}
