#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/render/Image.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

constexpr std::uint32_t kRed = packArgb(255, 255, 0, 0);

// A scene of one sprite per file, named so that the director's trace names it.
class PictureScene : public Scene {
public:
    PictureScene(std::string name, const std::vector<std::string>& files) : m_name(std::move(name)) {
        for (const std::string& file : files) sprites.push_back(addChild(Sprite::create(file)));
    }
    [[nodiscard]] std::string sceneName() const override { return m_name; }
    std::vector<Sprite*> sprites;

private:
    std::string m_name;
};

class SceneLoadTest : public testing_support::ImageFolderTest {
protected:
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->step(testing_support::kFrame);
    }
    // Replaces the running scene at once and steps the frame that shows it; the cache then lets go of what no
    // node holds, as the host does at every scene change.
    static PictureScene* show(const std::string& name, const std::vector<std::string>& files) {
        auto scene = std::make_unique<PictureScene>(name, files);
        PictureScene* shown = scene.get();
        Director::getInstance()->replaceScene(std::move(scene));
        frames(1);
        TextureCache::getInstance()->purgeUnused();
        return shown;
    }
    // Makes the scene behind a fade and steps until the fade shows it.
    static PictureScene* fadeTo(const std::string& name, const std::vector<std::string>& files) {
        auto scene = std::make_unique<PictureScene>(name, files);
        PictureScene* shown = scene.get();
        Director::getInstance()->replaceScene(TransitionFade::create(0.25f, std::move(scene)));
        frames(9);
        EXPECT_TRUE(shown->isVisible());
        return shown;
    }
};

constexpr std::uint32_t kGreen = packArgb(255, 0, 255, 0);
constexpr std::uint32_t kBlue = packArgb(255, 0, 0, 255);

// The frame that asks for a fade does not wait for the incoming scene's images: they decode while the scene being
// left still shows and are handed over on the fade's first frame that shows the incoming scene.
TEST_F(SceneLoadTest, AFadeHandsTheIncomingImagesOverWhenItFirstShowsThem) {
    solidPng("a.png", 8, 8, kRed);
    Director* director = Director::getInstance();
    auto first = std::make_unique<PictureScene>("First", std::vector<std::string>{});
    PictureScene* second = nullptr;
    // Asked from a call-back, as scenes do, so that the request and the creation fall inside a frame step.
    first->scheduleOnce(
        [&second](float) {
            auto next = std::make_unique<PictureScene>("Second", std::vector<std::string>{"a.png", "a.png"});
            second = next.get();
            Director::getInstance()->replaceScene(TransitionFade::create(0.5f, std::move(next)));
        },
        0.f, "leave");
    director->runWithScene(std::move(first));
    frames(1);  // the request
    ASSERT_NE(second, nullptr);
    for (Sprite* s : second->sprites) EXPECT_EQ(s->drawnTexture().image, nullptr);
    frames(15);  // the fade begins and runs its first half
    for (Sprite* s : second->sprites) EXPECT_EQ(s->drawnTexture().image, nullptr);
    frames(2);
    ASSERT_TRUE(second->isVisible());
    for (Sprite* s : second->sprites) {
        ASSERT_NE(s->drawnTexture().image, nullptr);
        EXPECT_EQ(s->drawnTexture().image->pixel(4, 4), kRed);
    }
}

// A scene that has shown once is preloaded by name: its images decode before it is made, and the frame that shows it
// decodes nothing and drops nothing.
TEST_F(SceneLoadTest, ThePreloadedImagesAreTheOnesTheNextSceneDraws) {
    const std::vector<std::string> files{solidPng("a.png", 8, 8, kRed), solidPng("b.png", 4, 6, kGreen),
                                         solidPng("c.png", 2, 2, kBlue)};
    Director::getInstance()->runWithScene(std::make_unique<PictureScene>("Next", files));
    frames(1);
    EXPECT_EQ(sceneImages("Next"), files);
    show("Between", {});
    TextureCache* cache = TextureCache::getInstance();
    ASSERT_EQ(cache->textureCount(), 0u);

    preloadSceneImages("Next");
    cache->waitForDecodesAhead();
    const std::uint64_t here = cache->decodedHere();
    const std::uint64_t ahead = cache->decodedAhead();
    const std::uint64_t dropped = cache->droppedAhead();
    const std::uint64_t started = cache->decodesStarted();
    PictureScene* next = fadeTo("Next", files);
    EXPECT_EQ(cache->decodesStarted(), started) << "nothing started for the scene once it is made";
    EXPECT_EQ(cache->decodedHere(), here) << "nothing decoded when the scene first shows";
    EXPECT_EQ(cache->decodedAhead(), ahead + files.size());
    EXPECT_EQ(cache->droppedAhead(), dropped);
    const std::uint32_t colours[] = {kRed, kGreen, kBlue};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& image = next->sprites[i]->drawnTexture().image;
        ASSERT_NE(image, nullptr) << files[i];
        EXPECT_EQ(image->pixel(1, 1), colours[i]) << files[i];
    }
}

// Whatever happens between a preload and the scene it was for, that scene shows the files as they are on disk when
// it is made, and what was decoded for nothing is let go.
TEST_F(SceneLoadTest, APreloadOvertakenByEventsEndsWithTheRightPicture) {
    testing_support::TempDir dropIn;
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, const std::string& dropInFolder)> meanwhile;
        std::uint32_t colour;  // of a.png when the scene shows; 0 when it shows nothing
        Size size;             // the sprite's size
        const char* trace;     // a trace line it leaves, if any
    };
    const auto writeSolid = [](const std::string& path, int w, int h, std::uint32_t colour) {
        Image img(w, h);
        img.fill(colour);
        ASSERT_TRUE(img.savePng(path));
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, kRed, Size(8.f, 8.f), nullptr},
        {"another scene first", [](const std::string&, const std::string&) { show("Other", {"b.png"}); }, kRed,
         Size(8.f, 8.f), nullptr},
        {"two other scenes first",
         [](const std::string&, const std::string&) {
             // The preload is let go when the second has shown: the scene it was for decodes the file itself.
             TextureCache* cache = TextureCache::getInstance();
             const std::uint64_t dropped = cache->droppedAhead();
             show("Other", {"b.png"});
             fadeTo("Third", {"b.png"});
             EXPECT_EQ(cache->droppedAhead(), dropped + 1);
         },
         kRed, Size(8.f, 8.f), nullptr},
        {"dropped in",
         [&](const std::string&, const std::string& dropInFolder) {
             writeSolid(dropInFolder + "/a.png", 6, 6, kGreen);
         },
         kGreen, Size(6.f, 6.f), nullptr},
        {"replaced in place",
         [&](const std::string& folder, const std::string&) { writeSolid(folder + "/a.png", 5, 7, kBlue); }, kBlue,
         Size(5.f, 7.f), nullptr},
        {"broken", [&](const std::string&, const std::string&) { cutPng("a.png", 8, 8); }, 0, Size(),
         "asset-bad a.png"},
        {"removed", [](const std::string& folder, const std::string&) { std::remove((folder + "/a.png").c_str()); }, 0,
         Size(), "asset-missing a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        traces.clear();
        std::remove((dropIn.path() + "/a.png").c_str());
        FileUtils::getInstance()->setSearchPaths({dropIn.path(), dir.path()});
        solidPng("a.png", 8, 8, kRed);
        solidPng("b.png", 4, 4, kGreen);
        Director::getInstance()->runWithScene(
            std::make_unique<PictureScene>("Next", std::vector<std::string>{"a.png"}));
        frames(1);
        show("Between", {});
        preloadSceneImages("Next");
        TextureCache::getInstance()->waitForDecodesAhead();
        c.meanwhile(dir.path(), dropIn.path());
        PictureScene* next = fadeTo("Next", {"a.png"});
        Sprite* a = next->sprites.front();
        EXPECT_EQ(a->getContentSize(), c.size);
        if (c.colour != 0) {
            ASSERT_NE(a->drawnTexture().image, nullptr);
            EXPECT_EQ(a->drawnTexture().image->pixel(2, 2), c.colour);
        } else {
            EXPECT_FALSE(a->hasTexture());
        }
        if (c.trace != nullptr) {
            EXPECT_EQ(traceCount(c.trace), 1u);
        }
    }
}

}  // namespace
