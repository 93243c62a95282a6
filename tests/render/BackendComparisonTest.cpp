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
    {
        std::ifstream trace(gpu.path() + "/trace");
        std::string all((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
        ASSERT_EQ(all.find(" renderer "), std::string::npos) << "the GPU run fell back to software";
    }
    // Every scene class of the game runs in the play-through (18 classes play its 22 scenes).
    EXPECT_GE(scenesIn(software.path() + "/trace").size(), 18u);
    int compared = 0;
    for (int i = 0; i < shots; ++i) {
        const std::string name = "shot" + std::to_string(i) + ".png";
        engine::Image a;
        engine::Image b;
        ASSERT_TRUE(a.loadPng(software.path() + "/" + name)) << name;
        ASSERT_TRUE(b.loadPng(gpu.path() + "/" + name)) << name;
        const testing_support::ImageDifference d = testing_support::compareImages(a, b);
        if (!d.within({})) {
            const std::string stem = std::string("play-") + GetParam().size + "-" + std::to_string(i);
            ADD_FAILURE() << name << ": " << d.describe() << " (pair in "
                          << testing_support::writeFailingPair(stem, a, b) << ")";
        }
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

INSTANTIATE_TEST_SUITE_P(Windows, BackendComparison, ::testing::Values(Window{"640x1136", 4}, Window{"1080x2340", 12}),
                         [](const ::testing::TestParamInfo<Window>& p) {
                             std::string name = p.param.size;
                             return name.replace(name.find('x'), 1, "_");
                         });

}  // namespace
