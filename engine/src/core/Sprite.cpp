#include "engine/core/Sprite.h"

#include <vector>

#include "core/ImageInfo.h"
#include "engine/core/CoreDrawer.h"
#include "engine/core/ImageLoader.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"

namespace engine {

namespace {
// Sprites whose image is being decoded, in the order they were made (a destroyed one leaves a null).
std::vector<Sprite*>& pendingLoads() {
    static std::vector<Sprite*> pending;
    return pending;
}
}  // namespace

Sprite::Sprite() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

Sprite::Sprite(const std::string& file) : Sprite() {
    setTexture(file);
}

Sprite::~Sprite() {
    forgetPendingLoad();
}

void Sprite::forgetPendingLoad() {
    if (m_pending == kNotPending) return;
    pendingLoads()[m_pending] = nullptr;
    m_pending = kNotPending;
}

void Sprite::setTexture(const std::string& file) {
    forgetPendingLoad();
    m_file = file;
    m_loaded = false;
    m_drawn = DrawnTexture{};
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    const std::optional<Size> size = path.empty() ? std::nullopt : pngSize(path);
    ImageLoader* loader = imageLoader();
    if (!size || (loader == nullptr && !pngDecodes(path))) {
        // A file that is there but does not decode shows as nothing, just as one that is not there.
        trace(path.empty() ? "asset-missing" : "asset-bad", file);
        setContentSize(Size());
        return;
    }
    m_loaded = true;
    setContentSize(*size);
    if (loader != nullptr) {
        loader->start(file, path);
        m_pending = pendingLoads().size();
        pendingLoads().push_back(this);
    }
}

void Sprite::finishLoads() {
    ImageLoader* loader = imageLoader();
    std::vector<Sprite*> pending;
    pending.swap(pendingLoads());
    for (Sprite* sprite : pending) {
        if (sprite == nullptr) continue;
        sprite->m_pending = kNotPending;
        if (loader == nullptr) continue;
        ImageLoader::Finished finished = loader->finish(sprite->m_file);
        if (!finished.decodes) {
            // The header read, the data did not: from now on the sprite is as empty as one whose file is missing.
            sprite->m_loaded = false;
            sprite->setContentSize(Size());
            continue;
        }
        // With no image handed over, the renderer fetches it when it first draws the sprite.
        if (finished.image) sprite->m_drawn = DrawnTexture{std::move(finished.image), sprite->m_file};
    }
}

void Sprite::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (coreDrawer().sprite != nullptr) coreDrawer().sprite(*this, list, world, opacity);
}

}  // namespace engine
