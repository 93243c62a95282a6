#include "SimulatedHost.h"

#include "shell/GameGlobals.h"

namespace desktop {

SimulatedHost::SimulatedHost() {
    define(AppActivityPath, "internetConnected", "()Z", [this](const auto&) { return engine::HostValue(online); });
    define(AppActivityPath, "exitGame", "()V", [](const auto&) { return engine::HostValue(); });
}

void SimulatedHost::makeMissing(const std::string& method) { remove(method); }

}  // namespace desktop
