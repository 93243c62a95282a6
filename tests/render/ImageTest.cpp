#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ImageLoader.h"
#include "engine/core/Sprite.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "support/TempDir.h"

using engine::Image;
using engine::packArgb;
using engine::TextureCache;

namespace {

// Writes a PNG of any colour type straight through libpng, so the loader meets files it did not write.
void writeRawPng(const std::string& path, int w, int h, int colorType, int depth,
                 const std::vector<unsigned char>& rows, const std::vector<png_color>& palette = {},
                 const std::vector<png_byte>& trns = {}, int interlace = PNG_INTERLACE_NONE) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        FAIL() << "libpng failed writing the fixture";
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colorType, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
    png_write_info(png, info);
    const std::size_t rowBytes = rows.size() / static_cast<std::size_t>(h);
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < h; ++y)
        rowPointers.push_back(const_cast<png_bytep>(rows.data()) + rowBytes * static_cast<std::size_t>(y));
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read straight afterwards.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The chunk CRC of a PNG: over the type and the data.
std::uint32_t chunkCrc(const std::string& typeAndData) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : typeAndData) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(chunkCrc(type + data));
}

// An 8-bit gray PNG built byte by byte from its scanlines (each a filter byte and its pixels, pass after pass when
// interlaced), in one stored deflate block: a file with a row that libpng cannot unfilter, its checksums right.
std::string grayPng(std::uint32_t w, std::uint32_t h, bool interlaced, const std::string& scanlines) {
    std::uint32_t a = 1, b = 0;
    for (const char c : scanlines) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    const auto n = static_cast<std::uint16_t>(scanlines.size());
    const std::string stored = {'\x78',
                                '\x01',
                                '\x01',
                                static_cast<char>(n & 0xff),
                                static_cast<char>(n >> 8),
                                static_cast<char>(~n & 0xff),
                                static_cast<char>((~n >> 8) & 0xff)};
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", bigEndian(w) + bigEndian(h) + std::string{'\x08', '\x00', '\x00', '\x00'} +
                             std::string(1, interlaced ? '\x01' : '\x00')) +
           chunk("IDAT", stored + scanlines + bigEndian(b << 16 | a)) + chunk("IEND", "");
}

// A PNG's bytes with its first IDAT chunk's data changed by `edit`, its length and CRC made right again (unless
// `keepCrc`, which leaves the old CRC).
std::string withIdat(const std::string& png, const std::function<void(std::string&)>& edit, bool keepCrc = false) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto len = static_cast<std::size_t>(
            static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
            static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
        if (png.compare(at + 4, 4, "IDAT") == 0) {
            std::string data = png.substr(at + 8, len);
            edit(data);
            const std::string crc = keepCrc ? png.substr(at + 8 + len, 4) : bigEndian(chunkCrc("IDAT" + data));
            return png.substr(0, at) + bigEndian(static_cast<std::uint32_t>(data.size())) + "IDAT" + data + crc +
                   png.substr(at + 12 + len);
        }
        at += 12 + len;
    }
    ADD_FAILURE() << "no IDAT chunk";
    return png;
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setSearchPaths({dir.path()});
        TextureCache::getInstance()->removeAll();
        TextureCache::getInstance()->setMemoryBudget(TextureCache::kDefaultBudget);
        // The sink keeps a pointer to this fixture, so TearDown must remove it before the fixture
        // is destroyed.
        engine::setTraceSink([this](const std::string& line) { traces.push_back(line); });
    }
    void TearDown() override {
        engine::setTraceSink(nullptr);
        TextureCache::getInstance()->removeAll();
        TextureCache::getInstance()->setMemoryBudget(TextureCache::kDefaultBudget);
    }
    [[nodiscard]] std::string file(const std::string& name) const { return dir.path() + "/" + name; }

    testing_support::TempDir dir;
    std::vector<std::string> traces;
};

TEST_F(ImageTest, SaveAndLoadKeepPremultipliedPixels) {
    // Each channel stays at or below its alpha, as premultiplied pixels require; larger values
    // could not survive the trip through straight colour.
    Image img(3, 2);
    img.setPixel(0, 0, packArgb(255, 255, 0, 0));
    img.setPixel(1, 0, packArgb(128, 64, 32, 0));  // half-transparent orange-ish
    img.setPixel(2, 0, packArgb(0, 0, 0, 0));
    img.setPixel(0, 1, packArgb(255, 10, 20, 30));
    img.setPixel(1, 1, packArgb(51, 51, 0, 51));
    img.setPixel(2, 1, packArgb(1, 1, 1, 1));
    ASSERT_TRUE(img.savePng(file("round.png")));

    Image back;
    ASSERT_TRUE(back.loadPng(file("round.png")));
    ASSERT_EQ(back.width(), 3);
    ASSERT_EQ(back.height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::uint32_t a = img.pixel(x, y), b = back.pixel(x, y);
            // PNG stores straight colour, so partly transparent pixels are rounded twice. 64 at
            // alpha 128 is 127.5 straight, saved as 127 or 128, and comes back as about 64; one
            // step of difference is allowed.
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(static_cast<int>((a >> shift) & 0xff), static_cast<int>((b >> shift) & 0xff), 1)
                    << "pixel " << x << "," << y;
        }
}

// Images are written in bands of rows deflated apart: whatever the size (one band, a few, a last band of one row,
// rows narrower than a pixel's filter step), the file is a PNG a strict reader takes (every CRC and the stream's
// checksum checked) and loads back to the same premultiplied pixels, exactly.
TEST_F(ImageTest, SavedFilesHoldTheExactPixelsAtEverySize) {
    struct Size {
        int w, h;
    };
    for (const Size size :
         {Size{1, 1}, Size{2, 3}, Size{700, 185}, Size{641, 206}, Size{1, 300}, Size{2, 16384}, Size{4096, 9}}) {
        Image img(size.w, size.h);
        std::uint32_t seed = 12345u + static_cast<std::uint32_t>(size.w);
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Mostly opaque, as frames are; every fourth pixel of any alpha, its channels at most that alpha.
                const unsigned a = (seed >> 30) == 0 ? (seed >> 8) & 0xffu : 255u;
                const auto channel = [&](int shift) { return a == 0 ? 0u : ((seed >> shift) & 0xffu) % (a + 1); };
                img.setPixel(x, y, packArgb(a, channel(0), channel(10), channel(20)));
            }
        const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h);
        ASSERT_TRUE(img.savePng(file(name + ".png"))) << name;

        png_image strict{};
        strict.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&strict, file(name + ".png").c_str())) << name << strict.message;
        strict.format = PNG_FORMAT_RGBA;
        std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(strict));
        EXPECT_TRUE(png_image_finish_read(&strict, nullptr, rgba.data(), 0, nullptr)) << name << strict.message;
        EXPECT_EQ(strict.width, static_cast<png_uint_32>(size.w)) << name;
        EXPECT_EQ(strict.height, static_cast<png_uint_32>(size.h)) << name;

        Image back;
        ASSERT_TRUE(back.loadPng(file(name + ".png"))) << name;
        ASSERT_EQ(back.width(), size.w) << name;
        ASSERT_EQ(back.height(), size.h) << name;
        int differing = 0;
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) differing += back.pixel(x, y) != img.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << name;
    }
}

// Every channel value at every alpha premultiplies to (c * a + 127) / 255, the three channels apart, whole and
// trimmed (the rows of a trimmed load move up within the image); a row length that leaves odd pixels over.
TEST_F(ImageTest, LoadingPremultipliesEveryChannelAtEveryAlpha) {
    const int w = 259;  // 256 channel values, then three pixels more
    const int h = 258;  // a transparent row above and below the 256 alphas
    std::vector<unsigned char> rows(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 1; y <= 256; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = rows.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            const int c = x % 256;
            p[0] = static_cast<unsigned char>(c);
            p[1] = static_cast<unsigned char>(255 - c);
            p[2] = static_cast<unsigned char>((c * 7) % 256);
            p[3] = static_cast<unsigned char>(y - 1);
        }
    writeRawPng(file("alphas.png"), w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
    for (const Image::Trim trim : {Image::Trim::Whole, Image::Trim::Visible}) {
        Image img;
        ASSERT_TRUE(img.loadPng(file("alphas.png"), trim));
        EXPECT_FALSE(img.isOpaque());
        ASSERT_EQ(img.width(), w);
        for (int y = 0; y < h; ++y) {
            const int row = y - img.offsetY();
            if (row < 0 || row >= img.height()) continue;
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = rows.data() + (static_cast<std::size_t>(y) * w + x) * 4;
                const auto pre = [a = unsigned{p[3]}](unsigned c) {
                    return static_cast<std::uint8_t>((c * a + 127) / 255);
                };
                ASSERT_EQ(img.pixel(x, row), packArgb(p[3], pre(p[0]), pre(p[1]), pre(p[2])))
                    << "at " << x << "," << y << (trim == Image::Trim::Visible ? " trimmed" : "");
            }
        }
    }
}

TEST_F(ImageTest, LoadsPaletteGrayAndSixteenBitImages) {
    // Palette with a transparent entry: straight (200, 100, 0) at alpha 102 premultiplies to (80, 40, 0).
    writeRawPng(file("pal.png"), 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {200, 100, 0}}, {255, 102});
    // 1-bit gray: black, white.
    writeRawPng(file("gray1.png"), 2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40});
    // 16-bit gray + alpha: gray 0xffff at alpha 0x8080.
    writeRawPng(file("ga16.png"), 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0xff, 0xff, 0x80, 0x80});

    Image pal, gray, ga;
    ASSERT_TRUE(pal.loadPng(file("pal.png")));
    EXPECT_EQ(pal.pixel(0, 0), packArgb(255, 255, 0, 0));
    EXPECT_EQ(pal.pixel(1, 0), packArgb(102, 80, 40, 0));
    // The top two bits of 0x40 are 0 and 1, and PNG packs the leftmost pixel into the highest bit:
    // black, then white.
    ASSERT_TRUE(gray.loadPng(file("gray1.png")));
    EXPECT_EQ(gray.pixel(0, 0), packArgb(255, 0, 0, 0));
    EXPECT_EQ(gray.pixel(1, 0), packArgb(255, 255, 255, 255));
    // Reduced to 8 bits, alpha 0x8080 is 128, and white premultiplied by it is 128 in each
    // channel.
    ASSERT_TRUE(ga.loadPng(file("ga16.png")));
    EXPECT_EQ(ga.pixel(0, 0), packArgb(128, 128, 128, 128));
}

TEST_F(ImageTest, CorruptOrMissingFilesFailAndLeaveTheImage) {
    Image good(2, 2);
    good.fill(packArgb(255, 1, 2, 3));
    ASSERT_TRUE(good.savePng(file("good.png")));
    const std::string bytes = readBytes(file("good.png"));
    writeBytes(file("truncated.png"), bytes.substr(0, bytes.size() / 2));
    std::string flipped = bytes;
    // The exclusive or with a non-zero value guarantees a changed byte. PNG chunks carry
    // checksums, by which a decoder can notice such a change.
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x5a);
    writeBytes(file("flipped.png"), flipped);
    writeBytes(file("text.png"), "this is not a png at all");

    for (const char* name : {"truncated.png", "flipped.png", "text.png", "absent.png"}) {
        Image img(1, 1);
        // A marker that no premultiplied pixel can equal, since its blue 0xef exceeds its alpha
        // 0xde. With the width it shows that a failed load neither resizes nor overwrites the
        // image.
        img.fill(0xdeadbeef);
        EXPECT_FALSE(img.loadPng(file(name))) << name;
        EXPECT_EQ(img.width(), 1) << name;
        EXPECT_EQ(img.pixel(0, 0), 0xdeadbeefu) << name;
    }
    Image fromMemory;
    // 20 bytes end inside the header chunk: 8 of signature, 8 of chunk length and type, 4 of
    // width. The same object must still accept the full data afterwards.
    EXPECT_FALSE(fromMemory.loadPngFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()), 20));
    EXPECT_TRUE(fromMemory.loadPngFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_FALSE(good.savePng(dir.path() + "/no-such-dir/x.png"));
}

// The check-only decode finds exactly the files loadPng finds bad: broken framing, chunks and zlib streams, plain
// and interlaced (whose rows are read pass after pass); so does a sprite made with no loader, which checks the file
// itself.
TEST_F(ImageTest, CheckingADecodeAgreesWithLoadingOnBrokenFiles) {
    Image plain(7, 5);
    plain.fill(packArgb(255, 10, 20, 30));
    plain.setPixel(3, 2, packArgb(0, 0, 0, 0));
    ASSERT_TRUE(plain.savePng(file("plain.png")));
    std::vector<unsigned char> rgba(std::size_t{9} * 9 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 7);
    writeRawPng(file("interlaced.png"), 9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba, {}, {}, PNG_INTERLACE_ADAM7);
#ifdef PNG_IGNORE_ADLER32
    const bool adlerIgnored = true;
#else
    const bool adlerIgnored = false;
#endif
    struct Case {
        const char* name;
        const char* from;
        std::function<std::string(const std::string&)> make;
        bool decodes;
    };
    const Case cases[] = {
        {"whole", "plain.png", [](const std::string& b) { return b; }, true},
        {"interlaced whole", "interlaced.png", [](const std::string& b) { return b; }, true},
        {"cut in the data", "plain.png", [](const std::string& b) { return b.substr(0, b.size() - 30); }, false},
        {"interlaced cut in the data", "interlaced.png",
         [](const std::string& b) { return b.substr(0, b.size() - 40); }, false},
        {"no end chunk", "plain.png", [](const std::string& b) { return b.substr(0, b.size() - 12); }, false},
        {"data chunk CRC wrong", "plain.png",
         [](const std::string& b) {
             return withIdat(
                 b, [](std::string& d) { d[d.size() / 2] ^= 0x21; }, true);
         },
         false},
        {"zlib header wrong", "plain.png",
         [](const std::string& b) { return withIdat(b, [](std::string& d) { d[0] = 0x00; }); }, false},
        {"zlib stream short", "interlaced.png",
         [](const std::string& b) { return withIdat(b, [](std::string& d) { d.resize(d.size() / 2); }); }, false},
        {"Adler-32 wrong", "plain.png",
         [](const std::string& b) { return withIdat(b, [](std::string& d) { d[d.size() - 1] ^= 0x01; }); },
         adlerIgnored},
        {"interlaced Adler-32 wrong", "interlaced.png",
         [](const std::string& b) { return withIdat(b, [](std::string& d) { d[d.size() - 2] ^= 0x10; }); },
         adlerIgnored},
    };
    // 8 x 8 gray, all black: 8 rows of 9 bytes; interlaced, 79 bytes in 7 passes, the last pass 4 rows of 9.
    const std::string rows(72, '\0');
    const std::string passes(79, '\0');
    std::string badRow = rows;
    badRow[63] = 5;  // no such filter
    std::string badLastPass = passes;
    badLastPass[70] = 5;
    const std::pair<const char*, std::string> built[] = {
        {"built.png", grayPng(8, 8, false, rows)},
        {"built-interlaced.png", grayPng(8, 8, true, passes)},
        {"built-bad-row.png", grayPng(8, 8, false, badRow)},
        {"built-bad-last-pass.png", grayPng(8, 8, true, badLastPass)},
    };
    for (const auto& [name, bytes] : built) writeBytes(file(name), bytes);
    const auto same = [](const std::string& b) { return b; };
    const Case builtCases[] = {
        {"built", "built.png", same, true},
        {"built interlaced", "built-interlaced.png", same, true},
        {"a row that does not unfilter", "built-bad-row.png", same, false},
        {"a row of the last pass that does not unfilter", "built-bad-last-pass.png", same, false},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(builtCases), std::end(builtCases));
    engine::ImageLoader* const loader = engine::imageLoader();
    engine::setImageLoader(nullptr);
    for (const Case& c : all) {
        const std::string name = std::string("case-") + c.name + ".png";
        const std::string path = file(name);
        writeBytes(path, c.make(readBytes(file(c.from))));
        Image loaded;
        EXPECT_EQ(loaded.loadPng(path), c.decodes) << c.name;
        EXPECT_EQ(Image::pngDecodes(path), c.decodes) << c.name;
        EXPECT_EQ(engine::Sprite::create(name)->getContentSize().width > 0.f, c.decodes) << c.name << ", no loader";
    }
    engine::setImageLoader(loader);
    EXPECT_FALSE(Image::pngDecodes(file("absent.png")));
}

TEST_F(ImageTest, CacheSharesImagesAndReportsBadFilesOnce) {
    Image img(4, 4);
    img.fill(packArgb(255, 9, 9, 9));
    ASSERT_TRUE(img.savePng(file("a.png")));
    writeBytes(file("bad.png"), "\x89PNG\r\n\x1a\nrubbish");
    TextureCache* cache = TextureCache::getInstance();

    auto first = cache->image("a.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), cache->image("a.png").get());
    // 4 x 4 pixels at 4 bytes each; the second request added nothing.
    EXPECT_EQ(cache->bytesHeld(), 64u);
    EXPECT_EQ(cache->image("missing.png"), nullptr);
    EXPECT_EQ(cache->image("../a.png"), nullptr);
    // The valid PNG signature gets this file past a check of its first bytes, so it fails in
    // decoding. Asking twice must still leave one trace line.
    EXPECT_EQ(cache->image("bad.png"), nullptr);
    EXPECT_EQ(cache->image("bad.png"), nullptr);
    EXPECT_EQ(std::count_if(traces.begin(), traces.end(),
                            [](const std::string& l) { return l.find("asset-bad bad.png") != std::string::npos; }),
              1);

    // A generated image under the same name wins over the file.
    auto generated = std::make_shared<Image>(1, 1);
    cache->addImage("a.png", generated);
    EXPECT_EQ(cache->image("a.png").get(), generated.get());
    // The file's 64 bytes still count, and the 1 x 1 generated image adds 4.
    EXPECT_EQ(cache->bytesHeld(), 68u);
}

TEST_F(ImageTest, BudgetEvictsOnlyUnusedTexturesLeastRecentFirst) {
    TextureCache* cache = TextureCache::getInstance();
    for (const char* name : {"t1.png", "t2.png", "t3.png"}) {
        Image img(8, 8);  // 256 bytes each
        img.fill(packArgb(255, 1, 1, 1));
        ASSERT_TRUE(img.savePng(file(name)));
    }
    // 600 bytes hold two of the 256-byte images (512) but not three (768).
    cache->setMemoryBudget(600);
    auto held = cache->image("t1.png");  // in use: never evicted
    (void)cache->image("t2.png");        // unused once returned
    EXPECT_EQ(cache->bytesHeld(), 512u);
    (void)cache->image("t3.png");  // over budget: t2 is the only unused one besides the newcomer
    EXPECT_EQ(cache->bytesHeld(), 512u);
    EXPECT_TRUE(cache->contains("t1.png"));
    EXPECT_FALSE(cache->contains("t2.png"));
    EXPECT_TRUE(cache->contains("t3.png"));

    cache->setMemoryBudget(100);  // nothing unused may stay, the held one must
    EXPECT_TRUE(cache->contains("t1.png"));
    EXPECT_FALSE(cache->contains("t3.png"));
    EXPECT_EQ(cache->bytesHeld(), 256u);

    // The larger budget lets t2 in without eviction, so its removal below is the work of
    // purgeUnused.
    cache->setMemoryBudget(TextureCache::kDefaultBudget);
    (void)cache->image("t2.png");
    cache->purgeUnused();
    EXPECT_EQ(cache->textureCount(), 1u);
    // Giving up this pointer is what makes t1 unused, so the next purge may drop it.
    held.reset();
    cache->purgeUnused();
    EXPECT_EQ(cache->bytesHeld(), 0u);
}

}  // namespace
