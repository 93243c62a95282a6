#include "care/Manicure.h"

#include "kit/SceneKit.h"

using engine::Rect;
using engine::Vec2;

namespace {

// clang-format off
constexpr NailPlace kNails[Manicure::kNails] = {
    {{539, 635}, {539, 635}, {549, 664}},
    {{398, 847}, {399, 847}, {395, 880}},
    {{287, 882}, {287, 883}, {284, 916}},
    {{198, 833}, {199, 831}, {192, 864}},
    {{97, 695},  {99, 693},  {86, 716}},
};

constexpr WaterPlace kWater[1] = {
    {"MC_Water_Mask.png", {320, 568}, Rect(209.f, 293.f, 300.f, 550.f), {308, 754}},
};

constexpr Vec2 kSpots[NailCare::kSpots] = {
    {309, 320}, {365, 342}, {426, 350}, {471, 392}, {492, 448}, {500, 505}, {509, 563}, {434, 470},
    {413, 415}, {353, 404}, {297, 381}, {251, 422}, {305, 446}, {371, 463}, {412, 528}, {352, 522},
    {295, 506}, {239, 482}, {198, 528}, {164, 579}, {133, 631}, {254, 551}, {311, 568}, {373, 577},
    {430, 587}, {403, 641}, {404, 700}, {403, 761}, {322, 630}, {314, 689}, {306, 749}, {299, 809},
    {250, 613}, {237, 669}, {224, 725}, {209, 780}, {401, 815}, {330, 488}, {401, 499}, {271, 469},
};

// Tools 1 to 8, then the three strip openers.
constexpr Vec2 kIcons[11] = {
    {121, 89}, {336, 90}, {528, 95}, {106, 88}, {336, 90}, {535, 108}, {147, 86}, {469, 76},
    {128, 115}, {317, 80}, {522, 80},
};

constexpr Vec2 kSparklerHomes[1] = {{320, 568}};
constexpr Vec2 kStripTargets[1][3] = {{{336, 502}, {257, 604}, {392, 295}}};
// clang-format on

constexpr NailCareValues kManicure{
    4,
    "MC_Bg.png",
    {600, 31000},
    {60, 31000},
    nullptr,
    {0, 0},
    "MC_Hand.png",
    "MC_Hand_Dart.png",
    "MC_Hand_Dart_2.png",
    Manicure::kNails,
    kNails,
    "MC_Cut_Nail_%d.png",
    "MC_Nail_Dart_1_%d.png",
    "MC_Nail_Dart_2_%d.png",
    false,
    1,
    kWater,
    "MC_Green_Mask.png",
    "MC_Shop_Dart.png",
    0.6f,
    0,
    kSpots,
    11,
    "MC_Panel_Tool_%d.png",
    kIcons,
    9,
    9,
    false,
    Rect(209.f, 474.f, 275.f, 400.f),
    Rect(209.f, 293.f, 300.f, 550.f),
    false,
    {0, 75},
    {80, 100},
    {0, 100},
    "MC_Panel_ScrollItem_%d_%d.png",
    "MC_Main_ScrollItem_%d_%d.png",
    1,
    kSparklerHomes,
    kStripTargets,
};

}  // namespace

Manicure::Manicure() : NailCare(kManicure) {}

std::unique_ptr<engine::Scene> Manicure::createScene() { return makeGameScene<Manicure>(); }
