// The window's cost per frame at three device sizes, on a real display (run it under xvfb-run where there is
// none): drawing the running scene and handing the frame to the window, the old way (drawn at the device's
// pixels, uploaded into a GL texture that scales it to the window) against the new one (drawn at the window's
// pixels straight into the window's surface where it holds the frame's format, else copied into it).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Presenter.h"
#include "Session.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/render/Renderer.h"

namespace {

enum Path { kDeviceTexture = 0, kWindowSurface = 1 };

double now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void Present(benchmark::State& state) {
    const engine::Size device(static_cast<float>(state.range(0)), static_cast<float>(state.range(1)));
    const auto path = static_cast<Path>(state.range(2));
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) != "x11") {
        state.SkipWithError("needs an X display: run under xvfb-run");
        return;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "ws-bench-XXXXXX").string();
    if (::mkdtemp(dir.data()) == nullptr) dir = std::filesystem::temp_directory_path().string();
    {
        desktop::Options options;
        options.headless = true;
        options.quietLog = true;
        options.dataDir = dir;
        options.window = device;
        desktop::Session session(options);
        // The main screen with its idle animations running.
        session.wait(5.0);

        SDL_Rect usable{0, 0, 0, 0};
        SDL_GetDisplayUsableBounds(0, &usable);
        const SDL_Point size = desktop::fitToDisplay(device, usable);
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, size.x, size.y, SDL_WINDOW_SHOWN);
        std::string error;
        auto presenter = desktop::Presenter::open(
            window, path == kDeviceTexture ? desktop::PresentKind::Texture : desktop::PresentKind::Surface, error);
        if (!presenter) {
            state.SkipWithError(error.c_str());
        } else {
            engine::Renderer renderer;
            desktop::ScaledFrames frames;
            engine::Director* director = engine::Director::getInstance();
            double render = 0, present = 0;
            bool inPlace = false;
            for (auto _ : state) {
                session.frame();
                const double t0 = now();
                std::uint32_t* pixels = path == kWindowSurface ? presenter->pixelsToDrawInto(size.x, size.y) : nullptr;
                inPlace = pixels != nullptr;
                const engine::Image empty;
                if (inPlace) frames.drawInto(director->getRunningScene(), *director->getView(), pixels, size.x, size.y);
                const engine::Image& frame =
                    inPlace ? empty
                    : path == kDeviceTexture
                        ? renderer.drawFrame(director->getRunningScene(), *director->getView())
                        : frames.draw(director->getRunningScene(), *director->getView(), size.x, size.y);
                const double t1 = now();
                if (inPlace)
                    presenter->presentDrawn();
                else
                    presenter->present(frame);
                const double t2 = now();
                render += t1 - t0;
                present += t2 - t1;
            }
            const double n = static_cast<double>(state.iterations());
            state.counters["render_ms"] = render * 1000.0 / n;
            state.counters["present_ms"] = present * 1000.0 / n;
            state.counters["present_per_render"] = render > 0 ? present / render : 0;
            state.counters["fps"] = n / (render + present);
            state.SetLabel(std::string(presenter->name()) + (inPlace ? " (drawn in place) " : " ") +
                           std::to_string(size.x) + "x" + std::to_string(size.y));
        }
        presenter.reset();
        SDL_DestroyWindow(window);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(Present)
    ->ArgNames({"w", "h", "path"})
    ->Args({640, 1136, kDeviceTexture})
    ->Args({640, 1136, kWindowSurface})
    ->Args({1080, 2340, kDeviceTexture})
    ->Args({1080, 2340, kWindowSurface})
    ->Args({1536, 2048, kDeviceTexture})
    ->Args({1536, 2048, kWindowSurface})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// SDL's video starts once for the whole run: a display opened and closed per benchmark can fail to reopen.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) std::fprintf(stderr, "bench_present: no display: %s\n", SDL_GetError());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
