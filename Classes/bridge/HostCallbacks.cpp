/*
 * Turns reports that may arrive on any host thread into calls on the two bridge singletons. The
 * void callbacks queue work through onMainThread; those for the ad manager that carry no argument
 * go through onAdManager, which takes the method to call as a member pointer. The sound switches
 * also pass the static volume functions to the director's runNow, which needs no bridge instance.
 */
#include "bridge/HostCallbacks.h"

#include <functional>
#include <utility>

#include "bridge/NativeAdNetwork.h"
#include "bridge/NativeBridge.h"
#include "engine/core/Director.h"
#include "engine/host/Log.h"

namespace {

void onMainThread(std::function<void()> work) {
    engine::Director::getInstance()->runOnMainThread(std::move(work));
}

void onAdManager(void (NativeAdNetwork::*report)()) {
    // The manager is looked up when the closure runs, not when it is queued, since getInstance
    // creates and initialises it on first use and that belongs to the main thread.
    onMainThread([report] { (NativeAdNetwork::getInstance()->*report)(); });
}

}  // namespace

void HostCallbacks::soundOn() {
    onMainThread([] { NativeBridge::getInstance(); });
    engine::Director::getInstance()->runNow(&NativeBridge::soundOnVolumes);
}

void HostCallbacks::soundOff() {
    onMainThread([] { NativeBridge::getInstance(); });
    engine::Director::getInstance()->runNow(&NativeBridge::soundOffVolumes);
}

void HostCallbacks::shareComplate() {
    onMainThread(&NativeBridge::shareComplate);
}

void HostCallbacks::bannerAdScaleGet(float heightPixels) {
    onMainThread([heightPixels] { NativeAdNetwork::getInstance()->bannerAdScaleGet(heightPixels); });
}

void HostCallbacks::bannerAdScaleFaild() {
    onAdManager(&NativeAdNetwork::bannerAdScaleFaild);
}

void HostCallbacks::bannerAdNotShow() {
    onAdManager(&NativeAdNetwork::bannerAdNotShow);
}

void HostCallbacks::rewardAdShowDone() {
    onAdManager(&NativeAdNetwork::rewardAdShowDone);
}

void HostCallbacks::rewardAdShowFailed() {
    onAdManager(&NativeAdNetwork::rewardAdShowFailed);
}

void HostCallbacks::fulladCloseAnroid() {
    onAdManager(&NativeAdNetwork::fulladCloseAnroid);
}

std::string HostCallbacks::applovinIdSet() {
    // Log sinks are main-thread state; the key itself is a constant and never goes into the log.
    onMainThread([] { engine::log("N@======="); });
    return NativeAdNetwork::applovinIdSet();
}
