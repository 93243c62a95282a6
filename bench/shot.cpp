// Writing a shot: the splash screen's first frame and the main screen (as headless runs draw them) written as PNG
// files at three window sizes, beside two anchors measured in the same run: a memcpy of the frame, and libpng
// writing the same pixels row by row with the sub filter at zlib's fastest level, one thread (how shots were
// written before they were deflated in bands on several threads).
//
//     build/default/bench/bench_shot [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Session.h"
#include "engine/render/Image.h"
#include "support/ScriptPlay.h"

namespace {

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{640, 1136}, {1080, 2340}, {1536, 2048}};
const char* const kScreens[] = {"splash", "main"};

// The frame of a screen (0: the splash at launch, 1: the main screen) at a size, drawn once through a headless
// session's shot and read back.
const engine::Image& frame(int screen, int size) {
    static std::map<int, engine::Image> frames;
    const int key = screen * 16 + size;
    if (auto it = frames.find(key); it != frames.end()) return it->second;
    const std::string file = "/tmp/bench_shot_" + std::to_string(getpid()) + "_" + std::to_string(key) + ".png";
    desktop::Options options;
    options.headless = true;
    options.window = engine::Size(static_cast<float>(kSizes[size].w), static_cast<float>(kSizes[size].h));
    const std::string script = file + ".script";
    if (std::FILE* f = std::fopen(script.c_str(), "w")) {
        std::fprintf(f, "%sshot %s\n", screen == 0 ? "" : "wait 7\n", file.c_str());
        std::fclose(f);
    }
    engine::Image image;
    if (!bench_support::playScript(script, options, nullptr) || !image.loadPng(file)) image = engine::Image();
    std::remove(file.c_str());
    std::remove(script.c_str());
    return frames[key] = std::move(image);
}

// The frame a benchmark of (screen, size) writes, labelled; null (the run skipped) when it could not be drawn.
const engine::Image* frameOf(benchmark::State& state) {
    const int screen = static_cast<int>(state.range(0)), size = static_cast<int>(state.range(1));
    const engine::Image& image = frame(screen, size);
    if (image.empty()) {
        state.SkipWithError("no frame");
        return nullptr;
    }
    state.SetLabel(std::string(kScreens[screen]) + " " + std::to_string(kSizes[size].w) + "x" +
                   std::to_string(kSizes[size].h));
    return &image;
}

// Writes the frame of the benchmark's arguments again and again through `write`, and counts the file's bytes.
void saveShots(benchmark::State& state, bool (*write)(const engine::Image&, const std::string&)) {
    const engine::Image* shot = frameOf(state);
    if (shot == nullptr) return;
    const std::string file = "/tmp/bench_shot_" + std::to_string(getpid()) + ".png";
    for (auto _ : state)
        if (!write(*shot, file)) state.SkipWithError("cannot write");
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f != nullptr) {
        std::fseek(f, 0, SEEK_END);
        state.counters["bytes"] = static_cast<double>(std::ftell(f));
        std::fclose(f);
    }
    std::remove(file.c_str());
}

// The anchor: libpng on one thread, straight RGBA rows, the sub filter, zlib level 1.
bool writeWithLibpng(const engine::Image& image, const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<std::size_t>(image.width()) * 4);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()), static_cast<png_uint_32>(image.height()), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, 0, PNG_FILTER_SUB);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const std::uint32_t px = image.pixel(x, y);
                const unsigned a = px >> 24;
                const unsigned c[3] = {(px >> 16) & 0xffu, (px >> 8) & 0xffu, px & 0xffu};
                for (int i = 0; i < 3; ++i)
                    row[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(i)] =
                        static_cast<png_byte>(a == 0 ? 0 : std::min(255u, (c[i] * 255 + a / 2) / a));
                row[static_cast<std::size_t>(x) * 4 + 3] = static_cast<png_byte>(a);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
}

void BM_SaveShot(benchmark::State& state) {
    saveShots(state, [](const engine::Image& image, const std::string& file) { return image.savePng(file); });
}

void BM_SaveShotOneThreadLibpng(benchmark::State& state) {
    saveShots(state, writeWithLibpng);
}

void BM_ShotMemcpy(benchmark::State& state) {
    const engine::Image& image = frame(0, static_cast<int>(state.range(0)));
    std::vector<std::uint32_t> to(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (auto _ : state) {
        std::memcpy(to.data(), image.data(), to.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
    }
    state.SetLabel(std::to_string(image.width()) + "x" + std::to_string(image.height()));
}

void screensAndSizes(benchmark::internal::Benchmark* b) {
    for (int screen = 0; screen < 2; ++screen)
        for (int size = 0; size < 3; ++size) b->Args({screen, size});
}

}  // namespace

BENCHMARK(BM_SaveShot)->Apply(screensAndSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveShotOneThreadLibpng)->Apply(screensAndSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShotMemcpy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
