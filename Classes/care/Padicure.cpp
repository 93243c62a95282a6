#include "care/Padicure.h"

#include <array>

#include "kit/SceneKit.h"

using engine::Rect;
using engine::Vec2;

namespace {

// clang-format off
constexpr NailPlace kToes[Padicure::kNails] = {
    {.dirt1 = {266, 514}, .dirt2 = {266, 513}, .tip = {265, 503}},
    {.dirt1 = {233, 519}, .dirt2 = {234, 518}, .tip = {233, 516}},
    {.dirt1 = {211, 527}, .dirt2 = {212, 527}, .tip = {210, 526}},
    {.dirt1 = {188, 543}, .dirt2 = {188, 543}, .tip = {188, 542}},
    {.dirt1 = {169, 561}, .dirt2 = {170, 562}, .tip = {170, 560}},
    {.dirt1 = {385, 512}, .dirt2 = {384, 513}, .tip = {385, 503}},
    {.dirt1 = {416, 518}, .dirt2 = {415, 518}, .tip = {416, 516}},
    {.dirt1 = {439, 528}, .dirt2 = {437, 529}, .tip = {438, 525}},
    {.dirt1 = {462, 543}, .dirt2 = {461, 543}, .tip = {462, 542}},
    {.dirt1 = {480, 560}, .dirt2 = {480, 562}, .tip = {480, 560}},
};

// Each water is wiped where the probe meets it and bursts where it sits.
constexpr WaterPlace kWater[] = {
    {.image = "PD_Water_Mask.png", .at = {228, 703}, .wipeArea = Rect(), .burstAt = {228, 703}},
    {.image = "PD_Water_Mask_2.png", .at = {424, 703}, .wipeArea = Rect(), .burstAt = {424, 703}},
};

constexpr Vec2 kSpots[NailCare::kSpots] = {
    {180, 582}, {211, 560}, {241, 547}, {272, 541}, {178, 627}, {221, 609}, {182, 677}, {189, 726},
    {194, 777}, {235, 782}, {224, 736}, {218, 688}, {216, 649}, {253, 591}, {262, 756}, {261, 705},
    {259, 659}, {274, 626}, {278, 587}, {240, 635}, {375, 544}, {417, 556}, {448, 572}, {466, 588},
    {470, 629}, {466, 674}, {460, 721}, {458, 764}, {417, 764}, {419, 722}, {421, 680}, {424, 639},
    {422, 606}, {373, 596}, {375, 643}, {381, 694}, {381, 737}, {399, 663}, {400, 586}, {447, 699},
};

// Tools 1 to 8, an icon out of sight that nothing lights, then the three strip openers.
constexpr Vec2 kIcons[] = {
    {121, 89}, {336, 90}, {528, 95}, {106, 88}, {336, 90}, {535, 108}, {147, 86}, {469, 76},
    {530, 10700}, {128, 115}, {317, 80}, {512, 80},
};

constexpr Vec2 kSparklerHomes[] = {{320, 568}, {384, 512}};
constexpr std::array<Vec2, 3> kStripTargets[] = {
    {{{266, 512}, {243, 571}, {218, 900}}},
    {{{386, 513}, {405, 561}, {441, 900}}},
};

constexpr NailCareValues kPedicure{
    .level = 2,
    .background = "PD_Bg.png",
    .nextButton = {60000, 210},
    .previousButton = {40000, 210},
    .tray = "PD_Water_Tray.png",
    .trayAt = {320, -350},
    .body = "PD_Leg_Main.png",
    .dirtA = "PD_Leg_Dart_1.png",
    .dirtB = "PD_Leg_Dart_2.png",
    .nailPlaces = kToes,
    .tipPattern = "PD_Cut_Nail_%d.png",
    .dirt1Pattern = "PD_Nail_Dart_1_%d.png",
    .dirt2Pattern = "PD_Nail_Dart_2_%d.png",
    .tipsOnTop = true,
    .water = kWater,
    .maskImage = "PD_Green_Mask.png",
    .foamImage = "PD_Shop_Dart.png",
    .spotScale = 0.55f,
    .spotZ = 200,
    .spots = kSpots,
    .iconPattern = "PD_Panel_Tool_%d.png",
    .iconPlaces = kIcons,
    .firstStripIcon = 10,
    .hintHelpers = 13,
    .ringHints = true,
    .scrubSoundArea = Rect(166.f, 491.f, 300.f, 400.f),
    .showerArea = Rect(166.f, 491.f, 300.f, 400.f),
    .finishingStopsAllSounds = true,
    .clipperPick = {80, 100},
    .clipperHand = {90, 100},
    .clipperProbe = {10, 100},
    .itemPattern = "PD_Panel_ScrollItem_%d_%d.png",
    .layerPattern = "PD_Main_ScrollItem_%d_%d.png",
    .sparklerHomes = kSparklerHomes,
    .stripTargets = kStripTargets,
};
// clang-format on

}  // namespace

Padicure::Padicure() : NailCare(kPedicure) {}

std::unique_ptr<engine::Scene> Padicure::createScene() {
    return makeGameScene<Padicure>();
}
