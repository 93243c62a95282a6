#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/kill/HostKills.h"
#include "support/SceneFixture.h"

namespace fs = std::filesystem;

// The rewarded unlock of the bride's dresses, killed right after its first, eighth and last store write: the
// store then holds the sixteen dress keys all freed or all as they were, never a category half freed.
TEST(RewardUnlockKillTest, AKillInsideTheUnlockFreesTheWholeCategoryOrNothing) {
    testing_support::TempDir scratch;
    hostkills::Scenario reward;
    for (const hostkills::Scenario& s : hostkills::gameScenarios(scratch.path()))
        if (s.name == "rewarded-unlock") reward = s;
    ASSERT_FALSE(reward.script.empty());

    const std::string dir = scratch.path() + "/run";
    const std::string trace = scratch.path() + "/run.trace";
    auto startOver = [&] {
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::copy(reward.start, dir, fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
    };
    startOver();
    ASSERT_EQ(hostkills::waitFor(hostkills::launch(dir, {reward.script, trace, 0})), 0);
    const std::vector<hostkills::Write> writes = hostkills::writesOf(trace);
    std::size_t first = 0;
    while (first < writes.size() && writes[first].key + " " + writes[first].value != "Dressup_Ad_1_1 true") ++first;
    ASSERT_LT(first + 16, writes.size() + 1) << "the run never frees the dresses";

    for (const long inside : {1L, 8L, 16L}) {
        SCOPED_TRACE("killed after write " + std::to_string(inside) + " of the unlock");
        startOver();
        const int status =
            hostkills::waitFor(hostkills::launch(dir, {reward.script, "", static_cast<long>(first) + inside}));
        ASSERT_TRUE(hostkills::killedBySigkill(status));
        const hostkills::Opened held = hostkills::openStore(dir);
        ASSERT_TRUE(held.sound) << held.problem;
        int freed = 0;
        for (int n = 1; n <= 16; ++n) {
            const auto it = held.keys.find("Dressup_Ad_1_" + std::to_string(n));
            ASSERT_NE(it, held.keys.end()) << n;
            freed += it->second == "true" ? 1 : 0;
        }
        // Untouched, the defaults free key 1 and the even keys: 9 of 16.
        EXPECT_TRUE(freed == 9 || freed == 16) << freed << " of 16 dress keys free";
    }
}
