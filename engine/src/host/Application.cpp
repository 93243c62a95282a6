/*
 * Remembers the most recently constructed Application and one set of surface attributes, which is
 * kept apart from any Application object.
 */
#include "engine/host/Application.h"

namespace engine {

namespace {
Application* g_app = nullptr;
SurfaceAttributes g_surface;
}  // namespace

Application::Application() {
    g_app = this;
}

Application::~Application() {
    // An older application that goes away must not clear the pointer to a newer one.
    if (g_app == this) g_app = nullptr;
}

Application* Application::getInstance() {
    return g_app;
}

void Application::setSurfaceAttributes(const SurfaceAttributes& a) {
    g_surface = a;
}

const SurfaceAttributes& Application::getSurfaceAttributes() {
    return g_surface;
}

}  // namespace engine
