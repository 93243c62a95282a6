#pragma once

#include <string>
#include <vector>

#include "TableHost.h"

namespace desktop {

/// The app's Java side as the desktop plays it: the static methods of the main activity answered by C++, with
/// answers that scripts and tests set. The callbacks the Java side would send go through HostCallbacks.
class SimulatedHost : public TableHost {
public:
    SimulatedHost();

    /// Answer of "internetConnected".
    bool online = true;
    /// Answers of "displayAppLovinFullAd" and "displayAppLovinRewardAd": whether the second network could start.
    bool appLovinFull = true;
    bool appLovinReward = true;
    /// Set by "exitGame": the game asked to leave the app.
    bool exitRequested = false;

    /// Makes a method missing (as if the Java side did not have it); false for a method the host never had.
    bool makeMissing(const std::string& method);
    [[nodiscard]] const std::vector<std::string>& missing() const { return m_missing; }
    /// The names of every method the simulated main activity has before any is made missing.
    [[nodiscard]] static const std::vector<std::string>& methodNames();

private:
    std::vector<std::string> m_missing;
};

}  // namespace desktop
