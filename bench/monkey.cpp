// The monkey on the release build: a million seeded random inputs over the whole game (menus, levels, the
// app leaving and returning, ad callbacks, relaunches), with the events per second and the scenes reached.
//
//     build/default/bench/bench_monkey [EVENTS] [SEED]      (default 1000000 events, seed 1)
#include "Monkey.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/render/TextureCache.h"

int main(int argc, char** argv) {
    desktop::MonkeyOptions options;
    options.events = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    options.seed = argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
    std::string folder = (std::filesystem::temp_directory_path() / "ws-bench-monkey-XXXXXX").string();
    if (options.events == 0 || ::mkdtemp(folder.data()) == nullptr) {
        std::cerr << "usage: bench_monkey [EVENTS] [SEED]\n";
        return 2;
    }
    options.dataDir = folder;
    options.piecesDir = std::string(WS_SOURCE_DIR) + "/tests/scripts/levels";
    const desktop::MonkeyReport report = desktop::runMonkey(options);
    std::cout << desktop::formatReport(report, options);
    const auto* textures = engine::TextureCache::getInstance();
    constexpr std::size_t kMiB = std::size_t{1024} * 1024;
    std::cout << "monkey: texture cache at the end " << textures->bytesHeld() / kMiB << " MB in "
              << textures->textureCount() << " textures (budget " << textures->getMemoryBudget() / kMiB << " MB)\n";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            std::cout << "monkey: peak resident memory " << std::strtol(line.c_str() + 6, nullptr, 10) / 1024
                      << " MB\n";
    std::error_code ignored;
    if (report.fault.empty()) std::filesystem::remove_all(folder, ignored);
    return report.fault.empty() ? 0 : 1;
}
