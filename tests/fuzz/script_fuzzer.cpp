// Scripts are typed by hand or recorded: whatever bytes a script holds, the runner either runs its lines or
// stops at the first bad one with a message, against the real game. Each input starts from the same stored
// state (a finished first launch) and gets a bounded number of frames, so that a long wait costs no more
// than a short one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "ScriptRunner.h"
#include "Session.h"
#include "engine/store/UserDefault.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFramesPerInput = 90;

std::string g_root;

std::string makeFolder(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

desktop::Options options(const std::string& data) {
    desktop::Options o;
    o.headless = true;
    o.dataDir = data;
    o.quietLog = true;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_root = makeFolder("ws-fuzz-script");
    std::atexit([] {
        engine::UserDefault::destroyInstance();
        std::error_code ec;
        fs::remove_all(g_root, ec);
    });
    // The stored state every input starts from.
    {
        desktop::Session first(options(g_root + "/launched"));
        first.wait(2.0);
    }
    engine::UserDefault::destroyInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string folder = g_root + "/run";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::copy(g_root + "/launched", folder, fs::copy_options::recursive, ec);
    if (ec) std::abort();

    std::ostringstream out;
    std::ostringstream err;
    {
        desktop::Session session(options(folder));
        desktop::ScriptRunner runner(session, out);
        int budget = kFramesPerInput;
        runner.setFrameSpan([&session, &budget](int frames, const std::function<void(int)>& after) {
            int i = 1;
            for (; i <= frames && budget > 0 && !session.quitRequested; ++i, --budget) {
                session.frame();
                if (after) after(i);
            }
            // Past the budget the frames are skipped, but a stroke still ends as it would.
            if (i <= frames && after && !session.quitRequested) after(frames);
        });
        // A shot writes wherever the script says: here it only checks its line.
        runner.define("shot", [](desktop::Session&, const std::vector<std::string>& args, std::string& error) {
            if (args.size() == 1 && !args[0].empty()) return true;
            error = "shot needs one file name";
            return false;
        });
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        const int status = runner.run(in, err);
        if (status != 0 && status != 2) std::abort();
        // A refused line is named in a message.
        if (status == 2 && err.str().rfind("script line ", 0) != 0) std::abort();
    }
    engine::UserDefault::destroyInstance();
    return 0;
}
