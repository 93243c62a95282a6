/*
 * Plays a face-care scene whose steps are spread over pages 0 to 4 of a tool strip. init builds
 * the sprites, canvas, panel and effects, then layer_opacity sets up the current page. The touch
 * handlers drive the held tool, and its row in kToolTable decides which use method a move goes to.
 * Progress is kept in the sprites themselves, as fading opacities and as spots marked 254, beside
 * the step flags and the progress counter. A finished step marks itself done, puts its tool away
 * and clears the selection; the last step of a page also advances the strip.
 */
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

// How the moves of a held tool are handled; onToolMoved switches on it. Brush steps count rubbed
// spots, while the shower, hair, eye, dryer and last tools wear an opacity down by one per move.
// Cucumber has no work of its own there, because the slices are held under tool numbers 21 and 22.
enum class Work { Brush, Shower, Hair, Cucumber, Eyes, Dryer, Last };

// One tool of the strip. The page is zero-based, like pageIndex(), and the points are in design
// units that go through designPoint before use.
struct BoyTool {
    int page;
    Point icon;  // in its page
    Work work;
    Point dab;  // brush tools: the dab (and the probe) from the stroke point; others: the probe from the touch
    HeldIcon held;
};

// clang-format off
// Index 0 is unused so that tool n is row n.
constexpr BoyTool kToolTable[Boy_Spa::kTools + 1] = {
    {0, {0, 0},     Work::Brush,    {0, 0},      HeldIcon::Hidden},
    {0, {126, 95},  Work::Brush,    {-50, 85},   HeldIcon::Hidden},  // 1 trimmer: dirt 1 off
    {0, {330, 95},  Work::Brush,    {-50, 70},   HeldIcon::Hidden},  // 2 foam brush: foam on
    {0, {517, 95},  Work::Brush,    {-75, 80},   HeldIcon::Hidden},  // 3 laser: foam, dirt 2 and 3 off
    {1, {153, 99},  Work::Brush,    {-60, 100},  HeldIcon::Hidden},  // 4 mask brush: mask 1 on
    {1, {466, 89},  Work::Shower,   {-130, 140}, HeldIcon::Hidden},  // 5 shower: mask 1 and dirt 4 off
    {2, {158, 105}, Work::Brush,    {-30, 100},  HeldIcon::Pressed},  // 6 mask brush: mask 2 on
    {2, {466, 89},  Work::Shower,   {-130, 140}, HeldIcon::Hidden},  // 7 shower: mask 2 and dirt 5 off
    {3, {165, 84},  Work::Hair,     {0, 50},     HeldIcon::Hidden},  // 8 hair tool
    {3, {463, 88},  Work::Cucumber, {0, 0},      HeldIcon::Stays},  // 9 cucumber slices (picked as pieces)
    {4, {108, 132}, Work::Eyes,     {0, 100},    HeldIcon::Hidden},  // 10 eye treatment
    {4, {318, 135}, Work::Dryer,    {0, 0},      HeldIcon::Hidden},  // 11 dryer over hidden counter 1
    {4, {539, 111}, Work::Last,     {0, 0},      HeldIcon::Hidden},  // 12 last tool over hidden counter 2 and dirt 6
};

// Rub targets of the mask brushes, tools 4 and 6. A row left out would silently become {0, 0}, a
// spot away from the face.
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

constexpr int kHintZ = 1000;
constexpr int kBurstZ = 301;
constexpr int kPanelZ = 10;
constexpr int kSpotZ = 200;
constexpr int kProbeZ = 100;
// The held tools sit between the emitters: the shower, move and steamer effects use 99 and the
// placing effect 101.
constexpr float kToolGlobalZ = 100.f;

const EyePieceStyle kCucumberStyle{{0.f, 75.f}, "Sparkle_4.mp3"};

// Both slices carry the same pair of eye points, so either one fits either eye. Their tool numbers
// start at 21 to stay clear of the strip's own tools, and onToolMoved tells them apart by that.
std::vector<EyePieceRow> cucumberRows() {
    return {
        {"BS_Panel_Cucumber.png", 3, {442, 94}, 21, true, {232, 724}, true, {399, 723}},
        {"BS_Panel_Cucumber.png", 3, {499, 94}, 22, true, {232, 724}, true, {399, 723}},
    };
}

bool isShower(int tool) {
    return tool == 5 || tool == 7;
}

// The check for 0 matters because the opacity is stored in eight bits: one step below 0 would wrap
// to 255 and start the fade again. raise guards the other end in the same way.
void lower(Sprite* sprite) {
    if (sprite->getOpacity() > 0) sprite->setOpacity(static_cast<std::uint8_t>(sprite->getOpacity() - 1));
}

void raise(Sprite* sprite) {
    if (sprite->getOpacity() < 255) sprite->setOpacity(static_cast<std::uint8_t>(sprite->getOpacity() + 1));
}

}  // namespace

Boy_Spa::Boy_Spa() : CareActivity(7, kTools), m_pieces(cucumberRows(), kCucumberStyle) {}

std::unique_ptr<Scene> Boy_Spa::createScene() {
    return makeGameScene<Boy_Spa>();
}

Rect Boy_Spa::showerRect() {
    return designRect(kShowerRect);
}

// The order of the calls matters. The face has to exist before the reveal canvas takes its sprite
// pointers, the effects before the panel hands m_placeFx to the cucumber pieces, and layer_opacity
// comes last because it touches icons, pieces, spots and canvas.
bool Boy_Spa::init() {
    createListeners();
    createBackground("Spa_Bg.png");
    createGameLayer();
    m_hint1 = createHelper(gameLayer(), kHintZ);
    // A second helper is needed for the eye treatment, which blinks a hint on both eyes at once.
    m_hint2 = createHelper(gameLayer(), kHintZ);
    createFace();
    createSpots();
    createTipProbe("DOT.png", 0.3f, kProbeZ);
    // The foam and the mask are left out of the capture: they lie uncaptured on the face, for the
    // brush to uncover. setCaptureFoam repeats this list, so a change here belongs there too.
    createRevealCanvas({m_character, m_eyeLeft, m_eyeRight, m_messyHair, m_dirt[5], m_dirt[4], m_dirt[3], m_dirt[2],
                        m_dirt[1], m_dirt[0]});
    createBrush("DOT.png", 0.5f * meanDesignScale());
    createToolStrip(7);
    createEffects();
    createPanel();
    createCompletionEmitter();
    createSettingsPanel();
    createDoneButton();
    createBurstLayer(kBurstZ);
    createClockGroup();
    startIntroLock(1.1f);
    addBottomStrip();
    layer_opacity();
    return true;
}

void Boy_Spa::createFace() {
    auto add = [this](const std::string& file, const Point& p) {
        auto sprite = Sprite::create(file);
        sprite->setPosition(designPoint(p));
        return gameLayer()->addChild(std::move(sprite));
    };
    m_character = add("BS_Char.png", kCentre);
    m_eyeLeft = add("BS_Eye_Dart_Left.png", kEyeLeft);
    m_eyeRight = add("BS_Eye_Dart_Right.png", kEyeRight);
    // An invisible sprite used as a counter: its opacity falls from 255 as the dryer works over
    // it, and its area is what the probe has to meet. m_counter2 does the same for the last tool.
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

void Boy_Spa::createEffects() {
    auto panel = Sprite::create("Spa_Panel.png");
    panel->setAnchorPoint(Vec2(0.5f, 0.8f));
    panel->setPosition(designPoint({320, 127}));
    gameLayer()->addChild(std::move(panel), kPanelZ);

    // Emitters are made once and kept out of the way; a tool shows its effect by moving the
    // emitter to the touch and hides it by moving it off again.
    auto emitter = [this](const char* file, float globalZ) {
        auto fx = ParticleSystem::create(file);
        fx->setPosition(scatterPosition());
        fx->setGlobalZOrder(globalZ);
        return gameLayer()->addChild(std::move(fx));
    };
    m_showerFx = emitter("ShowerP.plist", 99.f);
    m_moveFx = emitter("MoveParticle.plist", 99.f);
    m_steamerFx = emitter("steamer.plist", 99.f);
    m_placeFx = emitter("ToolCompleteParticle.plist", 101.f);
}

void Boy_Spa::createPanel() {
    for (int tool = 1; tool <= kTools; ++tool) {
        const BoyTool& row = kToolTable[tool];
        Sprite* icon =
            addPanelIcon(tool, row.page, numbered("BS_Panel_Tool_%d.png", tool), designPoint(row.icon), row.held);
        // Icons start dim at 150; the first tool is lit after the loop.
        icon->setOpacity(150);
        addInHandTool(tool, numbered("BS_Use_Tool_%d.png", tool));
    }
    setIconState(1, 255);
    // The loop makes one in-hand sprite per tool, but two slices can lie on the face together, so
    // the second gets its own copy of the tool 9 image.
    auto second = Sprite::create("BS_Use_Tool_9.png");
    second->setPosition(kParkPosition);
    second->setGlobalZOrder(kToolGlobalZ);
    Sprite* secondSlice = gameLayer()->addChild(std::move(second));
    std::vector<Layer*> pages;
    // Collects pages until page(k) yields null, so the count need not be known here.
    for (int k = 0; page(k); ++k) pages.push_back(page(k));
    m_pieces.create(pages, {inHandTool(9), secondSlice}, m_placeFx);
}

// Holds the shower 75 design units above the touch; other tools sit right on it. useShower applies
// the same offset on moves, so the two have to agree.
Vec2 Boy_Spa::toolOffset(int tool) const {
    return isShower(tool) ? Vec2(kShowerHold.x, kShowerHold.y) : Vec2();
}

Vec2 Boy_Spa::probeOffset(int tool) const {
    return isShower(tool) ? Vec2(kToolTable[tool].dab.x, kToolTable[tool].dab.y) : Vec2();
}

// Replaces the whole capture list. It has no effect on a canvas already drawn, so
// finishBrushOnPage0 calls resetTexture right after it.
void Boy_Spa::setCaptureFoam(bool withFoam) {
    m_foamCapture = withFoam ? 1 : 0;
    std::vector<Node*> list{m_character, m_eyeLeft, m_eyeRight, m_messyHair, m_dirt[5],
                            m_dirt[4],   m_dirt[3], m_dirt[2],  m_dirt[1],   m_dirt[0]};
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

void Boy_Spa::onToolPicked(int tool, const ActivityTouch& touch) {
    startStroke(touch.game);
    // Tool 12 takes its second image as it hides.
    if (tool == 12) panelIcon(12)->setTexture("BS_Panel_Tool_12_1.png");
    if (tool == 1) startToolSound("Trimmer.mp3", true);
    if (isShower(tool)) {
        startToolSound("Shower.mp3", true);
        m_showerFx->setPosition(touch.game + designPoint(kShowerFx));
    }
    const Vec2 s = designScale();
    if (tool == 8) {
        // Positions are divided by the design scale because the hint takes design units; the
        // offsets of 25 here and 12 below the eyes are therefore in design units as well.
        const Vec2 hair = m_messyHair->getPosition();
        m_hint1->Blink_Hint(0.f, hair.x / s.x, hair.y / s.y + 25.f, 0.f);
    }
    if (tool == 10) {
        m_hint1->Blink_Hint(0.f, m_eyeLeft->getPositionX() / s.x, m_eyeLeft->getPositionY() / s.y - 12.f, 0.f);
        m_hint2->Blink_Hint(0.f, m_eyeRight->getPositionX() / s.x, m_eyeRight->getPositionY() / s.y - 12.f, 0.f);
    }
}

// --- working ------------------------------------------------------------------------------------------------

void Boy_Spa::onToolMoved(const ActivityTouch& touch) {
    const int tool = selectedTool();
    // This has to come before the range check below, which would drop the slices, as 21 and 22 lie
    // beyond the tool table.
    if (tool >= 21) {
        moveCucumber(touch);
        return;
    }
    // A step that finishes in mid-touch sets the selection to 0, so the remaining moves of that
    // touch end here. The check also keeps the table index in range.
    if (tool < 1 || tool > kTools) return;
    inHandTool(tool)->setPosition(touch.game);
    switch (kToolTable[tool].work) {
        case Work::Brush:
            useBrush(touch);
            break;
        case Work::Shower:
            useShower(touch);
            break;
        case Work::Hair:
            useHairTool(touch);
            break;
        case Work::Eyes:
            useEyeTreatment(touch);
            break;
        case Work::Dryer:
            useDryer(touch);
            break;
        case Work::Last:
            useLastTool(touch);
            break;
        case Work::Cucumber:
            break;
    }
}

void Boy_Spa::markDone(int tool) {
    markStepDone(tool);
    Check_View();
}

void Boy_Spa::cheer() {
    burstLayer()->Appri_Sound();
}

// Rubs the canvas along the touch and counts the spots the probe meets. Erasing is what the player
// sees; the spots decide when the step is finished.
void Boy_Spa::useBrush(const ActivityTouch& touch) {
    const int tool = selectedTool();
    // The rubbing sound plays only while the tool is over the face; the trimmer's loop runs from the pick.
    if (strokeWouldDraw(touch.game) && probeMeets(designRect(kFaceRect))) {
        if (tool == 3)
            startRubbingSound("laser.mp3", 0.7f, true, false);
        else if (tool != 1)
            startRubbingSound("soap rub.mp3", 1.0f, true, false);
    }
    // Comes before the spot test, because the stroke also brings the probe to the new dab.
    strokeTo(touch.game, designPoint(kToolTable[tool].dab));
    for (Sprite* s : tool <= 3 ? m_spotsB : m_spotsA) {
        // Testing for 255 and then writing 254 makes a spot count once, however often the tool
        // passes over it.
        if (s->getOpacity() == 255 && probeMeets(s)) {
            s->setOpacity(254);
            addProgress();
        }
    }
    // Compared as a threshold, not for equality, since one move can cover several spots: 19 plus
    // two new ones gives 21.
    if (progressCounter() < kSpotThreshold) return;
    if (tool <= 3)
        finishBrushOnPage0(tool);
    else
        finishMaskBrush(tool);
}

// Ends a page 0 brush and prepares the canvas for the next. After tool 1 the face is captured anew
// and the foam laid beneath at 255, for tool 2 to uncover. After tool 2, dirt 2 and 3 are moved
// away and the foam is captured while still opaque, then hidden, so that tool 3 erases foam and
// finds the face without that dirt. Hiding the foam before resetTexture would leave nothing to
// erase. Tool 3 ends the page.
void Boy_Spa::finishBrushOnPage0(int tool) {
    markDone(tool);
    switch (tool) {
        case 1:
            stopLoopingEffect();
            m_dirt[0]->setPosition(kParkPosition);
            lightNext(1, 2);
            resetTexture();
            m_foam->setOpacity(255);
            resetSpots(true);
            break;
        case 2:
            m_dirt[1]->setPosition(kParkPosition);
            m_dirt[2]->setPosition(kParkPosition);
            setCaptureFoam(true);
            resetTexture();
            m_foam->setOpacity(0);
            lightNext(2, 3);
            resetSpots(true);
            break;
        default:
            clearRevealCanvas();
            lightNext(3, 4);
            advancePage();
            break;
    }
    maybeCheer();
    parkTool(tool);
    burstLayer()->parti_main(m_character->getPosition() + designPoint(kBurstLift), kBurstDelay);
    panelIcon(tool)->setVisible(true);
    selectTool(0);
    // The next brush has to count its spots from 0.
    resetProgress();
    endStroke();
}

// Ends tool 4 or 6. Removing the canvas shows the whole mask, including places the brush missed,
// and the shower of the same page is lit next.
void Boy_Spa::finishMaskBrush(int tool) {
    markDone(tool);
    clearRevealCanvas();
    parkTool(tool);
    burstLayer()->parti_main(m_character->getPosition(), kBurstDelay);
    lightNext(tool, tool + 1);
    // The icon of tool 4 was hidden while held, whereas that of tool 6 had its pressed image, so
    // each is put back in its own way.
    if (tool == 4)
        panelIcon(4)->setVisible(true);
    else
        panelIcon(6)->setTexture("BS_Panel_Tool_6.png");
    maybeCheer();
    selectTool(0);
    resetProgress();
    endStroke();
}

void Boy_Spa::useShower(const ActivityTouch& touch) {
    const int tool = selectedTool();
    // Tool 5 fades dirt 4, which is index 3, and tool 7 fades dirt 5, index 4.
    Sprite* dirtLayer = m_dirt[tool == 5 ? 3 : 4];
    inHandTool(tool)->setPosition(touch.game + designPoint(kShowerHold));
    tipProbe()->setPosition(touch.game + designPoint(kToolTable[tool].dab));
    m_showerFx->setPosition(touch.game + designPoint(kShowerFx));
    if (!probeMeets(showerRect())) return;
    // One unit per move event inside the rectangle; the move that brings the mask to 0 finishes the step.
    if (m_mask->getOpacity() > 0) {
        lower(m_mask);
        lower(dirtLayer);
    }
    // The check follows the fade, so a mask at 255 is finished by the 255th move inside the
    // rectangle.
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

// Cross-fades the two hair sprites by one per move, so their opacities keep adding up to 255:
// after 100 moves they stand at 155 and 100. The move after the messy hair reaches 0, the 256th,
// finishes the step and offers the cucumber slices on the same page.
void Boy_Spa::useHairTool(const ActivityTouch& touch) {
    tipProbe()->setPosition(touch.game + designPoint(kToolTable[8].dab));
    if (!probeMeets(m_messyHair)) return;
    startRubbingSound("tool_fresh.mp3", 0.85f, false, true);
    m_hint1->hide_hint();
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
    m_hint1->parti_main(m_styledHair->getPosition(), kBurstDelay);
    markStepDone(8);
    panelIcon(8)->setVisible(true);
    tipProbe()->setPosition(scatterPosition());
    inHandTool(8)->setPosition(scatterPosition());
    Check_View();
    selectTool(0);
}

// Wears one eye down and returns true just on the call that removes the second of the two. From
// 255 that takes 255 fading moves and one more to remove the sprite.
bool Boy_Spa::fadeEyeDirt(Sprite* eye, GameHelper* hint) {
    if (!toolSoundPlaying() && probeMeets(designRect(kFaceRect)))
        startRubbingSound("Spa_Mask_Map.mp3", 1.0f, false, true);
    hint->hide_hint();
    if (eye->getOpacity() > 0) {
        lower(eye);
        return false;
    }
    eye->setOpacity(0);
    // Visibility is the mark for a finished eye that the return value reads, so opacity 0 alone
    // would not be enough.
    eye->setVisible(false);
    burstLayer()->parti_main(eye->getPosition(), kBurstDelay);
    // Moved away after the burst, which still needs the old position, and so that the probe no
    // longer meets this eye.
    eye->setPosition(scatterPosition());
    return !m_eyeLeft->isVisible() && !m_eyeRight->isVisible();
}

void Boy_Spa::useEyeTreatment(const ActivityTouch& touch) {
    tipProbe()->setPosition(touch.game + designPoint(kToolTable[10].dab));
    bool bothGone = false;
    // One side at a time: while the probe meets the left eye the right one waits.
    if (probeMeets(m_eyeLeft))
        bothGone = fadeEyeDirt(m_eyeLeft, m_hint1);
    else if (probeMeets(m_eyeRight))
        bothGone = fadeEyeDirt(m_eyeRight, m_hint2);
    // True for the second eye alone; after the first the tool stays in hand.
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
    startRubbingSound("Dryer.mp3", 6.0f, false, true);
    // Checked before lowering, so 255 moves over the counter bring it to 0 and the 256th finishes
    // the step.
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

// Works like the dryer on the second counter, but dirt 6 fades along with it. The counter decides
// when the step ends, and the dirt is then set to 0 in any case.
void Boy_Spa::useLastTool(const ActivityTouch& touch) {
    tipProbe()->setPosition(touch.game);
    m_moveFx->setPosition(touch.game);
    if (!probeMeets(m_counter2)) return;
    if (!toolSoundPlaying() && probeMeets(designRect(kFaceRect)))
        startRubbingSound("Spa_Mask_Map.mp3", 1.0f, false, true);
    if (m_counter2->getOpacity() > 0) {
        lower(m_counter2);
        lower(m_dirt[5]);
        return;
    }
    setIconState(12, 150);
    maybeCheer();
    markDone(12);
    // The burst reads the dirt's position, so it has to run before the dirt is parked below.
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
    // Takes back the image that onToolPicked swapped when the tool was picked.
    icon->setTexture("BS_Panel_Tool_12.png");
}

void Boy_Spa::moveCucumber(const ActivityTouch& touch) {
    const int piece = m_pieces.pieceOfTool(selectedTool());
    if (piece < 0) return;
    // A true result ends the hold, so later moves of the same touch no longer reach the slice.
    if (m_pieces.move(piece, touch.game)) selectTool(0);
    // The clock waits for both eyes; after one slice the player has to place the other.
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
    // A slice let go before it was placed flies back, with touches locked for 0.36 meanwhile. It
    // returns here because the tool clean-up below works with the numbers of the strip's own
    // tools.
    if (piece >= 0) {
        m_pieces.flyHome(piece);
        lockTouches(0.36f);
        selectTool(0);
        return;
    }
    // Puts the tool, its sounds and its effects away but leaves covered spots and faded opacities
    // as they are, so the player can pick the tool up again and carry on. The selection is cleared
    // after the calls that still need the tool number.
    m_hint1->hide_hint();
    m_hint2->hide_hint();
    parkTool(tool);
    SoundPlayer::getInstance()->stopAllEffects();
    m_moveFx->setPosition(kParkPosition);
    m_steamerFx->setPosition(kParkPosition);
    stopLoopingEffect();
    m_showerFx->setPosition(scatterPosition());
    restoreIcon(tool);
    if (tool == 12) panelIcon(12)->setTexture("BS_Panel_Tool_12.png");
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
