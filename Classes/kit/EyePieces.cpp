/*
 * Runs the pieces laid on the eyes as pairs of sprites: a panel sprite on a strip page and an
 * in-hand sprite moved in game-layer space. A touch goes through pick, then move, which tries to
 * land the piece through place; flyHome or returnAfterClock brings it back. Rows, panel sprites
 * and in-hand sprites share one index, so create must run first with an in-hand sprite for each
 * row. Panel opacity decides what can be picked, while the in-hand tag and the two shared slots
 * decide what can land.
 */
#include "kit/EyePieces.h"

#include <utility>

#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/Random.h"
#include "kit/CareActivity.h"
#include "kit/GameHelper.h"
#include "shell/DesignSpace.h"

using namespace engine;

namespace {
constexpr float kHeldLift = 75.f;
constexpr float kFlyHome = 0.35f;
// 0.01 s shorter than the flight, so the panel sprite is back just before the flying one jumps
// away and no gap shows.
constexpr float kPanelBack = 0.34f;
constexpr float kClockHome = 2.7f;
// Same overlap after the clock: the flight ends at 2.7 + 0.35 = 3.05 s, and the panel sprite shows
// at 3.04 s.
constexpr float kClockPanelBack = 3.04f;

Vec2 scaled(const Vec2& p) {
    return designPoint(p);
}
}  // namespace

EyePieces::EyePieces(std::vector<EyePieceRow> rows, EyePieceStyle style)
    : m_rows(std::move(rows)), m_style(std::move(style)) {}

void EyePieces::create(const std::vector<Layer*>& pages, std::vector<Sprite*> held, ParticleSystem* placeEmitter) {
    m_pages = pages;
    m_held = std::move(held);
    m_placeFx = placeEmitter;
    for (const EyePieceRow& r : m_rows) {
        auto sprite = Sprite::create(r.panelImage);
        sprite->setPosition(scaled(r.panel));
        // Appended in row order, which keeps panel(k) matched to row(k); the page owns the sprite
        // and only a plain pointer stays here.
        m_panels.push_back(m_pages[static_cast<std::size_t>(r.page)]->addChild(std::move(sprite)));
    }
}

int EyePieces::pieceOfTool(int tool) const {
    for (int k = 0; k < count(); ++k)
        if (m_rows[static_cast<std::size_t>(k)].tool == tool) return k;
    return -1;
}

int EyePieces::pick(const Vec2& world, const Vec2& game) {
    for (int k = 0; k < count(); ++k) {
        Sprite* piece = panel(k);
        // Bounding boxes are in the parent's space, so the touch is converted for each piece's own
        // page.
        const Vec2 inPage = m_pages[static_cast<std::size_t>(row(k).page)]->convertToNodeSpace(world);
        if (piece->getOpacity() != 255 || !piece->getBoundingBox().containsPoint(inPage)) continue;
        GameHelper::Tap_sound();
        held(k)->setPosition(game + scaled(m_style.holdOffset));
        piece->setVisible(false);
        return k;
    }
    return -1;
}

// Lands a piece when its box meets a 40 by 40 design-unit square centred on the target. At a
// design scale of 1, a target at (300, 500) gives x 280 to 320 and y 480 to 520. A piece already
// tagged as placed, or a slot already taken, refuses the landing and changes nothing.
bool EyePieces::place(int piece, const Vec2& target, std::uint8_t& slot) {
    Sprite* sprite = held(piece);
    const Vec2 side = scaled(Vec2(kTargetSquare, kTargetSquare));
    const Rect square(target.x - side.x * 0.5f, target.y - side.y * 0.5f, side.x, side.y);
    if (!sprite->getBoundingBox().intersectsRect(square) || sprite->getTag() == kPlacedTag || slot) return false;
    sprite->stopAllActions();
    sprite->setPosition(target);
    m_placeFx->setPosition(target);
    m_placeFx->resetSystem();
    const std::string sound =
        m_style.placeSound.empty() ? "Sparkle_" + std::to_string(randomInt(1, 4)) + ".mp3" : m_style.placeSound;
    SoundPlayer::getInstance()->playEffect(sound);
    sprite->setTag(kPlacedTag);
    // 254 looks the same as 255 but fails the exact test in pick, so a placed piece cannot be
    // picked again from the panel.
    panel(piece)->setOpacity(254);
    slot = 1;
    return true;
}

bool EyePieces::move(int piece, const Vec2& game) {
    held(piece)->setPosition(game + scaled(Vec2(0.f, kHeldLift)));
    const EyePieceRow& r = row(piece);
    // Returning at once after a left landing keeps one piece from filling both slots; a taken left
    // slot still lets the right one be tried.
    if (r.triesLeft && place(piece, scaled(r.left), m_slots[0])) return true;
    return r.triesRight && place(piece, scaled(r.right), m_slots[1]);
}

void EyePieces::flyHome(int piece) {
    Sprite* sprite = held(piece);
    sprite->stopAllActions();
    sprite->runAction(Sequence::create(MoveTo::create(kFlyHome, scaled(row(piece).panel)),
                                       MoveTo::create(0.0, CareActivity::scatterPosition())));
    Sprite* home = panel(piece);
    home->stopAllActions();
    home->runAction(Sequence::create(DelayTime::create(kPanelBack), Show::create()));
}

void EyePieces::returnAfterClock(int piece, std::function<void()> then) {
    Sprite* sprite = held(piece);
    sprite->stopAllActions();
    sprite->runAction(Sequence::create(DelayTime::create(kClockHome),
                                       MoveTo::create(kFlyHome, scaled(row(piece).panel)),
                                       MoveTo::create(0.0, CareActivity::scatterPosition())));
    Sprite* home = panel(piece);
    home->stopAllActions();
    // An empty std::function throws when called, so the callback step is added only when there is
    // one.
    if (then) {
        home->runAction(
            Sequence::create(DelayTime::create(kClockPanelBack), Show::create(), CallFunc::create(std::move(then))));
    } else {
        home->runAction(Sequence::create(DelayTime::create(kClockPanelBack), Show::create()));
    }
    home->setOpacity(150);
    // The tag changes at once, not on arrival. The slots stay taken until clearSlots is called.
    sprite->setTag(kHomeTag);
}

void EyePieces::dimAll(std::uint8_t opacity) {
    for (Sprite* p : m_panels) p->setOpacity(opacity);
    for (Sprite* h : m_held) {
        h->setTag(kHomeTag);
        h->setPosition(CareActivity::scatterPosition());
    }
}

// Both ends are included, so offer(2, 3) shows two pieces; first above last shows none.
void EyePieces::offer(int first, int last, std::uint8_t opacity) {
    for (int k = first; k <= last; ++k) {
        panel(k)->setOpacity(opacity);
        panel(k)->setVisible(true);
    }
}
