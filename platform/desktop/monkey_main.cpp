// wedding-salon-monkey: plays the game headless with seeded random input and fails on the first fault.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "Monkey.h"
#include "ScriptRunner.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define WS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through this macro, while Clang answers through __has_feature
// above. When both hold, the second define is identical to the first, which the preprocessor
// accepts.
#define WS_SANITIZED 1
#endif
#ifdef WS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Holds the finished crash message, formatted before the signal handlers go in, so that a crash
// has nothing left to format or allocate.
char g_crashLine[256];

// Runs inside signal handlers, where iostreams and heap use are not allowed. It therefore sends
// the prepared line with a plain write. The result goes into a variable because a failed write
// could not be handled here anyway.
void sayCrash() {
    const ssize_t written = ::write(STDERR_FILENO, g_crashLine, std::strlen(g_crashLine));
    (void)written;
}

void onSignal(int signal) {
    sayCrash();
    // With the default action back in place, raising the signal again ends the process by that
    // same signal, so the caller sees a real crash status and not a normal exit.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

const char* const kUsage =
    "usage: wedding-salon-monkey [--events N] [--seed N] [--data DIR] [--window WxH] [--pieces DIR|none]\n"
    "                           [--trace FILE]\n"
    "\n"
    "Plays Wedding Salon headless with seeded random input: touches mostly on what the running scene shows,\n"
    "two and three fingers, drags, flicks, holds, cancels, the back key, the app leaving and returning, the\n"
    "host's ad callbacks and answers. The back key on the main screen quits the game; it is launched again on\n"
    "the same store, which must reopen with everything the game had, as at the end of the run.\n"
    "\n"
    "  --events N    inputs to deliver (default 100000)\n"
    "  --seed N      seed of the run (default 1): the same seed repeats the same run\n"
    "  --data DIR    folder of the store (default: a new temporary folder, removed after a run without faults)\n"
    "  --window WxH  the device's screen in pixels (default 640x1136)\n"
    "  --pieces DIR  the level pieces (levelN.part) whose starts the monkey plays now and then on a level\n"
    "                screen just settled, to get deep into each level (default: the source tree's\n"
    "                tests/scripts/levels; none: only random input)\n"
    "  --trace FILE  the engine trace of the launch running, as wedding-salon writes it (each launch starts\n"
    "                the file anew)\n"
    "\n"
    "Exit status 0 when nothing went wrong; 1 on a fault: input off for more than 10 s of game time, a scene\n"
    "left running 5 minutes of game time that the back key cannot leave, a looping sound playing on after its\n"
    "scene, a store that does not reopen as the game left it; 2 on a bad option. A crash or a sanitizer report\n"
    "ends the run with the seed on standard error. The report gives events per second and the scenes reached.\n";

// Accepts whole pixels in portrait or square shape, up to 16384 a side, with the height at most
// 2.5 times the width. 640x1136 passes because 2272 is not above 3200, while 400x1001 fails
// because 2002 is above 2000. On failure `out` is left as it was, so the caller keeps its earlier
// size.
bool parseSize(const std::string& v, engine::Size& out) {
    const auto x = v.find('x');
    long long w = 0, h = 0;
    if (x == std::string::npos || !desktop::parseInt(v.substr(0, x), w) || !desktop::parseInt(v.substr(x + 1), h) ||
        w <= 0 || h <= 0 || w > 16384 || h > 16384 || w > h || h * 2 > w * 5)
        return false;
    out = engine::Size(static_cast<float>(w), static_cast<float>(h));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    desktop::MonkeyOptions options;
    std::string pieces = WS_LEVEL_PIECES;
    // Every option but --help takes a value.
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        // Guards the reads of argv[i + 1] below: a last option without its value matches no value
        // branch and ends up as a bad option.
        const bool hasValue = i + 1 < argc;
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--events" && hasValue && desktop::parseInt(argv[i + 1], n) && n > 0) {
            options.events = static_cast<std::uint64_t>(n);
        } else if (arg == "--seed" && hasValue && desktop::parseInt(argv[i + 1], n) && n >= 0 && n <= 0xffffffffLL) {
            // The upper bound is the largest 32-bit value, so the cast cannot turn one seed into
            // another.
            options.seed = static_cast<std::uint32_t>(n);
        } else if (arg == "--data" && hasValue) {
            options.dataDir = argv[i + 1];
        } else if (arg == "--window" && hasValue && parseSize(argv[i + 1], options.window)) {
        } else if (arg == "--trace" && hasValue) {
            options.traceFile = argv[i + 1];
        } else if (arg == "--pieces" && hasValue) {
            pieces = argv[i + 1];
        } else {
            std::cerr << "wedding-salon-monkey: bad option '" << arg << (hasValue ? " " + std::string(argv[i + 1]) : "")
                      << "'\n"
                      << kUsage;
            return 2;
        }
    }
    if (pieces != "none") options.piecesDir = pieces;
    bool ownFolder = false;
    if (options.dataDir.empty()) {
        // mkdtemp replaces the six X characters in place, so it needs this writable string, which
        // then holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "ws-monkey-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::cerr << "wedding-salon-monkey: cannot make a temporary folder\n";
            return 2;
        }
        options.dataDir = pattern;
        // Marks the folder as created here; a folder given with --data is not removed at the end.
        ownFolder = true;
    }
    // Has to come before the handlers and the death callback are installed, since they print
    // whatever the buffer holds at that moment. The size limit cuts a longer message short and
    // keeps it terminated.
    std::snprintf(g_crashLine, sizeof g_crashLine,
                  "monkey: CRASH in the run with seed %u and %llu events (the same options repeat it)\n", options.seed,
                  static_cast<unsigned long long>(options.events));
#ifdef WS_SANITIZED
    __sanitizer_set_death_callback(sayCrash);
#endif
    for (int s : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) {
        // The sanitizers' own handlers report first where they are installed.
        struct sigaction old {};
        // A null new action makes this a pure query. The handler is installed just where the
        // default is still in place, so one set earlier by a sanitizer stays.
        sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_DFL) std::signal(s, onSignal);
    }
    std::cerr << "monkey: seed " << options.seed << ", " << options.events << " events, store in " << options.dataDir
              << "\n";
    const desktop::MonkeyReport report = desktop::runMonkey(options);
    std::cout << desktop::formatReport(report, options) << std::flush;
    // After a fault the folder stays, so the store that showed it can be examined. The error_code
    // overload keeps a failed removal from throwing or changing the exit status.
    if (ownFolder && report.fault.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(options.dataDir, ignored);
    }
    return report.fault.empty() ? 0 : 1;
}
