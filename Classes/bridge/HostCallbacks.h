#pragma once

#include <string>

/// The callbacks the app's Java side makes, safe from any thread. Each hands its work to the engine's main
/// thread, where it runs at the start of the next frame, except the sound switches (below); nothing here
/// touches game state itself. The JNI entry points and the desktop's simulated host both call these.
class HostCallbacks {
public:
    // Main activity. The sound switches take effect before they return (a host that stops stepping under a
    // full-screen ad must still silence the game): the volumes change at once under the engine's frame lock;
    // only the bridge singleton is made on the main thread.
    static void soundOn();
    static void soundOff();
    static void shareComplate();

    // Ad activity.
    static void bannerAdScaleGet(float heightPixels);
    static void bannerAdScaleFaild();
    static void bannerAdNotShow();
    static void rewardAdShowDone();
    static void rewardAdShowFailed();
    static void fulladCloseAnroid();
    /// Answers at once on the calling thread with the second network's SDK key; only its log line waits for the
    /// main thread.
    [[nodiscard]] static std::string applovinIdSet();
};
