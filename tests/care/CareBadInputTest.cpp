#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "CareFixture.h"
#include "bridge/NativeBridge.h"
#include "care/Boy_Spa.h"
#include "care/Hair_Spa.h"
#include "care/Spa_View.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/fx/RenderTexture.h"
#include "engine/render/Renderer.h"

using namespace engine;
using SpaFixture = care_tests::CareFixture<Spa_View>;

namespace {

// The facial spa's mask brush offset at design scale 1 (a 640 x 1136 window).
constexpr Vec2 kBrushOffset(-30.f, 45.f);

class CareBadInputTest : public SpaFixture {
protected:
    // The facial spa's second page, with the mask brush in hand at a point over the face.
    void holdMaskBrush() {
        scene->advancePage();
        session->wait(0.8);
        ASSERT_EQ(scene->pageIndex(), 1);
        press(icon(4));
        moveThrough({world(Vec2(300.f, 600.f))}, 1000.f);
    }
};

TEST_F(CareBadInputTest, BrushMovesToAndFromFarOffPointsEraseOnlyTheirPathOverTheCanvas) {
    open();
    holdMaskBrush();
    RenderTexture* canvas = scene->revealCanvas();
    for (const Vec2& far : {Vec2(1e30f, 1e30f), Vec2(1e9f, 1e9f), Vec2(-1e9f, 600.f)}) {
        SCOPED_TRACE(testing::Message() << far.x << "," << far.y);
        const float before = canvas->fractionBelowAlpha(1);
        jumpTo(far);
        EXPECT_GT(scene->tipProbe()->getPosition().length(), 1e8f) << "the probe went with the finger";
        jumpTo(world(Vec2(320.f, 500.f)));
        EXPECT_GT(canvas->fractionBelowAlpha(1), before) << "the way back over the face was erased";
        EXPECT_LT(scene->tipProbe()->getPosition().distance(Vec2(320.f, 500.f) + kBrushOffset), 2.f);
    }
    lift();
}

TEST_F(CareBadInputTest, WindowsTooLongForAnyCanvasGiveAnEmptyCanvasAndAPlayableScene) {
    for (const Size window : {Size(1.f, 16384.f), Size(16384.f, 1.f)}) {
        SCOPED_TRACE(testing::Message() << window.width << "x" << window.height);
        open(true, window.width, window.height);
        EXPECT_TRUE(traced("image-too-large "));
        ASSERT_NE(scene->revealCanvas(), nullptr);
        EXPECT_TRUE(scene->revealCanvas()->getImage().empty());
        holdMaskBrush();
        jumpTo(world(Vec2(320.f, 500.f)));
        lift();
        // The scene still draws, the empty canvas as nothing.
        Renderer renderer;
        const Image& frame =
            renderer.drawFrame(Director::getInstance()->getRunningScene(), *Director::getInstance()->getView());
        EXPECT_EQ(frame.width(), static_cast<int>(window.width));
        EXPECT_EQ(frame.height(), static_cast<int>(window.height));
    }
}

TEST_F(CareBadInputTest, ACaptureDoesNotReapplyAStoredScaleThatWouldFlattenTheScene) {
    open();
    Scene* running = scene->getScene();
    for (const float stored : {0.001f, 0.75f}) {
        SCOPED_TRACE(stored);
        NativeBridge::SetUserDefaultFloat("AdScale", stored);
        scene->resetTexture();
        EXPECT_FLOAT_EQ(running->getScaleY(), stored < 0.5f ? 1.f : stored);
    }
    EXPECT_TRUE(traced("ads AdScale 0.001 ignored"));
}

}  // namespace

namespace {

using CareSceneFixture = care_tests::CareFixture<CareActivity>;

struct ProbeArtCase {
    const char* scene;
    std::unique_ptr<Scene> (*create)();
    const char* probeImage;
};

class BrokenProbeArtTest : public CareSceneFixture, public testing::WithParamInterface<ProbeArtCase> {
protected:
    // The probe's box with tool 1 in hand and the finger over the middle of the game layer.
    Rect probeBoxWithToolOne() {
        openMade(GetParam().create);
        press(icon(1));
        moveTo(world(Vec2(320.f, 568.f)));
        const Rect box = scene->probeBox();
        lift();
        return box;
    }
};

// A probe image that decodes to nothing (a broken or missing file gives an empty sprite) must not shrink the
// tip to a point: every step measured by what the probe meets would stall short of its threshold.
TEST_P(BrokenProbeArtTest, AProbeWhoseImageIsBrokenWorksAsWideAsTheDrawnOne) {
    const Rect drawn = probeBoxWithToolOne();
    ASSERT_GT(drawn.size.width, 0.f);

    assets = data.path() + "/broken-art";
    std::filesystem::create_directories(assets);
    std::ofstream(assets + "/" + GetParam().probeImage) << "not an image";
    const Rect broken = probeBoxWithToolOne();
    EXPECT_TRUE(traced(std::string("asset-bad ") + GetParam().probeImage));
    EXPECT_EQ(scene->tipProbe()->getContentSize(), Size(0.f, 0.f));
    EXPECT_NEAR(broken.getMidX(), drawn.getMidX(), 1e-3f);
    EXPECT_NEAR(broken.getMidY(), drawn.getMidY(), 1e-3f);
    EXPECT_NEAR(broken.size.width, drawn.size.width, 1e-3f);
    EXPECT_NEAR(broken.size.height, drawn.size.height, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(CareScenes, BrokenProbeArtTest,
                         testing::Values(ProbeArtCase{"Spa_View", &Spa_View::createScene, "Spa_Pimple.png"},
                                         ProbeArtCase{"Hair_Spa", &Hair_Spa::createScene, "DOT.png"},
                                         ProbeArtCase{"Boy_Spa", &Boy_Spa::createScene, "DOT.png"},
                                         ProbeArtCase{"Manicure", &Manicure::createScene, "DOT.png"},
                                         ProbeArtCase{"Padicure", &Padicure::createScene, "DOT.png"}),
                         [](const testing::TestParamInfo<ProbeArtCase>& c) { return c.param.scene; });

}  // namespace
