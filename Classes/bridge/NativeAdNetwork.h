#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"

/// The ad manager: which network the host is asked for each banner, full-screen and rewarded ad, and when;
/// the reward state the item panels poll; and the banner squeeze of the running scene.
class NativeAdNetwork : public engine::Layer {
public:
    /// Reward state values.
    static constexpr int kRewardNone = 0;
    static constexpr int kRewardDone = 1;
    static constexpr int kRewardFailed = 2;
    /// Longest ad list read from the store; a larger stored count is corrupt.
    static constexpr int kMaxListLength = 32;
    /// Tag of the action that squeezes the running scene.
    static constexpr int kSqueezeActionTag = 0x5ad5;
    /// The banner may take at most half the height: a squeeze below this is refused.
    static constexpr float kMinSqueeze = 0.5f;

    /// The singleton, created and initialised on first use (main thread only); it lives for the process.
    static NativeAdNetwork* getInstance();
    [[nodiscard]] static bool exists();
    /// Forgets the manager (a new desktop session plays a new process).
    static void destroyInstance();
    bool init();

    void AllLoadAd();
    void AllShowBannerAd();
    void FullAdShow();
    void RewardAdShow();
    bool Is_Network_Connected();
    void SetViewScale(float scale, int tag);
    void resetViewScale();

    void BannerAdGetSequence();
    void FullAdGetSequence();
    void RewardAdGetSequence();

    /// Host reports of the ad activity, run on the main thread (see HostCallbacks for the hand-over).
    void bannerAdScaleGet(float heightPixels);
    void bannerAdScaleFaild();
    void bannerAdNotShow();
    void rewardAdShowDone();
    void rewardAdShowFailed();
    void fulladCloseAnroid();
    /// The second network's SDK key (a setting of the build).
    [[nodiscard]] static std::string applovinIdSet();

    /// Replace hook of the director: every replacement puts the leaving scene back to full height and
    /// squeezes the incoming one under the banner at once.
    static void carryBannerSqueeze(engine::Scene* leaving, engine::Scene* incoming);
    /// The stored "AdScale" as the y scale to give a scene: itself from kMinSqueeze to 1, else 1 (a value
    /// other than 0, which an absent key reads as, leaves an `ads` trace line).
    [[nodiscard]] static float storedSqueeze();

    [[nodiscard]] int getRewardState() const { return m_rewardState; }
    /// Item panels reset the state to 0 once they have acted on it.
    void setRewardState(int state) { m_rewardState = state; }

    [[nodiscard]] std::int64_t getLastFullAdTime() const { return m_lastFullAdTime; }
    [[nodiscard]] std::int64_t getLastFullAdRequest() const { return m_lastFullAdRequest; }
    [[nodiscard]] std::int64_t getBannerPosition() const { return m_bannerPosition; }
    [[nodiscard]] std::int64_t getFullPosition() const { return m_fullPosition; }
    [[nodiscard]] std::int64_t getRewardPosition() const { return m_rewardPosition; }

private:
    std::int64_t m_lastFullAdTime = 0;
    std::int64_t m_lastFullAdRequest = 0;
    std::int64_t m_bannerPosition = 0;
    std::int64_t m_rewardPosition = 0;
    std::int64_t m_fullPosition = 0;
    int m_rewardState = 0;
};
