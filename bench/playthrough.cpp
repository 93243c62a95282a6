// Every level in one launch (tests/scripts/all_levels.script), played again and again in one process, each
// round a new launch on a fresh store: per round the wall time against the game time, the peak resident memory
// of the round, the resident memory at its end and the most the texture cache held (bytes, textures). The first round
// is the single play-through; the rounds after it show whether memory stays flat.
//
//     build/default/bench/bench_playthrough [ROUNDS]      (default 50)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "ScriptRunner.h"
#include "Session.h"
#include "engine/core/Director.h"
#include "engine/render/TextureCache.h"

namespace {

namespace fs = std::filesystem;

// A field of /proc/self/status in kB ("VmHWM", "VmRSS").
long statusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

// Starts a new peak: the kernel's high-water mark of resident memory drops to what is resident now.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    const std::string script = std::string(WS_SOURCE_DIR) + "/tests/scripts/all_levels.script";
    if (rounds < 1 || !fs::exists(script)) {
        std::cerr << "usage: bench_playthrough [ROUNDS] (reads " << script << ")\n";
        return 2;
    }
    const fs::path start = fs::current_path();
    std::printf("round  wall s  game s  x real  peak RSS MB  RSS MB  peak textures MB  textures\n");
    double totalWall = 0.0, totalGame = 0.0;
    for (int round = 1; round <= rounds; ++round) {
        std::string folder = (fs::temp_directory_path() / "ws-bench-play-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) return 2;
        // The pieces' shots land in the round's own folder.
        fs::current_path(folder);
        resetPeak();
        const auto began = std::chrono::steady_clock::now();
        int status = 0;
        double game = 0.0;
        std::size_t bytes = 0, textures = 0;
        {
            desktop::Options o;
            o.headless = true;
            o.dataDir = folder + "/data";
            o.quietLog = true;
            desktop::Session session(o);
            std::ostringstream dumps;
            desktop::ScriptRunner runner(session, dumps);
            // The texture cache's bytes are sampled at every dump of the pieces (a headless run holds the pixels of
            // what its shots drew; a scene change lets go of the last scene's).
            runner.define("dump", [&dumps, &bytes, &textures](desktop::Session& s, const auto&, std::string&) {
                const auto* cache = engine::TextureCache::getInstance();
                bytes = std::max(bytes, cache->bytesHeld());
                textures = std::max(textures, cache->textureCount());
                dumps << s.dump() << "\n";
                return true;
            });
            runner.setBaseFolder(desktop::scriptFolder(script));
            std::ifstream in(script);
            std::ostringstream errors;
            status = runner.run(in, errors);
            if (status != 0) std::cerr << errors.str();
            game = engine::Director::getInstance()->getTime();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        totalWall += wall;
        totalGame += game;
        std::printf("%5d  %6.2f  %6.1f  %6.0f  %11.1f  %6.1f  %16.1f  %8zu\n", round, wall, game, game / wall,
                    static_cast<double>(statusKb("VmHWM")) / 1024.0, static_cast<double>(statusKb("VmRSS")) / 1024.0,
                    static_cast<double>(bytes) / (1024.0 * 1024.0), textures);
        std::fflush(stdout);
        fs::current_path(start);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        if (status != 0) return 1;
    }
    std::printf("all %d rounds: %.1f s wall for %.0f s of game time, %.0f x real time\n", rounds, totalWall, totalGame,
                totalGame / totalWall);
    return 0;
}
