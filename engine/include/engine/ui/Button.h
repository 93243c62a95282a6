#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Node.h"

namespace engine {

class EventListenerTouchOneByOne;
class Sprite;
class Touch;

/// The phases a push button reports to its touch handler.
enum class TouchEventType { Began, Moved, Ended, Canceled };

/// A push button shown by a normal, a pressed and an optional disabled image.
///
/// It claims and swallows a touch that begins inside its world bounding box while it is touch-enabled,
/// enabled and visible, shows the pressed image while the finger is on it, and reports Began, Moved, then
/// Ended when the finger is lifted inside or Canceled when it is lifted outside (or the touch is cancelled).
/// Anchored at its middle; as large as the normal image.
class Button : public Node {
public:
    using TouchCallback = std::function<void(Node* sender, TouchEventType type)>;

    Button(const std::string& normal, const std::string& pressed, const std::string& disabled);
    ~Button() override;
    static std::unique_ptr<Button> create(const std::string& normal, const std::string& pressed = std::string(),
                                          const std::string& disabled = std::string()) {
        return std::make_unique<Button>(normal, pressed, disabled);
    }

    void addTouchEventListener(TouchCallback callback) { m_callback = std::move(callback); }

    /// While off, touches pass the button by.
    void setTouchEnabled(bool enabled);
    [[nodiscard]] bool isTouchEnabled() const { return m_touchEnabled; }
    /// A disabled button shows its disabled image (the normal one when it has none) and ignores touches.
    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    /// Zooms the shown image a little while the button is pressed.
    void setPressedActionEnabled(bool enabled);
    [[nodiscard]] bool isPressedActionEnabled() const { return m_zoomOnPress; }
    /// Whether the finger is on the button now.
    [[nodiscard]] bool isHighlighted() const { return m_pressed; }

    [[nodiscard]] std::string shownImage() const override;
    [[nodiscard]] EventListenerTouchOneByOne* getTouchListener() const { return m_listener; }

private:
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch, bool cancelled);
    void setPressed(bool pressed);
    void updateAppearance();
    [[nodiscard]] Sprite* shownSprite() const;
    [[nodiscard]] bool isShownInTree() const;
    [[nodiscard]] bool contains(const Vec2& world) const;
    Sprite* adopt(const std::string& file);
    void report(TouchEventType type);

    Sprite* m_normal = nullptr;
    Sprite* m_pressedImage = nullptr;
    Sprite* m_disabledImage = nullptr;
    EventListenerTouchOneByOne* m_listener = nullptr;
    TouchCallback m_callback;
    bool m_touchEnabled = true;
    bool m_enabled = true;
    bool m_zoomOnPress = false;
    bool m_pressed = false;
    bool m_tracking = false;
    int m_touchId = 0;
};

}  // namespace engine
