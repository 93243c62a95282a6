#include "engine/core/Sprite.h"

#include <algorithm>
#include <utility>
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

// Holds not released yet, and the one whose `make` runs now (0 outside one).
std::vector<std::uint64_t>& openHolds() {
    static std::vector<std::uint64_t> holds;
    return holds;
}
std::uint64_t g_making = 0;
std::uint64_t g_lastHold = 0;

bool isHeld(std::uint64_t hold) {
    if (hold == 0) return false;
    const std::vector<std::uint64_t>& holds = openHolds();
    return std::find(holds.begin(), holds.end(), hold) != holds.end();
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
    m_hold = g_making;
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
        if (isHeld(sprite->m_hold)) {
            sprite->m_pending = pendingLoads().size();
            pendingLoads().push_back(sprite);
            continue;
        }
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

std::uint64_t Sprite::holdLoads(const std::function<void()>& make) {
    const std::uint64_t hold = ++g_lastHold;
    openHolds().push_back(hold);
    const std::uint64_t outer = std::exchange(g_making, hold);
    make();
    g_making = outer;
    return hold;
}

void Sprite::releaseLoads(std::uint64_t hold) {
    std::vector<std::uint64_t>& holds = openHolds();
    holds.erase(std::remove(holds.begin(), holds.end(), hold), holds.end());
}

void Sprite::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (coreDrawer().sprite != nullptr) coreDrawer().sprite(*this, list, world, opacity);
}

}  // namespace engine
