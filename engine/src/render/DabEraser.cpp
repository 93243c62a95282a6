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
// On x86-64 a batch's rows take 256-bit vectors where the CPU has AVX2 (asked once at run time).
#if ENGINE_SSE2_ERASE && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ENGINE_AVX2_ERASE 1
#else
#define ENGINE_AVX2_ERASE 0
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

// Widens [x0, x1) within [low, high) to a whole number of groups of `unit` columns where it can: the columns it
// takes in hold brush texels of alpha 0 or pixels known clear, which erasing leaves as they are.
[[gnu::always_inline]] inline void widen(int& x0, int& x1, int low, int high, int unit) {
    int need = (unit - (x1 - x0) % unit) % unit;
    const int right = std::min(need, high - x1);
    x1 += right;
    need -= right;
    x0 -= std::min(need, x0 - low);
}

// Whether columns [x0, x1) of a row are all clear.
bool allClear(const std::uint32_t* row, int x0, int x1) {
    int x = x0;
#if ENGINE_SSE2_ERASE
    __m128i any = _mm_setzero_si128();
    for (; x + 4 <= x1; x += 4) any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) != 0xffff) return false;
#endif
    for (; x < x1; ++x)
        if (row[x] != 0) return false;
    return true;
}

// Erases columns [x0, x1) of one target row with one dab: texels[x - left] is the brush texel over column x, read
// only in [low, high). Pixels already clear are passed over eight at a time.
void eraseSpan(const std::uint32_t* texels, int left, std::uint32_t* dst, int x0, int x1, int low, int high,
               unsigned opacity) {
    widen(x0, x1, low, high, 4);
    int x = x0;
#if ENGINE_SSE2_ERASE
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i k = _mm_set1_epi32(static_cast<int>(opacity));
    auto four = [&](int at) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, zero)) == 0xffff) return;
        __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + (at - left))), 24);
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
        unsigned a = texels[x - left] >> 24;
        if (opacity < 255) a = scaleAlpha(a, opacity);
        if (a != 0) dst[x] = scaleChannels(dst[x], 255u - a);
    }
}

// How many groups of four columns go through the dabs together, of those left in a row: all of them up to `most`,
// else four at a time. A group takes the dabs one after another, and the more columns it holds, the more multiplies
// run side by side (up to what the vector registers hold).
int groupQuads(int quadsLeft, int most) {
    return quadsLeft > most ? 4 : quadsLeft;
}

// A batch's dabs over one row: held dab j's texel over column x is at inverse + 4 * (offset[j] + x), and the dab
// changes only columns within spans[j].
struct BatchRow {
    const std::uint16_t* inverse;
    const std::ptrdiff_t* offset;
    const std::pair<int, int>* spans;
    int n;

    [[nodiscard]] bool reaches(int j, int x, int columns) const {
        return x < spans[j].second && x + columns > spans[j].first;
    }
    [[nodiscard]] const std::uint16_t* texels(int j, int x) const { return inverse + (offset[j] + x) * 4; }
};

#if ENGINE_SSE2_ERASE
// kQuads groups of four pixels from column x taken through every dab that reaches them, in registers.
template <int kQuads>
void eraseGroup(const BatchRow& row, std::uint32_t* dst, int x) {
    const __m128i zero = _mm_setzero_si128();
    __m128i d[kQuads];
    __m128i any = zero;
#pragma GCC unroll 8
    for (std::ptrdiff_t i = 0; i < kQuads; ++i) {
        d[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x + 4 * i));
        any = _mm_or_si128(any, d[i]);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xffff) return;
    __m128i c[2 * kQuads];
#pragma GCC unroll 8
    for (std::ptrdiff_t i = 0; i < kQuads; ++i) {
        c[2 * i] = _mm_unpacklo_epi8(d[i], zero);
        c[2 * i + 1] = _mm_unpackhi_epi8(d[i], zero);
    }
    for (int j = 0; j < row.n; ++j) {
        if (!row.reaches(j, x, 4 * kQuads)) continue;
        const std::uint16_t* t = row.texels(j, x);
#pragma GCC unroll 16
        for (std::ptrdiff_t i = 0; i < std::ptrdiff_t{2} * kQuads; ++i)
            c[i] = div255(_mm_mullo_epi16(c[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 8 * i))));
    }
#pragma GCC unroll 8
    for (std::ptrdiff_t i = 0; i < kQuads; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4 * i), _mm_packus_epi16(c[2 * i], c[2 * i + 1]));
}

// Columns [x, x1) in groups; gives back the first column left (fewer than four).
int eraseGroups(const BatchRow& row, std::uint32_t* dst, int x, int x1) {
    while (x + 4 <= x1) {
        const int quads = groupQuads((x1 - x) / 4, 6);
        switch (quads) {
            case 1:
                eraseGroup<1>(row, dst, x);
                break;
            case 2:
                eraseGroup<2>(row, dst, x);
                break;
            case 3:
                eraseGroup<3>(row, dst, x);
                break;
            case 4:
                eraseGroup<4>(row, dst, x);
                break;
            case 5:
                eraseGroup<5>(row, dst, x);
                break;
            default:
                eraseGroup<6>(row, dst, x);
                break;
        }
        x += 4 * quads;
    }
    return x;
}
#endif

#if ENGINE_AVX2_ERASE
// As eraseGroup, four pixels to a 256-bit vector.
template <int kQuads>
__attribute__((target("avx2"), always_inline)) inline void eraseGroupWide(const BatchRow& row, std::uint32_t* dst,
                                                                          int x) {
    __m128i d[kQuads];
    __m128i any = _mm_setzero_si128();
#pragma GCC unroll 8
    for (std::ptrdiff_t i = 0; i < kQuads; ++i) {
        d[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x + 4 * i));
        any = _mm_or_si128(any, d[i]);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, _mm_setzero_si128())) == 0xffff) return;
    __m256i c[kQuads];
#pragma GCC unroll 8
    for (std::ptrdiff_t i = 0; i < kQuads; ++i) c[i] = _mm256_cvtepu8_epi16(d[i]);
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i by255 = _mm256_set1_epi16(0x101);
    for (int j = 0; j < row.n; ++j) {
        if (!row.reaches(j, x, 4 * kQuads)) continue;
        const std::uint16_t* t = row.texels(j, x);
#pragma GCC unroll 8
        for (std::ptrdiff_t i = 0; i < kQuads; ++i) {
            const __m256i products =
                _mm256_mullo_epi16(c[i], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + 16 * i)));
            c[i] = _mm256_mulhi_epu16(_mm256_adds_epu16(products, half), by255);
        }
    }
#pragma GCC unroll 8
    for (std::ptrdiff_t i = 0; i < kQuads; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4 * i),
                         _mm_packus_epi16(_mm256_castsi256_si128(c[i]), _mm256_extracti128_si256(c[i], 1)));
}

__attribute__((target("avx2"))) int eraseGroupsWide(const BatchRow& row, std::uint32_t* dst, int x, int x1) {
    while (x + 4 <= x1) {
        const int quads = groupQuads((x1 - x) / 4, 8);
        switch (quads) {
            case 1:
                eraseGroupWide<1>(row, dst, x);
                break;
            case 2:
                eraseGroupWide<2>(row, dst, x);
                break;
            case 3:
                eraseGroupWide<3>(row, dst, x);
                break;
            case 4:
                eraseGroupWide<4>(row, dst, x);
                break;
            case 5:
                eraseGroupWide<5>(row, dst, x);
                break;
            case 6:
                eraseGroupWide<6>(row, dst, x);
                break;
            case 7:
                eraseGroupWide<7>(row, dst, x);
                break;
            default:
                eraseGroupWide<8>(row, dst, x);
                break;
        }
        x += 4 * quads;
    }
    return x;
}

bool& wideAllowed() {
    static bool allowed = __builtin_cpu_supports("avx2");
    return allowed;
}
#endif

}  // namespace

bool DabEraser::setWideVectors(bool on) {
#if ENGINE_AVX2_ERASE
    wideAllowed() = on && __builtin_cpu_supports("avx2");
    return wideAllowed();
#else
    (void)on;
    return false;
#endif
}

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
    if (opacity != 255 || !placedWhole || brush.width() > kBatchSide || brush.height() > kBatchSide) {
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
    m_rows.assign(static_cast<std::size_t>(brush.height()) + kPad + kPad, BrushRow{kNone, -kNone, 0, 0});
    for (int y = 0; y < brush.height(); ++y) {
        const std::uint32_t* row = brush.data() + static_cast<std::size_t>(y) * brush.width();
        BrushRow& r = m_rows[static_cast<std::size_t>(y) + kPad];
        int first = 0;
        while (first < brush.width() && (row[first] >> 24) == 0) ++first;
        if (first == brush.width()) continue;
        r.first = first;
        r.last = brush.width();
        while ((row[r.last - 1] >> 24) == 0) --r.last;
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
        const BrushRow& r = brushRow(y - at.y);
        const int x0 = std::max(low, at.x + r.first);
        const int x1 = std::min(high, at.x + r.last);
        if (x0 >= x1) continue;
        const std::uint32_t* texels = brush.data() + static_cast<std::ptrdiff_t>(y - at.y) * brush.width();
        std::uint32_t* dst = m_pixels + static_cast<std::ptrdiff_t>(y) * m_width;
        const auto [c0, c1] = clear[y];
        if (c0 < x1 && x0 < c1) {
            // Either side may widen into the clear columns, never into the other side.
            if (x0 < c0) eraseSpan(texels, at.x, dst, x0, c0, low, std::min(high, c1), opacity);
            if (c1 < x1) eraseSpan(texels, at.x, dst, c1, x1, std::max(low, c0), high, opacity);
        } else {
            eraseSpan(texels, at.x, dst, x0, x1, low, high, opacity);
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
        int u0 = kNone;
        int u1 = -kNone;
        std::pair<int, int> opaque{0, 0};
        for (int j = 0; j < m_heldCount; ++j) {
            const Placed& at = m_held[static_cast<std::size_t>(j)];
            const BrushRow& r = brushRow(y - at.y);
            auto& [s0, s1] = spans[static_cast<std::size_t>(j)];
            s0 = at.x + r.first;
            s1 = at.x + r.last;
            u0 = std::min(u0, s0);
            u1 = std::max(u1, s1);
            if (r.opaqueFirst == r.opaqueLast) continue;
            const int o0 = std::max(0, at.x + r.opaqueFirst);
            const int o1 = std::min(m_width, at.x + r.opaqueLast);
            if (o0 < o1) join(opaque, o0, o1);
        }
        u0 = std::max(u0, 0);
        u1 = std::min(u1, m_width);
        if (u0 >= u1) continue;
        const auto [c0, c1] = clear[y];
        if (c0 < u1 && u0 < c1) {
            // Either side may widen into the clear columns, never into the other side.
            if (u0 < c0) eraseBatchRow(y, u0, c0, low, std::min(high, c1), spans);
            if (c1 < u1) eraseBatchRow(y, c1, u1, std::max(low, c0), high, spans);
        } else {
            eraseBatchRow(y, u0, u1, low, high, spans);
        }
        cleared(y, opaque.first, opaque.second);
    }
}

void DabEraser::eraseBatchRow(int y, int x0, int x1, int low, int high, const Spans& spans) {
    widen(x0, x1, low, high, 4);
    std::uint32_t* const dst = m_pixels + static_cast<std::ptrdiff_t>(y) * m_width;
    // Columns found clear (most of a stroke over one already erased) are passed over now and by later batches.
    if (allClear(dst, x0, x1)) {
        cleared(y, x0, x1);
        return;
    }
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
    const BatchRow row{inverse, offset.data(), spans.data(), n};
#if ENGINE_AVX2_ERASE
    if (wideAllowed())
        x = eraseGroupsWide(row, dst, x, x1);
    else
        x = eraseGroups(row, dst, x, x1);
#elif ENGINE_SSE2_ERASE
    x = eraseGroups(row, dst, x, x1);
#endif
    for (; x < x1; ++x) {
        std::uint32_t c = dst[x];
        if (c == 0) continue;
        for (int j = 0; j < n && c != 0; ++j)
            if (row.reaches(j, x, 1)) c = scaleChannels(c, *row.texels(j, x));
        dst[x] = c;
    }
}

}  // namespace engine
