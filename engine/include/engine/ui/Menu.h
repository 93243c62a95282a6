#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/MenuItem.h"

namespace engine {

class EventListenerTouchOneByOne;
class Touch;

/// A node that presses its items. It claims (and swallows) a touch that begins inside the world bounding box
/// of an enabled, visible item, the top-most such item first; the item shows itself selected while the
/// finger is on it and is activated when the finger is lifted inside it. One finger at a time.
///
/// Positioned at (0, 0) with anchor (0, 0) and as large as the visible area; game code places the items in
/// the menu's space.
class Menu : public Node {
public:
    Menu();
    explicit Menu(std::vector<std::unique_ptr<MenuItem>> items);
    static std::unique_ptr<Menu> create() { return std::make_unique<Menu>(); }
    static std::unique_ptr<Menu> create(std::vector<std::unique_ptr<MenuItem>> items) {
        return std::make_unique<Menu>(std::move(items));
    }
    template <class... Items>
    static std::unique_ptr<Menu> create(std::unique_ptr<Items>... items) {
        static_assert((std::is_base_of_v<MenuItem, Items> && ...), "menus hold menu items");
        std::vector<std::unique_ptr<MenuItem>> list;
        (list.push_back(std::move(items)), ...);
        return std::make_unique<Menu>(std::move(list));
    }

    /// A disabled menu claims no touches; an item being pressed is let go.
    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    [[nodiscard]] EventListenerTouchOneByOne* getTouchListener() const { return m_listener; }

private:
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled();
    /// The top-most enabled, visible item under a world point.
    [[nodiscard]] MenuItem* itemAt(const Vec2& world) const;
    /// The tracked item, if it is still one of this menu's children.
    [[nodiscard]] MenuItem* trackedItem() const;
    [[nodiscard]] bool isShownInTree() const;

    EventListenerTouchOneByOne* m_listener = nullptr;
    MenuItem* m_tracked = nullptr;
    bool m_tracking = false;
    int m_touchId = 0;
    bool m_enabled = true;
};

}  // namespace engine
