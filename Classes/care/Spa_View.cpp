#include "care/Spa_View.h"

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

using namespace engine;

namespace {

using Point = Vec2;

// The separately picked pieces, held as these tool numbers.
enum PieceTool : int { kFirstSlice = 21, kSecondSlice, kLeftPad, kRightPad };

constexpr Point kShowerFxAtPick{-45, 135};
constexpr Point kBrowLeft{241, 737};
constexpr Point kBrowRight{408, 737};

constexpr Point kSpotPoints[Spa_View::kSpots] = {
    {216, 734}, {255, 756}, {300, 767}, {348, 767}, {393, 759}, {430, 734}, {293, 721}, {341, 720}, {317, 679},
    {295, 637}, {249, 627}, {230, 581}, {257, 543}, {294, 513}, {339, 512}, {379, 534}, {358, 635}, {404, 628},
    {376, 589}, {415, 566}, {205, 635}, {426, 601}, {274, 592}, {442, 641}, {274, 616},
};

// The foam shows a bubble at each of these points and the first shower hides them again. Moving a
// point changes where the child has to rub, so keep them on the face.
constexpr Point kBubblePoints[Spa_View::kBubbles] = {
    {213, 634}, {216, 599}, {252, 630}, {296, 641}, {229, 563}, {256, 536}, {285, 515}, {321, 502},
    {359, 514}, {389, 539}, {414, 569}, {424, 603}, {435, 636}, {363, 634}, {398, 625}, {373, 595},
    {258, 591}, {295, 598}, {216, 739}, {248, 756}, {284, 770}, {325, 769}, {365, 769}, {396, 764},
    {431, 744}, {290, 736}, {329, 731}, {369, 736}, {323, 696}, {331, 655},
};

// Where a drop rests. prepareDrops makes it slide down from here and jump back.
constexpr Point kDropRest[Spa_View::kDrops] = {
    {228, 753}, {284, 778}, {324, 736}, {414, 758}, {226, 623}, {275, 595}, {377, 625}, {414, 566},
};

constexpr Point kPimplePoints[Spa_View::kPimples] = {
    {261, 760}, {326, 693}, {392, 762}, {241, 605}, {273, 527}, {382, 614}, {397, 536},
};

// The cucumber slices try the left eye, then the right; each eye pad only its own eye.
std::vector<EyePieceRow> pieceRows() {
    return {
        {.panelImage = "Spa_Panel_Cucumber.png",
         .page = 3,
         .panel = {68, 101},
         .tool = kFirstSlice,
         .triesLeft = true,
         .left = {245, 676},
         .triesRight = true,
         .right = {401, 676}},
        {.panelImage = "Spa_Panel_Cucumber.png",
         .page = 3,
         .panel = {143, 101},
         .tool = kSecondSlice,
         .triesLeft = true,
         .left = {245, 676},
         .triesRight = true,
         .right = {401, 676}},
        {.panelImage = "Spa_Panel_Eye_Left.png",
         .page = 4,
         .panel = {169, 100},
         .tool = kLeftPad,
         .triesLeft = true,
         .left = {246, 651}},
        {.panelImage = "Spa_Panel_Eye_Right.png",
         .page = 4,
         .panel = {234, 100},
         .tool = kRightPad,
         .triesRight = true,
         .right = {395, 651}},
    };
}
// Pieces are held at the touch and land with a random sparkle sound.
const EyePieceStyle kPieceStyle{.holdOffset = {0.f, 0.f}, .placeSound = ""};

constexpr Point kCentre{320, 568};
constexpr Point kBurstPoint{324, 631};
// The mask showers work only while the probe meets this area, in design coordinates.
constexpr Rect kFaceRect{209.f, 478.f, 275.f, 500.f};

// Foam and rinse finish a little short of the full set, so that one awkward bubble cannot hold up
// the page. With the 30 points listed above, 28 are enough and the handler shows or hides the last
// two itself.
constexpr int kFoamThreshold = 28;
constexpr int kRinseThreshold = 28;
// Of the 25 spots listed above, 22 covered finish a mask coat.
constexpr int kSpotThreshold = 22;
constexpr float kBurstDelay = 0.f;

constexpr int kSpotZ = 100;
constexpr int kBubbleZ = 20;
constexpr int kDropZ = 20;

// clang-format off
constexpr CareValues kValues{
    .level = 1, .steps = Spa_View::kTools, .pages = 6, .background = "Spa_Bg.png", .introLock = 1.0f,
    .hints = {.count = 2, .z = 1000}, .toolPanel = "Spa_Panel.png", .probe = {.image = "Spa_Pimple.png", .z = 100, .least = {24.f, 24.f}},
    .brush = "DOT.png", .brushScale = 0.6f, .burstZ = 301, .clock = true,
};
// clang-format on

}  // namespace

struct Spa_View::ToolRow {
    int page{};
    Point icon{};  // in its page
    HeldIcon held = HeldIcon::Hidden;
    Point pickHand{};   // in-hand tool from the touch at pick-up
    Point pickProbe{};  // tip probe from the touch at pick-up
    Point hand{};       // in-hand tool from the touch while it works
    Point probe{};      // tip probe (a brush: its dabs) from the touch while it works
    float probeScale = 0.3f;
    Point fx{};  // a shower's water from the touch while it works
    bool shower = false;
    void (Spa_View::*picked)(const ActivityTouch&) = nullptr;
    void (Spa_View::*moved)(const ActivityTouch&) = nullptr;
};

std::span<const Spa_View::ToolRow> Spa_View::toolRows() {
    // Index 0 is unused so that tool n is row n.
    // clang-format off
    static constexpr ToolRow kRows[kTools + 1] = {
        {.page = 0},
        {.page = 0, .icon = {103, 88}, .held = HeldIcon::Pressed,                                   // 1 foam
         .picked = &Spa_View::pickBrush, .moved = &Spa_View::useFoam},
        {.page = 0, .icon = {336, 88}, .pickHand = {0, 75}, .pickProbe = {-130, 140},              // 2 shower
         .probe = {-130, 10}, .fx = {-45, 60}, .shower = true,
         .picked = &Spa_View::pickShower, .moved = &Spa_View::useFirstShower},
        {.page = 0, .icon = {554, 94}, .probeScale = 1.5f, .moved = &Spa_View::useTowel},          // 3 towel
        {.page = 1, .icon = {112, 104}, .held = HeldIcon::Pressed, .pickProbe = {-30, 45},         // 4 mask brush
         .probe = {-30, 45}, .picked = &Spa_View::pickBrush, .moved = &Spa_View::useMaskBrush},
        {.page = 1, .icon = {336, 88}, .pickHand = {0, 75}, .pickProbe = {-130, 140},              // 5 shower
         .hand = {0, 75}, .probe = {-130, 140}, .fx = {-45, 135}, .shower = true,
         .picked = &Spa_View::pickShower, .moved = &Spa_View::useMaskShower},
        {.page = 1, .icon = {554, 94}, .probeScale = 1.5f, .moved = &Spa_View::useTowel},          // 6 towel
        {.page = 2, .icon = {114, 112}, .held = HeldIcon::Pressed, .pickProbe = {-30, 45},         // 7 mask brush
         .probe = {-30, 45}, .picked = &Spa_View::pickBrush, .moved = &Spa_View::useMaskBrush},
        {.page = 2, .icon = {336, 88}, .pickHand = {0, 75}, .pickProbe = {-130, 140},              // 8 shower
         .hand = {0, 75}, .probe = {-130, 140}, .fx = {-45, 135}, .shower = true,
         .picked = &Spa_View::pickShower, .moved = &Spa_View::useMaskShower},
        {.page = 2, .icon = {554, 94}, .probeScale = 1.5f, .moved = &Spa_View::useTowel},          // 9 towel
        {.page = 3, .icon = {104, 93}},                                                            // 10 cucumber slices (pieces)
        {.page = 3, .icon = {317, 86}, .pickHand = {0, 75}, .pickProbe = {-60, 135},               // 11 pimple tool
         .hand = {0, 75}, .probe = {-60, 135}, .moved = &Spa_View::usePimpleTool},
        {.page = 3, .icon = {534, 90}, .pickHand = {0, 75}, .pickProbe = {-90, 150},               // 12 eyebrow tweezers
         .hand = {0, 75}, .probe = {-90, 150}, .picked = &Spa_View::pickTweezers, .moved = &Spa_View::useTweezers},
        {.page = 4, .icon = {200, 92}},                                                            // 13 eye pads (pieces)
        {.page = 4, .icon = {440, 104}, .pickHand = {0, 75}, .pickProbe = {0, 75},                 // 14 steamer
         .hand = {0, 75}, .probe = {0, 75}, .moved = &Spa_View::useSteamer},
    };
    // clang-format on
    return kRows;
}

const Spa_View::ToolRow& Spa_View::row(int tool) {
    return toolRows()[static_cast<std::size_t>(tool >= 1 && tool <= kTools ? tool : 0)];
}

Spa_View::Spa_View() : CareActivity(kValues), m_eyePieces(pieceRows(), kPieceStyle) {}

std::unique_ptr<Scene> Spa_View::createScene() {
    return makeGameScene<Spa_View>();
}

void Spa_View::createContent() {
    auto add = [this](const std::string& file, const Point& p, int z = 0) { return addToGame(file, p, z); };
    m_character = add("Spa_Char.png", kCentre);
    m_steamTarget = add("Spa_Mask_2.png", kCentre);
    m_steamTarget->setVisible(false);
    m_dirtMasks[0] = add("Spa_Dirty_Mask_1.png", kCentre);
    m_dirtMasks[1] = add("Spa_Dirty_Mask_2.png", kCentre);
    for (int i = 0; i < kPimples; ++i) m_pimples[static_cast<std::size_t>(i)] = add("Spa_Pimple.png", kPimplePoints[i]);
    m_browLeft = add("Spa_Eye_Bro_Left.png", kBrowLeft);
    m_browRight = add("Spa_Eye_Bro_Right.png", kBrowRight);
    m_bagLeft = add("Spa_Eye_Down_Left.png", {246, 655});
    m_bagRight = add("Spa_Eye_Down_Right.png", {401, 659});
    m_mask = add("Spa_Mask_1.png", kCentre);
    m_mask->setOpacity(0);
    for (int i = 0; i < kSpots; ++i) {
        Sprite* spotSprite = add("Spa_Use_Tool_10.png", kSpotPoints[i], kSpotZ);
        spotSprite->setScale(0.5f);
        spotSprite->setVisible(false);
        m_spots[static_cast<std::size_t>(i)] = spotSprite;
    }
    for (int i = 0; i < kBubbles; ++i) {
        Sprite* b = add("Spa_Bubble_Shop.png", kBubblePoints[i], kBubbleZ);
        b->setVisible(false);
        m_bubbles[static_cast<std::size_t>(i)] = b;
    }
    for (int i = 0; i < kDrops; ++i) {
        Sprite* d = add("Spa_Drop.png", kDropRest[i], kDropZ);
        d->setOpacity(150);
        d->setVisible(false);
        m_drops[static_cast<std::size_t>(i)] = d;
    }
    m_showerFx = addEmitter("ShowerP.plist", 99.f);
    m_pimpleFx = addEmitter("pimple.plist", 101.f);
    m_pimpleFx->stopSystem();
    m_placeFx = addEmitter("ToolCompleteParticle.plist", 101.f);
    m_steamerFx = addEmitter("steamer.plist", 99.f);
}

std::vector<Node*> Spa_View::captureList() const {
    return {m_character,  m_dirtMasks[0], m_dirtMasks[1], m_pimples[0], m_pimples[1], m_pimples[2], m_pimples[3],
            m_pimples[4], m_pimples[5],   m_pimples[6],   m_browLeft,   m_browRight,  m_bagLeft,    m_bagRight};
}

void Spa_View::createTools() {
    for (int tool = 1; tool <= kTools; ++tool) {
        const ToolRow& r = row(tool);
        Sprite* icon = addPanelIcon(tool, r.page, numbered("Spa_Panel_Tool_%d.png", tool), designPoint(r.icon), r.held);
        icon->setOpacity(tool <= 3 ? 255 : 254);
        addInHandTool(tool, numbered("Spa_Use_Tool_%d.png", tool));
        bindTool(tool, r.picked, r.moved);
    }
    Sprite* secondSlice = addHeldSprite("Spa_Use_Tool_10.png");
    Sprite* rightPad = addHeldSprite("Spa_Use_Tool_13_1.png");
    m_eyePieces.create(pages(), {inHandTool(10), secondSlice, inHandTool(13), rightPad}, m_placeFx);
}

Vec2 Spa_View::toolOffset(int tool) const {
    return row(tool).pickHand;
}

Vec2 Spa_View::probeOffset(int tool) const {
    return row(tool).pickProbe;
}

// --- pages --------------------------------------------------------------------------------------------------

void Spa_View::layer_opacity() {
    // Everything is dimmed first, so that the cases below need to light only what the new page
    // offers at its start.
    for (int tool = 1; tool <= kTools; ++tool) setIconState(tool, 150);
    m_eyePieces.dimAll(150);
    switch (pageIndex()) {
        case 0:
            resetProgress();
            resetTexture();
            m_coat = m_dropsOn = 0;
            // All three tools are lit at once here, so the order of work rests on the flags: the
            // shower leaves bubbles alone until m_coat is set, and the towel ignores drops until
            // m_dropsOn is set.
            for (int tool = 1; tool <= 3; ++tool) setIconState(tool, 255);
            prepareSpots();
            prepareBubbles();
            prepareDrops();
            break;
        case 1:
        case 2:
            resetProgress();
            resetTexture();
            m_mask->setOpacity(255);
            m_mask->setTexture(pageIndex() == 1 ? "Spa_Mask_1.png" : "Spa_Mask_2.png");
            m_coat = m_dropsOn = 0;
            // Only the brush is lit on a mask page. The shower and towel follow as completeTool is
            // given their numbers.
            setIconState(pageIndex() == 1 ? 4 : 7, 255);
            prepareSpots();
            // The foam belongs to the first page, so its bubbles are hidden here and their
            // long-running wobble is stopped.
            if (pageIndex() == 1) {
                for (Sprite* b : m_bubbles) {
                    b->setVisible(false);
                    b->stopAllActions();
                }
            }
            prepareDrops();
            break;
        case 3:
            clearRevealCanvas();
            m_mask->setOpacity(0);
            m_eyePieces.offer(0, 1);
            // The icon gets 254 rather than the 255 of the other opening tools; what the child
            // picks up on this page is a slice, not tool 10 itself.
            setIconState(10, 254);
            // Both eyes must be free before a new pair is offered, or the slots of an earlier pair
            // would still count as taken.
            m_eyePieces.clearSlots();
            break;
        case 4:
            m_eyePieces.offer(2, 3);
            setIconState(13, 254);
            m_eyePieces.clearSlots();
            break;
        default:
            break;
    }
}

// Clears the 254 marks. Without this the second mask page would find the spots of the first one
// already covered and could not reach its threshold.
void Spa_View::prepareSpots() {
    for (Sprite* s : m_spots) s->setOpacity(255);
}

void Spa_View::prepareBubbles() {
    const Vec2 s = designScale();
    const float mean = meanDesignScale();
    // A fresh random length for each leg keeps the bubbles out of step with one another; a random
    // value of 0.5 gives 0.45 seconds.
    auto span = [] { return 0.3 + 0.3 * static_cast<double>(random01()); };
    for (Sprite* b : m_bubbles) {
        b->setVisible(false);
        // The old wobble must go first, or two scale actions would work on the same bubble.
        b->stopAllActions();
        auto wobble = Sequence::create(ScaleTo::create(span(), 0.9f * s.x, 1.0f * s.y),
                                       ScaleTo::create(span(), 1.0f * s.x, 0.9f * s.y), ScaleTo::create(span(), mean));
        // Endless in practice: a round has three legs of at least 0.3 seconds, so 200000 rounds
        // last 50 hours or more.
        b->runAction(Repeat::create(std::move(wobble), 200000));
    }
}

void Spa_View::prepareDrops() {
    for (int i = 0; i < kDrops; ++i) {
        Sprite* d = m_drops[static_cast<std::size_t>(i)];
        d->setVisible(false);
        d->stopAllActions();
        const Vec2 rest = designPoint(kDropRest[i]);
        const double fall = 1.5 + 0.2 * static_cast<double>(random01());
        // The drop slides 20 design units down in about 1.5 to 1.7 seconds, then returns in no
        // time: one resting at (228, 753) slides to (228, 733). A drop stopped in mid-fall starts
        // from where it stands, and the first jump back puts it on its rest point again.
        auto drip = Sequence::create(MoveTo::create(fall, rest - designPoint(0.f, 20.f)), MoveTo::create(0.0, rest));
        d->runAction(Repeat::create(std::move(drip), 100000));
    }
}

// --- picking up ---------------------------------------------------------------------------------------------

bool Spa_View::pickPiece(const ActivityTouch& touch) {
    // A negative result means that no piece was taken; the selection is then left as it was.
    const int piece = m_eyePieces.pick(touch.world, touch.game);
    if (piece < 0) return false;
    // Selecting the piece's own number, 21 to 24, is what routes later moves to movePiece and the
    // release to releasePiece.
    selectTool(m_eyePieces.row(piece).tool);
    return true;
}

void Spa_View::pickBrush(const ActivityTouch& touch) {
    startStroke(touch.game);
}

void Spa_View::pickShower(const ActivityTouch& touch) {
    startToolSound("Shower.mp3", true);
    m_showerFx->setPosition(touch.game + designPoint(kShowerFxAtPick));
}

void Spa_View::pickTweezers(const ActivityTouch& /*touch*/) {
    hint(0)->Blink_Hint(0.f, kBrowLeft.x, kBrowLeft.y, 0.f);
    hint(1)->Blink_Hint(0.f, kBrowRight.x, kBrowRight.y, 0.f);
}

// --- working ------------------------------------------------------------------------------------------------

void Spa_View::follow(const ActivityTouch& touch) {
    const ToolRow& r = row(selectedTool());
    inHandTool(selectedTool())->setPosition(touch.game + designPoint(r.hand));
    tipProbe()->setPosition(touch.game + designPoint(r.probe));
    tipProbe()->setScale(r.probeScale);
    if (r.shower) m_showerFx->setPosition(touch.game + designPoint(r.fx));
}

void Spa_View::useFoam(const ActivityTouch& touch) {
    if (m_coat) return;
    follow(touch);
    startRubbingSound("soap rub.mp3", 1.0f, ToolSound::All, false);
    for (Sprite* b : m_bubbles) {
        if (!b->isVisible() && probeMeets(b)) {
            b->setVisible(true);
            addProgress();
        }
    }
    if (progressCounter() < kFoamThreshold) return;
    for (Sprite* b : m_bubbles) b->setVisible(true);
    m_coat = 1;
    Sound_True();
    completeTool(1, {designPoint(kBurstPoint), 2, ToolSound::All});
}

void Spa_View::useFirstShower(const ActivityTouch& touch) {
    follow(touch);
    for (Sprite* b : m_bubbles) {
        if (m_coat && b->isVisible() && probeMeets(b)) {
            b->setVisible(false);
            addProgress();
        }
    }
    for (Sprite* d : m_drops)
        if (!d->isVisible() && probeMeets(d)) d->setVisible(true);
    if (progressCounter() < kRinseThreshold) return;
    for (Sprite* b : m_bubbles) b->setVisible(false);
    for (Sprite* d : m_drops) d->setVisible(true);
    Sound_True();
    m_coat = 0;
    m_dropsOn = 1;
    completeTool(2, {designPoint(kBurstPoint), 3, ToolSound::Looping, m_showerFx});
}

void Spa_View::useTowel(const ActivityTouch& touch) {
    const int tool = selectedTool();
    follow(touch);
    for (Sprite* d : m_drops) {
        if (!d->isVisible() || !probeMeets(d) || !m_dropsOn) continue;
        startRubbingSound("towel_rub.mp3", 0.9f, ToolSound::Looping, true);
        d->stopAllActions();
        d->setVisible(false);
        addProgress();
    }
    if (progressCounter() != kDrops) return;
    m_dropsOn = 0;
    completeTool(tool, {designPoint(kBurstPoint), tool + 1, ToolSound::Looping, nullptr, true});
}

void Spa_View::useMaskBrush(const ActivityTouch& touch) {
    if (m_coat) return;
    const int tool = selectedTool();
    // The probe follows the brush's dabs rather than the touch.
    inHandTool(tool)->setPosition(touch.game + designPoint(row(tool).hand));
    tipProbe()->setScale(row(tool).probeScale);
    if (strokeWouldDraw(touch.game)) startRubbingSound("soap rub.mp3", 1.0f, ToolSound::All, false);
    strokeTo(touch.game, designPoint(row(tool).probe));
    for (Sprite* s : m_spots) {
        if (s->getOpacity() == 255 && probeMeets(s)) {
            s->setOpacity(254);
            addProgress();
        }
    }
    if (progressCounter() < kSpotThreshold) return;
    m_coat = 1;
    clearRevealCanvas();
    completeTool(tool, {designPoint(kBurstPoint), tool + 1, ToolSound::All});
}

void Spa_View::useMaskShower(const ActivityTouch& touch) {
    const int tool = selectedTool();
    Sprite* dirt = m_dirtMasks[tool == 5 ? 0 : 1];
    follow(touch);
    if (!probeMeets(designRect(kFaceRect)) || !m_coat) return;
    if (m_mask->getOpacity() > 0) {
        m_mask->setOpacity(static_cast<std::uint8_t>(m_mask->getOpacity() - 1));
        if (dirt->getOpacity() > 0) dirt->setOpacity(static_cast<std::uint8_t>(dirt->getOpacity() - 1));
        for (Sprite* d : m_drops)
            if (!d->isVisible() && probeMeets(d)) d->setVisible(true);
        return;
    }
    dirt->setOpacity(0);
    for (Sprite* d : m_drops) d->setVisible(true);
    m_coat = 0;
    m_dropsOn = 1;
    m_mask->setOpacity(0);
    completeTool(tool, {designPoint(kBurstPoint), tool + 1, ToolSound::Looping, m_showerFx});
}

void Spa_View::usePimpleTool(const ActivityTouch& touch) {
    follow(touch);
    bool anyShown = false;
    for (Sprite* p : m_pimples) {
        if (p->isVisible() && probeMeets(p)) {
            m_pimpleFx->setPosition(p->getPosition());
            m_pimpleFx->resetSystem();
            SoundPlayer::getInstance()->playEffect("pimple push.mp3");
            p->setVisible(false);
            scatter(p);
        }
        anyShown = anyShown || p->isVisible();
    }
    if (anyShown) return;
    completeTool(11, {std::nullopt, 12, ToolSound::None});
}

// Fades one brow by a step per move and returns true only on the move that removes it while the
// other is already gone. The caller completes the tool on that result.
bool Spa_View::pluckEyebrow(Sprite* brow, GameHelper* hint, Sprite* other) {
    hint->hide_hint();
    // The face's running action serves as a timer: its 0.4 second delay matches two frames of 0.2
    // seconds, so sound and animation restart only after a full snip.
    if (m_character->getNumberOfRunningActions() == 0 && brow->getOpacity() > 0) {
        Animation frames({"Spa_Use_Tool_12.png", "Spa_Use_Tool_12_1.png"}, 0.2);
        SoundPlayer::getInstance()->playEffect("eyebrow pluking.mp3");
        inHandTool(12)->stopAllActions();
        inHandTool(12)->runAction(Animate::create(std::move(frames)));
        m_character->stopAllActions();
        m_character->runAction(DelayTime::create(0.4));
    }
    if (brow->getOpacity() > 0) {
        brow->setOpacity(static_cast<std::uint8_t>(brow->getOpacity() - 1));
        return false;
    }
    // A brow that is already gone reports false, so the burst and the completion cannot come a
    // second time.
    if (!brow->isVisible()) return false;
    burstLayer()->parti_main(brow->getPosition(), kBurstDelay);
    brow->setOpacity(0);
    brow->setVisible(false);
    scatter(brow);
    return !other->isVisible();
}

void Spa_View::useTweezers(const ActivityTouch& touch) {
    follow(touch);
    bool complete = false;
    if (probeMeets(m_browLeft))
        complete = pluckEyebrow(m_browLeft, hint(0), m_browRight);
    else if (probeMeets(m_browRight))
        complete = pluckEyebrow(m_browRight, hint(1), m_browLeft);
    if (!complete) return;
    completeTool(12, {std::nullopt, 13, ToolSound::None, nullptr, true});
}

void Spa_View::useSteamer(const ActivityTouch& touch) {
    follow(touch);
    m_steamerFx->setPosition(touch.game + designPoint(row(14).hand));
    if (m_character->getNumberOfRunningActions() == 0) {
        stopLoopingEffect();
        startToolSound("Dryer.mp3", false);
        m_character->stopAllActions();
        m_character->runAction(DelayTime::create(6.25));
    }
    if (!probeMeets(m_steamTarget)) return;
    if (m_steamTarget->getOpacity() > 0) {
        m_steamTarget->setOpacity(static_cast<std::uint8_t>(m_steamTarget->getOpacity() - 1));
        return;
    }
    m_steamTarget->setOpacity(0);
    park(m_steamerFx);
    completeTool(14, {designPoint(kCentre), 0, ToolSound::Looping});
}

// --- pieces -------------------------------------------------------------------------------------------------

void Spa_View::onPieceMoved(const ActivityTouch& touch) {
    const int piece = m_eyePieces.pieceOfTool(selectedTool());
    if (piece < 0) return;
    if (m_eyePieces.move(piece, touch.game)) selectTool(0);
    if (m_eyePieces.bothTaken()) {
        m_clockVariant = m_eyePieces.row(piece).tool < kLeftPad ? 1 : 2;
        Create_Clock();
    }
}

void Spa_View::releasePiece(int piece) {
    m_eyePieces.flyHome(piece);
    // Blocks touches for 0.35 seconds so that the piece is not grabbed again on its way home.
    set_touch_off(0.35f);
    selectTool(0);
}

// Runs after the clock: sends the pair back, opens the next tool and records the step. With
// variant 1 that means pieces 0 and 1, then tool 11; with variant 2, pieces 2 and 3, then tool 14.
void Spa_View::onClockFollowUp() {
    const int first = m_clockVariant == 1 ? 0 : 2;
    const int nextTool = m_clockVariant == 1 ? 11 : 14;
    m_eyePieces.returnAfterClock(first);
    // Only the second piece carries the callback, so the next tool is lit once and not before that
    // piece is back.
    m_eyePieces.returnAfterClock(first + 1, [this, nextTool] {
        setIconState(nextTool, 255);
        maybeCheer();
    });
    if (m_clockVariant == 1) {
        // The pieces do not pass through completeTool, so their step is recorded here.
        markStepDone(10);
    } else {
        m_bagLeft->setVisible(false);
        m_bagRight->setVisible(false);
        markStepDone(13);
    }
    // Clearing the variant is harmless to the pending callback, which holds its own copy of
    // nextTool.
    m_clockVariant = 0;
    set_touch_off(3.1f);
    // The check runs after the same 3.1 seconds for which touches are blocked.
    scheduleOnce([this](float dt) { Check_View(dt); }, 3.1f, "Check_View");
    m_eyePieces.clearSlots();
}

// --- releasing ----------------------------------------------------------------------------------------------

void Spa_View::onToolReleased(const ActivityTouch&) {
    const int tool = selectedTool();
    if (const int piece = m_eyePieces.pieceOfTool(tool); piece >= 0) {
        releasePiece(piece);
        return;
    }
    Sound_True();
    hint(0)->hide_hint();
    hint(1)->hide_hint();
    parkTool(tool);
    m_steamerFx->setPosition(kParkPosition);
    SoundPlayer::getInstance()->stopAllEffects();
    if (row(tool).shower) {
        stopLoopingEffect();
        scatter(m_showerFx);
    }
    restoreIcon(tool);
    selectTool(0);
}

// --- progress -----------------------------------------------------------------------------------------------

std::vector<std::pair<std::string, int>> Spa_View::progressFields() const {
    auto fields = CareActivity::progressFields();
    int bubbles = 0, drops = 0, spots = 0, pimples = 0;
    for (const Sprite* b : m_bubbles) bubbles += b->isVisible() ? 1 : 0;
    for (const Sprite* d : m_drops) drops += d->isVisible() ? 1 : 0;
    // Counts the 254 marks set by useMaskBrush, not visibility, since the spots stay hidden.
    for (const Sprite* s : m_spots) spots += s->getOpacity() == 254 ? 1 : 0;
    for (const Sprite* p : m_pimples) pimples += p->isVisible() ? 1 : 0;
    int steps = 0;
    // Packs the finished steps into bits with step 1 lowest, which is why the loop runs downwards.
    // Steps 1 and 3 done give 5.
    for (int i = kTools; i >= 1; --i) steps = steps * 2 + (stepDone(i) ? 1 : 0);
    // A brow reports -1 once it is removed, which sets it apart from one faded to 0 but still
    // waiting for the move that hides it.
    fields.insert(fields.end(), {{"step_bits", steps},
                                 {"bubbles_shown", bubbles},
                                 {"drops_shown", drops},
                                 {"spots_covered", spots},
                                 {"mask_opacity", m_mask->getOpacity()},
                                 {"dirt_mask_1", m_dirtMasks[0]->getOpacity()},
                                 {"dirt_mask_2", m_dirtMasks[1]->getOpacity()},
                                 {"pimples_shown", pimples},
                                 {"eyebrow_left", m_browLeft->isVisible() ? m_browLeft->getOpacity() : -1},
                                 {"eyebrow_right", m_browRight->isVisible() ? m_browRight->getOpacity() : -1},
                                 {"steam_target", m_steamTarget->getOpacity()},
                                 {"coat", m_coat},
                                 {"drops_flag", m_dropsOn},
                                 {"slot_left", m_eyePieces.slotTaken(true) ? 1 : 0},
                                 {"slot_right", m_eyePieces.slotTaken(false) ? 1 : 0},
                                 {"clock", clockShowing() ? 1 : 0},
                                 {"done_button", doneButton()->isVisible() ? 1 : 0}});
    return fields;
}
