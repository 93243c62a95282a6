#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "Session.h"
#include "engine/render/Image.h"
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

/// Draws frames at a given size in pixels: the view's window shown at that size, drawn once at it.
class ScaledFrames {
public:
    /// The frame (valid until the next call); unused textures are purged when the scene changes.
    const engine::Image& draw(const engine::Scene* scene, const engine::View& view, int width, int height);
    /// A shot at the view's own pixels, drawn by the same renderer: its frame and scaled copies serve the shot
    /// too (where the window shows the view at its own size, the very copies the window draws with), so a shot
    /// holds no second frame or second set of copies for the rest of the run. Valid until the next call.
    [[nodiscard]] const engine::Image& shot(const engine::Scene* scene, const engine::View& view);

private:
    engine::Renderer m_renderer;
};

}  // namespace desktop
