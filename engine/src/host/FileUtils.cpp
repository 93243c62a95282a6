/*
 * Looks up asset files by trying a relative name in each search folder, and derives the user data
 * folder from the environment. Both lookups return an empty string when they find nothing.
 */
#include "engine/host/FileUtils.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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
        // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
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
        // Folders are tried in list order and the first hit wins. An empty folder entry uses the
        // name as it stands, relative to the working directory.
        std::string path = dir.empty() ? file : dir + (dir.back() == '/' ? "" : "/") + file;
        struct stat st {};
        // Requiring a regular file makes the search go on past a directory that has the same name.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

std::string userDataFolder(const std::string& appFolder) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and the search goes on to HOME.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/" + appFolder;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        // Without a usable HOME, the user's entry in the password database supplies the home
        // folder.
        const passwd* pw = ::getpwuid(::getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') return {};
    return std::string(home) + "/.local/share/" + appFolder;
}

}  // namespace engine
