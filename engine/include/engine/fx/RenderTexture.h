#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"

namespace engine {

class Sprite;
class Renderer;

/// An off-screen canvas: an image that nodes are drawn into, shown in the scene as one sprite-like quad.
///
/// Canvas space: one unit is one pixel of the canvas image (canvases are captured at design resolution,
/// scale 1); the origin is the image's bottom-left corner and y goes up. The node itself has a content size of
/// width x height and is anchored at its middle, so a point of the node's own space (convertToNodeSpace) is a
/// point of canvas space.
///
/// A node drawn into the canvas (visitNode) uses its world transform, computed from its own position,
/// rotation and scale and those of its ancestors, as a transform into canvas space; a detached node (no
/// parent) is placed by its own position alone. So a brush positioned at canvas->convertToNodeSpace(touch)
/// lands under the finger.
///
/// The canvas draws with Renderer::canvasBackend(): a device backend keeps the drawing on the device, and the
/// pixels are read back only when asked for (getImage, readPixel, fractionBelowAlpha).
class RenderTexture : public Node {
public:
    RenderTexture(int width, int height);
    ~RenderTexture() override;
    static std::unique_ptr<RenderTexture> create(int width, int height) {
        return std::make_unique<RenderTexture>(width, height);
    }

    /// Fills the whole canvas with a colour (straight alpha, 0..1).
    void clear(const Color4F& color);
    void clear(float r, float g, float b, float a) { clear(Color4F{r, g, b, a}); }

    /// Starts a batch: nodes visited until end() draw together, sorted by global z.
    void begin();
    /// Draws a node and its subtree into the canvas: at end() inside a batch, at once outside one.
    void visitNode(const Node& node);
    /// Draws the batch.
    void end();
    /// Draws what the batch holds so far, without ending it.
    void renderNow();

    /// Draws the brush (its image, scale, rotation, anchor, colour and opacity) centred at each point of
    /// canvas space, with BlendFunc::ERASER whatever blend the brush has.
    void eraseDabs(const Sprite& brush, const std::vector<Vec2>& points);
    /// Like eraseDabs, with the brush's own blend function (painting strokes).
    void drawDabs(const Sprite& brush, const std::vector<Vec2>& points);
    /// Erases along a finger move from `from` to `to` (canvas space): one dab per unit of length, both ends
    /// included, so a fast move leaves a continuous stroke. Only the part of the move where the brush reaches
    /// the canvas is drawn.
    void eraseStroke(const Sprite& brush, const Vec2& from, const Vec2& to);
    /// The dab points of a move: evenly spaced at most one unit apart, both ends included; none for a move
    /// longer than any canvas could be (callers clip first).
    [[nodiscard]] static std::vector<Vec2> strokePoints(const Vec2& from, const Vec2& to);

    /// The dabs of a brush move from `from` to `to` (canvas space), one per whole unit of their distance d:
    /// from + (to - from) * j / d for j = 0 .. floor(d) - 1.
    struct UnitDabs {
        std::vector<Vec2> drawn;  ///< the dabs whose brush image reaches the canvas, in order
        Vec2 last;                ///< the last dab of the move, drawn or not; `from` when there is none
    };
    /// Only dabs that reach the canvas are listed, so a move from or to a far-off point gives no more of them
    /// than a move across the canvas.
    [[nodiscard]] UnitDabs unitDabs(const Sprite& brush, const Vec2& from, const Vec2& to) const;

    /// The canvas pixels (premultiplied a8r8g8b8, rows from the top), read back from the canvas backend.
    [[nodiscard]] const Image& getImage() const;
    [[nodiscard]] std::shared_ptr<const Image> getSharedImage() const;
    /// The name the canvas image is registered under in the texture cache.
    [[nodiscard]] const std::string& getCacheName() const { return m_cacheName; }
    /// The premultiplied pixel at a point of canvas space (x right, y up); 0 outside the canvas.
    [[nodiscard]] std::uint32_t readPixel(int x, int y) const;
    /// Alpha of readPixel.
    [[nodiscard]] std::uint8_t alphaAt(int x, int y) const { return static_cast<std::uint8_t>(readPixel(x, y) >> 24); }
    /// The fraction of the canvas pixels inside a rectangle of canvas space whose alpha is below the
    /// threshold (the part rubbed away); 0 when the rectangle holds no pixel of the canvas.
    [[nodiscard]] float fractionBelowAlpha(const Rect& rect, std::uint8_t threshold) const;
    /// fractionBelowAlpha over the whole canvas.
    [[nodiscard]] float fractionBelowAlpha(std::uint8_t threshold) const;

    [[nodiscard]] bool isDrawing() const { return m_drawing; }

    void draw(DrawList& list, const Affine& world, std::uint8_t opacity) const override;

private:
    void dabs(const Sprite& brush, const std::vector<Vec2>& points, const BlendFunc* blend);
    /// For an upright scaled brush: the quad turned into one of the brush drawn at its size, and the corner of
    /// that image from a dab's point; false (nothing changed) for any other brush.
    bool scaledOnce(Quad& q, const Affine& shape, Vec2& corner);
    void flush();
    [[nodiscard]] Affine canvasToPixels() const;
    /// Where a dab of the brush may be centred and still touch the canvas; nothing for an empty canvas.
    [[nodiscard]] std::optional<Rect> dabReach(const Sprite& brush) const;
    /// Brings the CPU image up to date with what the canvas backend drew.
    void readBack() const;

    std::shared_ptr<Image> m_image;
    std::string m_cacheName;
    std::unique_ptr<Renderer> m_renderer;
    DrawList m_batch;
    bool m_drawing = false;
};

}  // namespace engine
