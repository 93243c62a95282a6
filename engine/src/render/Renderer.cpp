#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/host/Log.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/TextureCache.h"
#include "render/SpriteDraw.h"

namespace engine {

namespace {
void walk(const Node& node, const Affine& parentToWorld, DrawList& list) {
    if (!node.isVisible()) return;
    const Affine world = parentToWorld * node.getNodeToParentTransform();
    const std::uint8_t opacity = node.getDisplayedOpacity();
    const std::vector<Node*>& children = node.getChildren();
    if (children.empty()) {
        node.draw(list, world, opacity);
        return;
    }
    // The node's own drawing is not clipped by the clip it sets for its children.
    const std::optional<Rect> outer = list.clip;
    node.beginChildren(list, world);
    const std::optional<Rect> inner = list.clip;
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(*children[i], world, list);
    list.clip = outer;
    node.draw(list, world, opacity);
    list.clip = inner;
    for (; i < children.size(); ++i) walk(*children[i], world, list);
    node.endChildren(list);
}
}  // namespace

Renderer::Renderer() : Renderer(std::make_shared<PixmanBackend>()) {}

Renderer::Renderer(std::shared_ptr<RenderBackend> backend) : m_backend(std::move(backend)) {}

Renderer::~Renderer() = default;

void Renderer::collect(const Node& root, const Affine& parentToWorld, DrawList& list) {
    ensureCoreDrawer();
    decodeAheadOfDrawing({&root});
    walk(root, parentToWorld, list);
}

void Renderer::decodeAhead(const std::vector<Node*>& roots) {
    decodeAheadOfDrawing(std::vector<const Node*>(roots.begin(), roots.end()));
}

void Renderer::sortByGlobalZ(DrawList& list) {
    const auto byZ = [](const Quad& a, const Quad& b) { return a.globalZ < b.globalZ; };
    // Most lists are in order already (a canvas's dabs, a scene without global z): the sort would only move them.
    if (std::is_sorted(list.quads.begin(), list.quads.end(), byZ)) return;
    std::stable_sort(list.quads.begin(), list.quads.end(), byZ);
}

Affine Renderer::worldToPixels(const View& view) {
    const float s = view.getScale();
    // Flips y, as world y grows upward and rows downward: at scale 2 and height 600, world y 100
    // lands on row 400. Rounding the height matches the frame size drawFrame allocates.
    return {s, 0.f, 0.f, -s, 0.f, std::round(view.getFrameSize().height)};
}

Affine Renderer::worldToFrame(const View& view, int width, int height) {
    const Size& frame = view.getFrameSize();
    const float fitX = static_cast<float>(width) / frame.width;
    const float fitY = static_cast<float>(height) / frame.height;
    const Affine fit = fitX == 1.f && fitY == 1.f ? Affine::identity() : Affine::scaling(fitX, fitY);
    return fit * worldToPixels(view);
}

void Renderer::drawScene(const Scene* scene, const View& view) {
    drawScene(scene, view, static_cast<int>(std::lround(view.getFrameSize().width)),
              static_cast<int>(std::lround(view.getFrameSize().height)));
}

void Renderer::drawScene(const Scene* scene, const View& view, int width, int height) {
    m_backend->beginFrame(width, height, kClearColor);
    if (scene != m_lastScene) {
        TextureCache::getInstance()->purgeUnused();
        m_lastScene = scene;
    }
    if (scene == nullptr) return;
    collectSorted(*scene, Affine::identity());
    m_backend->drawFrame(m_list, worldToFrame(view, width, height));
    // Drop the image references now so the cache sees the true use counts between frames.
    m_list.quads.clear();
    if (fellBack()) drawScene(scene, view, width, height);
}

bool Renderer::fellBack() {
    const std::string reason = m_backend->failure();
    if (reason.empty()) return false;
    trace("renderer", std::string("software (") + m_backend->name() + ": " + reason + ")");
    m_backend->releaseCanvases();
    if (canvasBackend() == m_backend) setCanvasBackend(nullptr);
    m_backend = std::make_shared<PixmanBackend>();
    return true;
}

const Image& Renderer::drawFrame(const Scene* scene, const View& view) {
    drawScene(scene, view);
    return m_backend->readFrame();
}

Image Renderer::renderFrame(const Scene* scene, const View& view) {
    return drawFrame(scene, view);
}

void Renderer::collectSorted(const Node& root, const Affine& parentToWorld) {
    m_list.quads.clear();
    m_list.clip.reset();
    collect(root, parentToWorld, m_list);
    sortByGlobalZ(m_list);
}

void Renderer::draw(const Node& root, const Affine& parentToWorld, const Affine& toPixels, Image& target) {
    collectSorted(root, parentToWorld);
    m_backend->execute(m_list, toPixels, target);
    m_list.quads.clear();
}

void Renderer::execute(DrawList& list, const Affine& toPixels, Image& target) {
    sortByGlobalZ(list);
    m_backend->execute(list, toPixels, target);
}

void Renderer::drawCanvas(const Node& root, const Affine& parentToWorld, const Affine& toPixels,
                          const std::shared_ptr<Image>& canvas) {
    collectSorted(root, parentToWorld);
    executeCanvas(m_list, toPixels, canvas);
    m_list.quads.clear();
}

void Renderer::executeCanvas(DrawList& list, const Affine& toPixels, const std::shared_ptr<Image>& canvas) {
    sortByGlobalZ(list);
    const std::shared_ptr<RenderBackend> backend = canvasBackend();
    backend->drawCanvas(list, toPixels, canvas);
    if (backend->failure().empty()) return;
    // The canvas backend gave up: its canvases go on in software, this list included.
    trace("renderer", std::string("software canvases (") + backend->name() + ": " + backend->failure() + ")");
    backend->releaseCanvases();
    if (canvasBackend() == backend) setCanvasBackend(nullptr);
    canvasBackend()->drawCanvas(list, toPixels, canvas);
}

namespace {
// Never destroyed: a renderer that lives for the process (a host's static one) may still reach it while the
// statics are torn down at exit.
std::shared_ptr<RenderBackend>& installedCanvasBackend() {
    static auto* backend = new std::shared_ptr<RenderBackend>();
    return *backend;
}
}  // namespace

std::shared_ptr<RenderBackend> Renderer::canvasBackend() {
    std::shared_ptr<RenderBackend>& backend = installedCanvasBackend();
    if (!backend) backend = std::make_shared<PixmanBackend>();
    return backend;
}

void Renderer::setCanvasBackend(std::shared_ptr<RenderBackend> backend) {
    installedCanvasBackend() = std::move(backend);
}

}  // namespace engine
