#include <gtest/gtest.h>

#include <iostream>

#include "shell/kill/HostKills.h"
#include "support/SceneFixture.h"

// The short run of the kill benchmark (bench_kills): the host is killed at random moments of its first launch,
// of the main screen's sound switch flipped again and again, and of the rewarded unlock of the bride's
// dresses. After every kill the store holds everything the run reported stored (and at most the writes that
// came next), and a relaunch keeps all of it: no item a reward unlocked is locked again.
TEST(KillAtRandomMomentsTest, WhatWasReportedStoredSurvivesTheKillAndTheRelaunch) {
    constexpr int kRounds = 14;
    testing_support::TempDir scratch;
    std::uint32_t seed = 17;
    for (const hostkills::Scenario& scenario : hostkills::gameScenarios(scratch.path())) {
        SCOPED_TRACE(scenario.name);
        const hostkills::Tally t = hostkills::runKills(scenario, kRounds, seed++, scratch.path());
        for (const std::string& failure : t.failures) ADD_FAILURE() << failure;
        std::cout << scenario.name << ": " << t.kills << " kills, " << t.survived << " survived, " << t.keysChecked
                  << " keys checked, " << t.lostKeys << " lost; fell before/inside/after: " << t.before << "/"
                  << t.inside << "/" << t.after << std::endl;
        EXPECT_EQ(t.lostKeys, 0u);
        EXPECT_EQ(t.survived, t.kills);
        EXPECT_GE(t.kills, kRounds / 2) << "most runs die by the kill, not at their end";
        EXPECT_GT(t.keysChecked, 0u);
        if (scenario.name == "rewarded-unlock") {
            EXPECT_GT(t.unlockedChecked, 0) << "no kill came after a reward write";
        }
    }
}
