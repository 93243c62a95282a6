#include "Presenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace desktop {

namespace {

// Copies the window's pixels straight into the surface the windowing system shows (X11 shared memory).
class SurfacePresenter final : public Presenter {
public:
    explicit SurfacePresenter(SDL_Window* window) : m_window(window) {}

    [[nodiscard]] SDL_Point size() const override {
        int w = 1, h = 1;
        SDL_GetWindowSize(m_window, &w, &h);
        return {w, h};
    }

    void present(const engine::Image& frame) override {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (!surface || frame.empty()) return;
        const int w = std::min(surface->w, frame.width());
        const int h = std::min(surface->h, frame.height());
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        if (framePixels(*surface)) {
            const auto* src = reinterpret_cast<const unsigned char*>(frame.data());
            auto* dst = static_cast<unsigned char*>(surface->pixels);
            for (int y = 0; y < h; ++y)
                std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                            src + static_cast<std::ptrdiff_t>(y) * frame.stride(), static_cast<std::size_t>(w) * 4);
        } else {
            SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, frame.data(), frame.stride(), surface->format->format,
                              surface->pixels, surface->pitch);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(m_window);
    }

    [[nodiscard]] std::uint32_t* pixelsToDrawInto(int width, int height) override {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (!surface || SDL_MUSTLOCK(surface) || !framePixels(*surface) || surface->w != width ||
            surface->h != height || surface->pitch != width * 4)
            return nullptr;
        return static_cast<std::uint32_t*>(surface->pixels);
    }

    void presentDrawn() override { SDL_UpdateWindowSurface(m_window); }

    [[nodiscard]] const char* name() const override { return "surface"; }

private:
    // Whether the surface holds pixels as the frame does (32-bit words, alpha or padding on top, then red,
    // green, blue).
    static bool framePixels(const SDL_Surface& surface) {
        return surface.format->BytesPerPixel == 4 && surface.format->Rmask == 0x00ff0000u &&
               surface.format->Gmask == 0x0000ff00u && surface.format->Bmask == 0x000000ffu;
    }

    SDL_Window* m_window;
};

// Uploads the frame into a streaming texture that the GPU shows.
class TexturePresenter final : public Presenter {
public:
    TexturePresenter(SDL_Window* window, SDL_Renderer* renderer) : m_window(window), m_renderer(renderer) {}
    ~TexturePresenter() override {
        // The texture belongs to the renderer, so it goes first: destroying the renderer would
        // already free it. The window is left to its owner.
        if (m_texture) SDL_DestroyTexture(m_texture);
        SDL_DestroyRenderer(m_renderer);
    }
    TexturePresenter(const TexturePresenter&) = delete;
    TexturePresenter& operator=(const TexturePresenter&) = delete;

    [[nodiscard]] SDL_Point size() const override {
        int w = 1, h = 1;
        // On a high-density display the output can have more pixels than the window has units, so
        // the renderer is asked first.
        if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0) SDL_GetWindowSize(m_window, &w, &h);
        return {w, h};
    }

    void present(const engine::Image& frame) override {
        if (frame.empty()) return;
        if (!m_texture || frame.width() != m_w || frame.height() != m_h) {
            if (m_texture) SDL_DestroyTexture(m_texture);
            m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          frame.width(), frame.height());
            m_w = frame.width();
            m_h = frame.height();
            if (!m_texture) return;
            SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        }
        SDL_UpdateTexture(m_texture, nullptr, frame.data(), frame.stride());
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

    [[nodiscard]] const char* name() const override { return "texture"; }

private:
    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture = nullptr;
    int m_w = 0;
    int m_h = 0;
};

// A GL renderer whose GL is drawn by the CPU costs more than it saves.
bool softwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
    const std::string name = info.name ? info.name : "";
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kGlRenderer = 0x1F01;
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    return !text || drawnByCpu(reinterpret_cast<const char*>(text));
}

}  // namespace

bool drawnByCpu(const std::string& glRenderer) {
    for (const char* soft : {"llvmpipe", "softpipe", "Software", "SWR", "lavapipe"})
        if (glRenderer.find(soft) != std::string::npos) return true;
    return false;
}

// The scale stays at 1 or below, so a small device is not enlarged, and an empty usable area
// leaves it at 1. A 640x1136 device on 1000x568 gives min(1, 1.56, 0.5) = 0.5, so 320x568. The max
// keeps a side from reaching 0.
SDL_Point fitToDisplay(const engine::Size& device, const SDL_Rect& usable) {
    double scale = 1.0;
    if (usable.w > 0 && usable.h > 0)
        scale = std::min(
            {1.0, usable.w / static_cast<double>(device.width), usable.h / static_cast<double>(device.height)});
    return {std::max(1, static_cast<int>(std::floor(device.width * scale))),
            std::max(1, static_cast<int>(std::floor(device.height * scale)))};
}

bool gpuDevicePresent() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec) || std::filesystem::exists("/dev/dxg", ec);
}

std::unique_ptr<Presenter> Presenter::open(SDL_Window* window, Kind kind, std::string& error) {
    if (kind == Kind::Texture || (kind == Kind::Auto && gpuDevicePresent())) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && (kind == Kind::Texture || !softwareGl(renderer)))
            return std::make_unique<TexturePresenter>(window, renderer);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (kind == Kind::Texture) {
            error = SDL_GetError();
            return nullptr;
        }
    }
    // The window's own framebuffer: without the hint SDL may back it with a GL renderer, which on a machine
    // without a GPU loads a software GL (about 90 MB resident) and presents slower than the plain copy.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) {
        error = SDL_GetError();
        return nullptr;
    }
    // Black until the first frame, its pages touched now rather than in that frame (frames may be drawn there).
    SDL_FillRect(surface, nullptr, 0);
    return std::make_unique<SurfacePresenter>(window);
}

ScaledFrames::ScaledFrames() : m_backend(std::make_shared<engine::PixmanBackend>()), m_renderer(m_backend) {}

const engine::Image& ScaledFrames::draw(const engine::Scene* scene, const engine::View& view, int width, int height) {
    m_renderer.drawScene(scene, view, width, height);
    m_lastScene = scene;
    return m_renderer.backend().readFrame();
}

void ScaledFrames::prepare(int width, int height, bool intoCallersPixels) {
    if (intoCallersPixels)
        m_backend->prepareCopy(width, height);
    else
        m_backend->prepareFrame(width, height);
}

void ScaledFrames::drawInto(const engine::Scene* scene, const engine::View& view, std::uint32_t* pixels, int width,
                            int height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    std::fill_n(pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                engine::Renderer::kClearColor);
    if (scene != m_lastScene) {
        engine::TextureCache::getInstance()->purgeUnused();
        m_lastScene = scene;
    }
    if (scene == nullptr) return;
    m_list.quads.clear();
    m_list.clip.reset();
    engine::Renderer::collect(*scene, engine::Affine::identity(), m_list);
    engine::Renderer::sortByGlobalZ(m_list);
    m_backend->executeInto(m_list, engine::Renderer::worldToFrame(view, width, height), pixels, width, height);
    // The images' references go now, so the cache sees the true use counts between frames.
    m_list.quads.clear();
}

engine::Image ScaledFrames::shot(const engine::Scene* scene, const engine::View& view) {
    engine::Image image(static_cast<int>(std::lround(view.getFrameSize().width)),
                        static_cast<int>(std::lround(view.getFrameSize().height)));
    drawInto(scene, view, image.data(), image.width(), image.height());
    return image;
}

}  // namespace desktop
