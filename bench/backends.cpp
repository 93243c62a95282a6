// The busiest frame of every scene of the play-through (tests/scripts/all_levels.script), drawn again and again by
// each backend: the software one and GLES2 (on the headless EGL context; llvmpipe here). The play-through runs once
// per window size with the game laid out for that size; per scene the draw list with the most quads is kept (its
// images stay alive with it) and each backend then draws that list as a whole frame. The GLES2 figure waits for the
// GPU (glFinish) so that it counts the drawing, not only the queueing; neither figure reads the frame back.
//
// Counters per benchmark: quads, draw calls and batches of the frame, and the frame's texture memory in MB (GLES2:
// what a backend that drew only this frame holds, canvases included; software: the bytes of the distinct images the
// frame shows, which it draws straight from CPU memory; GLES2 counts whole atlas pages).
//
// On llvmpipe the GPU is the CPU: the real time of a GLES2 frame is mostly its rasteriser threads (the CPU column is
// only the calling thread), so it follows the machine's load and LP_NUM_THREADS (printed at the start).
// LP_NUM_THREADS=1 gives the steadiest figure of the work a frame asks for.
//
//     build/default/bench/bench_backends [--sizes WxH,...] [Google Benchmark flags]
//                                        (default sizes 640x1136,1080x2340)
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Session.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/render/Gles2Backend.h"
#include "engine/render/HeadlessGl.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"
#include "support/ScriptPlay.h"

namespace {

struct Busiest {
    engine::DrawList list;
    engine::Affine toPixels;
    int width = 0;
    int height = 0;
};

// Plays the whole play-through at one window size; per scene name the list of its busiest frame.
bool collectBusiest(const std::string& script, int w, int h, std::map<std::string, Busiest>& out) {
    desktop::Options o;
    o.window = engine::Size(static_cast<float>(w), static_cast<float>(h));
    return bench_support::playScript(script, o, [&](desktop::Session& session) {
        session.afterFrame = [&] {
            engine::Director* d = engine::Director::getInstance();
            const engine::Scene* running = d->getRunningScene();
            if (running == nullptr || d->getView() == nullptr) return;
            engine::DrawList list;
            engine::Renderer::collect(*running, engine::Affine::identity(), list);
            Busiest& b = out[running->sceneName()];
            if (!b.list.quads.empty() && list.quads.size() <= b.list.quads.size()) return;
            engine::Renderer::sortByGlobalZ(list);
            list.clip.reset();
            b.list = std::move(list);
            b.toPixels = engine::Renderer::worldToPixels(*d->getView());
            b.width = w;
            b.height = h;
        };
    });
}

// Bytes of the distinct images a frame shows: what the frame needs in texture memory.
std::size_t imageBytes(const engine::DrawList& list) {
    std::set<const engine::Image*> seen;
    std::size_t bytes = 0;
    for (const engine::Quad& q : list.quads)
        if (q.image && seen.insert(q.image.get()).second)
            bytes += static_cast<std::size_t>(q.image->width()) * static_cast<std::size_t>(q.image->height()) * 4;
    return bytes;
}

void drawOnce(engine::RenderBackend& backend, const Busiest& frame, engine::HeadlessGl* gl) {
    if (gl != nullptr) gl->bindFramebuffer(frame.width, frame.height);
    backend.beginFrame(frame.width, frame.height, engine::Renderer::kClearColor);
    backend.drawFrame(frame.list, frame.toPixels);
    if (gl != nullptr) glFinish();
}

// `gl` null: the software backend. Otherwise a new GLES2 backend for this frame alone, so that its texture memory is
// the frame's; its uploads happen in a first frame that is not timed.
void drawFrames(benchmark::State& state, const Busiest& frame, engine::HeadlessGl* gl) {
    std::shared_ptr<engine::RenderBackend> backend;
    std::string error;
    if (gl != nullptr)
        backend = engine::Gles2Backend::create(error);
    else
        backend = std::make_shared<engine::PixmanBackend>();
    if (!backend) {
        state.SkipWithError(("no GLES2 backend: " + error).c_str());
        return;
    }
    drawOnce(*backend, frame, gl);
    for (auto _ : state) drawOnce(*backend, frame, gl);
    if (!backend->failure().empty()) {
        state.SkipWithError(("backend failed: " + backend->failure()).c_str());
        return;
    }
    const engine::RenderBackend::Stats s = backend->stats();
    state.counters["quads"] = static_cast<double>(s.quads);
    state.counters["drawCalls"] = static_cast<double>(s.drawCalls);
    state.counters["batches"] = static_cast<double>(s.batches);
    // Software draws the images from CPU memory; GLES2 holds them as textures.
    const std::size_t bytes = gl != nullptr ? s.textureBytes : imageBytes(frame.list);
    state.counters["textureMB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<int, int>> sizes;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc) {
            std::istringstream list(argv[++i]);
            std::string one;
            while (std::getline(list, one, ',')) {
                int w = 0, h = 0;
                if (std::sscanf(one.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
                    std::cerr << "bench_backends: bad size " << one << "\n";
                    return 2;
                }
                sizes.emplace_back(w, h);
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (sizes.empty()) sizes = {{640, 1136}, {1080, 2340}};
    const std::string script = std::string(WS_SOURCE_DIR) + "/tests/scripts/all_levels.script";

    // Frames keyed "WxH/scene"; their images live as long as the lists do.
    std::map<std::string, Busiest> frames;
    for (const auto& [w, h] : sizes) {
        std::map<std::string, Busiest> busiest;
        if (!collectBusiest(script, w, h, busiest)) return 1;
        for (auto& [scene, b] : busiest)
            frames[std::to_string(w) + "x" + std::to_string(h) + "/" + scene] = std::move(b);
    }

    std::string error;
    std::unique_ptr<engine::HeadlessGl> gl = engine::HeadlessGl::create(error);
    if (!gl) {
        std::cerr << "bench_backends: no GLES2 (" << error << "); software only\n";
    } else {
        const char* threads = std::getenv("LP_NUM_THREADS");
        std::cerr << "bench_backends: GL_RENDERER " << gl->rendererName() << ", LP_NUM_THREADS "
                  << (threads != nullptr ? threads : "unset") << "\n";
    }

    for (const auto& [key, frame] : frames) {
        const Busiest* f = &frame;
        benchmark::RegisterBenchmark(("busiest/" + key + "/software").c_str(),
                                     [f](benchmark::State& s) { drawFrames(s, *f, nullptr); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (gl)
            benchmark::RegisterBenchmark(("busiest/" + key + "/gles2").c_str(),
                                         [&gl, f](benchmark::State& s) { drawFrames(s, *f, gl.get()); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
