#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "support/ImageCompare.h"
#include "support/TempDir.h"

// The window's renderers played for real, under a virtual display where there is none: GLES2 draws the
// window (shots, canvases and all) as the software renderer draws the same moments headless, and a window whose
// GLES2 context cannot be made is drawn in software, with a trace line saying why.

namespace {

const std::string kExe = std::string(WS_BINARY_DIR) + "/platform/desktop/wedding-salon";

// What runs the window: nothing where a display exists, xvfb-run where it does not; none without either.
std::optional<std::string> displayPrefix() {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return std::string();
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) return std::nullopt;
    return std::string("xvfb-run -a -s '-screen 0 1280x1024x24' ");
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Played {
    std::string output;  // stdout and stderr
    std::string trace;
};

// Plays `lines` in `folder`: headless with the software renderer when `window` is empty, else in a window run
// by `window` (environment and display prefix) with the options `args`.
Played play(const std::string& folder, const std::vector<std::string>& lines, const std::string& window = "",
            const std::string& args = "") {
    {
        std::ofstream script(folder + "/play.script");
        for (const std::string& line : lines) script << line << "\n";
    }
    // The window's seed and clock are those of a headless run, so that both reach the same state.
    const std::string command = "cd '" + folder + "' && " + (window.empty() ? "" : window + " ") + "'" + kExe + "' " +
                                (window.empty() ? "--headless" : "--seed 1 --epoch 1767225600") +
                                " --data data --log /dev/null --trace trace --script play.script " + args +
                                " > output 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << "\n" << readAll(folder + "/output");
    return {readAll(folder + "/output"), readAll(folder + "/trace")};
}

// The environment of a window run, then what gives it a display.
std::string windowRun(const std::string& prefix, const std::string& env = "") {
    // The drivers of X11 and GL keep allocations for the life of the process: only leaks of ours count.
    return "SDL_AUDIODRIVER=dummy WS_FRAME_STATS=1 ASAN_OPTIONS=detect_leaks=0 " + env + " " + prefix;
}

std::vector<std::string> shotsIn(const std::vector<std::string>& lines) {
    std::vector<std::string> shots;
    for (const std::string& line : lines)
        if (line.rfind("shot ", 0) == 0) shots.push_back(line.substr(5));
    return shots;
}

testing_support::ImageDifference compareShot(const std::string& softwareFolder, const std::string& windowFolder,
                                             const std::string& name) {
    return testing_support::compareShotFiles(softwareFolder + "/" + name, windowFolder + "/" + name, name,
                                             "window-" + name.substr(0, name.size() - 4));
}

class WindowRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<std::string> found = displayPrefix();
        if (!found) GTEST_SKIP() << "no display and no xvfb-run";
        prefix = *found;
    }
    std::string prefix;
};

TEST_F(WindowRenderer, Gles2DrawsTheWindowAsTheSoftwareRendererDraws) {
    // The level screen, the facial spa with its reveal canvas (drawn on the GPU in the window's context), the
    // app sent away and back, and the banner squeezing the spa (its canvas captured again).
    const std::vector<std::string> lines = {"points game",  "wait 7.5",
                                            "tap 317 354",  "wait 7",
                                            "points world", "shot levels.png",
                                            "tap 189 369",  "wait 1.8",
                                            "shot spa.png", "background",
                                            "frames 10",    "foreground",
                                            "frames 2",     "ad banner-height 120",
                                            "frames 2",     "shot spa-banner.png",
                                            "quit"};
    testing_support::TempDir software;
    testing_support::TempDir window;
    play(software.path(), lines);
    const Played run = play(window.path(), lines, windowRun(prefix), "--renderer gles2");
    // The window drew with GLES2 from start to end: no context refused, no GPU given up.
    EXPECT_NE(run.output.find("gles2 present"), std::string::npos) << run.output;
    EXPECT_EQ(run.trace.find(" renderer "), std::string::npos) << run.trace;
    for (const std::string& name : shotsIn(lines)) compareShot(software.path(), window.path(), name);
}

// The ways SDL makes the window's context on X11: GLX's ES profile where it has one, else EGL.
struct WayIn {
    const char* name;
    const char* env;
    const char* said;  // what the frame statistics say of it, or null where the machine decides
};

void PrintTo(const WayIn& w, std::ostream* os) {
    *os << w.name;
}

class WindowContext : public WindowRenderer, public ::testing::WithParamInterface<WayIn> {};

TEST_P(WindowContext, AWindowThatShowsTheDevicesPixelsIsShotFromItsOwnFramebuffer) {
    // 320x568 fits the virtual display unshrunk: the shot reads what the window's framebuffer holds.
    const std::vector<std::string> lines = {"wait 1", "shot splash.png", "quit"};
    testing_support::TempDir software;
    testing_support::TempDir window;
    play(software.path(), lines, "", "--window 320x568");
    const Played run =
        play(window.path(), lines, windowRun(prefix, GetParam().env), "--renderer gles2 --window 320x568");
    EXPECT_NE(run.output.find("gles2 present"), std::string::npos) << run.output;
    if (GetParam().said != nullptr) {
        EXPECT_NE(run.output.find(std::string("gles2 present through ") + GetParam().said), std::string::npos)
            << run.output;
    }
    compareShot(software.path(), window.path(), "splash.png");
}

INSTANTIATE_TEST_SUITE_P(WaysIn, WindowContext,
                         ::testing::Values(WayIn{"AsSdlChooses", "", nullptr},
                                           WayIn{"ThroughEgl", "SDL_VIDEO_X11_FORCE_EGL=1", "EGL"}),
                         [](const ::testing::TestParamInfo<WayIn>& p) { return std::string(p.param.name); });

// A GLES2 window that cannot be had or cannot go on, and how the window then shows the software frames.
struct Fault {
    const char* name;
    const char* env;
    bool keepsContext;  // the window's GL context shows the software frames (else a plain window does)
};

void PrintTo(const Fault& f, std::ostream* os) {
    *os << f.name;
}

class WindowFallback : public WindowRenderer, public ::testing::WithParamInterface<Fault> {};

TEST_P(WindowFallback, LeavesOneTraceLineAndTheSoftwareRendererDraws) {
    const std::vector<std::string> lines = {"wait 1", "shot splash.png", "quit"};
    testing_support::TempDir software;
    testing_support::TempDir window;
    play(software.path(), lines);
    const Played run = play(window.path(), lines, windowRun(prefix, GetParam().env), "--renderer gles2");
    EXPECT_NE(run.trace.find(" renderer software (gles2: "), std::string::npos) << run.trace;
    EXPECT_EQ(run.output.find("gles2 present") != std::string::npos, GetParam().keepsContext) << run.output;
    // Whatever the driver says, the reason stays on its trace line.
    const std::regex traceLine("[0-9]+\\.[0-9]{3} [a-z-]+( .*)?");
    std::istringstream trace(run.trace);
    for (std::string line; std::getline(trace, line);)
        EXPECT_TRUE(std::regex_match(line, traceLine)) << "not a trace line: " << line;
    // The software renderer's frame, to the pixel.
    const testing_support::ImageDifference d = compareShot(software.path(), window.path(), "splash.png");
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.differing, 0) << d.describe();
    EXPECT_EQ(d.worst, 0) << d.describe();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WindowFallback,
    ::testing::Values(
        // SDL cannot load a GL library from a path that holds none: no GL window, by either way in.
        Fault{"NoGlLibrary", "SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1", false},
        // The context is made but the backend's shaders do not build: the window is made again without GL.
        Fault{"BrokenShaders", "WS_GLES2_BROKEN_SHADERS=1", false},
        // The splash's background is past the limit: the GPU gives up at the first frame, and the software
        // frames are shown through the window's context.
        Fault{"ImagePastTheTextureLimit", "WS_GLES2_TEXTURE_LIMIT=1200", true}),
    [](const ::testing::TestParamInfo<Fault>& p) { return std::string(p.param.name); });

}  // namespace
