#include "Runner.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <utility>

#include "ScriptRunner.h"
#include "engine/render/Gles2Backend.h"

namespace desktop {

namespace {
constexpr double kMaxAspect = 2.5;
constexpr long long kMaxWindowSide = 16384;

// The value a word of a fixed set stands for; for any other word, false with an error naming the words.
template <typename T>
bool pickWord(const std::string& option, const std::string& word,
              std::initializer_list<std::pair<const char*, T>> choices, T& out, std::string& error) {
    std::string words;
    std::size_t i = 0;
    for (const auto& [name, value] : choices) {
        if (word == name) {
            out = value;
            return true;
        }
        words += std::string(i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + name;
        ++i;
    }
    error = option + " needs " + words;
    return false;
}
}  // namespace

std::string usage() {
    return "usage: wedding-salon [--headless] [--window WxH] [--data DIR] [--assets DIR] [--script FILE|-]\n"
           "                     [--seed N] [--log FILE] [--trace FILE] [--record FILE]\n"
           "                     [--epoch SECONDS] [--renderer software|gles2|auto]\n"
           "                     [--present auto|surface|texture] [--parental-gate on|off]\n";
}

std::string help() {
    return usage() +
           "\n"
           "Plays Wedding Salon in a window, or headless under a script.\n"
           "\n"
           "Options:\n"
           "  --headless        no window and no sound; time advances only as the script says and the run ends\n"
           "                    with it (a headless run needs --script)\n"
           "  --window WxH      the device's screen in pixels, portrait (default 640x1136); the window shows it\n"
           "                    shrunk to fit the display. A landscape size, or one taller than 2.5 times its\n"
           "                    width, is refused: the game is portrait only\n"
           "  --data DIR        folder of the settings store and the log (default $XDG_DATA_HOME/wedding-salon\n"
           "                    or ~/.local/share/wedding-salon)\n"
           "  --assets DIR      asset folder searched before the built-in placeholders\n"
           "  --script FILE     commands to run, one a line ('-': standard input); in a window they play in real\n"
           "                    time beside the mouse\n"
           "  --seed N          seed of the random source (default 1 headless, the time in a window)\n"
           "  --log FILE        the game's system log (default wedding-salon.log in the data folder, its path\n"
           "                    printed once; '-': standard error)\n"
           "  --trace FILE      engine events, one a line: <t> <kind> <details>\n"
           "  --record FILE     writes the session's input as a script that a headless run replays exactly;\n"
           "                    its first line gives the options to replay it with\n"
           "  --epoch SECONDS   the game's wall clock at launch, in seconds since 1970 (default 2026-01-01\n"
           "                    headless, now in a window); it then runs with the game's time\n"
           "  --present KIND    how the software renderer's frames reach the window: surface (copied into the\n"
           "                    window), texture (a GL texture) or auto (default: the texture only where GL runs\n"
           "                    on a GPU); gles2 draws into the window itself\n"
           "  --parental-gate on|off  a grown-up's check before links out of the game and before a rewarded ad\n"
           "                    (default: the build's WS_PARENTAL_GATE setting, on in the kids preset)\n"
           "  --renderer KIND   which backend draws: software (pixman, on the CPU), gles2 (OpenGL ES 2: in a\n"
           "                    window through an ES 2.0 context SDL makes for it, straight into its framebuffer;\n"
           "                    headless through EGL without a display) or auto (default: in a window gles2\n"
           "                    where a GPU serves GL, software where the CPU draws GL or there is none;\n"
           "                    headless software, so shots and dumps are exact). Shots are drawn by the backend\n"
           "                    that draws. A GLES2 context or shader that cannot be made, or a GPU that gives\n"
           "                    up, leaves a 'renderer' trace line and the software backend draws\n"
           "  --help            this text\n"
           "\n"
           "Controls in the window: the mouse is the finger (press, drag, release); Esc or Backspace is the\n"
           "back key; closing the window quits; minimising it sends the game to the background and restoring it\n"
           "brings it back. The game runs at its own pace: 1 s of game for 1 s on the clock, in 1/60 s steps.\n"
           "\n"
           "Script commands (points are design units from the bottom-left corner of the visible area; a point\n"
           "outside it is a bad line; N is a finger, 1 to 10, default 1):\n"
           "  wait S | frames N                    advance S seconds (whole 1/60 s frames) or N frames\n"
           "  down X Y [N] | move X Y [N] | up X Y [N] | cancel X Y [N]    one touch phase of finger N\n"
           "  tap X Y                              down, one frame, up\n"
           "  drag X1 Y1 X2 Y2 [S]                 down, one move a frame along the line for S s (0.5), up\n"
           "  stroke S X1 Y1 X2 Y2 [X3 Y3 ...]     down, one move a frame through the points for S s, up\n"
           "  path S X1 Y1 [X2 Y2 ...]             finger 1, already down, moves on through the points for S s\n"
           "  key back | background | foreground   the back key; the app leaves / returns (no input between)\n"
           "  store bool|int|float|string KEY VALUE   a key written from outside the game\n"
           "  ad EVENT [ARG] | host SWITCH VALUE   callbacks and answers of the simulated Java side\n"
           "  include FILE                         runs the lines of FILE here (a relative path is read from\n"
           "                                       the including script's folder; includes nest 8 deep)\n"
           "  shot FILE.png | dump | dump store | quit\n"
           "A bad line stops the run with a message naming it and exit status 2.\n";
}

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--window") {
            if (!next(v)) return false;
            const auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) || !parseInt(v.substr(x + 1), h) || w <= 0 ||
                h <= 0) {
                error = "--window needs WxH in pixels, got '" + v + "'";
                return false;
            }
            if (w > kMaxWindowSide || h > kMaxWindowSide) {
                error =
                    "--window " + v + " is too large: at most " + std::to_string(kMaxWindowSide) + " pixels on a side";
                return false;
            }
            // The screen fitting serves portrait phones and tablets; the longest phones are about 1:2.2.
            if (w > h) {
                error = "--window " + v + " is landscape: the game is portrait only (give the width first)";
                return false;
            }
            if (static_cast<double>(h) > kMaxAspect * static_cast<double>(w)) {
                error = "--window " + v + " is taller than any device (at most 2.5 times the width)";
                return false;
            }
            o.window = engine::Size(static_cast<float>(w), static_cast<float>(h));
        } else if (arg == "--data") {
            if (!next(o.dataDir)) return false;
        } else if (arg == "--assets") {
            if (!next(o.assetsDir)) return false;
        } else if (arg == "--script") {
            if (!next(o.scriptFile)) return false;
        } else if (arg == "--seed") {
            long long s = 0;
            if (!next(v)) return false;
            if (!parseInt(v, s) || s < 0 || s > 0xffffffffLL) {
                error = "--seed needs a number from 0 to 4294967295";
                return false;
            }
            o.seed = static_cast<std::uint32_t>(s);
            o.seedGiven = true;
        } else if (arg == "--log") {
            if (!next(o.logFile)) return false;
        } else if (arg == "--trace") {
            if (!next(o.traceFile)) return false;
        } else if (arg == "--record") {
            if (!next(o.recordFile)) return false;
        } else if (arg == "--epoch") {
            long long e = 0;
            if (!next(v)) return false;
            if (!parseInt(v, e) || e <= 0 || e > 32503680000LL) {
                error = "--epoch needs seconds since 1970, from 1 to 32503680000";
                return false;
            }
            o.epoch = e;
        } else if (arg == "--present") {
            if (!next(v) ||
                !pickWord(
                    arg, v,
                    {{"auto", PresentKind::Auto}, {"surface", PresentKind::Surface}, {"texture", PresentKind::Texture}},
                    o.present, error))
                return false;
        } else if (arg == "--parental-gate") {
            if (!next(v) || !pickWord(arg, v, {{"on", true}, {"off", false}}, o.parentalGate, error)) return false;
        } else if (arg == "--renderer") {
            if (!next(v) || !pickWord(arg, v,
                                      {{"software", RendererKind::Software},
                                       {"gles2", RendererKind::Gles2},
                                       {"auto", RendererKind::Auto}},
                                      o.renderer, error))
                return false;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << help();
            std::exit(0);
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

int runHeadless(const Options& options) {
    if (options.scriptFile.empty()) {
        std::cerr << "wedding-salon: --headless needs a script: --script FILE, or --script - to read standard "
                     "input (see --help)\n";
        return 2;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (options.scriptFile != "-") {
        file.open(options.scriptFile);
        if (!file || std::filesystem::is_directory(options.scriptFile)) {
            std::cerr << "wedding-salon: cannot read script '" << options.scriptFile << "'\n";
            return 2;
        }
        in = &file;
    }
    Session session(options);
    if (!session.startError().empty()) {
        std::cerr << "wedding-salon: " << session.startError() << "\n";
        return 2;
    }
    ScriptRunner runner(session, std::cout);
    runner.setBaseFolder(scriptFolder(options.scriptFile));
    const int status = runner.run(*in, std::cerr);
    if (const std::string error = session.finish(); !error.empty()) {
        std::cerr << "wedding-salon: " << error << "\n";
        return 2;
    }
    return status;
}

namespace {
// Test hooks standing in for a weaker GPU: shaders that do not build, a smaller texture size limit.
void takeGpuFaultHooks() {
    const char* broken = std::getenv("WS_GLES2_BROKEN_SHADERS");
    if (broken != nullptr && std::string(broken) == "1") engine::Gles2Backend::breakShadersForTest(true);
    long long limit = 0;
    const char* side = std::getenv("WS_GLES2_TEXTURE_LIMIT");
    if (side != nullptr && parseInt(side, limit) && limit > 0 && limit <= kMaxWindowSide)
        engine::Gles2Backend::limitTextureSizeForTest(static_cast<int>(limit));
}
}  // namespace

int runGame(int argc, char** argv, int (*windowed)(const Options&)) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::cerr << "wedding-salon: " << error << "\n" << usage();
        return 2;
    }
    takeGpuFaultHooks();
    if (!options.seedGiven && !options.headless) options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    return options.headless ? runHeadless(options) : windowed(options);
}

}  // namespace desktop
