#pragma once

#include "engine/core/Geometry.h"

namespace engine {

enum class ResolutionPolicy {
    FixedWidth,   ///< the design width spans the window width; the visible height follows the window
    FixedHeight,  ///< the design height spans the window height; the visible width follows the window
};

/// The drawing surface: the window size in pixels and how design units map onto it.
class View {
public:
    View(const Size& frameSizePixels, const char* name);
    /// A view of the window the host reported (see setHostFrameSize).
    explicit View(const char* name) : View(hostFrameSize(), name) {}

    /// The host's window size in pixels, known before any view exists (zero until the host reports it).
    static void setHostFrameSize(const Size& pixels);
    [[nodiscard]] static Size hostFrameSize();

    [[nodiscard]] const Size& getFrameSize() const { return m_frame; }
    void setFrameSize(const Size& s);
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    [[nodiscard]] const Size& getDesignResolutionSize() const { return m_design; }
    [[nodiscard]] ResolutionPolicy getResolutionPolicy() const { return m_policy; }
    /// The visible area in design units.
    [[nodiscard]] const Size& getVisibleSize() const { return m_visible; }
    /// Pixels per design unit.
    [[nodiscard]] float getScale() const { return m_scale; }
    [[nodiscard]] const char* getName() const { return m_name; }

    /// Window pixel (origin top-left, y down) to world point (design units, origin bottom-left).
    [[nodiscard]] Vec2 pixelToWorld(const Vec2& px) const;

private:
    void update();

    Size m_frame;
    Size m_design;  // the frame size (one unit a pixel) until the game sets a design resolution
    Size m_visible;
    ResolutionPolicy m_policy = ResolutionPolicy::FixedWidth;
    float m_scale = 1.f;
    const char* m_name;
};

}  // namespace engine
