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

constexpr NailCareValues kManicure{
    4,                                 // level
    "MC_Bg.png",                       // background
    {600, 31000},                      // next page button
    {60, 31000},                       // previous page button
    nullptr,                           // tray
    {0, 0},                            // tray at
    "MC_Hand.png",                     // body
    "MC_Hand_Dart.png",                // dirt A (second shower)
    "MC_Hand_Dart_2.png",              // dirt B (first shower)
    Manicure::kNails,                  // nails
    kNails,                            // nail places
    "MC_Cut_Nail_%d.png",              // tips
    "MC_Nail_Dart_1_%d.png",           // dirt 1
    "MC_Nail_Dart_2_%d.png",           // dirt 2
    false,                             // tips on top
    1,                                 // waters
    kWater,                            // water
    "MC_Green_Mask.png",               // mask
    "MC_Shop_Dart.png",                // foam
    0.6f,                              // spot scale
    0,                                 // spot z
    kSpots,                            // spots
    11,                                // icons
    "MC_Panel_Tool_%d.png",            // icon pattern
    kIcons,                            // icon places
    9,                                 // first strip icon
    9,                                 // hint helpers
    false,                             // ring hints
    Rect(209.f, 474.f, 275.f, 400.f),  // scrub sound area
    Rect(209.f, 293.f, 300.f, 550.f),  // shower area
    false,                             // finishing stops all sounds
    {0, 75},                           // clipper at pick-up
    {80, 100},                         // clipper in hand
    {0, 100},                          // clipper probe
    "MC_Panel_ScrollItem_%d_%d.png",   // strip items
    "MC_Main_ScrollItem_%d_%d.png",    // nail layers
    1,                                 // flights
    kSparklerHomes,                    // sparkler homes
    kStripTargets,                     // strip targets
};
// clang-format on

}  // namespace

Manicure::Manicure() : NailCare(kManicure) {}

std::unique_ptr<engine::Scene> Manicure::createScene() {
    return makeGameScene<Manicure>();
}
