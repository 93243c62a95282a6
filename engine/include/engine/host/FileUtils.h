#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

/// What stat tells of a file, as far as asset loading needs it.
struct FileStat {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool regular = false;
};

/// Finds asset files by name in an ordered list of folders.
///
/// Where it can, it remembers where each plain name (no folder in it) was found, or that no folder holds it, and what
/// stat said of the files in the folders, for as long as the kernel reports no change in any of the folders (inotify:
/// an entry made, removed or renamed, a file written or its times or mode changed): a file dropped in, taken away or
/// rewritten is seen at the next lookup, without a failed stat per folder at every lookup. Without the kernel's
/// reports (no inotify; a folder that is relative, a link, on a file system other machines may change, or missing
/// with no folder above it) every lookup asks the file system.
class FileUtils {
public:
    static FileUtils* getInstance();
    FileUtils() = default;
    ~FileUtils();
    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    /// Folders searched in order; the first that holds the file wins.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(const std::string& path);
    [[nodiscard]] const std::vector<std::string>& getSearchPaths() const { return m_paths; }
    /// The full path of an asset, or empty when no folder holds it. Names with ".." or an absolute path are
    /// refused.
    [[nodiscard]] std::string fullPathForFilename(const std::string& file) const;
    [[nodiscard]] bool isFileExist(const std::string& file) const { return !fullPathForFilename(file).empty(); }
    /// stat() of a path (links followed); none when it fails. Remembered for a file directly in an asset folder that
    /// is not a link, the file itself watched too (a change through another name of it is reported as well).
    [[nodiscard]] std::optional<FileStat> statFile(const std::string& path) const;

private:
    [[nodiscard]] std::string search(const std::string& file) const;
    // Whether the remembered lookups hold: reads the kernel's reports (forgetting every lookup after a change) and
    // watches the folders first when not yet watching them. False when they cannot be watched.
    bool remembered() const;
    void stopWatching() const;

    std::vector<std::string> m_paths;
    mutable std::mutex m_lock;                                     // lookups may come from more than one thread
    mutable std::unordered_map<std::string, std::string> m_found;  // plain name -> full path (empty: in no folder)
    mutable std::unordered_map<std::string, std::optional<FileStat>> m_stats;  // full path -> what stat said
    mutable std::vector<std::string> m_watched;                                // the folders watched, no end slash
    mutable int m_watchFd = -1;
    mutable std::vector<int> m_aboveMissing;  // watches on the folders above missing ones: any report re-watches
    mutable bool m_unwatchable = false;       // the folders cannot be watched (until the search paths change)
};

/// The user's data folder of the app whose folder is named `appFolder`, as the XDG base-directory rules have
/// it: `$XDG_DATA_HOME/<appFolder>` when XDG_DATA_HOME is an absolute path (a relative or empty value is
/// ignored), else `<home>/.local/share/<appFolder>` with the home from HOME or the user database. Empty when
/// no home is known.
[[nodiscard]] std::string userDataFolder(const std::string& appFolder);

/// Creates a folder and the missing folders above it, each one it creates open to the user alone (0700, whatever
/// the umask). True when the path is a folder afterwards.
bool createPrivateFolder(const std::string& path);

/// Opens a file of the data folder for writing from its start (truncated): one it creates is open to the user
/// alone (0600). A symbolic link is not followed and anything but a regular file is refused (a FIFO never blocks
/// the open). The descriptor (close-on-exec), or -1 with errno set.
[[nodiscard]] int openPrivateFile(const std::string& path);

}  // namespace engine
