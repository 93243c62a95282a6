#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/core/View.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/RenderTexture.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Random.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

using namespace engine;

namespace {

constexpr int kW = 640;
constexpr int kH = 1136;

// Fixture art written once per run into a temporary folder and found through the asset search path.
class Art {
public:
    Art() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ws-bench-XXXXXX").string();
        // mkdtemp replaces the X letters in place. On failure m_dir stays empty, which the
        // destructor tests before removing anything.
        if (char* made = ::mkdtemp(pattern.data())) m_dir = made;
        FileUtils::getInstance()->setSearchPaths({m_dir});
        // Layer 0 is an opaque background; the others are overlays with soft transparent regions.
        for (int layer = 0; layer < 5; ++layer) {
            write("layer" + std::to_string(layer) + ".png", kW, kH, [layer](int x, int y) {
                const auto r = static_cast<std::uint8_t>((x * 255) / kW);
                const auto g = static_cast<std::uint8_t>((y * 255) / kH);
                const auto b = static_cast<std::uint8_t>(layer * 50);
                if (layer == 0) return packArgb(255, r, g, b);
                const double wave = 0.5 + 0.5 * std::sin((x + y * (layer + 1)) * 0.01 + layer);
                // Clear below 0.4, opaque above 0.8 and a ramp between: a wave of 0.6 gives 0.2 *
                // 637, so alpha 127. At 0.8 the ramp reaches 254, so it never overflows the byte.
                const auto a = static_cast<std::uint8_t>(wave < 0.4 ? 0 : wave > 0.8 ? 255 : (wave - 0.4) * 637.0);
                // Colours are premultiplied: red 200 at alpha 127 is stored as 99. The other
                // pictures likewise keep each channel at or below alpha.
                return packArgb(a, static_cast<std::uint8_t>(r * a / 255), static_cast<std::uint8_t>(g * a / 255),
                                static_cast<std::uint8_t>(b * a / 255));
            });
        }
        write("item.png", 100, 100, [](int x, int y) {
            // Distance from the centre in units of the radius; 49.5 is the middle of the pixel
            // indices 0 to 99. The disc is solid up to 0.8 and then fades, so 0.9 gives alpha 127.
            const double d = std::hypot(x - 49.5, y - 49.5) / 50.0;
            const auto a = static_cast<std::uint8_t>(d >= 1.0 ? 0 : d < 0.8 ? 255 : (1.0 - d) * 1275.0);
            return packArgb(a, a, static_cast<std::uint8_t>(a / 2), 0);
        });
        write("spark.png", 32, 32, [](int x, int y) {
            const double d = std::hypot(x - 15.5, y - 15.5) / 16.0;
            // No solid core here: alpha falls evenly from the centre, with 127 at half the radius.
            const auto a = static_cast<std::uint8_t>(d >= 1.0 ? 0 : (1.0 - d) * 255.0);
            return packArgb(a, a, a, a);
        });
        write("brush.png", 64, 64, [](int x, int y) {
            const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            // Solid to 0.7 of the radius, then a soft rim; the factor 850 brings the remaining 0.3
            // up to 255.
            const auto a = static_cast<std::uint8_t>(d >= 1.0 ? 0 : d < 0.7 ? 255 : (1.0 - d) * 850.0);
            return packArgb(a, a, a, a);
        });
    }
    ~Art() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // needs it.
    Art(const Art&) = delete;
    Art& operator=(const Art&) = delete;

private:
    template <class F>
    void write(const std::string& name, int w, int h, F pixel) {
        Image img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.setPixel(x, y, pixel(x, y));
        img.savePng(m_dir + "/" + name);
    }
    std::string m_dir;
};

ParticleConfig emitterConfig(float angle) {
    ParticleConfig c;
    c.maxParticles = 80;
    c.lifespan = 1.5f;
    c.lifespanVariance = 0.3f;
    c.angle = angle;
    c.angleVariance = 40.f;
    c.speed = 150.f;
    c.speedVariance = 40.f;
    c.gravity = Vec2(0.f, -100.f);
    c.startSize = 32.f;
    c.startSizeVariance = 8.f;
    c.finishSize = 8.f;
    c.rotationEnd = 180.f;
    c.startColor = Color4F{1.f, 0.8f, 0.3f, 1.f};
    c.startColorVariance = Color4F{0.f, 0.2f, 0.2f, 0.f};
    c.finishColor = Color4F{1.f, 0.2f, 0.6f, 0.f};
    c.blend = BlendFunc::ADDITIVE;
    return c;
}

// The argument selects the scene's parts, to show where a frame's time goes: 1 the five full-frame layers,
// 2 the full-frame canvas, 4 the upright sprites, 8 the rotated ones, 16 the emitters; 31 is the whole scene.
void BM_Frame(benchmark::State& state) {
    Art art;
    Director::reset();
    Director::getInstance()->setView(std::make_unique<View>(Size(kW, kH), "bench"));
    // A fixed seed gives the emitters the same random sequence on every call, so runs draw
    // comparable particles.
    seedRandom(1);
    auto scene = Scene::create();
    const int parts = static_cast<int>(state.range(0));
    for (int layer = 0; layer < 5 && (parts & 1) != 0; ++layer) {
        Sprite* s = scene->addChild(Sprite::create("layer" + std::to_string(layer) + ".png"));
        s->setPosition(kW / 2.f, kH / 2.f);
    }
    RenderTexture* canvas = scene->addChild(RenderTexture::create(kW, kH));
    canvas->setPosition(kW / 2.f, kH / 2.f);
    canvas->clear(0.2f, 0.3f, 0.8f, 0.6f);
    // The canvas is always in the scene and only hidden when not selected, so argument 0 measures
    // a frame in which nothing is visible.
    canvas->setVisible((parts & 2) != 0);
    for (int i = 0; i < 60; ++i) {
        // Every third sprite belongs to the rotated group, which gives 20 rotated and 40 upright
        // out of 60. Sprite 0 is in the rotated group although its angle comes out as 0.
        if ((parts & (i % 3 == 0 ? 8 : 4)) == 0) continue;
        Sprite* s = scene->addChild(Sprite::create("item.png"));
        const int column = i % 6;
        const int row = i / 6;
        // Six columns by ten rows: sprite 59 lands in column 5, row 9, at (560, 1025), still
        // inside the frame.
        s->setPosition(60.f + static_cast<float>(column * 100), 80.f + static_cast<float>(row * 105));
        if (i % 3 == 0) s->setRotation(static_cast<float>(i * 7));
        if (i % 4 == 0) s->setColor(Color3B{255, 200, 120});
        if (i % 5 == 0) s->setScale(1.1f);
    }
    std::vector<ParticleSystem*> emitters;
    auto spark = TextureCache::getInstance()->image("spark.png");
    for (float angle : {60.f, 120.f}) {
        if ((parts & 16) == 0) break;
        ParticleSystem* p = scene->addChild(ParticleSystem::create(emitterConfig(angle), spark));
        p->setPosition(angle * 4.f, 300.f);
        emitters.push_back(p);
    }
    // Runs three seconds of simulated time, longer than the longest particle life, so the emitters
    // have settled before timing starts. Without emitters the loop does nothing.
    for (int i = 0; i < 180; ++i)
        for (ParticleSystem* p : emitters) p->update(1.f / 60.f);

    Renderer renderer;
    const View& view = *Director::getInstance()->getView();
    std::size_t particles = 0;
    // Counted once, since the timed loop only draws and never updates the scene: every iteration
    // renders the same particles.
    for (ParticleSystem* p : emitters) particles += p->getParticleCount();
    for (auto _ : state) {
        const Image& frame = renderer.drawFrame(scene.get(), view);
        // These two calls stop the compiler from discarding a frame that nothing else reads.
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = static_cast<double>(particles);
    // The scene goes before the director is reset, and the cache last, so the next call decodes
    // its own pictures.
    scene.reset();
    Director::reset();
    TextureCache::getInstance()->removeAll();
}
// The whole scene comes first, then the empty one as a base, then each part alone.
BENCHMARK(BM_Frame)->Arg(31)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// One eraser stroke of 600 units over a white canvas, drawn as the game draws it; the two variants beside it draw
// the same pixels with 128-bit vectors only, and through one pixman composite per dab (the anchor).
void eraserStroke(benchmark::State& state, const std::shared_ptr<PixmanBackend>& backend) {
    Art art;
    if (backend) Renderer::setCanvasBackend(backend);
    auto canvas = RenderTexture::create(kW, kH);
    auto brush = Sprite::create("brush.png");
    brush->setBlendFunc(BlendFunc::ERASER);
    for (auto _ : state) {
        state.PauseTiming();
        canvas->clear(1.f, 1.f, 1.f, 1.f);
        state.ResumeTiming();
        canvas->eraseStroke(*brush, Vec2(20.f, 560.f), Vec2(620.f, 570.f));
        benchmark::DoNotOptimize(canvas->getImage().data());
    }
    canvas.reset();
    Renderer::setCanvasBackend(nullptr);
    TextureCache::getInstance()->removeAll();
}

void BM_EraserStroke600(benchmark::State& state) {
    eraserStroke(state, nullptr);
}
BENCHMARK(BM_EraserStroke600)->Unit(benchmark::kMillisecond);

void BM_EraserStroke600NarrowVectors(benchmark::State& state) {
    PixmanBackend::setWideErase(false);
    eraserStroke(state, nullptr);
    PixmanBackend::setWideErase(true);
}
BENCHMARK(BM_EraserStroke600NarrowVectors)->Unit(benchmark::kMillisecond);

void BM_EraserStroke600Composited(benchmark::State& state) {
    auto composited = std::make_shared<PixmanBackend>();
    composited->setDirectErase(false);
    eraserStroke(state, composited);
}
BENCHMARK(BM_EraserStroke600Composited)->Unit(benchmark::kMillisecond);

// Copies 640 * 1136 pixels of 4 bytes, 2,908,160 bytes per iteration, with no drawing at all.
void BM_FrameMemcpy(benchmark::State& state) {
    std::vector<std::uint32_t> from(static_cast<std::size_t>(kW) * kH, 0xff336699u);
    std::vector<std::uint32_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
