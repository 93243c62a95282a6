#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/store/UserDefault.h"
#include "shell/kill/HostKills.h"
#include "support/SceneFixture.h"

using hostkills::indexOf;
using hostkills::killedBySigkill;
using hostkills::Launch;
using hostkills::launch;
using hostkills::waitFor;
using testing_support::TempDir;

namespace {

const char* const kItemPatterns[] = {"Makeup_Ad_%d_%d", "Dressup_Ad_%d_%d", "Boy_Dressup_Ad_%d_%d"};
constexpr std::size_t kItemKeys = std::size_t{21} * 21 * 3;
struct AdList {
    const char* count;
    const char* entry;
};
// clang-format off
const AdList kAdLists[] = {
    {"BannerAdUserDefalt", "bannerAd_0"}, {"FullAdUserDefalt", "FullAd_0"}, {"RewardAdUserDefalt", "RewardAd_0"}};

std::string itemKey(const char* pattern, int category, int item) {
    char buf[48];
    std::snprintf(buf, sizeof buf, pattern, category, item);
    return buf;
}

/// What the store holds right after a kill.
struct Held {
    std::size_t keys = 0;
    std::size_t itemKeys = 0;
    bool marker = false;    // "isGameLaunchFirstTime"
    bool halfList = false;  // an ad list's count without its entry
};
// clang-format on

Held inspect(const std::string& dataDir) {
    engine::UserDefault::setDataFolder(dataDir);
    auto* store = engine::UserDefault::getInstance();
    Held held;
    std::set<std::string> keys;
    for (const auto& e : store->entries()) keys.insert(e.key);
    held.keys = keys.size();
    for (int category = 1; category <= 21; ++category)
        for (int item = 1; item <= 21; ++item)
            for (const char* pattern : kItemPatterns) held.itemKeys += keys.count(itemKey(pattern, category, item));
    held.marker = keys.count("isGameLaunchFirstTime") != 0;
    for (const AdList& list : kAdLists)
        if (keys.count(list.count) != 0 && keys.count(list.entry) == 0) held.halfList = true;
    engine::UserDefault::destroyInstance();
    return held;
}

/// The first-launch block is one transaction and a list's count comes with its entry.
void expectWholeBlocks(const Held& held, const std::string& what) {
    EXPECT_TRUE(held.itemKeys == 0 || held.itemKeys == kItemKeys) << what << ": " << held.itemKeys;
    EXPECT_EQ(held.marker, held.itemKeys != 0) << what;
    EXPECT_FALSE(held.halfList) << what;
}

/// After a complete launch every default is there (and the ad lists, when the run got as far as the splash
/// screen's request).
void expectComplete(const std::string& dataDir, bool withAdLists, const std::string& what) {
    engine::UserDefault::setDataFolder(dataDir);
    auto* store = engine::UserDefault::getInstance();
    EXPECT_TRUE(store->getBoolForKey("isGameLaunchFirstTime")) << what;
    EXPECT_TRUE(store->getBoolForKey("isMusicOn")) << what;
    std::size_t items = 0;
    for (int category = 1; category <= 21; ++category)
        for (int item = 1; item <= 21; ++item)
            for (const char* pattern : kItemPatterns) items += store->hasKey(itemKey(pattern, category, item));
    EXPECT_EQ(items, kItemKeys) << what;
    EXPECT_TRUE(store->hasKey("Level_Open_18")) << what;
    if (withAdLists) {
        for (const AdList& list : kAdLists) {
            EXPECT_EQ(store->getIntegerForKey(list.count), 1) << what << " " << list.count;
            EXPECT_EQ(store->getStringForKey(list.entry), "ADMOB") << what << " " << list.entry;
        }
    }
    engine::UserDefault::destroyInstance();
}

}  // namespace

// A child swiping the app away during its very first second must not leave items locked for good. Real kills
// from outside while the first-launch defaults are being written: the launch stops right after a chosen write
// of the defaults (the first, the second, one in the middle, the last) and waits there, its batch open, until
// the test kills it. The store then holds what came before the defaults and nothing of them, and the next
// launch completes them.
TEST(FirstLaunchKillTest, KillsDuringTheFirstLaunchDefaultsAreCompletedByTheNext) {
    // Which writes are the defaults, and the keys a launch holds just before them.
    TempDir reference;
    ASSERT_EQ(waitFor(launch(reference.path(), {"", reference.path() + "/trace.txt", 0})), 0);
    const std::vector<std::string> writes = hostkills::keysOf(hostkills::writesOf(reference.path() + "/trace.txt"));
    const std::size_t blockStart = indexOf(writes, "isGameLaunchFirstTime");
    const std::size_t blockEnd = indexOf(writes, "Level_Open_18");
    ASSERT_LT(blockStart + 2, blockEnd);
    ASSERT_LT(blockEnd, writes.size());
    const std::size_t keysBefore =
        std::set<std::string>(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(blockStart)).size();

    // Writes are counted from 1: the defaults are writes blockStart + 1 to blockEnd + 1.
    for (const std::size_t n : {blockStart + 1, blockStart + 2, (blockStart + blockEnd) / 2 + 1, blockEnd + 1}) {
        const std::string what = "killed from outside after write " + std::to_string(n) + " (" + writes[n - 1] + ")";
        TempDir dir;
        const pid_t pid = hostkills::launchHeldAt(dir.path(), static_cast<long>(n));
        ASSERT_GT(pid, 0) << what << ": the launch ended before that write";
        ASSERT_TRUE(killedBySigkill(hostkills::killAndWait(pid))) << what;

        const Held held = inspect(dir.path());
        expectWholeBlocks(held, what);
        EXPECT_EQ(held.itemKeys, 0u) << what << ": the kill fell inside the defaults, none may be stored";
        EXPECT_FALSE(held.marker) << what;
        EXPECT_EQ(held.keys, keysBefore) << what;

        ASSERT_EQ(waitFor(launch(dir.path())), 0) << what;
        expectComplete(dir.path(), false, what);
    }
}

// The process kills itself right after a chosen store write, at every stage of a first launch up to the
// splash screen's ad lists.
TEST(FirstLaunchKillTest, AKillAfterAnyStoreWriteIsCompletedByTheNext) {
    TempDir scripts;
    const std::string script = scripts.path() + "/splash.script";
    // The splash screen creates the ad manager, which writes the ad lists, 1.25 s in.
    std::ofstream(script) << "wait 1.5\n";

    TempDir reference;
    ASSERT_EQ(waitFor(launch(reference.path(), {script, reference.path() + "/trace.txt", 0})), 0);
    const std::vector<std::string> writes = hostkills::keysOf(hostkills::writesOf(reference.path() + "/trace.txt"));
    const std::size_t blockStart = indexOf(writes, "isGameLaunchFirstTime");
    const std::size_t blockEnd = indexOf(writes, "Level_Open_18");
    const std::size_t lastList = indexOf(writes, "RewardAd_0");
    ASSERT_LT(blockStart, blockEnd);
    ASSERT_LT(blockEnd, lastList);
    ASSERT_LT(lastList, writes.size());
    const std::size_t allKeys = inspect(reference.path()).keys;

    // Writes are counted from 1: the one before the defaults, the first two, a middle one and the last of the
    // defaults, then every write after them up to the last ad list's entry.
    std::vector<std::size_t> stops = {1, blockStart + 1, blockStart + 2, (blockStart + blockEnd) / 2, blockEnd + 1};
    for (std::size_t n = blockEnd + 2; n <= lastList + 1; ++n) stops.push_back(n);

    for (std::size_t n : stops) {
        const std::string what = "killed after write " + std::to_string(n) + " (" + writes[n - 1] + ")";
        TempDir dir;
        const Launch run{script, "", static_cast<long>(n)};
        ASSERT_TRUE(killedBySigkill(waitFor(launch(dir.path(), run)))) << what;
        const Held held = inspect(dir.path());
        EXPECT_GT(held.keys, 0u) << what;
        EXPECT_LT(held.keys, allKeys) << what;
        expectWholeBlocks(held, what);

        ASSERT_EQ(waitFor(launch(dir.path(), {script, "", 0})), 0) << what;
        expectComplete(dir.path(), true, what);
    }
}
