#include "engine/ui/MenuItem.h"

namespace engine {

MenuItem::MenuItem() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

MenuItem::MenuItem(MenuCallback callback) : MenuItem() {
    m_callback = std::move(callback);
}

void MenuItem::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!enabled) m_selected = false;
    updateAppearance();
}

void MenuItem::selected() {
    if (!m_enabled) return;
    m_selected = true;
    updateAppearance();
}

void MenuItem::unselected() {
    m_selected = false;
    updateAppearance();
}

void MenuItem::activate() {
    if (!m_enabled || !m_callback) return;
    // The handler may replace it (setCallback) or remove this item: call a copy.
    const MenuCallback callback = m_callback;
    callback(this);
}

}  // namespace engine
