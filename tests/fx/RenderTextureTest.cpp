#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Sprite.h"
#include "engine/fx/RenderTexture.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// The arguments are alpha, red, green, blue, and the colour parts are already multiplied by alpha,
// so half-transparent white is 128 in all four.
constexpr std::uint32_t kRed = packArgb(255, 255, 0, 0);
constexpr std::uint32_t kBlue = packArgb(255, 0, 0, 255);

class RenderTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::getInstance()->setSearchPaths({dir.path()});
        TextureCache::getInstance()->removeAll();
    }
    void TearDown() override { TextureCache::getInstance()->removeAll(); }

    // Writes the image into the search folder and returns its bare name, so the call can be passed
    // straight to Sprite::create.
    std::string solidPng(const std::string& name, int w, int h, std::uint32_t p) {
        Image img(w, h);
        img.fill(p);
        EXPECT_TRUE(img.savePng(dir.path() + "/" + name));
        return name;
    }

    // A disc brush: opaque within `core` of its radius, its alpha falling by `ramp` per radius beyond.
    std::string discPng(const std::string& name, int side, double core, double ramp) {
        Image disc(side, side);
        const double mid = (side - 1) / 2.0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double d = std::hypot(x - mid, y - mid) / (side / 2.0);
                const auto a = static_cast<std::uint8_t>(d >= 1.0 ? 0 : d < core ? 255 : (1.0 - d) * ramp);
                disc.setPixel(x, y, packArgb(a, a, a, a));
            }
        EXPECT_TRUE(disc.savePng(dir.path() + "/" + name));
        return name;
    }

    testing_support::TempDir dir;
};

// Outside a begin and end pair, visitNode draws at once. Canvas coordinates match node
// coordinates, with y = 0 as the first row.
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
    // The parent adds 3 and the child 1, so the 2 by 2 sprite covers x from 4 to 6. Without the
    // parent's transform it would start at x = 1 and leave pixel (4, 0) empty.
    parent.setPosition(3.f, 0.f);
    Sprite* child = parent.addChild(Sprite::create(solidPng("blue.png", 2, 2, kBlue)));
    child->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    child->setPosition(1.f, 0.f);
    canvas->visitNode(*child);
    EXPECT_EQ(canvas->readPixel(4, 0), kBlue);
    EXPECT_EQ(canvas->readPixel(5, 1), kBlue);
    EXPECT_EQ(canvas->alphaAt(3, 0), 0);
    // Reads just outside either side of the canvas give 0.
    EXPECT_EQ(canvas->readPixel(-1, 0), 0u);
    EXPECT_EQ(canvas->readPixel(6, 0), 0u);
}

// Between begin and end, visited nodes wait until renderNow or end. The red sprite is visited
// first but must finish on top, because its global z of 1 beats the blue one's 0.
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
    // Draws what is waiting but leaves the batch open. Blue at the end shows that the red sprite
    // was not kept and drawn a second time.
    canvas->renderNow();
    EXPECT_EQ(canvas->readPixel(0, 0), kRed);
    canvas->clear(0.f, 0.f, 0.f, 0.f);
    canvas->visitNode(*under);
    canvas->end();
    EXPECT_EQ(canvas->readPixel(1, 1), kBlue);
    EXPECT_FALSE(canvas->isDrawing());
}

// Half-transparent red over blue gives red 128 and blue 255 * 127 / 255 = 127. With ERASER the
// canvas adds no colour and scales what lies beneath by the same 127 / 255, alpha included.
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

// A 4 by 4 brush centred on (10, 10) covers pixels 8 to 11 on each axis, and the loop also looks
// at a border of two pixels around it.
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
    // A limit of 1 counts only fully erased pixels: all 16 inside the rectangle, or 16 of the 400
    // on the canvas. A rectangle wholly outside gives 0.
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(Rect(8.f, 8.f, 4.f, 4.f), 1), 1.f);
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(1), 16.f / 400.f);
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(Rect(100.f, 100.f, 5.f, 5.f), 1), 0.f);

    // An alpha of 128 leaves 127 / 255 of what was there, so opaque white drops to 127 in every
    // channel rather than to nothing.
    auto soft = Sprite::create(solidPng("soft.png", 2, 2, packArgb(128, 128, 128, 128)));
    canvas->eraseDabs(*soft, {Vec2(3.f, 3.f)});
    EXPECT_EQ(canvas->readPixel(2, 2), packArgb(127, 127, 127, 127));
    EXPECT_EQ(canvas->alphaAt(1, 2), 255);

    // Painting dabs keep the brush's blend.
    auto paint = Sprite::create(solidPng("paint.png", 2, 2, kBlue));
    canvas->drawDabs(*paint, {Vec2(17.f, 17.f)});
    EXPECT_EQ(canvas->readPixel(16, 16), kBlue);
}

// Moves 600 units in one go, along a row and along a diagonal, and samples the path once per unit
// to find gaps. Each diagonal component is 600 / sqrt(2), about 424.26, so both moves have the
// same length.
TEST_F(RenderTextureTest, FastMoveOf600UnitsLeavesNoGap) {
    auto brush = Sprite::create(solidPng("brush.png", 3, 3, kRed));
    struct Move {
        Vec2 from, to;
    };
    const float diagonal = 600.f / std::sqrt(2.f);
    for (const Move& m :
         {Move{Vec2(20.f, 20.f), Vec2(620.f, 20.f)}, Move{Vec2(10.f, 10.f), Vec2(10.f + diagonal, 10.f + diagonal)}}) {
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
        // This pixel lies well off both paths, so a stroke that wiped the whole canvas would fail
        // here.
        EXPECT_EQ(canvas->alphaAt(320, 300), 255);
    }
    // A move of no length still gives one dab, so a tap leaves a mark.
    EXPECT_EQ(RenderTexture::strokePoints(Vec2(1.f, 1.f), Vec2(1.f, 1.f)).size(), 1u);
}

// A scaled brush is scaled once for a batch of dabs and each dab is placed to the nearest pixel: the strokes
// erase what dab-by-dab drawing erases, within the half pixel by which a dab may move.
TEST_F(RenderTextureTest, ScaledBrushBatchesEraseAsSingleDabs) {
    auto brush = Sprite::create(discPng("disc.png", 40, 0.6, 637.0));
    brush->setScale(0.55f, 0.7f);
    const std::vector<Vec2> points = RenderTexture::strokePoints(Vec2(20.3f, 30.6f), Vec2(170.1f, 90.2f));
    auto batched = RenderTexture::create(200, 120);
    auto single = RenderTexture::create(200, 120);
    for (RenderTexture* canvas : {batched.get(), single.get()}) canvas->clear(1.f, 1.f, 1.f, 1.f);
    batched->eraseDabs(*brush, points);
    for (const Vec2& p : points) single->eraseDabs(*brush, {p});
    EXPECT_NEAR(batched->fractionBelowAlpha(128), single->fractionBelowAlpha(128), 0.005f);
    EXPECT_GT(single->fractionBelowAlpha(128), 0.05f);
    int worst = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) worst = std::max(worst, std::abs(batched->alphaAt(x, y) - single->alphaAt(x, y)));
    EXPECT_LE(worst, 64) << "a dab moved by more than half a pixel";
    EXPECT_EQ(batched->alphaAt(95, 60), 0);
    EXPECT_EQ(batched->alphaAt(100, 5), 255);
}

// Erasing applied straight to the canvas's pixels (a stroke's dabs batched where each is one whole-pixel copy of
// the brush at full opacity, dab by dab otherwise, pixman's path where neither applies) gives the pixels of one
// pixman composite per dab: strokes every way and past the canvas's edges, over a uniform canvas and over varied
// partly transparent content, with the brush tinted, faded, scaled, rotated and mirrored, and dabs with a sprite
// drawn between them in one batch.
TEST_F(RenderTextureTest, ErasingGivesThePixelsOfOneCompositePerDab) {
    constexpr int kW = 120;
    constexpr int kH = 90;
    Image varied(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto a = static_cast<std::uint8_t>((x * 29 + y * 13) % 256);
            varied.setPixel(x, y,
                            (x + y) % 7 == 0 ? 0u : packArgb(a, a, static_cast<std::uint8_t>(a * (x % 4) / 3), a / 2));
        }
    ASSERT_TRUE(varied.savePng(dir.path() + "/varied.png"));
    solidPng("patch.png", 30, 30, kBlue);

    struct Case {
        const char* name;
        Vec2 from, to;
        bool variedCanvas = false;
        Color3B tint = Color3B::WHITE;
        std::uint8_t opacity = 255;
        Vec2 scale{1.f, 1.f};
        float rotation = 0.f;
        bool flipped = false;
    };
    // clang-format off
    const Case cases[] = {
        {"horizontal",            {10.3f, 45.2f},  {110.6f, 45.2f}},
        {"vertical",              {60.1f, 5.5f},   {60.1f, 85.3f}},
        {"diagonal",              {5.2f, 7.7f},    {115.4f, 82.1f}},
        {"short",                 {40.2f, 40.7f},  {41.9f, 41.3f}},
        {"off the left and right", {-30.f, 20.f},  {150.f, 70.f}},
        {"off the top and bottom", {30.f, 105.f},  {95.f, -20.f}},
        {"backwards over content", {112.5f, 60.4f}, {8.1f, 30.9f}, true},
        {"tinted",                {5.2f, 80.7f},   {115.4f, 12.1f}, true, {200, 30, 90}},
        {"faded",                 {5.2f, 7.7f},    {115.4f, 82.1f}, true, Color3B::WHITE, 140},
        {"scaled",                {5.2f, 7.7f},    {115.4f, 82.1f}, true, Color3B::WHITE, 255, {0.55f, 0.7f}},
        {"scaled and faded",      {-10.f, 40.f},   {130.f, 50.f},   true, Color3B::WHITE, 90, {1.6f, 1.3f}},
        {"rotated",               {5.2f, 7.7f},    {115.4f, 82.1f}, true, Color3B::WHITE, 255, {1.f, 1.f}, 30.f},
        {"mirrored",              {10.3f, 45.2f},  {110.6f, 45.2f}, true, Color3B::WHITE, 255, {1.f, 1.f}, 0.f, true},
    };
    // clang-format on
    auto composited = std::make_shared<PixmanBackend>();
    composited->setDirectErase(false);
    auto direct = std::make_shared<PixmanBackend>();
    auto brush = Sprite::create(discPng("disc.png", 24, 0.5, 510.0));
    brush->setBlendFunc(BlendFunc::ERASER);
    auto content = Sprite::create("varied.png");
    content->setAnchorPoint(Vec2::ZERO);
    auto patch = Sprite::create("patch.png");
    patch->setPosition(60.f, 45.f);
    // Draws the canvas's content and one stroke (or, with `between`, dabs around a sprite in one batch) through
    // a backend.
    auto erase = [&](const std::shared_ptr<PixmanBackend>& backend, const Case& c, bool between) {
        Renderer::setCanvasBackend(backend);
        auto canvas = RenderTexture::create(kW, kH);
        canvas->clear(1.f, 1.f, 1.f, 1.f);
        if (c.variedCanvas) {
            canvas->clear(0.f, 0.f, 0.f, 0.f);
            canvas->visitNode(*content);
        }
        brush->setColor(c.tint);
        brush->setOpacity(c.opacity);
        brush->setScale(c.scale.x, c.scale.y);
        brush->setRotation(c.rotation);
        brush->setFlippedX(c.flipped);
        if (!between) {
            canvas->eraseStroke(*brush, c.from, c.to);
        } else {
            canvas->begin();
            const std::vector<Vec2> points = RenderTexture::strokePoints(c.from, c.to);
            for (std::size_t i = 0; i < points.size(); ++i) {
                brush->setPosition(points[i]);
                canvas->visitNode(*brush);
                if (i == points.size() / 2) canvas->visitNode(*patch);
            }
            canvas->end();
        }
        Image pixels = canvas->getImage();
        Renderer::setCanvasBackend(nullptr);
        return pixels;
    };
    Image untouched(kW, kH);
    untouched.fill(packArgb(255, 255, 255, 255));
    // With 256-bit vectors where the CPU has them, and without.
    const bool hasWide = PixmanBackend::setWideErase(true);
    for (const bool wide : {true, false})
        for (const Case& c : cases) {
            for (const bool between : {false, true}) {
                if ((between && c.opacity != 255) || (wide && !hasWide)) continue;
                PixmanBackend::setWideErase(wide);
                const Image a = erase(direct, c, between);
                const Image b = erase(composited, c, between);
                int changed = 0;
                int differ = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        differ += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
                        changed +=
                            a.pixel(x, y) != (c.variedCanvas ? varied.pixel(x, y) : untouched.pixel(x, y)) ? 1 : 0;
                    }
                EXPECT_EQ(differ, 0) << c.name << (between ? ", a sprite between dabs" : "") << (wide ? ", wide" : "");
                EXPECT_GT(changed, 60) << c.name << (between ? ", a sprite between dabs" : "");
            }
        }
    PixmanBackend::setWideErase(true);
}

TEST_F(RenderTextureTest, UnitDabsFollowTheMoveAndKeepOnlyWhatReachesTheCanvas) {
    auto canvas = RenderTexture::create(200, 100);
    auto brush = Sprite::create(solidPng("brush.png", 10, 10, kRed));  // reaches 5 units around a dab

    // Inside the canvas: one dab per whole unit of distance, from the start, short of the end.
    const Vec2 from(20.5f, 30.f);
    const Vec2 to(60.f, 60.25f);
    // The distance is about 49.75, which gives 49 dabs at distances 0 to 48 from the start.
    const float d = from.distance(to);
    const RenderTexture::UnitDabs inside = canvas->unitDabs(*brush, from, to);
    ASSERT_EQ(inside.drawn.size(), static_cast<std::size_t>(d));
    for (std::size_t j = 0; j < inside.drawn.size(); ++j) {
        const Vec2 expected = from + (to - from) * (static_cast<float>(j) / d);
        EXPECT_NEAR(inside.drawn[j].x, expected.x, 1e-4f);
        EXPECT_NEAR(inside.drawn[j].y, expected.y, 1e-4f);
    }
    EXPECT_EQ(inside.last, inside.drawn.back());

    // Far-off ends: only the dabs within the brush's reach of the canvas, however long the move.
    struct FarMove {
        const char* name;
        Vec2 from, to;
        std::size_t atLeast;  // dabs that must be drawn (the crossing of the canvas)
    };
    // The canvas grown by half the brush, 5 units, on each side. Its diagonal is about 237, so no
    // straight move can have more than about that many dabs inside, hence the limit of 240 below.
    const Rect reach(-5.f, -5.f, 210.f, 110.f);
    for (const FarMove& m : {FarMove{"out to 1e30", Vec2(100.f, 50.f), Vec2(1e30f, 1e30f), 60},
                             FarMove{"out to 1e9", Vec2(100.f, 50.f), Vec2(1e9f, 1e9f), 60},
                             FarMove{"in from 1e9", Vec2(1e9f, 50.f), Vec2(100.f, 50.f), 100},
                             FarMove{"across from -1e9 to 1e9", Vec2(-1e9f, 50.f), Vec2(1e9f, 50.f), 200},
                             FarMove{"far off only", Vec2(1e9f, 1e9f), Vec2(-1e9f, 1e9f), 0}}) {
        SCOPED_TRACE(m.name);
        const RenderTexture::UnitDabs dabs = canvas->unitDabs(*brush, m.from, m.to);
        EXPECT_GE(dabs.drawn.size(), m.atLeast);
        EXPECT_LE(dabs.drawn.size(), 240u);
        for (const Vec2& p : dabs.drawn) ASSERT_TRUE(reach.containsPoint(p)) << p.x << "," << p.y;
        // The last dab is reported even if it was not drawn. It stops between one and two units
        // short of the end; the second term allows for float rounding, since neighbouring floats
        // near 1e9 are 64 apart.
        EXPECT_LT(dabs.last.distance(m.to), 2.f + m.to.length() * 1e-6f) << "the last dab is near the end";
        canvas->clear(1.f, 1.f, 1.f, 1.f);
        canvas->eraseDabs(*brush, dabs.drawn);
        // No pixels are checked here; the point is that the stroke finishes however long the move
        // is.
        canvas->eraseStroke(*brush, m.from, m.to);
    }
    // A target that is not a number gives no dabs and leaves the last position at the start.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(canvas->unitDabs(*brush, from, Vec2(nan, 1.f)).drawn.empty());
    EXPECT_EQ(canvas->unitDabs(*brush, from, Vec2(nan, 1.f)).last, from);

    // A canvas with no pixels takes no dabs.
    auto none = RenderTexture::create(0, 0);
    EXPECT_TRUE(none->unitDabs(*brush, from, to).drawn.empty());
}

// The move is 2e9 units long, yet each of the 64 columns on its row must be erased, while a pixel
// 11 rows away stays opaque.
TEST_F(RenderTextureTest, EraseStrokeDrawsOnlyWhereTheMoveCrossesTheCanvas) {
    auto canvas = RenderTexture::create(64, 32);
    auto brush = Sprite::create(solidPng("brush.png", 3, 3, kRed));
    canvas->clear(1.f, 1.f, 1.f, 1.f);
    canvas->eraseStroke(*brush, Vec2(-1e9f, 16.f), Vec2(1e9f, 16.f));
    for (int x = 0; x < 64; ++x) ASSERT_EQ(canvas->alphaAt(x, 16), 0) << "gap at " << x;
    EXPECT_EQ(canvas->alphaAt(10, 5), 255);
}

// Tries one canvas with far too many pixels and one that is a single pixel too wide. Each becomes
// an empty image of size 0 by 0 and leaves one trace line.
TEST_F(RenderTextureTest, CanvasPastTheImageBoundIsEmptyAndTraced) {
    std::vector<std::string> lines;
    setTraceSink([&lines](const std::string& line) { lines.push_back(line); });
    auto tall = RenderTexture::create(640, 10485760);
    auto wide = RenderTexture::create(Image::kMaxSide + 1, 1);
    // The sink refers to a local vector, so it is removed before any ASSERT can leave the test
    // early.
    setTraceSink(nullptr);
    EXPECT_TRUE(tall->getImage().empty());
    EXPECT_TRUE(wide->getImage().empty());
    EXPECT_EQ(tall->getContentSize(), Size(0.f, 0.f));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("image-too-large 640x10485760"), std::string::npos) << lines[0];
    // An empty canvas takes every call and draws nothing.
    auto brush = Sprite::create(solidPng("brush.png", 3, 3, kRed));
    tall->clear(1.f, 1.f, 1.f, 1.f);
    tall->eraseStroke(*brush, Vec2(0.f, 0.f), Vec2(100.f, 100.f));
    EXPECT_EQ(tall->fractionBelowAlpha(1), 0.f);
    // The longest side is allowed with 4096 on the other but not with itself, so the total size is
    // limited as well as each side.
    EXPECT_TRUE(Image::fits(Image::kMaxSide, 4096));
    EXPECT_FALSE(Image::fits(Image::kMaxSide, Image::kMaxSide));
}

// Records the canvas calls a canvas makes of the installed canvas backend, drawing in software.
class CanvasLog : public PixmanBackend {
public:
    void drawCanvas(const DrawList& list, const Affine& toPixels, const std::shared_ptr<Image>& canvas) override {
        calls.emplace_back("draw");
        execute(list, toPixels, *canvas);
    }
    void readCanvas(Image& /*canvas*/) override { calls.emplace_back("read"); }
    void canvasWritten(const Image& /*canvas*/) override { calls.emplace_back("written"); }
    std::vector<std::string> calls;
};

TEST_F(RenderTextureTest, CanvasesDrawThroughTheCanvasBackendAndReadBackBeforePixelsAreRead) {
    auto log = std::make_shared<CanvasLog>();
    Renderer::setCanvasBackend(log);
    auto canvas = RenderTexture::create(8, 8);
    canvas->clear(1.f, 1.f, 1.f, 1.f);
    auto brush = Sprite::create(solidPng("brush.png", 2, 2, kRed));
    canvas->eraseDabs(*brush, {Vec2(4.f, 4.f)});
    EXPECT_EQ(canvas->alphaAt(4, 4), 0);
    EXPECT_FLOAT_EQ(canvas->fractionBelowAlpha(1), 4.f / 64.f);
    Renderer::setCanvasBackend(nullptr);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"written", "draw", "read", "read"}));
}

}  // namespace

// Game code measures rubbed-away areas every move: reading the canvas must not count as writing it, or every
// cached copy of it would be dropped and made again.
TEST_F(RenderTextureTest, ReadingTheCanvasKeepsItsVersion) {
    RenderTexture canvas(16, 16);
    canvas.clear(1.f, 0.f, 0.f, 1.f);
    const std::uint64_t version = canvas.getImage().version();
    EXPECT_EQ(canvas.fractionBelowAlpha(128), 0.f);
    EXPECT_EQ(canvas.fractionBelowAlpha(Rect(2.f, 2.f, 4.f, 4.f), 128), 0.f);
    EXPECT_EQ(canvas.alphaAt(3, 3), 255);
    EXPECT_EQ(canvas.getImage().version(), version);
}
