#include "engine/render/PixmanBackend.h"

#include <pixman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

// x86-64 always has SSE2; other CPUs take the scalar sampler.
#if defined(__SSE2__)
#include <emmintrin.h>
#define ENGINE_SSE2_SAMPLER 1
#else
#define ENGINE_SSE2_SAMPLER 0
#endif

#include "render/DabEraser.h"
#include "render/Lanes.h"
#include "render/PixelMap.h"

namespace engine {

namespace {

using Map = PixelMap;
using Box = PixelBox;

// Pixel bounds of the unit rectangle [0,w]x[0,h] under a map; `snap` rounds edges to the nearest pixel
// boundary (axis-aligned quads), otherwise the bounds grow to whole pixels.
Box pixelBounds(const Map& m, double w, double h, bool snap) {
    double xs[4], ys[4];
    m.apply(0, 0, xs[0], ys[0]);
    m.apply(w, 0, xs[1], ys[1]);
    m.apply(0, h, xs[2], ys[2]);
    m.apply(w, h, xs[3], ys[3]);
    const double minX = std::min({xs[0], xs[1], xs[2], xs[3]});
    const double maxX = std::max({xs[0], xs[1], xs[2], xs[3]});
    const double minY = std::min({ys[0], ys[1], ys[2], ys[3]});
    const double maxY = std::max({ys[0], ys[1], ys[2], ys[3]});
    static constexpr double kLimit = 1 << 24;
    auto clampD = [](double v) { return std::clamp(v, -kLimit, kLimit); };
    if (snap) {
        return {static_cast<int>(std::lround(clampD(minX))), static_cast<int>(std::lround(clampD(minY))),
                static_cast<int>(std::lround(clampD(maxX))), static_cast<int>(std::lround(clampD(maxY)))};
    }
    return {static_cast<int>(std::floor(clampD(minX))), static_cast<int>(std::floor(clampD(minY))),
            static_cast<int>(std::ceil(clampD(maxX))), static_cast<int>(std::ceil(clampD(maxY)))};
}

// Whether a transparent source leaves the destination as it is under this operator; only then may a quad
// be skipped at opacity 0 or drawn over its bounding box freely.
bool keepsDestinationUnderClear(pixman_op_t op) {
    switch (op) {
        case PIXMAN_OP_SRC:
        case PIXMAN_OP_IN:
        case PIXMAN_OP_IN_REVERSE:
        case PIXMAN_OP_OUT:
        case PIXMAN_OP_CLEAR:
            return false;
        default:
            return true;
    }
}

// Calls fn(x, y, w, h) for horizontal bands of `box` narrowed to where the transformed rectangle
// [0,w]x[0,h] lies: a rotated quad covers about half its bounding box, and pixels outside it still cost a
// bilinear fetch and a blend.
constexpr int kBandRows = 12;

template <class Fn>
void forEachBand(const Map& m, double w, double h, const Box& box, Fn&& fn) {
    double px[4], py[4];
    m.apply(0, 0, px[0], py[0]);
    m.apply(w, 0, px[1], py[1]);
    m.apply(w, h, px[2], py[2]);
    m.apply(0, h, px[3], py[3]);
    for (int y0 = box.y0; y0 < box.y1; y0 += kBandRows) {
        const int y1 = std::min(box.y1, y0 + kBandRows);
        double minX = 1e300;
        double maxX = -1e300;
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            if (py[i] >= y0 && py[i] <= y1) {
                minX = std::min(minX, px[i]);
                maxX = std::max(maxX, px[i]);
            }
            const double dy = py[j] - py[i];
            if (dy == 0) continue;
            for (const double edgeY : {static_cast<double>(y0), static_cast<double>(y1)}) {
                const double t = (edgeY - py[i]) / dy;
                if (t < 0 || t > 1) continue;
                const double x = px[i] + t * (px[j] - px[i]);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
        if (minX > maxX) continue;
        // Edges of a huge quad cross far outside any int: narrow to the box before converting.
        const int x0 = static_cast<int>(std::max(static_cast<double>(box.x0), std::floor(minX)));
        const int x1 = static_cast<int>(std::min(static_cast<double>(box.x1), std::ceil(maxX)));
        if (x1 > x0) fn(x0, y0, x1 - x0, y1 - y0);
    }
}

// Bilinear sampling of a premultiplied image with 8-bit weights; texels outside the image are transparent, so
// a rotated quad's edges come out antialiased. Channels are spread over 16-bit lanes (render/Lanes.h) so that
// one multiply weights all four.

struct Sampler {
    const std::uint32_t* pixels;
    int width;
    int height;
    // Per-channel factors (0..255) for tint times opacity; all 255 leaves the texture as it is.
    unsigned fa = 255, fr = 255, fg = 255, fb = 255;

    [[nodiscard]] bool scaled() const { return (fa & fr & fg & fb) != 255; }

    [[nodiscard]] std::uint32_t texel(std::int64_t x, std::int64_t y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }

    // Samples n pixels along a row; fu, fv: the first pixel centre's source position minus half a texel, in
    // 16.16 fixed point, stepped by du, dv. Works on copies so that the stores cannot alias the settings.
    template <bool kScaled>
    static void row(Sampler smp, std::int64_t fu, std::int64_t fv, std::int64_t du, std::int64_t dv, std::uint32_t* out,
                    int n) {
        const std::uint32_t* const pixels = smp.pixels;
        const std::int64_t w = smp.width;
        const std::int64_t h = smp.height;
        for (int i = 0; i < n; ++i, fu += du, fv += dv) {
            const std::int64_t ix = fu >> 16;
            const std::int64_t iy = fv >> 16;
            std::uint32_t t00, t10, t01, t11;
            if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
                const std::uint32_t* p = pixels + iy * w + ix;
                t00 = p[0];
                t10 = p[1];
                t01 = p[w];
                t11 = p[w + 1];
            } else {
                t00 = smp.texel(ix, iy);
                t10 = smp.texel(ix + 1, iy);
                t01 = smp.texel(ix, iy + 1);
                t11 = smp.texel(ix + 1, iy + 1);
            }
            if ((t00 | t10 | t01 | t11) == 0) {
                out[i] = 0;
                continue;
            }
            const auto wx = static_cast<std::uint64_t>((fu >> 8) & 0xff);
            const auto wy = static_cast<std::uint64_t>((fv >> 8) & 0xff);
            const std::uint64_t top = ((spread(t00) * (256 - wx) + spread(t10) * wx) >> 8) & kLanes;
            const std::uint64_t bottom = ((spread(t01) * (256 - wx) + spread(t11) * wx) >> 8) & kLanes;
            const std::uint32_t px = gather(((top * (256 - wy) + bottom * wy) >> 8) & kLanes);
            if constexpr (kScaled) {
                auto scale = [](std::uint32_t c, unsigned f) { return (c * f + 127) / 255; };
                out[i] = (scale(px >> 24, smp.fa) << 24) | (scale((px >> 16) & 0xff, smp.fr) << 16) |
                         (scale((px >> 8) & 0xff, smp.fg) << 8) | scale(px & 0xff, smp.fb);
            } else {
                out[i] = px;
            }
        }
    }

#if ENGINE_SSE2_SAMPLER
    // One bilinear sample from the texel pairs `upper` (t00 t10) and `lower` (t01 t11), each two 32-bit lanes.
    // The same arithmetic as row() in 16-bit lanes, so the samples are identical: every product and sum stays
    // below 65536, and (x + 128 + ((x + 128) >> 8)) >> 8 equals (x + 127) / 255 for x up to 255 * 255.
    template <bool kScaled>
    static std::uint32_t blendSse2(__m128i upper, __m128i lower, std::int64_t fu, std::int64_t fv, __m128i factors) {
        const __m128i zero = _mm_setzero_si128();
        const int wx = static_cast<int>((fu >> 8) & 0xff);
        const int wy = static_cast<int>((fv >> 8) & 0xff);
        // 16-bit lanes: (256 - wx) x4, wx x4 and (256 - wy) x4, wy x4.
        const __m128i weights =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128((256 - wx) | (wx << 16)), _mm_cvtsi32_si128((256 - wy) | (wy << 16)));
        const __m128i wxs = _mm_unpacklo_epi32(_mm_shufflelo_epi16(weights, _MM_SHUFFLE(1, 1, 0, 0)),
                                               _mm_shufflelo_epi16(weights, _MM_SHUFFLE(1, 1, 0, 0)));
        const __m128i wys = _mm_unpacklo_epi32(_mm_shufflelo_epi16(weights, _MM_SHUFFLE(3, 3, 2, 2)),
                                               _mm_shufflelo_epi16(weights, _MM_SHUFFLE(3, 3, 2, 2)));
        const __m128i a = _mm_mullo_epi16(_mm_unpacklo_epi8(upper, zero), wxs);
        const __m128i b = _mm_mullo_epi16(_mm_unpacklo_epi8(lower, zero), wxs);
        // top | bottom
        const __m128i rows = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), 8);
        const __m128i v = _mm_mullo_epi16(rows, wys);
        __m128i px = _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), 8);
        if constexpr (kScaled) {
            px = _mm_add_epi16(_mm_mullo_epi16(px, factors), _mm_set1_epi16(128));
            px = _mm_srli_epi16(_mm_add_epi16(px, _mm_srli_epi16(px, 8)), 8);
        }
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(px, px)));
    }

    // row() with the weighting done in vector lanes.
    template <bool kScaled>
    static void rowSse2(Sampler smp, std::int64_t fu, std::int64_t fv, std::int64_t du, std::int64_t dv,
                        std::uint32_t* out, int n) {
        const std::uint32_t* const pixels = smp.pixels;
        const std::int64_t w = smp.width;
        const std::int64_t h = smp.height;
        const __m128i factors = _mm_setr_epi16(static_cast<short>(smp.fb), static_cast<short>(smp.fg),
                                               static_cast<short>(smp.fr), static_cast<short>(smp.fa), 0, 0, 0, 0);
        for (int i = 0; i < n; ++i, fu += du, fv += dv) {
            const std::int64_t ix = fu >> 16;
            const std::int64_t iy = fv >> 16;
            __m128i upper, lower;
            if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
                const std::uint32_t* p = pixels + iy * w + ix;
                upper = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                lower = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + w));
            } else {
                upper = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(smp.texel(ix, iy))),
                                           _mm_cvtsi32_si128(static_cast<int>(smp.texel(ix + 1, iy))));
                lower = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(smp.texel(ix, iy + 1))),
                                           _mm_cvtsi32_si128(static_cast<int>(smp.texel(ix + 1, iy + 1))));
            }
            // Four transparent texels (most of a mostly transparent image) give a transparent sample.
            if (_mm_cvtsi128_si64(_mm_or_si128(upper, lower)) == 0) {
                out[i] = 0;
                continue;
            }
            out[i] = blendSse2<kScaled>(upper, lower, fu, fv, factors);
        }
    }
#endif

    void sample(std::int64_t fu, std::int64_t fv, std::int64_t du, std::int64_t dv, std::uint32_t* out, int n,
                bool vector) const {
#if ENGINE_SSE2_SAMPLER
        if (vector) {
            if (scaled())
                rowSse2<true>(*this, fu, fv, du, dv, out, n);
            else
                rowSse2<false>(*this, fu, fv, du, dv, out, n);
            return;
        }
#else
        (void)vector;
#endif
        if (scaled())
            row<true>(*this, fu, fv, du, dv, out, n);
        else
            row<false>(*this, fu, fv, du, dv, out, n);
    }
};

#if ENGINE_SSE2_SAMPLER
constexpr bool kVectorSampling = true;
#else
constexpr bool kVectorSampling = false;
#endif

// Below this many pixels a quad (or a scaled copy) is drawn on the calling thread alone: handing out parts costs
// more than they would save.
constexpr std::size_t kSharedPixels = 1 << 17;

pixman_fixed_t fixed(double v) {
    return pixman_double_to_fixed(v);
}

bool fitsFixed(const Map& m) {
    constexpr double kMax = 32000.0;
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!(std::fabs(v) < kMax)) return false;
    return true;
}

struct PixmanImage {
    pixman_image_t* image = nullptr;
    explicit PixmanImage(pixman_image_t* i) : image(i) {}
    ~PixmanImage() {
        if (image != nullptr) pixman_image_unref(image);
    }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

pixman_image_t* wrap(const Image& image) {
    // pixman only reads source images; the cast does not lead to a write.
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width(), image.height(),
                                    const_cast<std::uint32_t*>(image.data()), image.stride());
}

pixman_image_t* solid(std::uint16_t a, std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    const pixman_color_t color{r, g, b, a};
    return pixman_image_create_solid_fill(&color);
}

std::uint16_t wide(unsigned v8) {
    return static_cast<std::uint16_t>(v8 * 257u);
}

// Helper threads that take parts of a large rotated quad, one process-wide set made at the first such quad and kept
// for the life of the process (they wait when idle; nothing is torn down at exit, while a frame may still be drawn).
// The calling thread takes parts too; while one caller uses them, another runs its parts alone.
class BandWorkers {
public:
    static BandWorkers& shared() {
        static BandWorkers* const workers = new BandWorkers;
        return *workers;
    }
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;
    ~BandWorkers() = delete;

    // Threads that may work on one quad at once, the caller's own included.
    [[nodiscard]] int width() const { return m_helpers + 1; }

    // Runs part(0) .. part(parts - 1), on the helpers and the calling thread, and returns when all are done.
    void run(int parts, const std::function<void(int)>& part) {
        std::unique_lock<std::mutex> caller(m_callers, std::try_to_lock);
        // A process forked from the one that made the helpers has none of them.
        if (!caller.owns_lock() || m_helpers == 0 || ::getpid() != m_process) {
            for (int i = 0; i < parts; ++i) part(i);
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_part = &part;
        m_parts = parts;
        m_next = 0;
        m_done = 0;
        m_wake.notify_all();
        while (m_next < m_parts) {
            const int i = m_next++;
            lock.unlock();
            part(i);
            lock.lock();
            ++m_done;
        }
        m_finished.wait(lock, [this] { return m_done == m_parts; });
        m_part = nullptr;
    }

private:
    BandWorkers() : m_process(::getpid()) {
        // Two cores give the frame one helper; more than three helpers gain little on a quad's bands.
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned helpers = cores > 1 ? std::min(cores - 1, 3u) : 0u;
        // A thread the system will not give leaves fewer helpers (none: every quad drawn by its caller alone).
        for (unsigned i = 0; i < helpers; ++i) {
            try {
                std::thread([this] { work(); }).detach();
            } catch (const std::system_error&) {
                break;
            }
            ++m_helpers;
        }
    }

    void work() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_part != nullptr && m_next < m_parts; });
            const int i = m_next++;
            const std::function<void(int)>* part = m_part;
            lock.unlock();
            (*part)(i);
            lock.lock();
            if (++m_done == m_parts) m_finished.notify_all();
        }
    }

    std::mutex m_callers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    const std::function<void(int)>* m_part = nullptr;
    int m_parts = 0;
    int m_next = 0;
    int m_done = 0;
    pid_t m_process;
    int m_helpers = 0;
};

// Draws a rotated or skewed textured quad: bilinear samples of the part of each band the quad covers go into
// the scratch image, which is then blended by pixman's plain (untransformed) fast paths. A large quad's bands are
// shared out among the band workers, each blending its own rows: the bands, and so the pixels, are the same.
void drawRotated(std::vector<std::uint32_t>& scratch, const Quad& q, pixman_op_t op, const Map& pixelsToSource,
                 const Map& quadToPixels, const Box& box, pixman_image_t* dst, bool shareBands) {
    Sampler sampler{q.image->data(), q.image->width(), q.image->height()};
    // Tint and opacity scale the source in every mapped operator (over, add, erase), so they go into the
    // samples and the blend needs no mask.
    const unsigned k = q.opacity;
    const bool erasing = op == PIXMAN_OP_OUT_REVERSE;
    sampler.fa = k;
    sampler.fr = erasing ? k : q.tint.r * k / 255u;
    sampler.fg = erasing ? k : q.tint.g * k / 255u;
    sampler.fb = erasing ? k : q.tint.b * k / 255u;
    const Map& s = pixelsToSource;
    // The sampler steps in 16.16 fixed point in 64 bits. A quad shrunk to a speck still covers a pixel, where
    // one pixel spans more texels than that range holds: its samples would be noise, so it draws nothing.
    constexpr double kMaxTexels = 1099511627776.0;  // 2^40
    if (!(std::fabs(s.a) < kMaxTexels) || !(std::fabs(s.b) < kMaxTexels)) return;
    const auto du = static_cast<std::int64_t>(std::llround(s.a * 65536.0));
    const auto dv = static_cast<std::int64_t>(std::llround(s.b * 65536.0));
    const auto drawBands = [&](const Box& rows, std::vector<std::uint32_t>& samples, pixman_image_t* into) {
        forEachBand(quadToPixels, q.size.width, q.size.height, rows, [&](int x0, int y0, int w, int h) {
            const std::size_t area = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
            if (samples.size() < area) samples.resize(area);
            for (int j = 0; j < h; ++j) {
                double u, v;
                s.apply(x0 + 0.5, y0 + j + 0.5, u, v);
                std::uint32_t* out = samples.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(w);
                const double uEnd = u + s.a * w;
                const double vEnd = v + s.b * w;
                if (!(std::fabs(u) < kMaxTexels && std::fabs(v) < kMaxTexels && std::fabs(uEnd) < kMaxTexels &&
                      std::fabs(vEnd) < kMaxTexels)) {
                    std::fill(out, out + w, 0u);  // as far outside the texture as it gets
                    continue;
                }
                auto fu = static_cast<std::int64_t>(std::llround((u - 0.5) * 65536.0));
                auto fv = static_cast<std::int64_t>(std::llround((v - 0.5) * 65536.0));
                sampler.sample(fu, fv, du, dv, out, w, kVectorSampling);
            }
            PixmanImage band(pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, samples.data(), w * 4));
            if (band.image == nullptr) return;
            pixman_image_composite32(op, band.image, nullptr, into, 0, 0, 0, 0, x0, y0, w, h);
        });
    };
    const std::size_t pixels = static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height());
    const int parts = !shareBands || pixels < kSharedPixels ? 1 : BandWorkers::shared().width();
    const int bands = (box.height() + kBandRows - 1) / kBandRows;
    if (parts < 2 || bands < 2) {
        drawBands(box, scratch, dst);
        return;
    }
    // Each part draws whole bands of the quad's own banding into its own view of the target's pixels.
    std::vector<std::vector<std::uint32_t>> samples(static_cast<std::size_t>(parts));
    BandWorkers::shared().run(parts, [&](int part) {
        Box rows = box;
        rows.y0 = box.y0 + kBandRows * (bands * part / parts);
        rows.y1 = std::min(box.y1, box.y0 + kBandRows * (bands * (part + 1) / parts));
        if (rows.empty()) return;
        if (part == 0) {
            drawBands(rows, scratch, dst);
            return;
        }
        PixmanImage view(pixman_image_create_bits(PIXMAN_a8r8g8b8, pixman_image_get_width(dst),
                                                  pixman_image_get_height(dst), pixman_image_get_data(dst),
                                                  pixman_image_get_stride(dst)));
        if (view.image != nullptr) drawBands(rows, samples[static_cast<std::size_t>(part)], view.image);
    });
}

// Draws a solid quad: its fill times its opacity, over the box when upright, else with antialiased edges.
void drawSolid(const Quad& q, pixman_op_t op, const Map& m, const Box& box, bool axisAligned, pixman_image_t* dst) {
    const unsigned alpha = (unsigned{q.fill.a} * q.opacity + 127) / 255;
    auto premul = [alpha](unsigned c) { return wide((c * alpha + 127) / 255); };
    PixmanImage color(solid(wide(alpha), premul(q.fill.r), premul(q.fill.g), premul(q.fill.b)));
    if (axisAligned) {
        pixman_image_composite32(op, color.image, nullptr, dst, 0, 0, 0, 0, box.x0, box.y0, box.width(), box.height());
        return;
    }
    double px[4], py[4];
    m.apply(0, 0, px[0], py[0]);
    m.apply(q.size.width, 0, px[1], py[1]);
    m.apply(q.size.width, q.size.height, px[2], py[2]);
    m.apply(0, q.size.height, px[3], py[3]);
    auto point = [&](int i) { return pixman_point_fixed_t{fixed(px[i]), fixed(py[i])}; };
    const pixman_triangle_t tris[2] = {{point(0), point(1), point(2)}, {point(0), point(2), point(3)}};
    pixman_region32_t region;
    pixman_region32_init_rect(&region, box.x0, box.y0, static_cast<unsigned>(box.width()),
                              static_cast<unsigned>(box.height()));
    pixman_image_set_clip_region32(dst, &region);
    pixman_composite_triangles(op, color.image, dst, PIXMAN_a8, 0, 0, 0, 0, 2, tris);
    pixman_image_set_clip_region32(dst, nullptr);
    pixman_region32_fini(&region);
}

// The destination of a draw: pixman's view of the target, and what erases its pixels directly.
struct Target {
    pixman_image_t* image = nullptr;
    bool directErase = true;
    DabEraser* eraser = nullptr;
};

// The source of an upright quad as pixman reads it: an image, copied from (srcX, srcY) when it only moves,
// else sampled through its transform.
struct UprightSource {
    pixman_image_t* image = nullptr;
    int srcX = 0;
    int srcY = 0;
    bool covers = true;  // the source holds every pixel of the box (no transparent reach past its edges)
    bool opaque = false;
    bool stageable = false;  // a scaled source that may be staged in the scratch image for other operators
};

// Blends an upright source over the box: tint and opacity through a mask, or through the scratch image.
void blendUpright(std::vector<std::uint32_t>& scratch, const Quad& q, pixman_op_t op, const UprightSource& from,
                  const Box& box, pixman_image_t* dst) {
    pixman_image_t* const src = from.image;
    const int srcX = from.srcX;
    const int srcY = from.srcY;
    // An opaque source covering the whole box replaces what lies under it: copying gives the same pixels as
    // blending, at a fraction of the cost.
    if (op == PIXMAN_OP_OVER && q.opacity == 255 && from.opaque && from.covers) op = PIXMAN_OP_SRC;

    const bool isTinted = q.tint != Color3B::WHITE && op != PIXMAN_OP_OUT_REVERSE;
    if (!isTinted || op == PIXMAN_OP_ADD) {
        // Adding is linear in the source, so a component-alpha mask tints and fades in one pass; erasing
        // reads the source's alpha only.
        const unsigned k = q.opacity;
        PixmanImage mask(
            isTinted  ? solid(wide(k), wide(q.tint.r * k / 255u), wide(q.tint.g * k / 255u), wide(q.tint.b * k / 255u))
            : k < 255 ? solid(wide(k), 0, 0, 0)
                      : nullptr);
        if (isTinted) pixman_image_set_component_alpha(mask.image, 1);
        // pixman samples a scaled source quickly only when copying it or blending it "over"; for the other
        // operators (erasing with a scaled brush), scale into the scratch image first and blend that: the
        // blend reads the same samples either way.
        if (from.stageable && op != PIXMAN_OP_OVER && op != PIXMAN_OP_SRC) {
            const std::size_t area = static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height());
            if (scratch.size() < area) scratch.resize(area);
            PixmanImage staged(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, box.width(), box.height(), scratch.data(), box.width() * 4));
            if (staged.image == nullptr) return;
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, staged.image, srcX, srcY, 0, 0, 0, 0, box.width(),
                                     box.height());
            pixman_image_composite32(op, staged.image, mask.image, dst, 0, 0, 0, 0, box.x0, box.y0, box.width(),
                                     box.height());
            return;
        }
        pixman_image_composite32(op, src, mask.image, dst, srcX, srcY, 0, 0, box.x0, box.y0, box.width(), box.height());
        return;
    }
    // A tint scales colour but not alpha: multiply into a scratch image first, then blend that.
    const std::size_t area = static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height());
    if (scratch.size() < area) scratch.resize(area);
    PixmanImage tinted(
        pixman_image_create_bits(PIXMAN_a8r8g8b8, box.width(), box.height(), scratch.data(), box.width() * 4));
    PixmanImage tint(solid(0xffff, wide(q.tint.r), wide(q.tint.g), wide(q.tint.b)));
    PixmanImage opacityMask(q.opacity < 255 ? solid(wide(q.opacity), 0, 0, 0) : nullptr);
    if (tinted.image == nullptr || tint.image == nullptr) return;
    pixman_image_set_component_alpha(tint.image, 1);
    pixman_image_composite32(PIXMAN_OP_SRC, src, tint.image, tinted.image, srcX, srcY, 0, 0, 0, 0, box.width(),
                             box.height());
    pixman_image_composite32(op, tinted.image, opacityMask.image, dst, 0, 0, 0, 0, box.x0, box.y0, box.width(),
                             box.height());
}

// The pixman transform of an upright quad's pixel-to-source map; false when it does not fit 16.16.
bool uprightTransform(const Map& s, pixman_transform_t& t) {
    if (!fitsFixed(s)) return false;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = fixed(s.a);
    t.matrix[0][1] = fixed(s.c);
    t.matrix[0][2] = fixed(s.tx);
    t.matrix[1][0] = fixed(s.b);
    t.matrix[1][1] = fixed(s.d);
    t.matrix[1][2] = fixed(s.ty);
    return true;
}

// Makes `src` sample the quad's image through transform t, bilinearly with its edge pixels repeated.
void sampleThrough(pixman_image_t* src, const pixman_transform_t& t) {
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
}

}  // namespace

// Scaled copies: an upright quad drawn at a scale is resampled once into an image of its box's size, kept while the
// same image is drawn through the same mapping, and then only copied or blended. pixman maps a destination pixel
// (x, y) to the source point t * (x + 1/2, y + 1/2) in 16.16 fixed point, which is linear in whole pixels: the box's
// first pixel moved into the transform's translation gives the copy the very samples the quad would have read, so a
// copy's pixels are exact. The key is that mapping (scale and translation in fixed point), the box's size and the
// image's identity and version. A copy is made at the first draw of an image that was not drawn on the frame before
// (the first frame of a scene blends its copies rather than sampling them); an image that was drawn on the frame
// before through another mapping (moving, growing or rewritten) gets one only on the second frame running that
// asks for the same mapping, so a moving quad keeps being sampled directly. Entries are dropped once two frames pass
// without them or their image goes, and copies stop being made past a budget. A large copy is resampled band by
// band on the band workers: each row's samples depend on its own position only, so the pixels are the same. The
// pixels of dropped copies are kept for new ones while the copies and they fit the budget together: a fresh
// buffer costs its first touch of every page, which for a copy the size of the frame is more than resampling it.
// The budget follows the target's size: a few frames of pixels hold the large layers of the busiest scenes (the
// background and the figures, the layers that cost most to resample), and the small ones that do not fit are
// cheap to sample.
struct PixmanBackend::ScaledCopies {
    // A copy's pixels (a8r8g8b8, rows packed), every one written by its resampling.
    struct Copy {
        detail::PixelWords pixels;
        int width = 0;
        int height = 0;
        [[nodiscard]] std::size_t bytes() const { return pixels.capacity() * 4; }
        [[nodiscard]] pixman_image_t* wrap() const {
            // pixman only reads the copy through this image when it is drawn.
            return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, const_cast<std::uint32_t*>(pixels.data()),
                                            width * 4);
        }
    };

    struct Key {
        const Image* image = nullptr;
        std::uint64_t version = 0;
        pixman_fixed_t a = 0, d = 0;
        std::int64_t tx = 0, ty = 0;
        int width = 0, height = 0;
        bool operator==(const Key& o) const {
            return image == o.image && version == o.version && a == o.a && d == o.d && tx == o.tx && ty == o.ty &&
                   width == o.width && height == o.height;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::uint64_t h = reinterpret_cast<std::uintptr_t>(k.image);
            for (const std::uint64_t v : {k.version, static_cast<std::uint64_t>(k.a), static_cast<std::uint64_t>(k.d),
                                          static_cast<std::uint64_t>(k.tx), static_cast<std::uint64_t>(k.ty),
                                          static_cast<std::uint64_t>(k.width), static_cast<std::uint64_t>(k.height)})
                h = (h ^ v) * 0x100000001b3ull;
            return static_cast<std::size_t>(h);
        }
    };
    struct Entry {
        std::weak_ptr<const Image> image;  // the entry goes with its image
        std::unique_ptr<Copy> copy;        // null until made
        std::uint64_t lastUsed = 0;
    };

    // Copies and kept buffers together hold at most this many targets' worth of pixels, within fixed bounds (the
    // upper one holds a large window's memory down at the cost of sampling some of its layers on every frame).
    static constexpr std::size_t kFramesOfCopies = 4;
    static constexpr std::size_t kMinBudgetBytes = std::size_t{4} << 20;
    static constexpr std::size_t kMaxBudgetBytes = std::size_t{40} << 20;
    std::size_t budget = kMaxBudgetBytes;
    std::unordered_map<Key, Entry, KeyHash> entries;
    // The last execute that drew each image scaled (any mapping).
    std::unordered_map<const Image*, std::uint64_t> drawnAt;
    std::uint64_t generation = 0;
    std::size_t bytes = 0;
    std::vector<detail::PixelWords> spares;  // pixels of dropped copies, for new ones
    std::size_t spareBytes = 0;
    bool enabled = true;
    bool shareBands = true;
    CopyStats stats;

    // Resamples `image` through `t` (already shifted to the copy's first pixel) into `copy`, in bands on the band
    // workers when the copy is large. Each part wraps the pixels in its own pixman images.
    bool resample(const Image& image, const pixman_transform_t& t, Copy& copy) const {
        const std::size_t pixels = copy.pixels.size();
        const int parts =
            !shareBands || pixels < kSharedPixels ? 1 : std::min(BandWorkers::shared().width(), copy.height);
        std::atomic<bool> ok{true};
        auto part = [&](int i) {
            const int y0 = copy.height * i / parts;
            const int y1 = copy.height * (i + 1) / parts;
            if (y1 <= y0) return;
            PixmanImage src(wrap(image));
            PixmanImage out(
                pixman_image_create_bits(PIXMAN_a8r8g8b8, copy.width, copy.height, copy.pixels.data(), copy.width * 4));
            if (src.image == nullptr || out.image == nullptr) {
                ok = false;
                return;
            }
            sampleThrough(src.image, t);
            pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, out.image, 0, y0, 0, 0, 0, y0, copy.width,
                                     y1 - y0);
        };
        if (parts < 2)
            part(0);
        else
            BandWorkers::shared().run(parts, part);
        return ok;
    }

    // Pixels for n words: a kept buffer that holds them (the smallest), else a new one; neither is cleared.
    detail::PixelWords take(std::size_t n) {
        auto best = spares.end();
        for (auto it = spares.begin(); it != spares.end(); ++it)
            if (it->capacity() >= n && (best == spares.end() || it->capacity() < best->capacity())) best = it;
        detail::PixelWords words;
        if (best != spares.end()) {
            spareBytes -= best->capacity() * 4;
            words = std::move(*best);
            spares.erase(best);
        }
        words.clear();
        words.resize(n);
        return words;
    }

    // Keeps a dropped copy's pixels while they and the copies fit the budget.
    void give(detail::PixelWords&& words) {
        if (bytes + spareBytes + words.capacity() * 4 > budget) return;
        spareBytes += words.capacity() * 4;
        spares.push_back(std::move(words));
    }

    // Frees kept buffers until they and the copies fit the budget.
    void trimSpares() {
        while (!spares.empty() && bytes + spareBytes > budget) {
            spareBytes -= spares.back().capacity() * 4;
            spares.pop_back();
        }
    }

    void clear() {
        entries.clear();
        drawnAt.clear();
        spares.clear();
        bytes = 0;
        spareBytes = 0;
    }

    // The copy for this quad's mapping, or null to sample directly (first sight, over budget, mapping out of range).
    const Copy* find(const Quad& q, const pixman_transform_t& t, const Box& box) {
        if (!enabled || t.matrix[0][1] != 0 || t.matrix[1][0] != 0) return nullptr;
        const std::int64_t tx = std::int64_t{t.matrix[0][2]} + std::int64_t{t.matrix[0][0]} * box.x0;
        const std::int64_t ty = std::int64_t{t.matrix[1][2]} + std::int64_t{t.matrix[1][1]} * box.y0;
        constexpr std::int64_t kFixedMax = std::int64_t{1} << 30;
        if (tx <= -kFixedMax || tx >= kFixedMax || ty <= -kFixedMax || ty >= kFixedMax) return nullptr;
        const Key key{q.image.get(), q.image->version(), t.matrix[0][0], t.matrix[1][1], tx, ty,
                      box.width(),   box.height()};
        Entry& e = entries[key];
        const bool seenBefore = e.lastUsed != 0 && e.lastUsed < generation;
        e.lastUsed = generation;
        std::uint64_t& drawn = drawnAt[q.image.get()];
        // Drawn on an earlier frame, but not through this mapping: it moves or changes.
        const bool changing = !seenBefore && drawn != 0 && drawn < generation;
        drawn = generation;
        if (e.copy) {
            ++stats.hits;
            return e.copy.get();
        }
        e.image = q.image;
        const std::size_t need = static_cast<std::size_t>(box.width()) * static_cast<std::size_t>(box.height()) * 4;
        if (changing || bytes + need > budget) return nullptr;
        auto copy = std::make_unique<Copy>();
        copy->width = box.width();
        copy->height = box.height();
        copy->pixels = take(need / 4);
        pixman_transform_t shifted = t;
        shifted.matrix[0][2] = static_cast<pixman_fixed_t>(tx);
        shifted.matrix[1][2] = static_cast<pixman_fixed_t>(ty);
        if (!resample(*q.image, shifted, *copy)) {
            give(std::move(copy->pixels));
            return nullptr;
        }
        bytes += copy->bytes();
        trimSpares();
        ++stats.made;
        e.copy = std::move(copy);
        return e.copy.get();
    }

    // Starts an execute into a target of that many bytes: entries left unused by the last two, or whose image is
    // gone, are dropped, and kept buffers past the target's budget freed.
    void sweep(std::size_t targetBytes) {
        budget = std::clamp(targetBytes * kFramesOfCopies, kMinBudgetBytes, kMaxBudgetBytes);
        ++generation;
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second.lastUsed + 2 < generation || it->second.image.expired()) {
                if (it->second.copy) {
                    bytes -= it->second.copy->bytes();
                    give(std::move(it->second.copy->pixels));
                }
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = drawnAt.begin(); it != drawnAt.end();) {
            if (it->second + 2 < generation)
                it = drawnAt.erase(it);
            else
                ++it;
        }
        trimSpares();
        stats.entries = entries.size();
        stats.bytes = bytes;
    }
};

namespace {

// Draws an upright (axis-aligned) textured quad: copied when it only moves, else sampled bilinearly by pixman
// with its edge pixels repeated (through a kept scaled copy when there is one).
void drawUpright(std::vector<std::uint32_t>& scratch, PixmanBackend::ScaledCopies& copies, const Quad& q,
                 pixman_op_t op, const Map& s, const Box& box, const Target& target) {
    pixman_image_t* const dst = target.image;
    const bool translationOnly =
        std::fabs(s.a - 1) < 1e-6 && std::fabs(s.d - 1) < 1e-6 && std::fabs(s.b) < 1e-6 && std::fabs(s.c) < 1e-6;
    UprightSource from;
    from.srcX = box.x0;
    from.srcY = box.y0;
    from.opaque = q.image->isOpaque();
    if (translationOnly) {
        from.srcX += static_cast<int>(std::lround(s.tx));
        from.srcY += static_cast<int>(std::lround(s.ty));
        if (op == PIXMAN_OP_OUT_REVERSE && target.directErase) {
            target.eraser->dab(*q.image, box.x0 - from.srcX, box.y0 - from.srcY, q.opacity, box);
            return;
        }
    }
    target.eraser->drawnOver();
    if (translationOnly) {
        PixmanImage src(wrap(*q.image));
        if (src.image == nullptr) return;
        from.image = src.image;
        // A pure translation may reach past the image (transparent there).
        from.covers = from.srcX >= 0 && from.srcY >= 0 && from.srcX + box.width() <= q.image->width() &&
                      from.srcY + box.height() <= q.image->height();
        blendUpright(scratch, q, op, from, box, dst);
        return;
    }
    pixman_transform_t t;
    if (!uprightTransform(s, t)) return;
    // An edge-padded scaled source never reaches past its image.
    if (const PixmanBackend::ScaledCopies::Copy* copy = copies.find(q, t, box)) {
        PixmanImage src(copy->wrap());
        if (src.image == nullptr) return;
        from.image = src.image;
        from.srcX = 0;
        from.srcY = 0;
        blendUpright(scratch, q, op, from, box, dst);
        return;
    }
    PixmanImage src(wrap(*q.image));
    if (src.image == nullptr) return;
    sampleThrough(src.image, t);
    from.image = src.image;
    from.stageable = s.a > 0 && s.d > 0;
    blendUpright(scratch, q, op, from, box, dst);
}

}  // namespace

PixmanBackend::PixmanBackend() : m_copies(std::make_unique<ScaledCopies>()), m_eraser(std::make_unique<DabEraser>()) {}

PixmanBackend::~PixmanBackend() = default;

void PixmanBackend::setScaledCopies(bool on) {
    m_copies->enabled = on;
    if (!on) m_copies->clear();
}

void PixmanBackend::setDirectErase(bool on) {
    m_directErase = on;
}

bool PixmanBackend::setWideErase(bool on) {
    return DabEraser::setWideVectors(on);
}

void PixmanBackend::setSharedBands(bool on) {
    m_sharedBands = on;
    m_copies->shareBands = on;
}

PixmanBackend::CopyStats PixmanBackend::scaledCopyStats() const {
    return m_copies->stats;
}

bool PixmanBackend::hasVectorSampling() {
    return kVectorSampling;
}

void PixmanBackend::sampleRow(const Image& image, std::int64_t fu, std::int64_t fv, std::int64_t du, std::int64_t dv,
                              std::uint32_t factors, std::uint32_t* out, int n, Sampling sampling) {
    if (image.empty() || out == nullptr || n <= 0) return;
    Sampler sampler{image.data(),           image.width(),  image.height(), factors >> 24, (factors >> 16) & 0xffu,
                    (factors >> 8) & 0xffu, factors & 0xffu};
    sampler.sample(fu, fv, du, dv, out, n, sampling == Sampling::Vector);
}

int PixmanBackend::blendOperator(const BlendFunc& blend) {
    using F = BlendFactor;
    const F s = blend.src;
    const F d = blend.dst;
    if ((s == F::One || s == F::SrcAlpha) && d == F::OneMinusSrcAlpha) return PIXMAN_OP_OVER;
    if ((s == F::One || s == F::SrcAlpha) && d == F::One) return PIXMAN_OP_ADD;
    if (s == F::Zero && d == F::OneMinusSrcAlpha) return PIXMAN_OP_OUT_REVERSE;
    if (s == F::Zero && d == F::SrcAlpha) return PIXMAN_OP_IN_REVERSE;
    if (s == F::Zero && d == F::One) return PIXMAN_OP_DST;
    if (s == F::Zero && d == F::Zero) return PIXMAN_OP_CLEAR;
    if (s == F::Zero && d == F::SrcColor) return PIXMAN_OP_MULTIPLY;
    if (s == F::One && d == F::OneMinusSrcColor) return PIXMAN_OP_SCREEN;
    if ((s == F::One || s == F::SrcAlpha) && d == F::Zero) return PIXMAN_OP_SRC;
    if (s == F::OneMinusDstAlpha && d == F::One) return PIXMAN_OP_OVER_REVERSE;
    if (s == F::OneMinusDstAlpha && d == F::Zero) return PIXMAN_OP_OUT;
    if (s == F::OneMinusDstAlpha && d == F::OneMinusSrcAlpha) return PIXMAN_OP_XOR;
    if (s == F::DstAlpha && d == F::Zero) return PIXMAN_OP_IN;
    if (s == F::DstAlpha && d == F::OneMinusSrcAlpha) return PIXMAN_OP_ATOP;
    if (s == F::DstAlpha && d == F::One) return PIXMAN_OP_ADD;
    return PIXMAN_OP_OVER;
}

void PixmanBackend::prepareFrame(int width, int height) {
    RenderBackend::prepareFrame(width, height);
    prepareCopy(width, height);
}

void PixmanBackend::prepareCopy(int width, int height) {
    if (width <= 0 || height <= 0 || !Image::fits(width, height) || m_preparedCopy.valid()) return;
    const std::size_t words = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_preparedCopy = std::async(std::launch::async, [words] {
        detail::PixelWords pixels;
        pixels.assign(words, 0u);
        return pixels;
    });
}

void PixmanBackend::execute(const DrawList& list, const Affine& worldToPixels, Image& target) {
    if (target.empty() || list.quads.empty()) return;
    executeInto(list, worldToPixels, target.data(), target.width(), target.height());
}

void PixmanBackend::executeInto(const DrawList& list, const Affine& worldToPixels, std::uint32_t* pixels, int width,
                                int height) {
    if (pixels == nullptr || width <= 0 || height <= 0 || list.quads.empty()) return;
    if (m_preparedCopy.valid()) {
        detail::PixelWords prepared = m_preparedCopy.get();
        if (m_copies->enabled) m_copies->give(std::move(prepared));
    }
    m_copies->sweep(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels, width * 4));
    if (dst.image == nullptr) return;
    DabEraser& eraser = *m_eraser;
    eraser.begin(pixels, width, height);
    const Target into{dst.image, m_directErase, &eraser};
    const Map toPixels = Map::of(worldToPixels);
    const Box frame{0, 0, width, height};

    for (const Quad& q : list.quads) {
        auto op = static_cast<pixman_op_t>(blendOperator(q.blend));
        if (q.opacity == 0 && keepsDestinationUnderClear(op)) continue;
        if (!(q.size.width > 0.f) || !(q.size.height > 0.f)) continue;
        if (q.image && q.image->empty()) continue;

        const Map m = toPixels * Map::of(q.transform);
        // A quad placed or sized by numbers that overflowed (NaN, infinity) has no pixels to draw.
        if (!m.finite() || !std::isfinite(q.size.width) || !std::isfinite(q.size.height)) continue;
        const bool axisAligned = std::fabs(m.b) < 1e-6 && std::fabs(m.c) < 1e-6;
        Box box = pixelBounds(m, q.size.width, q.size.height, axisAligned);
        box.intersect(frame);
        if (q.clip) {
            const Map clipMap = toPixels * Map{1, 0, 0, 1, q.clip->getMinX(), q.clip->getMinY()};
            box.intersect(pixelBounds(clipMap, q.clip->size.width, q.clip->size.height, true));
        }
        if (box.empty()) continue;

        if (!q.image) {
            eraser.drawnOver();
            drawSolid(q, op, m, box, axisAligned, dst.image);
            continue;
        }

        Map quadToSource;
        if (!PixelMap::quadToSource(q, quadToSource)) continue;
        Map pixelsToQuad;
        if (!m.invert(pixelsToQuad)) continue;
        const Map s = quadToSource * pixelsToQuad;

        if (axisAligned) {
            drawUpright(m_scratch, *m_copies, q, op, s, box, into);
        } else {
            eraser.drawnOver();
            drawRotated(m_scratch, q, op, s, m, box, dst.image, m_sharedBands);
        }
    }
    eraser.flush();
}

}  // namespace engine
