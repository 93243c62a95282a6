/*
 * Checks how the ad manager turns the stored ad lists into requests to the host, and how the
 * full-screen interval and the reward state follow. A test boots the game with launch(), writes
 * keys and then calls freshManager(), in that order, because the manager reads the store when it
 * is created. That fills the globals BannerAd, FullAd, RewardAd and SECOND_AFTER_AD. Requests are
 * judged by the recorded host calls and by the log lines since a mark. Callbacks sent with an "ad"
 * script line take effect in the next session->frame().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AdFixture.h"
#include "bridge/NativeBridge.h"
#include "engine/host/Clock.h"
#include "engine/store/UserDefault.h"
#include "shell/GameGlobals.h"

using engine::UserDefault;
using Names = std::vector<std::string>;

namespace {

// Ties the store keys of one list to the global the manager fills from them. The entry pattern
// takes one int, the zero-based position. The list is held by pointer, so a check sees what the
// latest manager read.
struct ListKeys {
    const char* count;
    const char* entry;
    const Names* list;
};
const ListKeys kLists[] = {
    {"BannerAdUserDefalt", "bannerAd_%d", &BannerAd},
    {"FullAdUserDefalt", "FullAd_%d", &FullAd},
    {"RewardAdUserDefalt", "RewardAd_%d", &RewardAd},
};

}  // namespace

TEST_F(AdFixture, FirstLaunchStoresOneEntryListsAndTheInterval) {
    launch();
    auto* store = UserDefault::getInstance();
    // launch() must not create the lists itself, or the values below would not show what the
    // manager writes into an empty store.
    ASSERT_FALSE(store->hasKey("BannerAdUserDefalt"));
    freshManager();
    EXPECT_EQ(SECOND_AFTER_AD, 10);
    EXPECT_EQ(store->getIntegerForKey("SECOND_AFTER_AD"), 10);
    for (const ListKeys& k : kLists) {
        SCOPED_TRACE(k.count);
        EXPECT_EQ(*k.list, Names{"ADMOB"});
        EXPECT_EQ(store->getIntegerForKey(k.count), 1);
        char key[32];
        std::snprintf(key, sizeof key, k.entry, 0);
        EXPECT_EQ(store->getStringForKey(key), "ADMOB");
    }

    const std::size_t mark = logMark();
    NativeAdNetwork::getInstance()->AllShowBannerAd();
    EXPECT_EQ(callNames(), Names{"ShowBannerAdShow ()V"});
    // The number logged after the entries is 1 here and also for the two-entry list in
    // UnknownNetworkNamesAreSkipped. It is the position to ask after a failure, not the length of
    // the list.
    EXPECT_EQ(adLogSince(mark), (Names{"N@=============BannerAd===0====ADMOB", "N@=============BennerAdNumber====1",
                                       "N@Admob", "AdmobBanner Show"}));
}

// An absent count is the first launch above.
TEST_F(AdFixture, NonPositiveCountsRebuildTheList) {
    launch();
    for (const char* count : {"0", "-3"}) {
        SCOPED_TRACE(count);
        // The second round starts from the lists the first one rebuilt with a count of 1, so the
        // counts and the interval must be overwritten again for -3 to be reached.
        for (const ListKeys& k : kLists) run(std::string("store int ") + k.count + " " + count);
        run("store int SECOND_AFTER_AD 0");
        freshManager();
        EXPECT_EQ(SECOND_AFTER_AD, 10);
        for (const ListKeys& k : kLists) {
            EXPECT_EQ(*k.list, Names{"ADMOB"}) << k.count;
            EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey(k.count), 1) << k.count;
        }
    }
}

// What a launch killed between a list's count and its entry left behind in earlier builds.
TEST_F(AdFixture, ACountWithoutItsEntryIsWrittenAgain) {
    launch();
    // A count of 1 is positive, so it is the missing entry and not the count that has to bring
    // ADMOB back.
    for (const ListKeys& k : kLists) run(std::string("store int ") + k.count + " 1");
    freshManager();
    for (const ListKeys& k : kLists) {
        SCOPED_TRACE(k.count);
        EXPECT_EQ(*k.list, Names{"ADMOB"});
        char key[32];
        std::snprintf(key, sizeof key, k.entry, 0);
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey(key), "ADMOB");
    }
    // A longer list written from outside is read as it stands, gaps and all.
    run("store int FullAdUserDefalt 2");
    run("store string FullAd_1 APPLOVIN");
    // The rebuild above stored ADMOB in this slot, so it must be blanked to make a gap. With a
    // count of 2 the gap is kept as an empty name, unlike the one-entry case.
    UserDefault::getInstance()->setStringForKey("FullAd_0", "");
    freshManager();
    EXPECT_EQ(FullAd, (Names{"", "APPLOVIN"}));
}

TEST_F(AdFixture, StoredListsAreReadInOrderAndHugeCountsAreCapped) {
    launch();
    storeList("BannerAdUserDefalt", "bannerAd_%d", {"APPLOVIN", "ADMOB", "APPLOVIN"});
    run("store int SECOND_AFTER_AD 45");
    // Only entry 0 is stored for this count, so after the cap slots 1 to 31 read as empty strings.
    run("store int FullAdUserDefalt 5000000");
    run("store string FullAd_0 APPLOVIN");
    freshManager();
    EXPECT_EQ(BannerAd, (Names{"APPLOVIN", "ADMOB", "APPLOVIN"}));
    EXPECT_EQ(SECOND_AFTER_AD, 45);
    // An assertion that stops the test, because FullAd[31] below would be out of range in a
    // shorter list.
    ASSERT_EQ(FullAd.size(), 32u);
    EXPECT_EQ(FullAd[0], "APPLOVIN");
    EXPECT_EQ(FullAd[31], "");
    EXPECT_TRUE(traced("ads FullAdUserDefalt 5000000 capped at 32"));
    // The store is left as it was: the cap is a reading limit, not a repair.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("FullAdUserDefalt"), 5000000);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("BannerAdUserDefalt"), 3);
}

TEST_F(AdFixture, FullScreenIntervalRunsFromTheLastClose) {
    launch();
    auto* ads = freshManager();
    const std::int64_t created = engine::wallClockSeconds();
    // A new manager acts as if an ad had closed one interval ago: with 10 seconds the last time is
    // T - 10, so a first request does not have to wait.
    EXPECT_EQ(ads->getLastFullAdTime(), created - 10);
    // Steps frames until the clock reaches the given second after creation. The assertion catches
    // a frame that jumps past it; inside a lambda it marks the test as failed but leaves just the
    // lambda, so the loop below goes on.
    auto waitUntil = [&](std::int64_t second) {
        while (engine::wallClockSeconds() - created < second) session->frame();
        ASSERT_EQ(engine::wallClockSeconds() - created, second);
    };

    // One moment of the timeline, in seconds after creation. With close set the host reports a
    // closed ad and no request is made, so shown is not looked at.
    struct Step {
        std::int64_t at;
        bool close;
        bool shown;
    };
    // The last close starts at T - 10. At 20 the gap is 30, so the ad shows. The close at 25
    // restarts the wait: at 30 the gap is 5 and the request is held back, at 35 it is exactly 10
    // and passes, so the limit is inclusive.
    const Step steps[] = {{20, false, true}, {25, true, false}, {30, false, false}, {35, false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE("T + " + std::to_string(s.at));
        waitUntil(s.at);
        const std::size_t before = calls("showInterstitial");
        const std::size_t mark = logMark();
        if (s.close) {
            run("ad full-closed");
            session->frame();
            EXPECT_EQ(ads->getLastFullAdTime(), created + s.at);
            continue;
        }
        ads->FullAdShow();
        // The request time moves even when the interval holds the ad back, while the last full-ad
        // time is what the wait is measured from.
        EXPECT_EQ(ads->getLastFullAdRequest(), created + s.at);
        EXPECT_EQ(calls("showInterstitial"), before + (s.shown ? 1 : 0));
        const Names lines = adLogSince(mark);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], "SECOND_AFTER_AD : 10");
        if (s.shown) {
            ASSERT_EQ(lines.size(), 4u);
            // 20 - (-10) = 30 for the first ad and 35 - 25 = 10 for the second. The ad shown at 20
            // does not restart the wait; the close at 25 does.
            const std::int64_t since = s.at == 20 ? 30 : 10;
            EXPECT_EQ(lines[2], "Full Ad Time Diffrent : " + std::to_string(since));
            EXPECT_EQ(lines[3], "Display Admob FullAd");
        } else {
            EXPECT_EQ(lines.size(), 2u);
        }
    }
}

TEST_F(AdFixture, FullScreenWalksPastASecondNetworkThatCannotStart) {
    launch();
    storeList("FullAdUserDefalt", "FullAd_%d", {"APPLOVIN", "ADMOB"});
    // Makes the host answer false to displayAppLovinFullAd. The manager takes that as not started
    // and asks the next entry within the same request.
    run("host applovin-full 0");
    auto* ads = freshManager();
    const std::size_t mark = logMark();
    ads->FullAdShow();
    EXPECT_EQ(callNames(), (Names{"displayAppLovinFullAd ()Z", "showInterstitial ()V"}));
    const Names lines = adLogSince(mark);
    // One line more than the four of a request that shows at once: the refusal takes index 3 and
    // moves the display line to 4.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "AppLovin FullAd Not Start ");
    EXPECT_EQ(lines[4], "Display Admob FullAd");
}

TEST_F(AdFixture, UnknownNetworkNamesAreSkipped) {
    launch();
    storeList("BannerAdUserDefalt", "bannerAd_%d", {"OTHERNET", "APPLOVIN"});
    storeList("FullAdUserDefalt", "FullAd_%d", {"OTHERNET", "ADMOB"});
    storeList("RewardAdUserDefalt", "RewardAd_%d", {"OTHERNET", "ADMOB"});
    auto* ads = freshManager();

    std::size_t mark = logMark();
    ads->AllShowBannerAd();
    // The unknown name at position 0 uses up this turn. The walk does not move on to APPLOVIN
    // until the host reports that no banner was shown.
    EXPECT_TRUE(callNames().empty());
    EXPECT_EQ(adLogSince(mark),
              (Names{"N@=============BannerAd===0====OTHERNET", "N@=============BannerAd===1====APPLOVIN",
                     "N@=============BennerAdNumber====1", "No Benner Ad Display This Time"}));
    run("ad banner-not-shown");
    session->frame();
    EXPECT_EQ(callNames(), Names{"displayAppLovinBennerAd ()V"});
    EXPECT_TRUE(logged("AppLovinBanner Show"));
    // The list is exhausted: a further failure asks nobody.
    mark = logMark();
    run("ad banner-not-shown");
    session->frame();
    EXPECT_EQ(calls("displayAppLovinBennerAd"), 1u);
    EXPECT_TRUE(adLogSince(mark).empty());

    clearCalls();
    // An unknown first name ends both requests: ADMOB, second in each list, is not asked. This
    // differs from a known network that refuses, where the walk goes on.
    ads->FullAdShow();
    ads->RewardAdShow();
    EXPECT_TRUE(callNames().empty());
    EXPECT_EQ(ads->getRewardState(), NativeAdNetwork::kRewardNone);
}

TEST_F(AdFixture, RewardStateFollowsTheHostReports) {
    launch();
    // One reward request and what follows it. In the two state fields 0 is pending, 1 is watched
    // to the end and 2 is failed. A network that refuses with no entry after it gives 2 at once,
    // without a report from the host.
    struct Case {
        const char* name;
        Names list;
        const char* hostLine;  // an answer of the simulated host, or null
        const char* report;    // an ad callback after the request, or null
        Names expectedCalls;
        int stateAfterRequest;
        int stateAfterReport;
        Names expectedLog;
    };
    const Case cases[] = {
        {"second network refuses",
         {"APPLOVIN"},
         "host applovin-reward 0",
         nullptr,
         {"displayAppLovinRewardAd ()Z"},
         2,
         2,
         {"Applovin Reward Ad Not Start", "rewardAdNotComplate"}},
        {"second network missing",
         {"APPLOVIN"},
         "host missing displayAppLovinRewardAd",
         nullptr,
         {"displayAppLovinRewardAd ()Z"},
         2,
         2,
         {"Applovin Reward Ad Not Start", "rewardAdNotComplate"}},
        {"walks on to the first network",
         {"APPLOVIN", "ADMOB"},
         "host applovin-reward 0",
         "ad reward-done",
         {"displayAppLovinRewardAd ()Z", "showRewardAd ()V"},
         0,
         1,
         {"Applovin Reward Ad Not Start", "rewardAdWatchComplate"}},
        {"second network starts",
         {"APPLOVIN"},
         nullptr,
         "ad reward-done",
         {"displayAppLovinRewardAd ()Z"},
         0,
         1,
         {"Applovin Reward Ad Start", "rewardAdWatchComplate"}},
        {"first network fails",
         {"ADMOB"},
         nullptr,
         "ad reward-failed",
         {"showRewardAd ()V"},
         0,
         2,
         {"Admob Reward Not Completed", "rewardAdNotComplate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new session: the host answers set by one case must not reach the next,
        // and callNames() must start empty.
        launch();
        storeList("RewardAdUserDefalt", "RewardAd_%d", c.list);
        if (c.hostLine) run(c.hostLine);
        auto* ads = freshManager();
        // Starts from a finished reward, so the check after the request shows that the old result
        // is cleared and cannot be paid out twice.
        ads->setRewardState(NativeAdNetwork::kRewardDone);
        const std::size_t mark = logMark();
        ads->RewardAdShow();
        EXPECT_EQ(callNames(), c.expectedCalls);
        EXPECT_EQ(ads->getRewardState(), c.stateAfterRequest);
        if (c.report) {
            run(c.report);
            EXPECT_EQ(ads->getRewardState(), c.stateAfterRequest) << "before the main thread's next frame";
            session->frame();
        }
        EXPECT_EQ(ads->getRewardState(), c.stateAfterReport);
        EXPECT_EQ(adLogSince(mark), c.expectedLog);
    }
}

TEST_F(AdFixture, ConnectivityAndExitAskTheMainActivity) {
    launch();
    auto* ads = freshManager();
    EXPECT_TRUE(ads->Is_Network_Connected());
    run("host online 0");
    EXPECT_FALSE(ads->Is_Network_Connected());
    // Back online first, so that the false below comes from the missing method and not from the
    // offline answer.
    run("host online 1");
    run("host missing internetConnected");
    EXPECT_FALSE(ads->Is_Network_Connected());
    EXPECT_TRUE(traced("host internetConnected ()Z -> missing"));

    NativeBridge::ExitGame();
    EXPECT_TRUE(traced("host exitGame ()V -> void"));
    // A host without the method is tolerated: the call is traced as missing and the test carries
    // on.
    run("host missing exitGame");
    NativeBridge::ExitGame();
    EXPECT_TRUE(traced("host exitGame ()V -> missing"));

    ads->AllLoadAd();
    EXPECT_TRUE(traced("host initAdmob ()V -> void"));
    for (const auto& c : session->host().calls) EXPECT_EQ(c.classPath, AppActivityPath) << c.method;
}
