#include "story/Rizuv_Irezeva_One.h"

#include <cstdio>
#include <string>

#include "engine/core/Sprite.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"
#include "story/Rizuv_Irezeva_Two.h"

using namespace engine;

namespace {

// Row k - 1 serves slot k, and the same k is in the three picture names, so changing the row order
// puts the pictures in other places.
struct Slot {
    Vec2 place;      // outline and piece, in the game layer
    Vec2 thumbnail;  // view-relative, on the scene
};

// clang-format off
constexpr Slot kSlotTable[Rizuv_Irezeva_One::kSlots] = {
    {.place = {562.f, 739.f},  .thumbnail = {63.f, 105.f}},
    {.place = {320.f, 1041.f}, .thumbnail = {192.f, 105.f}},
    {.place = {58.f, 506.f},   .thumbnail = {321.f, 105.f}},
    {.place = {86.f, 889.f},   .thumbnail = {451.f, 105.f}},
    {.place = {345.f, 597.f},  .thumbnail = {579.f, 105.f}},
};
// Pieces 6 and 7 stand from the start.
constexpr Vec2 kFixedPieces[2] = {{86.f, 749.f}, {295.f, 595.f}};
// clang-format on

constexpr float kPlaceLock = 0.2f;
constexpr float kBurstDelay = 0.f;
// Both the dimmed look and the mark of a spent thumbnail. It must differ from 255, the value
// onTouchBegan accepts, and any other change of a thumbnail's opacity would upset the count.
constexpr std::uint8_t kUsed = 150;

}  // namespace

Rizuv_Irezeva_One::Rizuv_Irezeva_One()
    : StoryScene({.background = "RR_One_Bg.png", .introLock = 0.6f, .effectsOnScene = false}) {}

std::unique_ptr<Scene> Rizuv_Irezeva_One::createScene() {
    return makeGameScene<Rizuv_Irezeva_One>();
}

std::unique_ptr<Scene> Rizuv_Irezeva_One::nextScene() const {
    return Rizuv_Irezeva_Two::createScene();
}

void Rizuv_Irezeva_One::createContent() {
    // The two standing pieces first: the cake is put on the table, so it draws over it.
    for (int i = 0; i < 2; ++i) {
        auto piece = Sprite::create(numbered("RR_One_Use_%d.png", 6 + i));
        piece->setPosition(designPoint(kFixedPieces[i].x, kFixedPieces[i].y));
        gameLayer()->addChild(std::move(piece));
    }
    for (int k = 1; k <= kSlots; ++k) {
        const Slot& slot = kSlotTable[k - 1];
        auto outline = Sprite::create(numbered("RR_One_Use_Shadow_%d.png", k));
        outline->setPosition(designPoint(slot.place.x, slot.place.y));
        m_outlines[static_cast<std::size_t>(k - 1)] = gameLayer()->addChild(std::move(outline));

        auto piece = Sprite::create(numbered("RR_One_Use_%d.png", k));
        piece->setPosition(designPoint(slot.place.x, slot.place.y));
        piece->setVisible(false);
        m_pieces[static_cast<std::size_t>(k - 1)] = gameLayer()->addChild(std::move(piece));

        auto thumb = Sprite::create(numbered("RR_One_Thum_%d.png", k));
        thumb->setPosition(viewRelative(slot.thumbnail.x, slot.thumbnail.y));
        m_thumbs[static_cast<std::size_t>(k - 1)] = addChild(std::move(thumb));
    }
}

// At most one slot is placed per touch; where thumbnails overlap, the lowest free number wins.
void Rizuv_Irezeva_One::onTouchBegan(const StoryTouch& touch) {
    const Vec2& scene = touch.scene;
    for (int k = 1; k <= kSlots; ++k) {
        const Sprite* thumb = thumbnail(k);
        if (thumb->getOpacity() == 255 && thumb->getBoundingBox().containsPoint(scene)) {
            place(k);
            return;
        }
    }
}

void Rizuv_Irezeva_One::place(int k) {
    Sprite* thumb = thumbnail(k);
    GameHelper::Tap_sound();
    GameHelper::Scale_in_out_once(thumb);
    piece(k)->setVisible(true);
    outline(k)->setVisible(false);
    effects()->parti_main(piece(k)->getPosition(), kBurstDelay);
    lockTouches(kPlaceLock);
    // Must come before the count below: at the fifth tap it lifts placedCount() from 4 to 5. Set
    // afterwards, the count would be one short and the done button would not show.
    thumb->setOpacity(kUsed);
    maybeCheer();
    if (placedCount() == kSlots) showDoneButton();
}

int Rizuv_Irezeva_One::placedCount() const {
    int n = 0;
    for (const Sprite* thumb : m_thumbs) n += thumb->getOpacity() == kUsed ? 1 : 0;
    return n;
}

std::vector<std::pair<std::string, int>> Rizuv_Irezeva_One::progressFields() const {
    auto fields = StoryScene::progressFields();
    fields.emplace_back("placed", placedCount());
    return fields;
}
