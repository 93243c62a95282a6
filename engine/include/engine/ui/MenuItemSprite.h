#pragma once

#include <memory>
#include <string>

#include "engine/core/Sprite.h"
#include "engine/ui/MenuItem.h"

namespace engine {

/// A menu item shown by up to three sprites: normal, selected (while the finger is on it) and disabled.
/// A missing selected or disabled sprite shows the normal one instead. The item is as large as the normal
/// sprite; the sprites are its children, placed at its bottom-left corner, and one of them is visible.
class MenuItemSprite : public MenuItem {
public:
    MenuItemSprite(std::unique_ptr<Sprite> normal, std::unique_ptr<Sprite> selected, std::unique_ptr<Sprite> disabled,
                   MenuCallback callback);
    static std::unique_ptr<MenuItemSprite> create(std::unique_ptr<Sprite> normal, std::unique_ptr<Sprite> selected,
                                                  MenuCallback callback = nullptr) {
        return std::make_unique<MenuItemSprite>(std::move(normal), std::move(selected), nullptr, std::move(callback));
    }
    static std::unique_ptr<MenuItemSprite> create(std::unique_ptr<Sprite> normal, std::unique_ptr<Sprite> selected,
                                                  std::unique_ptr<Sprite> disabled, MenuCallback callback) {
        return std::make_unique<MenuItemSprite>(std::move(normal), std::move(selected), std::move(disabled),
                                                std::move(callback));
    }

    [[nodiscard]] Sprite* getNormalImage() const { return m_normal; }
    [[nodiscard]] Sprite* getSelectedImage() const { return m_selected; }
    [[nodiscard]] Sprite* getDisabledImage() const { return m_disabled; }
    /// The sprite shown now.
    [[nodiscard]] Sprite* getShownSprite() const;
    /// The file of the image shown now.
    [[nodiscard]] std::string shownImage() const override;

protected:
    void updateAppearance() override;

private:
    Sprite* adopt(std::unique_ptr<Sprite> sprite);

    Sprite* m_normal = nullptr;
    Sprite* m_selected = nullptr;
    Sprite* m_disabled = nullptr;
};

}  // namespace engine
