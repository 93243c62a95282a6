#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/UserDefault.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The settings store on one SQLite database: settings.db in the data folder, or memory when that cannot be used.
class SqliteUserDefault final : public UserDefault {
public:
    explicit SqliteUserDefault(std::string folder);
    ~SqliteUserDefault() override;
    SqliteUserDefault(const SqliteUserDefault&) = delete;
    SqliteUserDefault& operator=(const SqliteUserDefault&) = delete;

    void setBoolForKey(const std::string& key, bool value) override;
    void setIntegerForKey(const std::string& key, int value) override;
    void setFloatForKey(const std::string& key, float value) override;
    void setStringForKey(const std::string& key, const std::string& value) override;

    [[nodiscard]] bool getBoolForKey(const std::string& key, bool def) override;
    [[nodiscard]] int getIntegerForKey(const std::string& key, int def) override;
    [[nodiscard]] float getFloatForKey(const std::string& key, float def) override;
    [[nodiscard]] std::string getStringForKey(const std::string& key, const std::string& def) override;

    [[nodiscard]] bool hasKey(const std::string& key) override;
    void beginBatch() override;
    void endBatch() override;

    [[nodiscard]] std::vector<StoreEntry> entries() override;
    [[nodiscard]] bool isInMemory() const override { return m_inMemory; }

    // The trace lines of the opening are held back until the store is the process's instance, so that a trace
    // sink may already use it; then the writes an earlier store of this folder could not store are written.
    void finishOpening();

    struct Value {
        StoreType type = StoreType::Int;
        long long number = 0;  // bool and int
        double real = 0;       // float
        std::string text;      // string
    };

private:
    enum class OpenResult { Ok, BadFile, ReadOnly, Failed };

    void open();
    OpenResult openFile();
    void moveAsideOddCompanions();
    void checkpoint();
    OpenResult openReadOnly();
    int readCopy(const std::string& copy);
    void openMemory();
    int createMemory();
    int prepareStatements();
    void close();
    void closeUntouched();
    bool moveAside(std::string& movedName);
    bool recover();
    int restartBatch();
    void startBatch();
    void commitBatch();
    void keepUnsaved(const std::string& what, int rc);
    void writeUnsaved();
    [[nodiscard]] const Value* pendingValue(const std::string& key) const;
    void put(const std::string& key, Value value);
    void traceWrite(const std::string& key, const Value& value);
    int putOnce(const std::string& key, const Value& value);
    std::optional<Value> get(const std::string& key);
    int getOnce(const std::string& key, std::optional<Value>& out);
    int listOnce(std::vector<StoreEntry>& out);
    int exec(const char* sql);
    void note(const std::string& kind, const std::string& details);
    void fail(const std::string& what, int rc);

    std::recursive_mutex m_mutex;
    std::string m_folder;
    std::string m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_put = nullptr;
    sqlite3_stmt* m_get = nullptr;
    sqlite3_stmt* m_all = nullptr;
    std::atomic<bool> m_inMemory{false};
    int m_batchDepth = 0;
    // The writes of the open batch, replayed into a fresh store if the file has to be replaced mid-batch.
    std::vector<std::pair<std::string, Value>> m_batchWrites;
    // A write of the open batch failed: the batch will not be committed (all of it or none).
    bool m_batchFailed = false;
    // Writes that could not be committed (full disk, I/O error), in the order first written: reads see them, and
    // every later commit carries them along until one succeeds.
    std::map<std::string, Value> m_unsaved;
    bool m_checkpointFailed = false;
    bool m_opening = true;
    std::vector<std::pair<std::string, std::string>> m_openTraces;
};

}  // namespace engine
