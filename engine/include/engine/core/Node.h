#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"

namespace engine {

class Action;
class NodeListener;
class Scene;
struct DrawList;

/// A one-shot or repeating call-back owned by a node.
using ScheduleCallback = std::function<void(float)>;

/// Repeat count of a schedule that never stops by itself.
inline constexpr unsigned REPEAT_FOREVER = 0xffffffffu;

/// The base of everything in a scene tree.
///
/// A parent owns its children; `addChild` hands back a plain pointer that stays valid while the node is in a
/// tree. Actions, schedules and event listeners belong to the node and go away with it. Removing a node from
/// its parent detaches it at once (nothing reaches it any more) and destroys it at the end of the frame, so a
/// call-back may remove its own node safely.
class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create() { return std::make_unique<Node>(); }

    // --- tree -------------------------------------------------------------------------------------------
    /// Adds a child; returns it as its own type. Ties in local z-order keep insertion order.
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZOrder = 0, int tag = -1) {
        static_assert(std::is_base_of_v<Node, T>, "children are nodes");
        T* raw = child.get();
        addChildNode(std::unique_ptr<Node>(child.release()), localZOrder, tag);
        return raw;
    }
    template <class T>
    T* addChild(std::unique_ptr<T> child, int localZOrder, const std::string& name) {
        T* raw = addChild(std::move(child), localZOrder);
        raw->setName(name);
        return raw;
    }
    void addChildNode(std::unique_ptr<Node> child, int localZOrder, int tag);

    /// Detaches this node from its parent; it is destroyed at the end of the frame.
    void removeFromParent();
    void removeChild(Node* child);
    void removeChildByTag(int tag);
    void removeAllChildren();
    /// Takes a child out of the tree and hands ownership to the caller.
    std::unique_ptr<Node> detachChild(Node* child);

    [[nodiscard]] Node* getParent() const { return m_parent; }
    /// Children in drawing order (local z-order, then insertion order).
    [[nodiscard]] const std::vector<Node*>& getChildren() const;
    [[nodiscard]] std::size_t getChildrenCount() const { return m_children.size(); }
    [[nodiscard]] Node* getChildByTag(int tag) const;
    [[nodiscard]] Node* getChildByName(const std::string& name) const;
    /// The scene at the root of this node's tree, or null when detached.
    [[nodiscard]] Scene* getScene() const;
    /// True while the node hangs in a tree whose root is a scene the director runs.
    [[nodiscard]] bool isRunning() const;

    // --- identity -----------------------------------------------------------------------------------------
    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] int getTag() const { return m_tag; }
    void setName(const std::string& name) { m_name = name; }
    [[nodiscard]] const std::string& getName() const { return m_name; }
    /// The node's class name without namespace (Sprite, Layer, Spa_View, ...).
    [[nodiscard]] std::string typeName() const;
    /// The image file the node shows now, for dumps (empty when it shows none).
    [[nodiscard]] virtual std::string shownImage() const { return {}; }
    /// The text the node shows, for dumps (labels); false when it shows no text.
    [[nodiscard]] virtual bool shownText(std::string& /*out*/) const { return false; }
    /// Whether the node's class is one of the engine's own (not a game class).
    [[nodiscard]] bool isEngineType() const;

    // --- geometry -----------------------------------------------------------------------------------------
    void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    [[nodiscard]] const Vec2& getPosition() const { return m_position; }
    void setPositionX(float x) { setPosition(x, m_position.y); }
    void setPositionY(float y) { setPosition(m_position.x, y); }
    [[nodiscard]] float getPositionX() const { return m_position.x; }
    [[nodiscard]] float getPositionY() const { return m_position.y; }

    void setAnchorPoint(const Vec2& a);
    [[nodiscard]] const Vec2& getAnchorPoint() const { return m_anchor; }
    [[nodiscard]] Vec2 getAnchorPointInPoints() const {
        return {m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
    }
    virtual void setContentSize(const Size& s);
    [[nodiscard]] const Size& getContentSize() const { return m_contentSize; }

    void setScale(float s) {
        setScaleX(s);
        setScaleY(s);
    }
    void setScale(float sx, float sy) {
        setScaleX(sx);
        setScaleY(sy);
    }
    void setScaleX(float s);
    void setScaleY(float s);
    /// The uniform scale; the x scale when the two differ.
    [[nodiscard]] float getScale() const { return m_scaleX; }
    [[nodiscard]] float getScaleX() const { return m_scaleX; }
    [[nodiscard]] float getScaleY() const { return m_scaleY; }
    /// Rotation in degrees, clockwise.
    void setRotation(float degrees);
    [[nodiscard]] float getRotation() const { return m_rotation; }

    /// Transform from this node's space into its parent's.
    [[nodiscard]] Affine getNodeToParentTransform() const;
    [[nodiscard]] Affine getNodeToWorldTransform() const;
    [[nodiscard]] Affine getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    [[nodiscard]] Vec2 convertToNodeSpace(const Vec2& world) const;
    [[nodiscard]] Vec2 convertToWorldSpace(const Vec2& local) const;
    /// The content rectangle in the parent's space.
    [[nodiscard]] Rect getBoundingBox() const;
    /// The content rectangle in world space.
    [[nodiscard]] Rect getWorldBoundingBox() const;

    // --- appearance ---------------------------------------------------------------------------------------
    void setVisible(bool v) { m_visible = v; }
    [[nodiscard]] bool isVisible() const { return m_visible; }
    virtual void setOpacity(std::uint8_t o) { m_opacity = o; }
    [[nodiscard]] std::uint8_t getOpacity() const { return m_opacity; }
    /// The opacity the node shows with: its own times its ancestors' where they cascade.
    [[nodiscard]] std::uint8_t getDisplayedOpacity() const;
    /// Children show their own opacity times their parents' when cascading is on (the default).
    void setCascadeOpacityEnabled(bool on) { m_cascadeOpacity = on; }
    [[nodiscard]] bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    virtual void setColor(const Color3B& c) { m_color = c; }
    [[nodiscard]] const Color3B& getColor() const { return m_color; }
    void setBlendFunc(const BlendFunc& f) { m_blend = f; }
    [[nodiscard]] const BlendFunc& getBlendFunc() const { return m_blend; }

    void setLocalZOrder(int z);
    [[nodiscard]] int getLocalZOrder() const { return m_localZ; }
    /// Nodes with a higher global z-order draw above all nodes with a lower one, wherever they are in the tree.
    void setGlobalZOrder(float z) { m_globalZ = z; }
    [[nodiscard]] float getGlobalZOrder() const { return m_globalZ; }

    /// Adds what this node itself shows (not its children) to a draw list; `world` maps the node's space into
    /// world space and `opacity` is its displayed opacity. The one drawing path: the renderer calls it for
    /// every visible node (sprites and colour layers included, see CoreDrawer.h).
    virtual void draw(DrawList& /*list*/, const Affine& /*world*/, std::uint8_t /*opacity*/) const {}
    /// Called around the children's drawing (scroll views clip them).
    virtual void beginChildren(DrawList& /*list*/, const Affine& /*world*/) const {}
    virtual void endChildren(DrawList& /*list*/) const {}

    // --- actions ------------------------------------------------------------------------------------------
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    [[nodiscard]] Action* getActionByTag(int tag) const;
    [[nodiscard]] std::size_t getNumberOfRunningActions() const;

    // --- scheduler ----------------------------------------------------------------------------------------
    /// Calls `fn` once after `delay` seconds. A pending schedule with the same key is replaced.
    void scheduleOnce(ScheduleCallback fn, float delay, const std::string& key);
    /// Calls `fn` every `interval` seconds (every frame when 0), `repeat` + 1 times after `delay`
    /// (forever with REPEAT_FOREVER). A pending schedule with the same key is replaced.
    void schedule(ScheduleCallback fn, float interval, unsigned repeat, float delay, const std::string& key);
    void schedule(ScheduleCallback fn, float interval, const std::string& key) {
        schedule(std::move(fn), interval, REPEAT_FOREVER, 0.f, key);
    }
    /// Member-function forms, keyed by the member function itself.
    template <class T>
    void scheduleOnce(void (T::*fn)(float), float delay) {
        scheduleOnce(bindMember(fn), delay, memberKey(fn));
    }
    template <class T>
    void schedule(void (T::*fn)(float), float interval = 0.f, unsigned repeat = REPEAT_FOREVER, float delay = 0.f) {
        schedule(bindMember(fn), interval, repeat, delay, memberKey(fn));
    }
    template <class T>
    void unschedule(void (T::*fn)(float)) {
        unschedule(memberKey(fn));
    }
    template <class T>
    [[nodiscard]] bool isScheduled(void (T::*fn)(float)) const {
        return isScheduled(memberKey(fn));
    }

    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    [[nodiscard]] bool isScheduled(const std::string& key) const;
    /// Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}

    /// Pauses and resumes this node's actions and schedules (not its children's).
    void pause();
    void resume();
    [[nodiscard]] bool isPaused() const { return m_paused; }

    // --- input --------------------------------------------------------------------------------------------
    /// Attaches a listener; it receives events while this node is in the running scene.
    template <class L>
    L* addEventListener(std::unique_ptr<L> listener) {
        L* raw = listener.get();
        addListener(std::unique_ptr<NodeListener>(listener.release()));
        return raw;
    }
    void addListener(std::unique_ptr<NodeListener> listener);
    /// Detaches a listener; it hears nothing more and is destroyed at the end of the frame.
    void removeEventListener(NodeListener* listener);
    void removeAllEventListeners();
    [[nodiscard]] const std::vector<std::unique_ptr<NodeListener>>& getEventListeners() const { return m_listeners; }

    // --- frame step (driven by the director) --------------------------------------------------------------
    /// Advances this node's actions by dt.
    void stepActions(double dt);
    /// Runs this node's per-frame update and due schedules.
    void stepSchedules(double dt);

    /// Whether the node has been detached by removeFromParent (and waits for destruction).
    [[nodiscard]] bool isDetached() const { return m_detached; }
    /// Whether this node or one below it has actions, schedules or a per-frame update to step: a subtree
    /// without any has nothing to step.
    [[nodiscard]] bool hasStepsBelow() const { return m_steppingBelow > 0; }
    /// Whether this node or one below it has event listeners.
    [[nodiscard]] bool hasListenersBelow() const { return m_listenersBelow > 0; }
    /// How many times a node has left its parent in this process: while it stays the same, every node that was
    /// in a tree still is.
    [[nodiscard]] static std::uint64_t detachments();

protected:
    /// Hook for nodes whose content depends on their transform or size.
    virtual void onTransformChanged() {}

private:
    struct Timer {
        std::string key;
        ScheduleCallback fn;
        double interval = 0;
        double delay = 0;
        unsigned repeat = 0;  // further runs after the first
        double elapsed = 0;
        bool started = false;
        bool cancelled = false;
        unsigned runs = 0;
        std::uint64_t addedInFrame = 0;
    };
    struct RunningAction {
        std::unique_ptr<Action> action;
        bool stopped = false;
        std::uint64_t addedInFrame = 0;
    };

    template <class T>
    ScheduleCallback bindMember(void (T::*fn)(float)) {
        T* self = static_cast<T*>(this);
        return [self, fn](float dt) { (self->*fn)(dt); };
    }
    template <class F>
    static std::string memberKey(F fn) {
        std::string key = "member:";
        const auto* bytes = reinterpret_cast<const unsigned char*>(&fn);
        static const char* hex = "0123456789abcdef";
        for (std::size_t i = 0; i < sizeof(fn); ++i) {
            key += hex[bytes[i] >> 4];
            key += hex[bytes[i] & 15];
        }
        return key;
    }
    void sortChildren() const;
    void purgeStoppedActions();
    // Re-counts this node in its own and its ancestors' m_steppingBelow after its actions, timers or update
    // flag changed.
    void noteSteps();
    void addSteppingBelow(int delta);
    void addListenersBelow(int delta);

    Node* m_parent = nullptr;
    std::vector<std::unique_ptr<Node>> m_children;
    mutable std::vector<Node*> m_sorted;
    mutable bool m_sortDirty = false;
    std::uint64_t m_arrival = 0;

    int m_tag = -1;
    std::string m_name;

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    float m_rotation = 0.f;

    bool m_visible = true;
    std::uint8_t m_opacity = 255;
    bool m_cascadeOpacity = true;
    Color3B m_color;
    BlendFunc m_blend;
    int m_localZ = 0;
    float m_globalZ = 0.f;

    std::vector<RunningAction> m_actions;
    int m_actionsStepping = 0;
    std::vector<Timer> m_timers;
    int m_timersStepping = 0;
    bool m_updateScheduled = false;
    bool m_paused = false;
    bool m_detached = false;
    bool m_steps = false;      // has actions, timers or a per-frame update
    int m_steppingBelow = 0;   // nodes of this subtree (itself included) with m_steps set
    int m_listenersBelow = 0;  // event listeners of this subtree (itself included)

    std::vector<std::unique_ptr<NodeListener>> m_listeners;
};

}  // namespace engine
