#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "support/ImageCompare.h"
#include "support/TempDir.h"

namespace {

// The lines of a script with its includes in place.
void expand(const std::string& path, std::vector<std::string>& out, int depth = 0) {
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("include ", 0) == 0 && depth < 8) {
            expand(folder + line.substr(8), out, depth + 1);
            continue;
        }
        if (line.rfind("shot ", 0) == 0) continue;  // the play-through's own shots are taken below
        out.push_back(line);
    }
}

// The whole ten-level play-through with a shot after every `every`-th wait, stroke or drag: every scene, the canvases
// after strokes, particles, scroll views mid-strip, fades half-way, rotated and pulsing sprites.
int writeShotScript(const std::string& file, int every) {
    std::vector<std::string> lines;
    expand(std::string(WS_SOURCE_DIR) + "/tests/scripts/all_levels.script", lines);
    std::ofstream out(file);
    int shots = 0;
    int moments = 0;
    for (const std::string& line : lines) {
        out << line << "\n";
        const bool moment = line.rfind("wait ", 0) == 0 || line.rfind("stroke ", 0) == 0 || line.rfind("drag ", 0) == 0;
        if (moment && moments++ % every == 0) out << "shot shot" << shots++ << ".png\n";
    }
    return shots;
}

std::set<std::string> scenesIn(const std::string& trace) {
    std::ifstream in(trace);
    std::set<std::string> scenes;
    std::string t, kind, name;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        if (words >> t >> kind >> name && kind == "scene") scenes.insert(name);
    }
    return scenes;
}

void run(const std::string& folder, const std::string& renderer, const std::string& window) {
    const std::string command = "cd '" + folder + "' && '" + WS_BINARY_DIR +
                                "/platform/desktop/wedding-salon' --headless --renderer " + renderer + " --window " +
                                window + " --data data --log /dev/null --trace trace --script play.script > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // A GPU run that fell back to software would compare software with itself.
    std::ifstream trace(folder + "/trace");
    const std::string all((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    ASSERT_EQ(all.find(" renderer "), std::string::npos) << renderer << " fell back to software";
}

// Compares the shot `name` of both runs; a failing pair is written out as PNGs named after `stem`.
void compareShot(const std::string& softwareFolder, const std::string& gpuFolder, const std::string& name,
                 const std::string& stem) {
    testing_support::compareShotFiles(softwareFolder + "/" + name, gpuFolder + "/" + name, name, stem);
}

struct Window {
    const char* size;
    int every;  // a shot every so many moments: fewer at the large size, whose shots cost more
};

class BackendComparison : public ::testing::TestWithParam<Window> {};

TEST_P(BackendComparison, EveryShotOfThePlayThroughMatchesBetweenTheBackends) {
    testing_support::TempDir software;
    testing_support::TempDir gpu;
    const int shots = writeShotScript(software.path() + "/play.script", GetParam().every);
    writeShotScript(gpu.path() + "/play.script", GetParam().every);
    run(software.path(), "software", GetParam().size);
    run(gpu.path(), "gles2", GetParam().size);
    // Every scene class of the game runs in the play-through (18 classes play its 22 scenes).
    EXPECT_GE(scenesIn(software.path() + "/trace").size(), 18u);
    int compared = 0;
    for (int i = 0; i < shots; ++i) {
        compareShot(software.path(), gpu.path(), "shot" + std::to_string(i) + ".png",
                    std::string("play-") + GetParam().size + "-" + std::to_string(i));
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

INSTANTIATE_TEST_SUITE_P(Windows, BackendComparison, ::testing::Values(Window{"640x1136", 4}, Window{"1080x2340", 12}),
                         [](const ::testing::TestParamInfo<Window>& p) {
                             std::string name = p.param.size;
                             return name.replace(name.find('x'), 1, "_");
                         });

// The lines of a piece of tests/scripts/levels up to its first shot (the moment that piece chose to show).
std::vector<std::string> pieceUntilShot(const std::string& piece) {
    std::ifstream in(std::string(WS_SOURCE_DIR) + "/tests/scripts/levels/" + piece);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line) && line.rfind("shot ", 0) != 0) lines.push_back(line);
    return lines;
}

// The lines of a piece with a shot wherever it checks which scene runs (`# expect: scene == "Name"`): one shot of
// each scene it passes through, named after the scene.
std::vector<std::string> pieceWithSceneShots(const std::string& piece) {
    std::ifstream in(std::string(WS_SOURCE_DIR) + "/tests/scripts/levels/" + piece);
    std::vector<std::string> lines;
    const std::string mark = "# expect: scene == \"";
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.rfind("shot ", 0) == 0) continue;
        lines.push_back(line);
        if (line.rfind(mark, 0) == 0)
            lines.push_back("shot scene" + std::to_string(n++) + "-" +
                            line.substr(mark.size(), line.find('"', mark.size()) - mark.size()) + ".png");
    }
    return lines;
}

// Moments the play-through meets only by chance, each played from the launch; every `shot` line is compared.
struct Moment {
    const char* name;
    std::vector<std::string> lines;
};

std::vector<Moment> moments() {
    const std::string launch = "include " + std::string(WS_SOURCE_DIR) + "/tests/scripts/levels/launch.part";
    std::vector<std::string> strokes = pieceUntilShot("level1.part");
    strokes.insert(strokes.begin(), launch);
    strokes.insert(strokes.end(), {"shot canvas-mid-stroke.png", "path 1 324 468 369 467 409 489", "up 409 489",
                                   "frames 1", "shot canvas-after-strokes.png",
                                   // The banner squeezes the care scene: its canvas is captured and redrawn.
                                   "ad banner-height 120", "frames 2", "shot banner-squeeze.png", "ad banner-height 0",
                                   "frames 2", "shot banner-gone.png"});
    // The story's five scenes, each shot as the piece checks it runs (the play-through's sparse shots at the large
    // size miss some of them).
    std::vector<std::string> story = pieceWithSceneShots("level10.part");
    story.insert(story.begin(), launch);
    return {
        {"splash", {"wait 1", "shot splash.png"}},
        {"story_scenes", story},
        // The main screen: the more icon's sparkle trail (particles), its buttons' rocking (rotated sprites).
        {"main_particles", {"wait 6.4", "shot main-a.png", "frames 7", "shot main-b.png"}},
        // The loading screen's turning rays and half-full bar, then the 0.25 s fade to the level screen, shot
        // every 3 frames so that some shots fall half-way.
        {"loading_and_fade",
         {"points game", "wait 7.5", "tap 317 354", "wait 2", "shot loading.png", "wait 2.05", "shot fade-0.png",
          "frames 3", "shot fade-1.png", "frames 3", "shot fade-2.png", "frames 3", "shot fade-3.png", "frames 3",
          "shot fade-4.png"}},
        {"level_screen_banner",
         {launch, "shot level-screen.png", "ad banner-height 100", "frames 2", "shot level-screen-banner.png"}},
        // The dress-up's item strip held mid-drag: items cut by the scroll view's clip at both ends.
        {"strip_mid_drag",
         {launch, "down 320 900", "path 1.0 320 300", "wait 0.2", "up 320 300", "wait 1", "tap 506 650", "wait 2.5",
          "points view 320 25", "down 520 75", "path 0.4 300 75", "shot strip-mid-drag.png", "up 300 75", "wait 0.1",
          "shot strip-coasting.png"}},
        {"canvas_strokes", strokes},
    };
}

struct MomentCase {
    std::size_t moment;
    Window window;
};

class BackendMoments : public ::testing::TestWithParam<MomentCase> {};

TEST_P(BackendMoments, MatchBetweenTheBackends) {
    const Moment m = moments().at(GetParam().moment);
    testing_support::TempDir software;
    testing_support::TempDir gpu;
    std::vector<std::string> shots;
    for (const std::string& folder : {software.path(), gpu.path()}) {
        std::ofstream out(folder + "/play.script");
        for (const std::string& line : m.lines) out << line << "\n";
    }
    for (const std::string& line : m.lines)
        if (line.rfind("shot ", 0) == 0) shots.push_back(line.substr(5));
    ASSERT_FALSE(shots.empty());
    run(software.path(), "software", GetParam().window.size);
    run(gpu.path(), "gles2", GetParam().window.size);
    for (const std::string& name : shots)
        compareShot(software.path(), gpu.path(), name,
                    std::string(m.name) + "-" + GetParam().window.size + "-" + name.substr(0, name.size() - 4));
}

std::vector<MomentCase> momentCases() {
    std::vector<MomentCase> cases;
    for (const Window& w : {Window{"640x1136", 0}, Window{"1080x2340", 0}})
        for (std::size_t i = 0; i < moments().size(); ++i) cases.push_back({i, w});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Moments, BackendMoments, ::testing::ValuesIn(momentCases()),
                         [](const ::testing::TestParamInfo<MomentCase>& p) {
                             std::string size = p.param.window.size;
                             return std::string(moments().at(p.param.moment).name) + "_" +
                                    size.replace(size.find('x'), 1, "_");
                         });

}  // namespace
