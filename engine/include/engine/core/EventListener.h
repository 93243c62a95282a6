#pragma once

#include <vector>

namespace engine {

class Node;

/// A listener attached to a node; it hears events while its node is in the running scene and it is enabled.
/// A touch it saw begin it also sees end (ended or cancelled), even if it was disabled or the dispatcher was
/// switched off in between. The node owns it; the kinds of listeners and their delivery are the input module's.
class EventListener {
public:
    virtual ~EventListener() = default;
    EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    void setEnabled(bool on) { m_enabled = on; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    [[nodiscard]] Node* getOwner() const { return m_owner; }
    void setOwner(Node* n) { m_owner = n; }

    /// Touch ids whose beginning this listener heard and whose end it has not heard yet.
    std::vector<int> begun;

private:
    bool m_enabled = true;
    Node* m_owner = nullptr;
};

}  // namespace engine
