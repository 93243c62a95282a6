/*
 * Passes touches to the menu items among its children and activates one when the finger lifts over
 * it. A single listener serves the whole menu: the start of a touch picks an item, moves switch
 * its selected state on and off, and the end decides whether to activate it. m_tracked is a plain
 * pointer to a child that may be removed at any time, so the handlers get the item through
 * trackedItem.
 */
#include "engine/ui/Menu.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/input/EventListener.h"

namespace engine {

Menu::Menu() {
    setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setPosition(Vec2::ZERO);
    setContentSize(Director::getInstance()->getVisibleSize());
    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](Touch*, Event*) { onTouchCancelled(); };
    m_listener = addEventListener(std::move(listener));
}

Menu::Menu(std::vector<std::unique_ptr<MenuItem>> items) : Menu() {
    for (auto& item : items)
        if (item) addChild(std::move(item));
}

void Menu::setEnabled(bool enabled) {
    m_enabled = enabled;
    // m_tracking stays set when disabling in mid-touch, so other fingers are refused until this
    // one ends.
    if (enabled || !m_tracking) return;
    if (MenuItem* item = trackedItem()) item->unselected();
    m_tracked = nullptr;
}

bool Menu::isShownInTree() const {
    for (const Node* n = this; n != nullptr; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemAt(const Vec2& world) const {
    const auto& children = getChildren();
    // Searching from the back lets the later child win where items overlap.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item != nullptr && item->isVisible() && item->isEnabled() &&
            item->getWorldBoundingBox().containsPoint(world))
            return item;
    }
    return nullptr;
}

MenuItem* Menu::trackedItem() const {
    if (m_tracked == nullptr) return nullptr;
    const auto& children = getChildren();
    // Compares addresses without following the pointer, so an item that has been removed simply
    // gives null.
    return std::find(children.begin(), children.end(), m_tracked) != children.end() ? m_tracked : nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
    // One finger at a time; the same id beginning again means its end was lost, so it starts over.
    if (m_tracking && touch->getID() != m_touchId) return false;
    if (MenuItem* old = trackedItem()) old->unselected();
    m_tracking = false;
    m_tracked = nullptr;
    // Checked after the old item is unselected, so a lost touch is tidied up even on a disabled or
    // hidden menu.
    if (!m_enabled || !isShownInTree()) return false;
    MenuItem* item = itemAt(touch->getLocation());
    if (item == nullptr) return false;
    m_tracking = true;
    m_touchId = touch->getID();
    m_tracked = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    MenuItem* item = trackedItem();
    if (item == nullptr) return;
    const bool inside =
        m_enabled && item->isEnabled() && item->getWorldBoundingBox().containsPoint(touch->getLocation());
    // selected and unselected are called just when the state changes, not on each move.
    if (inside && !item->isSelected())
        item->selected();
    else if (!inside && item->isSelected())
        item->unselected();
}

void Menu::onTouchEnded(Touch* touch) {
    MenuItem* item = trackedItem();
    // The touch state is cleared before activate runs, because the item's action may remove the
    // item or the whole menu. Nothing may be read from either after that call.
    m_tracking = false;
    m_tracked = nullptr;
    if (item == nullptr) return;
    item->unselected();
    if (m_enabled && item->isVisible() && item->getWorldBoundingBox().containsPoint(touch->getLocation()))
        item->activate();
}

void Menu::onTouchCancelled() {
    if (MenuItem* item = trackedItem()) item->unselected();
    m_tracking = false;
    m_tracked = nullptr;
}

}  // namespace engine
