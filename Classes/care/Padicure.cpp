#include "care/Padicure.h"

#include "kit/SceneKit.h"

using engine::Rect;
using engine::Vec2;

namespace {

// clang-format off
constexpr NailPlace kToes[Padicure::kNails] = {
    {{266, 514}, {266, 513}, {265, 503}},
    {{233, 519}, {234, 518}, {233, 516}},
    {{211, 527}, {212, 527}, {210, 526}},
    {{188, 543}, {188, 543}, {188, 542}},
    {{169, 561}, {170, 562}, {170, 560}},
    {{385, 512}, {384, 513}, {385, 503}},
    {{416, 518}, {415, 518}, {416, 516}},
    {{439, 528}, {437, 529}, {438, 525}},
    {{462, 543}, {461, 543}, {462, 542}},
    {{480, 560}, {480, 562}, {480, 560}},
};

// Each water is wiped where the probe meets it and bursts where it sits.
constexpr WaterPlace kWater[2] = {
    {"PD_Water_Mask.png",   {228, 703}, Rect(), {228, 703}},
    {"PD_Water_Mask_2.png", {424, 703}, Rect(), {424, 703}},
};

constexpr Vec2 kSpots[NailCare::kSpots] = {
    {180, 582}, {211, 560}, {241, 547}, {272, 541}, {178, 627}, {221, 609}, {182, 677}, {189, 726},
    {194, 777}, {235, 782}, {224, 736}, {218, 688}, {216, 649}, {253, 591}, {262, 756}, {261, 705},
    {259, 659}, {274, 626}, {278, 587}, {240, 635}, {375, 544}, {417, 556}, {448, 572}, {466, 588},
    {470, 629}, {466, 674}, {460, 721}, {458, 764}, {417, 764}, {419, 722}, {421, 680}, {424, 639},
    {422, 606}, {373, 596}, {375, 643}, {381, 694}, {381, 737}, {399, 663}, {400, 586}, {447, 699},
};

// Tools 1 to 8, an icon out of sight that nothing lights, then the three strip openers.
constexpr Vec2 kIcons[12] = {
    {121, 89}, {336, 90}, {528, 95}, {106, 88}, {336, 90}, {535, 108}, {147, 86}, {469, 76},
    {530, 10700}, {128, 115}, {317, 80}, {512, 80},
};

constexpr Vec2 kSparklerHomes[2] = {{320, 568}, {384, 512}};
constexpr Vec2 kStripTargets[2][3] = {
    {{266, 512}, {243, 571}, {218, 900}},
    {{386, 513}, {405, 561}, {441, 900}},
};

constexpr NailCareValues kPedicure{
    2,                                 // level
    "PD_Bg.png",                       // background
    {60000, 210},                      // next page button
    {40000, 210},                      // previous page button
    "PD_Water_Tray.png",               // tray
    {320, -350},                       // tray at
    "PD_Leg_Main.png",                 // body
    "PD_Leg_Dart_1.png",               // dirt A (second shower)
    "PD_Leg_Dart_2.png",               // dirt B (first shower)
    Padicure::kNails,                  // nails
    kToes,                             // nail places
    "PD_Cut_Nail_%d.png",              // tips
    "PD_Nail_Dart_1_%d.png",           // dirt 1
    "PD_Nail_Dart_2_%d.png",           // dirt 2
    true,                              // tips on top
    2,                                 // waters
    kWater,                            // water
    "PD_Green_Mask.png",               // mask
    "PD_Shop_Dart.png",                // foam
    0.55f,                             // spot scale
    200,                               // spot z
    kSpots,                            // spots
    12,                                // icons
    "PD_Panel_Tool_%d.png",            // icon pattern
    kIcons,                            // icon places
    10,                                // first strip icon
    13,                                // hint helpers
    true,                              // ring hints
    Rect(166.f, 491.f, 300.f, 400.f),  // scrub sound area
    Rect(166.f, 491.f, 300.f, 400.f),  // shower area
    true,                              // finishing stops all sounds
    {80, 100},                         // clipper at pick-up
    {90, 100},                         // clipper in hand
    {10, 100},                         // clipper probe
    "PD_Panel_ScrollItem_%d_%d.png",   // strip items
    "PD_Main_ScrollItem_%d_%d.png",    // nail layers
    2,                                 // flights
    kSparklerHomes,                    // sparkler homes
    kStripTargets,                     // strip targets
};
// clang-format on

}  // namespace

Padicure::Padicure() : NailCare(kPedicure) {}

std::unique_ptr<engine::Scene> Padicure::createScene() {
    return makeGameScene<Padicure>();
}
