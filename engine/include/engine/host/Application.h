#pragma once

namespace engine {

/// Attributes of the drawing surface the application asks for.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisamples = 0;
};

/// The game's entry point, called by the host. One instance at a time.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    /// Called once when the surface is ready; returns true when the game started.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    static void setSurfaceAttributes(const SurfaceAttributes& a);
    [[nodiscard]] static const SurfaceAttributes& getSurfaceAttributes();
};

}  // namespace engine
