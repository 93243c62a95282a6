#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Presenter.h"
#include "Session.h"
#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

// Frames drawn straight into the window's surface hold the pixels the renderer draws into a frame of its own
// (scaled layers and their kept copies included), and presenting them shows those pixels.
TEST(SurfacePresenter, FramesDrawnIntoTheWindowsSurfaceAreTheFramesDrawnApart) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const TempDir dir;
    desktop::Options options;
    options.headless = true;
    options.quietLog = true;
    options.dataDir = dir.path();
    options.window = engine::Size(480.f, 852.f);
    desktop::Session session(options);
    session.wait(3.0);

    // A window smaller than the device, as on a small display: every layer is drawn scaled.
    const int w = 300, h = 532;
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    std::string error;
    std::unique_ptr<desktop::Presenter> presenter =
        desktop::Presenter::open(window, desktop::PresentKind::Surface, error);
    ASSERT_NE(presenter, nullptr) << error;
    EXPECT_EQ(presenter->pixelsToDrawInto(w + 1, h), nullptr) << "a frame of another size is copied";
    desktop::ScaledFrames inPlace;
    engine::Renderer apart;
    engine::Director* director = engine::Director::getInstance();
    for (int i = 0; i < 4; ++i) {
        session.frame();
        std::uint32_t* pixels = presenter->pixelsToDrawInto(w, h);
        ASSERT_NE(pixels, nullptr);
        inPlace.drawInto(director->getRunningScene(), *director->getView(), pixels, w, h);
        presenter->presentDrawn();
        apart.drawScene(director->getRunningScene(), *director->getView(), w, h);
        const engine::Image& frame = apart.backend().readFrame();
        ASSERT_EQ(frame.width(), w);
        const SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(std::memcmp(surface->pixels, frame.data(), frame.bytes()), 0) << "frame " << i;
    }
    presenter.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
