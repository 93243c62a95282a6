#include "render/SpriteDraw.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/CoreDrawer.h"
#include "engine/core/Layer.h"
#include "engine/core/Sprite.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

void drawSprite(const Sprite& sprite, DrawList& list, const Affine& world, std::uint8_t opacity) {
    if (!sprite.hasTexture()) return;
    Sprite::DrawnTexture& drawn = sprite.drawnTexture();
    // The sprite remembers its image and the file it came from, so the cache is asked again only
    // when the file changes or no image was obtained.
    if (!drawn.image || drawn.file != sprite.getTextureFile()) {
        drawn.image = TextureCache::getInstance()->image(sprite.getTextureFile());
        drawn.file = sprite.getTextureFile();
    }
    if (!drawn.image || drawn.image->empty()) return;
    Quad q = imageQuad(sprite, drawn.image, world, opacity);
    q.flipX = sprite.isFlippedX();
    q.flipY = sprite.isFlippedY();
    list.add(std::move(q));
}

void drawLayerColor(const LayerColor& layer, DrawList& list, const Affine& world, std::uint8_t opacity) {
    Quad q = nodeQuad(layer, world, opacity);
    const Color3B& c = layer.getColor();
    q.fill = Color4B{c.r, c.g, c.b, 255};
    // The colour is the fill itself, not a tint over it.
    q.tint = Color3B::WHITE;
    list.add(std::move(q));
}

// The files of the visible sprites under `node` whose image drawing will fetch, each once.
void undrawnImages(const Node& node, std::vector<std::string>& files) {
    if (!node.isVisible()) return;
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node); sprite != nullptr && sprite->hasTexture()) {
        const Sprite::DrawnTexture& drawn = sprite->drawnTexture();
        const std::string& file = sprite->getTextureFile();
        if ((!drawn.image || drawn.file != file) && std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    }
    for (const Node* child : node.getChildren()) undrawnImages(*child, files);
}

}  // namespace

void decodeAheadOfDrawing(const std::vector<const Node*>& roots) {
    TextureCache* cache = TextureCache::getInstance();
    if (cache->decoding() != TextureCache::Decoding::OnFirstRead) return;
    std::vector<std::string> files;
    for (const Node* root : roots)
        if (root != nullptr) undrawnImages(*root, files);
    // A single image decodes as soon on this thread as on a worker.
    if (files.size() > 1) cache->preload(files);
}

void ensureCoreDrawer() {
    static const bool installed = [] {
        installCoreDrawer(CoreDrawer{&drawSprite, &drawLayerColor});
        return true;
    }();
    (void)installed;
}

}  // namespace engine
