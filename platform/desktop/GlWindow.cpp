#include "GlWindow.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "Presenter.h"
#include "engine/core/View.h"
#include "engine/render/Gles2Backend.h"

namespace desktop {

void Gles2Window::requestContext(bool forceEgl) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Where GLX offers no ES profile, SDL makes the context through EGL on the same X window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, forceEgl ? "1" : "0");
}

std::unique_ptr<Gles2Window> Gles2Window::open(SDL_Window* window, bool gpuOnly, std::string& error) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        error = std::string("no OpenGL ES 2 context: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Gles2Window> gl(new Gles2Window());
    gl->m_window = window;
    gl->m_context = context;
    gl->m_egl = eglGetCurrentContext() != EGL_NO_CONTEXT;
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (gpuOnly && (name == nullptr || drawnByCpu(name))) {
        error = std::string(kDrawnByCpu) + " (" + (name != nullptr ? name : "unknown") + ")";
        return nullptr;
    }
    // The game's pace comes from its own loop, not from waiting for the display.
    SDL_GL_SetSwapInterval(0);
    gl->m_device = engine::DeviceRenderer::createForCurrentContext(error);
    if (!gl->m_device) return nullptr;
    return gl;
}

Gles2Window::~Gles2Window() {
    if (m_context == nullptr) return;
    SDL_GL_MakeCurrent(m_window, m_context);
    // The renderer reads its canvases back while the context is still there.
    m_device.reset();
    m_shotFramebuffer.release();
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
}

void Gles2Window::draw(const engine::Scene* scene, const engine::View& view) {
    int w = 1;
    int h = 1;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_device->drawScene(scene, view, std::max(1, w), std::max(1, h));
}

void Gles2Window::present() {
    SDL_GL_SwapWindow(m_window);
}

engine::Image Gles2Window::shot(const engine::Scene* scene, const engine::View& view) {
    const int w = static_cast<int>(std::lround(view.getFrameSize().width));
    const int h = static_cast<int>(std::lround(view.getFrameSize().height));
    if (w <= 0 || h <= 0) return {};
    int shownW = 0;
    int shownH = 0;
    SDL_GL_GetDrawableSize(m_window, &shownW, &shownH);
    if (shownW == w && shownH == h) {
        // The window shows the device's pixels as they are: the shot is the window's own frame, read back
        // from its framebuffer and then shown.
        draw(scene, view);
        engine::Image frame = m_device->readFramebuffer();
        present();
        return frame;
    }
    m_shotFramebuffer.bind(w, h);
    m_device->drawScene(scene, view, w, h);
    engine::Image frame = m_device->readFramebuffer();
    // The window's framebuffer is the frame again for whatever draws next (canvases return to it).
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return frame;
}

const char* Gles2Window::backendName() const {
    return m_device->backendName();
}

}  // namespace desktop
