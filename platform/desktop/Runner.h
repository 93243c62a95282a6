#pragma once

#include <string>

#include "Session.h"

namespace desktop {

[[nodiscard]] std::string usage();
/// The whole --help text: options, controls and script commands.
[[nodiscard]] std::string help();
/// Reads the command line; false with a message on a bad option.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);
/// Reads the command line and runs the game headless (script) or, through `windowed`, in a window; returns the
/// process exit status (2 with a message on a bad option).
int runGame(int argc, char** argv, int (*windowed)(const Options&));
/// The headless run: the script drives everything, the run ends with it.
int runHeadless(const Options& options);
/// The windowed run (the window program's, which alone links the window and sound libraries); falls back to
/// headless where no window can be opened.
int runWindowed(const Options& options);
/// The file name of the window program, which sits beside `wedding-salon`: headless runs never load the window's
/// and sound's libraries, and a window run starts it in the same process with the same arguments.
inline constexpr const char* kWindowProgram = "wedding-salon-window";
/// The window's title while the scene of this name runs.
[[nodiscard]] std::string windowTitle(const std::string& sceneName);

}  // namespace desktop
