#include "style/Dressup_View.h"

#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// clang-format off
constexpr PanelCategory kCategories[Dressup_View::kCategories] = {
    {.count = &Dress_Count,    .targetA = {320.f, 678.f},  .targetB = {320.f, 678.f}},
    {.count = &Bag_Count,      .targetA = {150.f, 798.f},  .targetB = {150.f, 798.f}},
    {.count = &Gloves_Count,   .targetA = {197.f, 816.f},  .targetB = {426.f, 688.f}},
    {.count = &Crown_Count,    .targetA = {320.f, 1022.f}, .targetB = {320.f, 1022.f}},
    {.count = &Shoes_Count,    .targetA = {320.f, 242.f},  .targetB = {320.f, 242.f}},
    {.count = &Hair_Count,     .targetA = {320.f, 1028.f}, .targetB = {320.f, 1028.f}},
    {.count = &Earring_count,  .targetA = {277.f, 957.f},  .targetB = {356.f, 957.f}},
    {.count = &Necklace_Count, .targetA = {316.f, 886.f},  .targetB = {316.f, 886.f}},
};

// The body, back to front; the hand, the gloves and the bag stand above the rest by their z-order.
constexpr BodyPart kBody[] = {
    {.pattern = "Dressup_EyeWhite.png",         .shown = nullptr,          .category = -1, .z = 0},
    {.pattern = "Dressup_use_item_10_%d.png",   .shown = &Eyeball_count,   .category = -1, .z = 0},
    {.pattern = "Dressup_Body.png",             .shown = nullptr,          .category = -1, .z = 0},
    {.pattern = "Dressup_Body_Finger_Hand.png", .shown = nullptr,          .category = -1, .z = 2},
    {.pattern = "Dressup_use_item_9_%d.png",    .shown = &Blush_count,     .category = -1, .z = 0},
    {.pattern = "Dressup_use_item_13_%d.png",   .shown = &eyeShadow_Count, .category = -1, .z = 0},
    {.pattern = "Dressup_use_item_14_%d.png",   .shown = &Eye_Maskara,     .category = -1, .z = 0},
    {.pattern = "Dressup_use_item_11_%d.png",   .shown = &EyeLine_Count,   .category = -1, .z = 0},
    {.pattern = "Dressup_use_item_12_%d.png",   .shown = &Lip_Count,       .category = -1, .z = 0},
    {.pattern = "Dressup_use_item_15_%d.png",   .shown = &EyeBrow_Count,   .category = -1, .z = 0},
    {.pattern = "Dressup_use_item_5_%d.png",    .shown = &Shoes_Count,     .category = 4,  .z = 0},
    {.pattern = "Dressup_use_item_1_%d.png",    .shown = &Dress_Count,     .category = 0,  .z = 0},
    {.pattern = "Dressup_use_item_2_%d.png",    .shown = &Bag_Count,       .category = 1,  .z = 4},
    {.pattern = "Dressup_use_item_3_%d.png",    .shown = &Gloves_Count,    .category = 2,  .z = 3},
    {.pattern = "Dressup_use_item_8_%d.png",    .shown = &Necklace_Count,  .category = 7,  .z = 0},
    {.pattern = "Dressup_use_item_6_%d.png",    .shown = &Hair_Count,      .category = 5,  .z = 0},
    {.pattern = "Dressup_use_item_7_%d.png",    .shown = &Earring_count,   .category = 6,  .z = 0},
    {.pattern = "Dressup_use_item_4_%d.png",    .shown = &Crown_Count,     .category = 3,  .z = 0},
};

constexpr ItemPanelValues kBride = {
    .level = 6, .lockLevel = 8, .background = "Dressup_bg.png",
    .categories = kCategories,
    .categoryButton = "Botam_dressup_item_%d.png", .categoryButtonOpen = "Botam_dressup_item_%d_1.png",
    .itemPattern = "Dressup_View_panel_%d_%d.png", .keyPattern = "Dressup_Ad_%d_%d",
    .wornPattern = "Dressup_use_item_%d_%d.png", .removeButton = "btn_Colse.png", .badge = "video_Btn.png",
    .mainPanel = "Dressup_View_Penal.png", .mainPanelStart = {900.f, 648.f}, .mainPanelEnd = {567.f, 648.f},
    .mainPanelZ = 100,
    .categoryStripAt = {10.f, 20.f}, .categoryStripView = {140.f, 580.f}, .categoryContentTrim = 25.f,
    .subPanel = "Dressup_View_Sub_Penal.png", .firstItemX = 10.f, .stripOpen = {140.f, 120.f}, .stripClosed = {0.f, -300.f},
    .stripsScaled = true, .twoSparkles = true,
    .body = kBody,
    .popupCloseSeconds = 0.3f, .logTapDistance = false,
};

// clang-format on

}  // namespace

Dressup_View::Dressup_View() : ItemPanel(kBride) {}

std::unique_ptr<Scene> Dressup_View::createScene() {
    return makeGameScene<Dressup_View>();
}
