#pragma once

#include <memory>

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
    explicit Renderer(std::unique_ptr<RenderBackend> backend);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// The colour a frame starts from: opaque black.
    static constexpr std::uint32_t kClearColor = 0xff000000u;

    /// Appends the visible subtree of `root` to `list` in drawing order (unsorted). `parentToWorld` maps the
    /// space of root's parent into world space.
    static void collect(const Node& root, const Affine& parentToWorld, DrawList& list);
    /// Stable sort by global z.
    static void sortByGlobalZ(DrawList& list);
    /// World (design units, y up) to the pixels of a view's window (y down): scale = View::getScale().
    [[nodiscard]] static Affine worldToPixels(const View& view);

    /// Draws a scene into the renderer's frame buffer at the view's window size in pixels and returns the
    /// buffer (valid until the next call). A null scene gives a cleared frame. When the scene differs from the
    /// one drawn before, unused textures are purged from the texture cache first.
    const Image& drawFrame(const Scene* scene, const View& view);
    /// Like drawFrame, as a new image.
    [[nodiscard]] Image renderFrame(const Scene* scene, const View& view);

    /// Draws a subtree over what `target` holds (no clearing).
    void draw(const Node& root, const Affine& parentToWorld, const Affine& toPixels, Image& target);
    /// Sorts and executes a list over what `target` holds.
    void execute(DrawList& list, const Affine& toPixels, Image& target);

    [[nodiscard]] RenderBackend& backend() { return *m_backend; }

private:
    std::unique_ptr<RenderBackend> m_backend;
    Image m_frame;
    DrawList m_list;
    const Scene* m_lastScene = nullptr;
};

}  // namespace engine
