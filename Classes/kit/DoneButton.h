#pragma once

#include "engine/core/Geometry.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

/// The done button of the activity, item-panel and story frames: "Setting_Done.png" at the mean design scale near
/// the top edge on the right (view-relative y 1070), hidden until the activity is finished and breathing
/// (GameHelper::Scale_in_out) from the start. A tap counts only on the button once it shows.
class DoneButton {
public:
    /// Where a frame puts it: the view-relative x, the local z-order and, when above 0, a global z-order.
    struct Place {
        float x = 575.f;
        int z = 0;
        float globalZ = 0.f;
    };
    /// How the button answers an accepted tap.
    enum class Press {
        Squeeze,          ///< to 0.9 of the mean design scale and back, 0.2 s each way, beside the breathing
        StopAndSqueeze,   ///< the breathing stops, then the same squeeze
        StopAndPlainOnce  ///< the breathing stops, then GameHelper::Scale_in_out_once
    };

    /// Builds the hidden button on `parent`.
    engine::Sprite* create(engine::Node& parent, const Place& place);
    /// Whether the button shows and `point` (in the parent's space) is inside its box.
    [[nodiscard]] bool hit(const engine::Vec2& point) const;
    void show();
    [[nodiscard]] bool shown() const;
    void press(Press how);
    [[nodiscard]] engine::Sprite* sprite() const { return m_sprite; }

private:
    engine::Sprite* m_sprite = nullptr;
};
