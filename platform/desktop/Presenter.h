#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Session.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"

namespace engine {
class Scene;
class View;
}  // namespace engine

namespace desktop {

/// Hands the software renderer's finished frames to a window (GLES2 draws into the window itself: see
/// Gles2Window). The frames are drawn at the window's own pixels, so the display only copies them: straight into
/// the window's surface where no GPU would help (a software GL stands in on a virtual display), through a
/// streaming texture where a real GPU serves GL.
class Presenter {
public:
    using Kind = PresentKind;

    /// A presenter for the window; Auto picks the texture only on a GPU-backed GL renderer.
    static std::unique_ptr<Presenter> open(SDL_Window* window, Kind kind, std::string& error);
    virtual ~Presenter() = default;

    /// The size in pixels frames are drawn at.
    [[nodiscard]] virtual SDL_Point size() const = 0;
    virtual void present(const engine::Image& frame) = 0;
    /// The window's own pixels, when a frame of width x height can be drawn straight into them (a8r8g8b8, rows
    /// packed), else null; presentDrawn() then shows what was drawn there.
    [[nodiscard]] virtual std::uint32_t* pixelsToDrawInto(int /*width*/, int /*height*/) { return nullptr; }
    virtual void presentDrawn() {}
    [[nodiscard]] virtual const char* name() const = 0;
};

/// Whether a GL_RENDERER string names a GL that the CPU draws (llvmpipe and its kin): no GPU behind it.
bool drawnByCpu(const std::string& glRenderer);

/// Whether the machine shows a GPU device (a DRM render or card node, or a vendor's own node). Without one any GL
/// would be drawn by the CPU, and finding that out by making a context loads a software GL that stays resident
/// (tens of MB) for nothing, so auto does not try.
bool gpuDevicePresent();

/// The device window shrunk to fit a display's usable area, keeping its aspect.
SDL_Point fitToDisplay(const engine::Size& device, const SDL_Rect& usable);

/// Draws frames at a given size in pixels with the software backend: the view's window shown at that size, drawn
/// once at it. Frames, shots and frames drawn into the window's own pixels share one set of scaled copies (where
/// a shot is at the window's size, the very copies the window draws with).
class ScaledFrames {
public:
    ScaledFrames();

    /// The frame (valid until the next call); unused textures are purged when the scene changes.
    const engine::Image& draw(const engine::Scene* scene, const engine::View& view, int width, int height);
    /// The same pixels drawn over width x height pixels the caller holds (a8r8g8b8, rows packed), with no frame
    /// of its own kept.
    void drawInto(const engine::Scene* scene, const engine::View& view, std::uint32_t* pixels, int width, int height);
    /// Readies the memory of the first frame at that size (before the game starts): the frame's own, unless frames
    /// are drawn into the caller's pixels, and a scaled copy as large as the frame.
    void prepare(int width, int height, bool intoCallersPixels);
    /// A shot at the view's own pixels, as a new image.
    [[nodiscard]] engine::Image shot(const engine::Scene* scene, const engine::View& view);

private:
    std::shared_ptr<engine::PixmanBackend> m_backend;
    engine::Renderer m_renderer;  // draw(), into the backend's own frame
    engine::DrawList m_list;
    const engine::Scene* m_lastScene = nullptr;
};

}  // namespace desktop
