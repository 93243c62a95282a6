// The store file is the one input a player's device keeps between launches, and a bad flash block or another
// app can leave anything in it. Input: a 4-byte little-endian length, that many bytes of settings.db, and the
// rest as its settings.db-wal (none when empty). Whatever the files hold, the store opens without a fault,
// reads every key it lists with every getter, and, unless it fell back to memory, keeps what it held and
// what it was then given across a reopen.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/host/Log.h"
#include "engine/store/UserDefault.h"

namespace fs = std::filesystem;
using engine::UserDefault;

namespace {

std::string g_root;
std::vector<std::string> g_traces;

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool traced(const char* kind) {
    return std::any_of(g_traces.begin(), g_traces.end(), [kind](const std::string& line) {
        const std::size_t space = line.find(' ');
        return space != std::string::npos && line.compare(space + 1, std::strlen(kind), kind) == 0;
    });
}

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "store fuzz: %s\n", what.c_str());
    for (const std::string& line : g_traces) std::fprintf(stderr, "  trace: %s\n", line.c_str());
    std::abort();
}

std::map<std::string, std::string> held(UserDefault* store) {
    std::map<std::string, std::string> out;
    for (const engine::StoreEntry& e : store->entries()) out[e.key] = e.text;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed where there is one: every input opens, writes and checkpoints a database.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "ws-fuzz-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    g_root = pattern;
    std::atexit([] {
        UserDefault::destroyInstance();
        std::error_code e;
        fs::remove_all(g_root, e);
    });
    engine::setTraceSink([](const std::string& line) { g_traces.push_back(line); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = g_root + "/data";
    std::error_code ec;
    UserDefault::destroyInstance();
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);

    std::size_t dbSize = size;
    const std::uint8_t* db = data;
    if (size >= 4) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i) n = (n << 8) | data[i];
        dbSize = std::min<std::size_t>(n, size - 4);
        db = data + 4;
    }
    writeFile(folder + "/settings.db", db, dbSize);
    const std::size_t walSize = size - static_cast<std::size_t>(db - data) - dbSize;
    if (walSize > 0) writeFile(folder + "/settings.db-wal", db + dbSize, walSize);

    g_traces.clear();
    UserDefault::setDataFolder(folder);
    UserDefault* store = UserDefault::getInstance();
    const bool openedInMemory = store->isInMemory();
    const std::size_t openTraces = g_traces.size();

    const std::map<std::string, std::string> before = held(store);
    for (const auto& [key, text] : before) {
        (void)store->getBoolForKey(key, true);
        (void)store->getIntegerForKey(key, -1);
        (void)store->getFloatForKey(key, -1.f);
        if (store->getStringForKey(key, "?") != text && !store->isInMemory())
            fault("the string getter of " + key + " disagrees with the listing");
    }
    store->setIntegerForKey("fuzz.single", 12345);
    store->beginBatch();
    store->setStringForKey("fuzz.batch", "x'y");
    store->setBoolForKey("isMusicOn", false);
    store->endBatch();

    // Anything after the opening that gave up on the file (a store found corrupt while read or written) lets
    // go of what was held, with a trace saying so.
    const bool gaveUp =
        store->isInMemory() || std::any_of(g_traces.begin() + static_cast<std::ptrdiff_t>(openTraces), g_traces.end(),
                                           [](const std::string& line) {
                                               return line.find(" store-recovered") != std::string::npos ||
                                                      line.find(" store-error") != std::string::npos;
                                           });
    UserDefault::destroyInstance();
    if (openedInMemory || gaveUp) return 0;

    g_traces.clear();
    store = UserDefault::getInstance();
    if (traced("store-recovered") || traced("store-memory") || traced("store-error"))
        fault("a store that opened and was written does not reopen");
    const std::map<std::string, std::string> after = held(store);
    for (const auto& [key, text] : before) {
        if (key.rfind("fuzz.", 0) == 0 || key == "isMusicOn") continue;
        const auto it = after.find(key);
        if (it == after.end()) fault("key lost across a reopen: " + key);
        if (it->second != text) fault("key changed across a reopen: " + key + " " + text + " -> " + it->second);
    }
    if (store->getIntegerForKey("fuzz.single", 0) != 12345) fault("a single write was lost");
    if (store->getStringForKey("fuzz.batch") != "x'y" || store->getBoolForKey("isMusicOn", true))
        fault("a batch was lost");
    UserDefault::destroyInstance();
    return 0;
}
