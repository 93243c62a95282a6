#pragma once

#include <memory>
#include <string>

#include "engine/render/OffscreenFramebuffer.h"

namespace engine {

/// A GLES2 context without a display: EGL on Mesa's surfaceless platform (no X, no window), made current on
/// the calling thread, with an off-screen framebuffer that stands in for a window. For the desktop host's
/// headless runs, the tests, the benchmarks and the JNI tests (which play an app's GL thread with it).
class HeadlessGl {
public:
    /// Makes a context and makes it current on this thread; null (and the reason in `error`) when EGL, the
    /// surfaceless platform or a GLES2 context is not available.
    static std::unique_ptr<HeadlessGl> create(std::string& error);
    ~HeadlessGl();
    HeadlessGl(const HeadlessGl&) = delete;
    HeadlessGl& operator=(const HeadlessGl&) = delete;

    /// Binds an off-screen RGBA framebuffer of width x height pixels (made or resized as needed) as the
    /// current framebuffer: what a window's default framebuffer is on a device.
    void bindFramebuffer(int width, int height);
    /// Makes this context current on the calling thread again (after another was).
    bool makeCurrent();
    /// The GL_RENDERER string ("llvmpipe ...").
    [[nodiscard]] std::string rendererName() const;

private:
    HeadlessGl() = default;
    void* m_display = nullptr;  // EGLDisplay
    void* m_context = nullptr;  // EGLContext
    OffscreenFramebuffer m_framebuffer;
};

}  // namespace engine
