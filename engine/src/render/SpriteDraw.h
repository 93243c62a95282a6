#pragma once

#include <vector>

namespace engine {

class Node;

/// Installs the render module's drawing of the core's sprites and colour layers (CoreDrawer), once.
void ensureCoreDrawer();

/// When images decode on first read: starts decoding, on the cache's workers, the images of the sprites under
/// `roots` that drawing it will read for the first time, so that they decode side by side rather than one after
/// another as the drawing reaches them.
void decodeAheadOfDrawing(const std::vector<const Node*>& roots);

}  // namespace engine
