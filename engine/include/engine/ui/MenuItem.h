#pragma once

#include <functional>
#include <memory>

#include "engine/core/Node.h"

namespace engine {

/// What a menu item calls when it is pressed; `sender` is the item.
using MenuCallback = std::function<void(Node* sender)>;

/// Something a Menu can press: it knows whether it is enabled and selected, and calls its handler when
/// activated. Anchored at its middle.
class MenuItem : public Node {
public:
    MenuItem();
    explicit MenuItem(MenuCallback callback);

    void setCallback(MenuCallback callback) { m_callback = std::move(callback); }
    /// A disabled item ignores touches and is never activated.
    virtual void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }

    /// The finger is on the item.
    virtual void selected();
    /// The finger left the item or was lifted.
    virtual void unselected();
    [[nodiscard]] bool isSelected() const { return m_selected; }
    /// Calls the handler (when enabled).
    virtual void activate();

protected:
    /// Shows whatever matches the enabled and selected state now.
    virtual void updateAppearance() {}

private:
    MenuCallback m_callback;
    bool m_enabled = true;
    bool m_selected = false;
};

}  // namespace engine
