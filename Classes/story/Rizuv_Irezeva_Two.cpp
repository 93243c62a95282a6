#include "story/Rizuv_Irezeva_Two.h"

#include <cstdio>
#include <string>

#include "engine/core/Sprite.h"
#include "kit/GameHelper.h"
#include "kit/SceneKit.h"
#include "shell/DesignSpace.h"
#include "shell/GameGlobals.h"
#include "story/Rizuv_Irezeva_Three.h"

using namespace engine;

namespace {

// clang-format off
// The set of the first scene, all seven pieces standing; 5 and 7 stand elsewhere than there.
constexpr Vec2 kPieces[7] = {
    {562.f, 739.f}, {320.f, 1041.f}, {58.f, 506.f}, {86.f, 889.f}, {455.f, 593.f}, {86.f, 749.f}, {184.f, 593.f},
};
constexpr Vec2 kThumbnails[Rizuv_Irezeva_Two::kLooks] = {
    {63.f, 97.f}, {192.f, 97.f}, {321.f, 97.f}, {451.f, 97.f}, {579.f, 97.f},
};
// clang-format on

constexpr Vec2 kFigure{322.f, 556.f};
// Lies 130 design units straight above kFigure, which is the figure's foot, so the burst appears
// on the body.
constexpr Vec2 kBurst{322.f, 686.f};
constexpr int kPieceZ = 2;
constexpr float kLookLock = 0.2f;
constexpr float kBurstDelay = 0.f;

}  // namespace

Rizuv_Irezeva_Two::Rizuv_Irezeva_Two()
    : StoryScene({.background = "RR_One_Bg.png", .introLock = 0.6f, .effectsOnScene = false}) {}

std::unique_ptr<Scene> Rizuv_Irezeva_Two::createScene() {
    return makeGameScene<Rizuv_Irezeva_Two>();
}

std::unique_ptr<Scene> Rizuv_Irezeva_Two::nextScene() const {
    return Rizuv_Irezeva_Three::createScene();
}

void Rizuv_Irezeva_Two::createContent() {
    for (int i = 0; i < 7; ++i) {
        auto piece = Sprite::create(numbered("RR_One_Use_%d.png", i + 1));
        piece->setPosition(designPoint(kPieces[i].x, kPieces[i].y));
        gameLayer()->addChild(std::move(piece), kPieceZ);
    }
    // Picture 0 matches the initial m_look of 0; the thumbnails start at 1, so this first picture
    // does not come back once a look is chosen.
    auto figure = Sprite::create("RR_Two_Use_0.png");
    // The anchor at the bottom centre keeps the feet on one spot when wear puts in a picture of
    // another height.
    figure->setAnchorPoint(Vec2(0.5f, 0.f));
    figure->setPosition(designPoint(kFigure.x, kFigure.y));
    m_figure = gameLayer()->addChild(std::move(figure), 0);
    for (int k = 1; k <= kLooks; ++k) {
        auto thumb = Sprite::create(numbered("RR_Two_Thum_%d.png", k));
        thumb->setPosition(viewRelative(kThumbnails[k - 1].x, kThumbnails[k - 1].y));
        m_thumbs[static_cast<std::size_t>(k - 1)] = addChild(std::move(thumb));
    }
}

void Rizuv_Irezeva_Two::onTouchBegan(const StoryTouch& touch) {
    const Vec2& scene = touch.scene;
    for (int k = 1; k <= kLooks; ++k) {
        if (thumbnail(k)->getBoundingBox().containsPoint(scene)) {
            wear(k);
            return;
        }
    }
}

// Runs in full for a look already worn as well, so showDoneButton is called at every accepted tap
// and not just the first.
void Rizuv_Irezeva_Two::wear(int k) {
    GameHelper::Tap_sound();
    GameHelper::Scale_in_out_once(thumbnail(k));
    // Swapping the texture keeps the same sprite, and with it the position, anchor and z order set
    // in createContent.
    m_figure->setTexture(numbered("RR_Two_Use_%d.png", k));
    m_look = k;
    effects()->parti_main(designPoint(kBurst.x, kBurst.y), kBurstDelay);
    lockTouches(kLookLock);
    showDoneButton();
    maybeCheer();
}

std::vector<std::pair<std::string, int>> Rizuv_Irezeva_Two::progressFields() const {
    auto fields = StoryScene::progressFields();
    fields.emplace_back("look", m_look);
    return fields;
}
