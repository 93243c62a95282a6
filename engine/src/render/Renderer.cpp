/*
 * Turns a node tree into pixels: a depth-first walk records quads in a draw list, a stable sort
 * orders them by global Z, and the backend paints them into the target image. The frame image and
 * the list are members reused from call to call, so the reference drawFrame returns shows new
 * content after the next drawFrame.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/TextureCache.h"
#include "render/SpriteDraw.h"

namespace engine {

namespace {
void walk(const Node& node, const Affine& parentToWorld, DrawList& list) {
    // An invisible node hides its whole subtree, since the walk returns before reaching the
    // children.
    if (!node.isVisible()) return;
    const Affine world = parentToWorld * node.getNodeToParentTransform();
    const std::uint8_t opacity = node.getDisplayedOpacity();
    const std::vector<Node*>& children = node.getChildren();
    if (children.empty()) {
        drawOwnContent(node, list, world, opacity);
        return;
    }
    // The node's own drawing is not clipped by the clip it sets for its children.
    const std::optional<Rect> outer = list.clip;
    node.beginChildren(list, world);
    const std::optional<Rect> inner = list.clip;
    std::size_t i = 0;
    // Relies on children being ordered by local Z: with -1, 0, 2 the first is recorded before the
    // node's own content and the others after it. A negative child behind a non-negative one would
    // end up in front.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(*children[i], world, list);
    list.clip = outer;
    drawOwnContent(node, list, world, opacity);
    list.clip = inner;
    for (; i < children.size(); ++i) walk(*children[i], world, list);
    node.endChildren(list);
}
}  // namespace

Renderer::Renderer() : Renderer(std::make_unique<PixmanBackend>()) {}

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : m_backend(std::move(backend)) {}

Renderer::~Renderer() = default;

void Renderer::collect(const Node& root, const Affine& parentToWorld, DrawList& list) {
    walk(root, parentToWorld, list);
}

void Renderer::sortByGlobalZ(DrawList& list) {
    // Stability matters: quads with equal global Z keep the walk's back-to-front order.
    std::stable_sort(list.quads.begin(), list.quads.end(),
                     [](const Quad& a, const Quad& b) { return a.globalZ < b.globalZ; });
}

Affine Renderer::worldToPixels(const View& view) {
    const float s = view.getScale();
    // Flips y, as world y grows upward and rows downward: at scale 2 and height 600, world y 100
    // lands on row 400. Rounding the height matches the frame size drawFrame allocates.
    return {s, 0.f, 0.f, -s, 0.f, std::round(view.getFrameSize().height)};
}

const Image& Renderer::drawFrame(const Scene* scene, const View& view) {
    const int w = static_cast<int>(std::lround(view.getFrameSize().width));
    const int h = static_cast<int>(std::lround(view.getFrameSize().height));
    if (m_frame.width() != w || m_frame.height() != h) m_frame = Image(w, h);
    m_frame.fill(kClearColor);
    if (scene != m_lastScene) {
        TextureCache::getInstance()->purgeUnused();
        m_lastScene = scene;
    }
    if (scene != nullptr) draw(*scene, Affine::identity(), worldToPixels(view), m_frame);
    return m_frame;
}

Image Renderer::renderFrame(const Scene* scene, const View& view) {
    return drawFrame(scene, view);
}

void Renderer::draw(const Node& root, const Affine& parentToWorld, const Affine& toPixels, Image& target) {
    m_list.quads.clear();
    m_list.clip.reset();
    collect(root, parentToWorld, m_list);
    execute(m_list, toPixels, target);
    // Drop the image references now so the cache sees the true use counts between frames.
    m_list.quads.clear();
}

void Renderer::execute(DrawList& list, const Affine& toPixels, Image& target) {
    sortByGlobalZ(list);
    m_backend->execute(list, toPixels, target);
}

}  // namespace engine
