#include "care/NailCare.h"

#include <cstdio>
#include <string>

#include "engine/actions/Actions.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Sprite.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/Random.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// Which layer of each nail a nail tool points at when it is picked.
enum class NailLayer { None, Dirt1, Dirt2, Tip };

constexpr int kClipper = NailCare::kTools;
constexpr Vec2 kCentre{320, 568};
constexpr Vec2 kShowerFxOffset{-45, 135};
constexpr Vec2 kPanelAt{320, 127};
// Shared by the panel sprite and the chooser's panel, together with kPanelAt, so that the two line
// up.
constexpr Vec2 kPanelAnchor{0.5f, 0.8f};
constexpr float kPageLock = 0.71f;
// Twice kClipSnap: touches stay locked for 0.3 s while the closed picture shows for 0.15 s, so the
// clipper is open again before the next cut.
constexpr float kClipLock = 0.3f;
constexpr float kClipSnap = 0.15f;
constexpr float kTipFall = 2.0f;
constexpr float kStripIconDrop = 350.f;
// Taken off nail dirt per move: 255 / 5 = 51 moves bring a nail to 0, and the next move on it
// finishes it.
constexpr std::uint8_t kDirtStep = 5;

constexpr int kPanelZ = 10;
constexpr int kPageButtonsZ = 100;
constexpr int kHelperZ = 1001;
// Global z ranks nodes regardless of their place in the tree: shower and movers at 99 go under the
// probe at 101, and the sparklers at 2000 go over both.
constexpr float kFxGlobalZ = 99.f;
constexpr float kSparkleGlobalZ = 2000.f;
constexpr int kLayerZ = 10;

// Stops at 0, because the opacity is unsigned and would wrap to nearly opaque: 3 lowered by 5
// gives 0, not 254.
void lower(Sprite* sprite, std::uint8_t by) {
    const std::uint8_t o = sprite->getOpacity();
    sprite->setOpacity(static_cast<std::uint8_t>(o > by ? o - by : 0));
}

// Adds one step and stops at 255, where one more would wrap to 0.
void raise(Sprite* sprite) {
    if (sprite->getOpacity() < 255) sprite->setOpacity(static_cast<std::uint8_t>(sprite->getOpacity() + 1));
}

// Each tool is a step, and so is the last page's three strips.
CareValues careValues(const NailCareValues& values) {
    return {.level = values.level,
            .steps = NailCare::kStripsStep,
            .pages = NailCare::kPages,
            .background = values.background,
            .introLock = 1.1f,
            .hints = {.count = values.hintHelpers, .z = kHelperZ},
            .toolPanel = "MC_Panel.png",
            .probe = {.image = "DOT.png", .z = 100, .globalZ = 101.f},
            .brush = "DOT.png",
            .brushScale = 0.5f,
            .clock = true};
}

}  // namespace

// Where each tool sits from the finger while it works: the in-hand sprite and the tip probe. The scrubs' probe
// follows their dabs instead, drawn at the brush offset; the clipper's values are the scene's.
struct NailCare::ToolRow {
    int page{};
    Vec2 hand{};
    Vec2 probe{};
    Vec2 brush{};
    HeldIcon held = HeldIcon::Hidden;
    bool firstShower = false;  // the shower that raises the water (and washes dirt B; the other dirt A)
    NailLayer points = NailLayer::None;
    void (NailCare::*picked)(const ActivityTouch&) = nullptr;
    void (NailCare::*moved)(const ActivityTouch&) = nullptr;
};

std::span<const NailCare::ToolRow> NailCare::toolRows() {
    // Index 0 is unused so that tool n is row n.
    // clang-format off
    static constexpr ToolRow kRows[kTools + 1] = {
        {.page = 0},
        {.page = 0, .hand = {0, 75}, .brush = {1, 75}, .held = HeldIcon::Pressed,        // 1 scrub: foam
         .picked = &NailCare::pickScrub, .moved = &NailCare::useScrub},
        {.page = 0, .hand = {0, 75}, .probe = {-130, 140}, .firstShower = true,          // 2 shower
         .picked = &NailCare::pickShower, .moved = &NailCare::useShower},
        {.page = 0, .hand = {0, 75}, .probe = {0, 125}, .moved = &NailCare::useWipe},    // 3 wipe
        {.page = 1, .hand = {0, 75}, .brush = {-20, 125}, .held = HeldIcon::Pressed,     // 4 scrub: green paste
         .picked = &NailCare::pickScrub, .moved = &NailCare::useScrub},
        {.page = 1, .hand = {0, 75}, .probe = {-130, 140},                               // 5 shower
         .picked = &NailCare::pickShower, .moved = &NailCare::useShower},
        {.page = 1, .hand = {0, 75}, .probe = {0, 75}, .points = NailLayer::Dirt1,       // 6 nail dirt 1
         .picked = &NailCare::pickNailTool, .moved = &NailCare::useNailDirt},
        {.page = 2, .hand = {0, 75}, .probe = {-28, 140}, .points = NailLayer::Dirt2,    // 7 nail dirt 2
         .picked = &NailCare::pickNailTool, .moved = &NailCare::useNailDirt},
        {.page = 2, .points = NailLayer::Tip,                                            // 8 clipper (the scene's offsets)
         .picked = &NailCare::pickNailTool, .moved = &NailCare::useClipper},
    };
    // clang-format on
    return kRows;
}

const NailCare::ToolRow& NailCare::row(int tool) {
    return toolRows()[static_cast<std::size_t>(tool >= 1 && tool <= kTools ? tool : 0)];
}

NailCare::NailCare(const NailCareValues& values) : CareActivity(careValues(values)), m_values(values) {}

void NailCare::createContent() {
    auto add = [this](const std::string& file, const Vec2& p) { return addToGame(file, p); };
    if (m_values.tray) add(m_values.tray, m_values.trayAt);
    m_body = add(m_values.body, kCentre);
    m_dirtA = add(m_values.dirtA, kCentre);
    m_dirtB = add(m_values.dirtB, kCentre);
    for (int k = 0; k < nails(); ++k) {
        const NailPlace& place = m_values.nailPlaces[static_cast<std::size_t>(k)];
        const int n = k + 1;
        if (m_values.tipsOnTop) {
            m_dirt2.push_back(add(numbered(m_values.dirt2Pattern, n), place.dirt2));
            m_dirt1.push_back(add(numbered(m_values.dirt1Pattern, n), place.dirt1));
            m_tips.push_back(add(numbered(m_values.tipPattern, n), place.tip));
        } else {
            m_tips.push_back(add(numbered(m_values.tipPattern, n), place.tip));
            m_dirt2.push_back(add(numbered(m_values.dirt2Pattern, n), place.dirt2));
            m_dirt1.push_back(add(numbered(m_values.dirt1Pattern, n), place.dirt1));
        }
    }
    for (const WaterPlace& place : m_values.water) {
        Sprite* w = add(place.image, place.at);
        w->setOpacity(0);
        m_water.push_back(w);
    }
    // The mask is not captured: it shows wherever the canvas is erased.
    m_mask = add(m_values.maskImage, kCentre);
    createSpots();
    createPageButtons();
    m_voice = createHelper(this, 0);
    m_voice->setGlobalZOrder(static_cast<float>(kHelperZ));
    createEffects();
}

std::vector<Node*> NailCare::captureList() const {
    std::vector<Node*> capture{m_body, m_dirtA, m_dirtB};
    for (int k = 0; k < nails(); ++k)
        capture.insert(capture.end(), {m_tips[static_cast<std::size_t>(k)], m_dirt2[static_cast<std::size_t>(k)],
                                       m_dirt1[static_cast<std::size_t>(k)]});
    return capture;
}

void NailCare::createSpots() {
    for (const Vec2& at : m_values.spots) {
        auto sprite = Sprite::create("Spa_Use_Tool_10.png");
        sprite->setScale(m_values.spotScale);
        sprite->setVisible(false);
        sprite->setPosition(scatterPosition());
        Sprite* spotSprite = gameLayer()->addChild(std::move(sprite), m_values.spotZ);
        spotSprite->setPosition(designPoint(at));
        m_spots.push_back(spotSprite);
    }
}

void NailCare::createPageButtons() {
    auto buttons = Layer::create();
    buttons->setPosition(gameLayerOffset());
    Layer* layer = addChild(std::move(buttons), kPageButtonsZ);
    auto next = Sprite::create("MC_Next.png");
    next->setPosition(designPoint(m_values.nextButton));
    layer->addChild(std::move(next));
    auto previous = Sprite::create("MC_Previous.png");
    previous->setPosition(designPoint(m_values.previousButton));
    // Dimmed because the scene opens on the first page, which has none before it.
    previous->setOpacity(150);
    layer->addChild(std::move(previous));
}

void NailCare::createEffects() {
    m_showerFx = addEmitter("ShowerP.plist", kFxGlobalZ);
    for (std::size_t k = 0; k < m_values.sparklerHomes.size(); ++k)
        m_movers.push_back(addEmitter("MoveParticle.plist", kFxGlobalZ));
    for (const Vec2& home : m_values.sparklerHomes) {
        ParticleSystem* fx = addEmitter("ToolCompletion.plist", kSparkleGlobalZ);
        fx->setPosition(designPoint(home));
        fx->setScale(0.5f);
        fx->stopSystem();
        m_sparklers.push_back(fx);
    }
}

void NailCare::createTools() {
    const int icons = static_cast<int>(m_values.iconPlaces.size());
    for (int tool = 1; tool <= icons; ++tool) {
        const bool isTool = tool <= kTools;
        // The strip openers share the last page; an icon between the tools and the openers (the pedicure's
        // ninth) sits on the clipper's page, out of sight.
        int onPage = kPages - 1;
        if (isTool)
            onPage = row(tool).page;
        else if (tool < m_values.firstStripIcon)
            onPage = row(kClipper).page;
        Sprite* icon = addPanelIcon(tool, onPage, numbered(m_values.iconPattern, tool),
                                    designPoint(m_values.iconPlaces[static_cast<std::size_t>(tool - 1)]),
                                    isTool ? row(tool).held : HeldIcon::Stays);
        icon->setOpacity(150);
        if (isTool) {
            addInHandTool(tool, numbered("MC_Use_Tool_%d.png", tool));
            bindTool(tool, row(tool).picked, row(tool).moved);
        } else {
            bindTool(tool, {.picked = [this, tool](const ActivityTouch&) { pickOpener(tool); }});
        }
    }
    setIconState(1, 255);
    createStrips();
    createLayers();
}

void NailCare::createStrips() {
    const StripChooserValues strips{
        .panelImage = "MC_Panel.png",
        .closeImage = "MC_Panel_Close_Btn.png",
        .removeImage = "MC_Close_Btn.png",
        .itemPattern = m_values.itemPattern,
        .strips = kStrips,
        .items = 10,
        .stripScale = 1.f,
        .openAt = Vec2(140.f, 290.f),
        .openerDrop = kStripIconDrop,
        .pulseSeconds = 0.2f,
        .applyDelay = 0.5f,
        .tapLock = 0.5f,
        .pulseCloseButton = true,
        .glideFirstStrip = true,
    };
    StripChooser::Hooks hooks;
    hooks.lockTouches = [this](float seconds) { lockTouches(seconds); };
    hooks.apply = [this] { item_move(); };
    hooks.flightPoint = [this](const Vec2& world) { return gameLayer()->convertToNodeSpace(world); };
    m_chooser = std::make_unique<StripChooser>(strips, std::move(hooks));
    m_chooser->build(gameLayer(), designPoint(kPanelAt), kPanelAnchor, kPanelZ);

    std::vector<Node*> openers;
    std::vector<Vec2> homes;
    for (int s = 0; s < kStrips; ++s) {
        const int icon = m_values.firstStripIcon + s;
        openers.push_back(panelIcon(icon));
        homes.push_back(designPoint(m_values.iconPlaces[static_cast<std::size_t>(icon - 1)]));
    }
    m_chooser->setOpeners(std::move(openers), std::move(homes));
    for (std::size_t k = 0; k < m_values.sparklerHomes.size(); ++k) {
        std::vector<Vec2> targets;
        targets.reserve(kStrips);
        for (const Vec2& target : m_values.stripTargets[k]) targets.push_back(designPoint(target));
        m_chooser->addMover(m_movers[k], targets);
        m_chooser->addSparkler(m_sparklers[k], targets);
    }
}

void NailCare::createLayers() {
    for (int s = 1; s <= kStrips; ++s) {
        // Item 0 is the picture a layer starts with, and item_move goes back to it when item 0 is
        // chosen. Strip numbers in the file names start at 1.
        auto layer = Sprite::create(numbered(m_values.layerPattern, s, 0));
        layer->setPosition(designPoint(kCentre));
        m_layers.push_back(gameLayer()->addChild(std::move(layer), kLayerZ));
    }
}

Vec2 NailCare::toolOffset(int tool) const {
    if (tool == kClipper) return m_values.clipperPick;
    return row(tool).hand;
}

Vec2 NailCare::probeOffset(int tool) const {
    return row(tool).picked == &NailCare::pickShower ? row(tool).probe : Vec2();
}

// --- pages --------------------------------------------------------------------------------------------------

void NailCare::layer_opacity() {
    // Dims the eight tools first, so that just the page's opening tool is lit below: 1, 4 or 7.
    // The later tools of a page are lit as the one before them finishes.
    for (int tool = 1; tool <= kTools; ++tool) setIconState(tool, 150);
    switch (pageIndex()) {
        case 0:
            resetTexture();
            m_mask->setTexture(m_values.foamImage);
            setIconState(1, 255);
            break;
        case 1:
            // The second scrub uses the same spots, which the first left at 254. Back at 255 they
            // can be counted again.
            for (Sprite* s : m_spots) s->setOpacity(255);
            resetTexture();
            m_mask->setTexture(m_values.maskImage);
            // The first shower ended with the mask at 0, so the second needs it full again to have
            // something to wash off.
            m_mask->setOpacity(255);
            setIconState(4, 255);
            break;
        case 2:
            clearRevealCanvas();
            m_mask->setOpacity(0);
            setIconState(7, 255);
            break;
        case 3:
            clearRevealCanvas();
            m_mask->setOpacity(0);
            // The three openers are lit together, since the strips may be used in any order.
            for (int s = 0; s < kStrips; ++s) setIconState(m_values.firstStripIcon + s, 255);
            break;
        default:
            break;
    }
}

// --- picking up ---------------------------------------------------------------------------------------------

bool NailCare::pickPiece(const ActivityTouch& touch) {
    return m_chooser->touchBegan(touch.world, touch.scene);
}

bool NailCare::isPickable(int tool) const {
    const Sprite* icon = panelIcon(tool);
    // An exact test: a dimmed icon at 150 is refused, and so is a hidden one, which keeps the
    // tools in sequence.
    return icon && icon->isVisible() && icon->getOpacity() == 255;
}

void NailCare::pickOpener(int icon) {
    selectTool(0);
    park(tipProbe());
    if (icon >= m_values.firstStripIcon) m_chooser->open(icon - m_values.firstStripIcon);
}

void NailCare::pickScrub(const ActivityTouch& touch) {
    startStroke(touch.game);
}

void NailCare::pickShower(const ActivityTouch& touch) {
    startToolSound("Shower.mp3", true);
    m_showerFx->setPosition(touch.game + designPoint(kShowerFxOffset));
}

void NailCare::pickNailTool(const ActivityTouch& /*touch*/) {
    pointAtNails();
}

void NailCare::pointAtNails() {
    const NailLayer layer = row(selectedTool()).points;
    for (int k = 0; k < nails(); ++k) {
        const auto i = static_cast<std::size_t>(k);
        const NailPlace& place = m_values.nailPlaces[i];
        Vec2 where;
        if (layer == NailLayer::Dirt1 && m_dirt1[i]->getOpacity() != 0)
            where = place.dirt1;
        else if (layer == NailLayer::Dirt2 && m_dirt2[i]->getOpacity() != 0)
            where = place.dirt2;
        else if (layer == NailLayer::Tip && m_tips[i]->getOpacity() == 255)
            where = place.tip;
        else
            continue;
        if (m_values.ringHints)
            hint(k)->Blink_Hint_2(0.f, where.x, where.y);
        else
            hint(k)->Blink_Hint(0.f, where.x, where.y, 0.f);
    }
}

// --- working ------------------------------------------------------------------------------------------------

void NailCare::cheer() {
    m_voice->Appri_Sound();
}

void NailCare::burst(const Vec2& point) {
    hint(0)->parti_main(point, 0.f);
}

void NailCare::nextPage() {
    advancePage(0.35f, kPageLock);
}

void NailCare::useScrub(const ActivityTouch& touch) {
    const int tool = selectedTool();
    inHandTool(tool)->setPosition(touch.game + designPoint(row(tool).hand));
    if (strokeWouldDraw(touch.game) && probeMeets(designRect(m_values.scrubSoundArea)))
        startRubbingSound("soap rub.mp3", 1.0f, ToolSound::All, false);
    strokeTo(touch.game, designPoint(row(tool).brush));
    for (Sprite* s : m_spots) {
        if (s->getOpacity() == 255 && probeMeets(s)) {
            s->setOpacity(254);
            addProgress();
        }
    }
    if (progressCounter() < kSpotThreshold) return;
    clearRevealCanvas();
    endStroke();
    completeTool(tool, {m_body->getPosition(), tool + 1, finishingSound(ToolSound::None)});
}

ToolSound NailCare::finishingSound(ToolSound otherwise) const {
    return m_values.finishingStopsAllSounds ? ToolSound::All : otherwise;
}

void NailCare::useShower(const ActivityTouch& touch) {
    const int tool = selectedTool();
    const bool first = row(tool).firstShower;
    inHandTool(tool)->setPosition(touch.game + designPoint(row(tool).hand));
    tipProbe()->setPosition(touch.game + designPoint(row(tool).probe));
    m_showerFx->setPosition(touch.game + designPoint(kShowerFxOffset));
    if (!probeMeets(designRect(m_values.showerArea))) return;
    Sprite* dirt = first ? m_dirtB : m_dirtA;
    if (m_mask->getOpacity() > 0) {
        lower(m_mask, 1);
        if (first)
            for (Sprite* w : m_water) raise(w);
        lower(dirt, 1);
        return;
    }
    // The step ends on the next move inside the rectangle once the mask is gone.
    m_mask->setOpacity(0);
    if (first)
        for (Sprite* w : m_water) w->setOpacity(255);
    dirt->setOpacity(0);
    completeTool(tool, {m_body->getPosition(), tool + 1, finishingSound(ToolSound::Looping), m_showerFx});
}

void NailCare::useWipe(const ActivityTouch& touch) {
    inHandTool(3)->setPosition(touch.game + designPoint(row(3).hand));
    tipProbe()->setPosition(touch.game + designPoint(row(3).probe));
    // The first water the probe meets is the one wiped, even when it meets both.
    int wiped = -1;
    for (int k = 0; k < static_cast<int>(m_water.size()) && wiped < 0; ++k) {
        const WaterPlace& place = m_values.water[static_cast<std::size_t>(k)];
        Sprite* w = m_water[static_cast<std::size_t>(k)];
        if (place.wipeArea.size.width > 0.f ? probeMeets(designRect(place.wipeArea)) : probeMeets(w)) wiped = k;
    }
    if (wiped < 0) return;
    Sprite* w = m_water[static_cast<std::size_t>(wiped)];
    // The rub plays out: it stops no sound before it and is not kept as the looping effect a lift stops.
    startRubbingSound("Spa_Mask_Map.mp3", 1.0f, ToolSound::None, false);
    if (w->getOpacity() > 0) {
        lower(w, 1);
        return;
    }
    burst(designPoint(m_values.water[static_cast<std::size_t>(wiped)].burstAt));
    scatter(w);
    maybeCheer();
    for (const Sprite* other : m_water)
        if (other->getOpacity() > 0) return;
    // Each water cheered as it dried: the step itself does not.
    markStepDone(3);
    scatter(inHandTool(3));
    scatter(tipProbe());
    restoreIcon(3);
    lightNext(3, 4);
    nextPage();
    selectTool(0);
}

void NailCare::useNailDirt(const ActivityTouch& touch) {
    const int tool = selectedTool();
    const bool first = row(tool).points == NailLayer::Dirt1;
    const std::vector<Sprite*>& dirt = first ? m_dirt1 : m_dirt2;
    inHandTool(tool)->setPosition(touch.game + designPoint(row(tool).hand));
    tipProbe()->setPosition(touch.game + designPoint(row(tool).probe));
    for (int k = 0; k < nails(); ++k) {
        Sprite* d = dirt[static_cast<std::size_t>(k)];
        if (!probeMeets(d)) continue;
        hint(k)->hide_hint();
        startRubbingSound("Spa_Mask_Map.mp3", 1.0f, ToolSound::None, false);
        if (d->getOpacity() > 0) {
            lower(d, kDirtStep);
            continue;
        }
        burst(d->getPosition());
        scatter(d);
        if (first) d->setVisible(false);
        bool clean = true;
        for (const Sprite* other : dirt) clean = clean && other->getOpacity() == 0;
        if (!clean) continue;
        completeTool(tool, {std::nullopt, tool + 1, ToolSound::None});
        if (first) nextPage();
        return;
    }
}

void NailCare::useClipper(const ActivityTouch& touch) {
    Sprite* clipper = inHandTool(kClipper);
    clipper->setPosition(touch.game + designPoint(m_values.clipperHand));
    tipProbe()->setPosition(touch.game + designPoint(m_values.clipperProbe));
    for (int k = 0; k < nails(); ++k) {
        Sprite* t = m_tips[static_cast<std::size_t>(k)];
        if (t->getOpacity() != 255 || !probeMeets(t)) continue;
        hint(k)->hide_hint();
        t->setOpacity(254);
        clipper->setTexture("MC_Use_Tool_8_1.png");
        clipper->runAction(Sequence::create(DelayTime::create(kClipSnap),
                                            CallFunc::create([clipper] { clipper->setTexture("MC_Use_Tool_8.png"); })));
        SoundPlayer::getInstance()->playEffect("eyebrow pluking.mp3");
        lockTouches(kClipLock);
        t->stopAllActions();
        const Vec2 fallTo(t->getPositionX(), -100.f);
        t->runAction(
            Sequence::create(Spawn::create(RotateBy::create(kTipFall, -720.f), MoveTo::create(kTipFall, fallTo)),
                             MoveTo::create(0.0, scatterPosition())));
    }
    for (const Sprite* t : m_tips)
        if (t->getOpacity() != 254) return;
    // The clipper shows its closed picture a moment before it goes.
    markStepDone(kClipper);
    maybeCheer();
    burst(m_body->getPosition());
    clipper->runAction(Sequence::create(DelayTime::create(kClipSnap), MoveTo::create(0.0, scatterPosition())));
    scatter(tipProbe());
    restoreIcon(kClipper);
    lightNext(kClipper, m_values.firstStripIcon);
    selectTool(0);
    nextPage();
}

// --- releasing ----------------------------------------------------------------------------------------------

bool NailCare::onTouchLifted(const ActivityTouch& touch) {
    m_chooser->touchEnded(touch.world, touch.scene);
    // A held tool is released whether or not the touch chose an item.
    return false;
}

void NailCare::onToolReleased(const ActivityTouch&) {
    const int tool = selectedTool();
    // The tool-sound flag stays as it is: a rubbing sound re-arms on its own schedule.
    parkTool(tool);
    for (ParticleSystem* mover : m_movers) park(mover);
    stopLoopingEffect();
    scatter(m_showerFx);
    restoreIcon(tool);
    if (row(tool).points != NailLayer::None)
        for (int k = 0; k < hintCount(); ++k) hint(k)->hide_hint();
    selectTool(0);
    endStroke();
}

// --- the strips ---------------------------------------------------------------------------------------------

void NailCare::item_move(float) {
    // Must precede allUsed, so that the choice being applied counts for its strip.
    m_chooser->markUsed();
    const int strip = m_chooser->currentStrip();
    const int item = m_chooser->selectedItem();
    // Item 0 brings back the starting picture, so it gets no sparkle or voice, though it still
    // marks the strip as used.
    if (item > 0) {
        m_chooser->sparkle();
        rendum_Sound();
    }
    // Strips count from 0 in the chooser and from 1 in the file names: strip 1 with item 4 loads
    // MC_Main_ScrollItem_2_4.png in the manicure.
    m_layers[static_cast<std::size_t>(strip)]->setTexture(numbered(m_values.layerPattern, strip + 1, item));
    if (!m_chooser->allUsed()) return;
    markStepDone(kStripsStep);
    completeActivity();
}

// --- progress -----------------------------------------------------------------------------------------------

std::vector<std::pair<std::string, int>> NailCare::progressFields() const {
    // Adds this scene's state to the base fields. Spots and tips are counted by their 254 mark,
    // while dirt and water are summed opacities: five untouched nails give 5 x 255 = 1275. The
    // covered count falls back to 0 when page 1 resets the spots.
    auto fields = CareActivity::progressFields();
    int covered = 0, dirt1 = 0, dirt2 = 0, clipped = 0, water = 0, used = 0;
    for (const Sprite* s : m_spots) covered += s->getOpacity() == 254 ? 1 : 0;
    for (const Sprite* d : m_dirt1) dirt1 += d->getOpacity();
    for (const Sprite* d : m_dirt2) dirt2 += d->getOpacity();
    for (const Sprite* t : m_tips) clipped += t->getOpacity() == 254 ? 1 : 0;
    for (const Sprite* w : m_water) water += w->getOpacity();
    for (int s = 0; s < kStrips; ++s) used += m_chooser->used(s) ? 1 : 0;
    fields.insert(fields.end(), {{"spots_covered", covered},
                                 {"mask_opacity", m_mask->getOpacity()},
                                 {"dirt_a", m_dirtA->getOpacity()},
                                 {"dirt_b", m_dirtB->getOpacity()},
                                 {"water", water},
                                 {"dirt1_left", dirt1},
                                 {"dirt2_left", dirt2},
                                 {"tips_clipped", clipped},
                                 {"strip", m_chooser->currentStrip()},
                                 {"item", m_chooser->selectedItem()},
                                 {"strips_used", used},
                                 {"done_button", doneButton()->isVisible() ? 1 : 0}});
    return fields;
}
