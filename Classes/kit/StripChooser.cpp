#include "kit/StripChooser.h"

#include <cstdio>
#include <utility>

#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Sprite.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "engine/ui/ScrollView.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"

using namespace engine;

namespace {
constexpr Vec2 kBuiltAt{140.f, -300.f};
constexpr Vec2 kRestAt{140.f, -350.f};
// The strip that was up last jumps here before another rises, so it comes up from the left next time.
constexpr Vec2 kJumpAt{0.f, -300.f};
constexpr Size kViewSize{620.f, 200.f};
constexpr float kFirstX = 10.f;
constexpr float kItemGap = 40.f;
constexpr float kItemY = 80.f;
constexpr float kContainerHeight = 175.f;
constexpr float kGlideSeconds = 2.0f;
constexpr float kFlightSeconds = 0.5f;
constexpr int kCloseZ = 10;

}  // namespace

StripChooser::StripChooser(const StripChooserValues& values, Hooks hooks)
    : m_values(values), m_hooks(std::move(hooks)), m_used(static_cast<std::size_t>(values.strips), false) {}

// Needs at least one strip in the values, because the first one is placed without a check. The
// parent owns the returned panel, and the pointers kept here are valid only while it lives.
Sprite* StripChooser::build(Node* parent, const Vec2& at, const Vec2& anchor, int z) {
    auto panel = Sprite::create(m_values.panelImage);
    panel->setAnchorPoint(anchor);
    panel->setPosition(at);
    panel->setOpacity(0);
    // The holder is invisible, its strips and close button are not: opacity does not cascade from it.
    panel->setCascadeOpacityEnabled(false);
    m_panel = parent->addChild(std::move(panel), z);

    auto close = Sprite::create(m_values.closeImage);
    const Size size = m_panel->getContentSize();
    close->setPosition(0.8f * size.width, size.height);
    close->setVisible(false);
    m_close = m_panel->addChild(std::move(close), kCloseZ);

    for (int s = 1; s <= m_values.strips; ++s) buildStrip(s);
    m_current = 0;
    // Only the first strip goes to the rest position now; the others stay where `buildStrip` put
    // them until they are opened or the drawer is closed.
    m_strips.front()->setPosition(kRestAt);
    if (m_values.glideFirstStrip) {
        ScrollView* first = m_strips.front();
        // With an inner width of 1000 and a view width of 620, `far` is 380: the strip starts
        // scrolled to its right end at -380 and glides back to 0, showing all its items on the
        // way.
        const float far = first->getInnerContainerSize().width - first->getViewSize().width;
        first->setContentOffset(Vec2(-far, 0.f));
        first->setContentOffsetInDuration(Vec2(0.f, 0.f), kGlideSeconds);
    }
    return m_panel;
}

void StripChooser::buildStrip(int number) {
    auto view = ScrollView::create(kViewSize, ScrollView::Direction::Horizontal);
    view->setScale(m_values.stripScale);
    ScrollView* strip = m_panel->addChild(std::move(view));
    std::vector<Sprite*> items;
    float x = kFirstX;
    for (int k = 0; k <= m_values.items; ++k) {
        auto sprite =
            Sprite::create(k == 0 ? std::string(m_values.removeImage) : numbered(m_values.itemPattern, number, k));
        const float width = sprite->getContentSize().width;
        sprite->setPosition(x + width * 0.5f, kItemY);
        items.push_back(strip->addChild(std::move(sprite)));
        x += width + kItemGap;
    }
    strip->setInnerContainerSize(Size(x, kContainerHeight));
    // The items start a little in from the window's left edge, past the scroll limit, until a drag moves them.
    strip->placeContentOffset(Vec2(kViewSize.height - kContainerHeight, 0.f));
    strip->setPosition(kBuiltAt);
    m_strips.push_back(strip);
    m_items.push_back(std::move(items));
}

// The two lists are paired by index, so `homes` needs at least one entry for each opener.
void StripChooser::setOpeners(std::vector<Node*> openers, std::vector<Vec2> homes) {
    m_openers = std::move(openers);
    m_homes = std::move(homes);
}

// `targets` needs one point for each strip, since `fly` indexes it by the current strip without a
// check. The same holds for sparklers.
void StripChooser::addMover(ParticleSystem* emitter, std::vector<Vec2> targets) {
    m_movers.push_back({emitter, std::move(targets)});
}

void StripChooser::addSparkler(ParticleSystem* emitter, std::vector<Vec2> targets) {
    m_sparklers.push_back({emitter, std::move(targets)});
}

// --- touches ------------------------------------------------------------------------------------------------

bool StripChooser::touchBegan(const Vec2& world, const Vec2& scene) {
    // Starts the record of a new touch: where it began, for the tap test, and that it has not
    // raised a strip yet. `open` therefore has to be called after this for the same touch.
    m_began = scene;
    m_opened = false;
    // The button is a child of the panel, so its box is compared in panel space. While it is
    // hidden it catches nothing, and the touch is left to the caller.
    if (!m_close->isVisible() || !m_close->getBoundingBox().containsPoint(m_panel->convertToNodeSpace(world)))
        return false;
    GameHelper::Tap_sound();
    if (m_values.pulseCloseButton) GameHelper::Scale_in_out_once(m_close);
    m_close->setVisible(false);
    // All strips are sent down, whichever is up. `m_current` keeps its value, so `markUsed` and
    // `sparkle` still refer to the strip that was open.
    for (ScrollView* strip : m_strips) {
        strip->stopAllActions();
        strip->runAction(MoveTo::create(kCloseSeconds, kRestAt));
    }
    for (std::size_t i = 0; i < m_openers.size(); ++i) {
        m_openers[i]->stopAllActions();
        m_openers[i]->runAction(MoveTo::create(kCloseSeconds, m_homes[i]));
    }
    m_hooks.lockTouches(kCloseSeconds);
    return true;
}

void StripChooser::open(int strip) {
    if (strip < 0 || strip >= m_values.strips) return;
    for (std::size_t i = 0; i < m_openers.size(); ++i) {
        m_openers[i]->stopAllActions();
        // The drop is measured from the home, not from where the opener is now, so opening twice
        // does not lower it twice: a home at y 500 with a drop of 200 gives 300 both times.
        m_openers[i]->runAction(MoveTo::create(kOpenSeconds, m_homes[i] - Vec2(0.f, m_values.openerDrop)));
    }
    // A show still pending from an earlier opening is dropped, and the button appears only when
    // the strip has arrived.
    m_close->stopAllActions();
    m_close->runAction(Sequence::create(DelayTime::create(kOpenSeconds), Show::create()));
    // Must run before `m_current` changes, as it moves the old strip. If the same strip is opened
    // again, it rises from this point too.
    m_strips[static_cast<std::size_t>(m_current)]->setPosition(kJumpAt);
    m_current = strip;
    // The remove slot counts as selected in a freshly opened strip, so it cannot be picked until
    // another item has been.
    m_selected = 0;
    m_opened = true;
    ScrollView* raised = m_strips[static_cast<std::size_t>(strip)];
    raised->stopAllActions();
    raised->runAction(MoveTo::create(kOpenSeconds, m_values.openAt));
    m_hooks.lockTouches(kOpenSeconds);
}

bool StripChooser::touchEnded(const Vec2& world, const Vec2& scene) {
    // The touch that raised a strip chooses nothing, though the strip may have risen under the finger.
    if (m_opened) {
        m_opened = false;
        return false;
    }
    // Start and end are compared in scene space; a finger that ends too far from its start was
    // scrolling, not tapping.
    if (scene.distance(m_began) >= kTapSlop) return false;
    ScrollView* strip = m_strips[static_cast<std::size_t>(m_current)];
    const Rect window(strip->getPosition(), strip->getViewSize());
    if (!window.containsPoint(m_panel->convertToNodeSpace(world))) return false;
    // The container moves with the scrolling, so in its space the item boxes stay put and need no
    // correction for the offset.
    const Vec2 inContainer = strip->getContainer()->convertToNodeSpace(world);
    const std::vector<Sprite*>& items = m_items[static_cast<std::size_t>(m_current)];
    for (int k = 0; k < static_cast<int>(items.size()); ++k) {
        Sprite* item = items[static_cast<std::size_t>(k)];
        // The item already selected is passed over, so tapping it again does not apply it a second
        // time.
        if (k == m_selected || !item->getBoundingBox().containsPoint(inContainer)) continue;
        engine::log("Touch=%d", k);
        item->stopAllActions();
        item->runAction(Sequence::create(ScaleTo::create(m_values.pulseSeconds, 0.9f),
                                         ScaleTo::create(m_values.pulseSeconds, 1.f)));
        m_selected = k;
        SoundPlayer::getInstance()->playEffect("Tap_Sound.mp3");
        // The remove slot sends no emitters. The starting point is asked for once, and all movers
        // share it.
        if (k > 0 && !m_movers.empty()) {
            const Vec2 from = m_hooks.flightPoint(world);
            for (const Flight& mover : m_movers) fly(mover, from);
        }
        // `markUsed` and `sparkle` use the strip that is current when they are called, so a
        // delayed apply works on whichever strip is current by then.
        if (m_values.applyDelay > 0.f) {
            m_panel->scheduleOnce([this](float) { m_hooks.apply(); }, m_values.applyDelay, "item_move");
        } else {
            m_hooks.apply();
        }
        m_hooks.lockTouches(m_values.tapLock);
        return true;
    }
    return false;
}

void StripChooser::fly(const Flight& flight, const Vec2& from) const {
    ParticleSystem* emitter = flight.emitter;
    // An earlier flight is ended first, or its remaining steps would pull the emitter away from
    // the new start.
    emitter->stopAllActions();
    emitter->setPosition(from);
    emitter->resetSystem();
    const Vec2 to = flight.targets[static_cast<std::size_t>(m_current)];
    // The emitter flies and shrinks for half a second, then a move of zero length parks it far off
    // screen. The parking point is drawn now, while the sequence is built, not on arrival.
    emitter->runAction(
        Sequence::create(Spawn::create(MoveTo::create(kFlightSeconds, to), ScaleTo::create(kFlightSeconds, 0.5f)),
                         MoveTo::create(0.0, scatterPosition())));
}

// --- applying -----------------------------------------------------------------------------------------------

void StripChooser::markUsed() {
    m_used[static_cast<std::size_t>(m_current)] = true;
}

// With no strips at all this is true.
bool StripChooser::allUsed() const {
    for (bool u : m_used)
        if (!u) return false;
    return true;
}

bool StripChooser::used(int strip) const {
    return strip >= 0 && strip < m_values.strips && m_used[static_cast<std::size_t>(strip)];
}

void StripChooser::sparkle() {
    SoundPlayer::getInstance()->playEffect("Sparkle_" + std::to_string(randomInt(1, 4)) + ".mp3");
    for (const Flight& sparkler : m_sparklers) {
        // The emitter is put in place before it restarts, so the new burst starts at the current
        // strip's target.
        sparkler.emitter->setPosition(sparkler.targets[static_cast<std::size_t>(m_current)]);
        sparkler.emitter->stopAllActions();
        sparkler.emitter->resetSystem();
    }
}

ScrollView* StripChooser::strip(int index) const {
    return index < 0 || index >= static_cast<int>(m_strips.size()) ? nullptr
                                                                   : m_strips[static_cast<std::size_t>(index)];
}

// Position 0 is the remove image, so numbered item k is at position k. An index out of range gives
// null.
Sprite* StripChooser::item(int index, int position) const {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
    const std::vector<Sprite*>& items = m_items[static_cast<std::size_t>(index)];
    return position < 0 || position >= static_cast<int>(items.size()) ? nullptr
                                                                      : items[static_cast<std::size_t>(position)];
}
