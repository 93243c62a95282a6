/*
 * Fills the inherited table with the main activity's methods, each answered by a small function.
 * Those that capture `this` read the public flags at call time, so a script can change an answer
 * between two calls. The exit call only raises a flag, which the window's loop checks after each
 * step.
 */
#include "SimulatedHost.h"

#include <algorithm>

#include "shell/GameGlobals.h"

namespace desktop {

namespace {
// Answers calls that return nothing. The call still counts as found, unlike one to a missing
// method.
engine::HostValue none(const std::vector<engine::HostValue>&) {
    return engine::HostValue();
}
}  // namespace

SimulatedHost::SimulatedHost() {
    define(AppActivityPath, "internetConnected", "()Z", [this](const auto&) { return engine::HostValue(online); });
    define(AppActivityPath, "exitGame", "()V", [this](const auto&) {
        exitRequested = true;
        return engine::HostValue();
    });
    define(AppActivityPath, "initAdmob", "()V", none);
    define(AppActivityPath, "ShowBannerAdShow", "()V", none);
    define(AppActivityPath, "displayAppLovinBennerAd", "()V", none);
    define(AppActivityPath, "showInterstitial", "()V", none);
    define(AppActivityPath, "displayAppLovinFullAd", "()Z",
           [this](const auto&) { return engine::HostValue(appLovinFull); });
    define(AppActivityPath, "showRewardAd", "()V", none);
    define(AppActivityPath, "displayAppLovinRewardAd", "()Z",
           [this](const auto&) { return engine::HostValue(appLovinReward); });
}

// Keep this list in step with the constructor: makeMissing refuses a name that is absent here,
// even if it is defined.
const std::vector<std::string>& SimulatedHost::methodNames() {
    static const std::vector<std::string> names = {
        "internetConnected",
        "exitGame",
        "initAdmob",
        "ShowBannerAdShow",
        "displayAppLovinBennerAd",
        "showInterstitial",
        "displayAppLovinFullAd",
        "showRewardAd",
        "displayAppLovinRewardAd",
    };
    return names;
}

// Repeating a name returns true again but lists it once.
bool SimulatedHost::makeMissing(const std::string& method) {
    const auto& names = methodNames();
    if (std::find(names.begin(), names.end(), method) == names.end()) return false;
    remove(method);
    if (std::find(m_missing.begin(), m_missing.end(), method) == m_missing.end()) m_missing.push_back(method);
    return true;
}

}  // namespace desktop
