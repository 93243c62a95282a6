#include <sqlite3.h>

#include "StoreFixture.h"
#include "support/FullDisk.h"

using engine::UserDefault;

namespace storetest {
namespace {

// A key as the file alone holds it, read with SQLite itself once the store is closed ("" when absent).
std::string storedValue(const std::string& dbPath, const std::string& key) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

class FullDiskStoreTest : public StoreTest {
protected:
    testing_support::FullDisk disk;
};

// A full disk refuses a batch's commit and a single write: the run reads them all the same, and the first write
// once there is space stores them with it, all in one commit.
TEST_F(FullDiskStoreTest, WritesThatCannotBeStoredAreKeptForTheRunAndStoredWithTheNextWrite) {
    UserDefault* s = store();
    s->setBoolForKey("before", true);
    disk.setFull(true);
    s->beginBatch();
    for (int i = 1; i <= 16; ++i) s->setBoolForKey("Unlock_" + std::to_string(i), true);
    s->endBatch();
    s->setIntegerForKey("single", 7);
    EXPECT_GT(disk.refusedWrites(), 0);
    EXPECT_GE(traces("store-error").size(), 2u);
    EXPECT_TRUE(traces("store bool Unlock_1 true").empty());
    for (int i = 1; i <= 16; ++i) EXPECT_TRUE(s->getBoolForKey("Unlock_" + std::to_string(i))) << i;
    EXPECT_EQ(s->getIntegerForKey("single"), 7);
    EXPECT_TRUE(s->hasKey("Unlock_16"));
    EXPECT_EQ(s->entries().size(), 18u);
    EXPECT_FALSE(s->isInMemory());

    disk.setFull(false);
    s->setBoolForKey("after", true);
    EXPECT_EQ(traces("store bool Unlock_16 true").size(), 1u);
    EXPECT_EQ(traces("store int single 7").size(), 1u);
    reopen();
    EXPECT_EQ(storedValue(dbPath(), "Unlock_1"), "1");
    EXPECT_EQ(storedValue(dbPath(), "single"), "7");
    EXPECT_EQ(storedValue(dbPath(), "after"), "1");
    EXPECT_EQ(store()->entries().size(), 19u);
}

// What is still unsaved when the store closes is written when the same folder opens next in this process (the
// game launched again); a store of another folder does not take it.
TEST_F(FullDiskStoreTest, WritesStillUnsavedAtCloseAreWrittenWhenTheFolderOpensAgain) {
    store()->setBoolForKey("before", true);
    disk.setFull(true);
    store()->setBoolForKey("Unlock_1", true);
    reopen();
    EXPECT_EQ(storedValue(dbPath(), "Unlock_1"), "");
    // Opened again on a disk still full: read all the same, and still carried at the next close.
    EXPECT_TRUE(store()->getBoolForKey("Unlock_1"));
    reopen();

    const std::string other = makeTempFolder();
    UserDefault::setDataFolder(other);
    EXPECT_FALSE(store()->hasKey("Unlock_1"));
    UserDefault::setDataFolder(m_folder);

    disk.setFull(false);
    EXPECT_TRUE(store()->getBoolForKey("Unlock_1"));
    EXPECT_EQ(traces("store bool Unlock_1 true").size(), 1u);
    reopen();
    EXPECT_EQ(storedValue(dbPath(), "Unlock_1"), "1");
    EXPECT_TRUE(store()->getBoolForKey("before"));
    std::error_code ec;
    fs::remove_all(other, ec);
}

}  // namespace
}  // namespace storetest
