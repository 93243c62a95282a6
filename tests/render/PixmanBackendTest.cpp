#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Sprite.h"
#include "engine/host/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

using Sampling = PixmanBackend::Sampling;

// A small image of varied premultiplied pixels (every channel at most its alpha), with a transparent texel and
// an opaque one among them.
Image fixture() {
    Image img(7, 5);
    // The fixed seed makes the image repeatable from run to run. The order in which the three c()
    // calls below run is left to the compiler, so tests compare with img.pixel and not with
    // written-out colours.
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xffu;
    };
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const unsigned a = next();
            // The remainder by a + 1 lies between 0 and a, which keeps the pixel validly
            // premultiplied.
            auto c = [&]() { return static_cast<std::uint8_t>(a == 0 ? 0 : next() % (a + 1)); };
            img.setPixel(x, y, packArgb(static_cast<std::uint8_t>(a), c(), c(), c()));
        }
    // These two neighbours are set by hand because the midpoint test needs a clear texel right
    // beside a white one.
    img.setPixel(2, 1, 0);
    img.setPixel(3, 1, packArgb(255, 255, 255, 255));
    return img;
}

// 1.0 becomes 65536 and -1.5 becomes -98304.
std::int64_t fixed16(double v) {
    return static_cast<std::int64_t>(std::llround(v * 65536.0));
}

// The list drawn over two copies of `canvas`, by `one` and by `other`: the same pixels from both. `changed` counts
// the pixels the drawing changed, so that a list that draws nothing cannot pass unnoticed.
::testing::AssertionResult drawTheSame(const DrawList& list, const Affine& toPixels, PixmanBackend& one,
                                       PixmanBackend& other, const Image& canvas, int& changed) {
    Image a = canvas;
    Image b = canvas;
    one.execute(list, toPixels, a);
    other.execute(list, toPixels, b);
    changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return ::testing::AssertionFailure() << "the pixels differ at " << x << "," << y;
            changed += a.pixel(x, y) != canvas.pixel(x, y) ? 1 : 0;
        }
    return ::testing::AssertionSuccess();
}

TEST(PixmanBackendSampler, VectorRowsMatchScalarRowsOnRotatedFixtures) {
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(PixmanBackend::hasVectorSampling());
#endif
    const Image img = fixture();
    // One walk through the source: the direction and length of its step, its start, and an ARGB
    // factor for each channel, where 0xff keeps a channel and 0 clears it.
    struct Case {
        double degrees, scale;  // of the step through the source
        double u, v;            // first sample, in texels (may lie outside the image)
        std::uint32_t factors;
    };
    // clang-format off
    const Case cases[] = {
        {0.0, 1.0, -1.5, 2.25, 0xffffffffu},     {17.0, 1.0, -2.0, -1.0, 0xffffffffu},
        {45.0, 0.7, 0.3, -1.7, 0xffffffffu},     {90.0, 1.3, 3.1, -2.4, 0xffc87830u},
        {135.0, 0.5, 8.0, 1.2, 0x80808080u},     {200.0, 2.0, 7.9, 5.5, 0xffffffffu},
        {301.0, 0.9, -0.6, 4.8, 0x40ff00ffu},    {-33.0, 1.0, 1.0, 1.0, 0x00000000u},
        {-90.0, 0.25, 6.4, 0.6, 0xfe01fe01u},    {359.0, 3.0, -7.0, 3.3, 0xffffffffu},
    };
    // clang-format on
    for (const Case& c : cases) {
        const double rad = c.degrees * 3.14159265358979323846 / 180.0;
        const std::int64_t du = fixed16(std::cos(rad) * c.scale);
        const std::int64_t dv = fixed16(std::sin(rad) * c.scale);
        // Several rows of the same band, so that samples enter and leave the image on every side.
        for (int row = -3; row <= 3; ++row) {
            // Each row starts at a right angle to the step, by (-dv, du). At 90 degrees and scale
            // 1 the step is (0, 1), so row 1 starts one texel to the left of row 0.
            const std::int64_t fu = fixed16(c.u) - row * dv;
            const std::int64_t fv = fixed16(c.v) + row * du;
            // 23 is a multiple of neither 4 nor 8, so a path working in such groups also has to
            // handle leftover pixels.
            constexpr int kN = 23;
            // Both buffers start with the same marker, so a pixel written by just one of the paths
            // shows up as a difference.
            std::vector<std::uint32_t> scalar(kN, 0xdeadbeefu);
            std::vector<std::uint32_t> vector(kN, 0xdeadbeefu);
            PixmanBackend::sampleRow(img, fu, fv, du, dv, c.factors, scalar.data(), kN, Sampling::Scalar);
            PixmanBackend::sampleRow(img, fu, fv, du, dv, c.factors, vector.data(), kN, Sampling::Vector);
            for (int i = 0; i < kN; ++i)
                ASSERT_EQ(vector[static_cast<std::size_t>(i)], scalar[static_cast<std::size_t>(i)])
                    << c.degrees << " degrees, row " << row << ", pixel " << i;
        }
    }
}

TEST(PixmanBackendSampler, SamplesTexelCentresMidpointsAndTheOutside) {
    const Image img = fixture();
    for (const Sampling sampling : {Sampling::Scalar, Sampling::Vector}) {
        std::uint32_t out[4] = {};
        // Whole-texel positions give the texels themselves.
        PixmanBackend::sampleRow(img, 1 << 16, 3 << 16, 1 << 16, 0, 0xffffffffu, out, 4, sampling);
        // The walk starts at (1, 3) and moves one texel right each time, giving texels 1 to 4 of
        // row 3.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], img.pixel(1 + i, 3));
        // Halfway between the transparent texel (2,1) and the opaque white one (3,1): half of white.
        PixmanBackend::sampleRow(img, (2 << 16) + 0x8000, 1 << 16, 0, 0, 0xffffffffu, out, 1, sampling);
        // Half of 255 is 127.5 and the filter drops the fraction, so 127 is expected, while the
        // factors below do round.
        EXPECT_EQ(out[0], packArgb(127, 127, 127, 127));
        // Factors scale each channel, rounded.
        PixmanBackend::sampleRow(img, 3 << 16, 1 << 16, 0, 0, 0x80ff4000u, out, 1, sampling);
        EXPECT_EQ(out[0], packArgb(128, 255, 64, 0));
        // Far outside the image everything is transparent; half a texel off an edge is half of it.
        PixmanBackend::sampleRow(img, -(5 << 16), -(5 << 16), 0, 0, 0xffffffffu, out, 1, sampling);
        EXPECT_EQ(out[0], 0u);
        PixmanBackend::sampleRow(img, 4 << 16, -0x8000, 0, 0, 0xffffffffu, out, 1, sampling);
        // The sample at v = -0.5 weighs row 0 and the empty space above it equally. The integer
        // division by 2 drops the fraction as the filter does.
        const std::uint32_t edge = img.pixel(4, 0);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_EQ((out[0] >> shift) & 0xffu, ((edge >> shift) & 0xffu) / 2u) << shift;
    }
}

TEST(PixmanBackendOpaque, LoadedImagesKnowWhetherTheyAreOpaqueAndDrawTheSame) {
    testing_support::TempDir dir;
    FileUtils::getInstance()->setSearchPaths({dir.path()});
    // The cache goes by file name and outlives this test, so images from earlier tests are dropped
    // here and those of this directory at the end.
    TextureCache::getInstance()->removeAll();
    Image opaque(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            opaque.setPixel(x, y,
                            packArgb(255, static_cast<std::uint8_t>(60 * x), static_cast<std::uint8_t>(90 * y), 7));
    ASSERT_TRUE(opaque.savePng(dir.path() + "/opaque.png"));
    Image almost = opaque;
    // One pixel at alpha 254, in the last place of the last row, is enough to make the image not
    // opaque, so the check on loading has to reach the end.
    almost.setPixel(3, 2, packArgb(254, 10, 10, 10));
    ASSERT_TRUE(almost.savePng(dir.path() + "/almost.png"));

    Image loaded;
    ASSERT_TRUE(loaded.loadPng(dir.path() + "/opaque.png"));
    EXPECT_TRUE(loaded.isOpaque());
    // The new pixel is opaque too, yet any setPixel withdraws the knowledge, which spares a fresh
    // scan of the image.
    loaded.setPixel(0, 0, packArgb(255, 1, 2, 3));
    EXPECT_FALSE(loaded.isOpaque());  // not known any more
    ASSERT_TRUE(loaded.loadPng(dir.path() + "/almost.png"));
    EXPECT_FALSE(loaded.isOpaque());
    EXPECT_FALSE(Image(2, 2).isOpaque());

    // Whole, scaled, faded and partly off-target opaque sprites give the pixels blending gives.
    const std::uint32_t background = packArgb(200, 10, 150, 90);
    auto draw = [&](const std::string& file, float x, float y, float scale, std::uint8_t opacity) {
        Node root;
        Sprite* s = root.addChild(Sprite::create(file));
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(x, y);
        s->setScale(scale);
        s->setOpacity(opacity);
        Image target(6, 5);
        target.fill(background);
        Renderer renderer;
        // The matrix turns upward y into downward rows, row = 5 - y, so y = 0 is the bottom edge
        // of the target.
        renderer.draw(root, Affine::identity(), Affine{1.f, 0.f, 0.f, -1.f, 0.f, 5.f}, target);
        return target;
    };
    {
        // At (1, 1) the 4 x 3 sprite spans y 1 to 4, which is rows 1 to 3, so texel (x, y) lands
        // on pixel (1 + x, 1 + y).
        const Image out = draw("opaque.png", 1.f, 1.f, 1.f, 255);
        EXPECT_EQ(out.pixel(0, 0), background);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(out.pixel(1 + x, 1 + y), opaque.pixel(x, y)) << x << "," << y;
        EXPECT_EQ(out.pixel(5, 4), background);
    }
    {
        // Here the sprite spans x 3 to 7 and y -1 to 2. Columns 3 to 5 and rows 3 to 4 remain
        // inside the target, so the copy has to be cut on the right and at the bottom.
        const Image out = draw("opaque.png", 3.f, -1.f, 1.f, 255);
        EXPECT_EQ(out.pixel(3, 3), opaque.pixel(0, 0));
        EXPECT_EQ(out.pixel(5, 4), opaque.pixel(2, 1));
        EXPECT_EQ(out.pixel(2, 4), background);
        EXPECT_EQ(out.pixel(4, 2), background);
    }
    {
        // 6 x 4.5 units: rows 1 to 4 of the target, edge pixels repeated.
        const Image out = draw("opaque.png", 0.f, 0.f, 1.5f, 255);
        EXPECT_EQ(out.pixel(0, 0), background);
        for (int y = 1; y < 5; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(out.pixel(x, y) >> 24, 255u) << x << "," << y;
        EXPECT_EQ(out.pixel(0, 4), opaque.pixel(0, 2));
    }
    {
        const Image out = draw("opaque.png", 0.f, 0.f, 1.f, 128);
        EXPECT_LT(out.pixel(0, 4) >> 24, 255u);  // faded: blended with the background, not copied
        // Alpha comes to about 128 + 200 x 127 / 255 = 228, between the background's 200 and full.
        EXPECT_GT(out.pixel(0, 4) >> 24, 200u);
    }
    TextureCache::getInstance()->removeAll();
}

// Upright quads drawn at a scale, through kept scaled copies and by sampling every frame: the frames are the same
// pixels (the copies hold pixman's own samples), on the frames that make the copies and on those that reuse them,
// after the image is written, and the copies go with their image.
TEST(PixmanBackendScaledCopies, KeptCopiesGiveTheFramesSamplingGives) {
    auto image = std::make_shared<Image>(fixture());
    struct Case {
        const char* name;
        Affine transform;
        Size size;
        Color3B tint;
        std::uint8_t opacity;
        BlendFunc blend;
        bool flipX;
        std::optional<Rect> clip;
    };
    const Case cases[] = {
        {"grown at a fraction",
         {1.f, 0.f, 0.f, 1.f, 1.3f, 2.6f},
         {16.1f, 11.7f},
         Color3B::WHITE,
         255,
         BlendFunc::NORMAL,
         false,
         std::nullopt},
        {"shrunk",
         {1.f, 0.f, 0.f, 1.f, 20.25f, 3.f},
         {4.2f, 3.1f},
         Color3B::WHITE,
         255,
         BlendFunc::NORMAL,
         false,
         std::nullopt},
        {"flipped, tinted, faded",
         {1.f, 0.f, 0.f, 1.f, 4.5f, 12.f},
         {13.f, 9.f},
         Color3B{200, 90, 30},
         140,
         BlendFunc::NORMAL,
         true,
         std::nullopt},
        {"added",
         {1.f, 0.f, 0.f, 1.f, 9.f, 9.f},
         {17.f, 12.f},
         Color3B{90, 250, 120},
         200,
         BlendFunc::ADDITIVE,
         false,
         std::nullopt},
        {"erasing",
         {1.f, 0.f, 0.f, 1.f, 2.f, 1.f},
         {21.f, 15.f},
         Color3B::WHITE,
         255,
         BlendFunc::ERASER,
         false,
         std::nullopt},
        {"off the target and clipped",
         {1.f, 0.f, 0.f, 1.f, 22.7f, -4.4f},
         {14.f, 14.f},
         Color3B::WHITE,
         255,
         BlendFunc::NORMAL,
         false,
         Rect(24.f, 0.f, 5.f, 6.f)},
    };
    DrawList list;
    for (const Case& c : cases) {
        Quad q;
        q.image = image;
        q.source = wholeImage(*image);
        q.size = c.size;
        q.transform = c.transform;
        q.tint = c.tint;
        q.opacity = c.opacity;
        q.blend = c.blend;
        q.flipX = c.flipX;
        q.clip = c.clip;
        list.add(q);
    }
    const Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, 24.f};
    PixmanBackend kept;
    PixmanBackend sampled;
    sampled.setScaledCopies(false);
    auto frame = [&](PixmanBackend& backend) {
        Image target(32, 24);
        target.fill(packArgb(230, 40, 120, 200));
        backend.execute(list, toPixels, target);
        return target;
    };
    auto same = [](const Image& a, const Image& b) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return ::testing::AssertionFailure() << "differs at " << x << "," << y;
        return ::testing::AssertionSuccess();
    };
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(frame(kept), frame(sampled))) << "frame " << i;
    EXPECT_GT(kept.scaledCopyStats().made, 0u);
    EXPECT_GT(kept.scaledCopyStats().hits, 0u);
    EXPECT_EQ(sampled.scaledCopyStats().made, 0u);

    // Written pixels are drawn, not the copy made from the old ones.
    image->setPixel(4, 2, packArgb(255, 0, 255, 0));
    image->setPixel(0, 0, packArgb(255, 255, 0, 0));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(frame(kept), frame(sampled))) << "after a write, frame " << i;

    // Each case separately (one quad a list, one backend for all of them), against sampling.
    for (const Quad& q : std::vector<Quad>(list.quads)) {
        list.quads = {q};
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(frame(kept), frame(sampled))) << "alone, frame " << i;
    }

    // The copies go with their image.
    EXPECT_GT(kept.scaledCopyStats().bytes, 0u);
    list.quads.clear();
    image.reset();
    Quad fill;
    fill.size = Size(1.f, 1.f);
    list.add(fill);
    frame(kept);
    EXPECT_EQ(kept.scaledCopyStats().entries, 0u);
    EXPECT_EQ(kept.scaledCopyStats().bytes, 0u);
}

// A large copy is resampled in row bands on the helper threads at its image's first draw; a quad that moves is
// sampled directly rather than copied anew on every frame, and copied once it stays put. Every frame equals sampling.
TEST(PixmanBackendScaledCopies, CopiesMadeAtTheFirstDrawAndInBandsGiveTheSampledFrames) {
    const Image tile = fixture();
    auto image = std::make_shared<Image>(61, 43);
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            image->setPixel(x, y, tile.pixel((x * 3 + y) % tile.width(), (y * 5 + x / 7) % tile.height()));
    Quad q;
    q.image = image;
    q.source = wholeImage(*image);
    q.size = Size(452.3f, 301.7f);
    DrawList list;
    list.add(q);
    const Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, 320.f};
    PixmanBackend kept;
    PixmanBackend sampled;
    sampled.setScaledCopies(false);
    auto frame = [&](PixmanBackend& backend, float x) {
        list.quads[0].transform = Affine{1.f, 0.f, 0.f, 1.f, x, 7.4f};
        Image target(480, 320);
        target.fill(packArgb(255, 40, 120, 200));
        backend.execute(list, toPixels, target);
        return target;
    };
    auto same = [&](float x) {
        const Image a = frame(kept, x);
        const Image b = frame(sampled, x);
        for (int y = 0; y < a.height(); ++y)
            for (int px = 0; px < a.width(); ++px)
                if (a.pixel(px, y) != b.pixel(px, y))
                    return ::testing::AssertionFailure() << "differs at " << px << "," << y;
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(same(3.2f));
    EXPECT_EQ(kept.scaledCopyStats().made, 1u) << "made at the first draw";
    EXPECT_EQ(kept.scaledCopyStats().hits, 0u);
    EXPECT_TRUE(same(3.2f));
    EXPECT_EQ(kept.scaledCopyStats().hits, 1u);
    for (const float x : {4.1f, 5.3f, 6.8f, 8.0f}) EXPECT_TRUE(same(x)) << "moving, at " << x;
    EXPECT_EQ(kept.scaledCopyStats().made, 1u) << "a moving quad is sampled";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(8.0f)) << "at rest, frame " << i;
    EXPECT_EQ(kept.scaledCopyStats().made, 2u) << "copied once at rest";

    // The same pixels with the rows resampled on the calling thread alone.
    kept.setSharedBands(false);
    EXPECT_TRUE(same(9.5f));
    EXPECT_TRUE(same(9.5f));
    EXPECT_EQ(kept.scaledCopyStats().made, 3u);
}

// The copies held follow the target's size: four targets' worth of pixels, past which quads are sampled (the
// same pixels); a smaller target lets go of what its own budget cannot hold.
TEST(PixmanBackendScaledCopies, CopiesHeldFollowTheTargetsSize) {
    std::vector<std::shared_ptr<Image>> images;
    for (int i = 0; i < 5; ++i) {
        auto image = std::make_shared<Image>(256, 256);
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) {
                const auto a = static_cast<std::uint8_t>(60 + (x * 7 + y * 3 + i * 50) % 140);
                image->setPixel(x, y, packArgb(a, a, static_cast<std::uint8_t>(a * (x % 5) / 4), a / 3));
            }
        images.push_back(image);
    }
    auto frame = [&](PixmanBackend& backend, int side) {
        DrawList list;
        for (const auto& image : images) {
            Quad q;
            q.image = image;
            q.source = wholeImage(*image);
            q.size = Size(static_cast<float>(side), static_cast<float>(side));
            list.add(q);
        }
        const Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, static_cast<float>(side)};
        Image target(side, side);
        target.fill(packArgb(255, 40, 120, 200));
        backend.execute(list, toPixels, target);
        return target;
    };
    PixmanBackend kept;
    PixmanBackend sampled;
    sampled.setScaledCopies(false);
    constexpr std::size_t kLarge = std::size_t{1024} * 1024 * 4;  // a 1024x1024 target
    for (int i = 0; i < 2; ++i) {
        const Image a = frame(kept, 1024);
        const Image b = frame(sampled, 1024);
        ASSERT_TRUE(std::equal(a.data(), a.data() + a.bytes() / 4, b.data())) << "frame " << i;
    }
    EXPECT_EQ(kept.scaledCopyStats().made, 4u) << "four of the five full-target copies fit";
    EXPECT_EQ(kept.scaledCopyStats().bytes, 4 * kLarge);
    for (int i = 0; i < 4; ++i) {
        const Image a = frame(kept, 640);
        const Image b = frame(sampled, 640);
        ASSERT_TRUE(std::equal(a.data(), a.data() + a.bytes() / 4, b.data())) << "smaller, frame " << i;
    }
    EXPECT_LE(kept.scaledCopyStats().bytes, std::size_t{4} * 640 * 640 * 4) << "held past the smaller target's budget";
    EXPECT_GT(kept.scaledCopyStats().bytes, 0u);
}

// A frame readied ahead (and the copy pixels beside it) gives the frames of one that is not; readied at another size
// it is dropped. The quad covers the frame scaled, so its copy takes the readied pixels.
TEST(PixmanBackendScaledCopies, FramesReadiedAheadGiveTheSameFrames) {
    const Image tile = fixture();
    auto image = std::make_shared<Image>(37, 29);
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x) image->setPixel(x, y, tile.pixel(x % tile.width(), y % tile.height()));
    Quad q;
    q.image = image;
    q.source = wholeImage(*image);
    q.size = Size(96.f, 64.f);
    q.transform = Affine{1.f, 0.f, 0.f, 1.f, 16.f, 0.f};
    DrawList list;
    list.add(q);
    const Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, 64.f};
    const std::uint32_t clear = packArgb(255, 40, 120, 200);
    auto frames = [&](PixmanBackend& backend) {
        std::vector<Image> out;
        for (int i = 0; i < 2; ++i) {
            backend.beginFrame(128, 64, clear);
            backend.drawFrame(list, toPixels);
            out.push_back(backend.readFrame());
        }
        return out;
    };
    PixmanBackend plain;
    const std::vector<Image> expected = frames(plain);
    ASSERT_EQ(expected[0].pixel(2, 2), clear);
    ASSERT_NE(expected[0].pixel(40, 30), clear);
    for (const int readiedWidth : {128, 64}) {
        PixmanBackend readied;
        readied.prepareFrame(readiedWidth, 64);
        const std::vector<Image> got = frames(readied);
        for (std::size_t f = 0; f < got.size(); ++f) {
            ASSERT_EQ(got[f].width(), 128);
            ASSERT_EQ(got[f].height(), 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 128; ++x)
                    ASSERT_EQ(got[f].pixel(x, y), expected[f].pixel(x, y))
                        << "readied at " << readiedWidth << ", frame " << f << " at " << x << "," << y;
        }
        EXPECT_EQ(readied.scaledCopyStats().made, 1u);
        EXPECT_EQ(readied.scaledCopyStats().hits, 1u);
    }
}

// Erasing dabs applied directly give the pixels of one composite each: soft and opaque brush texels, opacity,
// dabs reaching past the target's edges, over pixels already clear, partly clear and of every channel value.
TEST(PixmanBackendDirectErase, DabsGiveThePixelsOfOneCompositeEach) {
    auto brush = std::make_shared<Image>(13, 11);
    for (int y = 0; y < brush->height(); ++y)
        for (int x = 0; x < brush->width(); ++x) {
            const double d = std::hypot(x - 6.0, y - 5.0) / 6.0;
            const auto a = static_cast<std::uint8_t>(d >= 1.0 ? 0 : d < 0.5 ? 255 : (1.0 - d) * 510.0);
            brush->setPixel(x, y, packArgb(a, a, a / 2, 0));
        }
    const Image canvas = [] {
        Image img(40, 30);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const auto a = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
                img.setPixel(x, y, x % 9 == 0 ? 0u : packArgb(a, a, static_cast<std::uint8_t>(a * (x % 3) / 2), a / 3));
            }
        return img;
    }();
    for (const std::uint8_t opacity : {255, 170, 1}) {
        DrawList list;
        for (int i = 0; i < 60; ++i) {
            Quad q;
            q.image = brush;
            q.source = wholeImage(*brush);
            q.size = Size(13.f, 11.f);
            q.blend = BlendFunc::ERASER;
            q.opacity = opacity;
            q.tint = Color3B{10, 200, 30};  // erasing reads alpha only
            q.transform = Affine::translation(-8.f + static_cast<float>(i) * 0.9f, -6.f + static_cast<float>(i % 37));
            list.add(q);
        }
        const Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, 30.f};
        PixmanBackend direct;
        PixmanBackend composited;
        composited.setDirectErase(false);
        int changed = 0;
        ASSERT_TRUE(drawTheSame(list, toPixels, direct, composited, canvas, changed)) << "opacity " << int{opacity};
        EXPECT_GT(changed, 100) << "opacity " << int{opacity};
    }
}

// An erasing dab of a whole brush.
Quad eraserDab(const std::shared_ptr<Image>& brush, std::uint8_t opacity, const Affine& transform) {
    Quad q;
    q.image = brush;
    q.source = wholeImage(*brush);
    q.size = Size(static_cast<float>(brush->width()), static_cast<float>(brush->height()));
    q.blend = BlendFunc::ERASER;
    q.opacity = opacity;
    q.transform = transform;
    return q;
}

// Every channel value under every brush alpha, erased once, then three times over with one more faded dab (the
// batched path and the dab-by-dab path in one list): the composite's rounding throughout.
TEST(PixmanBackendDirectErase, EveryChannelUnderEveryAlphaRoundsAsTheComposite) {
    auto brush = std::make_shared<Image>(256, 256);
    Image canvas(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const auto a = static_cast<std::uint8_t>(y);
            const auto c = static_cast<std::uint8_t>(x);
            brush->setPixel(x, y, packArgb(a, a, a, a));
            canvas.setPixel(x, y, packArgb(c, c, c, c));
        }
    const Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, 256.f};
    // With 256-bit vectors where the CPU has them, and without.
    const bool hasWide = PixmanBackend::setWideErase(true);
    for (const bool wide : {true, false})
        for (const int dabs : {1, 4}) {
            if (wide && !hasWide) continue;
            PixmanBackend::setWideErase(wide);
            DrawList list;
            for (int i = 0; i < dabs; ++i) list.add(eraserDab(brush, i == 3 ? 77 : 255, Affine::identity()));
            PixmanBackend direct;
            PixmanBackend composited;
            composited.setDirectErase(false);
            int changed = 0;
            EXPECT_TRUE(drawTheSame(list, toPixels, direct, composited, canvas, changed))
                << dabs << " dabs, wide " << wide;
            EXPECT_GT(changed, 30000) << dabs << " dabs";
        }
    PixmanBackend::setWideErase(true);
}

// Columns cleared by earlier dabs split a later dab's row in two; each side, widened to whole groups of pixels, must
// stop short of the other even when the cleared columns are fewer than a group: a brush row with one opaque texel,
// dabbed over itself in batches and then faded.
TEST(PixmanBackendDirectErase, DabsSplitByANarrowClearedRunEraseEachPixelOnce) {
    auto brush = std::make_shared<Image>(6, 2);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y) brush->setPixel(x, y, x == 1 ? 0xffffffffu : packArgb(20, 20, 20, 20));
    Image canvas(8, 4);
    canvas.fill(packArgb(255, 255, 255, 255));
    DrawList list;
    for (int i = 0; i < 11; ++i) list.add(eraserDab(brush, i == 10 ? 200 : 255, Affine::translation(1.f, 1.f)));
    PixmanBackend direct;
    PixmanBackend composited;
    composited.setDirectErase(false);
    int changed = 0;
    ASSERT_TRUE(drawTheSame(list, Affine{1.f, 0.f, 0.f, -1.f, 0.f, 4.f}, direct, composited, canvas, changed));
    EXPECT_EQ(changed, 12);
}

// A large rotated quad drawn with its bands shared out among threads gives the pixels of one thread drawing them
// all: over and adding, tinted and faded, reaching past the target's edges, over a target of varied pixels.
TEST(PixmanBackendSharedBands, LargeRotatedQuadsGiveTheOneThreadPixels) {
    auto art = std::make_shared<Image>(300, 260);
    for (int y = 0; y < art->height(); ++y)
        for (int x = 0; x < art->width(); ++x) {
            const auto a = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
            art->setPixel(x, y,
                          (x / 20 + y / 20) % 3 == 0 ? 0u : packArgb(a, a, static_cast<std::uint8_t>(a / 2), a / 3));
        }
    Image canvas(640, 700);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            canvas.setPixel(x, y, packArgb(255, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90));
    DrawList list;
    for (int i = 0; i < 3; ++i) {
        Quad q;
        q.image = art;
        q.source = wholeImage(*art);
        q.size = Size(300.f, 260.f);
        q.blend = i == 1 ? BlendFunc::ADDITIVE : BlendFunc::NORMAL;
        q.opacity = i == 2 ? 180 : 255;
        q.tint = i == 2 ? Color3B{250, 120, 40} : Color3B::WHITE;
        q.transform = Affine::translation(320.f + static_cast<float>(i) * 90.f, 350.f) *
                      Affine::rotationClockwise(17.f + 31.f * static_cast<float>(i)) *
                      Affine::scaling(2.1f - 0.3f * static_cast<float>(i), 1.9f) * Affine::translation(-150.f, -130.f);
        list.add(q);
    }
    const Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, 700.f};
    PixmanBackend shared;
    PixmanBackend alone;
    alone.setSharedBands(false);
    int changed = 0;
    ASSERT_TRUE(drawTheSame(list, toPixels, shared, alone, canvas, changed));
    EXPECT_GT(changed, 200000);
}

}  // namespace
