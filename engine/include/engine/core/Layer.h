#pragma once

#include "engine/core/Node.h"

namespace engine {

/// A plain container node as large as the visible area, anchored at its bottom-left corner.
class Layer : public Node {
public:
    Layer();
    static std::unique_ptr<Layer> create() { return std::make_unique<Layer>(); }
};

/// A layer filled with one colour: its colour, at its opacity.
class LayerColor : public Layer {
public:
    LayerColor(const Color4B& color, float width, float height);
    static std::unique_ptr<LayerColor> create(const Color4B& color, float width, float height) {
        return std::make_unique<LayerColor>(color, width, height);
    }
    static std::unique_ptr<LayerColor> create(const Color4B& color);

    /// Adds the fill as one quad (through the installed CoreDrawer).
    void draw(DrawList& list, const Affine& world, std::uint8_t opacity) const override;
};

}  // namespace engine
