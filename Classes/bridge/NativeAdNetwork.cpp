/*
 * Chooses which network the host is asked for an ad by walking three stored lists, one each for
 * banner, full-screen and rewarded ads. init loads the lists and the minimum interval; a Show call
 * puts its position back to 0, and the matching GetSequence method moves on from there. Host
 * reports come back into the same object: a banner that did not show asks for the next entry, a
 * closed full-screen ad restarts the interval, and a reward result sets the polled state. The
 * banner height goes through the stored "AdScale" into the y scale of the running scene.
 */
#include "bridge/NativeAdNetwork.h"

#include <cmath>
#include <cstdio>

#include "BuildSettings.h"
#include "bridge/NativeBridge.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "engine/host/Clock.h"
#include "engine/host/HostBridge.h"
#include "engine/host/Log.h"
#include "engine/store/UserDefault.h"
#include "shell/GameGlobals.h"

using engine::log;

namespace {

NativeAdNetwork* g_adNetwork = nullptr;

constexpr const char* kFirstNetwork = "ADMOB";
constexpr const char* kSecondNetwork = "APPLOVIN";
constexpr int kDefaultInterval = 10;

// Fills the index into a key pattern: "FullAd_%d" with 2 gives "FullAd_2". snprintf would cut a
// key at 63 characters, far beyond the patterns used here.
std::string entryKey(const char* pattern, int index) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, index);
    return buf;
}

void loadList(std::vector<std::string>& list, const char* countKey, const char* entryPattern) {
    list.clear();
    engine::UserDefault* store = engine::UserDefault::getInstance();
    int count = NativeBridge::GetUserDefaultInt(countKey);
    // Earlier builds wrote the count before the entry: a launch killed between the two left this.
    if (count == 1 && !store->hasKey(entryKey(entryPattern, 0))) count = 0;
    // An absent count reads as 0, so a first launch comes here and stores a list holding just the
    // first network.
    if (count < 1) {
        list.emplace_back(kFirstNetwork);
        // One transaction: a launch killed half-way leaves neither key, and the next one writes the list again.
        store->beginBatch();
        NativeBridge::SetUserDefaultInt(countKey, static_cast<int>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i)
            NativeBridge::SetUserDefaultString(entryKey(entryPattern, static_cast<int>(i)), list[i]);
        store->endBatch();
        return;
    }
    if (count > NativeAdNetwork::kMaxListLength) {
        engine::trace("ads", std::string(countKey) + " " + std::to_string(count) + " capped at " +
                                 std::to_string(NativeAdNetwork::kMaxListLength));
        count = NativeAdNetwork::kMaxListLength;
    }
    for (int i = 0; i < count; ++i) list.push_back(NativeBridge::GetUserDefaultString(entryKey(entryPattern, i)));
}

}  // namespace

NativeAdNetwork* NativeAdNetwork::getInstance() {
    if (!g_adNetwork) {
        g_adNetwork = new NativeAdNetwork();
        g_adNetwork->init();
    }
    return g_adNetwork;
}

bool NativeAdNetwork::exists() {
    return g_adNetwork != nullptr;
}

void NativeAdNetwork::destroyInstance() {
    delete g_adNetwork;
    g_adNetwork = nullptr;
}

bool NativeAdNetwork::init() {
    SECOND_AFTER_AD = NativeBridge::GetUserDefaultInt("SECOND_AFTER_AD");
    if (SECOND_AFTER_AD < 1) {
        SECOND_AFTER_AD = kDefaultInterval;
        NativeBridge::SetUserDefaultInt("SECOND_AFTER_AD", SECOND_AFTER_AD);
    }
    loadList(BannerAd, "BannerAdUserDefalt", "bannerAd_%d");
    loadList(FullAd, "FullAdUserDefalt", "FullAd_%d");
    loadList(RewardAd, "RewardAdUserDefalt", "RewardAd_%d");
    // Set back by a whole interval so that the first request is not held off: with 10 seconds at
    // time 1000 this gives 990, and 1000 - 990 is not below 10.
    m_lastFullAdTime = engine::wallClockSeconds() - SECOND_AFTER_AD;
    return true;
}

void NativeAdNetwork::AllLoadAd() {
    engine::callStaticMethod(AppActivityPath, "initAdmob", "()V");
}

void NativeAdNetwork::AllShowBannerAd() {
    m_bannerPosition = 0;
    BannerAdGetSequence();
}

// Asks for a full-screen ad unless the last one closed less than SECOND_AFTER_AD seconds ago. The
// interval counts from fulladCloseAnroid, not from this request, so a request that shows nothing
// does not extend it. The first log line still uses the time of the previous request, as
// m_lastFullAdRequest is updated after it.
void NativeAdNetwork::FullAdShow() {
    log("Full Ad Time Diffrent : %ld", static_cast<long>(m_lastFullAdRequest - m_lastFullAdTime));
    log("SECOND_AFTER_AD : %d", SECOND_AFTER_AD);
    const std::int64_t now = engine::wallClockSeconds();
    m_lastFullAdRequest = now;
    if (now - m_lastFullAdTime < SECOND_AFTER_AD) return;
    log("Full Ad Time Diffrent : %ld", static_cast<long>(now - m_lastFullAdTime));
    m_fullPosition = 0;
    FullAdGetSequence();
}

void NativeAdNetwork::RewardAdShow() {
    // Cleared before the sequence runs, because that can set kRewardFailed before it returns;
    // clearing afterwards would wipe the result.
    m_rewardState = kRewardNone;
    m_rewardPosition = 0;
    RewardAdGetSequence();
}

bool NativeAdNetwork::Is_Network_Connected() {
    return engine::callStaticBool(AppActivityPath1, "internetConnected", "()Z");
}

// Tries one entry per call. m_bannerPosition counts the entries tried, so the current one sits at
// position - 1. The host call returns no result; bannerAdNotShow is what brings the next entry.
// Once the list is used up, calls do nothing until AllShowBannerAd starts again from 0.
void NativeAdNetwork::BannerAdGetSequence() {
    if (m_bannerPosition >= static_cast<std::int64_t>(BannerAd.size())) return;
    ++m_bannerPosition;
    for (std::size_t i = 0; i < BannerAd.size(); ++i)
        log("N@=============BannerAd===%d====%s", static_cast<int>(i), BannerAd[i].c_str());
    log("N@=============BennerAdNumber====%ld", static_cast<long>(m_bannerPosition));
    const std::string& name = BannerAd[static_cast<std::size_t>(m_bannerPosition - 1)];
    if (name == kFirstNetwork) {
        log("N@Admob");
        log("AdmobBanner Show");
        engine::callStaticMethod(AppActivityPath, "ShowBannerAdShow", "()V");
    } else if (name == kSecondNetwork) {
        log("N@AppLovin");
        log("AppLovinBanner Show");
        engine::callStaticMethod(AppActivityPath, "displayAppLovinBennerAd", "()V");
    } else {
        log("No Benner Ad Display This Time");
    }
}

// Goes down the list until a network takes the request. The first network's call returns nothing
// and so ends the search; the second answers with a bool, and false moves on. With APPLOVIN, ADMOB
// stored, a false from the first entry leads to showInterstitial at position 2.
void NativeAdNetwork::FullAdGetSequence() {
    while (m_fullPosition < static_cast<std::int64_t>(FullAd.size())) {
        ++m_fullPosition;
        const std::string& name = FullAd[static_cast<std::size_t>(m_fullPosition - 1)];
        if (name == kFirstNetwork) {
            log("Display Admob FullAd");
            engine::callStaticMethod(AppActivityPath, "showInterstitial", "()V");
            return;
        }
        if (name != kSecondNetwork) return;
        if (engine::callStaticBool(AppActivityPath, "displayAppLovinFullAd", "()Z")) {
            log("AppLovin FullAd Start");
            return;
        }
        log("AppLovin FullAd Not Start ");
    }
}

void NativeAdNetwork::RewardAdGetSequence() {
    while (m_rewardPosition < static_cast<std::int64_t>(RewardAd.size())) {
        ++m_rewardPosition;
        const std::string& name = RewardAd[static_cast<std::size_t>(m_rewardPosition - 1)];
        if (name == kFirstNetwork) {
            engine::callStaticMethod(AppActivityPath, "showRewardAd", "()V");
            return;
        }
        if (name != kSecondNetwork) return;
        if (engine::callStaticBool(AppActivityPath, "displayAppLovinRewardAd", "()Z")) {
            log("Applovin Reward Ad Start");
            return;
        }
        log("Applovin Reward Ad Not Start");
    }
    // Reached when the entries ran out with no ad started; without this state a poller would still
    // read kRewardNone.
    log("rewardAdNotComplate");
    m_rewardState = kRewardFailed;
}

void NativeAdNetwork::SetViewScale(float scale, int tag) {
    const float current = NativeBridge::GetUserDefaultFloat("AdScale");
    log("Cur View Scale %f", static_cast<double>(current));
    if (current == scale) return;
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(scale >= kMinSqueeze && scale <= 1.f)) {
        engine::trace("ads", "view scale " + engine::formatNumber(scale) + " ignored (below " +
                                 engine::formatNumber(kMinSqueeze) + " or above 1)");
        return;
    }
    NativeBridge::SetUserDefaultFloat("AdScale", scale);
    log("set View Scale %f = %d", static_cast<double>(scale), tag);
    resetViewScale();
}

// Animates the running scene to the stored squeeze in y, with x at 1. The tag lets a new squeeze
// stop the one still running, so that two do not pull at the same scale. With no scene running,
// the stored value waits for carryBannerSqueeze.
void NativeAdNetwork::resetViewScale() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return;
    const float scale = storedSqueeze();
    scene->stopActionByTag(kSqueezeActionTag);
    auto squeeze = engine::ScaleTo::create(1.0, 1.f, scale);
    squeeze->setTag(kSqueezeActionTag);
    scene->runAction(std::move(squeeze));
}

void NativeAdNetwork::carryBannerSqueeze(engine::Scene* leaving, engine::Scene* incoming) {
    if (leaving) {
        // A squeeze still animating would pull the scene left behind back down.
        leaving->stopActionByTag(kSqueezeActionTag);
        leaving->setScaleY(1.f);
    }
    if (!incoming) return;
    const float scale = storedSqueeze();
    if (scale < 1.f) incoming->setScaleY(scale);
}

float NativeAdNetwork::storedSqueeze() {
    const float scale = NativeBridge::GetUserDefaultFloat("AdScale");
    if (scale >= kMinSqueeze && scale <= 1.f) return scale;
    // A scale that would flatten or flip the scene leaves it at full height.
    if (scale != 0.f)
        engine::trace("ads", "AdScale " + engine::formatNumber(scale) + " ignored (below " +
                                 engine::formatNumber(kMinSqueeze) + " or above 1)");
    return 1.f;
}

void NativeAdNetwork::bannerAdScaleGet(float heightPixels) {
    const float window = CurscreenSize.height;
    // A height that is not a strip of at most half the window would squeeze the scene to a sliver or flip it.
    if (!std::isfinite(heightPixels) || heightPixels < 0.f || !(window > 0.f) ||
        heightPixels > window * (1.f - kMinSqueeze)) {
        engine::trace("ads", "banner-height " + engine::formatNumber(heightPixels) + " ignored (window " +
                                 engine::formatNumber(window) + ")");
        return;
    }
    // The scale is the share of the window the banner leaves free: 100 pixels in a window of 1000
    // give 0.9, and 500 give 0.5, the lowest accepted.
    SetViewScale(1.f - heightPixels / window, 1);
}

void NativeAdNetwork::bannerAdScaleFaild() {
    if (NativeBridge::GetUserDefaultFloat("AdScaleRatio") == 1.f) return;
    NativeBridge::SetUserDefaultFloat("AdScale", 1.f);
    resetViewScale();
}

void NativeAdNetwork::bannerAdNotShow() {
    BannerAdGetSequence();
}

void NativeAdNetwork::rewardAdShowDone() {
    log("rewardAdWatchComplate");
    m_rewardState = kRewardDone;
}

void NativeAdNetwork::rewardAdShowFailed() {
    log("Admob Reward Not Completed");
    log("rewardAdNotComplate");
    m_rewardState = kRewardFailed;
}

void NativeAdNetwork::fulladCloseAnroid() {
    // The interval starts when the ad closes, so the time spent watching it does not count.
    const std::int64_t now = engine::wallClockSeconds();
    m_lastFullAdTime = now;
    m_lastFullAdRequest = now;
}

std::string NativeAdNetwork::applovinIdSet() {
    return build_settings::AppLovinSdkKey;
}
