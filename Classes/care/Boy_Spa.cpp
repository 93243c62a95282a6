#include "care/Boy_Spa.h"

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

// The separately picked cucumber slices, held as these tool numbers.
enum PieceTool : int { kFirstSlice = 21, kSecondSlice };

// clang-format off
constexpr Point kSpotsA[Boy_Spa::kSpots] = {
    {186, 813}, {237, 820}, {292, 814}, {345, 818}, {397, 825}, {448, 823}, {316, 763}, {315, 710}, {315, 659},
    {267, 676}, {212, 671}, {242, 626}, {368, 677}, {422, 678}, {399, 632}, {185, 616}, {453, 631}, {221, 571},
    {422, 584}, {255, 524}, {375, 518},
};

// Rub targets of the page 0 brushes, tools 1 to 3.
constexpr Point kSpotsB[Boy_Spa::kSpots] = {
    {159, 667}, {170, 630}, {175, 589}, {213, 574}, {185, 548}, {241, 543}, {212, 517}, {469, 661}, {451, 621},
    {465, 582}, {424, 577}, {448, 543}, {399, 543}, {364, 522}, {325, 510}, {284, 519}, {248, 500}, {292, 479},
    {337, 469}, {374, 487}, {411, 515},
};
// clang-format on

constexpr Point kCentre{320, 568};
constexpr Point kEyeLeft{231, 706};
constexpr Point kEyeRight{399, 707};
constexpr Point kCounters{314, 707};
constexpr Point kHair{304, 885};
constexpr Point kFoamAt{314, 574};
constexpr Rect kFaceRect{209.f, 474.f, 275.f, 400.f};
constexpr Rect kShowerRect{209.f, 393.f, 275.f, 500.f};
constexpr Point kShowerHold{0, 75};
constexpr Point kShowerFx{-45, 135};
constexpr Point kBurstLift{0, 120};

// A brush step ends at 20 covered spots out of the 21 in a set, so one missed spot does not hold
// it up.
constexpr int kSpotThreshold = 20;
constexpr float kBurstDelay = 0.f;
// Both go to advancePage once the eye clock has ended. The lock is 0.4 longer than the delay, so
// it is still on when the strip starts to move.
constexpr float kClockAdvance = 3.1f;
constexpr float kClockLock = 3.5f;

constexpr int kSpotZ = 200;

const EyePieceStyle kCucumberStyle{.holdOffset = {0.f, 75.f}, .placeSound = "Sparkle_4.mp3"};

std::vector<EyePieceRow> cucumberRows() {
    return {
        {.panelImage = "BS_Panel_Cucumber.png",
         .page = 3,
         .panel = {442, 94},
         .tool = kFirstSlice,
         .triesLeft = true,
         .left = {232, 724},
         .triesRight = true,
         .right = {399, 723}},
        {.panelImage = "BS_Panel_Cucumber.png",
         .page = 3,
         .panel = {499, 94},
         .tool = kSecondSlice,
         .triesLeft = true,
         .left = {232, 724},
         .triesRight = true,
         .right = {399, 723}},
    };
}

// clang-format off
constexpr CareValues kValues{
    .level = 7, .steps = Boy_Spa::kTools, .pages = 7, .background = "Spa_Bg.png", .introLock = 1.1f,
    .hints = {.count = 2, .z = 1000}, .toolPanel = "Spa_Panel.png", .probe = {.image = "DOT.png", .z = 100},
    .brush = "DOT.png", .brushScale = 0.5f, .burstZ = 301, .clock = true,
};
// clang-format on

void lower(Sprite* sprite) {
    if (sprite->getOpacity() > 0) sprite->setOpacity(static_cast<std::uint8_t>(sprite->getOpacity() - 1));
}

void raise(Sprite* sprite) {
    if (sprite->getOpacity() < 255) sprite->setOpacity(static_cast<std::uint8_t>(sprite->getOpacity() + 1));
}

}  // namespace

struct Boy_Spa::ToolRow {
    int page{};
    Point icon{};  // in its page
    HeldIcon held = HeldIcon::Hidden;
    Point dab{};  // brush tools: the dab (and the probe) from the stroke point; others: the probe from the touch
    bool shower = false;            // held at the shower's offsets from the pick on
    bool swapsIcon = false;         // the icon hides showing its second image, which the release takes back
    bool spotsB = false;            // a brush covers spot set B (else A)
    const char* rubbing = nullptr;  // a brush's rubbing sound over the face, re-armed after `rearm`
    float rearm = 1.0f;
    void (Boy_Spa::*picked)(const ActivityTouch&) = nullptr;
    void (Boy_Spa::*moved)(const ActivityTouch&) = nullptr;
    void (Boy_Spa::*finished)() = nullptr;  // a brush's end of step
};

std::span<const Boy_Spa::ToolRow> Boy_Spa::toolRows() {
    // Index 0 is unused so that tool n is row n.
    // clang-format off
    static constexpr ToolRow kRows[kTools + 1] = {
        {.page = 0},
        {.page = 0, .icon = {126, 95}, .dab = {-50, 85}, .spotsB = true,                        // 1 trimmer: dirt 1 off
         .picked = &Boy_Spa::pickTrimmer, .moved = &Boy_Spa::useBrush, .finished = &Boy_Spa::finishTrimmer},
        {.page = 0, .icon = {330, 95}, .dab = {-50, 70}, .spotsB = true, .rubbing = "soap rub.mp3",  // 2 foam brush: foam on
         .moved = &Boy_Spa::useBrush, .finished = &Boy_Spa::finishFoamBrush},
        {.page = 0, .icon = {517, 95}, .dab = {-75, 80}, .spotsB = true, .rubbing = "laser.mp3",     // 3 laser: foam, dirt 2, 3 off
         .rearm = 0.7f, .moved = &Boy_Spa::useBrush, .finished = &Boy_Spa::finishLaser},
        {.page = 1, .icon = {153, 99}, .dab = {-60, 100}, .rubbing = "soap rub.mp3",               // 4 mask brush: mask 1 on
         .moved = &Boy_Spa::useBrush, .finished = &Boy_Spa::finishMaskBrush},
        {.page = 1, .icon = {466, 89}, .dab = {-130, 140}, .shower = true,                         // 5 shower: mask 1, dirt 4 off
         .picked = &Boy_Spa::pickShower, .moved = &Boy_Spa::useShower},
        {.page = 2, .icon = {158, 105}, .held = HeldIcon::Pressed, .dab = {-30, 100},              // 6 mask brush: mask 2 on
         .rubbing = "soap rub.mp3", .moved = &Boy_Spa::useBrush, .finished = &Boy_Spa::finishMaskBrush},
        {.page = 2, .icon = {466, 89}, .dab = {-130, 140}, .shower = true,                         // 7 shower: mask 2, dirt 5 off
         .picked = &Boy_Spa::pickShower, .moved = &Boy_Spa::useShower},
        {.page = 3, .icon = {165, 84}, .dab = {0, 50},                                             // 8 hair tool
         .picked = &Boy_Spa::pickHairTool, .moved = &Boy_Spa::useHairTool},
        {.page = 3, .icon = {463, 88}, .held = HeldIcon::Stays},                                   // 9 cucumber slices (pieces)
        {.page = 4, .icon = {108, 132}, .dab = {0, 100},                                           // 10 eye treatment
         .picked = &Boy_Spa::pickEyeTreatment, .moved = &Boy_Spa::useEyeTreatment},
        {.page = 4, .icon = {318, 135}, .moved = &Boy_Spa::useDryer},                              // 11 dryer over counter 1
        {.page = 4, .icon = {539, 111}, .swapsIcon = true,                                         // 12 last tool over counter 2, dirt 6
         .picked = &Boy_Spa::pickLastTool, .moved = &Boy_Spa::useLastTool},
    };
    // clang-format on
    return kRows;
}

const Boy_Spa::ToolRow& Boy_Spa::row(int tool) {
    return toolRows()[static_cast<std::size_t>(tool >= 1 && tool <= kTools ? tool : 0)];
}

Boy_Spa::Boy_Spa() : CareActivity(kValues), m_pieces(cucumberRows(), kCucumberStyle) {}

std::unique_ptr<Scene> Boy_Spa::createScene() {
    return makeGameScene<Boy_Spa>();
}

Rect Boy_Spa::showerRect() {
    return designRect(kShowerRect);
}

void Boy_Spa::createContent() {
    auto add = [this](const std::string& file, const Point& p) { return addToGame(file, p); };
    m_character = add("BS_Char.png", kCentre);
    m_eyeLeft = add("BS_Eye_Dart_Left.png", kEyeLeft);
    m_eyeRight = add("BS_Eye_Dart_Right.png", kEyeRight);
    m_counter1 = add("BS_Trim_image.png", kCounters);
    m_counter1->setVisible(false);
    for (int n = 1; n <= kDirt; ++n)
        m_dirt[static_cast<std::size_t>(n - 1)] =
            add(numbered("BS_Dart_%d.png", n), n <= 3 ? Point{314, 567} : kCentre);
    m_counter2 = add("BS_Trim_image.png", kCounters);
    m_counter2->setVisible(false);
    m_mask = add("BS_Mask_1.png", kCentre);
    m_mask->setOpacity(0);
    m_foam = add("BS_Form_Mask.png", kFoamAt);
    m_foam->setOpacity(0);
    m_messyHair = add("BS_Char_Hair_2.png", kHair);
    m_styledHair = add("BS_Char_Hair_1.png", kHair);
    m_styledHair->setOpacity(0);
    createSpots();
    m_showerFx = addEmitter("ShowerP.plist", 99.f);
    m_moveFx = addEmitter("MoveParticle.plist", 99.f);
    m_steamerFx = addEmitter("steamer.plist", 99.f);
    m_placeFx = addEmitter("ToolCompleteParticle.plist", 101.f);
}

std::vector<Node*> Boy_Spa::captureList() const {
    return {m_character, m_eyeLeft, m_eyeRight, m_messyHair, m_dirt[5],
            m_dirt[4],   m_dirt[3], m_dirt[2],  m_dirt[1],   m_dirt[0]};
}

// The spots stay invisible and serve as targets for the probe alone. Their opacity is a flag: 255
// means not yet rubbed and 254 means counted.
void Boy_Spa::createSpots() {
    for (int i = 0; i < kSpots; ++i) {
        for (bool setB : {false, true}) {
            auto spotSprite = Sprite::create("BS_Use_Tool_9.png");
            spotSprite->setPosition(designPoint(setB ? kSpotsB[i] : kSpotsA[i]));
            spotSprite->setScale(setB ? 0.4f : 0.5f);
            spotSprite->setVisible(false);
            auto& set = setB ? m_spotsB : m_spotsA;
            set[static_cast<std::size_t>(i)] = gameLayer()->addChild(std::move(spotSprite), kSpotZ);
        }
    }
}

void Boy_Spa::createTools() {
    for (int tool = 1; tool <= kTools; ++tool) {
        const ToolRow& r = row(tool);
        Sprite* icon = addPanelIcon(tool, r.page, numbered("BS_Panel_Tool_%d.png", tool), designPoint(r.icon), r.held);
        icon->setOpacity(150);
        addInHandTool(tool, numbered("BS_Use_Tool_%d.png", tool));
        ToolActions actions;
        // Every pick starts a stroke; every move brings the tool to the touch before it works.
        actions.picked = [this, picked = r.picked](const ActivityTouch& t) {
            startStroke(t.game);
            if (picked) (this->*picked)(t);
        };
        if (r.moved)
            actions.moved = [this, tool, moved = r.moved](const ActivityTouch& t) {
                inHandTool(tool)->setPosition(t.game);
                (this->*moved)(t);
            };
        bindTool(tool, std::move(actions));
    }
    setIconState(1, 255);
    Sprite* secondSlice = addHeldSprite("BS_Use_Tool_9.png");
    m_pieces.create(pages(), {inHandTool(9), secondSlice}, m_placeFx);
}

Vec2 Boy_Spa::toolOffset(int tool) const {
    return row(tool).shower ? kShowerHold : Vec2();
}

Vec2 Boy_Spa::probeOffset(int tool) const {
    return row(tool).shower ? row(tool).dab : Vec2();
}

void Boy_Spa::setCaptureFoam(bool withFoam) {
    m_foamCapture = withFoam ? 1 : 0;
    std::vector<Node*> list = captureList();
    if (withFoam) list.push_back(m_foam);
    setCaptureList(std::move(list));
}

// Makes a set countable again. It is needed between tools because tools 1 to 3 share set B, and
// tools 4 and 6 share set A.
void Boy_Spa::resetSpots(bool setB) {
    for (Sprite* s : setB ? m_spotsB : m_spotsA) s->setOpacity(255);
}

// --- pages --------------------------------------------------------------------------------------------------

void Boy_Spa::layer_opacity() {
    // Everything is dimmed and the cucumber slots emptied first, so that each case below has to
    // light just what its page opens with.
    for (int tool = 1; tool <= kTools; ++tool) setIconState(tool, 150);
    m_pieces.dimAll(150);
    m_pieces.clearSlots();
    switch (pageIndex()) {
        case 0:
            resetProgress();
            // Has to come before dirt 1 is made transparent, or the canvas would be drawn without
            // the dirt the trimmer is to remove.
            resetTexture();
            // Dirt 1 stays in the capture: erasing the canvas shows the face without it.
            m_dirt[0]->setOpacity(0);
            resetSpots(false);
            setIconState(1, 255);
            break;
        case 1:
        case 2:
            resetProgress();
            resetTexture();
            // The mask goes to full opacity at once but lies hidden under the canvas; the brush
            // shows it by erasing. The shower then wears it down from this 255.
            m_mask->setOpacity(255);
            m_mask->setTexture(pageIndex() == 1 ? "BS_Mask_1.png" : "BS_Mask_2.png");
            resetSpots(false);
            setIconState(pageIndex() == 1 ? 4 : 6, 255);
            break;
        case 3:
            // Pages 3 and 4 have no brush steps, so the canvas is removed and the live sprites can
            // be seen fading.
            clearRevealCanvas();
            m_mask->setOpacity(0);
            m_foam->setOpacity(0);
            m_pieces.offer(0, kCucumbers - 1, 150);
            setIconState(8, 255);
            setIconState(9, 254);
            break;
        case 4:
            clearRevealCanvas();
            m_mask->setOpacity(0);
            m_foam->setOpacity(0);
            setIconState(10, 255);
            break;
        default:
            break;
    }
}

// --- picking up ---------------------------------------------------------------------------------------------

bool Boy_Spa::pickPiece(const ActivityTouch& touch) {
    // A negative piece means the touch hit no slice. Returning false then reports that nothing was
    // taken here.
    const int piece = m_pieces.pick(touch.world, touch.game);
    if (piece < 0) return false;
    selectTool(m_pieces.row(piece).tool);
    return true;
}

void Boy_Spa::pickTrimmer(const ActivityTouch& /*touch*/) {
    startToolSound("Trimmer.mp3", true);
}

void Boy_Spa::pickShower(const ActivityTouch& touch) {
    startToolSound("Shower.mp3", true);
    m_showerFx->setPosition(touch.game + designPoint(kShowerFx));
}

void Boy_Spa::pickHairTool(const ActivityTouch& /*touch*/) {
    const Vec2 s = designScale();
    const Vec2 hair = m_messyHair->getPosition();
    hint(0)->Blink_Hint(0.f, hair.x / s.x, hair.y / s.y + 25.f, 0.f);
}

void Boy_Spa::pickEyeTreatment(const ActivityTouch& /*touch*/) {
    const Vec2 s = designScale();
    hint(0)->Blink_Hint(0.f, m_eyeLeft->getPositionX() / s.x, m_eyeLeft->getPositionY() / s.y - 12.f, 0.f);
    hint(1)->Blink_Hint(0.f, m_eyeRight->getPositionX() / s.x, m_eyeRight->getPositionY() / s.y - 12.f, 0.f);
}

void Boy_Spa::pickLastTool(const ActivityTouch& /*touch*/) {
    // The last tool's icon takes its second image as it hides.
    panelIcon(12)->setTexture("BS_Panel_Tool_12_1.png");
}

// --- working ------------------------------------------------------------------------------------------------

void Boy_Spa::markDone(int tool) {
    markStepDone(tool);
    Check_View();
}

void Boy_Spa::cheer() {
    burstLayer()->Appri_Sound();
}

void Boy_Spa::useBrush(const ActivityTouch& touch) {
    const ToolRow& r = row(selectedTool());
    // The rubbing sound plays only while the tool is over the face; the trimmer's loop runs from the pick.
    if (r.rubbing && strokeWouldDraw(touch.game) && probeMeets(designRect(kFaceRect)))
        startRubbingSound(r.rubbing, r.rearm, ToolSound::All, false);
    strokeTo(touch.game, designPoint(r.dab));
    for (Sprite* s : r.spotsB ? m_spotsB : m_spotsA) {
        if (s->getOpacity() == 255 && probeMeets(s)) {
            s->setOpacity(254);
            addProgress();
        }
    }
    if (progressCounter() < kSpotThreshold) return;
    (this->*r.finished)();
}

void Boy_Spa::finishTrimmer() {
    markDone(1);
    stopLoopingEffect();
    m_dirt[0]->setPosition(kParkPosition);
    lightNext(1, 2);
    resetTexture();
    m_foam->setOpacity(255);
    resetSpots(true);
    finishBrushOnPage0(1);
}

void Boy_Spa::finishFoamBrush() {
    markDone(2);
    m_dirt[1]->setPosition(kParkPosition);
    m_dirt[2]->setPosition(kParkPosition);
    setCaptureFoam(true);
    resetTexture();
    m_foam->setOpacity(0);
    lightNext(2, 3);
    resetSpots(true);
    finishBrushOnPage0(2);
}

void Boy_Spa::finishLaser() {
    markDone(3);
    clearRevealCanvas();
    lightNext(3, 4);
    advancePage();
    finishBrushOnPage0(3);
}

void Boy_Spa::finishBrushOnPage0(int tool) {
    maybeCheer();
    parkTool(tool);
    burstLayer()->parti_main(m_character->getPosition() + designPoint(kBurstLift), kBurstDelay);
    panelIcon(tool)->setVisible(true);
    selectTool(0);
    resetProgress();
    endStroke();
}

void Boy_Spa::finishMaskBrush() {
    const int tool = selectedTool();
    markDone(tool);
    clearRevealCanvas();
    parkTool(tool);
    burstLayer()->parti_main(m_character->getPosition(), kBurstDelay);
    lightNext(tool, tool + 1);
    restoreIcon(tool);
    maybeCheer();
    selectTool(0);
    resetProgress();
    endStroke();
}

void Boy_Spa::useShower(const ActivityTouch& touch) {
    const int tool = selectedTool();
    Sprite* dirtLayer = m_dirt[tool == 5 ? 3 : 4];
    inHandTool(tool)->setPosition(touch.game + designPoint(kShowerHold));
    tipProbe()->setPosition(touch.game + designPoint(row(tool).dab));
    m_showerFx->setPosition(touch.game + designPoint(kShowerFx));
    if (!probeMeets(showerRect())) return;
    // One unit per move event inside the rectangle; the move that brings the mask to 0 finishes the step.
    if (m_mask->getOpacity() > 0) {
        lower(m_mask);
        lower(dirtLayer);
    }
    if (m_mask->getOpacity() > 0) return;
    markDone(tool);
    lightNext(tool, tool + 1);
    dirtLayer->setOpacity(0);
    advancePage();
    stopLoopingEffect();
    m_mask->setOpacity(0);
    parkTool(tool);
    m_showerFx->setPosition(scatterPosition());
    panelIcon(tool)->setVisible(true);
    burstLayer()->parti_main(m_character->getPosition() + designPoint(kBurstLift), kBurstDelay);
    selectTool(0);
    maybeCheer();
}

void Boy_Spa::useHairTool(const ActivityTouch& touch) {
    tipProbe()->setPosition(touch.game + designPoint(row(8).dab));
    if (!probeMeets(m_messyHair)) return;
    startRubbingSound("tool_fresh.mp3", 0.85f, ToolSound::Looping, true);
    hint(0)->hide_hint();
    if (m_messyHair->getOpacity() > 0) {
        lower(m_messyHair);
        raise(m_styledHair);
        return;
    }
    m_messyHair->setOpacity(0);
    m_styledHair->setOpacity(255);
    m_messyHair->setPosition(scatterPosition());
    maybeCheer();
    setIconState(8, 150);
    setIconState(9, 254);
    m_pieces.offer(0, kCucumbers - 1);
    hint(0)->parti_main(m_styledHair->getPosition(), kBurstDelay);
    markStepDone(8);
    panelIcon(8)->setVisible(true);
    tipProbe()->setPosition(scatterPosition());
    inHandTool(8)->setPosition(scatterPosition());
    Check_View();
    selectTool(0);
}

bool Boy_Spa::fadeEyeDirt(Sprite* eye, GameHelper* hint) {
    if (!toolSoundPlaying() && probeMeets(designRect(kFaceRect)))
        startRubbingSound("Spa_Mask_Map.mp3", 1.0f, ToolSound::Looping, true);
    hint->hide_hint();
    if (eye->getOpacity() > 0) {
        lower(eye);
        return false;
    }
    eye->setOpacity(0);
    eye->setVisible(false);
    burstLayer()->parti_main(eye->getPosition(), kBurstDelay);
    eye->setPosition(scatterPosition());
    return !m_eyeLeft->isVisible() && !m_eyeRight->isVisible();
}

void Boy_Spa::useEyeTreatment(const ActivityTouch& touch) {
    tipProbe()->setPosition(touch.game + designPoint(row(10).dab));
    bool bothGone = false;
    // One side at a time: while the probe meets the left eye the right one waits.
    if (probeMeets(m_eyeLeft))
        bothGone = fadeEyeDirt(m_eyeLeft, hint(0));
    else if (probeMeets(m_eyeRight))
        bothGone = fadeEyeDirt(m_eyeRight, hint(1));
    if (!bothGone) return;
    maybeCheer();
    lightNext(10, 11);
    markStepDone(10);
    panelIcon(10)->setVisible(true);
    tipProbe()->setPosition(scatterPosition());
    inHandTool(10)->setPosition(scatterPosition());
    Check_View();
    selectTool(0);
}

void Boy_Spa::useDryer(const ActivityTouch& touch) {
    tipProbe()->setPosition(touch.game);
    m_steamerFx->setPosition(touch.game);
    if (!probeMeets(m_counter1)) return;
    startRubbingSound("Dryer.mp3", 6.0f, ToolSound::Looping, true);
    if (m_counter1->getOpacity() > 0) {
        lower(m_counter1);
        return;
    }
    maybeCheer();
    lightNext(11, 12);
    stopLoopingEffect();
    markDone(11);
    burstLayer()->parti_main(designPoint(kCounters), kBurstDelay);
    m_counter1->setOpacity(0);
    selectTool(0);
    parkTool(11);
    m_steamerFx->setPosition(kParkPosition);
    m_counter1->setPosition(kParkPosition);
    panelIcon(11)->setVisible(true);
}

void Boy_Spa::useLastTool(const ActivityTouch& touch) {
    tipProbe()->setPosition(touch.game);
    m_moveFx->setPosition(touch.game);
    if (!probeMeets(m_counter2)) return;
    if (!toolSoundPlaying() && probeMeets(designRect(kFaceRect)))
        startRubbingSound("Spa_Mask_Map.mp3", 1.0f, ToolSound::Looping, true);
    if (m_counter2->getOpacity() > 0) {
        lower(m_counter2);
        lower(m_dirt[5]);
        return;
    }
    setIconState(12, 150);
    maybeCheer();
    markDone(12);
    burstLayer()->parti_main(m_dirt[5]->getPosition(), kBurstDelay);
    m_dirt[5]->setOpacity(0);
    m_counter2->setOpacity(0);
    selectTool(0);
    parkTool(12);
    m_moveFx->setPosition(kParkPosition);
    m_dirt[5]->setPosition(kParkPosition);
    m_counter2->setPosition(kParkPosition);
    Sprite* icon = panelIcon(12);
    icon->setVisible(true);
    icon->setTexture("BS_Panel_Tool_12.png");
}

void Boy_Spa::onPieceMoved(const ActivityTouch& touch) {
    const int piece = m_pieces.pieceOfTool(selectedTool());
    if (piece < 0) return;
    if (m_pieces.move(piece, touch.game)) selectTool(0);
    if (m_pieces.bothTaken()) Create_Clock();
}

// Runs after the eye clock: it returns the slices, frees both slots, so bothTaken no longer holds
// from this round, and counts step 9. Check_View runs at once and again after the delay at which
// the strip moves on.
void Boy_Spa::onClockFollowUp() {
    for (int k = 0; k < kCucumbers; ++k) m_pieces.returnAfterClock(k);
    m_pieces.clearSlots();
    scheduleOnce([this](float dt) { Check_View(dt); }, kClockAdvance, "Check_View");
    // The strip slides on by itself after the clock, with its own timing and lock.
    advancePage(kClockAdvance, kClockLock);
    markStepDone(9);
    Check_View();
}

// --- releasing ----------------------------------------------------------------------------------------------

void Boy_Spa::onToolReleased(const ActivityTouch& /*touch*/) {
    const int tool = selectedTool();
    const int piece = m_pieces.pieceOfTool(tool);
    if (piece >= 0) {
        m_pieces.flyHome(piece);
        lockTouches(0.36f);
        selectTool(0);
        return;
    }
    hint(0)->hide_hint();
    hint(1)->hide_hint();
    parkTool(tool);
    SoundPlayer::getInstance()->stopAllEffects();
    m_moveFx->setPosition(kParkPosition);
    m_steamerFx->setPosition(kParkPosition);
    stopLoopingEffect();
    m_showerFx->setPosition(scatterPosition());
    restoreIcon(tool);
    if (row(tool).swapsIcon) panelIcon(tool)->setTexture(numbered("BS_Panel_Tool_%d.png", tool));
    selectTool(0);
    endStroke();
}

// --- progress -----------------------------------------------------------------------------------------------

std::vector<std::pair<std::string, int>> Boy_Spa::progressFields() const {
    auto fields = CareActivity::progressFields();
    // Counts the spots marked 254 by useBrush.
    auto covered = [](const std::array<Sprite*, kSpots>& set) {
        int n = 0;
        for (const Sprite* s : set) n += s->getOpacity() == 254 ? 1 : 0;
        return n;
    };
    // Gives -1 for a hidden eye, to tell a removed one from one that has just faded to 0.
    auto shownOpacity = [](const Sprite* s) { return s->isVisible() ? static_cast<int>(s->getOpacity()) : -1; };
    int steps = 0;
    // Packs the step flags with tool 1 in the lowest bit, which is why the loop runs downwards:
    // tools 1 and 3 done give 1 + 4 = 5.
    for (int i = kTools; i >= 1; --i) steps = steps * 2 + (stepDone(i) ? 1 : 0);
    fields.insert(fields.end(), {{"step_bits", steps},
                                 {"spots_a_covered", covered(m_spotsA)},
                                 {"spots_b_covered", covered(m_spotsB)},
                                 {"foam", m_foam->getOpacity()},
                                 {"foam_captured", m_foamCapture},
                                 {"mask_opacity", m_mask->getOpacity()},
                                 {"dirt_4", m_dirt[3]->getOpacity()},
                                 {"dirt_5", m_dirt[4]->getOpacity()},
                                 {"dirt_6", m_dirt[5]->getOpacity()},
                                 {"messy_hair", m_messyHair->getOpacity()},
                                 {"styled_hair", m_styledHair->getOpacity()},
                                 {"eye_left", shownOpacity(m_eyeLeft)},
                                 {"eye_right", shownOpacity(m_eyeRight)},
                                 {"counter_1", m_counter1->getOpacity()},
                                 {"counter_2", m_counter2->getOpacity()},
                                 {"slot_left", m_pieces.slotTaken(true) ? 1 : 0},
                                 {"slot_right", m_pieces.slotTaken(false) ? 1 : 0},
                                 {"clock", clockShowing() ? 1 : 0},
                                 {"done_button", doneButton()->isVisible() ? 1 : 0}});
    return fields;
}
