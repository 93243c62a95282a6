#include "Runner.h"

#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ScriptRunner.h"

namespace desktop {

std::string usage() {
    return "usage: wedding-salon [--headless] [--window WxH] [--data DIR] [--assets DIR] [--script FILE|-]\n"
           "                     [--seed N] [--log FILE] [--trace FILE] [--record FILE]\n";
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
                h <= 0 || w > 16384 || h > 16384) {
                error = "--window needs WxH in pixels, got '" + v + "'";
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
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage();
            std::exit(0);
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

int runHeadless(const Options& options) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (!options.scriptFile.empty() && options.scriptFile != "-") {
        file.open(options.scriptFile);
        if (!file) {
            std::cerr << "wedding-salon: cannot read script '" << options.scriptFile << "'\n";
            return 2;
        }
        in = &file;
    } else if (options.scriptFile.empty()) {
        // Without a script a headless run only launches and ends.
        static std::istringstream empty;
        in = &empty;
    }
    Session session(options);
    ScriptRunner runner(session, std::cout);
    return runner.run(*in, std::cerr);
}

int runGame(const Options& given) {
    Options options = given;
    if (!options.seedGiven && !options.headless) options.seed = static_cast<std::uint32_t>(std::time(nullptr));
    return options.headless ? runHeadless(options) : runWindowed(options);
}

}  // namespace desktop
