#include "engine/core/Sprite.h"

#include "core/ImageInfo.h"
#include "engine/core/CoreDrawer.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"

namespace engine {

Sprite::Sprite() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

Sprite::Sprite(const std::string& file) : Sprite() {
    setTexture(file);
}

void Sprite::setTexture(const std::string& file) {
    m_file = file;
    m_loaded = false;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    const std::optional<Size> size = path.empty() ? std::nullopt : pngSize(path);
    if (!size) {
        // A file that is there but does not decode shows as nothing, just as one that is not there.
        trace(path.empty() ? "asset-missing" : "asset-bad", file);
        setContentSize(Size());
        return;
    }
    m_loaded = true;
    setContentSize(*size);
}

void Sprite::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (coreDrawer().sprite != nullptr) coreDrawer().sprite(*this, list, world, opacity);
}

}  // namespace engine
