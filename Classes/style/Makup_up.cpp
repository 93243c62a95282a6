#include "style/Makup_up.h"

#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// clang-format off
constexpr PanelCategory kCategories[Makup_up::kCategories] = {
    {.count = &Blush_count,     .targetA = {234.f, 563.f}, .targetB = {424.f, 560.f}},
    {.count = &Eyeball_count,   .targetA = {253.f, 673.f}, .targetB = {404.f, 673.f}},
    {.count = &EyeLine_Count,   .targetA = {260.f, 696.f}, .targetB = {405.f, 697.f}},
    {.count = &Lip_Count,       .targetA = {330.f, 552.f}, .targetB = {330.f, 552.f}},
    {.count = &eyeShadow_Count, .targetA = {259.f, 711.f}, .targetB = {410.f, 707.f}},
    {.count = &Necklace_Count,  .targetA = {253.f, 388.f}, .targetB = {414.f, 390.f}},
    {.count = &Eye_Maskara,     .targetA = {244.f, 704.f}, .targetB = {418.f, 704.f}},
    {.count = &Hair_Count,      .targetA = {326.f, 839.f}, .targetB = {326.f, 839.f}},
    {.count = &Earring_count,   .targetA = {198.f, 607.f}, .targetB = {460.f, 607.f}},
    {.count = &EyeBrow_Count,   .targetA = {257.f, 736.f}, .targetB = {411.f, 736.f}},
};

// The face, back to front: eye whites, eye colour, the face, then the other worn layers.
constexpr BodyPart kBody[] = {
    {.pattern = "makeup_EyeWhite.png",       .shown = nullptr,          .category = -1, .z = 0},
    {.pattern = "makeup_use_item_2_%d.png",  .shown = &Eyeball_count,   .category = 1,  .z = 0},
    {.pattern = "macup_char_1.png",          .shown = nullptr,          .category = -1, .z = 0},
    {.pattern = "makeup_use_item_1_%d.png",  .shown = &Blush_count,     .category = 0,  .z = 0},
    {.pattern = "makeup_use_item_5_%d.png",  .shown = &eyeShadow_Count, .category = 4,  .z = 0},
    {.pattern = "makeup_use_item_7_%d.png",  .shown = &Eye_Maskara,     .category = 6,  .z = 0},
    {.pattern = "makeup_use_item_3_%d.png",  .shown = &EyeLine_Count,   .category = 2,  .z = 0},
    {.pattern = "makeup_use_item_4_%d.png",  .shown = &Lip_Count,       .category = 3,  .z = 0},
    {.pattern = "makeup_use_item_10_%d.png", .shown = &EyeBrow_Count,   .category = 9,  .z = 0},
    {.pattern = "makeup_use_item_6_%d.png",  .shown = &Necklace_Count,  .category = 5,  .z = 0},
    {.pattern = "makeup_use_item_8_%d.png",  .shown = &Hair_Count,      .category = 7,  .z = 0},
    {.pattern = "makeup_use_item_9_%d.png",  .shown = &Earring_count,   .category = 8,  .z = 0},
};

constexpr ItemPanelValues kMakeup = {
    .level = 5, .lockLevel = 3, .background = "makeup_bg.png",
    .categories = kCategories,
    .categoryButton = "Botam_makup_item_%d.png", .categoryButtonOpen = "Botam_makup_item_%d_1.png",
    .itemPattern = "makup_panel_%d_%d.png", .keyPattern = "Makeup_Ad_%d_%d",
    .wornPattern = "makeup_use_item_%d_%d.png", .removeButton = "btn_Colse_makeup.png", .badge = "video_Btn_makeup.png",
    .mainPanel = "makeup_side_panel.png", .mainPanelStart = {-300.f, 656.f}, .mainPanelEnd = {74.f, 632.f},
    .mainPanelZ = 10,
    .categoryStripAt = {7.f, 25.f}, .categoryStripView = {140.f, 580.f}, .categoryContentTrim = 0.f,
    .subPanel = "Makeup_Penal.png", .firstItemX = 0.f, .stripOpen = {140.f, 135.f}, .stripClosed = {140.f, -300.f},
    .stripsScaled = false, .twoSparkles = true,
    .body = kBody,
    .popupCloseSeconds = 0.f, .logTapDistance = true,
};
// clang-format on

}  // namespace

Makup_up::Makup_up() : ItemPanel(kMakeup) {}

std::unique_ptr<Scene> Makup_up::createScene() {
    return makeGameScene<Makup_up>();
}
