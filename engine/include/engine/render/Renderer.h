#pragma once

#include <memory>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class Node;
class Scene;
class View;

/// Turns a scene tree into a draw list and has a backend draw it.
///
/// Drawing order: a node's children with local z below 0, the node itself, then its other children; an
/// invisible node hides its whole subtree. The list is then sorted by global z, stably, so ties keep tree
/// order. Each node draws with its displayed opacity (Node::getDisplayedOpacity).
class Renderer {
public:
    /// A renderer on the software backend.
    Renderer();
    explicit Renderer(std::shared_ptr<RenderBackend> backend);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// The colour a frame starts from: opaque black.
    static constexpr std::uint32_t kClearColor = 0xff000000u;

    /// Appends the visible subtree of `root` to `list` in drawing order (unsorted). `parentToWorld` maps the
    /// space of root's parent into world space.
    static void collect(const Node& root, const Affine& parentToWorld, DrawList& list);
    /// Where images decode when first read (headless runs): starts decoding, side by side on the image workers,
    /// the images that drawing these trees will read for the first time. For several trees drawn one after another
    /// (a canvas capturing them one by one); a single collect does this for its own tree.
    static void decodeAhead(const std::vector<Node*>& roots);
    /// Stable sort by global z.
    static void sortByGlobalZ(DrawList& list);
    /// World (design units, y up) to the pixels of a view's window (y down): scale = View::getScale().
    [[nodiscard]] static Affine worldToPixels(const View& view);
    /// World to the pixels of a frame of width x height showing the view's window (worldToPixels, scaled to fit).
    [[nodiscard]] static Affine worldToFrame(const View& view, int width, int height);

    /// Draws a scene as the backend's frame, at the view's window size in pixels (or the window scaled to
    /// width x height pixels). A null scene gives a cleared frame. When the scene differs from the one drawn
    /// before, unused textures are purged from the texture cache first.
    void drawScene(const Scene* scene, const View& view);
    void drawScene(const Scene* scene, const View& view, int width, int height);
    /// A backend that reports a failure (RenderBackend::failure) is replaced by the software one, with one
    /// `renderer software <reason>` trace line, and the frame is drawn again; its canvases are read back and
    /// go on drawing in software.
    ///
    /// drawScene, then the frame's pixels (valid until the next frame).
    const Image& drawFrame(const Scene* scene, const View& view);
    /// Like drawFrame, as a new image.
    [[nodiscard]] Image renderFrame(const Scene* scene, const View& view);

    /// Draws a subtree over what the CPU image `target` holds (no clearing).
    void draw(const Node& root, const Affine& parentToWorld, const Affine& toPixels, Image& target);
    /// Sorts and executes a list over what `target` holds.
    void execute(DrawList& list, const Affine& toPixels, Image& target);
    /// Like draw and execute, into a canvas, through the canvas backend (RenderBackend::drawCanvas).
    void drawCanvas(const Node& root, const Affine& parentToWorld, const Affine& toPixels,
                    const std::shared_ptr<Image>& canvas);
    static void executeCanvas(DrawList& list, const Affine& toPixels, const std::shared_ptr<Image>& canvas);

    [[nodiscard]] RenderBackend& backend() { return *m_backend; }
    [[nodiscard]] const std::shared_ptr<RenderBackend>& sharedBackend() const { return m_backend; }

    /// The backend that off-screen canvases draw with: the software one, unless the host installs the
    /// device backend that draws its frames.
    [[nodiscard]] static std::shared_ptr<RenderBackend> canvasBackend();
    /// Installs the canvas backend; null puts the software one back.
    static void setCanvasBackend(std::shared_ptr<RenderBackend> backend);

private:
    void collectSorted(const Node& root, const Affine& parentToWorld);
    bool fellBack();

    std::shared_ptr<RenderBackend> m_backend;
    DrawList m_list;
    const Scene* m_lastScene = nullptr;
};

}  // namespace engine
