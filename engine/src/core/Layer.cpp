#include "engine/core/Layer.h"

#include "engine/core/CoreDrawer.h"
#include "engine/core/Director.h"

namespace engine {

Layer::Layer() {
    setAnchorPoint(Vec2::ZERO);
    setContentSize(Director::getInstance()->getVisibleSize());
}

LayerColor::LayerColor(const Color4B& color, float width, float height) {
    setContentSize(Size(width, height));
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
}

std::unique_ptr<LayerColor> LayerColor::create(const Color4B& color) {
    const Size s = Director::getInstance()->getVisibleSize();
    return std::make_unique<LayerColor>(color, s.width, s.height);
}

void LayerColor::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (coreDrawer().layerColor != nullptr) coreDrawer().layerColor(*this, list, world, opacity);
}

}  // namespace engine
