#include "engine/core/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <typeinfo>

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/NodeListener.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
// Ties in z-order keep insertion order across the whole process, so a re-parented node sorts after older ones.
std::uint64_t g_arrival = 0;
// Atomic since a scene may be built off the main thread while the running one steps.
std::atomic<std::uint64_t> g_detachments{0};
// Summed frame times can fall just short of the due time: 0.1 added ten times in double is
// slightly below 1.0. Without the slack such a timer would fire a frame late.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Node::Node() = default;

Node::~Node() {
    // Children go first so that nothing below refers to this node while it is half destroyed.
    m_children.clear();
    m_sorted.clear();
}

void Node::addChildNode(std::unique_ptr<Node> child, int localZOrder, int tag) {
    if (!child) return;
    child->m_parent = this;
    child->m_detached = false;
    child->m_localZ = localZOrder;
    if (tag != -1) child->m_tag = tag;
    child->m_arrival = ++g_arrival;
    addSteppingBelow(child->m_steppingBelow);
    addListenersBelow(child->m_listenersBelow);
    m_children.push_back(std::move(child));
    m_sortDirty = true;
}

std::uint64_t Node::detachments() {
    return g_detachments.load(std::memory_order_relaxed);
}

void Node::addSteppingBelow(int delta) {
    if (delta == 0) return;
    for (Node* n = this; n; n = n->m_parent) n->m_steppingBelow += delta;
}

void Node::addListenersBelow(int delta) {
    if (delta == 0) return;
    for (Node* n = this; n; n = n->m_parent) n->m_listenersBelow += delta;
}

void Node::noteSteps() {
    const bool steps = !m_actions.empty() || !m_timers.empty() || m_updateScheduled;
    if (steps == m_steps) return;
    m_steps = steps;
    addSteppingBelow(steps ? 1 : -1);
}

std::unique_ptr<Node> Node::detachChild(Node* child) {
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
    if (it == m_children.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    m_children.erase(it);
    m_sortDirty = true;
    addSteppingBelow(-owned->m_steppingBelow);
    addListenersBelow(-owned->m_listenersBelow);
    owned->m_parent = nullptr;
    g_detachments.fetch_add(1, std::memory_order_relaxed);
    return owned;
}

void Node::removeChild(Node* child) {
    if (auto owned = detachChild(child)) {
        // Nodes below keep their parent links, so this mark tells Director::tick that the whole
        // subtree is gone.
        owned->m_detached = true;
        Director::getInstance()->retire(std::move(owned));
    }
}

void Node::removeFromParent() {
    if (m_parent) m_parent->removeChild(this);
}

void Node::removeChildByTag(int tag) {
    if (Node* c = getChildByTag(tag)) removeChild(c);
}

// Taking the last child each time means the erase shifts no other entries.
void Node::removeAllChildren() {
    while (!m_children.empty()) removeChild(m_children.back().get());
}

void Node::sortChildren() const {
    if (!m_sortDirty && m_sorted.size() == m_children.size()) return;
    m_sorted.clear();
    m_sorted.reserve(m_children.size());
    for (const auto& c : m_children) m_sorted.push_back(c.get());
    // Arrival numbers differ for every added node, so the order is fully determined although
    // std::sort is not stable. Arrivals 5 and 9 at z 0 and arrival 12 at z -1 come out as 12, 5,
    // 9.
    std::sort(m_sorted.begin(), m_sorted.end(), [](const Node* x, const Node* y) {
        if (x->m_localZ != y->m_localZ) return x->m_localZ < y->m_localZ;
        return x->m_arrival < y->m_arrival;
    });
    m_sortDirty = false;
}

// The reference is to the cached list itself, which is rebuilt by the first call after a child is
// added, removed or reordered. Code that runs call-backs while walking it needs a copy.
const std::vector<Node*>& Node::getChildren() const {
    sortChildren();
    return m_sorted;
}

// Looks at direct children only, in the order they were added and not in z-order; the first match
// wins.
Node* Node::getChildByTag(int tag) const {
    for (const auto& c : m_children)
        if (c->m_tag == tag) return c.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (const auto& c : m_children)
        if (c->m_name == name) return c.get();
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->m_parent) n = n->m_parent;
    // Gives null when the topmost node is not a Scene, as in a subtree that has been taken out of
    // the tree.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

bool Node::isRunning() const {
    const Node* n = this;
    while (n->m_parent) n = n->m_parent;
    return n == Director::getInstance()->getRunningScene();
}

namespace {
std::string qualifiedName(const Node& n) {
    int status = 0;
    const char* mangled = typeid(n).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    // __cxa_demangle allocates with malloc, so the buffer is ours to free once the name is copied.
    // Freeing null after a failure does nothing.
    std::free(demangled);
    return name;
}
}  // namespace

bool Node::isEngineType() const {
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    return qualifiedName(*this).rfind("engine::", 0) == 0;
}

std::string Node::typeName() const {
    const std::string name = qualifiedName(*this);
    const auto colon = name.rfind("::");
    // "game::Hero" becomes "Hero"; a name without a namespace is returned whole.
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void Node::setPosition(const Vec2& p) {
    m_position = p;
    onTransformChanged();
}

void Node::setAnchorPoint(const Vec2& a) {
    m_anchor = a;
    onTransformChanged();
}

void Node::setContentSize(const Size& s) {
    m_contentSize = s;
    onTransformChanged();
}

void Node::setScaleX(float s) {
    m_scaleX = s;
    onTransformChanged();
}

void Node::setScaleY(float s) {
    m_scaleY = s;
    onTransformChanged();
}

void Node::setRotation(float degrees) {
    m_rotation = degrees;
    onTransformChanged();
}

void Node::setLocalZOrder(int z) {
    if (m_localZ == z) return;
    m_localZ = z;
    // The arrival number is kept, so among siblings of equal z the node goes by when it was added,
    // not by when its z changed.
    if (m_parent) m_parent->m_sortDirty = true;
}

std::uint8_t Node::getDisplayedOpacity() const {
    unsigned value = m_opacity;
    // The climb stops at the first parent that does not cascade, even if one further up does.
    // Division truncates: 128 under a parent of 128 gives 16384 / 255 = 64.
    for (const Node* n = this; n->m_parent && n->m_parent->m_cascadeOpacity; n = n->m_parent)
        value = value * n->m_parent->m_opacity / 255u;
    return static_cast<std::uint8_t>(value);
}

Affine Node::getNodeToParentTransform() const {
    // Read from right to left for a point: move the anchor to the origin, scale, rotate, then
    // shift to m_position. The anchor therefore lands exactly on the position and is the pivot for
    // scale and rotation.
    Affine t = Affine::translation(m_position.x, m_position.y);
    if (m_rotation != 0.f) t = t * Affine::rotationClockwise(m_rotation);
    t = t * Affine::scaling(m_scaleX, m_scaleY);
    const Vec2 anchor = getAnchorPointInPoints();
    return t * Affine::translation(-anchor.x, -anchor.y);
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    // Each ancestor is multiplied in on the left, because its transform has to act after those of
    // the nodes below it.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& world) const {
    return getWorldToNodeTransform().apply(world);
}

Vec2 Node::convertToWorldSpace(const Vec2& local) const {
    return getNodeToWorldTransform().apply(local);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0.f, 0.f, m_contentSize.width, m_contentSize.height));
}

Rect Node::getWorldBoundingBox() const {
    // The corners go through the complete matrix once. Boxing the shape again at every level would
    // make the result grow with each rotation.
    return getNodeToWorldTransform().apply(Rect(0.f, 0.f, m_contentSize.width, m_contentSize.height));
}

// --- actions --------------------------------------------------------------------------------------------------

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action) return nullptr;
    Action* raw = action.get();
    raw->startWithTarget(this);
    m_actions.push_back({std::move(action), false, Director::getInstance()->currentStep()});
    noteSteps();
    return raw;
}

void Node::purgeStoppedActions() {
    if (m_actionsStepping > 0) return;
    m_actions.erase(
        std::remove_if(m_actions.begin(), m_actions.end(), [](const RunningAction& a) { return a.stopped; }),
        m_actions.end());
    noteSteps();
}

void Node::stopAllActions() {
    for (auto& a : m_actions) {
        if (!a.stopped) {
            // Marked before stop() is called, so a call-back from it that stops actions again
            // passes over this one.
            a.stopped = true;
            a.action->stop();
        }
    }
    purgeStoppedActions();
}

void Node::stopAction(Action* action) {
    for (auto& a : m_actions) {
        if (a.action.get() == action && !a.stopped) {
            a.stopped = true;
            a.action->stop();
        }
    }
    purgeStoppedActions();
}

void Node::stopActionByTag(int tag) {
    for (auto& a : m_actions) {
        if (!a.stopped && a.action->getTag() == tag) {
            a.stopped = true;
            a.action->stop();
            // Only the first running action with this tag is stopped; others that share it go on.
            break;
        }
    }
    purgeStoppedActions();
}

Action* Node::getActionByTag(int tag) const {
    for (const auto& a : m_actions)
        if (!a.stopped && a.action->getTag() == tag) return a.action.get();
    return nullptr;
}

std::size_t Node::getNumberOfRunningActions() const {
    return static_cast<std::size_t>(
        std::count_if(m_actions.begin(), m_actions.end(), [](const RunningAction& a) { return !a.stopped; }));
}

void Node::stepActions(double dt) {
    if (m_paused || m_actions.empty()) return;
    ++m_actionsStepping;
    // Actions started during this frame (by this node or by a call-back anywhere) wait for the next one.
    const std::uint64_t frame = Director::getInstance()->currentStep();
    // Fixed before the loop, so actions appended by call-backs are not visited in this pass.
    const std::size_t count = m_actions.size();
    for (std::size_t i = 0; i < count && i < m_actions.size(); ++i) {
        if (m_actions[i].stopped || (frame != 0 && m_actions[i].addedInFrame == frame)) continue;
        Action* action = m_actions[i].action.get();
        double left = dt;
        const bool done = action->step(left);
        // The vector may have grown during the step; index again.
        if (done && i < m_actions.size() && m_actions[i].action.get() == action) m_actions[i].stopped = true;
    }
    --m_actionsStepping;
    purgeStoppedActions();
}

// --- scheduler ------------------------------------------------------------------------------------------------

void Node::schedule(ScheduleCallback fn, float interval, unsigned repeat, float delay, const std::string& key) {
    unschedule(key);
    Timer t;
    t.key = key;
    t.fn = std::move(fn);
    t.interval = std::max(0.f, interval);
    t.delay = std::max(0.f, delay);
    t.repeat = repeat;
    t.addedInFrame = Director::getInstance()->currentStep();
    m_timers.push_back(std::move(t));
    noteSteps();
}

void Node::scheduleOnce(ScheduleCallback fn, float delay, const std::string& key) {
    // With repeat 0 it runs once. A delay of 0 means the next time the timers are stepped, not at
    // once and not within the frame that scheduled it.
    schedule(std::move(fn), 0.f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    for (auto& t : m_timers)
        if (t.key == key) t.cancelled = true;
    if (m_timersStepping == 0) {
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [](const Timer& t) { return t.cancelled; }),
                       m_timers.end());
        noteSteps();
    }
}

void Node::unscheduleAllCallbacks() {
    for (auto& t : m_timers) t.cancelled = true;
    if (m_timersStepping == 0) m_timers.clear();
    m_updateScheduled = false;
    noteSteps();
}

bool Node::isScheduled(const std::string& key) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&key](const Timer& t) { return !t.cancelled && t.key == key; });
}

void Node::scheduleUpdate() {
    m_updateScheduled = true;
    noteSteps();
}

void Node::unscheduleUpdate() {
    m_updateScheduled = false;
    noteSteps();
}

void Node::pause() {
    m_paused = true;
}

void Node::resume() {
    m_paused = false;
}

void Node::stepSchedules(double dt) {
    if (m_paused) return;
    if (m_updateScheduled) update(static_cast<float>(dt));
    if (m_timers.empty()) return;
    ++m_timersStepping;
    const std::uint64_t frame = Director::getInstance()->currentStep();
    const std::size_t count = m_timers.size();
    for (std::size_t i = 0; i < count && i < m_timers.size(); ++i) {
        if (m_timers[i].cancelled || (frame != 0 && m_timers[i].addedInFrame == frame)) continue;
        m_timers[i].elapsed += dt;
        const double due = m_timers[i].started ? m_timers[i].interval
                                               : (m_timers[i].delay > 0 ? m_timers[i].delay : m_timers[i].interval);
        if (m_timers[i].elapsed + kTimeEpsilon < due) continue;
        const double since = m_timers[i].elapsed;
        m_timers[i].elapsed = due > 0 ? std::max(0.0, m_timers[i].elapsed - due) : 0.0;
        m_timers[i].started = true;
        ++m_timers[i].runs;
        const bool last = m_timers[i].repeat != REPEAT_FOREVER && m_timers[i].runs > m_timers[i].repeat;
        // The call-back may schedule or cancel anything, including this timer: keep a copy of the function.
        ScheduleCallback fn = m_timers[i].fn;
        if (last) m_timers[i].cancelled = true;
        fn(static_cast<float>(since));
    }
    --m_timersStepping;
    if (m_timersStepping == 0) {
        m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [](const Timer& t) { return t.cancelled; }),
                       m_timers.end());
        noteSteps();
    }
}

// --- input ----------------------------------------------------------------------------------------------------

void Node::addListener(std::unique_ptr<NodeListener> listener) {
    if (!listener) return;
    listener->setOwner(this);
    m_listeners.push_back(std::move(listener));
    addListenersBelow(1);
}

void Node::removeEventListener(NodeListener* listener) {
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                           [listener](const std::unique_ptr<NodeListener>& l) { return l.get() == listener; });
    if (it == m_listeners.end()) return;
    std::unique_ptr<NodeListener> owned = std::move(*it);
    m_listeners.erase(it);
    addListenersBelow(-1);
    owned->setEnabled(false);
    owned->setOwner(nullptr);
    Director::getInstance()->retireListener(std::move(owned));
}

void Node::removeAllEventListeners() {
    while (!m_listeners.empty()) removeEventListener(m_listeners.back().get());
}

}  // namespace engine
