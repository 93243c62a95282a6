/*
 * Builds a sprite menu item from image file names; an empty selected or disabled name gives no
 * sprite, so that state shows a fallback.
 */
#include "engine/ui/MenuItemImage.h"

namespace engine {

namespace {
std::unique_ptr<Sprite> spriteOrNone(const std::string& file) {
    return file.empty() ? nullptr : Sprite::create(file);
}
}  // namespace

MenuItemImage::MenuItemImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                             MenuCallback callback)
    : MenuItemSprite(Sprite::create(normal), spriteOrNone(selected), spriteOrNone(disabled), std::move(callback)) {}

}  // namespace engine
