#include "care/Manicure.h"

#include <array>

#include "kit/SceneKit.h"

using engine::Rect;
using engine::Vec2;

namespace {

// clang-format off
constexpr NailPlace kNails[Manicure::kNails] = {
    {.dirt1 = {539, 635}, .dirt2 = {539, 635}, .tip = {549, 664}},
    {.dirt1 = {398, 847}, .dirt2 = {399, 847}, .tip = {395, 880}},
    {.dirt1 = {287, 882}, .dirt2 = {287, 883}, .tip = {284, 916}},
    {.dirt1 = {198, 833}, .dirt2 = {199, 831}, .tip = {192, 864}},
    {.dirt1 = {97, 695}, .dirt2 = {99, 693}, .tip = {86, 716}},
};

constexpr WaterPlace kWater[] = {
    {.image = "MC_Water_Mask.png", .at = {320, 568}, .wipeArea = Rect(209.f, 293.f, 300.f, 550.f), .burstAt = {308, 754}},
};

constexpr Vec2 kSpots[NailCare::kSpots] = {
    {309, 320}, {365, 342}, {426, 350}, {471, 392}, {492, 448}, {500, 505}, {509, 563}, {434, 470},
    {413, 415}, {353, 404}, {297, 381}, {251, 422}, {305, 446}, {371, 463}, {412, 528}, {352, 522},
    {295, 506}, {239, 482}, {198, 528}, {164, 579}, {133, 631}, {254, 551}, {311, 568}, {373, 577},
    {430, 587}, {403, 641}, {404, 700}, {403, 761}, {322, 630}, {314, 689}, {306, 749}, {299, 809},
    {250, 613}, {237, 669}, {224, 725}, {209, 780}, {401, 815}, {330, 488}, {401, 499}, {271, 469},
};

// Tools 1 to 8, then the three strip openers.
constexpr Vec2 kIcons[] = {
    {121, 89}, {336, 90}, {528, 95}, {106, 88}, {336, 90}, {535, 108}, {147, 86}, {469, 76},
    {128, 115}, {317, 80}, {522, 80},
};

constexpr Vec2 kSparklerHomes[] = {{320, 568}};
constexpr std::array<Vec2, 3> kStripTargets[] = {{{{336, 502}, {257, 604}, {392, 295}}}};

constexpr NailCareValues kManicure{
    .level = 4,
    .background = "MC_Bg.png",
    .nextButton = {600, 31000},
    .previousButton = {60, 31000},
    .tray = nullptr,
    .trayAt = {0, 0},
    .body = "MC_Hand.png",
    .dirtA = "MC_Hand_Dart.png",
    .dirtB = "MC_Hand_Dart_2.png",
    .nailPlaces = kNails,
    .tipPattern = "MC_Cut_Nail_%d.png",
    .dirt1Pattern = "MC_Nail_Dart_1_%d.png",
    .dirt2Pattern = "MC_Nail_Dart_2_%d.png",
    .tipsOnTop = false,
    .water = kWater,
    .maskImage = "MC_Green_Mask.png",
    .foamImage = "MC_Shop_Dart.png",
    .spotScale = 0.6f,
    .spotZ = 0,
    .spots = kSpots,
    .iconPattern = "MC_Panel_Tool_%d.png",
    .iconPlaces = kIcons,
    .firstStripIcon = 9,
    .hintHelpers = 9,
    .ringHints = false,
    .scrubSoundArea = Rect(209.f, 474.f, 275.f, 400.f),
    .showerArea = Rect(209.f, 293.f, 300.f, 550.f),
    .finishingStopsAllSounds = false,
    .clipperPick = {0, 75},
    .clipperHand = {80, 100},
    .clipperProbe = {0, 100},
    .itemPattern = "MC_Panel_ScrollItem_%d_%d.png",
    .layerPattern = "MC_Main_ScrollItem_%d_%d.png",
    .sparklerHomes = kSparklerHomes,
    .stripTargets = kStripTargets,
};
// clang-format on

}  // namespace

Manicure::Manicure() : NailCare(kManicure) {}

std::unique_ptr<engine::Scene> Manicure::createScene() {
    return makeGameScene<Manicure>();
}
