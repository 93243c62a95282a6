#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneAhead.h"
#include "engine/core/Sprite.h"
#include "engine/core/View.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// The channels are signed ints, so near can subtract them without wrapping below zero.
struct Argb {
    int a, r, g, b;
};

Argb unpack(std::uint32_t p) {
    return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
}

::testing::AssertionResult near(std::uint32_t actual, Argb expected, int tolerance = 1) {
    // The tolerance applies to each channel separately and includes its limit. Returning an
    // AssertionResult lets EXPECT_TRUE print both colours on failure.
    const Argb a = unpack(actual);
    if (std::abs(a.a - expected.a) <= tolerance && std::abs(a.r - expected.r) <= tolerance &&
        std::abs(a.g - expected.g) <= tolerance && std::abs(a.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << a.a << "," << a.r << "," << a.g << "," << a.b << ") want ("
                                         << expected.a << "," << expected.r << "," << expected.g << "," << expected.b
                                         << ")";
}

// Channels must lie between 0 and 255, because the casts keep just the low 8 bits.
std::uint32_t pack(Argb c) {
    return packArgb(static_cast<std::uint8_t>(c.a), static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                    static_cast<std::uint8_t>(c.b));
}

// All four are opaque, so their premultiplied and straight values are the same.
constexpr std::uint32_t kRed = packArgb(255, 255, 0, 0);
constexpr std::uint32_t kGreen = packArgb(255, 0, 255, 0);
constexpr std::uint32_t kBlue = packArgb(255, 0, 0, 255);
constexpr std::uint32_t kBlack = packArgb(255, 0, 0, 0);

class RendererTest : public testing_support::ImageFolderTest {
protected:
    // Writes a fixture PNG; `pixel(x, y)` gives premultiplied pixels, y from the top row.
    std::string png(const std::string& name, int w, int h, const std::function<std::uint32_t(int, int)>& pixel) {
        Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.setPixel(x, y, pixel(x, y));
        EXPECT_TRUE(img.savePng(dir.path() + "/" + name));
        return name;
    }

    // Draws a tree into a w x h target at one pixel per unit.
    Image render(const Node& root, int w, int h, std::uint32_t background = kBlack) {
        Image target(w, h);
        target.fill(background);
        Renderer renderer;
        // The matrix gives row = h - y. With h = 4, a sprite one unit high at y = 0 fills rows 3
        // to 4, the last pixel row.
        renderer.draw(root, Affine::identity(), Affine{1.f, 0.f, 0.f, -1.f, 0.f, static_cast<float>(h)}, target);
        return target;
    }

    // A sprite anchored at its bottom-left corner at (x, y).
    template <class Parent>
    Sprite* place(Parent& parent, const std::string& file, float x, float y, int z = 0) {
        Sprite* s = parent.addChild(Sprite::create(file), z);
        s->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        s->setPosition(x, y);
        return s;
    }
};

TEST_F(RendererTest, BlendFunctionsAndOpacityFollowTheirEquations) {
    struct Case {
        const char* name;
        BlendFunc blend;
        Argb src, dst;
        int opacity;
    };
    // Sources are premultiplied, so red 64 at alpha 128 stands for a straight red of about 128.
    const Case cases[] = {
        {"normal", BlendFunc::NORMAL, {128, 64, 0, 0}, {255, 0, 0, 200}, 255},
        {"normal-half", BlendFunc::NORMAL, {128, 64, 0, 0}, {255, 0, 0, 200}, 128},
        {"additive", BlendFunc::ADDITIVE, {255, 100, 50, 0}, {255, 100, 100, 100}, 255},
        {"additive-half", BlendFunc::ADDITIVE, {255, 100, 50, 0}, {255, 100, 100, 100}, 128},
        {"additive-saturates", BlendFunc::ADDITIVE, {255, 200, 0, 0}, {255, 100, 0, 0}, 255},
        {"eraser", BlendFunc::ERASER, {255, 255, 255, 255}, {255, 200, 100, 50}, 255},
        {"eraser-soft", BlendFunc::ERASER, {128, 128, 128, 128}, {255, 200, 100, 50}, 255},
        {"eraser-half", BlendFunc::ERASER, {255, 255, 255, 255}, {255, 200, 100, 50}, 128},
        {"straight-over",
         BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
         {128, 64, 0, 0},
         {255, 0, 0, 200},
         255},
    };
    for (const Case& c : cases) {
        // Each case has its own file name. The cache goes by name and would otherwise hand a later
        // case the image of an earlier one.
        const std::string file = solidPng(std::string(c.name) + ".png", 2, 2, pack(c.src));
        Node root;
        Sprite* s = place(root, file, 0, 0);
        s->setBlendFunc(c.blend);
        s->setOpacity(static_cast<std::uint8_t>(c.opacity));
        const Image out = render(root, 2, 2, pack(c.dst));

        const double op = c.opacity / 255.0;
        auto ch = [](int v) { return v / 255.0; };
        // Opacity scales the source alpha as well as its colours. In normal-half alpha is 128 x
        // 128 / 255, about 64, so the blue below keeps 200 x (1 - 0.252), about 150.
        const double sa = ch(c.src.a) * op;
        auto expect = [&](int s8, int d8) {
            const double sv = ch(s8) * op;
            const double dv = ch(d8);
            double v = 0;
            // The eraser adds nothing of its own and scales all four target channels, alpha
            // included. The straight-over case falls into the last branch: the renderer must treat
            // it like NORMAL, giving red 64 and not 64 multiplied by alpha once more, which would
            // be 32.
            if (c.blend == BlendFunc::ADDITIVE)
                v = std::min(1.0, dv + sv);
            else if (c.blend == BlendFunc::ERASER)
                v = dv * (1 - sa);
            else
                v = sv + dv * (1 - sa);
            return static_cast<int>(std::lround(v * 255));
        };
        const Argb want{expect(c.src.a, c.dst.a), expect(c.src.r, c.dst.r), expect(c.src.g, c.dst.g),
                        expect(c.src.b, c.dst.b)};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_TRUE(near(out.pixel(x, y), want, 2)) << c.name << " at " << x << "," << y;
    }
}

TEST_F(RendererTest, TintScalesColourButNotAlpha) {
    const std::string white = solidPng("white.png", 2, 2, packArgb(255, 255, 255, 255));
    const std::string halfWhite = solidPng("half.png", 2, 2, packArgb(128, 128, 128, 128));
    {
        Node root;
        // Each channel is multiplied by its tint: green 255 x 128 / 255 = 128 and blue 0, while
        // alpha stays at 255.
        place(root, white, 0, 0)->setColor(Color3B{255, 128, 0});
        EXPECT_TRUE(near(render(root, 2, 2).pixel(1, 1), {255, 255, 128, 0}));
    }
    {
        // Half-covering white tinted green over blue keeps half the blue: a component-alpha "over" would keep
        // all of it.
        Node root;
        place(root, halfWhite, 0, 0)->setColor(Color3B{0, 255, 0});
        EXPECT_TRUE(near(render(root, 2, 2, kBlue).pixel(0, 0), {255, 0, 128, 127}));
    }
    {
        Node root;
        // Tint and opacity combine: alpha and green both become 128 x 128 / 255, about 64, which
        // leaves 255 - 64 = 191 of the blue.
        Sprite* s = place(root, halfWhite, 0, 0);
        s->setColor(Color3B{0, 255, 0});
        s->setOpacity(128);
        EXPECT_TRUE(near(render(root, 2, 2, kBlue).pixel(0, 0), {255, 0, 64, 191}));
    }
}

TEST_F(RendererTest, QuarterTurnOfTwoByOneLandsUpright) {
    // Left pixel red, right pixel blue; a clockwise quarter turn points the image's right side down.
    const std::string file = png("pair.png", 2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; });
    struct Variant {
        Color3B tint;
        std::uint8_t opacity;
        BlendFunc blend;
        Argb top, bottom;
    };
    // The variants repeat the turn with tint, opacity and other blends, since turned sprites must
    // honour them all. The eraser has a black tint to show that colour plays no part in it: just
    // the opacity counts, leaving alpha at 255 x 127 / 255 = 127.
    const Variant variants[] = {
        {Color3B::WHITE, 255, BlendFunc::NORMAL, {255, 255, 0, 0}, {255, 0, 0, 255}},
        {Color3B{255, 255, 128}, 255, BlendFunc::NORMAL, {255, 255, 0, 0}, {255, 0, 0, 128}},
        {Color3B::WHITE, 128, BlendFunc::NORMAL, {255, 128, 0, 0}, {255, 0, 0, 128}},
        {Color3B{128, 255, 255}, 255, BlendFunc::ADDITIVE, {255, 128, 0, 0}, {255, 0, 0, 255}},
        {Color3B{0, 0, 0}, 128, BlendFunc::ERASER, {127, 0, 0, 0}, {127, 0, 0, 0}},
    };
    for (const Variant& v : variants) {
        Node root;
        Sprite* s = root.addChild(Sprite::create(file));
        // The sprite turns about its middle. Once upright it is 1 wide and 2 high, so centred on
        // (1.5, 1) it fills column 1 of the 3 x 2 target exactly.
        s->setPosition(1.5f, 1.f);
        s->setRotation(90.f);
        s->setColor(v.tint);
        s->setOpacity(v.opacity);
        s->setBlendFunc(v.blend);
        const Image out = render(root, 3, 2);
        EXPECT_TRUE(near(out.pixel(1, 0), v.top, 2)) << int(v.opacity) << " " << int(v.tint.b);
        EXPECT_TRUE(near(out.pixel(1, 1), v.bottom, 2)) << int(v.opacity) << " " << int(v.tint.b);
        for (int y = 0; y < 2; ++y) {
            // The neighbouring columns must match exactly: a turned sprite aligned with the pixels
            // leaves no soft fringe.
            EXPECT_EQ(out.pixel(0, y), kBlack);
            EXPECT_EQ(out.pixel(2, y), kBlack);
        }
    }
}

// Particle files can ask for any size. A turned quad shrunk to a speck still covers a pixel, where one pixel
// spans more texels than the sampler's fixed point holds: it draws nothing, whatever its blend, and the quad
// after it in the same list draws as usual. A turned quad grown past any pixel count covers the whole target.
// One placed or sized by overflowed numbers (NaN, infinity) draws nothing.
TEST_F(RendererTest, QuadsOfExtremeSizesAndPlaces) {
    // The image is handed to the quads directly, so neither files nor the cache take part in this
    // test.
    auto red = std::make_shared<Image>(2, 2);
    red->fill(kRed);
    auto turned = [&red](float size, const BlendFunc& blend) {
        Quad q;
        q.image = red;
        q.source = Rect(0.f, 0.f, 2.f, 2.f);
        q.size = Size(size, size);
        // Read from the right: the quad is centred on the origin, turned by 30 degrees and moved
        // to (1.5, 1.5). In a target 3 rows high that is the exact centre of pixel (1, 1), so even
        // a speck covers a pixel centre.
        q.transform = Affine::translation(1.5f, 1.5f) * Affine::rotationClockwise(30.f) *
                      Affine::translation(-size / 2, -size / 2);
        q.blend = blend;
        return q;
    };
    auto draw = [](DrawList& list) {
        Image out(4, 3);
        out.fill(kBlack);
        Renderer renderer;
        renderer.execute(list, Affine{1.f, 0.f, 0.f, -1.f, 0.f, 3.f}, out);
        return out;
    };
    for (const float size : {1e-20f, 1e-14f}) {
        // The eraser is tried as well because it would clear the pixel to transparent, which shows
        // against opaque black just as red would.
        for (const BlendFunc& blend : {BlendFunc::NORMAL, BlendFunc::ERASER}) {
            DrawList list;
            list.add(turned(size, blend));
            Quad next = turned(1.f, BlendFunc::NORMAL);
            // The following quad is upright, one unit in size at (2, 0), and so fills pixel (2,
            // 2).
            next.transform = Affine::translation(2.f, 0.f);
            list.add(next);
            const Image out = draw(list);
            EXPECT_EQ(out.pixel(1, 1), kBlack) << size;
            EXPECT_EQ(out.pixel(2, 2), kRed) << size;
        }
    }
    // The larger size squared is 1e40, more than a float can hold, so areas computed in float
    // would overflow.
    for (const float size : {1e6f, 1e20f}) {
        DrawList list;
        list.add(turned(size, BlendFunc::NORMAL));
        const Image out = draw(list);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(out.pixel(x, y), kRed) << size << " at " << x << "," << y;
    }
    const float nan = std::nanf("");
    const float inf = HUGE_VALF;
    // Covers NaN and infinity in the position, NaN through a rotation, an infinite scale and an
    // infinite size.
    const struct {
        Affine place;
        float size;
    } overflowed[] = {{Affine::translation(nan, 1.f), 1.f},
                      {Affine::translation(1.f, inf), 1.f},
                      {Affine::translation(1.f, 1.f) * Affine::rotationClockwise(nan), 1.f},
                      {Affine{inf, 0.f, 0.f, 1.f, 0.f, 0.f}, 1.f},
                      {Affine::translation(1.f, 1.f), inf}};
    for (const auto& c : overflowed) {
        DrawList list;
        Quad q = turned(1.f, BlendFunc::NORMAL);
        // The place replaces the whole transform built by turned, including its 30 degree turn.
        q.transform = c.place;
        q.size = Size(c.size, c.size);
        list.add(q);
        const Image out = draw(list);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(out.pixel(x, y), kBlack) << c.size << " at " << x << "," << y;
    }
}

TEST_F(RendererTest, FlipsScaleAndSubPixelPositions) {
    const std::string file = png("pair.png", 2, 1, [](int x, int) { return x == 0 ? kRed : kBlue; });
    Node root;
    place(root, file, 0, 0)->setFlippedX(true);
    Sprite* scaled = place(root, file, 0, 1);
    // Doubled in width, the sprite fills all four columns. The checks use the two outer ones,
    // since the middle two may be a mix of red and blue.
    scaled->setScale(2.f, 1.f);
    // Half-pixel offsets snap to whole pixels instead of blurring.
    place(root, file, 0.5f, 2.4f);
    const Image out = render(root, 4, 3);
    EXPECT_EQ(out.pixel(0, 2), kBlue);
    EXPECT_EQ(out.pixel(1, 2), kRed);
    EXPECT_EQ(out.pixel(0, 1), kRed);
    EXPECT_EQ(out.pixel(3, 1), kBlue);
    // x = 0.5 goes up to column 1 and y = 2.4 goes down to 2, the top row. Column 0 of that row
    // therefore stays black.
    EXPECT_EQ(out.pixel(1, 0), kRed);
    EXPECT_EQ(out.pixel(2, 0), kBlue);
    EXPECT_EQ(out.pixel(0, 0), kBlack);
}

TEST_F(RendererTest, LocalAndGlobalZOrder) {
    const std::string red = solidPng("red.png", 4, 4, kRed);
    const std::string green = solidPng("green.png", 2, 2, kGreen);
    const std::string blue = solidPng("blue.png", 2, 2, kBlue);
    Node root;
    Sprite* a = place(root, red, 0, 0);
    place(*a, green, 0, 0, -1);  // under its parent: hidden
    place(*a, blue, 2, 2, 1);    // over its parent
    // Added later (so above a in tree order) but pushed below everything by its global z.
    Sprite* sunk = place(root, green, 2, 0);
    // Global order outranks both tree order and local z, so -1 puts this sprite below the nodes
    // left at the default.
    sunk->setGlobalZOrder(-1.f);
    // Deep in the tree but raised above everything.
    Sprite* raised = place(*a, green, 0, 2, -5);
    // Its local z of -5 would hide it under its parent; the global value takes it out of that
    // ordering altogether.
    raised->setGlobalZOrder(1.f);

    const Image out = render(root, 4, 4);
    EXPECT_EQ(out.pixel(0, 3), kRed);    // bottom-left: the hidden green child
    EXPECT_EQ(out.pixel(3, 3), kRed);    // bottom-right: the sunk sprite
    EXPECT_EQ(out.pixel(3, 0), kBlue);   // top-right: the child over its parent
    EXPECT_EQ(out.pixel(0, 0), kGreen);  // top-left: the raised one
}

TEST_F(RendererTest, VisibilityAndCascadingOpacity) {
    const std::string red = solidPng("red.png", 1, 1, kRed);
    Node root;
    Node* hidden = root.addChild(Node::create());
    hidden->setVisible(false);
    place(*hidden, red, 0, 0);
    Node* faded = root.addChild(Node::create());
    faded->setOpacity(128);
    place(*faded, red, 1, 0);
    Node* solo = root.addChild(Node::create());
    solo->setOpacity(128);
    solo->setCascadeOpacityEnabled(false);
    place(*solo, red, 2, 0);

    // One pixel column for each parent: hidden hides its child, faded passes on its 128 so red
    // over black gives 128, and solo keeps its opacity to itself.
    const Image out = render(root, 3, 1);
    EXPECT_EQ(out.pixel(0, 0), kBlack);
    EXPECT_TRUE(near(out.pixel(1, 0), {255, 128, 0, 0}));
    EXPECT_EQ(out.pixel(2, 0), kRed);
}

TEST_F(RendererTest, MissingAndUndecodableImagesDrawNothing) {
    // A real header with the image data cut off: the sprite takes the header's size (only the header is read when
    // it is made), and draws nothing, like a missing file.
    Image big(16, 16);
    big.fill(kRed);
    ASSERT_TRUE(big.savePng(dir.path() + "/whole.png"));
    std::string bytes;
    {
        FILE* f = std::fopen((dir.path() + "/whole.png").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        bytes.assign(buf, n);
    }
    {
        FILE* f = std::fopen((dir.path() + "/cut.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Signature, IHDR and the start of IDAT: enough for the header reader, not for the decoder.
        std::fwrite(bytes.data(), 1, 45, f);
        std::fclose(f);
    }
    Node root;
    Sprite* missing = place(root, "nowhere.png", 0, 0);
    Sprite* cut = place(root, "cut.png", 0, 0);
    EXPECT_FALSE(missing->hasTexture());
    EXPECT_EQ(traceCount("asset-missing nowhere.png"), 1u);
    // Only the header is read when the sprite is made; the data is found broken when the decoding is finished.
    EXPECT_EQ(cut->getContentSize(), Size(16.f, 16.f));
    Sprite::finishLoads();
    EXPECT_FALSE(cut->hasTexture());
    EXPECT_EQ(cut->getContentSize(), Size(0.f, 0.f));
    EXPECT_EQ(traceCount("asset-bad cut.png"), 1u);
    EXPECT_EQ(traceCount("asset-missing cut.png"), 0u);
    for (int frame = 0; frame < 2; ++frame) {
        const Image out = render(root, 16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(out.pixel(x, y), kBlack);
    }
    EXPECT_EQ(traceCount("asset-bad cut.png"), 1u);
}

TEST_F(RendererTest, SolidLayersFillWithOpacityEvenRotated) {
    Node root;
    // The layer's colour is straight, so red 255 at alpha 128 becomes 128 over black. At the
    // origin it fills columns 0 to 3 of the two bottom rows.
    LayerColor* layer = root.addChild(LayerColor::create(Color4B{255, 0, 0, 128}, 4.f, 2.f));
    layer->setPosition(0.f, 0.f);
    LayerColor* diamond = root.addChild(LayerColor::create(Color4B{0, 255, 0, 255}, 4.f, 4.f));
    diamond->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    diamond->setPosition(4.f, 8.f);
    // The turned square reaches 4 / 2 x 1.414 = 2.83 units from its centre at column 4, row 4.
    // Pixel (3, 3) is 0.5 + 0.5 = 1 away, adding both directions, and is inside; (1, 1) is 2.5 +
    // 2.5 = 5 away and is outside.
    diamond->setRotation(45.f);
    const Image out = render(root, 8, 12);
    EXPECT_TRUE(near(out.pixel(0, 11), {255, 128, 0, 0}));
    EXPECT_TRUE(near(out.pixel(3, 10), {255, 128, 0, 0}));
    EXPECT_EQ(out.pixel(4, 11), kBlack);
    EXPECT_EQ(out.pixel(4, 4), kGreen);  // the diamond's centre
    EXPECT_EQ(out.pixel(3, 3), kGreen);
    EXPECT_EQ(out.pixel(1, 1), kBlack);  // outside the diamond, inside its bounding box
    EXPECT_EQ(out.pixel(6, 6), kBlack);
}

// A node clipping its children to its own rectangle, like a scroll view.
class ClipNode : public Node {
public:
    // Called with the node's world transform before its children are listed. The old clip is saved
    // first, since endChildren needs it to give later siblings the clip they had before.
    void beginChildren(DrawList& list, const Affine& world) const override {
        m_saved = list.clip;
        list.clip = world.apply(Rect(0.f, 0.f, getContentSize().width, getContentSize().height));
    }
    void endChildren(DrawList& list) const override { list.clip = m_saved; }

private:
    // Mutable because both hooks are const. It holds a single clip, so begin and end must come in
    // pairs for a node; an empty value means that there was no clipping.
    mutable std::optional<Rect> m_saved;
};

TEST_F(RendererTest, ClipRectanglesLimitChildrenOnly) {
    const std::string red = solidPng("red.png", 4, 4, kRed);
    const std::string blue = solidPng("blue.png", 1, 1, kBlue);
    Node root;
    auto* clip = root.addChild(std::make_unique<ClipNode>());
    // A 2 x 2 clip at (1, 1) leaves columns 1 and 2 of rows 1 and 2 to its children.
    clip->setContentSize(Size(2.f, 2.f));
    clip->setPosition(1.f, 1.f);
    // The offset cancels the clip node's position, so the 4 x 4 sprite would start at the world
    // origin and spill over the clip on every side. The slight turn below makes sure that turned
    // sprites are clipped too.
    Sprite* inside = place(*clip, red, -1.f, -1.f);
    inside->setRotation(10.f);
    place(root, blue, 3.f, 3.f);  // a sibling after the clip node: not clipped
    const Image out = render(root, 4, 4);
    // This pixel and (3, 3) lie inside the turned sprite, so it is the clip that keeps them black.
    EXPECT_EQ(out.pixel(0, 3), kBlack);
    EXPECT_EQ(out.pixel(0, 0), kBlack);
    EXPECT_EQ(out.pixel(3, 3), kBlack);
    EXPECT_GT(unpack(out.pixel(1, 2)).r, 200);
    EXPECT_EQ(out.pixel(3, 0), kBlue);
}

TEST_F(RendererTest, FrameMapsWorldToWindowPixels) {
    Director::getInstance()->setView(std::make_unique<View>(Size(4.f, 8.f), "test"));
    // Fitting 2 design units to a window 4 pixels wide gives 2 pixels for each unit, and the 4
    // units of height fill the 8 rows exactly.
    Director::getInstance()->getView()->setDesignResolutionSize(2.f, 4.f, ResolutionPolicy::FixedWidth);
    auto scene = Scene::create();
    const std::string red = solidPng("red.png", 1, 1, kRed);
    place(*scene, red, 0.f, 0.f);
    auto curtain = LayerColor::create(Color4B{0, 0, 255, 255}, 2.f, 1.f);
    // The position is set before the move, because scene takes over the layer and curtain is empty
    // afterwards. From y = 3 to 4 it covers the top two pixel rows.
    curtain->setPosition(0.f, 3.f);
    scene->addChild(std::move(curtain));

    Renderer renderer;
    const Image& frame = renderer.drawFrame(scene.get(), *Director::getInstance()->getView());
    ASSERT_EQ(frame.width(), 4);
    ASSERT_EQ(frame.height(), 8);
    // The 1 x 1 sprite at the origin becomes 2 x 2 pixels: columns 0 and 1 of rows 6 and 7. The
    // black checks sit just beyond its right and upper edges.
    EXPECT_EQ(frame.pixel(0, 7), kRed);
    EXPECT_EQ(frame.pixel(1, 6), kRed);
    EXPECT_EQ(frame.pixel(2, 7), kBlack);
    EXPECT_EQ(frame.pixel(0, 5), kBlack);
    EXPECT_EQ(frame.pixel(3, 0), kBlue);
    EXPECT_EQ(frame.pixel(3, 2), kBlack);
    // With no scene the frame holds just the clear colour. The same renderer drew red at this
    // pixel a moment ago, so nothing of the earlier frame may remain.
    const Image blank = renderer.renderFrame(nullptr, *Director::getInstance()->getView());
    EXPECT_EQ(blank.pixel(0, 7), Renderer::kClearColor);
}

// An image with a soft blob off its centre and a transparent rest, drawn trimmed (through the cache, from its
// file) and whole (registered under another name): the same pixels where nothing is scaled, within one step per
// channel where it is scaled or turned.
TEST_F(RendererTest, TrimmedImagesDrawAsTheWholeImage) {
    auto blob = [](int x, int y) {
        const double d = std::hypot(x - 13.5, y - 9.5) / 6.0;
        const auto a = static_cast<std::uint8_t>(d >= 1.0 ? 0 : (1.0 - d) * 255.0);
        return packArgb(a, a, static_cast<std::uint8_t>(a / 3), static_cast<std::uint8_t>(a / 2));
    };
    png("trim.png", 32, 24, blob);
    png("whole.png", 32, 24, blob);
    auto whole = std::make_shared<Image>();
    ASSERT_TRUE(whole->loadPng(dir.path() + "/whole.png"));
    TextureCache::getInstance()->addImage("whole.png", whole);
    const auto trimmed = TextureCache::getInstance()->image("trim.png");
    ASSERT_TRUE(trimmed && trimmed->trimmed());
    EXPECT_LT(trimmed->width() * trimmed->height(), 32 * 24 / 3) << "only the blob and its border are held";
    EXPECT_EQ(trimmed->fullWidth(), 32);

    struct Case {
        const char* name;
        float scaleX, scaleY, rotation;
        bool flipX, flipY;
        int tolerance;
    };
    const Case cases[] = {
        {"moved", 1.f, 1.f, 0.f, false, false, 0},    {"flipped", 1.f, 1.f, 0.f, true, true, 0},
        {"grown", 1.7f, 1.3f, 0.f, false, false, 1},  {"shrunk", 0.55f, 0.6f, 0.f, true, false, 1},
        {"turned", 1.2f, 1.2f, 30.f, false, true, 1},
    };
    for (const Case& c : cases) {
        Image frames[2];
        for (int i = 0; i < 2; ++i) {
            Node root;
            Sprite* s = root.addChild(Sprite::create(i == 0 ? "trim.png" : "whole.png"));
            s->setPosition(31.f, 27.f);
            s->setScale(c.scaleX, c.scaleY);
            s->setRotation(c.rotation);
            s->setFlippedX(c.flipX);
            s->setFlippedY(c.flipY);
            s->setColor(Color3B{255, 220, 180});
            frames[i] = render(root, 64, 56);
        }
        int worst = 0;
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 64; ++x) {
                const Argb a = unpack(frames[0].pixel(x, y));
                const Argb b = unpack(frames[1].pixel(x, y));
                worst = std::max(
                    {worst, std::abs(a.a - b.a), std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

// Sprites start decoding when they are made; once the loads are finished, drawing them decodes nothing.
TEST_F(RendererTest, ImagesDecodedAheadAreTheOnesDrawn) {
    for (int i = 0; i < 6; ++i) solidPng("ahead" + std::to_string(i) + ".png", 4, 4, i % 2 == 0 ? kRed : kGreen);
    TextureCache* cache = TextureCache::getInstance();
    Node root;
    for (int i = 0; i < 6; ++i) place(root, "ahead" + std::to_string(i) + ".png", static_cast<float>(i * 4), 0.f);
    Sprite::finishLoads();
    const std::uint64_t decoded = cache->decodedHere() + cache->decodedAhead();
    const Image out = render(root, 24, 4);
    EXPECT_EQ(cache->decodedHere() + cache->decodedAhead(), decoded) << "no decoding in the first frame";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out.pixel(i * 4 + 1, 1), i % 2 == 0 ? kRed : kGreen) << i;

    // A sprite destroyed or given another file before its load finishes leaves nothing behind.
    {
        Node gone;
        place(gone, "ahead0.png", 0.f, 0.f)->setTexture("ahead1.png");
    }
    Sprite* swapped = place(root, "ahead2.png", 0.f, 0.f);
    swapped->setTexture("ahead3.png");
    Sprite::finishLoads();
    EXPECT_EQ(render(root, 24, 4).pixel(1, 1), kGreen);
}

// A scene made ahead decodes its images from when it is made, but the loads pass it by until it is taken (a broken
// file is found only then), so no frame before waits for it; taken, its sprites get the images decoded meanwhile.
// Dropped unused, it leaves nothing behind.
TEST_F(RendererTest, ASceneMadeAheadHandsItsImagesOverOnlyOnceTaken) {
    solidPng("next.png", 4, 4, kGreen);
    cutPng("next-cut.png", 4, 4);
    TextureCache* cache = TextureCache::getInstance();
    Sprite* shown = nullptr;
    Sprite* cut = nullptr;
    SceneAhead ahead([&] {
        auto scene = Scene::create();
        shown = place(*scene, "next.png", 0.f, 0.f);
        cut = place(*scene, "next-cut.png", 4.f, 0.f);
        return scene;
    });
    ASSERT_TRUE(ahead.ready());
    cache->waitForDecodesAhead();
    const std::uint64_t decodedAhead = cache->decodedAhead();
    Sprite::finishLoads();
    EXPECT_EQ(shown->drawnTexture().image, nullptr) << "handed over before the scene was taken";
    EXPECT_TRUE(cut->hasTexture());
    EXPECT_EQ(traceCount("asset-bad next-cut.png"), 0u);

    std::unique_ptr<Scene> scene = ahead.take();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(ahead.ready());
    EXPECT_EQ(ahead.take(), nullptr);
    Sprite::finishLoads();
    ASSERT_NE(shown->drawnTexture().image, nullptr);
    EXPECT_EQ(cache->decodedAhead(), decodedAhead + 1) << "decoded on a worker";
    EXPECT_FALSE(cut->hasTexture());
    EXPECT_EQ(traceCount("asset-bad next-cut.png"), 1u);
    EXPECT_EQ(render(*scene, 8, 4).pixel(1, 1), kGreen);

    // Made again over one not taken, and dropped: the loads find no sprite of either.
    SceneAhead again([&] {
        auto made = Scene::create();
        place(*made, "next.png", 0.f, 0.f);
        return made;
    });
    again = SceneAhead([&] {
        auto made = Scene::create();
        place(*made, "next-cut.png", 0.f, 0.f);
        return made;
    });
    again = SceneAhead();
    Sprite::finishLoads();
    EXPECT_EQ(traceCount("asset-bad next-cut.png"), 1u);
}

// Decoding on first read: the loads only learn whether a file decodes (once per version of it, keeping no pixels); a
// sprite's pixels are decoded when it is drawn. A file replaced by one whose data is broken is found at the loads.
// The check runs on the workers from when the sprite is made; its verdict is taken in at the loads, not before.
TEST_F(RendererTest, DecodingOnFirstReadDecodesPixelsOnlyWhenDrawn) {
    TextureCache* cache = TextureCache::getInstance();
    cache->setDecoding(TextureCache::Decoding::OnFirstRead);
    const std::uint64_t before = cache->decodedHere() + cache->decodedAhead();
    const auto decoded = [cache, before] { return cache->decodedHere() + cache->decodedAhead() - before; };
    solidPng("first.png", 4, 4, kRed);
    Node root;
    Sprite* first = place(root, "first.png", 0.f, 0.f);
    const std::uint64_t here = cache->decodedHere();
    cache->waitForDecodesAhead();
    Sprite::finishLoads();
    EXPECT_EQ(decoded(), 1u);
    EXPECT_EQ(cache->decodedHere(), here) << "the check ran on a worker";
    EXPECT_FALSE(cache->contains("first.png"));
    Sprite* second = place(root, "first.png", 0.f, 0.f);
    Sprite::finishLoads();
    EXPECT_EQ(decoded(), 1u) << "a file known to decode is not decoded again by the loads";
    for (const Sprite* s : {first, second}) {
        EXPECT_TRUE(s->hasTexture());
        EXPECT_EQ(s->getContentSize(), Size(4.f, 4.f));
        EXPECT_EQ(s->drawnTexture().image, nullptr);
    }
    EXPECT_EQ(render(root, 4, 4).pixel(1, 1), kRed);
    EXPECT_EQ(decoded(), 2u);
    EXPECT_TRUE(cache->contains("first.png"));

    cutPng("first.png", 4, 4);
    Sprite* broken = place(root, "first.png", 0.f, 0.f);
    Sprite* again = place(root, "first.png", 0.f, 0.f);
    cache->waitForDecodesAhead();
    EXPECT_EQ(traceCount("asset-bad first.png"), 0u) << "a verdict is traced at the loads";
    EXPECT_TRUE(broken->hasTexture());
    Sprite::finishLoads();
    for (const Sprite* s : {broken, again}) {
        EXPECT_FALSE(s->hasTexture());
        EXPECT_EQ(s->getContentSize(), Size());
    }
    EXPECT_EQ(traceCount("asset-bad first.png"), 1u);
}

// Decoding on first read: the images one drawing reads for the first time decode side by side on the workers, each
// file started once and a hidden sprite's not at all, and each sprite still shows its own picture; a file broken after
// its sprite's loads is traced once, at the drawing, and draws nothing.
TEST_F(RendererTest, FirstReadsOfOneDrawingDecodeSideBySide) {
    TextureCache* cache = TextureCache::getInstance();
    cache->setDecoding(TextureCache::Decoding::OnFirstRead);
    const std::uint32_t colours[] = {kRed, kGreen, kBlue, kRed, kGreen};
    for (int i = 0; i < 5; ++i) solidPng("side" + std::to_string(i) + ".png", 4, 4, colours[i]);
    solidPng("hidden.png", 4, 4, kBlue);
    Node root;
    for (int i = 0; i < 5; ++i) place(root, "side" + std::to_string(i) + ".png", static_cast<float>(i * 4), 0.f);
    place(root, "side1.png", 20.f, 0.f);
    place(root, "hidden.png", 0.f, 0.f)->setVisible(false);
    cache->waitForDecodesAhead();
    Sprite::finishLoads();
    cutPng("side4.png", 4, 4);
    const std::uint64_t started = cache->decodesStarted();
    const Image out = render(root, 24, 4);
    EXPECT_EQ(cache->decodesStarted(), started + 5);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.pixel(i * 4 + 1, 1), colours[i]) << i;
    EXPECT_EQ(out.pixel(17, 1), kBlack);
    EXPECT_EQ(out.pixel(21, 1), kGreen);
    EXPECT_EQ(traceCount("asset-bad side4.png"), 1u);
    EXPECT_FALSE(cache->contains("hidden.png"));
}

// A sprite with a frame of its own: its draw() override is the one path, so both its frame and its image show.
class FramedSprite : public Sprite {
public:
    explicit FramedSprite(const std::string& file) : Sprite(file) {}
    void draw(DrawList& list, const Affine& world, std::uint8_t opacity) const override {
        Quad frame = nodeQuad(*this, world * Affine::translation(-1.f, -1.f), opacity);
        frame.size = Size(getContentSize().width + 2.f, getContentSize().height + 2.f);
        frame.fill = Color4B{0, 255, 0, 255};
        frame.tint = Color3B::WHITE;
        list.add(frame);
        Sprite::draw(list, world, opacity);
    }
};

TEST_F(RendererTest, SpriteSubclassesDrawThroughTheirOwnOverride) {
    const std::string red = solidPng("red.png", 2, 2, kRed);
    Node root;
    auto* framed = root.addChild(std::make_unique<FramedSprite>(red));
    framed->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    framed->setPosition(1.f, 1.f);
    const Image out = render(root, 4, 4);
    EXPECT_EQ(out.pixel(0, 0), kGreen);  // the frame around the image
    EXPECT_EQ(out.pixel(3, 3), kGreen);
    EXPECT_EQ(out.pixel(1, 1), kRed);  // the image over it
    EXPECT_EQ(out.pixel(2, 2), kRed);
}

// Counts what a renderer asks of its backend, drawing in software.
class CountingBackend : public RenderBackend {
public:
    [[nodiscard]] const char* name() const override { return "counting"; }
    void execute(const DrawList& list, const Affine& toPixels, Image& target) override {
        ++executes;
        software.execute(list, toPixels, target);
    }
    void drawCanvas(const DrawList& list, const Affine& toPixels, const std::shared_ptr<Image>& canvas) override {
        ++canvasDraws;
        software.execute(list, toPixels, *canvas);
    }
    void readCanvas(Image& /*canvas*/) override { ++canvasReads; }
    int executes = 0;
    int canvasDraws = 0;
    int canvasReads = 0;
    PixmanBackend software;
};

TEST_F(RendererTest, FramesAndCanvasesGoToTheirBackendTargets) {
    auto counting = std::make_shared<CountingBackend>();
    Director::getInstance()->setView(std::make_unique<View>(Size(4.f, 4.f), "test"));
    auto scene = Scene::create();
    place(*scene, solidPng("red.png", 2, 2, kRed), 0.f, 0.f);
    Renderer renderer(counting);
    const Image& frame = renderer.drawFrame(scene.get(), *Director::getInstance()->getView());
    EXPECT_EQ(frame.pixel(0, 3), kRed);
    EXPECT_EQ(frame.pixel(3, 0), kBlack);
    EXPECT_EQ(counting->executes, 1);  // the frame target draws through execute on the base's own image
    EXPECT_EQ(counting->stats().quads, 1u);

    auto canvas = std::make_shared<Image>(4, 4);
    Renderer::setCanvasBackend(counting);
    renderer.drawCanvas(*scene, Affine::identity(), Affine{1.f, 0.f, 0.f, -1.f, 0.f, 4.f}, canvas);
    Renderer::setCanvasBackend(nullptr);
    EXPECT_EQ(counting->canvasDraws, 1);
    EXPECT_EQ(canvas->pixel(1, 2), kRed);
}

}  // namespace
