#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Monkey.h"
#include "Session.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/store/UserDefault.h"
#include "support/SceneFixture.h"

using desktop::MonkeyWatch;
using testing_support::TempDir;

namespace {

// Stand-ins for scenes: only their addresses matter to the watch.
const int kA = 0, kB = 0, kFade = 0;
const void* const A = &kA;
const void* const B = &kB;
const void* const F = &kFade;

struct Step {
    double until;       // frames of 1/60 s are played up to this time
    const void* scene;  // the game scene
    std::vector<const void*> alive;
    bool input;
    bool background;
    std::vector<std::pair<unsigned, std::string>> loops;
};

// Plays the steps frame by frame; returns the first fault and whether the watch was looking for a way out.
std::pair<std::string, bool> play(const std::vector<Step>& steps) {
    MonkeyWatch watch;
    double t = 0.0;
    bool escaping = false;
    for (const Step& s : steps) {
        for (; t < s.until; t += 1.0 / 60.0) {
            MonkeyWatch::Frame f;
            f.t = t;
            f.scene = s.scene;
            f.sceneName = s.scene == A ? "SceneA" : "SceneB";
            f.alive = s.alive;
            f.input = s.input;
            f.background = s.background;
            f.loops = s.loops;
            std::string fault = watch.observe(f);
            escaping = escaping || watch.escaping();
            if (!fault.empty()) return {fault, escaping};
        }
    }
    return {"", escaping};
}

}  // namespace

// What the watch calls a fault, and the long but rightful waits it lets pass.
TEST(MonkeyWatchTest, FaultsAndTheWaitsThatAreNone) {
    const std::vector<std::pair<unsigned, std::string>> shower{{7, "Shower.mp3"}};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* fault;  // empty: none
        bool escaping;
    };
    const Case cases[] = {
        {"input off 9 s, then on", {{9, A, {A}, false, false, {}}, {20, A, {A}, true, false, {}}}, "", false},
        {"input off 11 s",
         {{11, A, {A}, false, false, {}}},
         "no touch is accepted: the input has been off for 10.0 s in SceneA",
         false},
        {"input off 30 s in the background", {{30, A, {A}, false, true, {}}, {32, A, {A}, true, false, {}}}, "", false},
        {"a scene left after 290 s", {{290, A, {A}, true, false, {}}, {300, B, {B}, true, false, {}}}, "", true},
        {"a scene with no way out", {{310, A, {A}, true, false, {}}}, "no way out: SceneA has run for 300.0 s", true},
        {"a loop stopped during the fade",
         {{5, A, {A}, true, false, shower}, {5.5, B, {F, A, B}, true, false, shower}, {8, B, {B}, true, false, {}}},
         "",
         false},
        {"a loop stopped 1 s after its scene",
         {{5, A, {A}, true, false, shower}, {6, B, {B}, true, false, shower}, {8, B, {B}, true, false, {}}},
         "",
         false},
        {"a loop that outlives its scene",
         {{5, A, {A}, true, false, shower}, {5.5, B, {F, A, B}, true, false, shower}, {9, B, {B}, true, false, shower}},
         "a looping sound outlived its scene: Shower.mp3 (id 7), started in SceneA, still plays 1.5 s",
         false},
        {"a loop the next scene starts during the fade",
         {{5, A, {A}, true, false, {}}, {5.5, B, {F, A, B}, true, false, shower}, {20, B, {B}, true, false, shower}},
         "",
         false},
    };
    for (const Case& c : cases) {
        const auto [fault, escaping] = play(c.steps);
        if (*c.fault == '\0')
            EXPECT_EQ(fault, "") << c.name;
        else
            EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << c.name << ": " << fault;
        EXPECT_EQ(escaping, c.escaping) << c.name;
    }
}

// On the real game: a looping effect that a scene leaves playing is seen by the watch once the scene is gone.
TEST(MonkeyWatchTest, SeesALoopALevelLeavesBehind) {
    TempDir data;
    desktop::Options o;
    o.headless = true;
    o.dataDir = data.path();
    o.quietLog = true;
    desktop::Session session(o);
    MonkeyWatch watch;
    double t = 0.0;
    std::string fault;
    auto frames = [&](int n) {
        for (int i = 0; i < n && fault.empty(); ++i) {
            session.frame();
            t += desktop::Session::kFrame;
            fault = watch.observe(watch.look(t, false));
        }
    };
    frames(8 * 60);
    ASSERT_EQ(fault, "");
    engine::SoundPlayer::getInstance()->playEffect("Shower.mp3", true);
    frames(60);
    ASSERT_EQ(fault, "") << "the main screen still runs";
    session.tap(engine::Vec2(317.f, 354.f));
    frames(4 * 60);
    EXPECT_NE(fault.find("Shower.mp3"), std::string::npos) << fault;
    EXPECT_NE(fault.find("started in Main_Screen"), std::string::npos) << fault;
    EXPECT_EQ(watch.scenes().count("Loading_Screen"), 1u);
}

// The store check reads the store back from its file: a key the game held that is not there, or a file that had
// to be moved aside as corrupt, is a fault.
TEST(MonkeyWatchTest, StoreReopenCheckFindsLostKeysAndCorruptFiles) {
    TempDir data;
    engine::UserDefault::setDataFolder(data.path());
    engine::UserDefault::getInstance()->setBoolForKey("Level_Lock_3", true);
    engine::UserDefault::destroyInstance();
    const std::vector<std::pair<std::string, std::string>> held{{"Level_Lock_3", "0:true"}};
    EXPECT_EQ(desktop::checkStoreReopens(data.path(), held), "");
    EXPECT_NE(desktop::checkStoreReopens(data.path(), {{"Level_Lock_3", "0:true"}, {"Dressup_Ad_1_3", "0:true"}})
                  .find("lost the key Dressup_Ad_1_3"),
              std::string::npos);
    EXPECT_NE(desktop::checkStoreReopens(data.path(), {{"Level_Lock_3", "0:false"}}).find("holds Level_Lock_3"),
              std::string::npos);
    std::ofstream(data.path() + "/settings.db", std::ios::trunc) << std::string(8192, 'x');
    const std::string corrupt = desktop::checkStoreReopens(data.path(), {});
    EXPECT_NE(corrupt.find("store-recovered"), std::string::npos) << corrupt;
}

// A seed repeats its run exactly, and a short run already goes from the splash screen through the menus into
// several levels without a fault, partly through the starts of level pieces.
TEST(MonkeyTest, ASeedRepeatsItsRunAndReachesLevels) {
    std::vector<desktop::MonkeyReport> reports;
    for (int i = 0; i < 2; ++i) {
        TempDir data;
        desktop::MonkeyOptions o;
        o.events = 15000;
        o.seed = 3;
        o.dataDir = data.path();
        o.piecesDir = WS_LEVEL_PIECES;
        reports.push_back(desktop::runMonkey(o));
        EXPECT_EQ(reports.back().fault, "") << desktop::formatReport(reports.back(), o);
    }
    EXPECT_EQ(reports[0].events, reports[1].events);
    EXPECT_EQ(reports[0].frames, reports[1].frames);
    EXPECT_EQ(reports[0].scenes, reports[1].scenes);
    EXPECT_EQ(reports[0].pieceEvents, reports[1].pieceEvents);
    EXPECT_GT(reports[0].pieceEvents, 0u);
    const auto& scenes = reports[0].scenes;
    for (const char* menu : {"SplashScreen", "Main_Screen", "Loading_Screen", "Level_Screen"})
        EXPECT_EQ(scenes.count(menu), 1u) << menu;
    EXPECT_GE(scenes.size(), 6u);
}
