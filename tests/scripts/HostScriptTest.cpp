#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Json.h"
#include "Runner.h"
#include "ScriptRunner.h"
#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/TextureCache.h"
#include "support/SceneFixture.h"

using testing_support::TempDir;

namespace {

desktop::Options headless(const std::string& data, const std::string& record = {}) {
    desktop::Options o;
    o.headless = true;
    o.dataDir = data;
    o.quietLog = true;
    o.recordFile = record;
    return o;
}

struct Result {
    int status = 0;
    std::string out;
    std::string err;
};

Result run(const desktop::Options& options, const std::string& script) {
    Result r;
    std::ostringstream out, err;
    std::istringstream in(script);
    {
        desktop::Session session(options);
        desktop::ScriptRunner runner(session, out);
        r.status = runner.run(in, err);
    }
    r.out = out.str();
    r.err = err.str();
    return r;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t activeTouches() {
    return engine::EventDispatcher::getInstance()->activeTouches();
}

}  // namespace

// Lines a device could never deliver, or that would wrap or hang, end the run with status 2 and a message
// naming the line; the lines before them have run.
TEST(HostScriptTest, BadLinesAreRefusedNamingTheLine) {
    struct Case {
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        {"wait 35791395\n", "script line 1: at most 86400 seconds in one command"},
        {"frames 1\ndrag 10 10 20 20 100000\n", "script line 2: at most 86400 seconds"},
        {std::string("frames 5\0junk\n", 14), "script line 1: the line holds a NUL byte"},
        {"tap 641 100\n", "script line 1: point 641 100 lies outside the visible area 0 0 to 640 1136"},
        {"down 10 10\nmove 1e30 1e30\n", "script line 2: point 1e+30 1e+30 lies outside"},
        {"tap 10 -0.5\n", "lies outside the visible area"},
        {"background\ntap 100 100\n", "script line 2: the app is in the background"},
        {"background\nkey back\n", "script line 2: the app is in the background"},
        {"up 10 10\n", "script line 1: finger 1 is not down"},
        {"down 10 10 2\ncancel 10 10\n", "script line 2: finger 1 is not down"},
        {"down 10 10\ndown 20 20\n", "script line 2: finger 1 is already down"},
        {"down 10 10\ntap 20 20\n", "script line 2: finger 1 is already down"},
        {"down 10 10 11\n", "a finger is a number from 1 to 10"},
        {"stroke 1 10 10\n", "stroke needs S and two or more points"},
        {"stroke 0 10 10 20 20\n", "expected seconds > 0"},
        {"wait 1\n" + std::string(70000, '#') + "\n", "script line 2: line longer than 65536 bytes"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const Result r = run(headless(dir.path()), c.script);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "got: " << r.err;
    }
}

// Two fingers at once and a cancelled touch reach the engine as separate touches, and the recording replays
// them with their finger numbers to the same state.
TEST(HostScriptTest, FingersAndCancelsAreDeliveredAndRecorded) {
    TempDir dir;
    const std::string recording = dir.path() + "/input.script";
    std::ostringstream out;
    {
        desktop::Session session(headless(dir.path() + "/a", recording));
        desktop::ScriptRunner runner(session, out);
        std::string error;
        for (const char* line : {"wait 8", "down 100 200", "frames 2", "down 300 400 2"})
            ASSERT_TRUE(runner.runLine(line, error)) << error;
        EXPECT_EQ(activeTouches(), 2u);
        for (const char* line : {"move 310 410 2", "cancel 310 410 2"})
            ASSERT_TRUE(runner.runLine(line, error)) << error;
        EXPECT_EQ(activeTouches(), 1u);
        EXPECT_TRUE(session.fingerDown(1));
        EXPECT_FALSE(session.fingerDown(2));
        // A finger still down when the app leaves is cancelled; nothing reaches the game until it returns.
        ASSERT_TRUE(runner.runLine("background", error));
        EXPECT_EQ(activeTouches(), 0u);
        EXPECT_FALSE(session.fingerDown(1));
        ASSERT_TRUE(runner.runLine("foreground", error));
        ASSERT_TRUE(runner.runLine("wait 0.5", error));
        ASSERT_TRUE(runner.runLine("dump", error));
    }
    const std::string recorded = readFile(recording);
    for (const char* line : {"\ndown 100 200\n", "\ndown 300 400 2\n", "\nmove 310 410 2\n", "\ncancel 310 410 2\n"})
        EXPECT_NE(recorded.find(line), std::string::npos) << line;
    const Result replay = run(headless(dir.path() + "/b"), recorded + "dump\n");
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, out.str());
}

// A stroke moves once a frame at an even speed along every segment and ends on its last point.
TEST(HostScriptTest, AStrokeFollowsItsPointsOneMoveAFrame) {
    TempDir dir;
    const std::string recording = dir.path() + "/input.script";
    const Result r = run(headless(dir.path() + "/a", recording), "wait 8\nstroke 1 100 100 300 100 300 300\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(readFile(recording));
    std::vector<std::string> moves;
    std::string line, last;
    int framesBetween = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("move ", 0) == 0) moves.push_back(line);
        if (line == "frames 1") ++framesBetween;
        last = line;
    }
    ASSERT_EQ(moves.size(), 60u);
    EXPECT_EQ(framesBetween, 60);
    EXPECT_EQ(moves[14], "move 200 100");
    EXPECT_EQ(moves[29], "move 300 100");
    EXPECT_EQ(moves[44], "move 300 200");
    EXPECT_EQ(moves[59], "move 300 300");
    EXPECT_EQ(last, "up 300 300");
}

// Text from outside (a stored string) that is not UTF-8 is escaped so that a dump is always valid JSON.
TEST(HostScriptTest, JsonEscapingKeepsUtf8AndReplacesWhatIsNot) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain \"q\" \\", "\"plain \\\"q\\\" \\\\\""},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
        {"a\xff"
         "b",
         "\"a\\ufffdb\""},
        {"cut \xc3", "\"cut \\ufffd\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {std::string("\x01\0", 2), "\"\\u0001\\u0000\""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(desktop::jsonEscape(in), out);
}

// An included file runs in place, its own includes read from its folder; its input is recorded like the rest.
// A bad line inside it names the file and the line, and the lines after it do not run; a file that includes
// itself stops at the depth bound.
TEST(HostScriptTest, IncludedFilesRunInPlaceAndNameTheirBadLines) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() + "/parts/inner");
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.path() + "/" + name) << text;
    };
    write("parts/outer.part", "frames 2\ninclude inner/tap.part\nframes 3\n");
    write("parts/inner/tap.part", "tap 100 200\n");
    write("parts/bad.part", "frames 1\nbogus 1\n");
    write("parts/self.part", "include self.part\n");
    const std::string recording = dir.path() + "/input.script";
    std::ostringstream out, err;
    int status = 0;
    {
        desktop::Session session(headless(dir.path() + "/a", recording));
        desktop::ScriptRunner runner(session, out);
        runner.setBaseFolder(dir.path());
        std::istringstream in("wait 8\ninclude parts/outer.part\ndump\ninclude parts/bad.part\ndump\n");
        status = runner.run(in, err);
    }
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.str().find("script line 4: parts/bad.part line 2: unknown command 'bogus'"), std::string::npos)
        << err.str();
    const std::string dumped = out.str();
    EXPECT_EQ(std::count(dumped.begin(), dumped.end(), '\n'), 1) << "the dump after the bad part ran";
    EXPECT_NE(dumped.find("\"t\": 8.1"), std::string::npos) << dumped.substr(0, 40);
    const std::string recorded = readFile(recording);
    EXPECT_NE(recorded.find("frames 482\ndown 100 200\nframes 1\nup 100 200\n"), std::string::npos) << recorded;

    const std::pair<std::string, const char*> refused[] = {
        {"include parts/self.part\n", "includes nest more than 8 deep"},
        {"include parts/none.part\n", "cannot read '"},
        {"include parts\n", "cannot read '"},
        {"include /dev/zero\n", "cannot read '/dev/zero': not a regular file"},
        {"include\n", "wrong number of arguments"},
    };
    for (const auto& [script, message] : refused) {
        std::ostringstream o, e;
        desktop::Session session(headless(dir.path() + "/b"));
        desktop::ScriptRunner runner(session, o);
        runner.setBaseFolder(dir.path());
        std::istringstream in(script);
        EXPECT_EQ(runner.run(in, e), 2) << script;
        EXPECT_NE(e.str().find(message), std::string::npos) << e.str();
    }
}

// A headless run draws only its shots, so the session lets go of the textures no node draws when the running
// scene changes, as drawing a frame does: a long run holds no more than a window would. A shot brings back what
// it draws.
TEST(HostScriptTest, TexturesOfAGoneSceneAreLetGo) {
    TempDir dir;
    std::ostringstream out;
    desktop::Session session(headless(dir.path()));
    desktop::ScriptRunner runner(session, out);
    auto* cache = engine::TextureCache::getInstance();
    std::string error;
    ASSERT_TRUE(runner.runLine("shot " + dir.path() + "/splash.png", error)) << error;
    ASSERT_EQ(engine::Director::getInstance()->getRunningScene()->sceneName(), "SplashScreen");
    EXPECT_TRUE(cache->contains("SP_New_O.png"));
    session.wait(5.0);
    ASSERT_EQ(engine::Director::getInstance()->getRunningScene()->sceneName(), "Main_Screen");
    EXPECT_FALSE(cache->contains("SP_New_O.png"));
    ASSERT_TRUE(runner.runLine("shot " + dir.path() + "/main.png", error)) << error;
    EXPECT_TRUE(cache->contains("MS_Bg.png"));
}

// The title bar names the running scene in the game's words: each scene a whole play-through reaches has its
// own, and no code name shows, not even for a scene the host has no words for.
TEST(HostScriptTest, TheWindowTitleNamesEveryScenePlayedInWords) {
    TempDir dir;
    desktop::Options options = headless(dir.path() + "/data");
    options.traceFile = dir.path() + "/trace.txt";
    const Result r = run(options, "include " WS_LEVEL_PIECES "/../all_levels.script\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> scenes;
    std::istringstream trace(readFile(options.traceFile));
    for (std::string line; std::getline(trace, line);) {
        std::istringstream fields(line);
        std::string time, kind, name;
        if (fields >> time >> kind >> name && kind == "scene") scenes.insert(name);
    }
    EXPECT_EQ(scenes.size(), 18u) << "menus, nine activities and five story scenes";
    const std::string prefix = "Wedding Salon - ";
    std::set<std::string> titles;
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        const std::string title = desktop::windowTitle(scene);
        titles.insert(title);
        ASSERT_EQ(title.rfind(prefix, 0), 0u) << title;
        const std::string words = title.substr(prefix.size());
        EXPECT_FALSE(words.empty());
        EXPECT_EQ(words.find('_'), std::string::npos) << title;
        // A code name joins its words ("SplashScreen"): a capital right after a small letter.
        for (std::size_t i = 1; i < words.size(); ++i)
            EXPECT_FALSE(std::islower(static_cast<unsigned char>(words[i - 1])) &&
                         std::isupper(static_cast<unsigned char>(words[i])))
                << title;
    }
    EXPECT_EQ(titles.size(), scenes.size()) << "each scene its own words";
    EXPECT_EQ(desktop::windowTitle("Some_New_Scene"), "Wedding Salon");
    EXPECT_EQ(desktop::windowTitle(""), "Wedding Salon");
}

// `points SPACE` makes one script play at every window size: a point given as the game places an item lands on
// that item wherever the window puts it. On a 1080x2340 phone the game layer sits 125.33 units up, view-relative
// items stretch over 1386.67 units of height, and items near the top come 40 units lower again.
TEST(HostScriptTest, PointSpacesPlaceTouchesWhereTheGamePlacesItsItems) {
    struct Case {
        const char* space;
        engine::Vec2 world;  // where the design point (100, 200) lands
    };
    const float stretch = 1386.6666f / 1136.f;
    const Case cases[] = {
        {"world", {100.f, 200.f}},
        {"game", {100.f, 200.f + 125.3333f}},
        {"view", {100.f, 200.f * stretch}},
        {"view-top", {100.f, 200.f * stretch - 40.f}},
        // A child of an item placed view-relative at (320, 25) keeps its offset from the item.
        {"view 320 25", {100.f, 25.f * stretch + 175.f}},
        {"view 0 1136", {100.f, 1136.f * stretch - 936.f}},
    };
    for (const Case& c : cases) {
        TempDir data;
        desktop::Options options = headless(data.path());
        options.window = {1080.f, 2340.f};
        std::ostringstream out;
        desktop::Session session(options);
        desktop::ScriptRunner runner(session, out);
        std::string error;
        ASSERT_TRUE(runner.runLine(std::string("points ") + c.space, error)) << c.space << ": " << error;
        ASSERT_TRUE(runner.runLine("down 100 200", error)) << c.space << ": " << error;
        EXPECT_NEAR(session.fingerAt(1).x, c.world.x, 0.01f) << c.space;
        EXPECT_NEAR(session.fingerAt(1).y, c.world.y, 0.01f) << c.space;
        // The space holds for every touch command until changed, and `path` moves on from the finger's world point.
        ASSERT_TRUE(runner.runLine("path 0.1 100 200", error)) << c.space << ": " << error;
        EXPECT_NEAR(session.fingerAt(1).y, c.world.y, 0.01f) << c.space;
        ASSERT_TRUE(runner.runLine("up 100 200", error)) << c.space << ": " << error;
    }
    for (const char* bad : {"points", "points screen", "points game 1 2", "points view 1", "points world 0 0"}) {
        TempDir data;
        const Result r = run(headless(data.path()), std::string(bad) + "\n");
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("script line 1: points"), std::string::npos) << bad << ": " << r.err;
    }
}
