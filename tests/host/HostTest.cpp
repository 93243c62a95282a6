#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/FileUtils.h"
#include "engine/host/HostBridge.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "support/TempDir.h"

using namespace engine;

// Seeding again must replay the same sequence. Both ends of randomInt are included, so 3 to 7 has
// five possible values and 2000 draws should meet them all; random01 can return 0 but not 1.
TEST(RandomTest, SeededSequencesRepeatAndStayInRange) {
    seedRandom(42);
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 5; ++i) first.push_back(random32());
    seedRandom(42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(random32(), first[static_cast<std::size_t>(i)]);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = randomInt(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(randomInt(9, 9), 9);
    const float f = random01();
    EXPECT_GE(f, 0.f);
    EXPECT_LT(f, 1.f);
}

// Dumps and traces write numbers as printf's "%.6g" does: the text other tools read back.
TEST(LogTest, NumbersAreWrittenWithSixSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {0.5, "0.5"},
        {1386.6666, "1386.67"},
        {125.333333, "125.333"},
        {-6.666687, "-6.66669"},
        {123456.5, "123456"},
        {999999.5, "1e+06"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {2.5e-7, "2.5e-07"},
        {1e21, "1e+21"},
        {1.0 / 60.0, "0.0166667"},
        {-1e-300, "-1e-300"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatNumber(value), text) << value;
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(formatNumber(std::nan("")), "nan");
}

// Finding hostname first proves that the lookup works in this folder. From there "../etc/passwd"
// would lead to a real file, so it has to be refused for its form and not because nothing is
// there.
TEST(FileUtilsTest, RefusesNamesThatLeaveTheAssetFolders) {
    FileUtils::getInstance()->setSearchPaths({"/etc"});
    EXPECT_FALSE(FileUtils::getInstance()->fullPathForFilename("hostname").empty());
    for (const char* bad : {"../etc/passwd", "a/../../x", "/etc/hostname", "", "a\\b"})
        EXPECT_TRUE(FileUtils::getInstance()->fullPathForFilename(bad).empty()) << bad;
    FileUtils::getInstance()->setSearchPaths({});
}

// Lookups are remembered between changes to the folders: every change below must be seen at the next lookup, in a
// folder made after the first lookup, in a folder put in the place of another, through a link and for a name first
// found nowhere.
TEST(FileUtilsTest, LookupsFollowFilesDroppedInRemovedAndMoved) {
    namespace fs = std::filesystem;
    const testing_support::TempDir dir;
    const std::string front = dir.path() + "/front";
    const std::string back = dir.path() + "/back";
    fs::create_directory(back);
    const auto put = [](const std::string& path) { std::ofstream(path) << "x"; };
    put(back + "/a.png");
    FileUtils* files = FileUtils::getInstance();
    files->setSearchPaths({front, back + "/"});
    const auto found = [files](const std::string& name) { return files->fullPathForFilename(name); };
    struct Step {
        std::function<void()> change;
        std::vector<std::pair<std::string, std::string>> expect;  // name, path found ("" for none)
    };
    const std::vector<Step> steps = {
        {[] {}, {{"a.png", back + "/a.png"}, {"none.png", ""}}},
        {[&] {
             fs::create_directory(front);
             put(front + "/a.png");
         },
         {{"a.png", front + "/a.png"}}},
        {[&] { put(back + "/none.png"); }, {{"none.png", back + "/none.png"}}},
        {[&] { fs::remove(front + "/a.png"); }, {{"a.png", back + "/a.png"}}},
        {[&] { fs::rename(back + "/a.png", back + "/b.png"); }, {{"a.png", ""}, {"b.png", back + "/b.png"}}},
        {[&] {
             fs::rename(back, dir.path() + "/old");
             fs::create_directory(back);
             put(back + "/a.png");
         },
         {{"a.png", back + "/a.png"}, {"b.png", ""}}},
        {[&] { fs::create_directory(front + "/c.png"); }, {{"c.png", ""}}},
        {[&] { fs::create_symlink(back + "/a.png", front + "/l.png"); }, {{"l.png", front + "/l.png"}}},
        {[&] { fs::remove(back + "/a.png"); }, {{"l.png", ""}, {"a.png", ""}}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].change();
        // Twice: the second lookup is the remembered one.
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& [name, path] : steps[i].expect)
                EXPECT_EQ(found(name), path) << "step " << i << " " << name;
    }

    // What stat says of a file in a folder follows it being rewritten in place, touched, linked from outside and
    // changed there, and removed.
    const std::string file = back + "/s.png";
    const std::string outside = dir.path() + "/outside.png";
    const auto stat = [files, &file] { return files->statFile(file); };
    std::ofstream(file) << "one";
    ASSERT_TRUE(stat() && stat()->regular);
    EXPECT_EQ(stat()->size, 3u);
    const std::uint64_t inode = stat()->inode;
    std::ofstream(file, std::ios::in | std::ios::out) << "twos";  // longer, same inode
    EXPECT_EQ(stat()->size, 4u);
    EXPECT_EQ(stat()->inode, inode);
    const std::int64_t written = stat()->modified;
    fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1));
    EXPECT_NE(stat()->modified, written);
    fs::create_hard_link(file, outside);
    ASSERT_TRUE(stat());
    std::ofstream(outside, std::ios::app) << "more";
    EXPECT_EQ(stat()->size, 8u);
    fs::remove(outside);
    fs::remove(file);
    EXPECT_FALSE(stat());
    files->setSearchPaths({});
}

// Only an absolute XDG_DATA_HOME counts; a relative, empty or unset one falls back to .local/share
// under HOME. If HOME is unset too, the home directory of the user's account is used, so that
// expected value is read from the system.
TEST(FileUtilsTest, UserDataFolderIgnoresARelativeXdgDataHome) {
    using testing_support::ScopedEnv;
    const passwd* pw = ::getpwuid(::getuid());
    const std::string userHome = pw != nullptr ? pw->pw_dir : "";
    struct Case {
        std::optional<std::string> xdg, home;
        std::string folder;
    };
    const Case cases[] = {
        {"/srv/data", "/home/kid", "/srv/data/app"},
        {"rel", "/home/kid", "/home/kid/.local/share/app"},
        {"./data", "/home/kid", "/home/kid/.local/share/app"},
        {"", "/home/kid", "/home/kid/.local/share/app"},
        {std::nullopt, "/home/kid", "/home/kid/.local/share/app"},
        {"rel", std::nullopt, userHome.empty() ? "" : userHome + "/.local/share/app"},
    };
    for (const Case& c : cases) {
        const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(userDataFolder("app"), c.folder) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

namespace {
// A host with one method, internetConnected of app/Main, that records the links it opens.
class OneMethodHost : public HostBridge {
public:
    // An empty optional means there is no such method, which differs from a method that returns
    // false. Class, name and signature must all match.
    std::optional<HostValue> callStatic(const std::string& classPath, const std::string& method,
                                        const std::string& signature, const std::vector<HostValue>&) override {
        if (classPath == "app/Main" && method == "internetConnected" && signature == "()Z") return HostValue(true);
        return std::nullopt;
    }
    void openURL(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};
}  // namespace

// Each of the five calls leaves one trace line, including the one made with no bridge set. A
// missing method reads as false. The test keeps its own reference to the host, so the recorded
// links can be read after the bridge is removed.
TEST(HostBridgeTest, MissingMethodsAreSkippedAndTraced) {
    std::vector<std::string> traces;
    setTraceSink([&traces](const std::string& l) { traces.push_back(l); });
    auto host = std::make_shared<OneMethodHost>();
    setHostBridge(host);
    EXPECT_TRUE(callStaticBool("app/Main", "internetConnected", "()Z"));
    EXPECT_FALSE(callStaticBool("app/Main", "isReady", "()Z"));
    EXPECT_FALSE(callStaticBool("app/Other", "internetConnected", "()Z"));
    openURL("https://example.org/x");
    setHostBridge(nullptr);
    EXPECT_FALSE(callStaticBool("app/Main", "internetConnected", "()Z"));
    setTraceSink(nullptr);
    ASSERT_EQ(traces.size(), 5u);
    EXPECT_NE(traces[0].find("host internetConnected ()Z -> true"), std::string::npos);
    EXPECT_NE(traces[1].find("host isReady ()Z -> missing"), std::string::npos);
    EXPECT_NE(traces[3].find("url https://example.org/x"), std::string::npos);
    ASSERT_EQ(host->opened.size(), 1u);
}

// Comparing whole vectors checks that each call gives one line with nothing added. A width of 3
// without decimals turns 12.4 into " 12", while 300 fills the width.
TEST(LogTest, FormatsPrintfStyleLines) {
    std::vector<std::string> lines;
    setLogSink([&lines](const std::string& l) { lines.push_back(l); });
    log("Vec2(POSX*%3.0f,POSY*%3.0f)", 12.4, 300.0);
    log("Touch=%d", 7);
    setLogSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"Vec2(POSX* 12,POSY*300)", "Touch=7"}));
}
