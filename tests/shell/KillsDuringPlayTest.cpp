#include <gtest/gtest.h>

#include <iostream>

#include "shell/kill/HostKills.h"
#include "support/SceneFixture.h"

// The host is killed from outside during its first launch, the main screen's sound switch flipped again and
// again, and the rewarded unlock of the bride's dresses, each time stopped right after one of the writes of
// interest (spread from the write before them to the run's last), so that every kill lands there whatever the
// machine's speed. After every kill the store holds everything the run reported stored (and at most the writes
// that came next), and a relaunch keeps all of it: no item a reward unlocked is locked again. The kill
// benchmark (bench_kills) kills the same stretches at random moments.
TEST(KillsDuringPlayTest, WhatWasReportedStoredSurvivesTheKillAndTheRelaunch) {
    constexpr int kStops = 10;
    testing_support::TempDir scratch;
    for (const hostkills::Scenario& scenario : hostkills::gameScenarios(scratch.path())) {
        SCOPED_TRACE(scenario.name);
        const hostkills::Tally t = hostkills::runHeldKills(scenario, kStops, scratch.path());
        for (const std::string& failure : t.failures) ADD_FAILURE() << failure;
        std::cout << scenario.name << ": " << t.kills << " kills, " << t.survived << " survived, " << t.keysChecked
                  << " keys checked, " << t.lostKeys << " lost; fell before/inside/after: " << t.before << "/"
                  << t.inside << "/" << t.after << ", unlocked checked " << t.unlockedChecked << std::endl;
        EXPECT_EQ(t.kills, kStops);
        EXPECT_EQ(t.survived, t.kills);
        EXPECT_EQ(t.lostKeys, 0u);
        EXPECT_GT(t.inside, 0) << "no kill fell inside the writes of interest";
        if (scenario.name == "rewarded-unlock") {
            EXPECT_GT(t.unlockedChecked, 0) << "no kill came after a reward write";
        }
    }
}
