#pragma once

#include <string>

#include "engine/host/HostBridge.h"

namespace desktop {

/// The app's Java side as the desktop plays it: static methods answered by C++ and switches that scripts set.
class SimulatedHost : public engine::TableHost {
public:
    SimulatedHost();

    bool online = true;

    /// Makes a method missing (as if the Java side did not have it).
    void makeMissing(const std::string& method);
};

}  // namespace desktop
