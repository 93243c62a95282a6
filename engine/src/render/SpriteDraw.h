#pragma once

namespace engine {

/// Installs the render module's drawing of the core's sprites and colour layers (CoreDrawer), once.
void ensureCoreDrawer();

}  // namespace engine
