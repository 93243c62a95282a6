#pragma once

#include <cstdint>

#include "engine/core/Geometry.h"

namespace engine {

class Node;
struct DrawList;

/// Adds what `node` itself shows to the list. The core's own kinds (sprites, colour layers) know nothing of
/// drawing and are drawn here; every other node draws itself through Node::draw.
void drawOwnContent(const Node& node, DrawList& list, const Affine& world, std::uint8_t opacity);

}  // namespace engine
