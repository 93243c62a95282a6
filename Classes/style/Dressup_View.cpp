#include "style/Dressup_View.h"

#include "shell/GameGlobals.h"

using namespace engine;

namespace {

// clang-format off
constexpr PanelCategory kCategories[Dressup_View::kCategories] = {
    {&Dress_Count,    {320.f, 678.f},  {320.f, 678.f}},
    {&Bag_Count,      {150.f, 798.f},  {150.f, 798.f}},
    {&Gloves_Count,   {197.f, 816.f},  {426.f, 688.f}},
    {&Crown_Count,    {320.f, 1022.f}, {320.f, 1022.f}},
    {&Shoes_Count,    {320.f, 242.f},  {320.f, 242.f}},
    {&Hair_Count,     {320.f, 1028.f}, {320.f, 1028.f}},
    {&Earring_count,  {277.f, 957.f},  {356.f, 957.f}},
    {&Necklace_Count, {316.f, 886.f},  {316.f, 886.f}},
};

// The body, back to front; the hand, the gloves and the bag stand above the rest by their z-order.
constexpr BodyPart kBody[] = {
    {"Dressup_EyeWhite.png",          nullptr,          -1, 0},
    {"Dressup_use_item_10_%d.png",    &Eyeball_count,   -1, 0},
    {"Dressup_Body.png",              nullptr,          -1, 0},
    {"Dressup_Body_Finger_Hand.png",  nullptr,          -1, 2},
    {"Dressup_use_item_9_%d.png",     &Blush_count,     -1, 0},
    {"Dressup_use_item_13_%d.png",    &eyeShadow_Count, -1, 0},
    {"Dressup_use_item_14_%d.png",    &Eye_Maskara,     -1, 0},
    {"Dressup_use_item_11_%d.png",    &EyeLine_Count,   -1, 0},
    {"Dressup_use_item_12_%d.png",    &Lip_Count,       -1, 0},
    {"Dressup_use_item_15_%d.png",    &EyeBrow_Count,   -1, 0},
    {"Dressup_use_item_5_%d.png",     &Shoes_Count,      4, 0},
    {"Dressup_use_item_1_%d.png",     &Dress_Count,      0, 0},
    {"Dressup_use_item_2_%d.png",     &Bag_Count,        1, 4},
    {"Dressup_use_item_3_%d.png",     &Gloves_Count,     2, 3},
    {"Dressup_use_item_8_%d.png",     &Necklace_Count,   7, 0},
    {"Dressup_use_item_6_%d.png",     &Hair_Count,       5, 0},
    {"Dressup_use_item_7_%d.png",     &Earring_count,    6, 0},
    {"Dressup_use_item_4_%d.png",     &Crown_Count,      3, 0},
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
