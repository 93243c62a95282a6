#pragma once

#include <string>
#include <vector>

namespace engine {

/// Finds asset files by name in an ordered list of folders.
class FileUtils {
public:
    static FileUtils* getInstance();

    /// Folders searched in order; the first that holds the file wins.
    void setSearchPaths(std::vector<std::string> paths) { m_paths = std::move(paths); }
    void addSearchPath(const std::string& path) { m_paths.push_back(path); }
    [[nodiscard]] const std::vector<std::string>& getSearchPaths() const { return m_paths; }
    /// The full path of an asset, or empty when no folder holds it. Names with ".." or an absolute path are
    /// refused.
    [[nodiscard]] std::string fullPathForFilename(const std::string& file) const;
    [[nodiscard]] bool isFileExist(const std::string& file) const { return !fullPathForFilename(file).empty(); }

private:
    std::vector<std::string> m_paths;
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
