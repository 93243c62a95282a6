#pragma once

#include "engine/core/Geometry.h"

namespace engine {

/// One finger on the screen, in world coordinates (design units, origin at the bottom-left corner of the
/// visible area).
class Touch {
public:
    Touch(int id, const Vec2& start) : m_id(id), m_start(start), m_prev(start), m_point(start) {}

    [[nodiscard]] int getID() const { return m_id; }
    [[nodiscard]] Vec2 getLocation() const { return m_point; }
    [[nodiscard]] Vec2 getPreviousLocation() const { return m_prev; }
    [[nodiscard]] Vec2 getStartLocation() const { return m_start; }
    [[nodiscard]] Vec2 getDelta() const { return m_point - m_prev; }
    void moveTo(const Vec2& p) {
        m_prev = m_point;
        m_point = p;
    }

private:
    int m_id;
    Vec2 m_start;
    Vec2 m_prev;
    Vec2 m_point;
};

}  // namespace engine
