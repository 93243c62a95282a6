// Every frame of the whole play-through (tests/scripts/all_levels.script), stepped and drawn by the software
// renderer as a window would draw it, at each window size (the game laid out for that window, as a window of that
// size runs it; the script's points follow the layout): per scene the median, 99th-percentile and worst frame, and per
// scene change (the request, the fade and the first frame of the new scene) its longest frame, split into the frame
// step (scene creation, images handed over) and the drawing. The anchor beside them is a memcpy of one frame at that
// size, measured in the same run.
//
//     build/default/bench/bench_frames [--sampled] [--paced] [--script FILE] [WxH ...]   (default 640x1136 1080x2340)
//
// --sampled draws without the software backend's scaled copies (every scaled image resampled on every frame).
// --paced gives each frame of a scene change a sixtieth of a second, as a window's frame loop does, so that the
// decoding threads get the time between frames that they have on a device; other frames follow each other at once.
// --script plays another script than the whole play-through (a launch alone, to look at its first frame).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Session.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/TransitionFade.h"
#include "engine/core/View.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"
#include "support/ScriptPlay.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The best of a few memcpy runs of one frame's pixels.
double memcpyMs(int w, int h) {
    std::vector<std::uint32_t> from(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xff336699u);
    std::vector<std::uint32_t> to(from.size());
    double best = 1e9;
    for (int i = 0; i < 200; ++i) {
        const auto began = Clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        best = std::min(best, ms(Clock::now() - began));
        if (to[from.size() / 2] != from[from.size() / 2]) return -1;
    }
    return best;
}

struct Series {
    std::vector<double> frames;
    [[nodiscard]] double at(double q) const {
        std::vector<double> s = frames;
        std::sort(s.begin(), s.end());
        const auto i = static_cast<std::size_t>(std::lround(q * static_cast<double>(s.size() - 1)));
        return s[std::min(i, s.size() - 1)];
    }
};

// One play-through at one window size; false when the script failed.
bool playAt(const std::string& script, int w, int h, bool copies, bool paced) {
    // Scenes in the order they first ran, and the changes in the order they happened.
    std::vector<std::string> sceneOrder;
    std::map<std::string, Series> scenes;
    struct Change {
        std::string name;
        double longest = 0, step = 0, draw = 0;  // the longest frame and its two parts
    };
    std::vector<Change> changes;
    double total = 0;
    std::size_t frames = 0;
    // The backend first, as a window makes it: its first frame's memory is readied while the game starts.
    auto backend = std::make_shared<engine::PixmanBackend>();
    backend->setScaledCopies(copies);
    backend->prepareFrame(w, h);
    engine::Renderer renderer(backend);
    Clock::time_point began;
    Change change;
    std::string settled;    // the last scene that ran on its own
    bool changing = false;  // a change is under way: a request pending, a fade, or the new scene's first frame
    desktop::Options o;
    o.decodeAhead = true;  // decoded ahead on the worker threads, as a window does
    o.window = engine::Size(static_cast<float>(w), static_cast<float>(h));
    const bool played = bench_support::playScript(script, o, [&](desktop::Session& session) {
        session.beforeFrame = [&began] { began = Clock::now(); };
        session.afterFrame = [&] {
            engine::Director* d = engine::Director::getInstance();
            const engine::Scene* running = d->getRunningScene();
            const Clock::time_point stepped = Clock::now();
            renderer.drawFrame(running, *d->getView());
            const Clock::time_point drawn = Clock::now();
            const double t = ms(drawn - began);
            total += t;
            ++frames;
            const bool fading = dynamic_cast<const engine::TransitionFade*>(running) != nullptr;
            const std::string name = running != nullptr ? running->sceneName() : "";
            const bool arrived = !fading && name != settled;
            const bool pending = d->getPendingScene() != nullptr;
            if (changing || fading || pending || arrived) {
                if (t > change.longest) change = Change{"", t, ms(stepped - began), ms(drawn - stepped)};
                if (paced) std::this_thread::sleep_until(began + std::chrono::microseconds(16667));
                changing = fading || pending;
                // The change ends with the first frame of the scene it led to (which may be the one it left).
                if (!changing) {
                    change.name = settled + " -> " + name;
                    changes.push_back(change);
                    change = Change{};
                    if (scenes.count(name) == 0) sceneOrder.push_back(name);
                    scenes[name];
                    settled = name;
                }
                return;
            }
            scenes[name].frames.push_back(t);
        };
    });

    const double anchor = memcpyMs(w, h);
    std::printf("\n%dx%d: %zu frames, %.0f ms stepped and drawn (%.2f ms a frame); memcpy of a frame %.3f ms\n", w, h,
                frames, total, total / static_cast<double>(std::max<std::size_t>(frames, 1)), anchor);
    std::printf("%-26s %7s %8s %8s %8s %8s\n", "scene", "frames", "median", "p99", "worst", "p99/memcpy");
    for (const std::string& name : sceneOrder) {
        const Series& s = scenes[name];
        if (s.frames.empty()) continue;
        std::printf("%-26s %7zu %8.2f %8.2f %8.2f %8.1fx\n", name.c_str(), s.frames.size(), s.at(0.5), s.at(0.99),
                    s.at(1.0), s.at(0.99) / anchor);
    }
    std::printf("%-52s %9s %7s %7s\n", "scene change", "longest", "step", "draw");
    for (const Change& c : changes) std::printf("%-52s %9.2f %7.2f %7.2f\n", c.name.c_str(), c.longest, c.step, c.draw);
    return played;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script = std::string(WS_SOURCE_DIR) + "/tests/scripts/all_levels.script";
    std::vector<std::pair<int, int>> sizes;
    bool copies = true;
    bool paced = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sampled") {
            copies = false;
            continue;
        }
        if (std::string(argv[i]) == "--paced") {
            paced = true;
            continue;
        }
        if (std::string(argv[i]) == "--script" && i + 1 < argc) {
            script = argv[++i];
            continue;
        }
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
            std::cerr << "usage: bench_frames [--sampled] [--paced] [--script FILE] [WxH ...]\n";
            return 2;
        }
        sizes.emplace_back(w, h);
    }
    if (sizes.empty()) sizes = {{640, 1136}, {1080, 2340}};
    for (const auto& [w, h] : sizes)
        if (!playAt(script, w, h, copies, paced)) return 1;
    return 0;
}
