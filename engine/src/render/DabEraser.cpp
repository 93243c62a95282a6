#include "render/DabEraser.h"

#include <algorithm>
#include <climits>
#include <cstring>

// x86-64 always has SSE2; other CPUs take the scalar loops, which give the same pixels.
#if defined(__SSE2__)
#include <emmintrin.h>
#define ENGINE_SSE2_ERASE 1
#else
#define ENGINE_SSE2_ERASE 0
#endif

#include "render/Lanes.h"

namespace engine {

namespace {

#if ENGINE_SSE2_ERASE
// x * a / 255 rounded as pixman rounds it, for 16-bit lanes holding x * a.
__m128i div255(__m128i products) {
    return _mm_mulhi_epu16(_mm_adds_epu16(products, _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}
#endif

// Every channel of d times inverse / 255, rounded as pixman rounds it; an inverse of 255 leaves d as it is.
std::uint32_t scaleChannels(std::uint32_t d, unsigned inverse) {
    std::uint64_t t = spread(d) * inverse + 0x0080008000800080ull;
    t = ((t + ((t >> 8) & kLanes)) >> 8) & kLanes;
    return gather(t);
}

unsigned scaleAlpha(unsigned a, unsigned k) {
    const unsigned t = a * k + 0x80u;
    return (t + (t >> 8)) >> 8;
}

// Columns [first, last) (not empty) added to a run of clear columns: joined to it when they meet, else the longer
// of the two is kept.
void join(std::pair<int, int>& run, int first, int last) {
    auto& [c0, c1] = run;
    if (c0 < c1 && first <= c1 && c0 <= last) {
        c0 = std::min(c0, first);
        c1 = std::max(c1, last);
    } else if (last - first > c1 - c0) {
        c0 = first;
        c1 = last;
    }
}

// Widens [x0, x1) within [low, high) to whole groups of four where it can: the columns it takes in hold brush
// texels of alpha 0 or pixels known clear, which erasing leaves as they are.
void widenToFours(int& x0, int& x1, int low, int high) {
    if (const int rest = (x1 - x0) % 4; rest != 0) {
        if (x1 + 4 - rest <= high)
            x1 += 4 - rest;
        else if (x0 - (4 - rest) >= low)
            x0 -= 4 - rest;
    }
}

// Erases columns [x0, x1) of one target row with one dab: src[x] is the brush texel over column x, read only in
// [low, high). Pixels already clear are passed over eight at a time.
void eraseSpan(const std::uint32_t* src, std::uint32_t* dst, int x0, int x1, int low, int high, unsigned opacity) {
    widenToFours(x0, x1, low, high);
    int x = x0;
#if ENGINE_SSE2_ERASE
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i k = _mm_set1_epi32(static_cast<int>(opacity));
    auto four = [&](int at) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, zero)) == 0xffff) return;
        __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)), 24);
        if (opacity < 255) a = div255(_mm_mullo_epi16(a, k));
        // 255 - alpha in every 16-bit lane of its pixel's four channels.
        const __m128i inv = _mm_sub_epi32(full, a);
        const __m128i pairs = _mm_unpacklo_epi16(_mm_packs_epi32(inv, inv), _mm_packs_epi32(inv, inv));
        const __m128i lo = div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(pairs, pairs)));
        const __m128i hi = div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(pairs, pairs)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), _mm_packus_epi16(lo, hi));
    };
    auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + at)); };
    for (; x + 16 <= x1; x += 16) {
        const __m128i any = _mm_or_si128(_mm_or_si128(load(x), load(x + 4)), _mm_or_si128(load(x + 8), load(x + 12)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xffff) continue;
        for (int at = x; at < x + 16; at += 4) four(at);
    }
    for (; x + 8 <= x1; x += 8) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(load(x), load(x + 4)), zero)) == 0xffff) continue;
        four(x);
        four(x + 4);
    }
    if (x + 4 <= x1) {
        four(x);
        x += 4;
    }
#endif
    for (; x < x1; ++x) {
        if (dst[x] == 0) continue;
        unsigned a = src[x] >> 24;
        if (opacity < 255) a = scaleAlpha(a, opacity);
        if (a != 0) dst[x] = scaleChannels(dst[x], 255u - a);
    }
}

}  // namespace

void DabEraser::begin(std::uint32_t* pixels, int width, int height) {
    m_pixels = pixels;
    m_width = width;
    m_height = height;
    m_heldCount = 0;
    m_clearMade = false;
    m_touched0 = height;
    m_touched1 = 0;
}

void DabEraser::dab(const Image& brush, int x, int y, unsigned opacity, const PixelBox& box) {
    if (&brush != m_brush || brush.version() != m_version) {
        flush();
        // Images of one version hold the same pixels: what was read from the brush still holds.
        if (brush.version() != m_version) prepare(brush);
        m_brush = &brush;
    }
    PixelBox whole{x, y, x + brush.width(), y + brush.height()};
    whole.intersect(PixelBox{0, 0, m_width, m_height});
    const bool placedWhole = box.x0 == whole.x0 && box.y0 == whole.y0 && box.x1 == whole.x1 && box.y1 == whole.y1;
    if (opacity != 255 || !placedWhole) {
        flush();
        eraseOne(Placed{x, y}, opacity, box);
        return;
    }
    if (m_heldCount > 0 && (m_heldCount == kBatch || std::max(m_heldX1, x) - std::min(m_heldX0, x) > kSpread ||
                            std::max(m_heldY1, y) - std::min(m_heldY0, y) > kSpread))
        flush();
    if (m_heldCount == 0) {
        m_heldX0 = m_heldX1 = x;
        m_heldY0 = m_heldY1 = y;
    }
    m_heldX0 = std::min(m_heldX0, x);
    m_heldX1 = std::max(m_heldX1, x);
    m_heldY0 = std::min(m_heldY0, y);
    m_heldY1 = std::max(m_heldY1, y);
    m_held[static_cast<std::size_t>(m_heldCount++)] = Placed{x, y};
}

void DabEraser::flush() {
    if (m_heldCount == 0) return;
    eraseBatch();
    m_heldCount = 0;
}

void DabEraser::drawnOver() {
    flush();
    if (m_touched0 >= m_touched1) return;
    std::fill(m_clear.begin() + m_touched0, m_clear.begin() + m_touched1, std::pair<int, int>{0, 0});
    m_touched0 = m_height;
    m_touched1 = 0;
}

void DabEraser::prepare(const Image& brush) {
    m_version = brush.version();
    m_inverse.clear();
    m_rows.assign(static_cast<std::size_t>(brush.height()), {});
    for (int y = 0; y < brush.height(); ++y) {
        const std::uint32_t* row = brush.data() + static_cast<std::size_t>(y) * brush.width();
        BrushRow& r = m_rows[static_cast<std::size_t>(y)];
        while (r.first < brush.width() && (row[r.first] >> 24) == 0) ++r.first;
        r.last = brush.width();
        while (r.last > r.first && (row[r.last - 1] >> 24) == 0) --r.last;
        for (int x = r.first; x < r.last;) {
            if ((row[x] >> 24) != 255) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < r.last && (row[x] >> 24) == 255) ++x;
            if (x - start > r.opaqueLast - r.opaqueFirst) {
                r.opaqueFirst = start;
                r.opaqueLast = x;
            }
        }
    }
}

void DabEraser::prepareInverse() {
    const Image& brush = *m_brush;
    m_inverseWidth = brush.width() + 2 * kPad;
    m_inverse.assign(static_cast<std::size_t>(m_inverseWidth) * static_cast<std::size_t>(brush.height() + 2 * kPad) * 4,
                     255);
    for (int y = 0; y < brush.height(); ++y) {
        const std::uint32_t* row = brush.data() + static_cast<std::size_t>(y) * brush.width();
        std::uint16_t* out = m_inverse.data() + (static_cast<std::size_t>(y + kPad) * m_inverseWidth + kPad) * 4;
        for (int x = 0; x < brush.width(); ++x)
            std::fill_n(out + static_cast<std::ptrdiff_t>(x) * 4, 4, static_cast<std::uint16_t>(255u - (row[x] >> 24)));
    }
}

std::pair<int, int>* DabEraser::clearRuns() {
    if (!m_clearMade) {
        m_clear.assign(static_cast<std::size_t>(m_height), {0, 0});
        m_clearMade = true;
    }
    return m_clear.data();
}

void DabEraser::cleared(int y, int first, int last) {
    if (first >= last) return;
    m_touched0 = std::min(m_touched0, y);
    m_touched1 = std::max(m_touched1, y + 1);
    join(m_clear[static_cast<std::size_t>(y)], first, last);
}

void DabEraser::eraseOne(const Placed& at, unsigned opacity, const PixelBox& box) {
    const Image& brush = *m_brush;
    // Outside the brush its source is transparent: nothing to erase there.
    const int y0 = std::max(box.y0, at.y);
    const int y1 = std::min(box.y1, at.y + brush.height());
    const int low = std::max(box.x0, at.x);
    const int high = std::min(box.x1, at.x + brush.width());
    if (y0 >= y1 || low >= high) return;
    const std::pair<int, int>* clear = clearRuns();
    for (int y = y0; y < y1; ++y) {
        const BrushRow& r = m_rows[static_cast<std::size_t>(y - at.y)];
        const int x0 = std::max(low, at.x + r.first);
        const int x1 = std::min(high, at.x + r.last);
        if (x0 >= x1) continue;
        // src[x] is the brush texel over target column x (read only within the brush).
        const std::uint32_t* src = brush.data() + static_cast<std::ptrdiff_t>(y - at.y) * brush.width() - at.x;
        std::uint32_t* dst = m_pixels + static_cast<std::ptrdiff_t>(y) * m_width;
        const auto [c0, c1] = clear[y];
        if (c0 < x1 && x0 < c1) {
            if (x0 < c0) eraseSpan(src, dst, x0, c0, low, high, opacity);
            if (c1 < x1) eraseSpan(src, dst, c1, x1, low, high, opacity);
        } else {
            eraseSpan(src, dst, x0, x1, low, high, opacity);
        }
        if (opacity == 255) cleared(y, std::max(low, at.x + r.opaqueFirst), std::min(high, at.x + r.opaqueLast));
    }
}

void DabEraser::eraseBatch() {
    if (m_inverse.empty()) prepareInverse();
    const int bw = m_brush->width();
    const int bh = m_brush->height();
    const int rowTop = std::max(0, m_heldY0);
    const int rowEnd = std::min(m_height, m_heldY1 + bh);
    // Columns where every held dab can be read in the bordered inverse.
    const int low = std::max(0, m_heldX1 - kPad);
    const int high = std::min(m_width, m_heldX0 + bw + kPad);
    const std::pair<int, int>* clear = clearRuns();
    Spans spans{};
    for (int y = rowTop; y < rowEnd; ++y) {
        // The columns each held dab covers in this row, all of them, and what their opaque runs clear.
        int u0 = INT_MAX;
        int u1 = INT_MIN;
        std::pair<int, int> opaque{0, 0};
        for (int j = 0; j < m_heldCount; ++j) {
            const Placed& at = m_held[static_cast<std::size_t>(j)];
            const int row = y - at.y;
            auto& [s0, s1] = spans[static_cast<std::size_t>(j)];
            if (row < 0 || row >= bh) {
                s0 = s1 = 0;
                continue;
            }
            const BrushRow& r = m_rows[static_cast<std::size_t>(row)];
            s0 = at.x + r.first;
            s1 = at.x + r.last;
            if (s0 >= s1) continue;
            u0 = std::min(u0, s0);
            u1 = std::max(u1, s1);
            const int o0 = std::max(0, at.x + r.opaqueFirst);
            const int o1 = std::min(m_width, at.x + r.opaqueLast);
            if (o0 < o1) join(opaque, o0, o1);
        }
        u0 = std::max(u0, 0);
        u1 = std::min(u1, m_width);
        if (u0 >= u1) continue;
        const auto [c0, c1] = clear[y];
        if (c0 < u1 && u0 < c1) {
            if (u0 < c0) eraseBatchRow(y, u0, c0, low, high, spans);
            if (c1 < u1) eraseBatchRow(y, c1, u1, low, high, spans);
        } else {
            eraseBatchRow(y, u0, u1, low, high, spans);
        }
        cleared(y, opaque.first, opaque.second);
    }
}

void DabEraser::eraseBatchRow(int y, int x0, int x1, int low, int high, const Spans& spans) {
    widenToFours(x0, x1, low, high);
    std::uint32_t* const dst = m_pixels + static_cast<std::ptrdiff_t>(y) * m_width;
    // inverse + 4 * (offset[j] + x) holds held dab j's texel over column x.
    const std::uint16_t* const inverse = m_inverse.data();
    std::array<std::ptrdiff_t, kBatch> offset{};
    const int n = m_heldCount;
    for (int j = 0; j < n; ++j) {
        const Placed& at = m_held[static_cast<std::size_t>(j)];
        offset[static_cast<std::size_t>(j)] =
            static_cast<std::ptrdiff_t>(y - at.y + kPad) * m_inverseWidth + kPad - at.x;
    }
    int x = x0;
#if ENGINE_SSE2_ERASE
    // Each lane's products depend on the dab before, so sixteen pixels go through the dabs together: eight
    // independent chains of multiplies.
    const __m128i zero = _mm_setzero_si128();
    auto load = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
    for (; x + 16 <= x1; x += 16) {
        const __m128i d0 = load(dst + x);
        const __m128i d1 = load(dst + x + 4);
        const __m128i d2 = load(dst + x + 8);
        const __m128i d3 = load(dst + x + 12);
        const __m128i any = _mm_or_si128(_mm_or_si128(d0, d1), _mm_or_si128(d2, d3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xffff) continue;
        __m128i c0 = _mm_unpacklo_epi8(d0, zero);
        __m128i c1 = _mm_unpackhi_epi8(d0, zero);
        __m128i c2 = _mm_unpacklo_epi8(d1, zero);
        __m128i c3 = _mm_unpackhi_epi8(d1, zero);
        __m128i c4 = _mm_unpacklo_epi8(d2, zero);
        __m128i c5 = _mm_unpackhi_epi8(d2, zero);
        __m128i c6 = _mm_unpacklo_epi8(d3, zero);
        __m128i c7 = _mm_unpackhi_epi8(d3, zero);
        for (int j = 0; j < n; ++j) {
            // A dab leaves the pixels outside its span as they are.
            const auto [s0, s1] = spans[static_cast<std::size_t>(j)];
            if (x >= s1 || x + 16 <= s0) continue;
            const std::uint16_t* t = inverse + (offset[static_cast<std::size_t>(j)] + x) * 4;
            c0 = div255(_mm_mullo_epi16(c0, load(t)));
            c1 = div255(_mm_mullo_epi16(c1, load(t + 8)));
            c2 = div255(_mm_mullo_epi16(c2, load(t + 16)));
            c3 = div255(_mm_mullo_epi16(c3, load(t + 24)));
            c4 = div255(_mm_mullo_epi16(c4, load(t + 32)));
            c5 = div255(_mm_mullo_epi16(c5, load(t + 40)));
            c6 = div255(_mm_mullo_epi16(c6, load(t + 48)));
            c7 = div255(_mm_mullo_epi16(c7, load(t + 56)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(c0, c1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), _mm_packus_epi16(c2, c3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 8), _mm_packus_epi16(c4, c5));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 12), _mm_packus_epi16(c6, c7));
    }
    for (; x + 4 <= x1; x += 4) {
        const __m128i d = load(dst + x);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, zero)) == 0xffff) continue;
        __m128i lo = _mm_unpacklo_epi8(d, zero);
        __m128i hi = _mm_unpackhi_epi8(d, zero);
        for (int j = 0; j < n; ++j) {
            const auto [s0, s1] = spans[static_cast<std::size_t>(j)];
            if (x >= s1 || x + 4 <= s0) continue;
            const std::uint16_t* t = inverse + (offset[static_cast<std::size_t>(j)] + x) * 4;
            lo = div255(_mm_mullo_epi16(lo, load(t)));
            hi = div255(_mm_mullo_epi16(hi, load(t + 8)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < x1; ++x) {
        std::uint32_t c = dst[x];
        if (c == 0) continue;
        for (int j = 0; j < n; ++j) c = scaleChannels(c, inverse[(offset[static_cast<std::size_t>(j)] + x) * 4]);
        dst[x] = c;
    }
}

}  // namespace engine
