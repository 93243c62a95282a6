#pragma once

#include <cstdint>

#include "engine/core/Geometry.h"

namespace engine {

class Sprite;
class LayerColor;
struct DrawList;

/// How the core's own drawable kinds reach a draw list. Sprites and colour layers draw through Node::draw
/// like every other node, but the draw list and the images live in the render module above the core, so
/// their draw() hands the work to the functions installed here (the render module installs them before it
/// walks a tree). With none installed they draw nothing.
struct CoreDrawer {
    void (*sprite)(const Sprite& sprite, DrawList& list, const Affine& world, std::uint8_t opacity) = nullptr;
    void (*layerColor)(const LayerColor& layer, DrawList& list, const Affine& world, std::uint8_t opacity) = nullptr;
};

void installCoreDrawer(const CoreDrawer& drawer);
[[nodiscard]] const CoreDrawer& coreDrawer();

}  // namespace engine
