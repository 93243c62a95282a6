#pragma once

#include <vector>

namespace engine {

/// Places rectangles in a fixed page, row by row: each shelf is as tall as the first rectangle put on it and
/// takes rectangles up to its height that still fit in its width; a new shelf opens below the last one. Space
/// given back is only counted (freed() grows); reset() empties the page.
class ShelfPacker {
public:
    ShelfPacker(int width, int height) : m_width(width), m_height(height) {}

    /// A free spot of w x h (top-left corner in x, y); false when the page has none.
    bool place(int w, int h, int& x, int& y) {
        if (w <= 0 || h <= 0 || w > m_width || h > m_height) return false;
        Shelf* best = nullptr;
        for (Shelf& s : m_shelves)
            // A shelf much taller than the rectangle would waste most of the strip it takes.
            if (h <= s.height && h * 2 > s.height && s.used + w <= m_width &&
                (best == nullptr || s.height < best->height))
                best = &s;
        if (best == nullptr) {
            if (m_top + h > m_height) return false;
            m_shelves.push_back({m_top, h, 0});
            m_top += h;
            best = &m_shelves.back();
        }
        x = best->used;
        y = best->y;
        best->used += w;
        m_placed += static_cast<long long>(w) * h;
        return true;
    }
    void release(int w, int h) { m_freed += static_cast<long long>(w) * h; }
    void reset() {
        m_shelves.clear();
        m_top = 0;
        m_placed = 0;
        m_freed = 0;
    }
    /// Area placed since the last reset, and the part of it given back.
    [[nodiscard]] long long placed() const { return m_placed; }
    [[nodiscard]] long long freed() const { return m_freed; }
    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }

private:
    struct Shelf {
        int y;
        int height;
        int used;
    };
    int m_width;
    int m_height;
    int m_top = 0;
    long long m_placed = 0;
    long long m_freed = 0;
    std::vector<Shelf> m_shelves;
};

}  // namespace engine
