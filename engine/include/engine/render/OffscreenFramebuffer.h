#pragma once

namespace engine {

/// An off-screen RGBA framebuffer of the GL context current on the calling thread: what a window's default
/// framebuffer is, for a context without a window and for frames drawn at another size than the window's.
class OffscreenFramebuffer {
public:
    OffscreenFramebuffer() = default;
    OffscreenFramebuffer(const OffscreenFramebuffer&) = delete;
    OffscreenFramebuffer& operator=(const OffscreenFramebuffer&) = delete;

    /// Binds it as the current framebuffer at width x height pixels, made or resized as needed.
    void bind(int width, int height);
    /// Deletes its GL objects; the context that made them must be current.
    void release();

private:
    unsigned m_framebuffer = 0;
    unsigned m_texture = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace engine
