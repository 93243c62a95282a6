/*
 * Runs a three-page hair-care activity in which nine tools are used in turn: combing, two wash
 * rounds, drying, cutting and spraying. onToolPicked prepares a tool, each touch move goes through
 * onToolMoved to that tool's use method, and once its goal is met the method parks the tool,
 * lights the next one and clears the selection. Progress lives mostly in the sprites themselves:
 * bubble visibility, hair and tip opacity, and even the background's opacity for the comb. The
 * foam tools and the two cutters share one progress counter, so each must reset it on finishing.
 */
#include "care/Hair_Spa.h"

#include <algorithm>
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

// One row per tool, in design units that designPoint converts before use. The probe is placed
// separately from the tool sprite: onToolMoved puts the sprite at the touch plus kToolOffset but
// the probe at the touch plus this row's offset, so the working tip can lie away from the sprite's
// centre.
struct HairTool {
    int page;
    Point icon;   // in its page
    Point probe;  // tip probe from the touch while the tool moves
    Point burst;  // where the finished tool's sparkles burst
};

// clang-format off
// Index 0 is unused so that tool n is row n.
constexpr HairTool kToolTable[Hair_Spa::kTools + 1] = {
    {0, {0, 0},     {0, 0},      {0, 0}},
    {0, {120, 90},  {-90, 150},  {100, 250}},  // 1 comb (bursts at each delivery)
    {0, {317, 162}, {0, 75},     {320, 631}},  // 2 shampoo, foam A
    {0, {508, 98},  {-130, 140}, {320, 631}},  // 3 shower, foam A
    {1, {97, 142},  {0, 75},     {320, 663}},  // 4 shampoo, foam B
    {1, {315, 91},  {-75, 85},   {320, 663}},  // 5 shower, foam B
    {1, {535, 104}, {-50, 75},   {320, 631}},  // 6 dryer
    {2, {125, 105}, {-50, 125},  {0, 0}},      // 7 scissors (bursts at each tip)
    {2, {358, 97},  {-25, 100},  {0, 0}},      // 8 trimmer (bursts at each tip)
    {2, {550, 134}, {-45, 145},  {320, 663}},  // 9 spray
};

// Where each loose bit starts in the hair. Entry k - 1 belongs to bit k, and the same k picks its
// copies on the comb and the plate and its ring.
constexpr Point kDirtPoints[Hair_Spa::kDirtBits] = {
    {477, 784}, {257, 943}, {191, 618}, {462, 644}, {482, 719},
    {181, 682}, {450, 899}, {510, 595}, {182, 773}, {210, 876},
};

// Where comb dirt k sits on the comb, in the comb's own (unscaled) coordinates.
constexpr Point kCombDirtPoints[Hair_Spa::kDirtBits] = {
    {22, 188}, {20, 193}, {21, 191}, {23, 191}, {18, 194}, {23, 188}, {22, 189}, {23, 185}, {30, 189}, {26, 183},
};

// Tips 1 to 5 are the scissors', 6 to 9 the trimmer's.
constexpr Point kTipPoints[Hair_Spa::kTips] = {
    {452, 875}, {251, 977}, {441, 947}, {467, 594}, {148, 779}, {350, 945}, {246, 900}, {513, 709}, {129, 628},
};

// Both foam sets use these 50 points, so bubble i of set A and bubble i of set B lie on the same
// spot and just one set should show at a time.
constexpr Point kFoamPoints[Hair_Spa::kFoam] = {
    {133, 392}, {123, 445}, {131, 506}, {184, 477}, {180, 421}, {245, 512}, {241, 446}, {233, 386}, {190, 549},
    {131, 579}, {246, 584}, {149, 643}, {199, 614}, {148, 712}, {210, 678}, {145, 773}, {201, 752}, {171, 833},
    {204, 899}, {232, 834}, {253, 948}, {326, 969}, {391, 948}, {303, 941}, {258, 902}, {362, 925}, {435, 911},
    {414, 848}, {473, 854}, {452, 792}, {446, 720}, {433, 657}, {416, 598}, {397, 537}, {412, 467}, {441, 393},
    {513, 406}, {474, 454}, {509, 514}, {455, 530}, {479, 597}, {494, 662}, {505, 761}, {527, 566}, {205, 799},
    {504, 819}, {160, 538}, {451, 489}, {401, 899}, {213, 872},
};
// clang-format on

constexpr Point kCentre{320, 568};
// The drop hand blinks here while the comb carries a bit. kPlateIn stays beside this point so that
// the hand appears over the plate once it has slid in.
constexpr Point kDropZone{100, 250};
// Left of the design area, where the plate waits between deliveries.
constexpr Point kPlateAway{-350, 250};
constexpr Point kPlateIn{99, 250};
constexpr Point kToolOffset{0, 75};
constexpr Point kShowerFxOffset{-45, 135};
constexpr Point kDryerFxOffset{-50, 95};
constexpr Point kSprayFxOffset{-25, 145};

// Bubbles a foam tool must touch before its step counts as done. With 50 in a set, up to five
// awkward ones may be missed; the step then shows or hides the rest itself.
constexpr int kFoamThreshold = 45;
// The two tip counts must add up to kTips: the trimmer's range starts at kScissorTips + 1 and runs
// to kTips, and each count is also the number of cuts that ends its step.
constexpr int kScissorTips = 5;
constexpr int kTrimmerTips = 4;
constexpr float kPlateSlide = 0.35f;
constexpr float kBurstDelay = 0.f;
// Equal to kPlateSlide, so the drop hand starts blinking as the plate arrives.
constexpr float kDropZoneBlinkDelay = 0.35f;
constexpr float kTipFall = 1.25f;
constexpr float kScissorsFallDelay = 0.2f;
// Longer than kScissorsFallDelay, so the last tip has begun to fall before the scissors leave.
constexpr float kScissorsHandOver = 0.4f;
constexpr float kSprayCoolDown = 0.4f;
constexpr float kDryerTilt = -25.f;

// The comb's state is stored as the background's opacity, where 255 and 254 look practically
// alike. Any other code that changes that opacity would also change whether the comb counts as
// loaded.
constexpr std::uint8_t kCombEmpty = 255;
constexpr std::uint8_t kCombCarrying = 254;
// Marks a tip as cut while leaving it visible for its fall. A tip at 255 can still be cut; one at
// 254 is skipped.
constexpr std::uint8_t kTipCut = 254;

constexpr float kEmitterGlobalZ = 99.f;
constexpr int kDryerZ = 99;
constexpr int kProbeZ = 101;
constexpr int kPlateZ = 101;
constexpr int kPanelZ = 10;
constexpr int kBurstZ = 1010;
constexpr int kHintZ = 1001;

// A ring marker pulsing on a node of the game layer (the helper takes design points).
void ringOn(GameHelper* hint, const Node* node) {
    // Node positions are already scaled, so the division brings them back to design points. With a
    // scale of 2 on both axes, a node at (954, 1568) gives (477, 784).
    const Vec2 s = designScale();
    hint->Blink_Hint_2(0.f, node->getPositionX() / s.x, node->getPositionY() / s.y);
}

bool isShower(int tool) {
    return tool == 3 || tool == 5;
}

}  // namespace

Hair_Spa::Hair_Spa() : CareActivity(3, 0) {}

std::unique_ptr<Scene> Hair_Spa::createScene() {
    return makeGameScene<Hair_Spa>();
}

// The order matters. The game layer must exist before anything is added to it, createPanel must
// run before createPlate because the comb's bits become children of in-hand tool 1, and
// layer_opacity comes last since it touches the icons and the foam.
bool Hair_Spa::init() {
    createListeners();
    createBackground("HS_Bg.png");
    createGameLayer();
    createHair();
    createFoam();
    createTipProbe("DOT.png", 0.3f, kProbeZ);
    createToolStrip(6);
    createEffects();
    createPanel();
    createPlate();
    createCompletionEmitter();
    createSettingsPanel();
    // This scene orders its done button among its siblings rather than globally.
    createDoneButton(true);
    createBurstLayer(kBurstZ);
    for (GameHelper*& hint : m_hints) hint = createHelper(gameLayer(), kHintZ);
    startIntroLock(1.1f);
    addBottomStrip();
    layer_opacity();
    return true;
}

void Hair_Spa::createHair() {
    auto add = [this](const std::string& file, const Point& p) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(designPoint(p));
        return gameLayer()->addChild(std::move(sprite));
    };
    m_character = add("HS_Char.png", kCentre);
    // Three hair layers lie exactly on top of each other: wet, dry and styled. Only the wet one
    // starts opaque; the dryer fades layer 0 into 1 and the spray fades 1 into 2.
    for (int layer = 0; layer < 3; ++layer) {
        m_hair[static_cast<std::size_t>(layer)] = add(numbered("HS_Hair_%d.png", layer + 1), kCentre);
        if (layer > 0) m_hair[static_cast<std::size_t>(layer)]->setOpacity(0);
    }
    for (int k = 1; k <= kDirtBits; ++k)
        m_dirt[static_cast<std::size_t>(k - 1)] = add(numbered("HS_Hair_Dust_%d.png", k), kDirtPoints[k - 1]);
    for (int k = 1; k <= kTips; ++k)
        m_tips[static_cast<std::size_t>(k - 1)] = add(numbered("HS_Hair_Cut_%d.png", k), kTipPoints[k - 1]);
}

void Hair_Spa::createFoam() {
    for (int i = 0; i < kFoam; ++i) {
        // Set A is created visible and set B hidden, but prepareFoam hides a set when its page is
        // set up, so shampooing starts from bare hair.
        for (bool second : {false, true}) {
            auto bubble = Sprite::create(second ? "HS_Bubble_Use_4.png" : "HS_Bubble_Use_2.png");
            bubble->setPosition(designPoint(kFoamPoints[i]));
            bubble->setScale(1.5f);
            bubble->setVisible(!second);
            (second ? m_foamB : m_foamA)[static_cast<std::size_t>(i)] = gameLayer()->addChild(std::move(bubble));
        }
    }
}

// The emitters are created once and kept for the whole scene. A tool brings its effect into play
// by moving the emitter to the touch, and ends it by moving the emitter away again.
void Hair_Spa::createEffects() {
    auto panel = Sprite::create("Spa_Panel.png");
    panel->setAnchorPoint(Vec2(0.5f, 0.8f));
    panel->setPosition(designPoint({320, 127}));
    gameLayer()->addChild(std::move(panel), kPanelZ);

    auto emitter = [](const char* file) {
        auto fx = ParticleSystem::create(file);
        fx->setPosition(scatterPosition());
        return fx;
    };
    auto shower = emitter("ShowerP.plist");
    shower->setGlobalZOrder(kEmitterGlobalZ);
    m_showerFx = gameLayer()->addChild(std::move(shower));
    m_dryerFx = gameLayer()->addChild(emitter("drier.plist"), kDryerZ);
    auto spray = emitter("spray_2.plist");
    spray->setGlobalZOrder(kEmitterGlobalZ);
    m_sprayFx = gameLayer()->addChild(std::move(spray));
}

void Hair_Spa::createPanel() {
    for (int tool = 1; tool <= kTools; ++tool) {
        const HairTool& row = kToolTable[tool];
        addPanelIcon(tool, row.page, numbered("HS_Panel_Item_%d.png", tool), designPoint(row.icon));
        addInHandTool(tool, numbered("HS_Use_Item_%d.png", tool));
    }
}

// Each bit of dirt exists three times: loose in the hair, on the comb and on the plate. Carrying
// it is done by showing and hiding these copies, so no node ever changes its parent.
void Hair_Spa::createPlate() {
    auto plate = Sprite::create("HS_Plate.png");
    plate->setPosition(designPoint(kPlateAway));
    m_plate = gameLayer()->addChild(std::move(plate), kPlateZ);
    const float plateMid = m_plate->getContentSize().width * 0.5f;
    for (int k = 1; k <= kDirtBits; ++k) {
        auto bit = Sprite::create(numbered("HS_Hair_Dust_%d.png", k));
        bit->setScale(0.8f);
        bit->setVisible(false);
        // Centred across the plate, with half its own unscaled height as its y, so bits of
        // different heights rest near the same base line.
        bit->setPosition(plateMid, bit->getContentSize().height * 0.5f);
        m_plateDirt[static_cast<std::size_t>(k - 1)] = m_plate->addChild(std::move(bit));
    }
    Sprite* comb = inHandTool(1);
    for (int k = 1; k <= kDirtBits; ++k) {
        auto bit = Sprite::create(numbered("HS_Hair_Dust_%d.png", k));
        bit->setScale(0.8f);
        bit->setVisible(false);
        bit->setGlobalZOrder(kEmitterGlobalZ);
        bit->setPosition(kCombDirtPoints[k - 1].x, kCombDirtPoints[k - 1].y);
        m_combDirt[static_cast<std::size_t>(k - 1)] = comb->addChild(std::move(bit));
    }
}

Vec2 Hair_Spa::toolOffset(int /*tool*/) const {
    return {kToolOffset.x, kToolOffset.y};
}

// Only the showers get an offset here. During moves, onToolMoved places the probe from kToolTable
// instead.
Vec2 Hair_Spa::probeOffset(int tool) const {
    return isShower(tool) ? Vec2(-130.f, 140.f) : Vec2();
}

bool Hair_Spa::combCarrying() const {
    return background()->getOpacity() == kCombCarrying;
}

// --- pages --------------------------------------------------------------------------------------------------

void Hair_Spa::layer_opacity() {
    // Dims every icon first, then lights just the page's opening tool: 1, 4 or 7. The others are
    // lit one by one through handOver as their predecessors finish.
    for (int tool = 1; tool <= kTools; ++tool) setIconState(tool, 150);
    switch (pageIndex()) {
        case 0:
            setIconState(1, 255);
            prepareFoam(false);
            break;
        case 1:
            setIconState(4, 255);
            prepareFoam(true);
            break;
        case 2:
            setIconState(7, 255);
            break;
        default:
            break;
    }
}

// Hides one foam set and restarts its wobble. Calling it again discards foam already applied, so
// it belongs at the start of a page and not in the middle of a wash.
void Hair_Spa::prepareFoam(bool second) {
    const Vec2 s = designScale();
    auto span = [] { return 0.3 + 0.4 * static_cast<double>(random01()); };
    for (Sprite* b : second ? m_foamB : m_foamA) {
        b->setVisible(false);
        // Without this, a second call would stack another wobble on the one still running, and
        // both would fight over the scale.
        b->stopAllActions();
        auto wobble = Sequence::create(ScaleTo::create(span(), 1.4f * s.x, 1.5f * s.y),
                                       ScaleTo::create(span(), 1.5f * s.x, 1.4f * s.y),
                                       ScaleTo::create(span(), 1.5f * s.x, 1.5f * s.y));
        // Practically endless: with random draws from 0 to 1 a round takes 0.9 to 2.1 seconds, so
        // 200000 rounds last at least 50 hours.
        b->runAction(Repeat::create(std::move(wobble), 200000));
    }
}

std::array<Sprite*, Hair_Spa::kFoam>& Hair_Spa::pageFoam(int tool) {
    return tool <= 3 ? m_foamA : m_foamB;
}

// --- picking up ---------------------------------------------------------------------------------------------

void Hair_Spa::onToolPicked(int tool, const ActivityTouch& touch) {
    switch (tool) {
        case 1:
            // Rings only on what is still there: a picked bit or a cut tip keeps no ring for good.
            for (int k = 1; k <= kDirtBits; ++k) {
                if (!m_bitTaken[static_cast<std::size_t>(k - 1)]) ringOn(hintLayer(k), dirtBit(k));
                GameHelper::Jelly_Effects(dirtBit(k));
            }
            break;
        case 3:
        case 5:
            startToolSound("Shower.mp3", true);
            // Puts the water at the touch straight away; otherwise it would stay parked until the
            // first move.
            m_showerFx->setPosition(touch.game + designPoint(kShowerFxOffset));
            break;
        case 6:
            startToolSound("Dryer.mp3", true);
            break;
        case 7:
        case 8: {
            // Scissors cover tips 1 to 5 and the trimmer 6 to 9. The rings are the same helpers
            // the comb uses for its bits, so hint k stands for bit k or tip k depending on the
            // tool.
            const int first = tool == 7 ? 1 : kScissorTips + 1;
            const int last = tool == 7 ? kScissorTips : kTips;
            for (int k = first; k <= last; ++k)
                if (tip(k)->getOpacity() == 255) ringOn(hintLayer(k), tip(k));
            break;
        }
        default:
            break;
    }
}

// --- working ------------------------------------------------------------------------------------------------

void Hair_Spa::onToolMoved(const ActivityTouch& touch) {
    const int tool = selectedTool();
    // A finished tool sets the selection to 0, so later moves of the same touch stop here. The
    // check also keeps the kToolTable lookup in range.
    if (tool < 1 || tool > kTools) return;
    Sprite* held = inHandTool(tool);
    held->setPosition(touch.game + designPoint(kToolOffset));
    tipProbe()->setPosition(touch.game + designPoint(kToolTable[tool].probe));
    switch (tool) {
        case 1:
            useComb(touch);
            break;
        case 2:
        case 4:
            useShampoo(touch);
            break;
        case 3:
        case 5:
            useShower(touch);
            break;
        case 6:
            useDryer(touch);
            break;
        case 7:
            useScissors(touch);
            break;
        case 8:
            useTrimmer(touch);
            break;
        case 9:
            useSpray(touch);
            break;
        default:
            break;
    }
}

void Hair_Spa::handOver(int finished, int next) {
    restoreIcon(finished);
    lightNext(finished, next);
}

// The probe leaves together with the sprite, so it does not stay resting on a bubble, tip or hair
// layer after the step has ended.
void Hair_Spa::sendToolAway(int tool) {
    inHandTool(tool)->setPosition(scatterPosition());
    tipProbe()->setPosition(scatterPosition());
}

void Hair_Spa::useComb(const ActivityTouch& /*touch*/) {
    // The comb holds one bit at a time: pickUpDirt makes combCarrying true, which ends the loop
    // even if the probe meets several bits at once.
    for (int k = 1; k <= kDirtBits && !combCarrying(); ++k)
        if (probeMeets(dirtBit(k))) pickUpDirt(k);
    // The target is the blinking hand on the burst layer, not the plate itself, so a delivery
    // depends on the hint that pickUpDirt started.
    if (combCarrying() && probeMeets(burstLayer()->blinkHand())) deliverDirt();
    if (m_delivered < kDirtBits) return;
    selectTool(0);
    maybeCheer();
    handOver(1, 2);
    sendToolAway(1);
    // Must go back to 0. onToolReleased returns early while this is 1 to 10, so a leftover 10
    // would keep every later tool from being put down. It also means the reported "delivered"
    // value drops to 0 once combing is done.
    m_delivered = 0;
    ++m_toolsDone;
}

void Hair_Spa::pickUpDirt(int k) {
    hintLayer(k)->hide_hint();
    m_bitTaken[static_cast<std::size_t>(k - 1)] = true;
    Sprite* bit = dirtBit(k);
    bit->stopAllActions();
    // Moved away rather than hidden, so the probe cannot meet this bit again.
    bit->setPosition(scatterPosition());
    inHandTool(1)->setTexture("HS_Use_Item_1_1.png");
    SoundPlayer::getInstance()->playEffect("eyebrow pluking.mp3");
    combDirt(k)->setVisible(true);
    background()->setOpacity(kCombCarrying);
    burstLayer()->Blink_Hint(kDropZoneBlinkDelay, kDropZone.x, kDropZone.y, 0.f);
    // Remembered for deliverDirt, which needs the same k to pick the copy on the comb and the one
    // on the plate.
    m_carried = k;
    // Stopping the plate also drops the call-back that hides the bit delivered just before: hide it here.
    m_plate->stopAllActions();
    for (Sprite* onPlate : m_plateDirt) onPlate->setVisible(false);
    m_plate->runAction(MoveTo::create(kPlateSlide, designPoint(kPlateIn)));
}

void Hair_Spa::deliverDirt() {
    const int k = m_carried;
    background()->setOpacity(kCombEmpty);
    inHandTool(1)->setTexture("HS_Use_Item_1.png");
    plateDirt(k)->setVisible(true);
    burstLayer()->hide_hint();
    burstLayer()->parti_main(designPoint(kToolTable[1].burst), kBurstDelay);
    ++m_delivered;
    combDirt(k)->setVisible(false);
    // The plate may still be sliding in if the delivery comes quickly; that move has to end before
    // the slide out begins.
    m_plate->stopAllActions();
    Sprite* delivered = plateDirt(k);
    m_plate->runAction(Sequence::create(MoveTo::create(kPlateSlide, designPoint(kPlateAway)),
                                        CallFunc::create([delivered] { delivered->setVisible(false); })));
}

void Hair_Spa::useShampoo(const ActivityTouch& /*touch*/) {
    const int tool = selectedTool();
    startRubbingSound("soap rub.mp3", 1.0f, true, false);
    auto& foamSet = pageFoam(tool);
    for (Sprite* b : foamSet) {
        // Only hidden bubbles count, so rubbing the same spot twice adds nothing. The counter
        // therefore equals the number of different bubbles shown.
        if (!b->isVisible() && probeMeets(b)) {
            b->setVisible(true);
            addProgress();
        }
    }
    if (progressCounter() < kFoamThreshold) return;
    // Fills in the bubbles that were missed, so the shower starts with the full set of 50.
    for (Sprite* b : foamSet) b->setVisible(true);
    maybeCheer();
    burstLayer()->parti_main(designPoint(kToolTable[tool].burst), kBurstDelay);
    handOver(tool, tool + 1);
    sendToolAway(tool);
    selectTool(0);
    // The shower that follows uses the same counter; left at 45, it would finish on its first
    // move.
    resetProgress();
    ++m_toolsDone;
}

// The reverse of useShampoo: visible bubbles met by the probe are hidden and counted, and at 45
// the rest vanish too.
void Hair_Spa::useShower(const ActivityTouch& touch) {
    const int tool = selectedTool();
    m_showerFx->setPosition(touch.game + designPoint(kShowerFxOffset));
    auto& foamSet = pageFoam(tool);
    for (Sprite* b : foamSet) {
        if (b->isVisible() && probeMeets(b)) {
            b->setVisible(false);
            addProgress();
        }
    }
    if (progressCounter() < kFoamThreshold) return;
    for (Sprite* b : foamSet) b->setVisible(false);
    Sound_True();
    stopLoopingEffect();
    m_showerFx->setPosition(scatterPosition());
    burstLayer()->parti_main(designPoint(kToolTable[tool].burst), kBurstDelay);
    handOver(tool, tool + 1);
    sendToolAway(tool);
    maybeCheer();
    selectTool(0);
    resetProgress();
    ++m_toolsDone;
    // Uses the saved tool number, as the selection is already 0 here. Tool 5 does not turn the
    // page because the dryer lies on the same page.
    if (tool == 3) advancePage();
}

void Hair_Spa::useDryer(const ActivityTouch& touch) {
    Sprite* wet = m_hair[0];
    Sprite* dry = m_hair[1];
    inHandTool(6)->setRotation(kDryerTilt);
    m_dryerFx->setPosition(touch.game + designPoint(kDryerFxOffset));
    // Warm air and tilt follow the finger anywhere, but drying only advances while the probe is on
    // the hair.
    if (!probeMeets(wet)) return;
    // One unit per move event: the hair turns dry over 255 moves, the last of which finishes the step.
    if (wet->getOpacity() > 0) {
        // The check above keeps the byte from wrapping from 0 to 255. The two opacities add up to
        // 255 throughout, for example 155 and 100 after 100 moves, so the dry layer cannot
        // overflow either.
        wet->setOpacity(static_cast<std::uint8_t>(wet->getOpacity() - 1));
        dry->setOpacity(static_cast<std::uint8_t>(dry->getOpacity() + 1));
    }
    if (wet->getOpacity() > 0) return;
    wet->setPosition(scatterPosition());
    dry->setOpacity(255);
    stopLoopingEffect();
    burstLayer()->parti_main(designPoint(kToolTable[6].burst), kBurstDelay);
    handOver(6, 7);
    sendToolAway(6);
    m_dryerFx->setPosition(kParkPosition);
    maybeCheer();
    advancePage();
    selectTool(0);
    ++m_toolsDone;
}

// Cuts each uncut tip in the range that the probe meets and returns how many, so the caller can
// cheer once per tip. One move can cut several. The shared progress counter goes up by the same
// number.
int Hair_Spa::cutTips(int first, int last, float fallDelay) {
    int cut = 0;
    for (int k = first; k <= last; ++k) {
        Sprite* t = tip(k);
        if (t->getOpacity() != 255 || !probeMeets(t)) continue;
        hintLayer(k)->hide_hint();
        burstLayer()->parti_main(t->getPosition(), kBurstDelay);
        addProgress();
        ++cut;
        t->setOpacity(kTipCut);
        t->stopAllActions();
        // Two full turns while dropping straight down: x is kept and only y changes, to a point
        // 500 design units below zero.
        auto fall = Spawn::create(RotateBy::create(kTipFall, -720.f),
                                  MoveTo::create(kTipFall, Vec2(t->getPositionX(), designPoint({0, -500}).y)));
        if (fallDelay > 0.f)
            t->runAction(Sequence::create(DelayTime::create(fallDelay), std::move(fall)));
        else
            t->runAction(std::move(fall));
    }
    return cut;
}

void Hair_Spa::useScissors(const ActivityTouch& /*touch*/) {
    const int cut = cutTips(1, kScissorTips, kScissorsFallDelay);
    for (int i = 0; i < cut; ++i) {
        Sprite* scissors = inHandTool(7);
        scissors->runAction(Animate::create(Animation({"HS_Use_Item_7_1.png", "HS_Use_Item_7.png"}, 0.2)));
        maybeCheer();
        // Ends the previous snip before starting the next, so quick cuts do not pile up their
        // sounds.
        stopLoopingEffect();
        startToolSound("Scieer.mp3", false);
    }
    if (progressCounter() < kScissorTips) return;
    // The scissors stay in view for 0.4 seconds so the last snip can play. Touches are locked for
    // the same time, and the selection is cleared at once, so nothing can be cut or picked before
    // the trimmer is lit.
    scheduleOnce(
        [this](float) {
            handOver(7, 8);
            sendToolAway(7);
        },
        kScissorsHandOver, "scissorsHandOver");
    lockTouches(kScissorsHandOver);
    selectTool(0);
    resetProgress();
    ++m_toolsDone;
}

// Works like the scissors but without a delay: tips fall at once and the spray is lit in the same
// move as the fourth cut.
void Hair_Spa::useTrimmer(const ActivityTouch& /*touch*/) {
    const int cut = cutTips(kScissorTips + 1, kTips, 0.f);
    for (int i = 0; i < cut; ++i) maybeCheer();
    if (progressCounter() < kTrimmerTips) return;
    handOver(8, 9);
    sendToolAway(8);
    selectTool(0);
    resetProgress();
    ++m_toolsDone;
}

void Hair_Spa::useSpray(const ActivityTouch& touch) {
    Sprite* dry = m_hair[1];
    Sprite* styled = m_hair[2];
    m_sprayFx->setPosition(touch.game + designPoint(kSprayFxOffset));
    if (!probeMeets(styled)) return;
    // The groom's sprite doubles as a timer: a 0.4 second delay runs on it, and no new puff starts
    // while it has a running action. Any other action put on that sprite would hold the spray back
    // as well. The fading below is not held back by this and goes on with each move.
    if (m_character->getNumberOfRunningActions() == 0 && dry->getOpacity() > 0) {
        m_sprayFx->resetSystem();
        inHandTool(9)->runAction(Animate::create(Animation({"HS_Use_Item_9_1.png", "HS_Use_Item_9.png"}, 0.2)));
        SoundPlayer::getInstance()->playEffect("Spray.mp3");
        m_character->runAction(DelayTime::create(kSprayCoolDown));
    }
    if (dry->getOpacity() > 0) {
        dry->setOpacity(static_cast<std::uint8_t>(dry->getOpacity() - 1));
        styled->setOpacity(static_cast<std::uint8_t>(styled->getOpacity() + 1));
    }
    if (dry->getOpacity() > 0) return;
    burstLayer()->parti_main(designPoint(kToolTable[9].burst), kBurstDelay);
    dry->setPosition(kParkPosition);
    styled->setOpacity(255);
    // This is the last tool, so there is no next icon to light and handOver is not used; the icon
    // is put back and dimmed by hand.
    Sprite* icon = panelIcon(9);
    icon->setVisible(true);
    icon->setOpacity(150);
    sendToolAway(9);
    m_sprayFx->setPosition(kParkPosition);
    ++m_toolsDone;
    selectTool(0);
    completeActivity();
}

// --- releasing ----------------------------------------------------------------------------------------------

void Hair_Spa::onToolReleased(const ActivityTouch& /*touch*/) {
    // Once the comb has delivered a bit it stays in hand between touches until all ten are on the plate.
    if (m_delivered >= 1 && m_delivered <= kDirtBits) return;
    // Read before the selection is cleared, since parkTool and panelIcon below still need it.
    // Foam, hair opacity and cut tips are left as they are here, so a half-done step keeps its
    // visible state.
    const int tool = selectedTool();
    m_showerFx->setPosition(scatterPosition());
    parkTool(tool);
    m_dryerFx->setPosition(kParkPosition);
    // The spray keeps emitting while it runs: park it with the tool so it does not go on where the finger lifted.
    m_sprayFx->setPosition(kParkPosition);
    SoundPlayer::getInstance()->stopAllEffects();
    stopLoopingEffect();
    for (GameHelper* hint : m_hints) hint->hide_hint();
    burstLayer()->hide_hint();
    panelIcon(tool)->setVisible(true);
    selectTool(0);
}

// --- progress -----------------------------------------------------------------------------------------------

std::vector<std::pair<std::string, int>> Hair_Spa::progressFields() const {
    auto fields = CareActivity::progressFields();
    // No step flags here: the tools done tell the progress instead.
    fields.erase(std::remove_if(fields.begin(), fields.end(), [](const auto& f) { return f.first == "steps_done"; }),
                 fields.end());
    auto shown = [](const std::array<Sprite*, kFoam>& set) {
        int n = 0;
        for (const Sprite* b : set) n += b->isVisible() ? 1 : 0;
        return n;
    };
    int cut = 0;
    for (const Sprite* t : m_tips) cut += t->getOpacity() == kTipCut ? 1 : 0;
    // The values are read from the sprites where the state lives. m_carried keeps its old number
    // after a delivery, so it is reported only while the comb is loaded and is 0 otherwise.
    fields.insert(fields.end(), {{"tools_done", m_toolsDone},
                                 {"delivered", m_delivered},
                                 {"carrying", combCarrying() ? m_carried : 0},
                                 {"foam_a_shown", shown(m_foamA)},
                                 {"foam_b_shown", shown(m_foamB)},
                                 {"wet_hair", m_hair[0]->getOpacity()},
                                 {"dry_hair", m_hair[1]->getOpacity()},
                                 {"styled_hair", m_hair[2]->getOpacity()},
                                 {"tips_cut", cut},
                                 {"done_button", doneButton()->isVisible() ? 1 : 0}});
    return fields;
}
