#include "DeviceSurface.h"

#include <memory>
#include <string>

#include "engine/host/Log.h"
#include "engine/render/Gles2Backend.h"

namespace android_host {

namespace {

std::unique_ptr<engine::DeviceRenderer>& renderer() {
    static std::unique_ptr<engine::DeviceRenderer> instance;
    return instance;
}

}  // namespace

void surfaceCreated() {
    if (renderer()) {
        renderer()->contextLost();
        return;
    }
    std::string error;
    renderer() = engine::DeviceRenderer::createForCurrentContext(error);
    if (!renderer()) engine::log("nativeSurfaceCreated: no GLES2 renderer (%s): frames are not drawn", error.c_str());
}

void drawFrame() {
    if (renderer()) renderer()->drawRunningScene();
}

engine::DeviceRenderer* surfaceRenderer() {
    return renderer().get();
}

}  // namespace android_host
