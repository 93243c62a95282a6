#include "style/Boy_Dressup_View.h"

#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// clang-format off
// One sparkle only: its point B is never used.
constexpr PanelCategory kCategories[Boy_Dressup_View::kCategories] = {
    {&Boy_Top,      {371.f, 755.f},  {371.f, 755.f}},
    {&Boy_Bottom,   {373.f, 499.f},  {373.f, 499.f}},
    {&Boy_Shoes,    {373.f, 242.f},  {373.f, 242.f}},
    {&Boy_Necklash, {371.f, 822.f},  {371.f, 822.f}},
    {&Boy_Crown,    {374.f, 1005.f}, {374.f, 1005.f}},
};

// Back to front: body, bottom, shoes, top, necklace, headwear; the hand (z 2) above them all.
constexpr BodyPart kBody[] = {
    {"Boy_Dressup_Charcter.png",        nullptr,       -1, 0},
    {"Boy_Dressup_Charcter_Hand.png",   nullptr,       -1, 2},
    {"Boy_Dressup_use_item_2_%d.png",   &Boy_Bottom,    1, 0},
    {"Boy_Dressup_use_item_3_%d.png",   &Boy_Shoes,     2, 0},
    {"Boy_Dressup_use_item_1_%d.png",   &Boy_Top,       0, 0},
    {"Boy_Dressup_use_item_4_%d.png",   &Boy_Necklash,  3, 0},
    {"Boy_Dressup_use_item_5_%d.png",   &Boy_Crown,     4, 0},
};

constexpr ItemPanelValues kGroom = {
    .level = 8, .lockLevel = 8, .background = "Boy_Dressup_Bg.png",
    .categories = kCategories,
    .categoryButton = "Botam_Boy_dressup_item_%d.png", .categoryButtonOpen = "Botam_Boy_dressup_item_%d_1.png",
    .itemPattern = "Boy_Dressup_View_panel_%d_%d.png", .keyPattern = "Boy_Dressup_Ad_%d_%d",
    .wornPattern = "Boy_Dressup_use_item_%d_%d.png", .removeButton = "btn_Colse.png", .badge = "video_Btn.png",
    .mainPanel = "BD_View_Penal.png", .mainPanelStart = {-350.f, 632.f}, .mainPanelEnd = {80.f, 632.f},
    .mainPanelZ = 100,
    .categoryStripAt = {7.f, 18.f}, .categoryStripView = {140.f, 555.f}, .categoryContentTrim = 25.f,
    .subPanel = "Dressup_View_Sub_Penal.png", .firstItemX = 10.f, .stripOpen = {140.f, 120.f}, .stripClosed = {0.f, -300.f},
    .stripsScaled = true, .twoSparkles = false,
    .body = kBody,
    .popupCloseSeconds = 0.3f, .logTapDistance = false,
};

// clang-format on

}  // namespace

Boy_Dressup_View::Boy_Dressup_View() : ItemPanel(kGroom) {}

std::unique_ptr<Scene> Boy_Dressup_View::createScene() {
    return makeGameScene<Boy_Dressup_View>();
}
