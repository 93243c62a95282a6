/*
 * Shows an image that reacts to a finger and reports the touch to one callback. The constructor
 * adds up to three sprites as children and registers a touch listener whose handlers drive the
 * state. m_tracking and m_touchId tie a press to one finger from its start to its end, while
 * m_pressed follows whether that finger is over the button and decides, with m_enabled, which
 * sprite is seen.
 */
#include "engine/ui/Button.h"

#include "engine/core/Sprite.h"
#include "engine/input/EventListener.h"

namespace engine {

namespace {
constexpr float kPressedZoom = 1.1f;
}  // namespace

Button::Button(const std::string& normal, const std::string& pressed, const std::string& disabled) {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    m_normal = adopt(normal);
    // An empty file name leaves the pointer null, and shownSprite then falls back to another
    // image.
    m_pressedImage = pressed.empty() ? nullptr : adopt(pressed);
    m_disabledImage = disabled.empty() ? nullptr : adopt(disabled);
    // The normal image alone sets the button's size; the other two are centred in it whatever
    // their own size.
    const Size size = m_normal->getContentSize();
    setContentSize(size);
    // Images sit at the middle so that the press zoom grows them about the centre.
    for (Sprite* s : {m_normal, m_pressedImage, m_disabledImage})
        if (s != nullptr) s->setPosition(size.width * 0.5f, size.height * 0.5f);

    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t, false); };
    listener->onTouchCancelled = [this](Touch* t, Event*) { onTouchEnded(t, true); };
    m_listener = addEventListener(std::move(listener));
    updateAppearance();
}

Button::~Button() = default;

Sprite* Button::adopt(const std::string& file) {
    auto sprite = Sprite::create(file);
    sprite->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return addChild(std::move(sprite));
}

void Button::setTouchEnabled(bool enabled) {
    m_touchEnabled = enabled;
    if (!enabled) {
        // Once tracking is off, the later moves and the end of this touch return early, so the
        // callback gets neither Ended nor Canceled for it.
        m_tracking = false;
        setPressed(false);
    }
}

void Button::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        m_tracking = false;
        // Written directly, not through setPressed, because the refresh below has to run for the
        // enabled state anyway.
        m_pressed = false;
    }
    updateAppearance();
}

void Button::setPressedActionEnabled(bool enabled) {
    m_zoomOnPress = enabled;
    updateAppearance();
}

bool Button::isShownInTree() const {
    for (const Node* n = this; n != nullptr; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool Button::contains(const Vec2& world) const {
    return getWorldBoundingBox().containsPoint(world);
}

Sprite* Button::shownSprite() const {
    // Disabled wins over pressed.
    if (!m_enabled && m_disabledImage != nullptr) return m_disabledImage;
    if (m_pressed && m_pressedImage != nullptr) return m_pressedImage;
    return m_normal;
}

std::string Button::shownImage() const {
    return shownSprite()->getTextureFile();
}

void Button::updateAppearance() {
    const Sprite* shown = shownSprite();
    for (Sprite* s : {m_normal, m_pressedImage, m_disabledImage}) {
        if (s == nullptr) continue;
        s->setVisible(s == shown);
        // Hidden sprites are scaled too, so a later swap can't reveal one with an outdated zoom.
        s->setScale(m_pressed && m_zoomOnPress ? kPressedZoom : 1.f);
    }
}

void Button::setPressed(bool pressed) {
    if (m_pressed == pressed) return;
    m_pressed = pressed;
    updateAppearance();
}

void Button::report(TouchEventType type) {
    if (!m_callback) return;
    // The handler may replace itself or remove the button: call a copy.
    const TouchCallback callback = m_callback;
    // The button may no longer exist after this call, so no member may be used past it. The touch
    // handlers make it their last use of the button.
    callback(this, type);
}

bool Button::onTouchBegan(Touch* touch) {
    // A second finger is refused while the first is tracked. The same id beginning again is let
    // through and starts a new press.
    if (m_tracking && touch->getID() != m_touchId) return false;
    m_tracking = false;
    if (!m_touchEnabled || !m_enabled || !isShownInTree() || !contains(touch->getLocation())) {
        // Clears a pressed look left by an earlier touch whose end never arrived.
        setPressed(false);
        return false;
    }
    m_tracking = true;
    m_touchId = touch->getID();
    setPressed(true);
    report(TouchEventType::Began);
    return true;
}

void Button::onTouchMoved(Touch* touch) {
    if (!m_tracking) return;
    // Sliding off releases the look but keeps tracking, so sliding back presses again. Moved is
    // reported in both cases.
    setPressed(contains(touch->getLocation()));
    report(TouchEventType::Moved);
}

void Button::onTouchEnded(Touch* touch, bool cancelled) {
    if (!m_tracking) return;
    m_tracking = false;
    const bool inside = !cancelled && contains(touch->getLocation());
    setPressed(false);
    // Lifting the finger outside the button counts as Canceled, just like a cancelled touch.
    report(inside ? TouchEventType::Ended : TouchEventType::Canceled);
}

}  // namespace engine
