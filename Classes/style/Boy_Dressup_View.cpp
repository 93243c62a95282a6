#include "style/Boy_Dressup_View.h"

#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// clang-format off
// One sparkle only: its point B is never used.
constexpr PanelCategory kCategories[Boy_Dressup_View::kCategories] = {
    {.count = &Boy_Top,      .targetA = {371.f, 755.f},  .targetB = {371.f, 755.f}},
    {.count = &Boy_Bottom,   .targetA = {373.f, 499.f},  .targetB = {373.f, 499.f}},
    {.count = &Boy_Shoes,    .targetA = {373.f, 242.f},  .targetB = {373.f, 242.f}},
    {.count = &Boy_Necklash, .targetA = {371.f, 822.f},  .targetB = {371.f, 822.f}},
    {.count = &Boy_Crown,    .targetA = {374.f, 1005.f}, .targetB = {374.f, 1005.f}},
};

// Back to front: body, bottom, shoes, top, necklace, headwear; the hand (z 2) above them all.
constexpr BodyPart kBody[] = {
    {.pattern = "Boy_Dressup_Charcter.png",      .shown = nullptr,       .category = -1, .z = 0},
    {.pattern = "Boy_Dressup_Charcter_Hand.png", .shown = nullptr,       .category = -1, .z = 2},
    {.pattern = "Boy_Dressup_use_item_2_%d.png", .shown = &Boy_Bottom,   .category = 1,  .z = 0},
    {.pattern = "Boy_Dressup_use_item_3_%d.png", .shown = &Boy_Shoes,    .category = 2,  .z = 0},
    {.pattern = "Boy_Dressup_use_item_1_%d.png", .shown = &Boy_Top,      .category = 0,  .z = 0},
    {.pattern = "Boy_Dressup_use_item_4_%d.png", .shown = &Boy_Necklash, .category = 3,  .z = 0},
    {.pattern = "Boy_Dressup_use_item_5_%d.png", .shown = &Boy_Crown,    .category = 4,  .z = 0},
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
