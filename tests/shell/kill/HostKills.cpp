#include "shell/kill/HostKills.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "engine/host/Log.h"
#include "engine/store/UserDefault.h"

namespace fs = std::filesystem;

namespace hostkills {

pid_t launch(const std::string& dataDir, const Launch& run) {
    const std::string exe = WS_HOST_EXE;
    std::vector<std::string> args = {exe, "--headless", "--data", dataDir};
    // A headless run needs a script: standard input (here the null device) when the launch names none.
    args.insert(args.end(), {"--script", run.script.empty() ? std::string("-") : run.script});
    if (!run.trace.empty()) args.insert(args.end(), {"--trace", run.trace});
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string stopAfter = std::to_string(run.stopAfterWrites);
    const std::string markWrite = std::to_string(run.markWrite);
    const std::string markFd = run.markPipe != nullptr ? std::to_string(run.markPipe[1]) : "";
    std::string asanOptions = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    // The preloaded library comes before the sanitizer runtime in the load order.
    asanOptions += (asanOptions.empty() ? "" : ":") + std::string("verify_asan_link_order=0");

    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        if (run.stopAfterWrites > 0 || run.markWrite > 0) {
            setenv("LD_PRELOAD", WS_STORE_WRITE_HOOKS_LIB, 1);
            setenv("WS_TEST_STOP_AFTER_WRITES", stopAfter.c_str(), 1);
            setenv("WS_TEST_MARK_WRITE", markWrite.c_str(), 1);
            setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
        }
        if (run.markPipe != nullptr) {
            ::close(run.markPipe[0]);
            setenv("WS_TEST_MARK_FD", markFd.c_str(), 1);
        }
        if (run.holdAtMark) setenv("WS_TEST_HOLD_AT_MARK", "1", 1);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

bool killedBySigkill(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

pid_t launchHeldAt(const std::string& dataDir, long write, Launch run) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    run.markWrite = write;
    run.markPipe = fds;
    run.holdAtMark = true;
    const pid_t pid = launch(dataDir, run);
    ::close(fds[1]);
    char byte = 0;
    const bool marked = ::read(fds[0], &byte, 1) == 1;
    ::close(fds[0]);
    if (marked) return pid;
    waitFor(pid);
    return -1;
}

int killAndWait(pid_t pid) {
    ::kill(pid, SIGKILL);
    return waitFor(pid);
}

void spinFor(std::chrono::microseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
    }
}

std::vector<Write> writesOf(const std::string& traceFile) {
    std::vector<Write> writes;
    std::ifstream in(traceFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string time, kind;
        Write w;
        if (!(fields >> time >> kind >> w.type >> w.key) || kind != "store") continue;
        std::getline(fields, w.value);
        if (!w.value.empty() && w.value.front() == ' ') w.value.erase(0, 1);
        writes.push_back(std::move(w));
    }
    return writes;
}

std::vector<std::string> keysOf(const std::vector<Write>& writes) {
    std::vector<std::string> keys;
    keys.reserve(writes.size());
    for (const Write& w : writes) keys.push_back(w.key);
    return keys;
}

std::size_t indexOf(const std::vector<std::string>& keys, const std::string& key) {
    return static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
}

Opened openStore(const std::string& dataDir) {
    Opened opened;
    std::vector<std::string> traces;
    engine::setTraceSink([&traces](const std::string& line) { traces.push_back(line); });
    engine::UserDefault::setDataFolder(dataDir);
    engine::UserDefault* store = engine::UserDefault::getInstance();
    for (const engine::StoreEntry& e : store->entries()) opened.keys[e.key] = e.text;
    if (store->isInMemory()) opened.problem = "the store fell back to memory";
    engine::UserDefault::destroyInstance();
    engine::UserDefault::setDataFolder({});
    engine::setTraceSink(nullptr);
    for (const std::string& line : traces)
        if (line.find(" store-recovered") != std::string::npos || line.find(" store-error") != std::string::npos)
            opened.problem = line;
    opened.sound = opened.problem.empty();
    return opened;
}

namespace {

using Keys = std::map<std::string, std::string>;

void copyFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    if (from.empty())
        fs::create_directories(to, ec);
    else
        fs::copy(from, to, fs::copy_options::recursive, ec);
}

bool matches(const Write& w, const std::string& keyAndValue) {
    return keyAndValue == w.key + " " + w.value;
}

// Where in the full run's writes `reference` the store `held` stands: the first j >= `from` with
// held == start + writes[0..j), or -1. Keys outside the run and its start must not be there either.
long standing(const Keys& start, const std::vector<Write>& reference, std::size_t from, const Keys& held) {
    Keys state = start;
    for (std::size_t i = 0; i < from && i < reference.size(); ++i) state[reference[i].key] = reference[i].value;
    std::set<std::string> keys;
    for (const auto& kv : state) keys.insert(kv.first);
    for (const Write& w : reference) keys.insert(w.key);
    for (const auto& kv : held) keys.insert(kv.first);
    auto same = [&](const std::string& key) {
        const auto h = held.find(key);
        const auto s = state.find(key);
        return (h == held.end()) == (s == state.end()) && (h == held.end() || h->second == s->second);
    };
    long diff = 0;
    for (const std::string& key : keys) diff += same(key) ? 0 : 1;
    for (std::size_t j = from;; ++j) {
        if (diff == 0) return static_cast<long>(j);
        if (j >= reference.size()) return -1;
        const std::string& key = reference[j].key;
        diff -= same(key) ? 0 : 1;
        state[key] = reference[j].value;
        diff += same(key) ? 0 : 1;
    }
}

// The first key reported stored whose value the store does not hold, for the report.
std::string firstLost(const std::vector<Write>& traced, const Keys& held, std::size_t& lost) {
    Keys last;
    for (const Write& w : traced) last[w.key] = w.value;
    std::string first;
    for (const auto& [key, value] : last) {
        const auto it = held.find(key);
        if (it != held.end() && it->second == value) continue;
        ++lost;
        if (first.empty())
            first = key + " (" + value + " reported, " + (it == held.end() ? "missing" : it->second) + ")";
    }
    return first;
}

// What the rounds of one scenario share: the whole run once, where its writes of interest begin, and the
// checks after each killed run.
class Rounds {
public:
    Rounds(const Scenario& scenario, const std::string& scratch)
        : m_scenario(scenario),
          m_dir(scratch + "/" + scenario.name),
          m_trace(scratch + "/" + scenario.name + ".trace"),
          m_start(scenario.start.empty() ? Keys{} : openStore(scenario.start).keys) {}
    Rounds(const Rounds&) = delete;
    Rounds& operator=(const Rounds&) = delete;

    ~Rounds() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        fs::remove(m_trace, ec);
        fs::remove(m_trace + ".relaunch", ec);
    }

    /// The whole run once, without a kill; false (a failure noted) when it cannot serve as the reference.
    bool prepare() {
        fresh();
        if (waitFor(launch(m_dir, {m_scenario.script, m_trace, 0})) != 0) return fail("the run without a kill failed");
        m_reference = writesOf(m_trace);
        if (m_scenario.windowFirst.empty()) return true;
        while (m_window < m_reference.size() && !matches(m_reference[m_window], m_scenario.windowFirst)) ++m_window;
        return m_window < m_reference.size() || fail("the run never writes " + m_scenario.windowFirst);
    }

    /// A fresh copy of the start folder, without the last run's trace (a run killed before it opens its trace
    /// must not leave the last one's behind).
    void fresh() const {
        copyFolder(m_scenario.start, m_dir);
        std::error_code ec;
        fs::remove(m_trace, ec);
    }

    /// Where the kill of a run that ended with `status` fell against the writes of interest (-1: before,
    /// 0: inside, 1: after; kFailed when the round failed) after checking the store it left and its relaunch.
    static constexpr int kFailed = 2;
    int judge(const std::string& what, int status) {
        const bool killed = killedBySigkill(status);
        if (killed) {
            ++m_tally.kills;
        } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            fail(what + ": the run failed by itself (status " + std::to_string(status) + ")");
            return kFailed;
        }

        // What the run reported stored is what it would have written anyway, in the same order.
        const std::vector<Write> traced = writesOf(m_trace);
        bool ok = traced.size() <= m_reference.size();
        for (std::size_t i = 0; ok && i < traced.size(); ++i)
            ok = traced[i].key == m_reference[i].key && traced[i].value == m_reference[i].value;
        if (!ok) {
            fail(what + ": the run wrote other keys than the run without a kill");
            return kFailed;
        }
        const Opened held = openStore(m_dir);
        if (!held.sound) {
            fail(what + ": " + held.problem);
            return kFailed;
        }
        std::set<std::string> reported;
        for (const Write& w : traced) reported.insert(w.key);
        m_tally.keysChecked += reported.size();
        const long stands = standing(m_start, m_reference, traced.size(), held.keys);
        if (stands < 0) {
            std::size_t lost = 0;
            const std::string first = firstLost(traced, held.keys, lost);
            m_tally.lostKeys += lost;
            fail(what + ": the store is not what the reported writes and the ones after them give" +
                 (first.empty() ? std::string() : ": " + first));
            return kFailed;
        }
        const auto at = static_cast<std::size_t>(stands);
        const int fell = at <= m_window ? -1 : at < m_reference.size() ? 0 : 1;
        (fell < 0 ? m_tally.before : fell == 0 ? m_tally.inside : m_tally.after) += 1;
        if (killed && relaunchKeeps(what, held, traced)) ++m_tally.survived;
        return fell;
    }

    [[nodiscard]] const Scenario& scenario() const { return m_scenario; }
    [[nodiscard]] const std::string& dir() const { return m_dir; }
    [[nodiscard]] const std::string& trace() const { return m_trace; }
    [[nodiscard]] std::size_t writes() const { return m_reference.size(); }
    [[nodiscard]] std::size_t window() const { return m_window; }
    Tally& tally() { return m_tally; }

    bool fail(const std::string& what) {
        if (m_tally.failures.size() < 8) m_tally.failures.push_back(what);
        return false;
    }

private:
    // The relaunch opens the store and keeps every value it held, but for what it writes itself as every
    // launch does; an item unlocked stays unlocked whatever it writes.
    bool relaunchKeeps(const std::string& what, const Opened& held, const std::vector<Write>& traced) {
        const std::string relaunchTrace = m_trace + ".relaunch";
        if (waitFor(launch(m_dir, {m_scenario.relaunch, relaunchTrace})) != 0)
            return fail(what + ": the relaunch failed");
        const Opened again = openStore(m_dir);
        if (!again.sound) return fail(what + " relaunched: " + again.problem);
        Keys rewritten;
        for (const Write& w : writesOf(relaunchTrace)) rewritten[w.key] = w.value;
        std::size_t lost = 0;
        std::string first;
        for (const auto& [key, value] : held.keys) {
            const auto it = again.keys.find(key);
            if (it != again.keys.end() && it->second == value) continue;
            const auto re = rewritten.find(key);
            const bool unlocked = key.find("_Ad_") != std::string::npos && value == "true";
            if (it != again.keys.end() && re != rewritten.end() && re->second == it->second && !unlocked) continue;
            ++lost;
            if (first.empty())
                first = key + " (" + value + " before, " + (it == again.keys.end() ? "missing" : it->second) + ")";
        }
        if (m_scenario.relaunch == m_scenario.script)
            for (const Write& w : m_reference)
                if (again.keys.count(w.key) == 0 && ++lost == 1) first = w.key + " (never completed)";
        m_tally.keysChecked += held.keys.size();
        if (lost > 0) {
            m_tally.lostKeys += lost;
            return fail(what + ": the relaunch lost " + std::to_string(lost) + " keys, first " + first);
        }
        if (std::any_of(traced.begin(), traced.end(),
                        [](const Write& w) { return w.key.find("_Ad_") != std::string::npos && w.value == "true"; }))
            ++m_tally.unlockedChecked;
        return true;
    }

    const Scenario& m_scenario;
    const std::string m_dir;
    const std::string m_trace;
    const Keys m_start;
    std::vector<Write> m_reference;
    std::size_t m_window = 0;
    Tally m_tally;
};

}  // namespace

Tally runKills(const Scenario& scenario, int rounds, std::uint32_t seed, const std::string& scratch) {
    Rounds all(scenario, scratch);
    if (!all.prepare()) return all.tally();
    // The mark: right after that write (counted from 1); 0 for the launch itself.
    long mark = 0;
    if (scenario.mark == Mark::BeforeWindow) mark = static_cast<long>(all.window());
    if (scenario.mark == Mark::AtWindow) mark = static_cast<long>(all.window()) + 1;

    // One run killed `delayUs` after its mark (< 0: not killed); its wait status and how long it went on
    // after the mark.
    struct Run {
        bool marked = false;
        int status = 0;
        double afterMarkUs = 0;
    };
    auto markedRun = [&](double delayUs) {
        Run run;
        all.fresh();
        int fds[2];
        if (::pipe(fds) != 0) return run;
        const pid_t pid = launch(all.dir(), {scenario.script, all.trace(), 0, mark, mark > 0 ? fds : nullptr});
        ::close(fds[1]);
        char byte = 0;
        run.marked = mark == 0 || ::read(fds[0], &byte, 1) == 1;
        ::close(fds[0]);
        const auto marked = std::chrono::steady_clock::now();
        if (delayUs >= 0 && run.marked) {
            spinFor(std::chrono::microseconds(static_cast<long>(delayUs)));
            ::kill(pid, SIGKILL);
        }
        run.status = waitFor(pid);
        run.afterMarkUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - marked).count();
        return run;
    };
    // The kills spread over the time a whole run goes on after its mark (the longest of three).
    double span = 0;
    for (int i = 0; i < 3; ++i) span = std::max(span, markedRun(-1).afterMarkUs);
    // From a write mark most of that time is the run's shutdown: start in its first half.
    double spread = mark > 0 ? span / 2 : span;

    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    const auto began = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        const std::string what = scenario.name + " round " + std::to_string(round);
        const Run run = markedRun(spread * share(rng));
        if (!run.marked) {
            all.fail(what + ": no mark from the run");
            continue;
        }
        const int fell = all.judge(what, run.status);
        // From a write mark the spread adapts so that kills fall before, inside and after the writes of
        // interest.
        if (mark == 0 || fell == Rounds::kFailed) continue;
        if (fell < 0) spread = std::min(spread * 1.15, span * 2);
        if (fell == 0) spread = std::min(spread * 1.05, span * 2);
        if (fell > 0) spread = std::max(spread * 0.75, 20.0);
    }
    const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count();
    all.tally().microsecondsPerRound = rounds > 0 ? elapsed / rounds : 0;
    return all.tally();
}

Tally runHeldKills(const Scenario& scenario, int rounds, const std::string& scratch) {
    Rounds all(scenario, scratch);
    if (!all.prepare() || rounds <= 0) return all.tally();
    const long first = std::max(1L, static_cast<long>(all.window()));
    const long last = static_cast<long>(all.writes());
    if (last < first) {
        all.fail("the run writes nothing to stop at");
        return all.tally();
    }
    std::set<long> stops;
    for (int i = 0; i < rounds; ++i) stops.insert(rounds == 1 ? last : first + (last - first) * i / (rounds - 1));
    for (const long write : stops) {
        const std::string what = scenario.name + " killed after write " + std::to_string(write);
        all.fresh();
        const pid_t pid = launchHeldAt(all.dir(), write, {scenario.script, all.trace()});
        if (pid < 0) {
            all.fail(what + ": the run ended before that write");
            continue;
        }
        all.judge(what, killAndWait(pid));
    }
    return all.tally();
}

std::vector<Scenario> gameScenarios(const std::string& scratch) {
    auto write = [&scratch](const std::string& name, const std::string& text) {
        std::string path = scratch + "/" + name;
        std::ofstream(path) << text;
        return path;
    };
    // Past the splash screen's ad lists (1.25 s in), and on to the main screen (3.3 s in).
    const std::string firstLaunch = write("first-launch.script", "wait 1.5\n");
    const std::string relaunch = write("relaunch.script", "wait 4\n");
    // The main screen's sound switch, at rest from 6.05 s on, flipped twelve times.
    std::string switching = "wait 7.5\n";
    for (int i = 0; i < 12; ++i) switching += "tap 523 130\nwait 0.32\n";
    const std::string sound = write("sound-switch.script", switching);
    // To the bride dress-up (level 6) through the level screen, a locked dress, Yes, and the reward. The unlock is
    // one commit of sixteen writes; eight single writes after it give the stops places past that commit.
    std::string rewarded =
        "wait 7.5\ntap 317 354\nwait 7\ndown 320 900\npath 1.0 320 300\nwait 0.2\n"
        "up 320 300\nwait 1\ntap 506 650\nwait 2.5\ntap 355 75\nwait 0.2\n"
        "host online 1\ntap 220 488\nwait 0.7\nad reward-done\nframes 3\n";
    for (int i = 1; i <= 8; ++i) rewarded += "store int After_Reward " + std::to_string(i) + "\n";
    const std::string reward = write("reward.script", rewarded);

    // The scenarios after the first launch start from a store a whole first launch left.
    const std::string launched = scratch + "/launched";
    copyFolder({}, launched);
    waitFor(launch(launched, {relaunch, ""}));

    return {
        {"first-launch", firstLaunch, "", firstLaunch, "", Mark::Launch},
        {"sound-switch", sound, launched, relaunch, "isMusicOn false", Mark::BeforeWindow},
        // The sixteen lock keys of the reward come within a millisecond, long after the write before them.
        {"rewarded-unlock", reward, launched, relaunch, "Dressup_Ad_1_1 true", Mark::AtWindow},
    };
}

}  // namespace hostkills
