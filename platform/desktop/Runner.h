#pragma once

#include <string>

#include "Session.h"

namespace desktop {

[[nodiscard]] std::string usage();
/// The whole --help text: options, controls and script commands.
[[nodiscard]] std::string help();
/// Reads the command line; false with a message on a bad option.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);
/// Runs the game headless (script) or in a window; returns the process exit status.
int runGame(const Options& options);
/// The headless run: the script drives everything, the run ends with it.
int runHeadless(const Options& options);
/// The windowed run; falls back to headless where no window can be opened.
int runWindowed(const Options& options);
/// The window's title while the scene of this name runs.
[[nodiscard]] std::string windowTitle(const std::string& sceneName);

}  // namespace desktop
