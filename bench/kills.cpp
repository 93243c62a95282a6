// The host killed (SIGKILL) at 1000 random moments of each of three stretches of play: its first launch, the
// main screen's sound switch flipped again and again, and the rewarded unlock of the bride's dresses. Each
// kill is followed by a check of the store against what the run reported stored, a relaunch and a check that
// the relaunch kept it all. Reports kills, kills survived with nothing lost, keys checked and where the kills
// fell against the writes of interest; the rounds are the benchmark's argument.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/kill/HostKills.h"

namespace {

void BM_Kills(benchmark::State& state, int which) {
    std::string scratch = (std::filesystem::temp_directory_path() / "ws-kills-XXXXXX").string();
    if (::mkdtemp(scratch.data()) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const hostkills::Scenario scenario = hostkills::gameScenarios(scratch).at(static_cast<std::size_t>(which));
    hostkills::Tally t;
    for (auto _ : state) t = hostkills::runKills(scenario, static_cast<int>(state.range(0)), 2026u + which, scratch);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    for (const std::string& failure : t.failures)
        std::fprintf(stderr, "%s: %s\n", scenario.name.c_str(), failure.c_str());
    state.counters["kills"] = t.kills;
    state.counters["survived"] = t.survived;
    state.counters["lost_keys"] = static_cast<double>(t.lostKeys);
    state.counters["keys_checked"] = static_cast<double>(t.keysChecked);
    state.counters["before"] = t.before;
    state.counters["inside"] = t.inside;
    state.counters["after"] = t.after;
    state.counters["unlocked_checked"] = t.unlockedChecked;
    state.counters["ms_per_round"] = t.microsecondsPerRound / 1000.0;
    if (!t.failures.empty()) state.SkipWithError("keys lost or runs failed (listed above)");
}

}  // namespace

BENCHMARK_CAPTURE(BM_Kills, first_launch, 0)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Kills, sound_switch, 1)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Kills, rewarded_unlock, 2)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
