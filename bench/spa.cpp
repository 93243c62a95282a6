// The facial spa's costliest input and a whole frame of it: one mask-brush move across the whole face (one
// eraser dab per unit of travel plus the immediate render of the canvas), and one frame step with the scene
// drawn by the software renderer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "care/Spa_View.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/core/View.h"
#include "engine/host/FileUtils.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/store/UserDefault.h"
#include "shell/GameGlobals.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// The spa with its page advance opened up, so that the brush page can be reached without playing page 0.
class BenchSpa : public Spa_View {
public:
    using CareActivity::advancePage;
};

struct SpaRun {
    BenchSpa* spa = nullptr;
    std::string dataFolder;

    SpaRun() {
        std::string pattern = (fs::temp_directory_path() / "ws-bench-spa-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) dataFolder = pattern;
        UserDefault::setDataFolder(dataFolder);
        FileUtils::getInstance()->setSearchPaths({WS_ASSET_BUILD_DIR});
        // The layout start-up publishes for a 640 x 1136 window.
        screenSize = Size(640.f, 1136.f);
        ViewResolutionSize = Size(640.f, 1136.f);
        Director::reset();
        Director* director = Director::getInstance();
        auto view = std::make_unique<View>(Size(640.f, 1136.f), "bench");
        view->setDesignResolutionSize(640.f, 1136.f, ResolutionPolicy::FixedWidth);
        director->setView(std::move(view));
        auto scene = Scene::create();
        auto layer = std::make_unique<BenchSpa>();
        layer->init();
        spa = scene->addChild(std::move(layer));
        director->runWithScene(std::move(scene));
        steps(1.1);
    }
    ~SpaRun() {
        Director::reset();
        UserDefault::destroyInstance();
        std::error_code ignored;
        if (!dataFolder.empty()) fs::remove_all(dataFolder, ignored);
    }
    SpaRun(const SpaRun&) = delete;
    SpaRun& operator=(const SpaRun&) = delete;

    static void steps(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60.0) Director::getInstance()->step(1.0 / 60.0);
    }
    void touch(TouchPhase phase, const Vec2& world) const {
        Director* director = Director::getInstance();
        EventDispatcher::getInstance()->dispatchTouch(director->getRunningScene(), phase, 0, world);
    }
    [[nodiscard]] Vec2 iconCentre(int tool) const {
        const Rect box = spa->panelIcon(tool)->getWorldBoundingBox();
        return {box.getMidX(), box.getMidY()};
    }
};

void BM_SpaBrushMoveAcrossTheFace(benchmark::State& state) {
    SpaRun run;
    run.spa->advancePage();
    SpaRun::steps(0.8);
    // Spots out of reach, so that the brush step never completes and every move erases.
    for (int i = 0; i < Spa_View::kSpots; ++i) run.spa->spot(i)->setPosition(50000.f, 50000.f);
    run.touch(TouchPhase::Began, run.iconCentre(4));
    const Vec2 corners[2] = {Vec2(10.f, 10.f), Vec2(630.f, 1126.f)};
    int next = 0;
    for (auto _ : state) {
        run.touch(TouchPhase::Moved, corners[next]);
        next ^= 1;
    }
    if (run.spa->selectedTool() != 4) state.SkipWithError("the brush was not held through the run");
    run.touch(TouchPhase::Ended, corners[next]);
    state.counters["dabs_per_move"] = static_cast<double>(static_cast<int>(corners[0].distance(corners[1])));
}
BENCHMARK(BM_SpaBrushMoveAcrossTheFace)->Unit(benchmark::kMicrosecond);

void BM_SpaFrameWithRender(benchmark::State& state) {
    SpaRun run;
    Renderer renderer;
    Director* director = Director::getInstance();
    for (auto _ : state) {
        director->step(1.0 / 60.0);
        const Image& frame = renderer.drawFrame(director->getRunningScene(), *director->getView());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_SpaFrameWithRender)->Unit(benchmark::kMillisecond);

void BM_SpaFrameStepOnly(benchmark::State& state) {
    SpaRun run;
    Director* director = Director::getInstance();
    for (auto _ : state) director->step(1.0 / 60.0);
}
BENCHMARK(BM_SpaFrameStepOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
