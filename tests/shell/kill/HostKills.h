#pragma once

// Runs of the built desktop host that are killed from outside (SIGKILL, as a swipe from the task list does),
// for the interrupted-launch tests and the kill benchmark.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hostkills {

struct Launch {
    std::string script;        // empty: the launch alone
    std::string trace;         // empty: no trace file
    long stopAfterWrites = 0;  // > 0: killed right after that many store writes
    long markWrite = 0;        // > 0: one byte goes to `markPipe` right after that store write
    const int* markPipe = nullptr;
    bool holdAtMark = false;  // after the mark the run stops where it is until it is killed
};

/// Starts the headless host on `dataDir`; its output goes to the null device.
pid_t launch(const std::string& dataDir, const Launch& run = {});
/// Waits for the process; its wait status.
int waitFor(pid_t pid);
bool killedBySigkill(int status);
/// Starts `run` so that it stops right after its `write`-th store write (counted from 1) and waits there: a
/// kill from outside then lands at that write, inside its batch if it has one, whatever the machine's speed.
/// Its pid once it stands there; -1 when the run ended before that write.
pid_t launchHeldAt(const std::string& dataDir, long write, Launch run = {});
/// Kills the process (SIGKILL) and waits for it; its wait status.
int killAndWait(pid_t pid);
/// Busy-waits: kills timed in microseconds cannot wait on a sleep.
void spinFor(std::chrono::microseconds span);

/// One `store <type> <key> <value>` line of a trace: a write the store reported committed.
struct Write {
    std::string type;
    std::string key;
    std::string value;
};
/// The store lines of a trace, in order.
std::vector<Write> writesOf(const std::string& traceFile);
/// Their keys.
std::vector<std::string> keysOf(const std::vector<Write>& writes);
std::size_t indexOf(const std::vector<std::string>& keys, const std::string& key);

/// Every key of the store in `dataDir` with its value as text, opened as the game opens it. `sound` is false
/// when the store had to be recovered or fell back to memory.
struct Opened {
    std::map<std::string, std::string> keys;
    bool sound = true;
    std::string problem;
};
Opened openStore(const std::string& dataDir);

/// Where the random moments of a scenario are counted from: the launch, the store write just before the
/// writes of interest, or the first of them.
enum class Mark { Launch, BeforeWindow, AtWindow };

/// A stretch of play killed at random moments. Every round starts from a copy of `start` (empty: no store)
/// and runs `script`; the kill comes a random 0 to `spread` microseconds after the mark. From a write mark the
/// spread adapts so that kills fall before, inside and after the writes of interest: those from the first
/// write of `windowFirst` ("KEY VALUE") to the end of the run.
struct Scenario {
    std::string name;
    std::string script;       // script file
    std::string start;        // data folder every round starts from; empty: a first launch
    std::string relaunch;     // script of the relaunch after each kill
    std::string windowFirst;  // empty: the whole run is of interest
    Mark mark = Mark::Launch;
};

/// What the kills of one scenario showed.
struct Tally {
    int kills = 0;     // rounds whose run died by the kill
    int survived = 0;  // kills after which everything reported stored was there, before and after relaunch
    std::size_t keysChecked = 0;
    std::size_t lostKeys = 0;               // reported stored, then missing or changed
    int before = 0, inside = 0, after = 0;  // where the kills fell against the writes of interest
    int unlockedChecked = 0;  // kills after which unlocked items ("true" lock keys) were checked after relaunch
    std::vector<std::string> failures;  // the first few, for the report
    double microsecondsPerRound = 0;
};

/// Runs `rounds` kills of `scenario` (seeded), each followed by a relaunch.
Tally runKills(const Scenario& scenario, int rounds, std::uint32_t seed, const std::string& scratch);
/// The same checks with kills that land by construction: each round stops the run right after one of its
/// store writes and kills it there. The stops are `rounds` writes spread evenly from the last write before
/// the writes of interest (the first write, for a scenario whose whole run is of interest) to the run's last.
Tally runHeldKills(const Scenario& scenario, int rounds, const std::string& scratch);

/// Scenarios of the game: the first launch, the main screen's sound switch flipped again and again, and the
/// bride dress-up's rewarded unlock of the dresses. `scratch` holds their scripts and start folders.
std::vector<Scenario> gameScenarios(const std::string& scratch);

}  // namespace hostkills
