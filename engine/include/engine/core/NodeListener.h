#pragma once

namespace engine {

class Node;

/// What the core knows of a listener: the node that owns it and its enable flag. It hears events while its node is
/// in the running scene and it is enabled; the kinds of listeners and their delivery are the input module's
/// (engine/input/EventListener.h).
class NodeListener {
public:
    virtual ~NodeListener() = default;
    NodeListener() = default;
    NodeListener(const NodeListener&) = delete;
    NodeListener& operator=(const NodeListener&) = delete;

    void setEnabled(bool on) { m_enabled = on; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    [[nodiscard]] Node* getOwner() const { return m_owner; }
    void setOwner(Node* n) { m_owner = n; }

private:
    bool m_enabled = true;
    Node* m_owner = nullptr;
};

}  // namespace engine
