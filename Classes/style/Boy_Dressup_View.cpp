/*
 * Supplies the tables that turn the general ItemPanel into the boy's dress-up screen and adds no
 * behaviour of its own. Categories and body parts point to the same global counters, so a choice
 * made through a category reaches the matching part and outlives the scene.
 */
#include "style/Boy_Dressup_View.h"

#include <iterator>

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

// The values are matched by position, so their order must follow the fields of ItemPanelValues. In
// kBody the third value is the row in kCategories, or -1 for a part without a counter: shoes have
// row 2 and pictures numbered 3. The body count comes from std::size and follows the table when a
// row is added.
const ItemPanelValues kGroom = {
    8, 8, "Boy_Dressup_Bg.png", kCategories, Boy_Dressup_View::kCategories,
    "Botam_Boy_dressup_item_%d.png", "Botam_Boy_dressup_item_%d_1.png",
    "Boy_Dressup_View_panel_%d_%d.png", "Boy_Dressup_Ad_%d_%d", "Boy_Dressup_use_item_%d_%d.png",
    "btn_Colse.png", "video_Btn.png",
    "BD_View_Penal.png", {-350.f, 632.f}, {80.f, 632.f}, 100,
    {7.f, 18.f}, {140.f, 555.f}, 25.f,
    "Dressup_View_Sub_Penal.png", 10.f, {140.f, 120.f}, {0.f, -300.f}, true, false,
    kBody, static_cast<int>(std::size(kBody)), 0.3f, false,
};

// clang-format on

}  // namespace

Boy_Dressup_View::Boy_Dressup_View() : ItemPanel(kGroom) {}

std::unique_ptr<Scene> Boy_Dressup_View::createScene() {
    return makeGameScene<Boy_Dressup_View>();
}
