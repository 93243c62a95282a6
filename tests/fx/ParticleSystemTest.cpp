#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Packs three bytes into 24 bits and emits them as four 6-bit characters, highest bits first.
// Empty input gives an empty string. The casts to unsigned char matter because a plain char may be
// signed, and a byte above 127 would then spread its sign over the other bits.
std::string base64(const std::string& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += table[(v >> s) & 63];
    }
    // One or two bytes are left over here, and the missing ones count as zero bits. A lone 'M'
    // (0x4D) gives indexes 19 and 16, so the result is "TQ=="; with two bytes left, the third
    // character carries data and a single '=' remains.
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < in.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string gzip(const std::string& in) {
    z_stream zs{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer in place of
    // its own.
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound is asked for after deflateInit2 so that it reflects these settings. The buffer has
    // to hold the whole result, because deflate is called just once and returns Z_STREAM_END only
    // if everything fitted.
    std::string out(deflateBound(&zs, static_cast<uLong>(in.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A plist with the given keys (numbers as <real>, text as <string>).
std::string plist(const std::map<std::string, std::string>& keys) {
    // Values go in as they are, without XML escaping, so they must not contain characters such as
    // '<' or '&'. Base64 text meets that. Keys come out in the sorted order of the map.
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : keys) {
        const bool text = k == "textureFileName" || k == "textureImageData";
        xml << "  <key>" << k << "</key>\n  <" << (text ? "string" : "real") << ">" << v << "</"
            << (text ? "string" : "real") << ">\n";
    }
    xml << "</dict>\n</plist>\n";
    return xml.str();
}

// The numbers are picked so that counts can be worked out by hand: 50 particles at most, each
// living exactly 1 second, give 50 a second. A duration of -1 keeps the emitter going until it is
// stopped. Each call returns a fresh map, so a test can change its copy freely.
std::map<std::string, std::string> baseKeys() {
    return {{"maxParticles", "50"},
            {"duration", "-1"},
            {"emitterType", "0"},
            {"angle", "90"},
            {"angleVariance", "30"},
            {"speed", "100"},
            {"speedVariance", "20"},
            {"gravityx", "0"},
            {"gravityy", "-50"},
            {"particleLifespan", "1"},
            {"particleLifespanVariance", "0"},
            {"startParticleSize", "8"},
            {"finishParticleSize", "2"},
            {"startColorRed", "1"},
            {"startColorGreen", "0"},
            {"startColorBlue", "0"},
            {"startColorAlpha", "0.5"},
            {"finishColorRed", "1"},
            {"finishColorGreen", "0"},
            {"finishColorBlue", "0"},
            {"finishColorAlpha", "0.5"},
            {"blendFuncSource", "770"},
            {"blendFuncDestination", "1"},
            {"textureFileName", "spark.png"}};
}

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        FileUtils::getInstance()->setSearchPaths({dir.path()});
        TextureCache::getInstance()->removeAll();
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        setTraceSink([this](const std::string& line) { traces.push_back(line); });
        // Angle and speed vary at random, and a fixed seed makes each run of a test draw the same
        // values.
        seedRandom(7);
        Image spark(4, 4);
        spark.fill(packArgb(255, 255, 255, 255));
        ASSERT_TRUE(spark.savePng(dir.path() + "/spark.png"));
    }
    void TearDown() override {
        setTraceSink(nullptr);
        TextureCache::getInstance()->removeAll();
        Director::reset();
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir.path() + "/" + name, std::ios::binary) << text;
    }
    // Rounds to a whole number of updates, so 0.2 seconds is 12 steps and 1/60 of a second is
    // exactly one. It calls update directly, which lets an emitter run without a scene.
    static void run(ParticleSystem& p, double seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0)); ++i) p.update(1.f / 60.f);
    }

    testing_support::TempDir dir;
    std::vector<std::string> traces;
};

// Checks the loaded settings through the emitter, then the choice of blend through parseConfig
// alone. The pair 770 and 1 gives ADDITIVE, 770 and 771 gives NORMAL, and 0 and 771 gives ERASER.
TEST_F(ParticleSystemTest, ReadsPlistSettingsAndBlend) {
    write("fire.plist", plist(baseKeys()));
    auto p = ParticleSystem::create("fire.plist");
    ASSERT_TRUE(p->isLoaded());
    const ParticleConfig& c = p->getConfig();
    EXPECT_EQ(c.maxParticles, 50);
    EXPECT_FLOAT_EQ(c.emissionRate(), 50.f);
    EXPECT_FLOAT_EQ(c.gravity.y, -50.f);
    EXPECT_FLOAT_EQ(c.startColor.a, 0.5f);
    EXPECT_EQ(p->getBlendFunc(), BlendFunc::ADDITIVE);
    ASSERT_TRUE(p->getTexture());
    EXPECT_EQ(p->getTexture()->width(), 4);
    EXPECT_TRUE(traces.empty());

    auto keys = baseKeys();
    keys["blendFuncDestination"] = "771";
    ParticleConfig straight;
    std::string error;
    ASSERT_TRUE(ParticleSystem::parseConfig(plist(keys), straight, error)) << error;
    EXPECT_EQ(straight.blend, BlendFunc::NORMAL);  // textures are premultiplied
    keys["blendFuncSource"] = "0";
    ASSERT_TRUE(ParticleSystem::parseConfig(plist(keys), straight, error)) << error;
    EXPECT_EQ(straight.blend, BlendFunc::ERASER);
}

// Builds a PNG, gzips it, encodes it as base64 and embeds it in the plist, then compares size and
// pixels with the source. One pixel is half transparent so that a mistake in handling alpha would
// show.
TEST_F(ParticleSystemTest, EmbeddedGzipImageIsDecoded) {
    Image art(3, 2);
    art.fill(packArgb(255, 0, 255, 0));
    art.setPixel(2, 1, packArgb(128, 128, 0, 0));
    ASSERT_TRUE(art.savePng(dir.path() + "/art.png"));
    std::ifstream in(dir.path() + "/art.png", std::ios::binary);
    const std::string pngBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto keys = baseKeys();
    // No file of this name exists in the folder, so a texture can come only from the embedded
    // data.
    keys["textureFileName"] = "not_shipped.png";
    keys["textureImageData"] = base64(gzip(pngBytes));
    write("embedded.plist", plist(keys));

    auto p = ParticleSystem::create("embedded.plist");
    ASSERT_TRUE(p->isLoaded());
    auto texture = p->getTexture();
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->width(), 3);
    ASSERT_EQ(texture->height(), 2);
    EXPECT_EQ(texture->pixel(0, 0), packArgb(255, 0, 255, 0));
    EXPECT_EQ(texture->pixel(2, 1), packArgb(128, 128, 0, 0));
    // A second emitter of the same file shares the decoded image.
    EXPECT_EQ(ParticleSystem::create("embedded.plist")->getTexture().get(), texture.get());
    EXPECT_TRUE(traces.empty());

    // Forty characters are ten whole base64 groups, or 30 bytes, so the text itself still decodes
    // and it is the gzip stream that ends early. The emitter counts as loaded but has no texture,
    // and the problem is traced once.
    keys["textureImageData"] = base64(gzip(pngBytes)).substr(0, 40);
    write("cut.plist", plist(keys));
    auto cut = ParticleSystem::create("cut.plist");
    EXPECT_TRUE(cut->isLoaded());
    EXPECT_FALSE(cut->getTexture());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("asset-bad cut.plist"), std::string::npos);
}

TEST_F(ParticleSystemTest, EmittersOfOneFileShareOneParseAndOneInflationUntilTheFileChanges) {
    // A stream that inflates to 8 MiB of zeros, no image: each emitter of it used to inflate it again.
    auto keys = baseKeys();
    keys["textureFileName"] = "not_shipped.png";
    keys["textureImageData"] = base64(gzip(std::string(std::size_t{8} << 20, '\0')));
    write("bomb.plist", plist(keys));
    const ParticleSystem::FileStats before = ParticleSystem::fileStats();
    for (int i = 0; i < 20; ++i) {
        auto p = ParticleSystem::create("bomb.plist");
        EXPECT_TRUE(p->isLoaded());
        EXPECT_FALSE(p->getTexture());
    }
    ParticleSystem::FileStats after = ParticleSystem::fileStats();
    EXPECT_EQ(after.parses - before.parses, 1u);
    EXPECT_EQ(after.imageDecodes - before.imageDecodes, 1u);
    // Every emitter still says its image is bad.
    EXPECT_EQ(std::count_if(traces.begin(), traces.end(),
                            [](const std::string& l) { return l.find("asset-bad bomb.plist") != std::string::npos; }),
              20);

    // New text under the same name is read anew: here a file that now names a shipped image.
    keys["textureFileName"] = "spark.png";
    write("bomb.plist", plist(keys));
    auto p = ParticleSystem::create("bomb.plist");
    ASSERT_TRUE(p->getTexture());
    EXPECT_EQ(p->getTexture()->width(), 4);
    EXPECT_EQ(ParticleSystem::fileStats().parses - after.parses, 1u);
}

// Covers broken XML, a plist with no dict, an empty file, and values that cannot be used. A
// refused emitter must stay at zero particles through updates and even after resetSystem, and the
// trace must not repeat with each update.
TEST_F(ParticleSystemTest, MissingOrMalformedPlistEmitsNothingWithOneTraceLine) {
    auto noMax = baseKeys();
    noMax.erase("maxParticles");
    auto wordMax = baseKeys();
    wordMax["maxParticles"] = "lots";
    auto noLife = baseKeys();
    noLife["particleLifespan"] = "0";
    auto huge = baseKeys();
    // This count is refused outright, unlike the 100000 in the flood test, which is accepted and
    // capped.
    huge["maxParticles"] = "1e12";
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"broken.plist", "<plist><dict><key>maxParticles</key><real>5</real>"},
        {"nodict.plist", "<plist><array/></plist>"},
        {"empty.plist", ""},
        {"nomax.plist", plist(noMax)},
        {"wordmax.plist", plist(wordMax)},
        {"nolife.plist", plist(noLife)},
        {"huge.plist", plist(huge)},
    };
    for (const auto& [name, text] : bad) {
        traces.clear();
        write(name, text);
        auto p = ParticleSystem::create(name);
        run(*p, 2.0);
        EXPECT_FALSE(p->isLoaded()) << name;
        EXPECT_FALSE(p->isActive()) << name;
        EXPECT_EQ(p->getParticleCount(), 0u) << name;
        ASSERT_EQ(traces.size(), 1u) << name;
        EXPECT_NE(traces[0].find("asset-bad " + name), std::string::npos) << traces[0];
        p->resetSystem();
        run(*p, 0.5);
        EXPECT_EQ(p->getParticleCount(), 0u) << name;
    }
    // An absent file behaves like a malformed one but is traced as asset-missing, which tells the
    // two cases apart.
    traces.clear();
    auto missing = ParticleSystem::create("absent.plist");
    run(*missing, 1.0);
    EXPECT_EQ(missing->getParticleCount(), 0u);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].find("asset-missing absent.plist"), std::string::npos);
}

// Two limits are at work: one on the particles alive and one on those born in a single update.
// Loading leaves one line about the capped count and another about the emission, in that order.
TEST_F(ParticleSystemTest, AFileAskingForAFloodIsCappedInCountAndPerUpdate) {
    // Accepted ranges, yet 100000 particles a frame: particles live 0 to 10 s, emitted every 1e-30 s.
    auto keys = baseKeys();
    keys["maxParticles"] = "100000";
    keys["particleLifespan"] = "1e-30";
    keys["particleLifespanVariance"] = "10";
    write("flood.plist", plist(keys));
    auto p = ParticleSystem::create("flood.plist");
    ASSERT_TRUE(p->isLoaded());
    EXPECT_EQ(p->getConfig().maxParticles, ParticleSystem::kMaxParticles);
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_NE(traces[0].find("particles flood.plist maxParticles 100000 capped at 5000"), std::string::npos)
        << traces[0];
    EXPECT_NE(traces[1].find("particles flood.plist emits"), std::string::npos) << traces[1];
    // A single update, so the count shows the limit per update. The lower bounds here and after
    // the next second make sure that the limits slow the flood without choking the emitter.
    run(*p, 1.0 / 60.0);
    EXPECT_LE(p->getParticleCount(), static_cast<std::size_t>(ParticleSystem::kMaxEmitPerUpdate));
    EXPECT_GT(p->getParticleCount(), 100u);
    run(*p, 1.0);
    EXPECT_LE(p->getParticleCount(), static_cast<std::size_t>(ParticleSystem::kMaxParticles));
    EXPECT_GT(p->getParticleCount(), 4000u);

    // An ordinary file leaves no trace.
    traces.clear();
    write("fire.plist", plist(baseKeys()));
    EXPECT_TRUE(ParticleSystem::create("fire.plist")->isLoaded());
    EXPECT_TRUE(traces.empty());
}

// Converting a float to an integer type that cannot hold it is undefined in C++, so values must be
// brought into range first. A position type of 1e30 ends up as Free, while 2.9 still reads as
// Grouped. 1e300 fits a double but not a float, and becomes exactly FLT_MAX.
TEST_F(ParticleSystemTest, OutOfRangeNumbersAreClampedBeforeConversion) {
    auto keys = baseKeys();
    keys["positionType"] = "1e30";
    keys["blendFuncSource"] = "-1e30";
    keys["blendFuncDestination"] = "3e38";
    keys["speed"] = "1e300";
    keys["angle"] = "-1e300";
    ParticleConfig c;
    std::string error;
    ASSERT_TRUE(ParticleSystem::parseConfig(plist(keys), c, error)) << error;
    EXPECT_EQ(c.positionType, ParticlePositionType::Free);
    EXPECT_EQ(c.blend, BlendFunc::NORMAL);
    EXPECT_EQ(c.speed, FLT_MAX);
    EXPECT_EQ(c.angle, -FLT_MAX);
    keys["positionType"] = "2.9";
    ASSERT_TRUE(ParticleSystem::parseConfig(plist(keys), c, error)) << error;
    EXPECT_EQ(c.positionType, ParticlePositionType::Grouped);
}

TEST_F(ParticleSystemTest, CountGrowsWithTimeAndStopsAfterStopSystem) {
    write("fire.plist", plist(baseKeys()));
    auto p = ParticleSystem::create("fire.plist");
    EXPECT_TRUE(p->isActive());
    run(*p, 0.2);
    const std::size_t early = p->getParticleCount();
    EXPECT_NEAR(static_cast<double>(early), 10.0, 1.0);  // 50 per second
    run(*p, 0.3);
    const std::size_t later = p->getParticleCount();
    EXPECT_NEAR(static_cast<double>(later), 25.0, 1.0);
    run(*p, 2.0);
    EXPECT_LE(p->getParticleCount(), 50u);
    EXPECT_GE(p->getParticleCount(), 48u);

    // Stopping ends births but lets living particles finish. With a life of 1 second, some are
    // gone after 0.5 seconds and all of them after 1.1.
    p->stopSystem();
    EXPECT_FALSE(p->isActive());
    const std::size_t atStop = p->getParticleCount();
    run(*p, 0.5);
    EXPECT_LT(p->getParticleCount(), atStop);
    run(*p, 0.6);
    EXPECT_EQ(p->getParticleCount(), 0u);

    p->resetSystem();
    EXPECT_TRUE(p->isActive());
    run(*p, 0.2);
    EXPECT_GT(p->getParticleCount(), 5u);

    // With a duration of 0.25 seconds the emitter stops by itself after about 0.25 * 50 = 12.5
    // births. At 0.5 seconds none has reached its 1 second of life, so the living count equals the
    // number emitted.
    auto keys = baseKeys();
    keys["duration"] = "0.25";
    write("burst.plist", plist(keys));
    auto burst = ParticleSystem::create("burst.plist");
    run(*burst, 0.5);
    EXPECT_FALSE(burst->isActive());
    const std::size_t emitted = burst->getParticleCount();
    EXPECT_NEAR(static_cast<double>(emitted), 12.0, 1.5);
    run(*burst, 0.2);
    EXPECT_LE(burst->getParticleCount(), emitted);
}

// Runs the same scene twice from the same seed and requires identical positions and sizes,
// compared exactly. Here the Director drives the emitter, which shows that being in a running
// scene is enough to get it updated.
TEST_F(ParticleSystemTest, RunsOnTheFrameScheduleAndRepeatsWithTheSeed) {
    write("fire.plist", plist(baseKeys()));
    auto capture = []() {
        Director::reset();
        seedRandom(42);
        auto scene = Scene::create();
        ParticleSystem* p = scene->addChild(ParticleSystem::create("fire.plist"));
        p->setPosition(100.f, 100.f);
        // The scene is moved away here, but p stays valid because the scene still owns the emitter
        // and the running Director keeps that scene.
        Director::getInstance()->runWithScene(std::move(scene));
        for (int i = 0; i < 30; ++i) Director::getInstance()->step(1.0 / 60.0);
        DrawList list;
        Renderer::collect(*p, p->getParent()->getNodeToWorldTransform(), list);
        std::vector<float> out;
        for (const Quad& q : list.quads) {
            out.push_back(q.transform.tx);
            out.push_back(q.transform.ty);
            out.push_back(q.size.width);
        }
        EXPECT_EQ(list.quads.size(), p->getParticleCount());
        if (!list.quads.empty()) {
            EXPECT_EQ(list.quads[0].tint, (Color3B{255, 0, 0}));
            // An alpha of 0.5 is 127.5 on a scale of 255, hence the tolerance of one.
            EXPECT_NEAR(list.quads[0].opacity, 128, 1);
            EXPECT_EQ(list.quads[0].blend, BlendFunc::ADDITIVE);
            EXPECT_EQ(list.quads[0].image.get(), p->getTexture().get());
        }
        return out;
    };
    const std::vector<float> first = capture();
    // Two empty captures would also be equal, so this demands at least 12 particles of three
    // numbers each; half a second should give about 25.
    EXPECT_GE(first.size(), 3u * 12u);
    EXPECT_EQ(capture(), first);
}

// Without speed or gravity the particles stay stacked at (8, 8), each covering 6 to 10 on both
// axes. Adding red on red stops at 255, so the colour does not depend on how many overlap.
TEST_F(ParticleSystemTest, ParticlesShowInAFrame) {
    auto keys = baseKeys();
    keys["gravityy"] = "0";
    keys["speed"] = "0";
    keys["speedVariance"] = "0";
    keys["startParticleSize"] = "4";
    keys["finishParticleSize"] = "4";
    keys["startColorAlpha"] = "1";
    keys["finishColorAlpha"] = "1";
    write("still.plist", plist(keys));
    Node root;
    ParticleSystem* p = root.addChild(ParticleSystem::create("still.plist"));
    p->setPosition(8.f, 8.f);
    run(*p, 0.1);
    ASSERT_GT(p->getParticleCount(), 0u);
    Image target(16, 16);
    target.fill(packArgb(255, 0, 0, 0));
    Renderer renderer;
    // The last matrix flips y, as y' = 16 - y, because nodes count upwards and image rows
    // downwards.
    renderer.draw(root, Affine::identity(), Affine{1.f, 0.f, 0.f, -1.f, 0.f, 16.f}, target);
    EXPECT_EQ(target.pixel(7, 7), packArgb(255, 255, 0, 0));  // additive red on black
    EXPECT_EQ(target.pixel(0, 0), packArgb(255, 0, 0, 0));
}

}  // namespace
