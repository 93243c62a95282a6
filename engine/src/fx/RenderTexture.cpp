#include "engine/fx/RenderTexture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {
std::uint8_t unitToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}
}  // namespace

RenderTexture::RenderTexture(int width, int height)
    : m_image(std::make_shared<Image>(std::max(0, width), std::max(0, height))),
      m_renderer(std::make_unique<Renderer>()) {
    // The serial gives each canvas its own cache name, starting with "canvas:1", so two canvases
    // cannot replace each other in the texture cache.
    static unsigned s_serial = 0;
    m_cacheName = "canvas:" + std::to_string(++s_serial);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // Read back from the image, not from the arguments: negative sizes have become 0 and the image
    // may have refused a size that is too large.
    setContentSize(Size(static_cast<float>(m_image->width()), static_cast<float>(m_image->height())));
    TextureCache::getInstance()->addImage(m_cacheName, m_image);
}

RenderTexture::~RenderTexture() = default;

void RenderTexture::clear(const Color4F& color) {
    const std::uint8_t a = unitToByte(color.a);
    auto premul = [a](float c) { return static_cast<std::uint8_t>((unsigned{unitToByte(c)} * a + 127) / 255); };
    m_image->fill(packArgb(a, premul(color.r), premul(color.g), premul(color.b)));
    Renderer::canvasBackend()->canvasWritten(*m_image);
}

void RenderTexture::readBack() const {
    Renderer::canvasBackend()->readCanvas(*m_image);
}

const Image& RenderTexture::getImage() const {
    readBack();
    return *m_image;
}

std::shared_ptr<const Image> RenderTexture::getSharedImage() const {
    readBack();
    return m_image;
}

Affine RenderTexture::canvasToPixels() const {
    // Maps y to height - y: on a canvas 100 high, y = 0 lands on 100, the lower edge of the last
    // row, and y = 100 lands on 0.
    return {1.f, 0.f, 0.f, -1.f, 0.f, static_cast<float>(m_image->height())};
}

void RenderTexture::begin() {
    // A second begin() without an end() draws what has been gathered so far, then goes on
    // batching.
    if (m_drawing) flush();
    m_drawing = true;
}

void RenderTexture::visitNode(const Node& node) {
    const Node* parent = node.getParent();
    const Affine parentToCanvas = parent != nullptr ? parent->getNodeToWorldTransform() : Affine::identity();
    if (!m_drawing) {
        m_renderer->drawCanvas(node, parentToCanvas, canvasToPixels(), m_image);
        return;
    }
    // Keep one tree order across the whole batch, so ties in global z draw in visiting order.
    const std::optional<Rect> clip = m_batch.clip;
    m_batch.clip.reset();
    Renderer::collect(node, parentToCanvas, m_batch);
    m_batch.clip = clip;
}

void RenderTexture::end() {
    flush();
    m_drawing = false;
}

// Draws the gathered quads without leaving batch mode, for callers that need the pixels before
// end().
void RenderTexture::renderNow() {
    flush();
}

void RenderTexture::flush() {
    if (m_batch.quads.empty()) return;
    Renderer::executeCanvas(m_batch, canvasToPixels(), m_image);
    m_batch.quads.clear();
}

std::vector<Vec2> RenderTexture::strokePoints(const Vec2& from, const Vec2& to) {
    const float length = from.distance(to);
    // Written as a negated comparison so that a NaN length is turned away too. The limit also
    // bounds how many points are allocated.
    if (!(length <= 2.f * Image::kMaxSide)) return {};
    // Rounding up keeps neighbours at most one unit apart: a length of 2.5 gives 3 steps and 4
    // points about 0.83 apart. A length of 0 gives no steps, so only `from` is returned and the
    // division below never runs.
    const auto steps = static_cast<std::size_t>(std::ceil(length));
    std::vector<Vec2> points;
    points.reserve(steps + 1);
    points.push_back(from);
    for (std::size_t i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        points.push_back(from + (to - from) * t);
    }
    return points;
}

void RenderTexture::eraseDabs(const Sprite& brush, const std::vector<Vec2>& points) {
    dabs(brush, points, &BlendFunc::ERASER);
}

void RenderTexture::drawDabs(const Sprite& brush, const std::vector<Vec2>& points) {
    dabs(brush, points, nullptr);
}

void RenderTexture::eraseStroke(const Sprite& brush, const Vec2& from, const Vec2& to) {
    // Clipping comes before strokePoints(), which returns nothing for a segment that is too long;
    // a long stroke crossing the canvas still erases where it crosses.
    const std::optional<Rect> reach = dabReach(brush);
    const std::optional<SegmentSpan> span = reach ? clipSegment(from, to, *reach) : std::nullopt;
    if (!span) return;
    const auto at = [&](double t) {
        return Vec2(static_cast<float>(from.x + (static_cast<double>(to.x) - from.x) * t),
                    static_cast<float>(from.y + (static_cast<double>(to.y) - from.y) * t));
    };
    // An end that was not cut is passed on unchanged, so interpolation cannot shift it by a
    // rounding error.
    eraseDabs(brush, strokePoints(span->t0 == 0.0 ? from : at(span->t0), span->t1 == 1.0 ? to : at(span->t1)));
}

std::optional<Rect> RenderTexture::dabReach(const Sprite& brush) const {
    if (m_image->empty()) return std::nullopt;
    // The brush image around a dab centred at the origin (as dabs() places it).
    const Vec2& pos = brush.getPosition();
    // Takes the brush's position out of its transform, leaving the rest of the transform in place.
    const Affine shape = Affine::translation(-pos.x, -pos.y) * brush.getNodeToParentTransform();
    const Size content = brush.getContentSize();
    const Rect box = shape.apply(Rect(0.f, 0.f, content.width, content.height));
    const auto w = static_cast<float>(m_image->width());
    const auto h = static_cast<float>(m_image->height());
    // The dab positions at which the brush box can touch the canvas. With a box from -10 to 10 and
    // a canvas 100 wide, x starts at -10 and spans 120, ending at 110.
    return Rect(-box.getMaxX(), -box.getMaxY(), w + box.size.width, h + box.size.height);
}

// Places dabs at whole units from `from` and keeps those that can touch the canvas, while `last`
// is set even when none do. For a distance of 3.5 the dabs lie at 0, 1 and 2, `lead` is 1.5 and
// `last` is the point 1.5 before `to`, which is the dab at 2.
RenderTexture::UnitDabs RenderTexture::unitDabs(const Sprite& brush, const Vec2& from, const Vec2& to) const {
    UnitDabs out;
    out.last = from;
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    const double d = std::hypot(dx, dy);
    // Less than one unit of travel, or coordinates that are not finite, produce no dab and leave
    // `last` at `from`.
    if (!std::isfinite(d) || d < 1.0) return out;
    const double n = std::floor(d);
    // Dab j lies j units after `from` and lead + (n - 1 - j) units before `to`.
    const double lead = 1.0 + (d - n);
    const auto afterStart = [&](double s) {
        return Vec2(static_cast<float>(from.x + dx * (s / d)), static_cast<float>(from.y + dy * (s / d)));
    };
    const auto beforeEnd = [&](double r) {
        return Vec2(static_cast<float>(to.x - dx * (r / d)), static_cast<float>(to.y - dy * (r / d)));
    };
    out.last = beforeEnd(lead);
    const std::optional<Rect> reach = dabReach(brush);
    if (!reach) return out;
    // Dabs are counted from the end nearer the canvas: far from the origin a double no longer counts single
    // units, and the reach's own size bounds how many there can be.
    const double most = std::ceil(std::hypot(reach->size.width, reach->size.height)) + 2.0;
    const auto farness = [&reach](const Vec2& p) {
        return std::hypot(static_cast<double>(p.x) - reach->getMidX(), static_cast<double>(p.y) - reach->getMidY());
    };
    const bool fromStart = farness(from) <= farness(to);
    const std::optional<SegmentSpan> span = fromStart ? clipSegment(from, to, *reach) : clipSegment(to, from, *reach);
    if (!span) return out;
    // Dab k lies k units from the start, or lead + k units from the end, so the offset turns a
    // distance along the segment into an index.
    const double offset = fromStart ? 0.0 : lead;
    // Rounds inwards to dabs inside the span: with d = 10, counted from the start, a span from
    // 0.25 to 0.65 covers 2.5 to 6.5 and so takes dabs 3 to 6. If the span falls between two dabs
    // the count is not positive and the loop is skipped.
    const double first = std::max(0.0, std::ceil(span->t0 * d - offset));
    const double lastIndex = std::min(n - 1.0, std::floor(span->t1 * d - offset));
    const double count = std::min(lastIndex - first + 1.0, most);
    for (double k = 0.0; k < count; k += 1.0) {
        const Vec2 p = fromStart ? afterStart(first + k) : beforeEnd(lead + first + k);
        if (reach->containsPoint(p)) out.drawn.push_back(p);
    }
    // Counting from the far end collected the dabs backwards; callers get them in order from
    // `from` to `to` either way.
    if (!fromStart) std::reverse(out.drawn.begin(), out.drawn.end());
    return out;
}

bool RenderTexture::scaledOnce(Quad& q, const Affine& shape, Vec2& corner) {
    const bool upright = shape.b == 0.f && shape.c == 0.f && shape.a > 0.f && shape.d > 0.f;
    if (!upright || (shape.a == 1.f && shape.d == 1.f) || q.flipX || q.flipY) return false;
    const float w = shape.a * q.size.width;
    const float h = shape.d * q.size.height;
    const auto iw = static_cast<int>(std::ceil(w));
    const auto ih = static_cast<int>(std::ceil(h));
    if (iw <= 0 || ih <= 0 || !Image::fits(iw, ih)) return false;
    auto scaled = std::make_shared<Image>(iw, ih);
    Quad once = q;
    once.transform = Affine{shape.a, 0.f, 0.f, shape.d, 0.f, 0.f};
    once.blend = BlendFunc::NORMAL;
    once.opacity = 255;
    DrawList list;
    list.add(once);
    m_renderer->execute(list, Affine{1.f, 0.f, 0.f, -1.f, 0.f, static_cast<float>(ih)}, *scaled);
    corner = Vec2(shape.tx, shape.ty);
    q.image = std::move(scaled);
    q.source = wholeImage(*q.image);
    q.size = Size(static_cast<float>(iw), static_cast<float>(ih));
    return true;
}

void RenderTexture::dabs(const Sprite& brush, const std::vector<Vec2>& points, const BlendFunc* blend) {
    if (points.empty() || !brush.isVisible() || !brush.hasTexture()) return;
    std::shared_ptr<const Image> image = TextureCache::getInstance()->image(brush.getTextureFile());
    if (!image || image->empty()) return;
    // The brush's transform with its position replaced by each dab point.
    const Vec2& pos = brush.getPosition();
    const Affine shape = Affine::translation(-pos.x, -pos.y) * brush.getNodeToParentTransform();
    Quad q;
    q.image = std::move(image);
    q.source = wholeImage(*q.image);
    q.size = brush.getContentSize();
    q.tint = brush.getColor();
    q.opacity = brush.getOpacity();
    q.blend = blend != nullptr ? *blend : brush.getBlendFunc();
    // Erasing reads only the brush's alpha: a tint would cost a pass and change nothing.
    if (q.blend == BlendFunc::ERASER) q.tint = Color3B::WHITE;
    q.flipX = brush.isFlippedX();
    q.flipY = brush.isFlippedY();
    // An upright brush scaled to erase is scaled once for the whole batch, and each dab copies that at its
    // point, snapped to whole pixels: the same dabs within half a pixel, at a fraction of the cost.
    Vec2 corner;
    if (q.blend == BlendFunc::ERASER && points.size() > 1 && scaledOnce(q, shape, corner)) {
        DrawList list;
        list.quads.reserve(points.size());
        for (const Vec2& p : points) {
            q.transform = Affine::translation(p.x + corner.x, p.y + corner.y);
            list.add(q);
        }
        flush();
        Renderer::executeCanvas(list, canvasToPixels(), m_image);
        return;
    }
    DrawList list;
    list.quads.reserve(points.size());
    for (const Vec2& p : points) {
        q.transform = Affine::translation(p.x, p.y) * shape;
        list.add(q);
    }
    flush();
    Renderer::executeCanvas(list, canvasToPixels(), m_image);
}

std::uint32_t RenderTexture::readPixel(int x, int y) const {
    readBack();
    const int row = m_image->height() - 1 - y;
    if (x < 0 || x >= m_image->width() || row < 0 || row >= m_image->height()) return 0;
    return m_image->pixel(x, row);
}

float RenderTexture::fractionBelowAlpha(const Rect& rect, std::uint8_t threshold) const {
    readBack();
    // Pixels whose centre lies inside the rectangle count.
    const int x0 = std::max(0, static_cast<int>(std::ceil(rect.getMinX() - 0.5f)));
    const int x1 = std::min(m_image->width(), static_cast<int>(std::ceil(rect.getMaxX() - 0.5f)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(rect.getMinY() - 0.5f)));
    const int y1 = std::min(m_image->height(), static_cast<int>(std::ceil(rect.getMaxY() - 0.5f)));
    if (x1 <= x0 || y1 <= y0) return 0.f;
    std::size_t below = 0;
    // Read through a const image: a write access would renumber the canvas and drop its scaled copies.
    const Image& image = *m_image;
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row = image.data() + static_cast<std::size_t>(image.height() - 1 - y) * image.width();
        for (int x = x0; x < x1; ++x) below += (row[x] >> 24) < threshold ? 1 : 0;
    }
    return static_cast<float>(static_cast<double>(below) / (static_cast<double>(x1 - x0) * (y1 - y0)));
}

float RenderTexture::fractionBelowAlpha(std::uint8_t threshold) const {
    return fractionBelowAlpha(
        Rect(0.f, 0.f, static_cast<float>(m_image->width()), static_cast<float>(m_image->height())), threshold);
}

void RenderTexture::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (m_image->empty()) return;
    list.add(imageQuad(*this, m_image, world, opacity));
}

}  // namespace engine
