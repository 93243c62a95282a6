/*
 * Checks the callbacks the host makes into the game, called directly, from a second thread and
 * through script lines. Sound switches and the SDK key take effect or answer inside the call; work
 * on the managers waits for the next session->frame() and runs on the thread that steps it. Tests
 * therefore look at the state both before and after a frame. The script commands share the same
 * delivery and must refuse bad arguments without delivering anything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "AdFixture.h"
#include "BuildSettings.h"
#include "bridge/HostCallbacks.h"
#include "bridge/NativeBridge.h"
#include "engine/audio/SoundPlayer.h"
#include "shell/AppDelegate.h"
#include "shell/GameGlobals.h"

using engine::HostValue;
using engine::SoundPlayer;

namespace {

float musicVolume() {
    return SoundPlayer::getInstance()->getBackgroundMusicVolume();
}
float effectsVolume() {
    return SoundPlayer::getInstance()->getEffectsVolume();
}

}  // namespace

TEST_F(AdFixture, SoundCallbacksOfTheMainActivity) {
    launch();
    // One sound report and the volumes expected after it. The report is a plain function pointer,
    // so the callback is called straight, with no script line between. With the music switch off,
    // soundOn leaves the effects at 0.4 too.
    struct Case {
        const char* name;
        bool musicOn;
        void (*report)();
        float music, effects;
    };
    // Volumes before each report: music per switch (0.15 or 0), effects 0.4.
    const Case cases[] = {
        {"soundOn restores louder music", true, &HostCallbacks::soundOn, 0.25f, 1.f},
        {"soundOn with music off changes nothing", false, &HostCallbacks::soundOn, 0.f, 0.4f},
        {"soundOff silences both", true, &HostCallbacks::soundOff, 0.f, 0.f},
        {"shareComplate changes nothing", true, &HostCallbacks::shareComplate, 0.15f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the singleton left by the previous case, so the exists() checks show that the
        // frame and not the callback makes it.
        NativeBridge::destroyInstance();
        AppDelegate::setMusicStatus(c.musicOn ? 1.f : 0.f);
        // The previous case may have left the effects at 1 or 0, so a known level is set before
        // each report.
        SoundPlayer::getInstance()->setEffectsVolume(0.4f);
        c.report();
        // The volumes change at once (a host may not step again); the singleton is made on the next frame.
        EXPECT_FLOAT_EQ(musicVolume(), c.music);
        EXPECT_FLOAT_EQ(effectsVolume(), c.effects);
        EXPECT_FALSE(NativeBridge::exists());
        session->frame();
        EXPECT_TRUE(NativeBridge::exists());
        // Checked again because making the singleton in the frame must not change the volumes the
        // callback set.
        EXPECT_FLOAT_EQ(musicVolume(), c.music);
        EXPECT_FLOAT_EQ(effectsVolume(), c.effects);
    }
}

TEST_F(AdFixture, SdkKeyIsAnsweredAtOnceAndNeverLogged) {
    launch();
    EXPECT_EQ(HostCallbacks::applovinIdSet(), std::string(build_settings::AppLovinSdkKey));
    // The key is answered without creating the ad manager; the log line for the request appears in
    // the next frame.
    EXPECT_FALSE(NativeAdNetwork::exists());
    const std::size_t mark = logMark();
    session->frame();
    EXPECT_EQ(adLogSince(mark), std::vector<std::string>{"N@======="});
    const std::string key = build_settings::AppLovinSdkKey;
    // An empty key would make the checks below pass whatever is logged.
    ASSERT_FALSE(key.empty()) << "configure with WS_APPLOVIN_SDK_KEY set (the presets set a test key)";
    for (const auto& line : session->logLines()) EXPECT_EQ(line.find(key), std::string::npos) << line;
    for (const auto& line : session->traceLines()) EXPECT_EQ(line.find(key), std::string::npos) << line;
}

TEST_F(AdFixture, CallbacksFromAnotherThreadRunOnTheMainThread) {
    launch();
    storeList("BannerAdUserDefalt", "bannerAd_%d", {"ADMOB", "APPLOVIN"});
    auto* ads = freshManager();
    // Starts the walk at ADMOB, so that the failure reported by the other thread has APPLOVIN to
    // move on to.
    ads->AllShowBannerAd();
    std::vector<std::thread::id> bannerThreads;
    // Replaces the host's answer to record which thread asks for the banner. The lambda refers to
    // a local vector, so the method must not be called after this test body ends.
    session->host().define(AppActivityPath, "displayAppLovinBennerAd", "()V", [&bannerThreads](const auto&) {
        bannerThreads.push_back(std::this_thread::get_id());
        return HostValue();
    });
    const float effectsBefore = effectsVolume();

    std::thread java([] {
        HostCallbacks::bannerAdNotShow();
        HostCallbacks::rewardAdShowDone();
        HostCallbacks::soundOff();
    });
    // Joining before any frame makes the reads below free of races and shows the state while the
    // reports are still waiting.
    java.join();
    EXPECT_TRUE(bannerThreads.empty());
    EXPECT_EQ(ads->getRewardState(), NativeAdNetwork::kRewardNone);
    // The sound switch is applied on the calling thread, under the frame lock, before it returns.
    EXPECT_NE(effectsBefore, 0.f);
    EXPECT_FLOAT_EQ(effectsVolume(), 0.f);

    session->frame();
    ASSERT_EQ(bannerThreads.size(), 1u);
    EXPECT_EQ(bannerThreads[0], std::this_thread::get_id());
    EXPECT_EQ(ads->getRewardState(), NativeAdNetwork::kRewardDone);
    EXPECT_FLOAT_EQ(effectsVolume(), 0.f);
}

// Reports race the frame loop: every one lands, in order, and only the main thread touches state.
TEST_F(AdFixture, CallbacksRacingTheFrameLoopAllLand) {
    // At this height the last report decides the scale: i = 299 gives 299 % 3 = 2, so 100 pixels
    // and 1900 / 2000 = 0.95.
    launch(1125.f, 2000.f);
    auto* ads = freshManager();
    std::atomic<bool> done{false};
    std::string key;
    std::thread java([&] {
        for (int i = 0; i < 300; ++i) {
            // Each round reports a failure first and a finished reward last, so the final state is
            // kRewardDone only if the order is kept.
            HostCallbacks::rewardAdShowFailed();
            HostCallbacks::bannerAdScaleGet(static_cast<float>(i % 3) * 50.f);
            HostCallbacks::soundOn();
            HostCallbacks::fulladCloseAnroid();
            HostCallbacks::rewardAdShowDone();
        }
        key = HostCallbacks::applovinIdSet();
        // Set after the last callback and after key is written, so the frame loop keeps racing
        // until all reports are made.
        done = true;
    });
    while (!done) session->frame();
    java.join();
    // Delivers what was queued after the loop's last frame had already taken its reports.
    session->frame();
    EXPECT_EQ(key, std::string(build_settings::AppLovinSdkKey));
    EXPECT_EQ(ads->getRewardState(), NativeAdNetwork::kRewardDone);
    EXPECT_FLOAT_EQ(NativeBridge::GetUserDefaultFloat("AdScale"), 0.95f);
    std::size_t watched = 0;
    for (const auto& line : session->logLines()) watched += line == "rewardAdWatchComplate" ? 1 : 0;
    // One line for each of the 300 rounds: equal reports are neither merged nor dropped.
    EXPECT_EQ(watched, 300u);
    // The key request was the last call of the other thread, so its line must also close the ad
    // log.
    EXPECT_EQ(adLogSince(0).back(), "N@=======");
}

TEST_F(AdFixture, HostScriptCommandsCheckTheirArguments) {
    launch();
    // Covers missing, surplus, malformed and out-of-range arguments and unknown names. Each must
    // return false and also fill in the error text.
    for (const char* bad :
         {"ad", "ad banner-height", "ad banner-height tall", "ad banner-height 10 20", "ad reward-done now",
          "ad reward-maybe", "host", "host online", "host online 2", "host online yes", "host applovin-full -1",
          "host missing", "host missing noSuchMethod", "host offline 1"}) {
        std::string error;
        EXPECT_FALSE(runner->runLine(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // Gives a wrongly queued callback the chance to run, since it would create the manager only in
    // a frame.
    session->frame();
    EXPECT_FALSE(NativeAdNetwork::exists()) << "a bad line delivers nothing";

    run("host applovin-reward 0");
    run("host missing showRewardAd");
    // Sent twice on purpose: the dump below must list the method once.
    run("host missing showRewardAd");
    EXPECT_FALSE(session->host().appLovinReward);
    // No manager exists yet, so handling the report creates one, and the dump shows the default
    // lists along with reward state 1.
    run("ad reward-done");
    session->frame();
    const std::string dump = session->dump();
    // Compared as raw text, so the order of the fields and the spacing of the dump are part of
    // what is checked.
    EXPECT_NE(dump.find(R"("ads": {"manager": true, "BannerAd": ["ADMOB"], "FullAd": ["ADMOB"], )"
                        R"("RewardAd": ["ADMOB"], "SECOND_AFTER_AD": 10, "reward_state": 1)"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find(R"("applovin_reward": false, "missing": ["showRewardAd"])"), std::string::npos) << dump;
}
