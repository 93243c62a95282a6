#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenusFixture.h"
#include "bridge/HostCallbacks.h"
#include "engine/core/ImageLoader.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Label.h"
#include "engine/ui/ProgressTimer.h"
#include "engine/ui/ScrollView.h"
#include "menus/Level_Screen.h"
#include "menus/Loading_Screen.h"
#include "shell/GameGlobals.h"

using namespace engine;
using menus_test::kFrame;
using menus_test::kSlack;

namespace {

class LoadingScreenTest : public menus_test::MenusFixture {
protected:
    /// Replaces the splash by a loading screen (behind a fade of `fade` seconds when above 0); returns the loading
    /// layer and its creation time.
    Loading_Screen* openLoading(float fade = 0.f) {
        created = now();
        auto scene = Loading_Screen::createScene();
        auto* layer = dynamic_cast<Loading_Screen*>(scene->getChildren().front());
        if (fade > 0.f) scene = TransitionFade::create(fade, std::move(scene), Color3B::BLACK);
        Director::getInstance()->replaceScene(std::move(scene));
        session->frame();
        return layer;
    }
    /// Whether the level screen shows (behind its fade or on its own).
    static bool levelScreenShows() {
        const Scene* running = Director::getInstance()->getRunningScene();
        if (const auto* fade = dynamic_cast<const TransitionFade*>(running)) running = fade->getIncoming();
        return running != nullptr && running->isVisible() && running->sceneName() == "Level_Screen";
    }
    /// Advances to `seconds` after the loading screen was created.
    void waitUntil(double seconds) { session->wait(created + seconds - now()); }

    // Set anew by openLoading(), so after a second opening the offsets count from the newer
    // screen. waitUntil() passes on the plain difference, so offsets must rise within one screen.
    double created = 0;
};

}  // namespace

TEST_F(LoadingScreenTest, CountsDownAsksForTheFullAdAndOpensTheLevelScreen) {
    boot();
    Loading_Screen* loading = openLoading();
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(runningSceneName(), "Loading_Screen");
    Label* count = loading->countdownLabel();
    Layer* notice = loading->noticeLayer();

    struct Step {
        double at;
        const char* text;
        bool noticeShown;
    };
    // The samples fall midway between the changes at 1, 2 and 3 s, so a frame of jitter cannot
    // alter the text.
    for (const Step& s : {Step{0.5, "3", true}, Step{1.5, "2", true}, Step{2.5, "1", true}, Step{3.5, "0", false}}) {
        waitUntil(s.at);
        SCOPED_TRACE(s.at);
        EXPECT_EQ(count->getString(), s.text);
        EXPECT_EQ(notice->isVisible(), s.noticeShown);
    }
    EXPECT_NEAR(traceTime("host showInterstitial ()V") - created, 3.0, kSlack);
    EXPECT_EQ(traceCount("host showInterstitial"), 1u);
    // Parked at a random far point, each coordinate 9000 to 9999.
    for (float c : {notice->getPositionX(), notice->getPositionY()}) {
        EXPECT_GE(c, 9000.f);
        EXPECT_LT(c, 10000.f);
    }

    // 3.95 and 4.1 s bracket the fade's start at 4 s. The fade lasts 0.25 s and ends near 4.25, so
    // at 4.4 s the level screen is running.
    waitUntil(3.95);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_FALSE(traced("transition fade"));
    waitUntil(4.1);
    EXPECT_NEAR(traceTime("transition fade 0.25 Level_Screen") - created, 4.0, kSlack);
    waitUntil(4.4);
    EXPECT_EQ(runningSceneName(), "Level_Screen");
}

TEST_F(LoadingScreenTest, TheBarFillsOverFourSecondsUnderTheTurningRays) {
    boot();
    Loading_Screen* loading = openLoading();
    ProgressTimer* bar = loading->progressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getMidpoint(), Vec2(0.f, 0.f));
    EXPECT_EQ(bar->getBarChangeRate(), Vec2(1.f, 0.f));
    EXPECT_EQ(bar->getScale(), 1.f);
    EXPECT_EQ(bar->getPosition(), Vec2(320.f, 200.f));
    EXPECT_EQ(bar->shownImage(), "Sp_Progress_Front.png");
    EXPECT_NEAR(bar->getPercentage(), 0.f, 1.f);

    Node* rays = firstByImage("Sp_Rayes.png");
    ASSERT_NE(rays, nullptr);
    waitUntil(2.5);
    // 2.5 of 4 seconds is 62.5 percent; by the same rule 3.95 s gives 98.75, just above the bound
    // below.
    EXPECT_NEAR(bar->getPercentage(), 62.5f, 1.f);
    EXPECT_NEAR(rays->getRotation(), -180.f, 3.f);
    waitUntil(3.95);
    EXPECT_GT(bar->getPercentage(), 98.f);
}

TEST_F(LoadingScreenTest, LaysOutTheNoticeOnTheGameLayerAndTheRestOnTheVisibleArea) {
    boot(1080.f, 2340.f);
    const float yScale = ViewResolutionSize.height / 1136.f;
    Loading_Screen* loading = openLoading();
    struct Placed {
        const char* image;
        float y;
    };
    for (const Placed& p : {Placed{"Sp_Bg.png", 568.f}, Placed{"Sp_Rayes.png", 470.f}, Placed{"Sp_Icon.png", 470.f},
                            Placed{"Sp_Progress_Back.png", 200.f}}) {
        Node* node = firstByImage(p.image);
        ASSERT_NE(node, nullptr) << p.image;
        EXPECT_EQ(node->getParent(), loading) << p.image;
        EXPECT_NEAR(node->getPositionY(), p.y * yScale, 1e-3) << p.image;
        EXPECT_FLOAT_EQ(node->getPositionX(), 320.f) << p.image;
    }
    Node* strip = firstByImage("DDBlack_Part.png");
    ASSERT_NE(strip, nullptr);
    EXPECT_NEAR(strip->getPositionY(), 8.f * yScale, 1e-3);
    // With the anchor on the top edge, the y above is where the strip ends, 8 design units up from
    // the bottom.
    EXPECT_EQ(strip->getAnchorPoint(), Vec2(0.5f, 1.f));
    EXPECT_EQ(strip->getLocalZOrder(), 1000);

    Layer* notice = loading->noticeLayer();
    EXPECT_EQ(notice->getLocalZOrder(), 1);
    EXPECT_NEAR(notice->getPositionY(), GameLayerPositionY, 1e-3);
    Node* shade = firstByImage("Bg_Transparent.png");
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getParent(), notice);
    // Children of the notice keep plain design points (568 is half of 1136), because the layer
    // itself carries the vertical offset.
    EXPECT_EQ(shade->getPosition(), Vec2(320.f, 568.f));

    Label* count = loading->countdownLabel();
    Label* text = nullptr;
    // The text label has no accessor, so it is found by elimination: the label in the notice that
    // is not the countdown.
    for (Node* child : notice->getChildren())
        if (auto* label = dynamic_cast<Label*>(child); label && label != count) text = label;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Ad Break \n Ad Will Be Shown In");
    EXPECT_EQ(text->getFontFile(), "arlrdbd.ttf");
    EXPECT_FLOAT_EQ(text->getFontSize(), 50.f);
    EXPECT_EQ(text->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(text->getOutlineSize(), 2);
    EXPECT_EQ(text->getOutlineColor(), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(text->getPosition(), Vec2(320.f, 568.f));
    EXPECT_FLOAT_EQ(count->getFontSize(), 60.f);
    EXPECT_EQ(count->getOutlineSize(), 2);
    EXPECT_EQ(count->getPositionX(), 320.f);
    EXPECT_FLOAT_EQ(count->getPositionY(), 568.f - text->getContentSize().height);
    // Without a real height the check above would also pass with the count lying right on top of
    // the text.
    EXPECT_GT(text->getContentSize().height, 0.f);
}

TEST_F(LoadingScreenTest, BackKeyDoesNothing) {
    boot();
    openLoading();
    waitUntil(0.5);
    session->keyBack();
    session->tap(Vec2(320.f, 300.f));
    // Late enough for a reaction to the key or tap to show, yet before the screen's own fade at 4
    // s.
    waitUntil(3.5);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
    EXPECT_FALSE(traced("transition fade"));
    // Proves that the tap reached the screen, so the missing fade is not due to lost input.
    EXPECT_TRUE(logged("(POSX*320,POSY*300)"));
    waitUntil(4.1);
    EXPECT_NEAR(traceTime("transition fade 0.25 Level_Screen") - created, 4.0, kSlack);
}

// The level screen is made in the loading screen's second frame, its first visit included, and its images decode during
// the countdown whatever the back key or a tap does meanwhile: its first frame starts or runs no decoding and every
// sprite of it shows its image. Until the fade shows it nothing of it runs: no tap reaches it, nothing of it is heard,
// and its map starts gliding only with the fade; the badges show the levels finished when it is asked for.
TEST_F(LoadingScreenTest, TheLevelScreenIsMadeAheadAndRunsOnlyOnceTheFadeShowsIt) {
    decodeAhead = true;
    boot();
    // Made behind the fade into the loading screen, as a finished activity leaves for it.
    Loading_Screen* loading = openLoading(0.5f);
    EXPECT_FALSE(loading->levelScreenReady()) << "not in the loading screen's first frame";
    session->frame();
    ASSERT_TRUE(loading->levelScreenReady());
    // Finished after the level screen was made (as a scene fading out may finish one): its badge shows all the same.
    Is_Level_Complated[3] = 1;
    const int level = Which_Level;
    const std::size_t sounds = traceCount("sound play");
    TextureCache* cache = TextureCache::getInstance();
    waitUntil(0.5);
    session->keyBack();
    // Where level 10 would be under the finger if the level screen ran.
    session->tap(Vec2(150.f, 2068.f - (Level_Screen::kMapHeight - Director::getInstance()->getVisibleSize().height)));
    cache->waitForDecodesAhead();
    const std::uint64_t started = cache->decodesStarted();
    const std::uint64_t dropped = cache->droppedAhead();
    const std::uint64_t here = cache->decodedHere();
    // Up to the level screen's first frame: the fade's middle.
    waitUntil(4.0);
    EXPECT_EQ(traceCount("scene Level_Screen"), 0u);
    for (int frame = 0; frame < 30 && !levelScreenShows(); ++frame) session->frame();
    ASSERT_TRUE(levelScreenShows());
    EXPECT_EQ(cache->decodesStarted(), started);
    EXPECT_EQ(cache->droppedAhead(), dropped);
    EXPECT_EQ(cache->decodedHere(), here);
    EXPECT_EQ(Which_Level, level);
    EXPECT_EQ(traceCount("sound play"), sounds);
    const auto* fade = dynamic_cast<const TransitionFade*>(Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    const auto* levels = dynamic_cast<const Level_Screen*>(fade->getIncoming()->getChildren().front());
    ASSERT_NE(levels, nullptr);
    const float top = -(Level_Screen::kMapHeight - levels->scrollView()->getViewSize().height);
    EXPECT_LT(levels->scrollView()->getContentOffset().y, 0.8f * top) << "the glide began before the fade";
    EXPECT_TRUE(levels->badge(3)->isVisible());
    EXPECT_FALSE(levels->badge(4)->isVisible());

    waitUntil(4.4);
    ASSERT_EQ(runningSceneName(), "Level_Screen");
    EXPECT_EQ(traceCount("scene Level_Screen"), 1u);
    std::vector<const Sprite*> sprites;
    std::vector<const Node*> nodes{Director::getInstance()->getRunningScene()};
    while (!nodes.empty()) {
        const Node* node = nodes.back();
        nodes.pop_back();
        if (const auto* sprite = dynamic_cast<const Sprite*>(node); sprite != nullptr && sprite->hasTexture())
            sprites.push_back(sprite);
        nodes.insert(nodes.end(), node->getChildren().begin(), node->getChildren().end());
    }
    ASSERT_FALSE(sprites.empty());
    for (const Sprite* sprite : sprites) {
        ASSERT_NE(sprite->drawnTexture().image, nullptr) << sprite->getTextureFile();
        EXPECT_EQ(sprite->drawnTexture().file, sprite->getTextureFile());
    }
}

// A loading screen left before its countdown ends (another one asked for, the app sent away meanwhile) drops the level
// screen it made: only the loading screen that runs to its end opens one.
TEST_F(LoadingScreenTest, ALoadingScreenLeftEarlyDropsTheLevelScreenItMade) {
    decodeAhead = true;
    boot();
    Loading_Screen* first = openLoading();
    session->frame();
    ASSERT_TRUE(first->levelScreenReady());
    session->background();
    session->foreground();
    waitUntil(1.0);
    openLoading();
    waitUntil(3.0);
    EXPECT_EQ(traceCount("transition fade 0.25 Level_Screen"), 0u);
    waitUntil(4.4);
    EXPECT_EQ(runningSceneName(), "Level_Screen");
    EXPECT_EQ(traceCount("transition fade 0.25 Level_Screen"), 1u);
    EXPECT_EQ(traceCount("scene Level_Screen"), 1u);
}

TEST_F(LoadingScreenTest, AlwaysCountsDownButHoldsTheAdBackWithinTheIntervalAfterAClose) {
    boot();
    openLoading();
    waitUntil(3.5);
    ASSERT_EQ(traceCount("host showInterstitial"), 1u);
    HostCallbacks::fulladCloseAnroid();
    session->frame();

    // Three seconds after the close: the notice still counts down and goes, but no ad is asked for.
    Loading_Screen* second = openLoading();
    waitUntil(3.5);
    EXPECT_EQ(second->countdownLabel()->getString(), "0");
    EXPECT_FALSE(second->noticeLayer()->isVisible());
    EXPECT_EQ(traceCount("host showInterstitial"), 1u);

    // The third screen opens about 9.5 s after the close and reaches its 3 s mark at about 12.5 s,
    // when an ad may be asked for again.
    session->wait(6.0);
    openLoading();
    waitUntil(3.5);
    EXPECT_EQ(traceCount("host showInterstitial"), 2u);
}
