#include "engine/host/FileUtils.h"

#include <sys/stat.h>

namespace engine {

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

namespace {
// Asset names are plain relative names; anything that could climb out of an asset folder is refused.
bool isSafeName(const std::string& file) {
    if (file.empty() || file.front() == '/' || file.find('\\') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= file.size()) {
        const std::size_t end = file.find('/', start);
        const std::string part = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}
}  // namespace

std::string FileUtils::fullPathForFilename(const std::string& file) const {
    if (!isSafeName(file)) return {};
    for (const std::string& dir : m_paths) {
        std::string path = dir.empty() ? file : dir + (dir.back() == '/' ? "" : "/") + file;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

}  // namespace engine
