/*
 * Maps a pixel frame onto a design resolution. Each change of frame or design runs update(), which
 * derives the scale and visible size that pixelToWorld() and callers rely on.
 */
#include "engine/core/View.h"

#include <cmath>

namespace engine {

namespace {
Size g_hostFrame;
}

void View::setHostFrameSize(const Size& pixels) {
    g_hostFrame = pixels;
}

Size View::hostFrameSize() {
    return g_hostFrame;
}

View::View(const Size& frameSizePixels, const char* name)
    : m_frame(frameSizePixels), m_design(frameSizePixels), m_visible(frameSizePixels), m_name(name) {
    update();
}

void View::setFrameSize(const Size& s) {
    m_frame = s;
    update();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    m_design = Size(width, height);
    m_policy = policy;
    update();
}

void View::update() {
    if (m_frame.width <= 0.f || m_frame.height <= 0.f || m_design.width <= 0.f || m_design.height <= 0.f) {
        m_scale = 1.f;
        m_visible = m_design;
        return;
    }
    // A 1920x1080 frame with a 960x640 design gives scale 2 and visible 960x540 here; the other
    // branch gives 1.6875 and 1138x640.
    if (m_policy == ResolutionPolicy::FixedWidth) {
        m_scale = m_frame.width / m_design.width;
        m_visible = Size(m_design.width, std::ceil(m_frame.height / m_scale));
    } else {
        m_scale = m_frame.height / m_design.height;
        m_visible = Size(std::ceil(m_frame.width / m_scale), m_design.height);
    }
}

Vec2 View::pixelToWorld(const Vec2& px) const {
    // Pixel y runs down from the top while world y runs up, hence the flip.
    return {px.x / m_scale, (m_frame.height - px.y) / m_scale};
}

}  // namespace engine
