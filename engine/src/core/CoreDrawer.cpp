#include "engine/core/CoreDrawer.h"

namespace engine {

namespace {
CoreDrawer& installedDrawer() {
    static CoreDrawer drawer;
    return drawer;
}
}  // namespace

void installCoreDrawer(const CoreDrawer& drawer) {
    installedDrawer() = drawer;
}

const CoreDrawer& coreDrawer() {
    return installedDrawer();
}

}  // namespace engine
