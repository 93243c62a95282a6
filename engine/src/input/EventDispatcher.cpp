#include "engine/input/EventDispatcher.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"

namespace engine {

namespace {

struct Entry {
    Node* node;
    NodeListener* listener;
    float globalZ;
    std::size_t order;
};

// Listeners of the scene's nodes, those drawn on top first (global z-order, then reverse drawing order).
std::vector<Entry> collect(Scene* scene) {
    std::vector<Entry> out;
    std::size_t order = 0;
    std::vector<Node*> stack{scene};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        // A subtree with no listener adds nothing; leaving it out keeps the order of the nodes that have one.
        if (!n->hasListenersBelow()) continue;
        // Drawing order: children below zero, the node itself, then the rest. Listeners follow the node's place.
        for (const auto& l : n->getEventListeners()) out.push_back({n, l.get(), n->getGlobalZOrder(), order});
        ++order;
        const auto& children = n->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        if (a.globalZ != b.globalZ) return a.globalZ > b.globalZ;
        return a.order > b.order;
    });
    return out;
}

// A handler earlier in the delivery may have removed this listener or its node.
bool attached(const Entry& e, const Scene* scene) {
    for (const Node* n = e.node; n; n = n->getParent()) {
        if (n->isDetached()) return false;
        if (n == scene) {
            const auto& ls = e.node->getEventListeners();
            return std::any_of(ls.begin(), ls.end(), [&e](const auto& l) { return l.get() == e.listener; });
        }
    }
    return false;
}

bool stillLive(const Entry& e, const Scene* scene) {
    return attached(e, scene) && e.listener->isEnabled();
}

// Removes one occurrence of the id and reports whether it was there, so the caller can test and
// clear the record in one step.
bool forget(std::vector<int>& ids, int id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return false;
    ids.erase(it);
    return true;
}

}  // namespace

EventDispatcher* EventDispatcher::getInstance() {
    static EventDispatcher* instance = [] {
        auto* d = new EventDispatcher();
        // The hook keeps a plain pointer to the dispatcher, which stays valid because the instance
        // is never deleted.
        Director::getInstance()->addResetHook([d] { d->clearTouches(); });
        return d;
    }();
    return instance;
}

void EventDispatcher::setEnabled(bool on) {
    // The switch lives in the Director, so this class and the Director cannot disagree about it.
    Director::getInstance()->setInputEnabled(on);
}

bool EventDispatcher::isEnabled() const {
    return Director::getInstance()->isInputEnabled();
}

void EventDispatcher::touch(TouchPhase phase, int id, const Vec2& pixel) {
    Director* d = Director::getInstance();
    if (!d->getView() || !d->getRunningScene()) return;
    dispatchTouch(d->getRunningScene(), phase, id, d->getView()->pixelToWorld(pixel));
}

void EventDispatcher::touchAtWorld(TouchPhase phase, int id, const Vec2& world) {
    dispatchTouch(Director::getInstance()->getRunningScene(), phase, id, world);
}

void EventDispatcher::key(KeyCode key) {
    Director* d = Director::getInstance();
    dispatchKey(d->getRunningScene(), key, true);
    dispatchKey(d->getRunningScene(), key, false);
}

void EventDispatcher::dispatchTouch(Scene* scene, TouchPhase phase, int id, const Vec2& world) {
    auto it = std::find_if(m_touches.begin(), m_touches.end(), [id](const auto& t) { return t->getID() == id; });
    if (phase == TouchPhase::Began) {
        if (it != m_touches.end()) m_touches.erase(it);
        m_touches.push_back(std::make_unique<Touch>(id, world));
        it = std::prev(m_touches.end());
    } else {
        if (it == m_touches.end()) return;
        (*it)->moveTo(world);
    }
    std::unique_ptr<Touch> finished;
    Touch* touch = it->get();
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        finished = std::move(*it);
        m_touches.erase(it);
    }
    if (!scene) return;
    const bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    // While the dispatcher is off only the ends of touches that listeners saw begin are delivered.
    if (!isEnabled() && !ending) return;

    const std::vector<Touch*> touches{touch};
    Event event;
    for (const Entry& e : collect(scene)) {
        if (event.isStopped()) break;
        auto* listener = dynamic_cast<EventListener*>(e.listener);
        if (!listener || !attached(e, scene)) continue;
        const bool sawBegin = ending && forget(listener->m_begun, id);
        if (!sawBegin && (!isEnabled() || !listener->isEnabled())) continue;
        if (phase == TouchPhase::Began) listener->m_begun.push_back(id);
        if (auto* all = dynamic_cast<EventListenerTouchAllAtOnce*>(listener)) {
            const auto& handler = phase == TouchPhase::Began   ? all->onTouchesBegan
                                  : phase == TouchPhase::Moved ? all->onTouchesMoved
                                  : phase == TouchPhase::Ended ? all->onTouchesEnded
                                                               : all->onTouchesCancelled;
            if (handler) {
                const auto copy = handler;  // the handler may remove its own listener
                copy(touches, &event);
            }
        } else if (auto* one = dynamic_cast<EventListenerTouchOneByOne*>(listener)) {
            auto& claimed = one->m_claimed;
            const bool owns = std::find(claimed.begin(), claimed.end(), id) != claimed.end();
            if (phase == TouchPhase::Began) {
                if (!one->onTouchBegan) continue;
                const auto began = one->onTouchBegan;
                if (began(touch, &event)) {
                    if (stillLive(e, scene)) claimed.push_back(id);
                    if (one->isSwallowTouches()) break;
                }
                continue;
            }
            if (!owns) continue;
            const auto handler = phase == TouchPhase::Moved   ? one->onTouchMoved
                                 : phase == TouchPhase::Ended ? one->onTouchEnded
                                                              : one->onTouchCancelled;
            if (phase != TouchPhase::Moved)
                claimed.erase(std::remove(claimed.begin(), claimed.end(), id), claimed.end());
            if (handler) handler(touch, &event);
            if (one->isSwallowTouches()) break;
        }
    }
}

void EventDispatcher::dispatchKey(Scene* scene, KeyCode key, bool pressed) {
    ++m_keyEvents;
    if (!isEnabled() || !scene) return;
    Event event;
    for (const Entry& e : collect(scene)) {
        if (event.isStopped()) break;
        if (!stillLive(e, scene)) continue;
        auto* kb = dynamic_cast<EventListenerKeyboard*>(e.listener);
        if (!kb) continue;
        const auto handler = pressed ? kb->onKeyPressed : kb->onKeyReleased;
        if (handler) handler(key, &event);
    }
}

}  // namespace engine
