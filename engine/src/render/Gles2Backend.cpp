#include "engine/render/Gles2Backend.h"

#include <GLES2/gl2.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/host/Log.h"
#include "engine/render/PixmanBackend.h"
#include "engine/render/Renderer.h"
#include "render/PixelMap.h"

namespace engine {

namespace {

bool s_brokenShaders = false;
int s_textureLimit = 0;

// Positions arrive in target pixels (y down); u_ndc turns them into clip space. Colour factors multiply the
// premultiplied sample; a non-zero image size gives the soft edges of a bilinear sampler whose texels outside
// the image are transparent. u_swap turns the images' byte order (b, g, r, a) into the framebuffer's.
const char* const kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_mul;
attribute vec2 a_size;
uniform vec4 u_ndc;
varying vec2 v_uv;
varying vec4 v_mul;
varying vec2 v_size;
void main() {
    gl_Position = vec4(a_pos * u_ndc.xy + u_ndc.zw, 0.0, 1.0);
    v_uv = a_uv;
    v_mul = a_mul;
    v_size = a_size;
}
)";

const char* const kFragmentShader = R"(
precision highp float;
uniform sampler2D u_texture;
uniform float u_swap;
varying vec2 v_uv;
varying vec4 v_mul;
varying vec2 v_size;
void main() {
    vec4 c = texture2D(u_texture, v_uv) * v_mul;
    if (v_size.x > 0.0) {
        vec2 t = v_uv * v_size;
        vec2 k = clamp(t + 0.5, 0.0, 1.0) * clamp(v_size - t + 0.5, 0.0, 1.0);
        c *= k.x * k.y;
    }
    gl_FragColor = u_swap > 0.5 ? c.bgra : c;
}
)";

constexpr std::size_t kQuadsPerDraw = 16384;  // 4 vertices each, indexed by 16-bit numbers

GLuint compile(GLenum type, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    const char* text = s_brokenShaders ? "this is not GLSL" : source;
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader does not compile: " + log;
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
    // The reason ends up in one trace line.
    std::replace(error.begin(), error.end(), '\n', ' ');
    glDeleteShader(shader);
    return 0;
}

// The GL factors of the software backend's operator for a blend function, on premultiplied colour.
void glBlend(const BlendFunc& blend, GLenum& src, GLenum& dst) {
    struct Pair {
        pixman_op_t op;
        GLenum src, dst;
    };
    static constexpr Pair kPairs[] = {
        {PIXMAN_OP_OVER, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {PIXMAN_OP_ADD, GL_ONE, GL_ONE},
        {PIXMAN_OP_OUT_REVERSE, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA},
        {PIXMAN_OP_IN_REVERSE, GL_ZERO, GL_SRC_ALPHA},
        {PIXMAN_OP_DST, GL_ZERO, GL_ONE},
        {PIXMAN_OP_CLEAR, GL_ZERO, GL_ZERO},
        {PIXMAN_OP_MULTIPLY, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA},
        {PIXMAN_OP_SCREEN, GL_ONE, GL_ONE_MINUS_SRC_COLOR},
        {PIXMAN_OP_SRC, GL_ONE, GL_ZERO},
        {PIXMAN_OP_OVER_REVERSE, GL_ONE_MINUS_DST_ALPHA, GL_ONE},
        {PIXMAN_OP_OUT, GL_ONE_MINUS_DST_ALPHA, GL_ZERO},
        {PIXMAN_OP_XOR, GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {PIXMAN_OP_IN, GL_DST_ALPHA, GL_ZERO},
        {PIXMAN_OP_ATOP, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    const auto op = static_cast<pixman_op_t>(PixmanBackend::blendOperator(blend));
    src = GL_ONE;
    dst = GL_ONE_MINUS_SRC_ALPHA;
    for (const Pair& p : kPairs)
        if (p.op == op) {
            src = p.src;
            dst = p.dst;
        }
}

// Operators that leave the destination as it is under a transparent source.
bool keepsDestinationUnderClear(GLenum src, GLenum dst) {
    return dst == GL_ONE || dst == GL_ONE_MINUS_SRC_ALPHA || dst == GL_ONE_MINUS_SRC_COLOR ||
           (src == GL_ZERO && dst == GL_ONE);
}

using Map = PixelMap;
using Box = PixelBox;

int toInt(double v) {
    return static_cast<int>(std::clamp(v, -double{1 << 24}, double{1 << 24}));
}

// Pixel bounds of [0,w]x[0,h] under m: edges rounded to the nearest pixel boundary when snapping (upright
// quads), grown to whole pixels otherwise.
Box bounds(const Map& m, double w, double h, bool snap) {
    const double xs[4] = {m.x(0, 0), m.x(w, 0), m.x(0, h), m.x(w, h)};
    const double ys[4] = {m.y(0, 0), m.y(w, 0), m.y(0, h), m.y(w, h)};
    const double x0 = *std::min_element(xs, xs + 4);
    const double x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4);
    const double y1 = *std::max_element(ys, ys + 4);
    if (snap) return {toInt(std::round(x0)), toInt(std::round(y0)), toInt(std::round(x1)), toInt(std::round(y1))};
    return {toInt(std::floor(x0)), toInt(std::floor(y0)), toInt(std::ceil(x1)), toInt(std::ceil(y1))};
}

// Reads the bound framebuffer's lower-left width x height pixels (RGBA, bottom row first) into an image of
// that size (a8r8g8b8, top row first).
void readFramebufferInto(Image& out) {
    const int w = out.width();
    const int h = out.height();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::uint32_t* pixels = out.data();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(h - 1 - y) * w * 4;
        std::uint32_t* dst = pixels + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x, p += 4) dst[x] = packArgb(p[3], p[0], p[1], p[2]);
    }
}

}  // namespace

void Gles2Backend::breakShadersForTest(bool broken) {
    s_brokenShaders = broken;
}

void Gles2Backend::limitTextureSizeForTest(int side) {
    s_textureLimit = side;
}

std::shared_ptr<Gles2Backend> Gles2Backend::create(std::string& error) {
    std::shared_ptr<Gles2Backend> backend(new Gles2Backend());
    if (!backend->setUp(error)) return nullptr;
    return backend;
}

Gles2Backend::~Gles2Backend() {
    // GL objects go with the context; a backend may outlive its context, so nothing is deleted here.
}

bool Gles2Backend::setUp(std::string& error) {
    if (glGetString(GL_VERSION) == nullptr) {
        error = "no GL context is current";
        return false;
    }
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (vs == 0) return false;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return false;
    }
    m_program = glCreateProgram();
    glAttachShader(m_program, vs);
    glAttachShader(m_program, fs);
    glBindAttribLocation(m_program, 0, "a_pos");
    glBindAttribLocation(m_program, 1, "a_uv");
    glBindAttribLocation(m_program, 2, "a_mul");
    glBindAttribLocation(m_program, 3, "a_size");
    glLinkProgram(m_program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        error = "shader program does not link";
        glDeleteProgram(m_program);
        m_program = 0;
        return false;
    }
    m_ndc = glGetUniformLocation(m_program, "u_ndc");
    m_swap = glGetUniformLocation(m_program, "u_swap");
    glUseProgram(m_program);
    glUniform1i(glGetUniformLocation(m_program, "u_texture"), 0);

    std::vector<GLushort> indices(kQuadsPerDraw * 6);
    for (std::size_t q = 0; q < kQuadsPerDraw; ++q) {
        const auto v = static_cast<GLushort>(q * 4);
        const GLushort quad[6] = {v,
                                  static_cast<GLushort>(v + 1),
                                  static_cast<GLushort>(v + 2),
                                  static_cast<GLushort>(v + 2),
                                  static_cast<GLushort>(v + 1),
                                  static_cast<GLushort>(v + 3)};
        std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
    }
    glGenBuffers(1, &m_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    for (GLuint i = 0; i < 4; ++i) glEnableVertexAttribArray(i);

    const std::uint32_t white = 0xffffffffu;
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTexture);
    if (s_textureLimit > 0) m_maxTexture = std::min(m_maxTexture, s_textureLimit);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    if (glGetError() != GL_NO_ERROR) {
        error = "GL set-up failed";
        return false;
    }
    m_ready = true;
    return true;
}

void Gles2Backend::fail(const std::string& reason) {
    if (m_failure.empty()) m_failure = reason;
}

void Gles2Backend::contextLost() {
    // Every id belonged to the old context: forget them without GL calls. Canvases keep their CPU image and
    // the lists drawn since, and are rebuilt from them.
    m_textures.clear();
    for (auto& [image, canvas] : m_canvases) {
        canvas.texture = 0;
        canvas.framebuffer = 0;
    }
    m_program = 0;
    m_indexBuffer = 0;
    m_white = 0;
    m_vertices.clear();
    m_ready = false;
}

void Gles2Backend::sweep() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.image.expired()) {
            if (m_ready) glDeleteTextures(1, &it->second.id);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_canvases.begin(); it != m_canvases.end();) {
        if (it->second.image.expired()) {
            if (m_ready && it->second.framebuffer != 0) glDeleteFramebuffers(1, &it->second.framebuffer);
            if (m_ready && it->second.texture != 0) glDeleteTextures(1, &it->second.texture);
            it = m_canvases.erase(it);
        } else {
            ++it;
        }
    }
}

RenderBackend::Stats Gles2Backend::stats() const {
    Stats s = m_stats;
    s.textureBytes = 0;
    for (const auto& [image, t] : m_textures) s.textureBytes += t.bytes;
    for (const auto& [image, c] : m_canvases)
        if (c.texture != 0) s.textureBytes += static_cast<std::size_t>(c.width) * c.height * 4;
    return s;
}

unsigned Gles2Backend::textureFor(const std::shared_ptr<const Image>& image) {
    if (Canvas* canvas = canvasFor(image.get())) {
        restoreCanvas(*canvas);
        return canvas->texture;
    }
    auto it = m_textures.find(image.get());
    if (it != m_textures.end()) {
        if (!it->second.image.expired()) return it->second.id;
        glDeleteTextures(1, &it->second.id);
        m_textures.erase(it);
    }
    if (image->width() > m_maxTexture || image->height() > m_maxTexture) {
        fail("an image of " + std::to_string(image->width()) + "x" + std::to_string(image->height()) +
             " is past GL_MAX_TEXTURE_SIZE " + std::to_string(m_maxTexture));
        return 0;
    }
    Texture t;
    t.image = image;
    t.bytes = image->bytes();
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->width(), image->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->data());
    if (glGetError() == GL_OUT_OF_MEMORY) {
        glDeleteTextures(1, &t.id);
        fail("out of texture memory");
        return 0;
    }
    m_textures.emplace(image.get(), t);
    return t.id;
}

Gles2Backend::Canvas* Gles2Backend::canvasFor(const Image* image) {
    auto it = m_canvases.find(image);
    if (it == m_canvases.end()) return nullptr;
    const std::shared_ptr<Image> live = it->second.image.lock();
    if (live.get() == image) return &it->second;
    // An old canvas whose address a new image now has.
    if (m_ready && it->second.framebuffer != 0) glDeleteFramebuffers(1, &it->second.framebuffer);
    if (m_ready && it->second.texture != 0) glDeleteTextures(1, &it->second.texture);
    m_canvases.erase(it);
    return nullptr;
}

Gles2Backend::Canvas& Gles2Backend::makeCanvas(const std::shared_ptr<Image>& image) {
    if (Canvas* existing = canvasFor(image.get())) return *existing;
    // A texture of this image uploaded before it became a canvas is replaced by the canvas.
    auto t = m_textures.find(image.get());
    if (t != m_textures.end()) {
        glDeleteTextures(1, &t->second.id);
        m_textures.erase(t);
    }
    Canvas& c = m_canvases[image.get()];
    c.image = image;
    c.width = image->width();
    c.height = image->height();
    c.cpuAhead = true;
    return c;
}

// Makes the canvas's GL objects (after a new context too) and brings the GPU copy up to date.
void Gles2Backend::restoreCanvas(Canvas& c) {
    const std::shared_ptr<Image> image = c.image.lock();
    if (!image) return;
    if (c.texture == 0) {
        // Whatever the current batch holds goes to the current target before the canvas takes it over.
        flush();
        if (c.width > m_maxTexture || c.height > m_maxTexture) {
            fail("a canvas of " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                 " is past GL_MAX_TEXTURE_SIZE " + std::to_string(m_maxTexture));
            return;
        }
        glGenTextures(1, &c.texture);
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->data());
        glGenFramebuffers(1, &c.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.texture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) fail("canvas framebuffer incomplete");
        c.cpuAhead = false;
        // Drawing kept from before a lost context goes in again.
        std::vector<Canvas::Entry> journal;
        journal.swap(c.journal);
        for (const Canvas::Entry& e : journal) drawCanvas(e.list, e.toPixels, image);
        bindTarget(Target::Frame, static_cast<unsigned>(m_frameFramebuffer), std::max(1, m_frameWidth),
                   std::max(1, m_frameHeight));
        return;
    }
    if (c.cpuAhead) {
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, image->data());
        c.cpuAhead = false;
    }
}

void Gles2Backend::readBack(Canvas& c, Image& image) {
    if (c.journal.empty() || c.texture == 0) return;
    flush();
    glBindFramebuffer(GL_FRAMEBUFFER, c.framebuffer);
    // The canvas's rows are stored top row first, in the image's byte order: read straight in.
    glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_frameFramebuffer));
    c.journal.clear();
}

void Gles2Backend::readCanvas(Image& canvas) {
    if (!m_ready) return;
    if (Canvas* c = canvasFor(&canvas)) readBack(*c, canvas);
}

void Gles2Backend::canvasWritten(const Image& canvas) {
    if (Canvas* c = canvasFor(&canvas)) {
        c->cpuAhead = true;
        c->journal.clear();
    }
}

void Gles2Backend::releaseCanvases() {
    for (auto& [address, c] : m_canvases) {
        const std::shared_ptr<Image> image = c.image.lock();
        if (image && m_ready) readBack(c, *image);
    }
}

void Gles2Backend::bindTarget(Target target, unsigned framebuffer, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glUseProgram(m_program);
    // Pixels (y down) to clip space; the frame's top row is the framebuffer's last, a canvas's its first.
    const float sx = 2.f / static_cast<float>(width);
    const float sy = 2.f / static_cast<float>(height);
    if (target == Target::Frame)
        glUniform4f(m_ndc, sx, -sy, -1.f, 1.f);
    else
        glUniform4f(m_ndc, sx, sy, -1.f, -1.f);
    glUniform1f(m_swap, target == Target::Frame ? 1.f : 0.f);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_SCISSOR_TEST);
    m_batchScissor = false;
}

void Gles2Backend::beginFrame(int width, int height, std::uint32_t clearArgb) {
    m_stats = Stats{};
    std::string error;
    if (!m_ready && !setUp(error)) {
        fail(error);
        return;
    }
    sweep();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    m_frameFramebuffer = bound;
    m_frameWidth = width;
    m_frameHeight = height;
    bindTarget(Target::Frame, static_cast<unsigned>(bound), width, height);
    glClearColor(static_cast<float>((clearArgb >> 16) & 0xff) / 255.f,
                 static_cast<float>((clearArgb >> 8) & 0xff) / 255.f, static_cast<float>(clearArgb & 0xff) / 255.f,
                 static_cast<float>(clearArgb >> 24) / 255.f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void Gles2Backend::drawFrame(const DrawList& list, const Affine& worldToPixels) {
    if (!m_ready || !m_failure.empty()) return;
    m_stats.quads += list.quads.size();
    draw(list, worldToPixels, Target::Frame, m_frameWidth, m_frameHeight);
}

const Image& Gles2Backend::readFrame() {
    if (m_readback.width() != m_frameWidth || m_readback.height() != m_frameHeight)
        m_readback = Image(m_frameWidth, m_frameHeight);
    if (!m_ready || m_readback.empty()) return m_readback;
    flush();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_frameFramebuffer));
    readFramebufferInto(m_readback);
    return m_readback;
}

void Gles2Backend::drawCanvas(const DrawList& list, const Affine& worldToPixels, const std::shared_ptr<Image>& canvas) {
    if (list.quads.empty() || canvas->empty()) return;
    std::string error;
    if (!m_ready && !setUp(error)) {
        fail(error);
        return;
    }
    if (!m_failure.empty()) return;
    Canvas& c = makeCanvas(canvas);
    restoreCanvas(c);
    if (!m_failure.empty() || c.texture == 0) return;
    flush();
    bindTarget(Target::Canvas, c.framebuffer, c.width, c.height);
    draw(list, worldToPixels, Target::Canvas, c.width, c.height);
    flush();
    c.journal.push_back({list, worldToPixels});
    if (c.journal.size() >= kMaxJournal) readBack(c, *canvas);
    // Back to the frame for whatever draws next.
    bindTarget(Target::Frame, static_cast<unsigned>(m_frameFramebuffer), std::max(1, m_frameWidth),
               std::max(1, m_frameHeight));
}

void Gles2Backend::execute(const DrawList& list, const Affine& worldToPixels, Image& target) {
    // A CPU image target: draw it as a throw-away canvas and read it back.
    auto scratch = std::make_shared<Image>(target);
    drawCanvas(list, worldToPixels, scratch);
    if (Canvas* c = canvasFor(scratch.get())) readBack(*c, *scratch);
    target = *scratch;
}

void Gles2Backend::flush() {
    if (m_vertices.empty()) return;
    glBindTexture(GL_TEXTURE_2D, m_batchTexture);
    glBlendFunc(m_batchSrc, m_batchDst);
    if (m_batchScissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(m_scissor[0], m_scissor[1], m_scissor[2], m_scissor[3]);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // Vertices stream from client memory, straight from the batch.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    const Vertex* first = m_vertices.data();
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, &first->x);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, &first->u);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, &first->r);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, &first->w);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_vertices.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++m_stats.drawCalls;
    ++m_stats.batches;
    m_vertices.clear();
}

void Gles2Backend::draw(const DrawList& list, const Affine& worldToPixels, Target target, int width, int height) {
    const Map toPixels = Map::of(worldToPixels);
    const Box frame{0, 0, width, height};
    for (const Quad& q : list.quads) {
        GLenum src = GL_ONE;
        GLenum dst = GL_ONE_MINUS_SRC_ALPHA;
        glBlend(q.blend, src, dst);
        if (q.opacity == 0 && keepsDestinationUnderClear(src, dst)) continue;
        if (!(q.size.width > 0.f) || !(q.size.height > 0.f)) continue;
        if (q.image && q.image->empty()) continue;
        const Map m = toPixels * Map::of(q.transform);
        if (!m.finite() || !std::isfinite(q.size.width) || !std::isfinite(q.size.height)) continue;
        const bool upright = std::fabs(m.b) < 1e-6 && std::fabs(m.c) < 1e-6;
        Box box = bounds(m, q.size.width, q.size.height, upright);
        box.intersect(frame);
        Box clip = frame;
        if (q.clip) {
            const Map clipMap = toPixels * Map{1, 0, 0, 1, q.clip->getMinX(), q.clip->getMinY()};
            clip.intersect(bounds(clipMap, q.clip->size.width, q.clip->size.height, true));
            box.intersect(clip);
        }
        if (box.empty()) continue;

        const unsigned texture = q.image ? textureFor(q.image) : m_white;
        if (!m_failure.empty()) return;
        if (texture == 0) continue;

        // Colour factors in the images' byte order (b, g, r, a).
        float mul[4];
        if (q.image) {
            const float k = q.opacity / 255.f;
            const bool tinted = q.blend != BlendFunc::ERASER;
            mul[0] = (tinted ? q.tint.b / 255.f : 1.f) * k;
            mul[1] = (tinted ? q.tint.g / 255.f : 1.f) * k;
            mul[2] = (tinted ? q.tint.r / 255.f : 1.f) * k;
            mul[3] = k;
        } else {
            const unsigned alpha8 = (unsigned{q.fill.a} * q.opacity + 127) / 255;
            const float alpha = static_cast<float>(alpha8) / 255.f;
            mul[0] = q.fill.b / 255.f * alpha;
            mul[1] = q.fill.g / 255.f * alpha;
            mul[2] = q.fill.r / 255.f * alpha;
            mul[3] = alpha;
        }

        // Four corners (pixel position and texture coordinate), in the order the index buffer expects:
        // (x0, y0), (x1, y0), (x0, y1), (x1, y1).
        Vertex v[4] = {};
        float edgeW = 0.f;
        float edgeH = 0.f;
        const bool scissored = !upright && q.clip.has_value();
        if (q.image) {
            Map quadToSource;
            if (!PixelMap::quadToSource(q, quadToSource)) continue;
            const double iw = q.image->width();
            const double ih = q.image->height();
            if (upright) {
                Map pixelsToQuad;
                if (!m.invert(pixelsToQuad)) continue;
                const Map s = quadToSource * pixelsToQuad;
                const bool moveOnly = std::fabs(s.a - 1) < 1e-6 && std::fabs(s.d - 1) < 1e-6;
                const double xs[2] = {static_cast<double>(box.x0), static_cast<double>(box.x1)};
                const double ys[2] = {static_cast<double>(box.y0), static_cast<double>(box.y1)};
                for (int i = 0; i < 4; ++i) {
                    const double px = xs[i & 1];
                    const double py = ys[i >> 1];
                    double u = s.x(px, py);
                    double w = s.y(px, py);
                    if (moveOnly) {
                        // Copied whole pixels, as the software backend does.
                        u = px + std::round(s.tx);
                        w = py + std::round(s.ty);
                    }
                    v[i].x = static_cast<float>(px);
                    v[i].y = static_cast<float>(py);
                    v[i].u = static_cast<float>(u / iw);
                    v[i].v = static_cast<float>(w / ih);
                }
                if (moveOnly && (xs[0] + std::round(s.tx) < 0 || ys[0] + std::round(s.ty) < 0 ||
                                 xs[1] + std::round(s.tx) > iw || ys[1] + std::round(s.ty) > ih)) {
                    // Past the image a copy shows nothing: the soft-edge factor gives exactly that.
                    edgeW = static_cast<float>(iw);
                    edgeH = static_cast<float>(ih);
                }
            } else {
                // Half a texel of soft edge around the quad, where the software backend's samples fade out.
                const double ex = 1.0 / std::fabs(quadToSource.a);
                const double ey = 1.0 / std::fabs(quadToSource.d);
                const double qx[2] = {-ex, q.size.width + ex};
                const double qy[2] = {q.size.height + ey, -ey};
                for (int i = 0; i < 4; ++i) {
                    const double x = qx[i & 1];
                    const double y = qy[i >> 1];
                    v[i].x = static_cast<float>(m.x(x, y));
                    v[i].y = static_cast<float>(m.y(x, y));
                    v[i].u = static_cast<float>(quadToSource.x(x, y) / iw);
                    v[i].v = static_cast<float>(quadToSource.y(x, y) / ih);
                }
                edgeW = static_cast<float>(iw);
                edgeH = static_cast<float>(ih);
            }
        } else if (upright) {
            const float xs[2] = {static_cast<float>(box.x0), static_cast<float>(box.x1)};
            const float ys[2] = {static_cast<float>(box.y0), static_cast<float>(box.y1)};
            for (int i = 0; i < 4; ++i) v[i] = {xs[i & 1], ys[i >> 1], 0.5f, 0.5f, 0, 0, 0, 0, 0, 0};
        } else {
            // One pixel of soft edge around the quad: the coverage the software backend's rasteriser gives.
            const double sx = std::hypot(m.a, m.b);
            const double sy = std::hypot(m.c, m.d);
            if (!(sx > 0) || !(sy > 0)) continue;
            const double ex = 1.0 / sx;
            const double ey = 1.0 / sy;
            const double qx[2] = {-ex, q.size.width + ex};
            const double qy[2] = {q.size.height + ey, -ey};
            for (int i = 0; i < 4; ++i) {
                v[i].x = static_cast<float>(m.x(qx[i & 1], qy[i >> 1]));
                v[i].y = static_cast<float>(m.y(qx[i & 1], qy[i >> 1]));
                v[i].u = static_cast<float>(qx[i & 1] / q.size.width);
                v[i].v = static_cast<float>(qy[i >> 1] / q.size.height);
            }
            edgeW = static_cast<float>(q.size.width * sx);
            edgeH = static_cast<float>(q.size.height * sy);
        }
        for (Vertex& vertex : v) {
            vertex.r = mul[0];
            vertex.g = mul[1];
            vertex.b = mul[2];
            vertex.a = mul[3];
            vertex.w = edgeW;
            vertex.h = edgeH;
        }

        int scissor[4] = {0, 0, 0, 0};
        if (scissored) {
            scissor[0] = clip.x0;
            scissor[1] = target == Target::Frame ? height - clip.y1 : clip.y0;
            scissor[2] = std::max(0, clip.x1 - clip.x0);
            scissor[3] = std::max(0, clip.y1 - clip.y0);
        }
        const bool sameBatch = !m_vertices.empty() && texture == m_batchTexture && src == m_batchSrc &&
                               dst == m_batchDst && scissored == m_batchScissor &&
                               (!scissored || std::equal(scissor, scissor + 4, m_scissor)) &&
                               m_vertices.size() / 4 < kQuadsPerDraw;
        if (!sameBatch) {
            flush();
            m_batchTexture = texture;
            m_batchSrc = src;
            m_batchDst = dst;
            m_batchScissor = scissored;
            std::copy(scissor, scissor + 4, m_scissor);
        }
        m_vertices.insert(m_vertices.end(), v, v + 4);
    }
    flush();
}

// --- the device renderer --------------------------------------------------------------------------------------

struct DeviceRenderer::State {
    std::shared_ptr<Gles2Backend> gpu;
    std::unique_ptr<Renderer> renderer;
    std::shared_ptr<Gles2Backend> presenter;  // shows frames drawn in software after the GPU failed
};

std::unique_ptr<DeviceRenderer> DeviceRenderer::createForCurrentContext(std::string& error) {
    std::shared_ptr<Gles2Backend> gpu = Gles2Backend::create(error);
    if (!gpu) {
        trace("renderer", "software (gles2: " + error + ")");
        return nullptr;
    }
    std::unique_ptr<DeviceRenderer> device(new DeviceRenderer());
    device->m_state = std::make_unique<State>();
    device->m_state->gpu = gpu;
    device->m_state->renderer = std::make_unique<Renderer>(gpu);
    Renderer::setCanvasBackend(gpu);
    return device;
}

DeviceRenderer::~DeviceRenderer() {
    if (m_state && Renderer::canvasBackend() == m_state->gpu) {
        m_state->gpu->releaseCanvases();
        Renderer::setCanvasBackend(nullptr);
    }
}

void DeviceRenderer::drawRunningScene() {
    Director* director = Director::getInstance();
    const View* view = director->getView();
    if (view == nullptr) return;
    drawScene(director->getRunningScene(), *view, static_cast<int>(std::lround(view->getFrameSize().width)),
              static_cast<int>(std::lround(view->getFrameSize().height)));
}

void DeviceRenderer::drawScene(const Scene* scene, const View& view, int width, int height) {
    Renderer& renderer = *m_state->renderer;
    renderer.drawScene(scene, view, width, height);
    if (&renderer.backend() == m_state->gpu.get()) return;
    // The GPU gave up: the frame was drawn in software; show it through GL as one quad.
    const Image& frame = renderer.backend().readFrame();
    auto shown = std::make_shared<Image>(frame);
    std::string error;
    if (!m_state->presenter) m_state->presenter = Gles2Backend::create(error);
    Gles2Backend* presenter = m_state->presenter.get();
    if (presenter == nullptr || !presenter->failure().empty()) return;
    DrawList list;
    Quad q;
    q.image = shown;
    q.source = Rect(0.f, 0.f, static_cast<float>(shown->width()), static_cast<float>(shown->height()));
    q.size = Size(q.source.size.width, q.source.size.height);
    q.blend = BlendFunc{BlendFactor::One, BlendFactor::Zero};
    list.add(q);
    presenter->beginFrame(shown->width(), shown->height(), Renderer::kClearColor);
    presenter->drawFrame(list, Affine{1.f, 0.f, 0.f, -1.f, 0.f, static_cast<float>(shown->height())});
}

void DeviceRenderer::contextLost() {
    m_state->gpu->contextLost();
    if (m_state->presenter) m_state->presenter->contextLost();
}

Image DeviceRenderer::readFramebuffer() {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const View* view = Director::getInstance()->getView();
    const int w = view != nullptr ? static_cast<int>(std::lround(view->getFrameSize().width)) : viewport[2];
    const int h = view != nullptr ? static_cast<int>(std::lround(view->getFrameSize().height)) : viewport[3];
    Image out(w, h);
    if (out.empty()) return out;
    readFramebufferInto(out);
    return out;
}

const char* DeviceRenderer::backendName() const {
    return m_state->renderer->backend().name();
}

RenderBackend::Stats DeviceRenderer::stats() const {
    return m_state->renderer->backend().stats();
}

}  // namespace engine
