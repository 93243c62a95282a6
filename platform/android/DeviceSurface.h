#pragma once

namespace engine {
class DeviceRenderer;
}

namespace android_host {

/// The app's GL surface. Called on the GL thread with the surface's GLES2 context current, under the frame lock.
///
/// A surface with a new context: the first one makes the renderer; after that the old context is gone with
/// every GL object in it, so the renderer forgets them (no GL calls) and makes them again at the next frame.
void surfaceCreated();
/// Draws the running scene into the bound framebuffer at the view's window size (nothing without a renderer).
void drawFrame();
/// The renderer of the surface, null before the first surface or when none could be made.
[[nodiscard]] engine::DeviceRenderer* surfaceRenderer();

}  // namespace android_host
