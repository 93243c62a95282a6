#include "style/Makup_up.h"

#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// clang-format off
constexpr PanelCategory kCategories[Makup_up::kCategories] = {
    {&Blush_count,     {234.f, 563.f}, {424.f, 560.f}},
    {&Eyeball_count,   {253.f, 673.f}, {404.f, 673.f}},
    {&EyeLine_Count,   {260.f, 696.f}, {405.f, 697.f}},
    {&Lip_Count,       {330.f, 552.f}, {330.f, 552.f}},
    {&eyeShadow_Count, {259.f, 711.f}, {410.f, 707.f}},
    {&Necklace_Count,  {253.f, 388.f}, {414.f, 390.f}},
    {&Eye_Maskara,     {244.f, 704.f}, {418.f, 704.f}},
    {&Hair_Count,      {326.f, 839.f}, {326.f, 839.f}},
    {&Earring_count,   {198.f, 607.f}, {460.f, 607.f}},
    {&EyeBrow_Count,   {257.f, 736.f}, {411.f, 736.f}},
};

// The face, back to front: eye whites, eye colour, the face, then the other worn layers.
constexpr BodyPart kBody[] = {
    {"makeup_EyeWhite.png",        nullptr,          -1, 0},
    {"makeup_use_item_2_%d.png",   &Eyeball_count,    1, 0},
    {"macup_char_1.png",           nullptr,          -1, 0},
    {"makeup_use_item_1_%d.png",   &Blush_count,      0, 0},
    {"makeup_use_item_5_%d.png",   &eyeShadow_Count,  4, 0},
    {"makeup_use_item_7_%d.png",   &Eye_Maskara,      6, 0},
    {"makeup_use_item_3_%d.png",   &EyeLine_Count,    2, 0},
    {"makeup_use_item_4_%d.png",   &Lip_Count,        3, 0},
    {"makeup_use_item_10_%d.png",  &EyeBrow_Count,    9, 0},
    {"makeup_use_item_6_%d.png",   &Necklace_Count,   5, 0},
    {"makeup_use_item_8_%d.png",   &Hair_Count,       7, 0},
    {"makeup_use_item_9_%d.png",   &Earring_count,    8, 0},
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
