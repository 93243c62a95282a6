#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Sprite.h"
#include "engine/fx/RenderTexture.h"
#include "engine/host/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

constexpr std::uint32_t kRed = packArgb(255, 255, 0, 0);
constexpr std::uint32_t kBlue = packArgb(255, 0, 0, 255);

class RenderTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setSearchPaths({dir.path()});
        TextureCache::getInstance()->removeAll();
    }
    void TearDown() override { TextureCache::getInstance()->removeAll(); }

    std::string solidPng(const std::string& name, int w, int h, std::uint32_t p) {
        Image img(w, h);
        img.fill(p);
        EXPECT_TRUE(img.savePng(dir.path() + "/" + name));
        return name;
    }

    testing_support::TempDir dir;
};

TEST_F(RenderTextureTest, CapturesNodesInCanvasSpace) {
    auto canvas = RenderTexture::create(6, 4);
    canvas->clear(0.f, 0.f, 0.f, 0.f);
    auto detached = Sprite::create(solidPng("red.png", 2, 2, kRed));
    detached->setPosition(2.f, 2.f);  // centred: covers [1,3] x [1,3]
    canvas->visitNode(*detached);
    EXPECT_EQ(canvas->readPixel(1, 1), kRed);
    EXPECT_EQ(canvas->readPixel(2, 2), kRed);
    EXPECT_EQ(canvas->alphaAt(0, 0), 0);
    EXPECT_EQ(canvas->alphaAt(3, 3), 0);

    // A node inside a tree draws with the transforms of its ancestors too.
    Node parent;
    parent.setPosition(3.f, 0.f);
    Sprite* child = parent.addChild(Sprite::create(solidPng("blue.png", 2, 2, kBlue)));
    child->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    child->setPosition(1.f, 0.f);
    canvas->visitNode(*child);
    EXPECT_EQ(canvas->readPixel(4, 0), kBlue);
    EXPECT_EQ(canvas->readPixel(5, 1), kBlue);
    EXPECT_EQ(canvas->alphaAt(3, 0), 0);
    EXPECT_EQ(canvas->readPixel(-1, 0), 0u);
    EXPECT_EQ(canvas->readPixel(6, 0), 0u);
}

TEST_F(RenderTextureTest, BatchDrawsAtEndOrRenderNowSortedByGlobalZ) {
    auto canvas = RenderTexture::create(2, 2);
    canvas->clear(Color4F{0.f, 0.f, 0.f, 0.f});
    auto top = Sprite::create(solidPng("red.png", 2, 2, kRed));
    top->setPosition(1.f, 1.f);
    top->setGlobalZOrder(1.f);
    auto under = Sprite::create(solidPng("blue.png", 2, 2, kBlue));
    under->setPosition(1.f, 1.f);

    canvas->begin();
    canvas->visitNode(*top);
    canvas->visitNode(*under);
    EXPECT_EQ(canvas->alphaAt(0, 0), 0);
    canvas->renderNow();
    EXPECT_EQ(canvas->readPixel(0, 0), kRed);
    canvas->clear(0.f, 0.f, 0.f, 0.f);
    canvas->visitNode(*under);
    canvas->end();
    EXPECT_EQ(canvas->readPixel(1, 1), kBlue);
    EXPECT_FALSE(canvas->isDrawing());
}

TEST_F(RenderTextureTest, CanvasShowsAsOneQuadWithItsBlend) {
    Node root;
    RenderTexture* canvas = root.addChild(RenderTexture::create(2, 2));
    canvas->setPosition(2.f, 1.f);  // centred: covers [1,3] x [0,2]
    canvas->clear(1.f, 0.f, 0.f, 0.5f);
    Image target(4, 2);
    target.fill(kBlue);
    Renderer renderer;
    renderer.draw(root, Affine::identity(), Affine{1.f, 0.f, 0.f, -1.f, 0.f, 2.f}, target);
    EXPECT_EQ(target.pixel(0, 0), kBlue);
    EXPECT_EQ(target.pixel(1, 1), packArgb(255, 128, 0, 127));

    canvas->setBlendFunc(BlendFunc::ERASER);
    target.fill(kBlue);
    renderer.draw(root, Affine::identity(), Affine{1.f, 0.f, 0.f, -1.f, 0.f, 2.f}, target);
    EXPECT_EQ(target.pixel(2, 0), packArgb(127, 0, 0, 127));
    EXPECT_TRUE(TextureCache::getInstance()->contains(canvas->getCacheName()));
}

TEST_F(RenderTextureTest, EraserDabClearsAlphaUnderTheBrushOnly) {
    auto canvas = RenderTexture::create(20, 20);
    canvas->clear(1.f, 1.f, 1.f, 1.f);
    auto brush = Sprite::create(solidPng("brush.png", 4, 4, kRed));
    brush->setColor(Color3B{0, 255, 0});  // erasing ignores colour and the brush's own blend
    canvas->eraseDabs(*brush, {Vec2(10.f, 10.f)});
    for (int y = 6; y < 14; ++y)
        for (int x = 6; x < 14; ++x) {
            const bool under = x >= 8 && x < 12 && y >= 8 && y < 12;
            EXPECT_EQ(canvas->alphaAt(x, y), under ? 0 : 255) << x << "," << y;
        }
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(Rect(8.f, 8.f, 4.f, 4.f), 1), 1.f);
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(1), 16.f / 400.f);
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(Rect(100.f, 100.f, 5.f, 5.f), 1), 0.f);

    auto soft = Sprite::create(solidPng("soft.png", 2, 2, packArgb(128, 128, 128, 128)));
    canvas->eraseDabs(*soft, {Vec2(3.f, 3.f)});
    EXPECT_EQ(canvas->readPixel(2, 2), packArgb(127, 127, 127, 127));
    EXPECT_EQ(canvas->alphaAt(1, 2), 255);

    // Painting dabs keep the brush's blend.
    auto paint = Sprite::create(solidPng("paint.png", 2, 2, kBlue));
    canvas->drawDabs(*paint, {Vec2(17.f, 17.f)});
    EXPECT_EQ(canvas->readPixel(16, 16), kBlue);
}

TEST_F(RenderTextureTest, FastMoveOf600UnitsLeavesNoGap) {
    auto brush = Sprite::create(solidPng("brush.png", 3, 3, kRed));
    struct Move {
        Vec2 from, to;
    };
    const float diagonal = 600.f / std::sqrt(2.f);
    for (const Move& m : {Move{Vec2(20.f, 20.f), Vec2(620.f, 20.f)},
                          Move{Vec2(10.f, 10.f), Vec2(10.f + diagonal, 10.f + diagonal)}}) {
        auto canvas = RenderTexture::create(640, 640);
        canvas->clear(1.f, 1.f, 1.f, 1.f);
        EXPECT_NEAR(m.from.distance(m.to), 600.f, 0.01f);
        EXPECT_GE(RenderTexture::strokePoints(m.from, m.to).size(), 601u);
        canvas->eraseStroke(*brush, m.from, m.to);
        for (int i = 0; i <= 600; ++i) {
            const Vec2 p = m.from + (m.to - m.from) * (static_cast<float>(i) / 600.f);
            const int x = static_cast<int>(std::floor(p.x));
            const int y = static_cast<int>(std::floor(p.y));
            ASSERT_EQ(canvas->alphaAt(x, y), 0) << "gap at " << x << "," << y;
        }
        EXPECT_EQ(canvas->alphaAt(320, 300), 255);
    }
    EXPECT_EQ(RenderTexture::strokePoints(Vec2(1.f, 1.f), Vec2(1.f, 1.f)).size(), 1u);
}

}  // namespace
