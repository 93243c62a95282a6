#include "store/SqliteUserDefault.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "store/StoreValue.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr const char* kFileName = "settings.db";
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

int primary(int rc) {
    return rc & 0xff;
}

bool isCorrupt(int rc) {
    return primary(rc) == SQLITE_CORRUPT || primary(rc) == SQLITE_NOTADB;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// SQLite drops a -wal beside a file it cannot read, so such a file must not reach it.
bool looksLikeDatabase(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0) return true;  // missing, not a regular file, or empty: SQLite's answer is the one to use
    static constexpr char kHeader[] = "SQLite format 3";
    char head[sizeof kHeader] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return true;
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && std::memcmp(head, kHeader, sizeof head) == 0;
}

int typeCode(StoreType type) {
    return static_cast<int>(type);
}

SqliteUserDefault::Value readValue(sqlite3_stmt* st, int typeColumn, int valueColumn) {
    SqliteUserDefault::Value v;
    const int columnType = sqlite3_column_type(st, valueColumn);
    switch (sqlite3_column_int(st, typeColumn)) {
        case 0:
            v.type = StoreType::Bool;
            break;
        case 1:
            v.type = StoreType::Int;
            break;
        case 2:
            v.type = StoreType::Float;
            break;
        case 3:
            v.type = StoreType::String;
            break;
        default:
            // A row written by something else: go by what SQLite holds.
            v.type = columnType == SQLITE_INTEGER ? StoreType::Int
                     : columnType == SQLITE_FLOAT ? StoreType::Float
                                                  : StoreType::String;
    }
    switch (v.type) {
        case StoreType::Bool:
            v.number = sqlite3_column_int64(st, valueColumn) != 0 ? 1 : 0;
            break;
        case StoreType::Int:
            v.number = sqlite3_column_int64(st, valueColumn);
            break;
        case StoreType::Float:
            // SQLite keeps a NaN as NULL.
            v.real = columnType == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                               : sqlite3_column_double(st, valueColumn);
            break;
        case StoreType::String: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, valueColumn));
            v.text.assign(p != nullptr ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, valueColumn)));
            break;
        }
    }
    return v;
}

// Copies a store file and the companions SQLite reads with it into a new private folder: that folder, or empty.
std::string copyToScratch(const std::string& path) {
    std::error_code ec;
    std::string scratch = (fs::temp_directory_path(ec) / "ws-store-read-XXXXXX").string();
    if (ec || ::mkdtemp(scratch.data()) == nullptr) return {};
    const std::string copy = (fs::path(scratch) / kFileName).string();
    bool copied = fs::copy_file(path, copy, ec);
    for (const char* suffix : {"-wal", "-journal"})
        if (copied && isRegularFile(path + suffix)) copied = fs::copy_file(path + suffix, copy + suffix, ec);
    if (copied) return scratch;
    fs::remove_all(scratch, ec);
    return {};
}

// PRAGMA integrity_check of one schema: SQLITE_OK, SQLITE_CORRUPT, or the error that stopped it. The quick check
// would pass a file whose keys are out of order, where lookups miss keys a listing shows and writes add
// duplicates; the full check costs a fraction of a millisecond more on a store of the game's size.
int integrityCheck(sqlite3* db, const char* schema) {
    sqlite3_stmt* check = nullptr;
    int rc =
        sqlite3_prepare_v2(db, (std::string("PRAGMA ") + schema + ".integrity_check").c_str(), -1, &check, nullptr);
    if (rc == SQLITE_OK) {
        int rows = 0;
        bool ok = false;
        while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
            const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            ok = ++rows == 1 && line != nullptr && std::string(line) == "ok";
        }
        if (rc == SQLITE_DONE) rc = ok ? SQLITE_OK : SQLITE_CORRUPT;
    }
    sqlite3_finalize(check);
    return rc;
}

}  // namespace

// Writes a store could not store when it closed, for the next store of the same folder in this process (a new
// launch of the game on a process that lives on).
struct CarriedWrites {
    std::mutex mutex;
    std::string folder;
    std::map<std::string, SqliteUserDefault::Value> writes;
};

CarriedWrites& carriedWrites() {
    static CarriedWrites carried;
    return carried;
}

SqliteUserDefault::SqliteUserDefault(std::string folder) : m_folder(std::move(folder)) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    open();
}

SqliteUserDefault::~SqliteUserDefault() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_batchDepth > 0) {
        fail("closed inside a batch; its writes are committed", SQLITE_OK);
        commitBatch();
        m_batchDepth = 0;
    }
    if (!m_unsaved.empty()) writeUnsaved();
    if (!m_unsaved.empty() && !m_folder.empty()) {
        fail(std::to_string(m_unsaved.size()) + " writes still not stored at close; written again when " + m_folder +
                 " opens next",
             SQLITE_OK);
        CarriedWrites& carried = carriedWrites();
        const std::lock_guard<std::mutex> carriedLock(carried.mutex);
        carried.folder = m_folder;
        carried.writes = std::move(m_unsaved);
    }
    close();
}

void SqliteUserDefault::finishOpening() {
    std::vector<std::pair<std::string, std::string>> lines;
    {
        const std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_opening = false;
        lines.swap(m_openTraces);
    }
    for (const auto& [kind, details] : lines) trace(kind, details);

    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    {
        CarriedWrites& carried = carriedWrites();
        const std::lock_guard<std::mutex> carriedLock(carried.mutex);
        if (carried.folder != m_folder || carried.writes.empty()) return;
        m_unsaved = std::move(carried.writes);
        carried.writes.clear();
        carried.folder.clear();
    }
    writeUnsaved();
}

void SqliteUserDefault::note(const std::string& kind, const std::string& details) {
    if (m_opening)
        m_openTraces.emplace_back(kind, details);
    else
        trace(kind, details);
}

void SqliteUserDefault::fail(const std::string& what, int rc) {
    std::string details = what;
    if (rc != SQLITE_OK) details += std::string(": ") + sqlite3_errstr(rc);
    note("store-error", details);
}

// --- opening -------------------------------------------------------------------------------------------------

void SqliteUserDefault::open() {
    bool folderUsable = !m_folder.empty();
    bool folderWritable = false;
    if (folderUsable) {
        folderUsable = createPrivateFolder(m_folder);
        folderWritable = folderUsable && ::access(m_folder.c_str(), W_OK | X_OK) == 0;
    }
    OpenResult result = OpenResult::Failed;
    if (folderUsable) {
        m_path = (fs::path(m_folder) / kFileName).string();
        if (folderWritable) moveAsideOddCompanions();
        if (folderWritable)
            result = openFile();
        else if (exists(m_path))
            result = OpenResult::ReadOnly;
        if (result == OpenResult::ReadOnly) result = openReadOnly();
        if (result == OpenResult::BadFile) {
            std::string moved;
            result = OpenResult::Failed;
            if (moveAside(moved)) {
                note("store-recovered", moved);
                result = openFile();
            }
        }
    }
    if (result != OpenResult::Ok) openMemory();
}

// SQLite refuses a -wal or -journal that is a link (and would read a FIFO as one), which would make a sound
// store look unreadable: such a companion is renamed out of the way, never followed or deleted.
void SqliteUserDefault::moveAsideOddCompanions() {
    for (const char* suffix : kCompanions) {
        const std::string companion = m_path + suffix;
        if (!exists(companion) || isRegularFile(companion)) continue;
        for (int n = 1; n < 10000; ++n) {
            const std::string target = companion + ".moved-" + std::to_string(n);
            if (exists(target)) continue;
            std::error_code ec;
            fs::rename(companion, target, ec);
            note("store-error", fs::path(companion).filename().string() + " is not a regular file" +
                                    (ec ? "; it could not be moved aside: " + ec.message()
                                        : "; moved aside as " + fs::path(target).filename().string()));
            break;
        }
    }
}

// Copies the log into the file and empties it after every commit, so that the file alone holds the store and a
// killed run leaves nothing that the next launch would lay over a file replaced meanwhile. A failure loses
// nothing: the commit stands in the log, which SQLite reads back.
void SqliteUserDefault::checkpoint() {
    if (m_inMemory || m_db == nullptr) return;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && !m_checkpointFailed) fail("checkpoint of the committed writes into " + m_path, rc);
    m_checkpointFailed = rc != SQLITE_OK;
}

SqliteUserDefault::OpenResult SqliteUserDefault::openFile() {
    const bool existed = exists(m_path);
    if (existed && !looksLikeDatabase(m_path)) return OpenResult::BadFile;
    if (existed && ::access(m_path.c_str(), W_OK) != 0) return OpenResult::ReadOnly;
    // A new store file is open to the user alone; SQLite gives its -wal and -journal the file's own mode.
    if (!existed) {
        const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc == SQLITE_OK && sqlite3_db_readonly(m_db, "main") == 1) {
        closeUntouched();
        return existed ? OpenResult::ReadOnly : OpenResult::Failed;
    }
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(m_db, 500);
        // Exclusive locking keeps the WAL index in process memory (no -shm file) and holds the file for us.
        rc = exec("PRAGMA locking_mode=EXCLUSIVE");
    }
    // Small pages (for a new file only) keep each commit's WAL frame small; settings rows are tiny.
    if (rc == SQLITE_OK) rc = exec("PRAGMA page_size=1024");
    if (rc == SQLITE_OK) rc = exec("PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = exec("PRAGMA synchronous=NORMAL");
    // Every commit is checkpointed (checkpoint()); a batch bigger than this many pages is also checkpointed
    // inside it, which the default (every 1000 pages) did twice in the first-launch defaults.
    if (rc == SQLITE_OK) rc = exec("PRAGMA wal_autocheckpoint=4000");
    if (rc == SQLITE_OK) rc = integrityCheck(m_db, "main");
    // Taking the write lock now makes a store held by another process show at open, not at the first write.
    if (rc == SQLITE_OK) rc = exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        rc = exec(
            "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
            "WITHOUT ROWID");
        if (rc == SQLITE_OK) rc = exec("COMMIT");
        if (rc != SQLITE_OK && sqlite3_get_autocommit(m_db) == 0) exec("ROLLBACK");
    }
    // A kv table of another shape is not our store: treat it as an unreadable file.
    if (rc == SQLITE_OK && prepareStatements() != SQLITE_OK) rc = SQLITE_NOTADB;
    if (rc == SQLITE_OK) {
        m_inMemory = false;
        checkpoint();
        return OpenResult::Ok;
    }
    closeUntouched();
    switch (primary(rc)) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return OpenResult::BadFile;
        case SQLITE_READONLY:
            return existed ? OpenResult::ReadOnly : OpenResult::Failed;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return existed ? OpenResult::BadFile : OpenResult::Failed;
        default:
            return OpenResult::Failed;  // busy (held by another process), I/O, full disk: leave the file alone
    }
}

void SqliteUserDefault::openMemory() {
    close();
    m_inMemory = true;
    note("store-memory", m_folder.empty() ? std::string("(no data folder)") : m_folder);
    const int rc = createMemory();
    if (rc != SQLITE_OK) {
        fail("in-memory store", rc);
        close();
    }
}

int SqliteUserDefault::createMemory() {
    int rc =
        sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK)
        rc = exec("CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
    if (rc == SQLITE_OK) rc = prepareStatements();
    return rc;
}

// A store that cannot be written is read into memory for the run, and its file and folder are left as they are.
// SQLite would create WAL companions beside a read-only file (or, told the file is immutable, skip the writes in
// a -wal left by a killed run), so it reads a private copy of the file and its companions instead.
SqliteUserDefault::OpenResult SqliteUserDefault::openReadOnly() {
    if (!looksLikeDatabase(m_path)) return OpenResult::BadFile;
    const std::string scratch = copyToScratch(m_path);
    if (scratch.empty()) {
        fail("no private copy of the read-only " + m_path, SQLITE_OK);
        return OpenResult::Failed;
    }
    close();
    int rc = createMemory();
    if (rc == SQLITE_OK) rc = readCopy((fs::path(scratch) / kFileName).string());
    std::error_code ec;
    fs::remove_all(scratch, ec);
    if (rc != SQLITE_OK) {
        close();
        if (isCorrupt(rc)) return OpenResult::BadFile;
        fail("reading the read-only " + m_path, rc);
        return OpenResult::Failed;
    }
    m_inMemory = true;
    note("store-memory", m_folder);
    return OpenResult::Ok;
}

// Copies the rows of the store file at `copy` into the fresh in-memory store.
int SqliteUserDefault::readCopy(const std::string& copy) {
    sqlite3_stmt* attach = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "ATTACH ?1 AS src", -1, &attach, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(attach, 1, copy.c_str(), -1, SQLITE_STATIC);
        rc = sqlite3_step(attach) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(m_db);
    }
    sqlite3_finalize(attach);
    if (rc != SQLITE_OK) return rc;
    rc = integrityCheck(m_db, "src");
    sqlite3_stmt* table = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(m_db, "SELECT 1 FROM src.sqlite_schema WHERE type = 'table' AND name = 'kv'", -1,
                                &table, nullptr);
    bool hasTable = false;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(table);
        hasTable = rc == SQLITE_ROW;
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(table);
    // A kv table of another shape is not our store, as when the file is opened for writing.
    if (rc == SQLITE_OK && hasTable &&
        exec("INSERT OR REPLACE INTO main.kv(key, type, value) SELECT key, type, value FROM src.kv") != SQLITE_OK)
        rc = SQLITE_NOTADB;
    exec("DETACH src");
    return rc;
}

int SqliteUserDefault::prepareStatements() {
    int rc = sqlite3_prepare_v2(m_db,
                                "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                                -1, &m_put, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(m_db, "SELECT type, value FROM kv WHERE key = ?1", -1, &m_get, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(m_db, "SELECT key, type, value FROM kv ORDER BY key", -1, &m_all, nullptr);
    return rc;
}

void SqliteUserDefault::close() {
    for (sqlite3_stmt** st : {&m_put, &m_get, &m_all}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (m_db != nullptr) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Closes without the checkpoint of a normal close, so a file about to be moved aside keeps its WAL unchanged.
void SqliteUserDefault::closeUntouched() {
    if (m_db != nullptr) sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
}

bool SqliteUserDefault::moveAside(std::string& movedName) {
    if (!exists(m_path)) return false;
    for (int n = 1; n < 10000; ++n) {
        const std::string target = m_path + ".corrupt-" + std::to_string(n);
        bool taken = exists(target);
        for (const char* suffix : kCompanions) taken = taken || exists(target + suffix);
        if (taken) continue;
        std::error_code ec;
        fs::rename(m_path, target, ec);
        if (ec) return false;
        // A companion left behind would be read as part of the fresh store.
        for (const char* suffix : kCompanions) {
            if (!exists(m_path + suffix)) continue;
            fs::rename(m_path + suffix, target + suffix, ec);
            if (ec) return false;
        }
        movedName = fs::path(target).filename().string();
        return true;
    }
    return false;
}

bool SqliteUserDefault::recover() {
    if (m_inMemory) return false;
    closeUntouched();
    std::string moved;
    OpenResult result = OpenResult::Failed;
    if (moveAside(moved)) {
        note("store-recovered", moved);
        result = openFile();
    }
    if (result != OpenResult::Ok) openMemory();
    if (m_db == nullptr) return false;
    if (m_batchDepth > 0 && !m_batchFailed) {
        const int rc = restartBatch();
        if (rc != SQLITE_OK) {
            m_batchFailed = true;
            fail("restarting a batch", rc);
        }
    }
    return true;
}

int SqliteUserDefault::exec(const char* sql) {
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

// --- writes --------------------------------------------------------------------------------------------------

int SqliteUserDefault::putOnce(const std::string& key, const Value& value) {
    sqlite3_bind_text(m_put, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_put, 2, typeCode(value.type));
    switch (value.type) {
        case StoreType::Bool:
        case StoreType::Int:
            sqlite3_bind_int64(m_put, 3, value.number);
            break;
        case StoreType::Float:
            sqlite3_bind_double(m_put, 3, value.real);
            break;
        case StoreType::String:
            sqlite3_bind_text(m_put, 3, value.text.data(), static_cast<int>(value.text.size()), SQLITE_STATIC);
            break;
    }
    const int rc = sqlite3_step(m_put);
    sqlite3_reset(m_put);
    sqlite3_clear_bindings(m_put);
    return rc;
}

void SqliteUserDefault::put(const std::string& key, Value value) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_batchDepth == 0 && !m_unsaved.empty()) {
        // The writes still unsaved go first, in one transaction with this one.
        beginBatch();
        put(key, std::move(value));
        endBatch();
        return;
    }
    if (m_batchDepth > 0) {
        m_batchWrites.emplace_back(key, value);
        if (m_batchFailed) return;
        int rc = putOnce(key, value);
        // A recovered store has the whole batch written again, this write included.
        if (isCorrupt(rc) && recover()) rc = m_batchFailed ? rc : SQLITE_DONE;
        if (rc != SQLITE_DONE) {
            m_batchFailed = true;
            fail("write " + key + " in a batch", rc);
        }
        return;
    }
    int rc = m_db != nullptr ? putOnce(key, value) : SQLITE_MISUSE;
    if (isCorrupt(rc) && recover()) rc = putOnce(key, value);
    if (rc != SQLITE_DONE) {
        m_unsaved.insert_or_assign(key, std::move(value));
        keepUnsaved("write " + key, m_db != nullptr ? rc : SQLITE_OK);
        return;
    }
    checkpoint();
    traceWrite(key, value);
}

void SqliteUserDefault::traceWrite(const std::string& key, const Value& value) {
    if (isTracing())
        trace("store", std::string(storevalue::typeName(value.type)) + " " + key + " " + storevalue::text(value));
}

void SqliteUserDefault::setBoolForKey(const std::string& key, bool value) {
    Value v;
    v.type = StoreType::Bool;
    v.number = value ? 1 : 0;
    put(key, std::move(v));
}

void SqliteUserDefault::setIntegerForKey(const std::string& key, int value) {
    Value v;
    v.type = StoreType::Int;
    v.number = value;
    put(key, std::move(v));
}

void SqliteUserDefault::setFloatForKey(const std::string& key, float value) {
    Value v;
    v.type = StoreType::Float;
    v.real = static_cast<double>(value);
    put(key, std::move(v));
}

void SqliteUserDefault::setStringForKey(const std::string& key, const std::string& value) {
    Value v;
    v.type = StoreType::String;
    v.text = value;
    put(key, std::move(v));
}

// --- batches -------------------------------------------------------------------------------------------------

void SqliteUserDefault::beginBatch() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_batchDepth++ > 0) return;
    m_batchWrites.clear();
    m_batchFailed = false;
    const int rc = m_db != nullptr ? restartBatch() : SQLITE_MISUSE;
    if (rc != SQLITE_OK) {
        m_batchFailed = true;
        if (m_db != nullptr) fail("begin batch", rc);
    }
}

void SqliteUserDefault::endBatch() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_batchDepth == 0) {
        fail("endBatch without beginBatch", SQLITE_OK);
        return;
    }
    if (m_batchDepth == 1) commitBatch();
    --m_batchDepth;
}

// A new transaction holding the unsaved writes and those of the open batch so far (the batch's transaction is
// gone: a fresh store, or a batch beginning).
int SqliteUserDefault::restartBatch() {
    if (m_db == nullptr) return SQLITE_MISUSE;
    int rc = sqlite3_get_autocommit(m_db) != 0 ? exec("BEGIN IMMEDIATE") : SQLITE_OK;
    for (auto it = m_unsaved.begin(); rc == SQLITE_OK && it != m_unsaved.end(); ++it)
        if ((rc = putOnce(it->first, it->second)) == SQLITE_DONE) rc = SQLITE_OK;
    for (std::size_t i = 0; rc == SQLITE_OK && i < m_batchWrites.size(); ++i)
        if ((rc = putOnce(m_batchWrites[i].first, m_batchWrites[i].second)) == SQLITE_DONE) rc = SQLITE_OK;
    return rc;
}

void SqliteUserDefault::commitBatch() {
    int rc = SQLITE_OK;
    if (!m_batchFailed) {
        rc = sqlite3_get_autocommit(m_db) == 0 ? exec("COMMIT") : SQLITE_ERROR;
        if (isCorrupt(rc) && recover() && !m_batchFailed) rc = exec("COMMIT");
    }
    if (m_batchFailed || rc != SQLITE_OK) {
        if (m_db != nullptr && sqlite3_get_autocommit(m_db) == 0) exec("ROLLBACK");
        const std::size_t writes = m_batchWrites.size();
        for (auto& [key, value] : m_batchWrites) m_unsaved.insert_or_assign(key, std::move(value));
        keepUnsaved("commit of a batch of " + std::to_string(writes) + " writes", m_db != nullptr ? rc : SQLITE_OK);
    } else {
        checkpoint();
        for (const auto& [key, value] : m_unsaved) traceWrite(key, value);
        for (const auto& [key, value] : m_batchWrites) traceWrite(key, value);
        m_unsaved.clear();
    }
    m_batchWrites.clear();
    m_batchFailed = false;
}

// The store keeps what it could not commit for the run: reads see it and the next write takes it along.
void SqliteUserDefault::keepUnsaved(const std::string& what, int rc) {
    fail(what + " not stored" + (rc != SQLITE_OK ? std::string(" (") + sqlite3_errstr(rc) + ")" : std::string()) +
             "; " + std::to_string(m_unsaved.size()) + " writes kept for the run, written again with the next write",
         SQLITE_OK);
}

// One try at storing the unsaved writes alone.
void SqliteUserDefault::writeUnsaved() {
    beginBatch();
    endBatch();
}

// What a read sees before the file: the writes of a batch that will not be committed, then the unsaved writes
// (an open batch that has not failed holds them itself).
const SqliteUserDefault::Value* SqliteUserDefault::pendingValue(const std::string& key) const {
    if (m_batchDepth > 0 && !m_batchFailed) return nullptr;
    for (auto it = m_batchWrites.rbegin(); it != m_batchWrites.rend(); ++it)
        if (it->first == key) return &it->second;
    const auto it = m_unsaved.find(key);
    return it != m_unsaved.end() ? &it->second : nullptr;
}

// --- reads ---------------------------------------------------------------------------------------------------

int SqliteUserDefault::getOnce(const std::string& key, std::optional<Value>& out) {
    sqlite3_bind_text(m_get, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(m_get);
    if (rc == SQLITE_ROW) {
        out = readValue(m_get, 0, 1);
        rc = SQLITE_DONE;
    }
    sqlite3_reset(m_get);
    sqlite3_clear_bindings(m_get);
    return rc;
}

std::optional<SqliteUserDefault::Value> SqliteUserDefault::get(const std::string& key) {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::optional<Value> out;
    if (const Value* pending = pendingValue(key)) return *pending;
    if (m_db == nullptr) return out;
    int rc = getOnce(key, out);
    if (isCorrupt(rc) && recover()) rc = getOnce(key, out);
    if (rc != SQLITE_DONE) fail("read " + key, rc);
    return out;
}

bool SqliteUserDefault::getBoolForKey(const std::string& key, bool def) {
    const auto v = get(key);
    return v ? storevalue::toBool(*v, def) : def;
}

int SqliteUserDefault::getIntegerForKey(const std::string& key, int def) {
    const auto v = get(key);
    return v ? storevalue::toInt(*v, def) : def;
}

float SqliteUserDefault::getFloatForKey(const std::string& key, float def) {
    const auto v = get(key);
    return v ? storevalue::toFloat(*v, def) : def;
}

std::string SqliteUserDefault::getStringForKey(const std::string& key, const std::string& def) {
    const auto v = get(key);
    return v ? storevalue::text(*v) : def;
}

bool SqliteUserDefault::hasKey(const std::string& key) {
    return get(key).has_value();
}

int SqliteUserDefault::listOnce(std::vector<StoreEntry>& out) {
    out.clear();
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(m_all)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(m_all, 0));
        const Value v = readValue(m_all, 1, 2);
        out.push_back({std::string(key != nullptr ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(m_all, 0))),
                       v.type, storevalue::text(v)});
    }
    sqlite3_reset(m_all);
    return rc;
}

std::vector<StoreEntry> SqliteUserDefault::entries() {
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<StoreEntry> out;
    if (m_db != nullptr) {
        int rc = listOnce(out);
        if (isCorrupt(rc) && recover()) rc = listOnce(out);
        if (rc != SQLITE_DONE) fail("list keys", rc);
    }
    const bool pending = (m_batchDepth == 0 || m_batchFailed) && (!m_unsaved.empty() || !m_batchWrites.empty());
    if (!pending) return out;
    std::map<std::string, StoreEntry> merged;
    for (StoreEntry& e : out) merged.emplace(e.key, std::move(e));
    auto overlay = [&merged](const std::string& key, const Value& v) {
        merged.insert_or_assign(key, StoreEntry{key, v.type, storevalue::text(v)});
    };
    for (const auto& [key, value] : m_unsaved) overlay(key, value);
    for (const auto& [key, value] : m_batchWrites) overlay(key, value);
    out.clear();
    for (auto& [key, entry] : merged) out.push_back(std::move(entry));
    return out;
}

}  // namespace engine
