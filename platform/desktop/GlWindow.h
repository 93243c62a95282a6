#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/OffscreenFramebuffer.h"

namespace engine {
class DeviceRenderer;
class Scene;
class View;
}  // namespace engine

namespace desktop {

/// The GLES2 backend drawing straight into a window: an OpenGL ES 2.0 context that SDL makes for the window
/// (GLX's ES profile, or EGL), current on the calling thread for the whole run, and the device renderer on it
/// (which also draws the off-screen canvases on the GPU). A frame is drawn into the window's framebuffer at
/// its drawable size and swapped; a GPU that gives up mid-run hands its work to the software backend, whose
/// frames are then shown through the same context.
class Gles2Window {
public:
    /// Sets the GL attributes of a GLES2 context; must come before the window is made with SDL_WINDOW_OPENGL.
    static void requestContext(bool forceEgl);
    /// Makes the context for `window` and the renderer on it; null, with the reason in `error`, when either
    /// cannot be made. With `gpuOnly`, a GL drawn by the CPU (llvmpipe and its kin) is refused too.
    static std::unique_ptr<Gles2Window> open(SDL_Window* window, bool gpuOnly, std::string& error);
    ~Gles2Window();
    Gles2Window(const Gles2Window&) = delete;
    Gles2Window& operator=(const Gles2Window&) = delete;

    /// How open() words its refusal of a GL drawn by the CPU.
    static constexpr const char* kDrawnByCpu = "GL is drawn by the CPU";

    /// Draws the scene through the view into the window's framebuffer, at its drawable size.
    void draw(const engine::Scene* scene, const engine::View& view);
    /// Swaps the drawn frame onto the screen.
    void present();
    /// The frame a shot writes, at the view's own pixels, drawn by the same backend (and canvases) as the
    /// window's frames: the window's framebuffer read back where the window shows the view unscaled, else an
    /// off-screen framebuffer of the view's size.
    [[nodiscard]] engine::Image shot(const engine::Scene* scene, const engine::View& view);
    /// The backend drawing now: "gles2", or "software" after the GPU gave up.
    [[nodiscard]] const char* backendName() const;
    /// How SDL made the context: "EGL" or "GLX".
    [[nodiscard]] const char* contextApi() const { return m_egl ? "EGL" : "GLX"; }

private:
    Gles2Window() = default;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_egl = false;
    std::unique_ptr<engine::DeviceRenderer> m_device;
    engine::OffscreenFramebuffer m_shotFramebuffer;
};

}  // namespace desktop
