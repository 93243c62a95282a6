#include "engine/core/Director.h"

#include <mutex>

#include "engine/core/ImageLoader.h"
#include "engine/core/NodeListener.h"
#include "engine/core/Sprite.h"
#include "engine/core/TransitionFade.h"
#include "engine/host/Clock.h"
#include "engine/host/Log.h"

namespace engine {

// The mutex is held just long enough to push, swap or clear, so other threads can post work while
// a frame runs.
struct Director::Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> work;
};

namespace {
Director* g_director = nullptr;

// Whether `scene` is a fade whose incoming scene does not show yet.
bool hidesIncoming(const Scene* scene) {
    const auto* fade = dynamic_cast<const TransitionFade*>(scene);
    return fade != nullptr && fade->getIncoming() != nullptr && !fade->getIncoming()->isVisible();
}

// Whether `node` still hangs under `root` (a call-back earlier in the frame may have removed it or an ancestor).
bool attachedTo(const Node* node, const Node* root) {
    // Nodes inside a removed subtree keep their parent links, so the walk must end at the
    // subtree's top, which is marked detached.
    for (const Node* n = node; n; n = n->getParent()) {
        if (n == root) return true;
        if (n->isDetached()) return false;
    }
    return false;
}
}  // namespace

Director::Director() : m_queue(std::make_unique<Queue>()) {}

Director* Director::getInstance() {
    if (!g_director) {
        g_director = new Director();
        setEngineTimeSource([] { return g_director->m_time; });
    }
    return g_director;
}

void Director::reset() {
    if (!g_director) return;
    Director* d = g_director;
    d->m_pending.reset();
    d->m_running.reset();
    d->m_graveyard.clear();
    d->m_retiredListeners.clear();
    d->m_view.reset();
    d->m_shown = nullptr;
    forgetSceneImages();
    d->m_replaceHook = nullptr;
    d->m_inputEnabled = true;
    d->m_time = 0;
    d->m_frames = 0;
    d->m_animating = true;
    d->m_interval = 1.0 / 60.0;
    {
        std::lock_guard<std::mutex> lock(d->m_queue->mutex);
        d->m_queue->work.clear();
    }
    for (const auto& hook : d->m_resetHooks) hook();
}

void Director::setView(std::unique_ptr<View> view) {
    m_view = std::move(view);
}

Size Director::getVisibleSize() const {
    return m_view ? m_view->getVisibleSize() : Size();
}

void Director::runWithScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    // Retired and not deleted at once, because this call may come from one of the outgoing scene's
    // own call-backs.
    if (m_running) retire(std::move(m_running));
    m_running = std::move(scene);
    setInputEnabled(true);
    trace("scene", m_running->sceneName());
}

void Director::replaceScene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    if (!m_running) {
        runWithScene(std::move(scene));
        return;
    }
    // A later request takes the place of a pending one; the pending scene never ran, so it just goes.
    if (m_pending) retire(std::move(m_pending));
    m_pending = std::move(scene);
}

void Director::retire(std::unique_ptr<Node> node) {
    if (node) m_graveyard.push_back(std::move(node));
}

void Director::retireListener(std::unique_ptr<NodeListener> listener) {
    if (listener) m_retiredListeners.push_back(std::move(listener));
}

void Director::runOnMainThread(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    m_queue->work.push_back(std::move(work));
}

void Director::runNow(const std::function<void()>& work) {
    // The mutex is recursive, so work started from inside a step on the same thread does not
    // deadlock. Another thread waits until the frame has ended.
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    work();
}

void Director::drainMainThreadQueue() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        // The jobs are swapped out and run without the lock, so a job may post another one; that
        // one waits for the next step.
        work.swap(m_queue->work);
    }
    for (auto& w : work) w();
}

void Director::applyPending() {
    if (!m_pending) return;
    // m_pending is emptied before the hook runs, so a request made from the hook is not
    // overwritten here.
    std::unique_ptr<Scene> incoming = std::move(m_pending);
    if (m_replaceHook) m_replaceHook(m_running.get(), incoming.get());
    if (auto* fade = dynamic_cast<TransitionFade*>(incoming.get())) {
        // The fade takes over the running scene and becomes the running scene itself. Input stays
        // off until step() sees the fade finished or another scene takes its place.
        fade->begin(std::move(m_running));
        m_running = std::move(incoming);
        setInputEnabled(false);
        const Scene* target = fade->getIncoming();
        trace("transition fade",
              formatSeconds(fade->getDuration()) + " " + (target ? target->sceneName() : std::string("Scene")));
        return;
    }
    retire(std::move(m_running));
    m_running = std::move(incoming);
    // A lock the outgoing scene put on the whole input is its own; the new scene starts with input on.
    setInputEnabled(true);
    trace("scene", m_running->sceneName());
}

void Director::noteShownScene() {
    const Scene* showing = m_running.get();
    if (const auto* fade = dynamic_cast<const TransitionFade*>(showing)) showing = fade->getIncoming();
    if (showing == nullptr || showing == m_shown) return;
    m_shown = showing;
    sceneBeganToShow(*showing);
}

void Director::tick(Node* root, double dt) {
    // Walk a copy of each child list: call-backs may add or remove nodes, which stay alive until the frame ends.
    // A node is still under the root while no node anywhere has left its parent since it was last seen there;
    // only then is its way up walked again.
    std::vector<TickEntry> stack;
    stack.swap(m_tickStack);
    stack.push_back({root, Node::detachments()});
    while (!stack.empty()) {
        Node* node = stack.back().node;
        std::uint64_t seen = stack.back().seen;
        stack.pop_back();
        // Nothing below steps: no call-back can run in this subtree, so walking it would change nothing.
        if (!node->hasStepsBelow()) continue;
        const auto stillAttached = [&] {
            const std::uint64_t now = Node::detachments();
            if (now == seen) return true;
            seen = now;
            return attachedTo(node, root);
        };
        if (!stillAttached()) continue;
        node->stepActions(dt);
        if (!stillAttached()) continue;
        node->stepSchedules(dt);
        if (!stillAttached()) continue;
        const std::vector<Node*>& children = node->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, seen});
    }
    m_tickStack.swap(stack);
}

void Director::step(double dt) {
    std::lock_guard<std::recursive_mutex> lock(m_frameLock);
    m_time += dt;
    ++m_frames;
    m_stepping = true;
    drainMainThreadQueue();
    if (m_animating) {
        applyPending();
        if (m_running) {
            if (auto* fade = dynamic_cast<TransitionFade*>(m_running.get())) fade->advance(dt);
            tick(m_running.get(), dt);
            auto* fade = dynamic_cast<TransitionFade*>(m_running.get());
            if (fade && fade->isFinished() && !m_pending) {
                std::unique_ptr<Scene> next = fade->takeIncoming();
                if (next) {
                    if (m_replaceHook) m_replaceHook(fade, next.get());
                    retire(std::move(m_running));
                    m_running = std::move(next);
                    setInputEnabled(true);
                    trace("scene", m_running->sceneName());
                }
            }
        }
    }
    // Images of a scene that a fade still hides (a fade requested this frame, or in its first half) decode on
    // while the scene it leaves shows; they are handed over when the fade first shows the incoming scene.
    if (!hidesIncoming(m_pending.get()) && !hidesIncoming(m_running.get())) {
        Sprite::finishLoads();
        noteShownScene();
    }
    m_stepping = false;
    m_retiredListeners.clear();
    // Destroying a node may retire more nodes (its destructor code); loop until nothing is left.
    while (!m_graveyard.empty()) {
        std::vector<std::unique_ptr<Node>> dead;
        dead.swap(m_graveyard);
        dead.clear();
    }
}

}  // namespace engine
