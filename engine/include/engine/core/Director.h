#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/View.h"

namespace engine {

class NodeListener;

/// Runs one scene at a time and advances time frame by frame.
///
/// A replacement is deferred to the start of the next frame and a later request replaces a pending one.
/// The scene that is left is destroyed after the switch, never inside one of its own call-backs.
class Director {
public:
    /// Called on every replacement, with the scene being left (may be null) and the incoming one.
    using ReplaceHook = std::function<void(Scene* leaving, Scene* incoming)>;

    static Director* getInstance();
    /// Destroys the running scene and every pending one, and forgets the view (between tests and runs).
    static void reset();

    void setView(std::unique_ptr<View> view);
    [[nodiscard]] View* getView() const { return m_view.get(); }
    /// The visible area in design units; zero while there is no view.
    [[nodiscard]] Size getVisibleSize() const;
    [[nodiscard]] Vec2 getVisibleOrigin() const { return Vec2::ZERO; }
    [[nodiscard]] Size getWinSize() const { return getVisibleSize(); }
    void setAnimationInterval(double seconds) { m_interval = seconds; }
    [[nodiscard]] double getAnimationInterval() const { return m_interval; }
    void setContentScaleFactor(float f) { m_contentScale = f; }
    [[nodiscard]] float getContentScaleFactor() const { return m_contentScale; }

    /// Runs the first scene at once, without a transition.
    void runWithScene(std::unique_ptr<Scene> scene);
    /// Replaces the running scene at the start of the next frame.
    void replaceScene(std::unique_ptr<Scene> scene);
    [[nodiscard]] Scene* getRunningScene() const { return m_running.get(); }
    [[nodiscard]] Scene* getPendingScene() const { return m_pending.get(); }
    void setReplaceHook(ReplaceHook hook) { m_replaceHook = std::move(hook); }

    /// One frame: applies a pending replacement, then advances actions and schedules by dt.
    void step(double dt);
    /// Seconds of virtual time since the director started.
    [[nodiscard]] double getTime() const { return m_time; }
    [[nodiscard]] std::uint64_t getFrameCount() const { return m_frames; }
    /// The number of the frame being stepped, or 0 outside a frame step.
    [[nodiscard]] std::uint64_t currentStep() const { return m_stepping ? m_frames : 0; }
    /// Stops and restarts time (the app in the background).
    void stopAnimation() { m_animating = false; }
    void startAnimation() { m_animating = true; }
    [[nodiscard]] bool isAnimating() const { return m_animating; }

    /// The global input switch: while off, the event dispatcher delivers nothing. A fade turns it off while it
    /// runs and on when it ends.
    void setInputEnabled(bool on) { m_inputEnabled = on; }
    [[nodiscard]] bool isInputEnabled() const { return m_inputEnabled; }
    /// Work run at the end of every reset, kept across resets (modules above the core forget their per-run
    /// state here).
    void addResetHook(std::function<void()> hook) { m_resetHooks.push_back(std::move(hook)); }

    /// Queues a detached node for destruction at the end of the frame.
    void retire(std::unique_ptr<Node> node);
    void retireListener(std::unique_ptr<NodeListener> listener);
    /// Runs work on the main thread at the start of the next frame (safe from any thread).
    void runOnMainThread(std::function<void()> work);
    /// Runs work at once on the calling thread (safe from any thread) under the frame lock: a frame step in
    /// progress on another thread ends first, and the next waits until work returns. For host reports that
    /// must not wait for a frame the host may never step (the sound volumes, stopping the frame loop); work
    /// touches no node, since the scene tree belongs to the main thread alone.
    void runNow(const std::function<void()>& work);

private:
    Director();
    void applyPending();
    void drainMainThreadQueue();
    void tick(Node* root, double dt);
    // After images were handed over: a scene that shows for the first time is noted (sceneBeganToShow).
    void noteShownScene();

    std::unique_ptr<View> m_view;
    std::unique_ptr<Scene> m_running;
    std::unique_ptr<Scene> m_pending;
    const Scene* m_shown = nullptr;  // the last scene noted as showing (compared, never used)
    std::vector<std::unique_ptr<Node>> m_graveyard;
    std::vector<std::unique_ptr<NodeListener>> m_retiredListeners;
    bool m_inputEnabled = true;
    std::vector<std::function<void()>> m_resetHooks;
    ReplaceHook m_replaceHook;
    double m_interval = 1.0 / 60.0;
    float m_contentScale = 1.f;
    double m_time = 0;
    std::uint64_t m_frames = 0;
    std::atomic<bool> m_animating{true};
    bool m_stepping = false;
    struct Queue;
    std::unique_ptr<Queue> m_queue;
    // A node waiting in tick's walk and the detachment count at which it was last seen under the root.
    struct TickEntry {
        Node* node;
        std::uint64_t seen;
    };
    std::vector<TickEntry> m_tickStack;  // tick's walk, kept to reuse its storage
    // Held through every frame step and every runNow; the main thread may take it again inside either.
    std::recursive_mutex m_frameLock;
};

}  // namespace engine
