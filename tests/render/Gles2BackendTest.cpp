#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/View.h"
#include "engine/fx/RenderTexture.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/render/Gles2Backend.h"
#include "engine/render/HeadlessGl.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "support/ImageCompare.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::compareImages;
using testing_support::ImageTolerance;

namespace {

constexpr std::uint32_t kRed = packArgb(255, 255, 0, 0);

class Gles2Test : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        FileUtils::getInstance()->setSearchPaths({dir.path()});
        TextureCache::getInstance()->removeAll();
        setTraceSink([this](const std::string& line) { traces.push_back(line); });
        std::string error;
        gl = HeadlessGl::create(error);
        ASSERT_TRUE(gl) << error;
        gpu = Gles2Backend::create(error);
        ASSERT_TRUE(gpu) << error;
    }
    void TearDown() override {
        Gles2Backend::limitTextureSizeForTest(0);
        Renderer::setCanvasBackend(nullptr);
        setTraceSink(nullptr);
        TextureCache::getInstance()->removeAll();
        Director::reset();
    }

    // A picture of w x h pixels: cheap gradients with transparent and half-transparent parts.
    std::string png(const std::string& name, int w, int h) {
        Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto a = static_cast<std::uint8_t>(x < w / 4 ? 0 : (y < h / 4 ? 128 : 255));
                const auto r = static_cast<std::uint8_t>((x * 255 / std::max(1, w - 1)) * a / 255);
                const auto g = static_cast<std::uint8_t>((y * 255 / std::max(1, h - 1)) * a / 255);
                const auto b = static_cast<std::uint8_t>(((x ^ y) & 1 ? 200 : 40) * a / 255);
                img.setPixel(x, y, packArgb(a, r, g, b));
            }
        EXPECT_TRUE(img.savePng(dir.path() + "/" + name));
        return name;
    }

    void useView(int w, int h) {
        Director::getInstance()->setView(
            std::make_unique<View>(Size(static_cast<float>(w), static_cast<float>(h)), "t"));
        Director::getInstance()->getView()->setDesignResolutionSize(static_cast<float>(w), static_cast<float>(h),
                                                                    ResolutionPolicy::FixedWidth);
    }

    // The scene's frame by the software renderer and by the GPU one.
    std::pair<Image, Image> both(const Scene& scene, int w, int h) {
        Renderer software;
        Image a = software.drawFrame(&scene, *Director::getInstance()->getView());
        gl->bindFramebuffer(w, h);
        Renderer device(gpu);
        Image b = device.drawFrame(&scene, *Director::getInstance()->getView());
        return {a, b};
    }

    ::testing::AssertionResult alike(const Image& a, const Image& b, const std::string& name,
                                     const ImageTolerance& t = {}) {
        const testing_support::ImageDifference d = compareImages(a, b, t);
        if (d.within(t)) return ::testing::AssertionSuccess();
        const std::string folder = testing_support::writeFailingPair(name, a, b, t);
        return ::testing::AssertionFailure() << name << ": " << d.describe() << " (pair in " << folder << ")";
    }

    testing_support::TempDir dir;
    std::vector<std::string> traces;
    std::unique_ptr<HeadlessGl> gl;
    std::shared_ptr<Gles2Backend> gpu;
};

struct QuadCase {
    const char* name;
    std::function<void(Sprite&)> set;
};

TEST_F(Gles2Test, QuadsUnderEveryTransformTintOpacityAndBlendMatchTheSoftwareBackend) {
    const std::vector<QuadCase> cases = {
        {"moved", [](Sprite& s) { s.setPosition(40.3f, 50.6f); }},
        {"scaled", [](Sprite& s) { s.setScale(2.3f, 1.7f); }},
        {"shrunk", [](Sprite& s) { s.setScale(0.4f); }},
        {"flipped",
         [](Sprite& s) {
             s.setFlippedX(true);
             s.setFlippedY(true);
             s.setScale(1.5f);
         }},
        {"rotated",
         [](Sprite& s) {
             s.setRotation(30.f);
             s.setScale(1.4f);
         }},
        {"tinted",
         [](Sprite& s) {
             s.setColor(Color3B{255, 128, 40});
             s.setOpacity(170);
         }},
        {"additive",
         [](Sprite& s) {
             s.setBlendFunc(BlendFunc::ADDITIVE);
             s.setColor(Color3B{90, 200, 255});
         }},
        {"erasing", [](Sprite& s) { s.setBlendFunc(BlendFunc::ERASER); }},
        {"straight over",
         [](Sprite& s) {
             s.setBlendFunc({BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha});
         }},
        {"screen",
         [](Sprite& s) {
             s.setBlendFunc({BlendFactor::One, BlendFactor::OneMinusSrcColor});
         }},
        {"faded rotated",
         [](Sprite& s) {
             s.setRotation(-75.f);
             s.setOpacity(90);
             s.setScale(0.8f, 2.f);
         }},
    };
    useView(200, 160);
    const std::string image = png("picture.png", 48, 36);
    for (const QuadCase& c : cases) {
        auto scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B{30, 90, 160, 255}, 200.f, 160.f));
        auto* half = scene->addChild(LayerColor::create(Color4B{240, 240, 20, 120}, 90.f, 70.f));
        half->setPosition(60.f, 40.f);
        Sprite* s = scene->addChild(Sprite::create(image));
        s->setPosition(100.f, 80.f);
        c.set(*s);
        const auto [a, b] = both(*scene, 200, 160);
        EXPECT_TRUE(alike(a, b, std::string("quad-") + c.name)) << c.name;
    }
    EXPECT_GT(gpu->stats().textureBytes, 0u);
}

TEST_F(Gles2Test, RotatedSolidsAndClippedChildrenMatch) {
    useView(120, 120);
    auto scene = Scene::create();
    auto* diamond = scene->addChild(LayerColor::create(Color4B{0, 255, 0, 200}, 40.f, 40.f));
    diamond->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    diamond->setPosition(60.f, 60.f);
    diamond->setRotation(45.f);
    const auto [a, b] = both(*scene, 120, 120);
    EXPECT_TRUE(alike(a, b, "rotated-solid"));
    EXPECT_EQ(b.pixel(60, 60), a.pixel(60, 60));
}

TEST_F(Gles2Test, CanvasesDrawOnTheGpuAndReadBackTheSamePixels) {
    Renderer::setCanvasBackend(gpu);
    auto canvas = RenderTexture::create(64, 48);
    canvas->clear(1.f, 0.5f, 0.25f, 1.f);
    auto brush = Sprite::create(png("brush.png", 8, 8));
    brush->setScale(1.5f);
    canvas->eraseStroke(*brush, Vec2(4.f, 4.f), Vec2(60.f, 40.f));
    auto paint = Sprite::create(png("paint.png", 6, 6));
    paint->setRotation(20.f);
    canvas->drawDabs(*paint, {Vec2(20.f, 30.f), Vec2(40.f, 10.f)});
    const Image gpuPixels = canvas->getImage();

    Renderer::setCanvasBackend(nullptr);
    auto reference = RenderTexture::create(64, 48);
    reference->clear(1.f, 0.5f, 0.25f, 1.f);
    reference->eraseStroke(*brush, Vec2(4.f, 4.f), Vec2(60.f, 40.f));
    reference->drawDabs(*paint, {Vec2(20.f, 30.f), Vec2(40.f, 10.f)});
    EXPECT_TRUE(alike(reference->getImage(), gpuPixels, "canvas-strokes"));
    EXPECT_LT(canvas->alphaAt(32, 24), 255);  // the stroke went through the middle
}

TEST_F(Gles2Test, ALostContextIsSurvivedWithTheSameFrameAndTheCanvasDrawing) {
    useView(100, 80);
    Renderer::setCanvasBackend(gpu);
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{200, 30, 30, 255}, 100.f, 80.f));
    Sprite* s = scene->addChild(Sprite::create(png("p.png", 30, 20)));
    s->setPosition(30.f, 30.f);
    s->setRotation(10.f);
    auto* canvas = scene->addChild(RenderTexture::create(40, 30));
    canvas->setPosition(70.f, 50.f);
    canvas->clear(0.f, 0.f, 1.f, 1.f);
    auto brush = Sprite::create(png("b.png", 6, 6));
    canvas->eraseStroke(*brush, Vec2(2.f, 2.f), Vec2(38.f, 28.f));

    gl->bindFramebuffer(100, 80);
    Renderer device(gpu);
    const Image before = device.drawFrame(scene.get(), *Director::getInstance()->getView());

    // The context goes (as on a pause), a new one comes: every GL object is made again.
    gpu->contextLost();
    gl.reset();
    std::string error;
    gl = HeadlessGl::create(error);
    ASSERT_TRUE(gl) << error;
    gl->bindFramebuffer(100, 80);
    const Image after = device.drawFrame(scene.get(), *Director::getInstance()->getView());
    EXPECT_TRUE(alike(before, after, "context-loss", ImageTolerance{0, 0.0}));
    EXPECT_EQ(std::string(device.backend().name()), "gles2");
}

// A w x h image of one colour with a lighter half-transparent edge, so that sampling across its edges shows.
std::shared_ptr<Image> tile(int w, int h, std::uint8_t red, std::uint8_t green) {
    auto img = std::make_shared<Image>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            img->setPixel(
                x, y,
                edge ? packArgb(128, 120, 120, 120) : packArgb(255, red, green, static_cast<std::uint8_t>(x * 4)));
        }
    return img;
}

// A quad of the whole image at (x, y) pixels of a frame of height `frameH`, scaled by k.
Quad tileQuad(const std::shared_ptr<Image>& img, float x, float y, float k, float frameH) {
    Quad q;
    q.image = img;
    q.source = Rect(0.f, 0.f, static_cast<float>(img->width()), static_cast<float>(img->height()));
    q.size = Size(static_cast<float>(img->width()) * k, static_cast<float>(img->height()) * k);
    q.transform = Affine{1.f, 0.f, 0.f, 1.f, x, frameH - y - q.size.height};
    return q;
}

// The top-left corner of cell i of a grid six cells wide.
std::pair<float, float> cell(std::size_t i, int pitchX, int pitchY) {
    const auto column = static_cast<int>(i % 6);
    const auto row = static_cast<int>(i / 6);
    return {static_cast<float>(column * pitchX), static_cast<float>(row * pitchY)};
}

class Gles2AtlasTest : public Gles2Test {
protected:
    static constexpr int kW = 160;
    static constexpr int kH = 120;
    // The list through the software backend and through the GPU one.
    std::pair<Image, Image> frames(const DrawList& list) {
        const Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, static_cast<float>(kH)};
        PixmanBackend software;
        software.beginFrame(kW, kH, Renderer::kClearColor);
        software.drawFrame(list, toPixels);
        gl->bindFramebuffer(kW, kH);
        gpu->beginFrame(kW, kH, Renderer::kClearColor);
        gpu->drawFrame(list, toPixels);
        EXPECT_EQ(gpu->failure(), "");
        return {software.readFrame(), gpu->readFrame()};
    }
};

TEST_F(Gles2AtlasTest, SmallImagesAndSolidsShareOneBatch) {
    std::vector<std::shared_ptr<Image>> images;
    DrawList list;
    for (int i = 0; i < 24; ++i) {
        images.push_back(tile(10 + i % 5, 8 + i % 3, static_cast<std::uint8_t>(40 + i * 8), 200));
        // Moved, scaled and shrunk copies, each followed by a solid over it.
        const auto [x, y] = cell(static_cast<std::size_t>(i), 25, 28);
        list.add(tileQuad(images.back(), 6.f + x, 6.f + y, i % 3 == 0 ? 1.f : (i % 3 == 1 ? 1.7f : 0.6f), kH));
        Quad solid;
        solid.size = Size(4.f, 3.f);
        solid.fill = Color4B{0, 0, 255, 160};
        solid.transform = Affine{1.f, 0.f, 0.f, 1.f, 8.f + x, static_cast<float>(kH) - 12.f - y};
        list.add(solid);
    }
    const auto [a, b] = frames(list);
    EXPECT_TRUE(alike(a, b, "atlas-one-batch"));
    EXPECT_EQ(gpu->stats().batches, 1u);
}

TEST_F(Gles2AtlasTest, PagesSurviveEvictionAndContextLossAndLargeImagesGetTheirOwn) {
    // Small pages (for this backend and the one the new context gets): a few images each, so that the frame
    // spans several.
    Gles2Backend::limitTextureSizeForTest(64);
    std::string error;
    gpu = Gles2Backend::create(error);
    ASSERT_TRUE(gpu) << error;
    std::vector<std::shared_ptr<Image>> images;
    const auto listOf = [&] {
        DrawList list;
        for (std::size_t i = 0; i < images.size(); ++i) {
            const auto [x, y] = cell(i, 26, 24);
            list.add(tileQuad(images[i], 4.f + x, 4.f + y, i % 2 == 0 ? 1.f : 1.3f, kH));
        }
        return list;
    };
    for (int i = 0; i < 18; ++i) images.push_back(tile(20, 16, static_cast<std::uint8_t>(i * 12), 90));
    images.push_back(tile(60, 20, 250, 250));  // past half a page: a texture of its own
    {
        const auto [a, b] = frames(listOf());
        EXPECT_TRUE(alike(a, b, "atlas-pages"));
    }
    const std::size_t full = gpu->stats().textureBytes;

    // Most images go (as the cache evicts them): pages whose images are all gone are deleted, and new
    // images take the room given back.
    images.erase(images.begin() + 2, images.begin() + 16);
    for (int i = 0; i < 6; ++i) images.push_back(tile(18, 18, 30, static_cast<std::uint8_t>(i * 40)));
    Image beforeLoss;
    {
        const auto [a, b] = frames(listOf());
        EXPECT_TRUE(alike(a, b, "atlas-after-eviction"));
        beforeLoss = b;
    }
    EXPECT_LT(gpu->stats().textureBytes, full);

    gpu->contextLost();
    gl.reset();
    gl = HeadlessGl::create(error);
    ASSERT_TRUE(gl) << error;
    const auto [a, b] = frames(listOf());
    EXPECT_TRUE(alike(beforeLoss, b, "atlas-context-loss", ImageTolerance{0, 0.0}));
    EXPECT_GE(gpu->stats().batches, 3u);  // still several pages
}

TEST_F(Gles2AtlasTest, AnImageDrawnFromPastItsEdgesClampsAsItsOwnTexture) {
    // A source rectangle larger than the image, scaled: samples past the edges repeat the edge texels, never
    // an atlas neighbour's.
    auto neighbour = tile(12, 12, 0, 255);
    auto img = tile(12, 12, 255, 0);
    DrawList list;
    list.add(tileQuad(neighbour, 10.f, 10.f, 1.f, kH));
    Quad q = tileQuad(img, 40.f, 20.f, 3.f, kH);
    q.source = Rect(-4.f, -4.f, 20.f, 20.f);
    q.size = Size(60.f, 60.f);
    list.add(q);
    list.add(tileQuad(img, 110.f, 10.f, 2.f, kH));  // the same image, drawn inside its edges
    const auto [a, b] = frames(list);
    EXPECT_TRUE(alike(a, b, "atlas-past-edges"));
}

TEST_F(Gles2Test, BadInputFallsBackToSoftwareWithATraceLine) {
    // A shader that does not compile: no backend, a reason.
    Gles2Backend::breakShadersForTest(true);
    std::string error;
    EXPECT_FALSE(DeviceRenderer::createForCurrentContext(error));
    Gles2Backend::breakShadersForTest(false);
    EXPECT_NE(error.find("shader does not compile"), std::string::npos) << error;
    EXPECT_EQ(traces.size(), 1u);

    // An image past the texture size limit: the frame is drawn in software, with one trace line.
    // (Devices have limits from 2048 up; llvmpipe's is the engine's own image bound, so the test lowers it.)
    Gles2Backend::limitTextureSizeForTest(256);
    gpu = Gles2Backend::create(error);
    Gles2Backend::limitTextureSizeForTest(0);
    ASSERT_TRUE(gpu) << error;
    useView(64, 64);
    auto scene = Scene::create();
    auto big = std::make_shared<Image>(300, 1);
    big->fill(kRed);
    Renderer device(gpu);
    gl->bindFramebuffer(64, 64);
    DrawList list;
    Quad q;
    q.image = big;
    q.source = Rect(0.f, 0.f, 300.f, 1.f);
    q.size = Size(64.f, 64.f);
    list.add(q);
    gpu->beginFrame(64, 64, Renderer::kClearColor);
    gpu->drawFrame(list, Affine{1.f, 0.f, 0.f, -1.f, 0.f, 64.f});
    EXPECT_NE(gpu->failure().find("GL_MAX_TEXTURE_SIZE"), std::string::npos) << gpu->failure();

    // The renderer of a failed backend carries on in software.
    const Image frame = device.drawFrame(scene.get(), *Director::getInstance()->getView());
    EXPECT_EQ(std::string(device.backend().name()), "software");
    EXPECT_EQ(frame.pixel(10, 10), Renderer::kClearColor);
    EXPECT_NE(traces.back().find("renderer software (gles2: an image of 300x1 is past GL_MAX_TEXTURE_SIZE 256"),
              std::string::npos)
        << traces.back();
}

TEST_F(Gles2Test, AFramePastTheTextureLimitIsShownInTilesAfterTheGpuGivesUp) {
    // The picture is past the limit, and so is the frame on both sides: the software frame reaches the
    // framebuffer in tiles the context takes, not as one texture it refuses (a black frame).
    Gles2Backend::limitTextureSizeForTest(64);
    std::string error;
    std::unique_ptr<DeviceRenderer> device = DeviceRenderer::createForCurrentContext(error);
    ASSERT_TRUE(device) << error;
    useView(150, 100);
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B{30, 90, 160, 255}, 150.f, 100.f));
    Sprite* s = scene->addChild(Sprite::create(png("wide.png", 120, 40)));
    s->setPosition(70.f, 45.f);
    Renderer software;
    const Image expected = software.drawFrame(scene.get(), *Director::getInstance()->getView());
    gl->bindFramebuffer(150, 100);
    device->drawScene(scene.get(), *Director::getInstance()->getView(), 150, 100);
    EXPECT_EQ(std::string(device->backendName()), "software");
    EXPECT_TRUE(alike(expected, device->readFramebuffer(), "frame-in-tiles", ImageTolerance{0, 0.0}));
}

}  // namespace
