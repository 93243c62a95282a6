#include "engine/host/FileUtils.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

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

FileUtils::~FileUtils() {
    stopWatching();
}

void FileUtils::setSearchPaths(std::vector<std::string> paths) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_paths = std::move(paths);
    stopWatching();
    m_unwatchable = false;
}

void FileUtils::addSearchPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_paths.push_back(path);
    stopWatching();
    m_unwatchable = false;
}

void FileUtils::stopWatching() const {
    if (m_watchFd >= 0) ::close(m_watchFd);
    m_watchFd = -1;
    m_aboveMissing.clear();
    m_watched.clear();
    m_found.clear();
    m_stats.clear();
}

bool FileUtils::remembered() const {
    if (m_unwatchable) return false;
    if (m_watchFd >= 0) {
        // Any report at all forgets every lookup; a folder that went away (or the kernel's queue overflowing) ends
        // the watching, which starts again below on the folders the paths name now.
        alignas(inotify_event) char buffer[4096];
        bool lost = false;
        for (;;) {
            const ssize_t got = ::read(m_watchFd, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EINTR) continue;
                if (got < 0 && errno != EAGAIN) lost = true;
                break;
            }
            m_found.clear();
            m_stats.clear();
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0 ||
                    std::find(m_aboveMissing.begin(), m_aboveMissing.end(), event->wd) != m_aboveMissing.end())
                    lost = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (!lost) return true;
        stopWatching();
    }
    m_watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watchFd < 0) {
        m_unwatchable = true;
        return false;
    }
    constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                       IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
    const auto watch = [this](const std::string& dir) {
        // A relative folder follows the working folder, a link may be pointed elsewhere: neither is watched. Nor is
        // a folder whose changes may come from another machine (a network or user-space file system), unreported.
        struct stat st {};
        struct statfs fs {};
        if (dir.empty() || dir.front() != '/' || ::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            ::statfs(dir.c_str(), &fs) != 0)
            return -1;
        switch (static_cast<unsigned long>(fs.f_type)) {
            case EXT4_SUPER_MAGIC:
            case BTRFS_SUPER_MAGIC:
            case XFS_SUPER_MAGIC:
            case TMPFS_MAGIC:
            case F2FS_SUPER_MAGIC:
                break;
            default:
                return -1;
        }
        return ::inotify_add_watch(m_watchFd, dir.c_str(), kChanges);
    };
    for (std::string dir : m_paths) {
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        struct stat st {};
        if (::lstat(dir.c_str(), &st) != 0 && errno == ENOENT) {
            // A missing folder may be made later: the folder above it is watched first, then the folder is looked
            // for again, so that it cannot appear unseen in between.
            const std::size_t slash = dir.rfind('/');
            const int above = slash == std::string::npos || slash == 0 ? -1 : watch(dir.substr(0, slash));
            if (above >= 0) m_aboveMissing.push_back(above);
            if (above >= 0 && ::lstat(dir.c_str(), &st) != 0 && errno == ENOENT) continue;
        }
        if (watch(dir) < 0) {
            stopWatching();
            m_unwatchable = true;
            return false;
        }
        m_watched.push_back(dir);
    }
    return true;
}

std::string FileUtils::search(const std::string& file) const {
    for (const std::string& dir : m_paths) {
        std::string path = dir.empty() ? file : dir + (dir.back() == '/' ? "" : "/") + file;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

std::string FileUtils::fullPathForFilename(const std::string& file) const {
    if (!isSafeName(file)) return {};
    std::lock_guard<std::mutex> lock(m_lock);
    // Only a plain name's folder entry is in a watched folder.
    const bool plain = file.find('/') == std::string::npos;
    if (!plain || !remembered()) return search(file);
    if (auto it = m_found.find(file); it != m_found.end()) return it->second;
    std::string path = search(file);
    // A link's target may go or come back with no report from its folder: it is looked up each time.
    struct stat st {};
    if (path.empty() || (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))) m_found.emplace(file, path);
    return path;
}

namespace {
std::optional<FileStat> statOf(const struct stat& st) {
    return FileStat{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    S_ISREG(st.st_mode)};
}
}  // namespace

std::optional<FileStat> FileUtils::statFile(const std::string& path) const {
    struct stat st {};
    std::lock_guard<std::mutex> lock(m_lock);
    const std::size_t slash = path.rfind('/');
    const bool inWatched =
        slash != std::string::npos && remembered() &&
        std::find(m_watched.begin(), m_watched.end(), std::string_view(path).substr(0, slash)) != m_watched.end();
    if (!inWatched) return ::stat(path.c_str(), &st) == 0 ? statOf(st) : std::nullopt;
    if (auto it = m_stats.find(path); it != m_stats.end()) return it->second;
    // The file itself is watched before it is read, so that a change made through any of its names (a hard link
    // elsewhere) is reported; its folder reports it being made, removed or renamed.
    constexpr std::uint32_t kFileChanges =
        IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;
    if (::inotify_add_watch(m_watchFd, path.c_str(), kFileChanges) < 0) {
        if (errno == ENOENT) m_stats.emplace(path, std::nullopt);
        return ::stat(path.c_str(), &st) == 0 ? statOf(st) : std::nullopt;
    }
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    // A link's target is not what is watched.
    if (S_ISLNK(st.st_mode)) return ::stat(path.c_str(), &st) == 0 ? statOf(st) : std::nullopt;
    const std::optional<FileStat> known = statOf(st);
    m_stats.emplace(path, known);
    return known;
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

bool createPrivateFolder(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) return false;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !createPrivateFolder(folder.substr(0, slash))) return false;
    // Another process may have made it meanwhile.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int openPrivateFile(const std::string& path) {
    // Not truncated at the open: a file that turns out not to be regular is left as it is.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

}  // namespace engine
