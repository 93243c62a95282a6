#include "DeviceSurface.h"

#include <memory>
#include <string>

#include "engine/host/Log.h"
#include "engine/render/Gles2Backend.h"

namespace android_host {

namespace {

// Lives for the process and is never destroyed: at exit the GL context is gone (or current on no thread running
// the exit), so the renderer's teardown, which reads canvases back through GL, has nothing to run on.
engine::DeviceRenderer* g_renderer = nullptr;

}  // namespace

void surfaceCreated() {
    if (g_renderer) {
        g_renderer->contextLost();
        return;
    }
    std::string error;
    g_renderer = engine::DeviceRenderer::createForCurrentContext(error).release();
    if (!g_renderer) engine::log("nativeSurfaceCreated: no GLES2 renderer (%s): frames are not drawn", error.c_str());
}

void drawFrame() {
    if (g_renderer) g_renderer->drawRunningScene();
}

engine::DeviceRenderer* surfaceRenderer() {
    return g_renderer;
}

}  // namespace android_host
