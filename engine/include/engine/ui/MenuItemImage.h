#pragma once

#include <memory>
#include <string>

#include "engine/ui/MenuItemSprite.h"

namespace engine {

/// A menu item made from image files: normal, selected and (optionally) disabled. An empty file name means
/// "show the normal image"; a missing file gives an empty sprite and one `asset-missing` trace line.
class MenuItemImage : public MenuItemSprite {
public:
    MenuItemImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                  MenuCallback callback);
    static std::unique_ptr<MenuItemImage> create(const std::string& normal, const std::string& selected = std::string(),
                                                 MenuCallback callback = nullptr) {
        return std::make_unique<MenuItemImage>(normal, selected, std::string(), std::move(callback));
    }
    static std::unique_ptr<MenuItemImage> create(const std::string& normal, const std::string& selected,
                                                 const std::string& disabled, MenuCallback callback) {
        return std::make_unique<MenuItemImage>(normal, selected, disabled, std::move(callback));
    }
};

}  // namespace engine
