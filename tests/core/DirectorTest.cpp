/*
 * Steps the Director by hand, one kFrame at a time, and checks when scene changes, fades, posted
 * work and stopped animation take effect. A replacement request only marks a pending scene and the
 * next step makes the switch, so several tests look both before and after a frames() call. Scenes
 * are told apart by the class name of the layer they hold, and the fixture collects the trace
 * lines that some tests compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Log.h"
#include "engine/input/EventDispatcher.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

using testing_support::kFrame;

// A game layer that says when it goes away.
struct Probe : Layer {
    explicit Probe(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Probe() override {
        // The flag is written from the destructor, so it has to outlive the scene: a scene still
        // alive when the test body returns would write to a dead local.
        if (m_destroyed) *m_destroyed = true;
    }
    bool* m_destroyed;
};
// The screens differ only in type, because sceneName() reports the class of the layer.
struct First_Screen : Probe {
    using Probe::Probe;
};
struct Second_Screen : Probe {
    using Probe::Probe;
};
struct Third_Screen : Probe {
    using Probe::Probe;
};

template <class L>
std::unique_ptr<Scene> sceneWith(bool* destroyed = nullptr) {
    auto scene = Scene::create();
    scene->addChild(std::make_unique<L>(destroyed));
    return scene;
}

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::reset();
        setTraceSink([this](const std::string& line) { traces.push_back(line); });
    }
    void TearDown() override {
        // Cleared first: the sink captures this, so it must not outlive the fixture, and the reset
        // then adds no lines to traces.
        setTraceSink(nullptr);
        Director::reset();
    }
    std::string running() const { return Director::getInstance()->getRunningScene()->sceneName(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->step(kFrame);
    }
    std::vector<std::string> traces;
};

}  // namespace

TEST_F(DirectorTest, ReplacementWaitsForTheNextFrameAndALaterRequestWins) {
    Director* d = Director::getInstance();
    d->runWithScene(sceneWith<First_Screen>());
    EXPECT_EQ(running(), "First_Screen");
    d->replaceScene(sceneWith<Second_Screen>());
    d->replaceScene(sceneWith<Third_Screen>());
    EXPECT_EQ(running(), "First_Screen");
    EXPECT_EQ(d->getPendingScene()->sceneName(), "Third_Screen");
    frames(1);
    EXPECT_EQ(running(), "Third_Screen");
    EXPECT_EQ(d->getPendingScene(), nullptr);
    // The scene that was overtaken never ran, so no trace line may name it.
    for (const auto& t : traces) EXPECT_EQ(t.find("Second_Screen"), std::string::npos) << t;
}

TEST_F(DirectorTest, TheSceneLeftIsDestroyedAfterTheSwitchNotInsideItsCallback) {
    Director* d = Director::getInstance();
    bool firstGone = false;
    d->runWithScene(sceneWith<First_Screen>(&firstGone));
    // Starts true, so the test also fails if the callback never runs.
    bool goneInsideCallback = true;
    d->getRunningScene()->scheduleOnce(
        [&](float) {
            d->replaceScene(sceneWith<Second_Screen>());
            goneInsideCallback = firstGone;
        },
        0.f, "leave");
    // The callback runs in this frame and its request waits for the next one, so the old scene is
    // still alive here.
    frames(1);
    EXPECT_FALSE(goneInsideCallback);
    EXPECT_FALSE(firstGone);
    frames(1);
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(running(), "Second_Screen");
}

TEST_F(DirectorTest, FadeRunsBothScenesAndSwitchesTheDispatcherOff) {
    Director* d = Director::getInstance();
    d->runWithScene(sceneWith<First_Screen>());
    int outTicks = 0, inTicks = 0;
    d->getRunningScene()->schedule([&](float) { ++outTicks; }, 0.f, "tick");
    auto incoming = sceneWith<Second_Screen>();
    incoming->schedule([&](float) { ++inTicks; }, 0.f, "tick");
    d->replaceScene(TransitionFade::create(0.5f, std::move(incoming)));
    frames(1);
    EXPECT_EQ(running(), "TransitionFade");
    EXPECT_FALSE(EventDispatcher::getInstance()->isEnabled());
    // 29 frames are about 0.483 s, still short of the 0.5 s fade.
    frames(28);
    EXPECT_EQ(running(), "TransitionFade");
    frames(1);  // 30 frames: 0.5 s after the fade started
    EXPECT_EQ(running(), "Second_Screen");
    EXPECT_TRUE(EventDispatcher::getInstance()->isEnabled());
    // Both scenes tick in each of the 1 + 28 + 1 frames, the first and last of the fade included.
    EXPECT_EQ(outTicks, 30);
    EXPECT_EQ(inTicks, 30);
    ASSERT_GE(traces.size(), 3u);
    EXPECT_EQ(traces[0], "0.000 scene First_Screen");
    EXPECT_EQ(traces[1], "0.017 transition fade 0.5 Second_Screen");
    EXPECT_EQ(traces[2], "0.500 scene Second_Screen");
}

TEST_F(DirectorTest, EveryReplacementPassesThroughTheHookFadeIncluded) {
    Director* d = Director::getInstance();
    std::vector<std::string> seen;
    d->setReplaceHook([&seen](Scene* leaving, Scene* incoming) {
        seen.push_back((leaving ? leaving->sceneName() : "-") + ">" + incoming->sceneName());
    });
    d->runWithScene(sceneWith<First_Screen>());
    d->replaceScene(TransitionFade::create(0.25f, sceneWith<Second_Screen>()));
    // 0.25 s is 15 frames, so after 20 the fade has ended and handed over by itself.
    frames(20);
    d->replaceScene(sceneWith<Third_Screen>());
    frames(1);
    // A fade counts as two replacements, one into the transition and one out of it. The first
    // runWithScene leaves no entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"First_Screen>TransitionFade", "TransitionFade>Second_Screen",
                                              "Second_Screen>Third_Screen"}));
}

TEST_F(DirectorTest, ARequestDuringAFadeTakesOverAndRestoresInput) {
    Director* d = Director::getInstance();
    d->runWithScene(sceneWith<First_Screen>());
    d->replaceScene(TransitionFade::create(0.5f, sceneWith<Second_Screen>()));
    frames(5);
    d->replaceScene(sceneWith<Third_Screen>());
    frames(1);
    EXPECT_EQ(running(), "Third_Screen");
    // The fade had switched the dispatcher off and never reached its own end, so the takeover has
    // to switch it on again.
    EXPECT_TRUE(EventDispatcher::getInstance()->isEnabled());
}

TEST_F(DirectorTest, ASceneThatStartsRunningHasInputOnWithOrWithoutAFade) {
    // The leaving scene locked the whole dispatcher (as the item panels do); the lock goes with it.
    Director* d = Director::getInstance();
    EventDispatcher::getInstance()->setEnabled(false);
    d->runWithScene(sceneWith<First_Screen>());
    EXPECT_TRUE(EventDispatcher::getInstance()->isEnabled());
    EventDispatcher::getInstance()->setEnabled(false);
    d->replaceScene(sceneWith<Second_Screen>());
    frames(1);
    EXPECT_EQ(running(), "Second_Screen");
    EXPECT_TRUE(EventDispatcher::getInstance()->isEnabled());
}

TEST_F(DirectorTest, WorkPostedFromAnotherThreadRunsAtTheNextFrame) {
    Director* d = Director::getInstance();
    d->runWithScene(sceneWith<First_Screen>());
    int ran = 0;
    // join() returns only after the work is posted, so the zero below shows that posting alone
    // doesn't run it.
    std::thread([&] { d->runOnMainThread([&ran] { ++ran; }); }).join();
    EXPECT_EQ(ran, 0);
    frames(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(DirectorTest, StoppedAnimationKeepsTimeButFreezesScenes) {
    Director* d = Director::getInstance();
    d->runWithScene(sceneWith<First_Screen>());
    int ticks = 0;
    d->getRunningScene()->schedule([&](float) { ++ticks; }, 0.f, "tick");
    d->stopAnimation();
    frames(10);
    EXPECT_EQ(ticks, 0);
    EXPECT_NEAR(d->getTime(), 10 * kFrame, 1e-9);
    d->startAnimation();
    // One tick, not eleven: the frames passed while stopped are not made up.
    frames(1);
    EXPECT_EQ(ticks, 1);
}
