#include <grp.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include "StoreFixture.h"

using engine::StoreEntry;
using engine::StoreType;
using engine::UserDefault;

namespace storetest {
namespace {

// Compares representations, because == would call -0.0 and 0.0 equal and so miss a lost sign.
bool sameBits(float a, float b) {
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Values that a detour through short decimal text or a careless conversion would change: signed
// zero, the smallest subnormal, both infinities, NaN. 16777217 is 2^24 + 1, which a float cannot
// hold, so the literal itself is already 16777216. The position in the list names the key, f0 to
// f12.
const std::vector<float> kFloats = {0.15f,
                                    0.1f,
                                    -0.0f,
                                    1.0f / 3.0f,
                                    FLT_MIN,
                                    FLT_TRUE_MIN,
                                    FLT_MAX,
                                    -FLT_MAX,
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN(),
                                    16777217.0f,
                                    1234.5678f};

void writeTypedValues(UserDefault* s) {
    s->setBoolForKey("b_true", true);
    s->setBoolForKey("b_false", false);
    s->setIntegerForKey("i_min", INT_MIN);
    s->setIntegerForKey("i_max", INT_MAX);
    s->setIntegerForKey("i_zero", 0);
    for (std::size_t i = 0; i < kFloats.size(); ++i) s->setFloatForKey("f" + std::to_string(i), kFloats[i]);
    s->setStringForKey("s_empty", "");
    s->setStringForKey("s_utf8", "Braut \xC3\xA9t\xC3\xA9 \xE2\x9C\xBF");
    // The explicit length keeps all three bytes; built from the literal alone the string would end
    // at the zero byte.
    s->setStringForKey("s_nul", std::string("a\0b", 3));
}

// The defaults passed here differ from the stored values, so a read that falls back to its default
// fails the test.
void expectTypedValues(UserDefault* s) {
    EXPECT_TRUE(s->getBoolForKey("b_true", false));
    EXPECT_FALSE(s->getBoolForKey("b_false", true));
    EXPECT_EQ(s->getIntegerForKey("i_min", 1), INT_MIN);
    EXPECT_EQ(s->getIntegerForKey("i_max", 1), INT_MAX);
    EXPECT_EQ(s->getIntegerForKey("i_zero", 1), 0);
    for (std::size_t i = 0; i < kFloats.size(); ++i) {
        const float back = s->getFloatForKey("f" + std::to_string(i), 99.f);
        // A NaN need only come back as a NaN; its payload bits are not compared.
        if (std::isnan(kFloats[i]))
            EXPECT_TRUE(std::isnan(back)) << "f" << i;
        else
            EXPECT_TRUE(sameBits(back, kFloats[i])) << "f" << i << ": " << back << " != " << kFloats[i];
    }
    // With "def" as the default, an empty result proves that an empty string is stored and is not
    // taken for an absent key.
    EXPECT_EQ(s->getStringForKey("s_empty", "def"), "");
    EXPECT_TRUE(s->hasKey("s_empty"));
    EXPECT_EQ(s->getStringForKey("s_utf8"), "Braut \xC3\xA9t\xC3\xA9 \xE2\x9C\xBF");
    EXPECT_EQ(s->getStringForKey("s_nul"), std::string("a\0b", 3));
}

TEST_F(StoreTest, TypedValuesRoundTripExactlyAndSurviveReopen) {
    writeTypedValues(store());
    EXPECT_FALSE(store()->isInMemory());
    expectTypedValues(store());

    reopen();
    EXPECT_TRUE(fs::exists(dbPath()));
    expectTypedValues(store());
    EXPECT_FALSE(store()->isInMemory());
    EXPECT_TRUE(traces("store-recovered").empty());
    EXPECT_TRUE(traces("store-error").empty());
    // The check runs on a second connection while the store is open, so the lock message is the
    // expected answer. After the close below, the same call has to say "ok".
    EXPECT_EQ(integrityCheck(dbPath()), "database is locked") << "the store holds its file exclusively";
    reopen();
    EXPECT_EQ(integrityCheck(dbPath()), "ok");
}

TEST_F(StoreTest, AbsentKeysReadAsTheDefault) {
    UserDefault* s = store();
    EXPECT_FALSE(s->hasKey("missing"));
    EXPECT_FALSE(s->getBoolForKey("missing"));
    EXPECT_TRUE(s->getBoolForKey("missing", true));
    EXPECT_EQ(s->getIntegerForKey("missing"), 0);
    EXPECT_EQ(s->getIntegerForKey("missing", -7), -7);
    EXPECT_EQ(s->getFloatForKey("missing"), 0.f);
    EXPECT_EQ(s->getFloatForKey("missing", 2.5f), 2.5f);
    EXPECT_EQ(s->getStringForKey("missing"), "");
    EXPECT_EQ(s->getStringForKey("missing", "dflt"), "dflt");
    // Runs after all the reads with defaults, so a getter that stored its default would show up
    // here.
    EXPECT_TRUE(s->entries().empty());
    EXPECT_FALSE(s->hasKey("missing")) << "reading does not create the key";
}

// One row of the conversion table. Both functions use the key "k", and check runs twice, before
// and after a reopen, so it must not change the store.
struct Conversion {
    const char* name;
    std::function<void(UserDefault*)> write;  // writes key "k"
    std::function<void(UserDefault*)> check;  // reads key "k"
};

TEST_F(StoreTest, KeysOfAnotherTypeReadConverted) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows share one store and are not cleaned up in between: each write replaces the value
    // and the type left by the row before. The 3e10 row lies beyond INT_MAX, 2147483647, and has
    // to stop there. NaN has no integer to clamp to, so the caller's default is returned.
    const std::vector<Conversion> table = {
        {"int 5 as bool", [](UserDefault* s) { s->setIntegerForKey("k", 5); },
         [](UserDefault* s) { EXPECT_TRUE(s->getBoolForKey("k", false)); }},
        {"int 0 as bool", [](UserDefault* s) { s->setIntegerForKey("k", 0); },
         [](UserDefault* s) { EXPECT_FALSE(s->getBoolForKey("k", true)); }},
        {"int as float and string", [](UserDefault* s) { s->setIntegerForKey("k", -12); },
         [](UserDefault* s) {
             EXPECT_EQ(s->getFloatForKey("k"), -12.f);
             EXPECT_EQ(s->getStringForKey("k"), "-12");
         }},
        {"bool as int, float, string", [](UserDefault* s) { s->setBoolForKey("k", true); },
         [](UserDefault* s) {
             EXPECT_EQ(s->getIntegerForKey("k", 9), 1);
             EXPECT_EQ(s->getFloatForKey("k", 9.f), 1.f);
             EXPECT_EQ(s->getStringForKey("k"), "true");
         }},
        {"float truncates to int", [](UserDefault* s) { s->setFloatForKey("k", -2.7f); },
         [](UserDefault* s) {
             // Truncation goes toward zero: -2.7 gives -2, where rounding down would give -3.
             EXPECT_EQ(s->getIntegerForKey("k"), -2);
             EXPECT_TRUE(s->getBoolForKey("k"));
             // The text is the short form that reads back as the same float, not the longer digits
             // of its binary value.
             EXPECT_EQ(s->getStringForKey("k"), "-2.7");
         }},
        {"float beyond int clamps", [](UserDefault* s) { s->setFloatForKey("k", 3e10f); },
         [](UserDefault* s) { EXPECT_EQ(s->getIntegerForKey("k"), INT_MAX); }},
        {"NaN as int is the default", [nan](UserDefault* s) { s->setFloatForKey("k", nan); },
         [](UserDefault* s) { EXPECT_EQ(s->getIntegerForKey("k", 77), 77); }},
        {"float 0 as bool", [](UserDefault* s) { s->setFloatForKey("k", 0.f); },
         [](UserDefault* s) { EXPECT_FALSE(s->getBoolForKey("k", true)); }},
        {"string words as bool", [](UserDefault* s) { s->setStringForKey("k", "TRUE"); },
         [](UserDefault* s) { EXPECT_TRUE(s->getBoolForKey("k", false)); }},
        {"string false as bool", [](UserDefault* s) { s->setStringForKey("k", "false"); },
         [](UserDefault* s) { EXPECT_FALSE(s->getBoolForKey("k", true)); }},
        {"string number as bool", [](UserDefault* s) { s->setStringForKey("k", "0"); },
         [](UserDefault* s) { EXPECT_FALSE(s->getBoolForKey("k", true)); }},
        {"other string as bool is the default", [](UserDefault* s) { s->setStringForKey("k", "yes"); },
         [](UserDefault* s) {
             // Reading with both defaults shows that the result follows the default; a single read
             // could match by chance.
             EXPECT_TRUE(s->getBoolForKey("k", true));
             EXPECT_FALSE(s->getBoolForKey("k", false));
         }},
        {"string numbers", [](UserDefault* s) { s->setStringForKey("k", "42"); },
         [](UserDefault* s) {
             EXPECT_EQ(s->getIntegerForKey("k"), 42);
             EXPECT_EQ(s->getFloatForKey("k"), 42.f);
         }},
        {"string decimal as int truncates", [](UserDefault* s) { s->setStringForKey("k", "4.9"); },
         [](UserDefault* s) {
             EXPECT_EQ(s->getIntegerForKey("k"), 4);
             EXPECT_EQ(s->getFloatForKey("k"), 4.9f);
         }},
        {"string not a number", [](UserDefault* s) { s->setStringForKey("k", "12abc"); },
         [](UserDefault* s) {
             // The whole string has to be a number: the leading 12 is not taken, and the default
             // comes back.
             EXPECT_EQ(s->getIntegerForKey("k", -1), -1);
             EXPECT_EQ(s->getFloatForKey("k", -1.f), -1.f);
         }},
        {"a later write changes the type",
         [](UserDefault* s) {
             s->setIntegerForKey("k", 3);
             s->setStringForKey("k", "abc");
         },
         [](UserDefault* s) {
             const auto all = s->entries();
             // An ASSERT, since the lines after it index the first entry. One entry also shows
             // that the second write replaced the row instead of adding one of another type.
             ASSERT_EQ(all.size(), 1u);
             EXPECT_EQ(all[0].type, StoreType::String);
             EXPECT_EQ(all[0].text, "abc");
         }},
    };
    for (const Conversion& c : table) {
        SCOPED_TRACE(c.name);
        c.write(store());
        c.check(store());
        // From here the value and its type come from the file, so a conversion that worked only on
        // a cached value would fail.
        reopen();
        c.check(store());
    }
}

TEST_F(StoreTest, EachWriteTracesAndEntriesAreSortedWithTheSameText) {
    store()->setStringForKey("zeta", "hello world");
    store()->setFloatForKey("Music_Volume", 0.15f);
    store()->setFloatForKey("Whole", 1.f);
    store()->setIntegerForKey("Level_Open_3", -4);
    store()->setBoolForKey("isMusicOn", true);
    store()->setBoolForKey("Ad_Removed", false);

    const std::vector<std::string> expected = {"store string zeta hello world", "store float Music_Volume 0.15",
                                               "store float Whole 1",           "store int Level_Open_3 -4",
                                               "store bool isMusicOn true",     "store bool Ad_Removed false"};
    // The trace keeps the order of the writes, unlike entries() below, which sorts by key.
    EXPECT_EQ(traces("store"), expected);

    reopen();
    const std::vector<StoreEntry> all = store()->entries();
    std::vector<std::string> rows;
    for (const StoreEntry& e : all) rows.push_back(e.key + "=" + e.text);
    // The order is by byte value, so capitals come before small letters: "Whole" precedes
    // "isMusicOn". The value texts equal those in the trace, such as 0.15 and 1.
    const std::vector<std::string> sorted = {"Ad_Removed=false", "Level_Open_3=-4", "Music_Volume=0.15",
                                             "Whole=1",          "isMusicOn=true",  "zeta=hello world"};
    EXPECT_EQ(rows, sorted);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].type, StoreType::Bool);
    EXPECT_EQ(all[1].type, StoreType::Int);
    EXPECT_EQ(all[2].type, StoreType::Float);
    EXPECT_EQ(all[5].type, StoreType::String);
}

TEST_F(StoreTest, KeysAndValuesWithSqlAreStoredLiterally) {
    // The keys hold quotes, a statement end, the LIKE wildcards % and _, and a parameter name.
    // They keep their meaning as plain text only if they are bound and compared for equality.
    const std::vector<std::string> keys = {"'); DROP TABLE kv; --", "a\"b'c", "%", "_", "k' OR '1'='1", "?1"};
    // Values start at 1, so a key that got lost reads as the default 0 and fails.
    for (std::size_t i = 0; i < keys.size(); ++i) store()->setIntegerForKey(keys[i], static_cast<int>(i) + 1);
    store()->setStringForKey("plain", "x'); DELETE FROM kv; --");

    reopen();
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store()->getIntegerForKey(keys[i]), static_cast<int>(i) + 1);
    EXPECT_EQ(store()->getStringForKey("plain"), "x'); DELETE FROM kv; --");
    EXPECT_FALSE(store()->hasKey("k")) << "no pattern matching";
    EXPECT_EQ(store()->entries().size(), keys.size() + 1);
}

TEST_F(StoreTest, DataFolderSwitchClosesAndReopensElsewhere) {
    store()->setIntegerForKey("where", 1);
    // Neither of the two inner folders exists yet, so opening the store has to create the whole
    // path.
    const std::string other = makeTempFolder() + "/nested/deeper";
    UserDefault::setDataFolder(other);
    EXPECT_EQ(UserDefault::getDataFolder(), other);
    EXPECT_FALSE(store()->hasKey("where"));
    store()->setIntegerForKey("where", 2);
    EXPECT_TRUE(fs::exists(other + "/settings.db"));

    // Going back and forth shows that a switch closes one store without losing its data: each
    // folder still has its own value for the same key.
    UserDefault::setDataFolder(m_folder);
    EXPECT_EQ(store()->getIntegerForKey("where"), 1);
    UserDefault::setDataFolder(other);
    EXPECT_EQ(store()->getIntegerForKey("where"), 2);
    UserDefault::destroyInstance();
    std::error_code ec;
    // Two steps up from nested/deeper is the temporary folder itself; TearDown removes only
    // m_folder.
    fs::remove_all(fs::path(other).parent_path().parent_path(), ec);
}

TEST_F(StoreTest, NoFolderGivesAnInMemoryStore) {
    // An empty path means no folder, which is a valid setting.
    UserDefault::setDataFolder({});
    EXPECT_EQ(UserDefault::getDataFolder(), "");
    store()->setBoolForKey("x", true);
    EXPECT_TRUE(store()->isInMemory());
    EXPECT_TRUE(store()->getBoolForKey("x"));
    UserDefault::destroyInstance();
}

TEST_F(StoreTest, NestedBatchReadsItsOwnWritesAndUnbalancedEndIsHarmless) {
    store()->beginBatch();
    store()->beginBatch();
    store()->setIntegerForKey("a", 1);
    // The depth falls from 2 to 1 here, so the batch stays open; the read that follows must see
    // the uncommitted value, and "b" still joins the same batch.
    store()->endBatch();
    EXPECT_EQ(store()->getIntegerForKey("a"), 1);
    store()->setIntegerForKey("b", 2);
    store()->endBatch();
    // One end too many: it is reported as a single store-error, and the store must go on taking
    // writes, as "c" shows.
    store()->endBatch();
    EXPECT_EQ(traces("store-error").size(), 1u);
    store()->setIntegerForKey("c", 3);

    reopen();
    EXPECT_EQ(store()->getIntegerForKey("a"), 1);
    EXPECT_EQ(store()->getIntegerForKey("b"), 2);
    EXPECT_EQ(store()->getIntegerForKey("c"), 3);
}

TEST_F(StoreTest, ClosingInsideABatchCommitsIt) {
    store()->beginBatch();
    store()->setStringForKey("pending", "kept");
    // The close comes at depth 1 with no endBatch, and the pending write has to be kept. A killed
    // process gets no such close, so its open batch is lost.
    reopen();
    EXPECT_EQ(store()->getStringForKey("pending"), "kept");
    store()->setIntegerForKey("after", 1);  // no batch left open
    reopen();
    EXPECT_EQ(store()->getIntegerForKey("after"), 1);
}

// --- unusable files and folders ------------------------------------------------------------------------------

std::string realDatabaseBytes(const std::string& folder) {
    UserDefault::setDataFolder(folder);
    UserDefault* s = UserDefault::getInstance();
    s->beginBatch();
    for (int i = 0; i < 3000; ++i) s->setStringForKey("key_" + std::to_string(i), std::string(40, 'v'));
    s->endBatch();
    UserDefault::destroyInstance();
    return readFile(folder + "/settings.db");
}

struct BadFile {
    const char* name;
    // Builds the file content; `scratch` is an empty folder for rows that first need a real
    // database.
    std::function<std::string(const std::string& scratch)> bytes;
};

TEST_F(StoreTest, BadStoreFileIsMovedAsideAndAFreshStoreStarts) {
    std::string garbage(9000, '\0');
    // Repeatable noise: the cast keeps the low byte, so i = 1 gives 324027 and then 187. 9000
    // bytes are more than the 4096 the scrambled-page row takes.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::vector<BadFile> table = {
        {"garbage bytes", [&](const std::string&) { return garbage; }},
        {"a text file", [](const std::string&) { return std::string("<plist><dict><key>a</key></dict></plist>\n"); }},
        {"truncated database",
         [](const std::string& scratch) {
             const std::string db = realDatabaseBytes(scratch);
             // The start of the file with its valid header survives, so the damage shows only when
             // the missing pages are looked for.
             return db.substr(0, db.size() / 2);
         }},
        {"database with a scrambled page",
         [&](const std::string& scratch) {
             std::string db = realDatabaseBytes(scratch);
             // Overwrites bytes 8192 to 12287, the third page at SQLite's default page size, and
             // leaves the file length and header as they were.
             db.replace(std::size_t{4096} * 2, 4096, garbage.substr(0, 4096));
             return db;
         }},
        // One byte of a key changed: every page reads, but the key now sorts out of place, so looking it up
        // misses it and writing it would add a second row.
        {"database whose keys are out of order",
         [](const std::string& scratch) {
             std::string db = realDatabaseBytes(scratch);
             // "key_" is four characters long, so this turns the last "key_1500" in the file into
             // "key_!500". '!' sorts before the digits, while the entry stays between 1499 and
             // 1501.
             db[db.rfind("key_1500") + 4] = '!';
             return db;
         }},
    };
    for (const BadFile& bad : table) {
        SCOPED_TRACE(bad.name);
        const std::string scratch = makeTempFolder();
        const std::string bytes = bad.bytes(scratch);
        fs::remove_all(scratch);
        // Needed for the rows that build a real database, as those have moved the data folder to
        // the scratch one. It has to come before the first store() call.
        UserDefault::setDataFolder(m_folder);
        m_traces.clear();
        writeFile(dbPath(), bytes);
        // The companion has to move away with its database; left behind, it would sit beside the
        // fresh store as if it were its own log.
        writeFile(dbPath() + "-wal", "stale companion");

        store()->setBoolForKey("fresh", true);
        EXPECT_FALSE(store()->isInMemory());
        EXPECT_EQ(traces("store-recovered"), std::vector<std::string>{"store-recovered settings.db.corrupt-1"});
        EXPECT_EQ(readFile(dbPath() + ".corrupt-1"), bytes) << "the bad file is kept as it was";
        EXPECT_EQ(readFile(dbPath() + ".corrupt-1-wal"), "stale companion");
        // Just the key written above: nothing is carried over from the bad file.
        EXPECT_EQ(store()->entries().size(), 1u);

        reopen();
        EXPECT_TRUE(store()->getBoolForKey("fresh"));
        // m_traces was not cleared since the first open, so a count still at 1 means that this
        // open recovered nothing.
        EXPECT_EQ(traces("store-recovered").size(), 1u) << "the fresh store is fine";

        // A second bad file goes beside the first one, which stays.
        reopen();
        writeFile(dbPath(), "again not a database, and long enough to have a header .................");
        // This read opens the store. "fresh" is gone because its database was overwritten, and as
        // corrupt-1 is taken, the next free number is used.
        EXPECT_FALSE(store()->hasKey("fresh"));
        EXPECT_EQ(traces("store-recovered").back(), "store-recovered settings.db.corrupt-2");
        EXPECT_EQ(readFile(dbPath() + ".corrupt-1"), bytes);
        reopen();
        // Empties the folder, so that the next row starts again at corrupt-1.
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove_all(entry.path());
    }
}

TEST_F(StoreTest, UnusableFolderGivesAWorkingInMemoryStore) {
    const std::string file = m_folder + "/a-regular-file";
    writeFile(file, "x");
    // The first path lies below a regular file and cannot be created; the second exists but is not
    // a folder.
    for (const std::string& folder : {file + "/data", file}) {
        SCOPED_TRACE(folder);
        m_traces.clear();
        UserDefault::setDataFolder(folder);
        UserDefault* s = store();
        EXPECT_TRUE(s->isInMemory());
        EXPECT_EQ(traces("store-memory"), std::vector<std::string>{"store-memory " + folder});
        s->setIntegerForKey("Which_Level", 4);
        s->setStringForKey("name", "x");
        EXPECT_EQ(s->getIntegerForKey("Which_Level"), 4);
        EXPECT_EQ(s->entries().size(), 2u);
        // Writes to the in-memory store are traced like those to a file, and the fallback is
        // announced once, not at each write.
        EXPECT_EQ(traces("store").size(), 2u);
        EXPECT_EQ(traces("store-memory").size(), 1u);
        UserDefault::destroyInstance();
    }
    EXPECT_EQ(readFile(file), "x");
}

// Runs `body` in a forked child that cannot write what it does not own (root drops to nobody) and returns what
// the child wrote back, or "skip: ..." when no such child can be made.
std::string runWithoutWriteAccess(const std::function<std::string()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "skip: no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "skip: no fork";
    if (child == 0) {
        ::close(out[0]);
        std::string result;
        // Root passes over permission bits, so the test would prove nothing without this. The user
        // id goes last, because after giving it up the process may no longer change its groups. A
        // run that does not start as root skips the calls.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            result = "skip: cannot leave root";
        else
            result = body();
        const ssize_t n = ::write(out[1], result.data(), result.size());
        ::_exit(n == static_cast<ssize_t>(result.size()) ? 0 : 3);
    }
    ::close(out[1]);
    std::string result;
    char buffer[512];
    // Reads to end of file before waiting, so a child with a long answer is not stuck on a full
    // pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A crash or a short write is added to the text, so the caller's comparison fails and shows
    // the status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (child status " + std::to_string(status) + ")";
    return result;
}

// Each file's name with its size and a hash of its bytes.
std::map<std::string, std::string> folderContents(const std::string& folder) {
    // Sorted by name, so two snapshots compare equal whatever order the folder is listed in.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string bytes = readFile(entry.path().string());
        files[entry.path().filename().string()] =
            std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

struct ReadOnlyCase {
    const char* name;
    fs::perms folder;
    fs::perms file;
    bool crashImage;  // the last writes are only in the -wal of a killed run
};

TEST_F(StoreTest, StoreThatCannotBeWrittenIsReadIntoMemoryAndLeftUntouched) {
    using P = fs::perms;
    const P r = P::owner_read | P::group_read | P::others_read;
    const P w = P::owner_write | P::group_write | P::others_write;
    const P x = P::owner_exec | P::group_exec | P::others_exec;
    const std::vector<ReadOnlyCase> table = {
        {"file mode 0444", r | w | x, r, false},
        {"folder without write permission", r | x, r | w, false},
        {"a killed run's -wal in a folder without write permission", r | x, r | w, true},
    };
    for (const ReadOnlyCase& c : table) {
        SCOPED_TRACE(c.name);
        UserDefault::setDataFolder(m_folder);
        store()->setBoolForKey("isMusicOn", false);
        store()->setIntegerForKey("Makeup_Ad_3_3", 1);
        if (c.crashImage) {
            // The store checkpoints each commit; a run killed between a commit and its checkpoint (or of an
            // earlier build) leaves the write in the -wal alone, as this connection does.
            reopen();
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
            for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0",
                                    "INSERT INTO kv(key, type, value) VALUES('last', 3, 'only in the wal')"})
                ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
            for (const char* name : {"settings.db", "settings.db-wal"})
                fs::copy_file(m_folder + "/" + name, m_folder + "/copy-" + name);
            sqlite3_close(db);
            for (const char* name : {"settings.db", "settings.db-wal"})
                fs::rename(m_folder + "/copy-" + name, m_folder + "/" + name);
            ASSERT_GT(fs::file_size(dbPath() + "-wal"), 0u);
        }
        reopen();
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::permissions(entry.path(), c.file);
        fs::permissions(m_folder, c.folder);
        const auto before = folderContents(m_folder);
        m_traces.clear();

        const std::string seen = runWithoutWriteAccess([&] {
            UserDefault* s = store();
            s->setIntegerForKey("Which_Level", 4);
            std::string out = std::string("memory=") + (s->isInMemory() ? "1" : "0") +
                              " music=" + (s->getBoolForKey("isMusicOn", true) ? "on" : "off") +
                              " ad=" + std::to_string(s->getIntegerForKey("Makeup_Ad_3_3")) +
                              " last=" + s->getStringForKey("last", "-") +
                              " level=" + std::to_string(s->getIntegerForKey("Which_Level"));
            UserDefault::destroyInstance();
            for (const char* kind : {"store-memory", "store-recovered", "store-error"})
                for (const std::string& line : traces(kind)) out += " | " + line;
            return out;
        });
        fs::permissions(m_folder, P::owner_all);
        if (seen.rfind("skip:", 0) == 0) GTEST_SKIP() << seen;
        EXPECT_EQ(seen, "memory=1 music=off ad=1 last=" + std::string(c.crashImage ? "only in the wal" : "-") +
                            " level=4 | store-memory " + m_folder);
        EXPECT_EQ(folderContents(m_folder), before) << "nothing is moved, changed or added beside the store";
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::permissions(entry.path(), P::owner_all);
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove_all(entry.path());
    }
}

TEST_F(StoreTest, BatchWritesAreTracedOnceCommitted) {
    store()->beginBatch();
    store()->setIntegerForKey("a", 1);
    store()->setBoolForKey("b", true);
    EXPECT_TRUE(traces("store").empty()) << "nothing is stored before the commit";
    store()->endBatch();
    // Both lines appear after the commit, in the order of the writes. The extra parentheses keep
    // the commas of the list from splitting the macro's arguments.
    EXPECT_EQ(traces("store"), (std::vector<std::string>{"store int a 1", "store bool b true"}));
}

// A child process that opens the store of the current data folder, makes `writes` and holds the store open until
// killed: the pid once the writes are reported done, or -1.
pid_t startHolder(const std::function<void(UserDefault*)>& writes) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        engine::setTraceSink(nullptr);
        writes(UserDefault::getInstance());
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return started ? child : -1;
}

TEST_F(StoreTest, StoreHeldByAnotherProcessGivesAnInMemoryStore) {
    UserDefault::destroyInstance();
    const pid_t child = startHolder([](UserDefault* s) { s->setIntegerForKey("owner", 1); });
    ASSERT_GT(child, 0);

    EXPECT_TRUE(store()->isInMemory());
    EXPECT_EQ(traces("store-memory").size(), 1u);
    EXPECT_TRUE(traces("store-recovered").empty()) << "a busy store is not moved aside";
    store()->setIntegerForKey("mine", 2);
    EXPECT_EQ(store()->getIntegerForKey("mine"), 2);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    reopen();
    EXPECT_FALSE(store()->isInMemory());
    EXPECT_EQ(store()->getIntegerForKey("owner"), 1);
}

// A store file made elsewhere: the settings a parent restores or copies in.
std::string makeReplacement(const std::string& folder) {
    UserDefault::setDataFolder(folder);
    UserDefault::getInstance()->setBoolForKey("isMusicOn", false);
    UserDefault::getInstance()->setIntegerForKey("Level_Open_3", 1);
    UserDefault::destroyInstance();
    return folder + "/settings.db";
}

std::string describe(const std::vector<StoreEntry>& entries) {
    std::string out;
    for (const StoreEntry& e : entries) out += e.key + "=" + e.text + " ";
    return out;
}

TEST_F(StoreTest, StoreFileReplacedUnderAKilledRunKeepsItsSettings) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "copied over the file in place" : "renamed over the file");
        const std::string scratch = makeTempFolder();
        const std::string replacement = makeReplacement(scratch);
        UserDefault::setDataFolder(m_folder);
        m_traces.clear();

        // The running game: its writes reported, then it waits for the kill.
        const pid_t child = startHolder([](UserDefault* s) {
            s->setBoolForKey("isMusicOn", true);
            for (int i = 1; i <= 40; ++i) s->setBoolForKey("Makeup_Ad_1_" + std::to_string(i), true);
        });
        ASSERT_GT(child, 0);
        if (inPlace)
            fs::copy_file(replacement, dbPath(), fs::copy_options::overwrite_existing);
        else
            fs::rename(replacement, dbPath());
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        EXPECT_FALSE(store()->isInMemory());
        EXPECT_EQ(describe(store()->entries()), "Level_Open_3=1 isMusicOn=false ")
            << "the replaced file's settings, nothing of the killed run laid over them";
        EXPECT_TRUE(traces("store-recovered").empty());
        reopen();
        fs::remove_all(scratch);
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove_all(entry.path());
    }
}

TEST_F(StoreTest, CompanionFilesThatAreNotRegularFilesAreNotFollowed) {
    struct Case {
        const char* suffix;
        bool targetExists;
    };
    for (const Case& c : {Case{"-wal", true}, Case{"-wal", false}, Case{"-journal", true}, Case{"-journal", false}}) {
        SCOPED_TRACE(std::string(c.suffix) + (c.targetExists ? " linked to a file" : " linked to nothing"));
        const std::string outside = makeTempFolder();
        const std::string target = outside + "/target";
        if (c.targetExists) writeFile(target, "not the store's");
        UserDefault::setDataFolder(m_folder);
        store()->setBoolForKey("isMusicOn", false);
        store()->setIntegerForKey("Level_Open_3", 1);
        reopen();
        fs::create_symlink(target, dbPath() + c.suffix);
        m_traces.clear();

        EXPECT_EQ(describe(store()->entries()), "Level_Open_3=1 isMusicOn=false ");
        EXPECT_FALSE(store()->isInMemory());
        EXPECT_TRUE(traces("store-recovered").empty()) << "a valid store is not moved aside";
        store()->setIntegerForKey("Level_Open_4", 1);
        reopen();
        EXPECT_EQ(store()->getIntegerForKey("Level_Open_4"), 1);
        EXPECT_EQ(fs::exists(target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(readFile(target), "not the store's") << "nothing written through the link";
        }
        reopen();
        fs::remove_all(outside);
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove_all(entry.path());
    }
}

}  // namespace
}  // namespace storetest
