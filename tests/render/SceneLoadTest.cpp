#include <gtest/gtest.h>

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
};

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

}  // namespace
