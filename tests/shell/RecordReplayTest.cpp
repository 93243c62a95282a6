/*
 * Records a scripted headless session, replays the recording and compares the final state dumps.
 * Each run gets its own data folder, so the runs share nothing but the seed and the input.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ScriptRunner.h"
#include "support/SceneFixture.h"

using testing_support::TempDir;

namespace {

// The fixed seed makes random choices repeat; without it two runs could differ though the input is
// the same.
desktop::Options headless(const std::string& data, const std::string& record = {}) {
    desktop::Options o;
    o.headless = true;
    o.dataDir = data;
    o.seed = 9;
    o.seedGiven = true;
    o.quietLog = true;
    o.recordFile = record;
    return o;
}

std::string runScript(const desktop::Options& options, const std::string& script) {
    std::ostringstream out, err;
    std::istringstream in(script);
    {
        // The inner block ends the session before the caller opens the recording.
        desktop::Session session(options);
        desktop::ScriptRunner runner(session, out);
        EXPECT_EQ(runner.run(in, err), 0) << err.str();
    }
    return out.str();
}

}  // namespace

// A recorded session replays to the very same state, the time after the last input included.
TEST(RecordReplayTest, ARecordingReplaysExactly) {
    TempDir dir;
    const std::string input =
        "wait 7.5\ntap 317 354\nwait 0.5\ndrag 100 600 300 500 0.4\nkey back\nbackground\nwait 1\n"
        "foreground\nwait 6\n";
    const std::string recording = dir.path() + "/input.script";
    runScript(headless(dir.path() + "/a", recording), input);
    std::ifstream in(recording);
    std::stringstream recorded;
    recorded << in.rdbuf();
    // The tap is recorded as its lower-level press, not as the script's own command.
    EXPECT_NE(recorded.str().find("down 317 354"), std::string::npos);
    EXPECT_NE(recorded.str().find("background"), std::string::npos);

    const std::string original = runScript(headless(dir.path() + "/b"), input + "dump\n");
    const std::string replayed = runScript(headless(dir.path() + "/c"), recorded.str() + "dump\n");
    EXPECT_EQ(replayed, original);
    // Rules out two dumps that agree only because neither run left the first screens.
    EXPECT_NE(original.find("\"scene\": \"Level_Screen\""), std::string::npos);
}
