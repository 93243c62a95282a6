#include "support/ScriptPlay.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "ScriptRunner.h"

namespace bench_support {

bool playScript(const std::string& script, desktop::Options options,
                const std::function<void(desktop::Session&)>& setUp) {
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / "ws-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return false;
    const fs::path start = fs::current_path();
    fs::current_path(folder);
    int status = 0;
    {
        options.headless = true;
        options.dataDir = folder + "/data";
        options.quietLog = true;
        desktop::Session session(options);
        if (setUp) setUp(session);
        std::ostringstream dumps;
        desktop::ScriptRunner runner(session, dumps);
        runner.setBaseFolder(desktop::scriptFolder(script));
        std::ifstream in(script);
        std::ostringstream errors;
        status = runner.run(in, errors);
        if (status != 0) std::cerr << errors.str();
        session.beforeFrame = nullptr;
        session.afterFrame = nullptr;
    }
    fs::current_path(start);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status == 0;
}

}  // namespace bench_support
