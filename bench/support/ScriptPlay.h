#pragma once

#include <functional>
#include <string>

#include "Session.h"

namespace bench_support {

/// Plays a script through a headless session of the desktop host, as `wedding-salon --headless --script` does:
/// the game's data in a fresh temporary folder, which is also the working folder meanwhile (removed after).
/// `options` gives the rest (the window size, decoding ahead); `setUp` sets the session's frame hooks before the
/// first line runs, and they are cleared after the last. False when the folder cannot be made or the script fails
/// (its errors on stderr).
bool playScript(const std::string& script, desktop::Options options,
                const std::function<void(desktop::Session&)>& setUp);

}  // namespace bench_support
