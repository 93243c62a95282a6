// The game's first launch writes its defaults in one batch; this measures that block on a fresh data folder,
// batched and as one commit per write, against a store that rewrites one whole XML file per commit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/UserDefault.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times one fixed run of settings writes against two stores: the engine's UserDefault and a map
// that is rewritten as an XML file. A template issues the writes through setBool, setInt and
// flush, so both stores get the same keys in the same order. The run functions each make a
// temporary folder, time the writes with a steady clock and delete the folder outside the timed
// span. The benchmarks hand those seconds to the library as manual time, and the SQLite ones also
// report their speed relative to a baseline median that is measured once per process.
std::string makeTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "ws-bench-store-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so after success the string holds the name of
    // the new folder.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// The defaults block; returns the number of writes.
template <class Store>
int firstLaunchDefaults(Store& s) {
    // The total is 4 + 21 * 21 * 3 + 18 = 1345 writes, each to a different key.
    int writes = 0;
    for (const char* key : {"isMusicOn", "isSoundOn", "First_Time_Open", "Is_Rate_Shown"}) {
        s.setBool(key, true);
        ++writes;
    }
    // The longest key, "Boy_Dressup_Ad_21_21", takes 20 characters and the terminator.
    char key[64];
    for (int category = 1; category <= 21; ++category) {
        for (int item = 1; item <= 21; ++item) {
            // True for item 1 and the even items: 11 of the 21 in a category.
            const bool value = item == 1 || item % 2 == 0;
            for (const char* format : {"Makeup_Ad_%d_%d", "Dressup_Ad_%d_%d", "Boy_Dressup_Ad_%d_%d"}) {
                std::snprintf(key, sizeof key, format, category, item);
                s.setBool(key, value);
                ++writes;
            }
            // One flush per item, after its three writes, makes 441 flushes in a run.
            s.flush();
        }
    }
    for (int level = 1; level <= 18; ++level) {
        std::snprintf(key, sizeof key, "Level_Open_%d", level);
        s.setInt(key, 0);
        ++writes;
    }
    return writes;
}

// Gives UserDefault the method names the template expects. The pointer is not owned; runSqlite
// destroys the instance itself.
struct SqliteStore {
    engine::UserDefault* store;
    void setBool(const char* key, bool v) { store->setBoolForKey(key, v); }
    void setInt(const char* key, int v) { store->setIntegerForKey(key, v); }
    void flush() { store->flush(); }
};

// The baseline: a map saved as one property-list style XML file, written to a temporary file and renamed over
// the old one. With `rewriteEachWrite` every write is committed like ours; without it only flush saves.
class RewriteStore {
public:
    RewriteStore(std::string path, bool rewriteEachWrite) : m_path(std::move(path)), m_eachWrite(rewriteEachWrite) {}
    void setBool(const char* key, bool v) {
        m_values[key] = v ? "<true/>" : "<false/>";
        if (m_eachWrite) save();
    }
    void setInt(const char* key, int v) {
        m_values[key] = "<integer>" + std::to_string(v) + "</integer>";
        if (m_eachWrite) save();
    }
    void flush() { save(); }

private:
    // Writes out the whole map, so the cost of a save grows with the number of keys stored so far.
    void save() {
        const std::string temp = m_path + ".tmp";
        {
            // The inner scope closes the stream before the rename, so buffered text reaches the
            // temporary file before it takes the final name.
            std::ofstream out(temp, std::ios::trunc);
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
            for (const auto& [key, value] : m_values) out << "    <key>" << key << "</key>" << value << "\n";
            out << "</dict>\n</plist>\n";
        }
        std::error_code ec;
        fs::rename(temp, m_path, ec);
    }

    std::string m_path;
    bool m_eachWrite;
    std::map<std::string, std::string> m_values;
};

double runRewrite(bool eachWrite, int& writes) {
    const std::string folder = makeTempFolder();
    const auto t0 = Clock::now();
    RewriteStore s(folder + "/settings.xml", eachWrite);
    writes = firstLaunchDefaults(s);
    const auto t1 = Clock::now();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return std::chrono::duration<double>(t1 - t0).count();
}

double runSqlite(bool batched, int& writes, double& closeSeconds) {
    const std::string folder = makeTempFolder();
    engine::UserDefault::setDataFolder(folder);
    const auto t0 = Clock::now();
    SqliteStore s{engine::UserDefault::getInstance()};
    // The batch encloses the whole block, its 441 flushes included, and endBatch runs before t1 so
    // that its cost counts.
    if (batched) s.store->beginBatch();
    writes = firstLaunchDefaults(s);
    if (batched) s.store->endBatch();
    const auto t1 = Clock::now();
    // Destroyed before the folder is removed, and timed apart from the writes.
    engine::UserDefault::destroyInstance();
    closeSeconds = std::chrono::duration<double>(Clock::now() - t1).count();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return std::chrono::duration<double>(t1 - t0).count();
}

// Median of a few baseline runs, measured once, for the ratio counters.
double baselineSeconds() {
    static const double median = [] {
        std::vector<double> times;
        int writes = 0;
        for (int i = 0; i < 7; ++i) times.push_back(runRewrite(true, writes));
        std::sort(times.begin(), times.end());
        // With 7 sorted times the index is 3, the middle one, so a single slow run does not shift
        // the baseline.
        return times[times.size() / 2];
    }();
    return median;
}

void reportSqlite(benchmark::State& state, bool batched) {
    // Fetched before the loop, so the baseline runs stay out of the iterations.
    const double baseline = baselineSeconds();
    int writes = 0;
    double total = 0;
    double closing = 0;
    for (auto _ : state) {
        double closeSeconds = 0;
        const double seconds = runSqlite(batched, writes, closeSeconds);
        total += seconds;
        closing += closeSeconds;
        state.SetIterationTime(seconds);
    }
    state.counters["writes"] = writes;
    // Closing the store, reported apart (each commit is already checkpointed into the file).
    state.counters["close_ms"] = 1000.0 * closing / static_cast<double>(state.iterations());
    // Above 1 means faster than the baseline: 0.3 s against 10 iterations totalling 0.5 s gives
    // 0.3 / 0.05 = 6.
    if (total > 0) state.counters["baseline_ratio"] = baseline / (total / static_cast<double>(state.iterations()));
}

void BM_FirstLaunchDefaults_Sqlite(benchmark::State& state) {
    reportSqlite(state, false);
}
void BM_FirstLaunchDefaults_SqliteOneBatch(benchmark::State& state) {
    reportSqlite(state, true);
}

void BM_FirstLaunchDefaults_RewriteEachWrite(benchmark::State& state) {
    int writes = 0;
    for (auto _ : state) state.SetIterationTime(runRewrite(true, writes));
    state.counters["writes"] = writes;
}

void BM_FirstLaunchDefaults_RewriteOnFlushOnly(benchmark::State& state) {
    int writes = 0;
    for (auto _ : state) state.SetIterationTime(runRewrite(false, writes));
    state.counters["writes"] = writes;
}

}  // namespace

// UseManualTime makes the library use the seconds given to SetIterationTime, which leaves out
// folder handling and closing.
BENCHMARK(BM_FirstLaunchDefaults_Sqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLaunchDefaults_SqliteOneBatch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLaunchDefaults_RewriteEachWrite)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLaunchDefaults_RewriteOnFlushOnly)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
