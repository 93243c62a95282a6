#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class StoreType { Bool, Int, Float, String };

/// One stored key, for dumps.
struct StoreEntry {
    std::string key;
    StoreType type;
    std::string text;  ///< the value as text: true/false, decimal numbers, the string itself
};

/// The persistent settings store: typed keys, every write committed at once.
///
/// Backed by SQLite (`settings.db` in the data folder, WAL journal, exclusive lock). A completed write
/// survives the process being killed at any moment. A corrupt or unreadable store file is moved aside to
/// `settings.db.corrupt-<n>` (with its `-wal`/`-shm`/`-journal` companions, never deleted), a fresh store is
/// started and one `store-recovered <file name>` trace line is written. A store file that can be read but not
/// written (the file or its folder is read-only) is read into an in-memory store and left untouched; a folder
/// that cannot be created or written (or a store held by another process) gives an empty in-memory store.
/// Both write one `store-memory <folder>` trace line. Every committed write leaves one
/// `store <type> <key> <value>` trace line (the writes of a batch after its commit). Nothing here throws;
/// other failures leave a `store-error` trace line.
///
/// A write or a batch that cannot be committed (a full disk, an I/O error) leaves a `store-error` line and is
/// kept for the run: reads and `entries()` see it, and the next write or batch commits it along with its own
/// writes (a batch's writes stay together: all of them are stored or none). What is still unsaved when the store
/// closes is written when a store of the same folder opens next in this process.
///
/// Absent keys read as the getter's default. A key stored with another type is converted:
/// - as bool: a number reads as `value != 0`; a string reads as true for "true" or a non-zero number and
///   false for "false", "0" or ""; any other string gives the default.
/// - as int: a bool reads as 0/1; a float is truncated toward zero and clamped to the int range (NaN gives
///   the default); a string is parsed as a decimal number (then as for a float), else the default.
/// - as float: a bool reads as 0/1; an int is converted; a string is parsed as a decimal number, else the
///   default.
/// - as string: the value's text form, as `entries()` gives it (true/false, decimal, up to 6 significant
///   digits for floats).
///
/// Floats round-trip exactly (NaN and infinities included).
class UserDefault {
public:
    /// The store of the process; opens the folder set by `setDataFolder` on first use. Never null.
    static UserDefault* getInstance();
    /// Sets the data folder (before first use) and closes any open store. The host names the folder (see
    /// userDataFolder); with none set the store lives in memory.
    static void setDataFolder(const std::string& folder);
    /// The folder the store opens (or has opened): the one set, empty when none is.
    [[nodiscard]] static std::string getDataFolder();
    /// Closes the store (the next getInstance opens it again). An unfinished batch is committed.
    static void destroyInstance();

    virtual ~UserDefault() = default;

    virtual void setBoolForKey(const std::string& key, bool value) = 0;
    virtual void setIntegerForKey(const std::string& key, int value) = 0;
    virtual void setFloatForKey(const std::string& key, float value) = 0;
    virtual void setStringForKey(const std::string& key, const std::string& value) = 0;

    [[nodiscard]] virtual bool getBoolForKey(const std::string& key, bool def = false) = 0;
    [[nodiscard]] virtual int getIntegerForKey(const std::string& key, int def = 0) = 0;
    [[nodiscard]] virtual float getFloatForKey(const std::string& key, float def = 0.f) = 0;
    [[nodiscard]] virtual std::string getStringForKey(const std::string& key, const std::string& def = {}) = 0;

    /// Whether a key is stored (any type).
    [[nodiscard]] virtual bool hasKey(const std::string& key) = 0;
    /// Every write is already committed; flush exists for callers that say so and costs nothing.
    virtual void flush() {}
    /// Commits a group of writes at once: either all of them are stored or none. Nests: the writes are
    /// committed at the outermost `endBatch`. Reads inside a batch see its writes.
    virtual void beginBatch() = 0;
    virtual void endBatch() = 0;

    /// Every key with its type and value, sorted by key (byte order).
    [[nodiscard]] virtual std::vector<StoreEntry> entries() = 0;
    /// Whether the store lives only in memory (the data folder could not be used).
    [[nodiscard]] virtual bool isInMemory() const = 0;
};

}  // namespace engine
