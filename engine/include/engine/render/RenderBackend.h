#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"

namespace engine {

/// Executes a draw list into pixels. The renderer builds and sorts the list; a backend only draws it, so a
/// device backend can take the place of the software one without touching scene code.
///
/// A backend draws into three kinds of target:
/// - a CPU image (`execute`): the caller's pixels, drawn over what they hold;
/// - the frame (`beginFrame`, `drawFrame`, `readFrame`): the picture of the window, which a device backend
///   keeps on the device (its current framebuffer) and reads back only when asked;
/// - a canvas (`drawCanvas`, `readCanvas`, `canvasWritten`): an off-screen image that nodes are drawn into
///   and that is then shown as a texture. A device backend may keep a canvas's drawing on the device; its
///   CPU image then holds it only after readCanvas.
///
/// `worldToPixels` maps world space (design units, y up) to the target's pixels (origin at the top-left
/// corner of the top row, y down). A quad's image is identified by its address while the quad's list holds
/// it; a device backend keeps its texture while the image lives.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    RenderBackend() = default;
    RenderBackend(const RenderBackend&) = delete;
    RenderBackend& operator=(const RenderBackend&) = delete;

    /// A short name for traces and benchmarks ("software", "gles2").
    [[nodiscard]] virtual const char* name() const = 0;

    /// Draws the quads in list order over what `target` holds.
    virtual void execute(const DrawList& list, const Affine& worldToPixels, Image& target) = 0;

    /// Starts a frame of width x height pixels filled with `clearArgb` (premultiplied a8r8g8b8).
    virtual void beginFrame(int width, int height, std::uint32_t clearArgb);
    /// Readies, on a thread of its own, the memory that a first frame of width x height pixels draws into, so that
    /// the first touch of its fresh pages (several milliseconds for a large frame) falls before that frame: a host
    /// calls it when it knows the size, before the game starts. The next beginFrame takes it (or drops it, at
    /// another size).
    virtual void prepareFrame(int width, int height);
    /// Draws the quads over the frame.
    virtual void drawFrame(const DrawList& list, const Affine& worldToPixels);
    /// The frame's pixels, rows from the top (valid until the next frame). The software backend's frame is
    /// this image itself; a device backend reads its framebuffer back.
    virtual const Image& readFrame();

    /// Draws the quads over what the canvas holds. `canvas` is the canvas's CPU image: the identity of the
    /// canvas (while it lives) and the image that quads showing the canvas name.
    virtual void drawCanvas(const DrawList& list, const Affine& worldToPixels, const std::shared_ptr<Image>& canvas) {
        execute(list, worldToPixels, *canvas);
    }
    /// Makes the canvas's CPU image hold what was drawn into it (before its pixels are read).
    virtual void readCanvas(Image& /*canvas*/) {}
    /// The canvas's CPU image was written directly (a clear): its pixels are now the canvas's content.
    virtual void canvasWritten(const Image& /*canvas*/) {}
    /// Reads every canvas back into its CPU image, so that another backend can take them over.
    virtual void releaseCanvases() {}

    /// The device context is gone: forget every device object without calling the device, and make them
    /// again (from the images, canvases with their drawing) when next asked to draw.
    virtual void contextLost() {}
    /// Non-empty once the backend cannot go on drawing (an image past the device's limits, a device error):
    /// the reason, for a trace line. The renderer then hands its work to the software backend.
    [[nodiscard]] virtual std::string failure() const { return {}; }

    /// What the last frame (since beginFrame) cost.
    struct Stats {
        std::size_t quads = 0;         ///< quads drawn
        std::size_t drawCalls = 0;     ///< device draw calls (0 for the software backend)
        std::size_t batches = 0;       ///< runs of quads sharing texture, blend and clip
        std::size_t textureBytes = 0;  ///< device memory held by textures and canvases
    };
    [[nodiscard]] virtual Stats stats() const { return m_stats; }

protected:
    Stats m_stats;

private:
    Image m_frame;
    std::future<Image> m_preparedFrame;
};

}  // namespace engine
