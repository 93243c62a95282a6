#include "kit/GameHelper.h"

#include <string>

#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Sprite.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/Random.h"
#include "shell/DesignSpace.h"

using namespace engine;

namespace {

constexpr int kMarkerZ = 1000000;
constexpr unsigned kHintRounds = 10000;

void playOnce(const std::string& file) {
    SoundPlayer::getInstance()->playEffect(file, false);
}

}  // namespace

std::unique_ptr<GameHelper> GameHelper::create() {
    return std::make_unique<GameHelper>();
}

void GameHelper::Tap_sound() {
    playOnce("Tap_Sound.mp3");
}

// The scales are absolute, so the node ends at 1 whatever its scale was before.
void GameHelper::Scale_in_out_once(Node* node) {
    if (!node) return;
    node->stopAllActions();
    node->runAction(Sequence::create(ScaleTo::create(0.15, 0.9f), ScaleTo::create(0.15, 1.f)));
}

void GameHelper::Scale_in_out(Node* node) {
    if (!node) return;
    node->stopAllActions();
    node->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(0.25, 0.9f), ScaleTo::create(0.25, 1.f))));
}

void GameHelper::Jelly_Effects(Node* node) {
    if (!node) return;
    node->stopAllActions();
    const Vec2 ds = designScale();
    const float mean = meanDesignScale();
    // Drawn once: the repeated wobble keeps the same rhythm.
    const double d1 = 0.1 + random01() * 0.2;
    const double d2 = 0.1 + random01() * 0.2;
    const double d3 = 0.1 + random01() * 0.2;
    // Squeezes the width to 90 %, then the height, then settles at the mean scale on both axes.
    // The targets carry the design scale, unlike the plain pulses above.
    node->runAction(RepeatForever::create(Sequence::create(ScaleTo::create(d1, 0.9f * ds.x, ds.y),
                                                           ScaleTo::create(d2, ds.x, 0.9f * ds.y),
                                                           ScaleTo::create(d3, mean, mean))));
}

void GameHelper::Hint_main() {
    // Makes repeated calls harmless: the two markers are created once and together, which is why
    // hide_hint tests only the hand.
    if (m_blinkHand) return;
    auto hand = Sprite::create("hand_indigation.png");
    hand->setOpacity(0);
    hand->setAnchorPoint(Vec2(0.f, 1.f));
    m_blinkHand = addChild(std::move(hand), kMarkerZ);

    auto ring = Sprite::create("Round_indication.png");
    ring->setVisible(false);
    ring->setScale(0.75f);
    ring->setColor(Color3B{255, 0, 0});
    m_ringMarker = addChild(std::move(ring), kMarkerZ);
}

void GameHelper::hide_hint() {
    if (!m_blinkHand) return;
    m_blinkHand->stopAllActions();
    m_ringMarker->stopAllActions();
    m_blinkHand->setOpacity(0);
    m_ringMarker->setVisible(false);
}

void GameHelper::Blink_Hint(float delay, float x, float y, float rotation) {
    if (!m_blinkHand) return;
    m_blinkHand->stopAllActions();
    m_blinkHand->setRotation(rotation);
    m_blinkHand->setOpacity(0);
    m_blinkHand->setPosition(designPoint(x, y));
    // The delay sits inside the repeated sequence, so the hand also pauses before every later
    // blink: a delay of 1 gives a 1.7 s round.
    m_blinkHand->runAction(Repeat::create(
        Sequence::create(DelayTime::create(delay), FadeIn::create(0.35), FadeOut::create(0.35)), kHintRounds));
}

void GameHelper::Blink_Hint_2(float delay, float x, float y) {
    if (!m_ringMarker) return;
    m_ringMarker->stopAllActions();
    m_ringMarker->setVisible(false);
    m_ringMarker->setPosition(designPoint(x, y));
    // Here the delay counts only once, before the ring shows. The pulse runs beside it from the
    // start, so the ring may appear in mid-pulse.
    m_ringMarker->runAction(Spawn::create(
        Sequence::create(DelayTime::create(delay), Show::create()),
        Repeat::create(Sequence::create(ScaleTo::create(0.35, 0.65f), ScaleTo::create(0.35, 0.75f)), kHintRounds)));
}

// The position is used as given, in this layer's space, while the hint markers take design points.
void GameHelper::parti_main(const Vec2& position, float delay) {
    auto emitter = ParticleSystem::create("ToolCompleteParticle.plist");
    emitter->setPosition(position);
    emitter->setScale(meanDesignScale());
    // Keeps the new emitter quiet until reset_parti restarts it, so sparkle and sound come
    // together after the delay.
    emitter->stopSystem();
    m_toolSparkle = addChild(std::move(emitter));
    scheduleOnce([this](float dt) { reset_parti(dt); }, delay, "reset_parti");
}

void GameHelper::reset_parti(float /*dt*/) {
    playOnce("Sparkle_" + std::to_string(randomInt(1, 4)) + ".mp3");
    // Before the first parti_main there is no emitter, and only the sound plays.
    if (m_toolSparkle) m_toolSparkle->resetSystem();
}

void GameHelper::parti_full_main(float delay) {
    const Vec2 ds = designScale();
    auto emitter = ParticleSystem::create("PhaseCompleteParticle.plist");
    emitter->setPosition(viewRelative(kDesignCentre));
    emitter->setScale(ds.x, ds.y);
    emitter->stopSystem();
    m_phaseSparkle = addChild(std::move(emitter));
    scheduleOnce([this](float dt) { reset_parti_full(dt); }, delay, "reset_parti_full");
}

void GameHelper::reset_parti_full(float /*dt*/) {
    playOnce("Sparkle_8.mp3");
    if (m_phaseSparkle) m_phaseSparkle->resetSystem();
}

void GameHelper::Appri_Sound() {
    SoundPlayer* player = SoundPlayer::getInstance();
    // Ids start at 1: 0 means no cheer has played yet.
    if (m_cheerId != 0) player->stopEffect(m_cheerId);
    m_cheerId = player->playEffect("appritation_" + std::to_string(randomInt(1, 9)) + ".mp3", false);
}
