/*
 * Checks how a label measures, wraps, aligns, rasterizes, caches and draws its text. The tests
 * change a property and read back the content size or the image, and the pixel tests reduce an
 * image to the bounding box of its covered pixels. Glyph shapes depend on the font, so many
 * measurements are only bounded by ranges, while outline growth, fixed dimensions and the size
 * without a font have exact expected values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "UiFixture.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Label.h"

using namespace engine;
using ui_test::kFont;

namespace {

class LabelTest : public ui_test::UiTest {};

// Starts inverted, with the minimums at 2^30 and the maximums at -1, so the first covered pixel
// sets all four sides. With no such pixel maxX stays -1 and any() is false. Both ends are
// inclusive.
struct Ink {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    [[nodiscard]] bool any() const { return maxX >= 0; }
};

std::uint8_t alphaOf(std::uint32_t p) {
    return static_cast<std::uint8_t>(p >> 24);
}

// The box of the pixels with coverage in rows [y0, y1) of the image.
Ink inkIn(const Image& img, int y0, int y1) {
    Ink ink;
    // Rows are clamped to the image, so a caller may pass an end beyond the last row. Pixels with
    // alpha 64 or less, such as faint glyph edges, do not count.
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (alphaOf(img.pixel(x, y)) > 64) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

}  // namespace

TEST_F(LabelTest, SizeGrowsWithTextAndLines) {
    auto label = Label::createWithTTF("Hi", kFont, 32);
    ASSERT_TRUE(label->hasFont());
    const Size one = label->getContentSize();
    EXPECT_GT(one.width, 10.f);
    EXPECT_NEAR(one.height, label->getLineHeight(), 1.f);
    EXPECT_GT(label->getLineHeight(), 32.f);  // ascent + descent + gap of the face

    label->setString("Hi there");
    EXPECT_GT(label->getContentSize().width, one.width);
    EXPECT_FLOAT_EQ(label->getContentSize().height, one.height);

    label->setString("Hi\nthere");
    EXPECT_EQ(label->getStringNumLines(), 2u);
    EXPECT_NEAR(label->getContentSize().height, 2.f * label->getLineHeight(), 1.f);

    label->setFontSize(64);
    EXPECT_GT(label->getLineHeight(), 64.f);
    EXPECT_EQ(label->getAnchorPoint(), Vec2::ANCHOR_MIDDLE);

    // Empty text has neither a size nor an image, so code that calls getImage() has to expect
    // null.
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size());
    EXPECT_EQ(label->getImage(), nullptr);
}

TEST_F(LabelTest, WrapsWordsAtTheMaximumWidth) {
    auto label = Label::createWithTTF("one two three four five six seven", kFont, 24);
    const float unwrapped = label->getContentSize().width;
    label->setMaxLineWidth(120);
    EXPECT_GT(label->getStringNumLines(), 2u);
    EXPECT_LE(label->getContentSize().width, 120.f);
    // The widest line must use more than half of the 120 limit, so wrapping far too early fails as
    // well.
    EXPECT_GT(label->getContentSize().width, 60.f);
    EXPECT_LT(label->getContentSize().width, unwrapped);

    // A word longer than the limit is broken instead of overflowing.
    label->setString("abcdefghijklmnopqrstuvwxyz");
    EXPECT_GT(label->getStringNumLines(), 1u);
    EXPECT_LE(label->getContentSize().width, 120.f);

    // Dimensions fix the size and wrap at their width.
    label->setString("one two three four five six seven");
    label->setDimensions(150, 300);
    EXPECT_EQ(label->getContentSize(), Size(150, 300));
    ASSERT_TRUE(label->getImage());
    // Pixels match the dimensions one to one at a view scale of 1; at scale 2 the image has twice
    // as many each way.
    EXPECT_EQ(label->getImage()->width(), 150);
    EXPECT_EQ(label->getImage()->height(), 300);
}

TEST_F(LabelTest, AlignsShortLinesInsideTheWidestOne) {
    struct Case {
        TextHAlignment align;
        float expectedCentre;  // as a fraction of the label width
    };
    for (const Case c :
         {Case{TextHAlignment::LEFT, 0.f}, Case{TextHAlignment::CENTER, 0.5f}, Case{TextHAlignment::RIGHT, 1.f}}) {
        auto label = Label::createWithTTF("I\nIIIIIIIIII", kFont, 40, Size(), c.align);
        auto img = label->getImage();
        ASSERT_TRUE(img);
        // Splits the image between the two lines: rows [0, lineRows) hold the single I, the rest
        // the long line. The cast drops a fraction of a row at most.
        const int lineRows = static_cast<int>(label->getLineHeight());
        const Ink shortLine = inkIn(*img, 0, lineRows);
        const Ink longLine = inkIn(*img, lineRows, img->height());
        ASSERT_TRUE(shortLine.any());
        ASSERT_TRUE(longLine.any());
        const float w = static_cast<float>(img->width());
        const float centre = (shortLine.minX + shortLine.maxX) * 0.5f;
        const float span = longLine.maxX - longLine.minX;
        // The short line sits at the left edge, the middle or the right edge of the long one.
        EXPECT_NEAR(centre, longLine.minX + c.expectedCentre * span, 8.f) << static_cast<int>(c.align);
        // The long line must itself reach within 8 pixels of both image sides, which ties the
        // comparison above to the label's own edges.
        EXPECT_LT(longLine.minX, 8);
        EXPECT_GT(longLine.maxX, w - 8);
    }
}

TEST_F(LabelTest, RasterizesTheTextInItsColour) {
    auto label = Label::createWithTTF("H", kFont, 48);
    label->setTextColor(Color4B{255, 0, 0, 255});
    auto img = label->getImage();
    ASSERT_TRUE(img);
    // The content width can be fractional and the image rounds it up, so 30.2 units need 31
    // pixels.
    EXPECT_EQ(img->width(), static_cast<int>(std::ceil(label->getContentSize().width)));
    const Ink ink = inkIn(*img, 0, img->height());
    ASSERT_TRUE(ink.any());
    // The glyph stands inside the line, below the top (ascender gap) and above the bottom (descender).
    EXPECT_GT(ink.minY, 0);
    EXPECT_LT(ink.maxY, img->height() - 1);
    EXPECT_GT(ink.maxX - ink.minX, 20);
    EXPECT_GT(ink.maxY - ink.minY, 25);
    int solid = 0;
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) {
            const std::uint32_t p = img->pixel(x, y);
            // Alpha is the top byte, then red, green and blue. Premultiplied red at half coverage
            // is stored as about a = 128, r = 128, so red never exceeds alpha, and green and blue
            // stay 0 at any coverage.
            const unsigned a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            EXPECT_LE(r, a);  // premultiplied
            EXPECT_EQ(g, 0u);
            EXPECT_EQ(b, 0u);
            // The checks above also hold for transparent pixels; counting fully red ones shows
            // that the glyph is really filled.
            if (a == 255 && r == 255) ++solid;
        }
    EXPECT_GT(solid, 50);
    // Between the two stems of the H there is no ink at the glyph's top.
    const int midX = (ink.minX + ink.maxX) / 2;
    // Two rows down is past the soft top edge yet well above the crossbar, as the ink is more than
    // 25 rows tall.
    EXPECT_EQ(alphaOf(img->pixel(midX, ink.minY + 2)), 0);
}

TEST_F(LabelTest, OutlineWidensTheImageAndDrawsInItsColour) {
    auto plain = Label::createWithTTF("Ab", kFont, 40);
    auto outlined = Label::createWithTTF("Ab", kFont, 40);
    outlined->enableOutline(Color4B{0, 0, 255, 255}, 3);
    // An outline of 3 is added on both sides, so width and height each grow by 2 × 3 = 6.
    EXPECT_FLOAT_EQ(outlined->getContentSize().width, plain->getContentSize().width + 6.f);
    EXPECT_FLOAT_EQ(outlined->getContentSize().height, plain->getContentSize().height + 6.f);
    auto img = outlined->getImage();
    ASSERT_TRUE(img);
    int blue = 0, white = 0;
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x) {
            const std::uint32_t p = img->pixel(x, y);
            // Only exact opaque colours are counted, so blended pixels between outline and fill
            // add to neither. White is the text colour of a label that has set none.
            if (p == packArgb(255, 0, 0, 255)) ++blue;
            if (p == packArgb(255, 255, 255, 255)) ++white;
        }
    EXPECT_GT(blue, 50);
    EXPECT_GT(white, 50);
    const Ink bordered = inkIn(*img, 0, img->height());
    // The end row comes from the taller outlined image; inkIn clamps it to the plain one.
    const Ink bare = inkIn(*plain->getImage(), 0, img->height());
    EXPECT_GE((bordered.maxX - bordered.minX) - (bare.maxX - bare.minX), 4);

    outlined->disableOutline();
    EXPECT_EQ(outlined->getContentSize(), plain->getContentSize());
}

TEST_F(LabelTest, KeepsItsImageUntilThePixelsChange) {
    auto label = Label::createWithTTF("cache", kFont, 20);
    auto first = label->getImage();
    ASSERT_TRUE(first);
    EXPECT_EQ(label->getImage(), first);
    // Setting equal text must keep the image. The pointers are compared, so a new image with the
    // same pixels would fail.
    label->setString("cache");
    label->setColor(Color3B{10, 20, 30});  // a tint, applied when drawn
    EXPECT_EQ(label->getImage(), first);
    label->setString("changed");
    auto second = label->getImage();
    EXPECT_NE(second, first);
    // Unlike the tint, the text colour is part of the pixels, so changing it needs a new image.
    label->setTextColor(Color4B{0, 255, 0, 255});
    EXPECT_NE(label->getImage(), second);
}

TEST_F(LabelTest, DrawsOneQuadOfItsImage) {
    auto* label = scene->addChild(Label::createWithTTF("Play", kFont, 30));
    label->setPosition(100, 200);
    label->setColor(Color3B{200, 100, 50});
    DrawList list;
    const Affine world = label->getNodeToWorldTransform();
    label->draw(list, world, 128);
    ASSERT_EQ(list.quads.size(), 1u);
    const Quad& q = list.quads[0];
    ASSERT_TRUE(q.image);
    // The source covers the whole image in pixels while the size is in layout units, so a denser
    // image is drawn at the same size.
    EXPECT_EQ(q.source, Rect(0, 0, static_cast<float>(q.image->width()), static_cast<float>(q.image->height())));
    EXPECT_EQ(q.size, label->getContentSize());
    EXPECT_FLOAT_EQ(q.transform.tx, world.tx);
    EXPECT_FLOAT_EQ(q.transform.ty, world.ty);
    EXPECT_EQ(q.tint, (Color3B{200, 100, 50}));
    EXPECT_EQ(q.opacity, 128);

    std::string text;
    EXPECT_TRUE(label->shownText(text));
    EXPECT_EQ(text, "Play");
}

TEST_F(LabelTest, MissingFontTracesOnceAndDrawsNothing) {
    auto label = Label::createWithTTF("abcd\nxy", "NoSuchFont.ttf", 20);
    EXPECT_FALSE(label->hasFont());
    EXPECT_EQ(traceCount("asset-missing NoSuchFont.ttf"), 1u);
    // Without a font the size is estimated from the longest line: "abcd" has 4 characters of 0.6 ×
    // 20 each, which makes 48, and two lines of 20 make 40.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 0.6f * 20.f * 4.f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 40.f);
    label->setString("longer text");
    label->enableOutline(Color4B{}, 2);
    // The shorter search text matches a trace for whichever asset is missing, so neither the new
    // text nor the outline may have added one.
    EXPECT_EQ(traceCount("asset-missing"), 1u);
    EXPECT_EQ(label->getImage(), nullptr);
    DrawList list;
    label->draw(list, Affine::identity(), 255);
    EXPECT_TRUE(list.quads.empty());

    // A file that is not a font counts as missing too.
    writePng("NotAFont.ttf", 4, 4);
    auto bad = Label::createWithTTF("x", "NotAFont.ttf", 20);
    EXPECT_FALSE(bad->hasFont());
    EXPECT_EQ(traceCount("asset-missing NotAFont.ttf"), 1u);
}

TEST_F(LabelTest, RasterizesAtTheWindowsPixelDensity) {
    auto unit = Label::createWithTTF("Density", kFont, 40);
    // At a scale of 2 this window holds 640 x 1136 layout units.
    testing_support::setTestView(Size(1280, 2272));
    ASSERT_FLOAT_EQ(Director::getInstance()->getView()->getScale(), 2.f);
    auto sharp = Label::createWithTTF("Density", kFont, 40);
    EXPECT_NEAR(sharp->getContentSize().width, unit->getContentSize().width, 2.f);
    EXPECT_NEAR(sharp->getContentSize().height, unit->getContentSize().height, 2.f);
    ASSERT_TRUE(sharp->getImage());
    // Only the pixel count doubles: a label 100 units wide gets an image about 200 pixels wide,
    // with 1 pixel left for rounding.
    EXPECT_NEAR(sharp->getImage()->width(), 2.f * sharp->getContentSize().width, 1.f);
    EXPECT_NEAR(sharp->getImage()->height(), 2.f * sharp->getContentSize().height, 1.f);
}
