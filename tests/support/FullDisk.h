#pragma once

namespace testing_support {

/// A disk that fills up on demand, for the settings store: while it lives, SQLite's default file system is one
/// that passes every call to the real one, except that writes fail with SQLITE_FULL (as a full disk's do) while
/// `setFull(true)` holds. Reads, syncs and deletes go on working. One at a time.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    void setFull(bool full);
    /// Writes refused since the disk was made.
    [[nodiscard]] long refusedWrites() const;
};

}  // namespace testing_support
