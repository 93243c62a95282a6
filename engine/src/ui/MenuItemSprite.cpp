/*
 * Shows one of up to three child sprites to match the item's enabled and selected state. The
 * constructor hands the sprites to the node tree and keeps plain pointers to them, and
 * updateAppearance then leaves just the chosen one visible.
 */
#include "engine/ui/MenuItemSprite.h"

namespace engine {

MenuItemSprite::MenuItemSprite(std::unique_ptr<Sprite> normal, std::unique_ptr<Sprite> selected,
                               std::unique_ptr<Sprite> disabled, MenuCallback callback)
    : MenuItem(std::move(callback)) {
    m_normal = adopt(std::move(normal));
    m_selected = adopt(std::move(selected));
    m_disabled = adopt(std::move(disabled));
    setContentSize(m_normal != nullptr ? m_normal->getContentSize() : Size());
    updateAppearance();
}

Sprite* MenuItemSprite::adopt(std::unique_ptr<Sprite> sprite) {
    if (!sprite) return nullptr;
    // All sprites share the item's bottom-left corner, so they line up there even when their sizes
    // differ.
    sprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    sprite->setPosition(Vec2::ZERO);
    return addChild(std::move(sprite));
}

Sprite* MenuItemSprite::getShownSprite() const {
    // Disabled is tested first. A state without its own sprite falls through to the normal one.
    if (!isEnabled() && m_disabled != nullptr) return m_disabled;
    if (isSelected() && m_selected != nullptr) return m_selected;
    return m_normal;
}

std::string MenuItemSprite::shownImage() const {
    const Sprite* shown = getShownSprite();
    return shown != nullptr ? shown->getTextureFile() : std::string();
}

void MenuItemSprite::updateAppearance() {
    const Sprite* shown = getShownSprite();
    for (Sprite* s : {m_normal, m_selected, m_disabled})
        if (s != nullptr) s->setVisible(s == shown);
}

}  // namespace engine
