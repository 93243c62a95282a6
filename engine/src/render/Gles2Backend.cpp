#include "engine/render/Gles2Backend.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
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
#include "render/Extensions.h"
#include "render/PixelMap.h"
#include "render/ShelfPacker.h"

namespace engine {

namespace {

bool s_brokenShaders = false;
int s_textureLimit = 0;

// Positions arrive in target pixels (y down); u_ndc turns them into clip space. Colour factors multiply the
// premultiplied sample; the programs with soft edges give those of a bilinear sampler whose texels outside the
// image (a_edge.zw texels) are transparent, measured at the fragment's place in the image's texels (a_edge.xy);
// the others skip that work. The frame's programs turn the images' byte order (b, g, r, a) into the
// framebuffer's; a canvas's keep it.
const char* const kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_mul;
attribute vec4 a_edge;
uniform vec4 u_ndc;
varying vec2 v_uv;
varying vec4 v_mul;
varying vec4 v_edge;
void main() {
    gl_Position = vec4(a_pos * u_ndc.xy + u_ndc.zw, 0.0, 1.0);
    v_uv = a_uv;
    v_mul = a_mul;
    v_edge = a_edge;
}
)";

const char* const kFragmentShader = R"(
precision highp float;
uniform sampler2D u_texture;
varying vec2 v_uv;
varying vec4 v_mul;
varying vec4 v_edge;
void main() {
    vec4 c = texture2D(u_texture, v_uv) * v_mul;
#if SOFT_EDGES
    vec2 t = v_edge.xy;
    vec2 k = clamp(t + 0.5, 0.0, 1.0) * clamp(v_edge.zw - t + 0.5, 0.0, 1.0);
    c *= k.x * k.y;
#endif
    gl_FragColor = c.ORDER;
}
)";

constexpr std::size_t kQuadsPerDraw = 16384;  // 4 vertices each, indexed by 16-bit numbers
constexpr int kWhiteSpot = 4;                 // a square of white texels in every atlas page, whose middle reads white

GLuint compile(GLenum type, const char* source, const char* order, bool softEdges, std::string& error) {
    const GLuint shader = glCreateShader(type);
    const std::string define =
        std::string("#define ORDER ") + order + "\n#define SOFT_EDGES " + (softEdges ? "1" : "0") + "\n";
    const char* text[2] = {define.c_str(), s_brokenShaders ? "this is not GLSL" : source};
    glShaderSource(shader, 2, text, nullptr);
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

// The drawing program with the fragment's channels in `order` (rgba or bgra), with soft edges or not; 0, with
// the reason, on failure.
GLuint buildProgram(const char* order, bool softEdges, std::string& error) {
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, order, softEdges, error);
    if (vs == 0) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, order, softEdges, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_pos");
    glBindAttribLocation(program, 1, "a_uv");
    glBindAttribLocation(program, 2, "a_mul");
    glBindAttribLocation(program, 3, "a_edge");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        error = "shader program does not link";
        glDeleteProgram(program);
        return 0;
    }
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    return program;
}

// A texture for images, sampled bilinearly and clamped at its edges, with room for w x h texels (`pixels`, in
// the images' byte order, or nothing yet).
GLuint makeTexture(int w, int h, const void* pixels) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return id;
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

// Reads the bound framebuffer's lower-left width x height pixels (bottom row first) into an image of that size
// (a8r8g8b8, top row first): in the images' own byte order where the context reads that, else as RGBA turned
// into it.
void readFramebufferInto(Image& out) {
    const int w = out.width();
    const int h = out.height();
    std::uint32_t* pixels = out.data();
    const auto row = [&](int y) { return pixels + static_cast<std::size_t>(y) * w; };
    if (hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_EXT_read_format_bgra")) {
        glReadPixels(0, 0, w, h, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
        if (glGetError() == GL_NO_ERROR) {
            for (int y = 0; y < h / 2; ++y) std::swap_ranges(row(y), row(y) + w, row(h - 1 - y));
            return;
        }
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(h - 1 - y) * w * 4;
        std::uint32_t* dst = row(y);
        for (int x = 0; x < w; ++x, p += 4) dst[x] = packArgb(p[3], p[0], p[1], p[2]);
    }
}

}  // namespace

struct Gles2Backend::AtlasPage {
    unsigned id = 0;
    ShelfPacker packer;
    int images = 0;
    int whiteX = 0;  // the white spot's top-left texel
    int whiteY = 0;
};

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
    for (int i = 0; i < kPrograms; ++i) {
        m_programs[i] = buildProgram(i / 2 == 0 ? "bgra" : "rgba", i % 2 == 1, error);
        if (m_programs[i] == 0) {
            for (int j = 0; j < i; ++j) glDeleteProgram(m_programs[j]);
            std::fill(m_programs, m_programs + kPrograms, 0u);
            return false;
        }
        m_ndc[i] = glGetUniformLocation(m_programs[i], "u_ndc");
    }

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
    m_white = makeTexture(1, 1, &white);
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
    m_pages.clear();
    m_batchPage = nullptr;
    m_nearest.clear();
    std::fill(m_programs, m_programs + kPrograms, 0u);
    m_indexBuffer = 0;
    m_white = 0;
    m_vertices.clear();
    m_ready = false;
}

void Gles2Backend::deleteTexture(unsigned id) {
    if (m_ready && id != 0) glDeleteTextures(1, &id);
    m_nearest.erase(id);
}

void Gles2Backend::release(Texture& t) {
    if (t.page != nullptr) {
        --t.page->images;
        t.page->packer.release(t.w, t.h);
        t.page = nullptr;
    } else {
        deleteTexture(t.id);
    }
    t.id = 0;
}

void Gles2Backend::sweep() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.image.expired()) {
            release(it->second);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if ((*it)->images == 0) {
            if (m_batchPage == it->get()) m_batchPage = nullptr;
            deleteTexture((*it)->id);
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_canvases.begin(); it != m_canvases.end();) {
        if (it->second.image.expired()) {
            if (m_ready && it->second.framebuffer != 0) glDeleteFramebuffers(1, &it->second.framebuffer);
            deleteTexture(it->second.texture);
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
    for (const auto& page : m_pages)
        s.textureBytes += static_cast<std::size_t>(page->packer.width()) * page->packer.height() * 4;
    for (const auto& [image, c] : m_canvases)
        if (c.texture != 0) s.textureBytes += static_cast<std::size_t>(c.width) * c.height * 4;
    return s;
}

// Forgets every image of the page (they upload again when next drawn) and keeps only its white spot.
void Gles2Backend::emptyPage(AtlasPage& page) {
    for (auto it = m_textures.begin(); it != m_textures.end();)
        it = it->second.page == &page ? m_textures.erase(it) : std::next(it);
    page.images = 0;
    page.packer.reset();
    page.packer.place(kWhiteSpot, kWhiteSpot, page.whiteX, page.whiteY);
}

bool Gles2Backend::placeInAtlas(const Image& image, Texture& t) {
    const int side = std::min(kAtlasPage, m_maxTexture);
    const int w = image.width() + 2;
    const int h = image.height() + 2;
    if (w * 2 > side || h * 2 > side) return false;
    AtlasPage* page = nullptr;
    const auto findSpot = [&] {
        for (const auto& p : m_pages)
            if (p->packer.place(w, h, t.x, t.y)) return p.get();
        return static_cast<AtlasPage*>(nullptr);
    };
    page = findSpot();
    if (page == nullptr) {
        // Pages mostly given back are emptied before a new one is made; what the batch holds is drawn first,
        // as it may read them.
        bool emptied = false;
        for (const auto& p : m_pages)
            if (p->packer.freed() * 2 > p->packer.placed()) {
                if (!emptied) flush();
                emptyPage(*p);
                emptied = true;
            }
        if (emptied) page = findSpot();
    }
    if (page == nullptr) {
        auto fresh = std::make_unique<AtlasPage>(AtlasPage{0, ShelfPacker(side, side), 0, 0, 0});
        fresh->id = makeTexture(side, side, nullptr);
        if (glGetError() == GL_OUT_OF_MEMORY) {
            deleteTexture(fresh->id);
            fail("out of texture memory");
            return false;
        }
        fresh->packer.place(kWhiteSpot, kWhiteSpot, fresh->whiteX, fresh->whiteY);
        const std::vector<std::uint32_t> white(std::size_t{kWhiteSpot} * kWhiteSpot, 0xffffffffu);
        glTexSubImage2D(GL_TEXTURE_2D, 0, fresh->whiteX, fresh->whiteY, kWhiteSpot, kWhiteSpot, GL_RGBA,
                        GL_UNSIGNED_BYTE, white.data());
        m_pages.push_back(std::move(fresh));
        page = m_pages.back().get();
        if (!page->packer.place(w, h, t.x, t.y)) return false;
    }
    // The image with a border of its own edge texels: bilinear reads at its edges see what clamping to the
    // edge of a texture of its own would give.
    std::vector<std::uint32_t> padded(static_cast<std::size_t>(w) * h);
    const std::uint32_t* pixels = image.data();
    for (int y = 0; y < h; ++y) {
        const int sy = std::clamp(y - 1, 0, image.height() - 1);
        const std::uint32_t* row = pixels + static_cast<std::size_t>(sy) * image.width();
        std::uint32_t* out = padded.data() + static_cast<std::size_t>(y) * w;
        out[0] = row[0];
        std::copy(row, row + image.width(), out + 1);
        out[w - 1] = row[image.width() - 1];
    }
    glBindTexture(GL_TEXTURE_2D, page->id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, t.x, t.y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, padded.data());
    t.page = page;
    t.id = page->id;
    t.x += 1;
    t.y += 1;
    t.w = w;
    t.h = h;
    ++page->images;
    return true;
}

void Gles2Backend::whiteSpot(Texels& out) {
    AtlasPage* page = m_batchPage != nullptr && !m_vertices.empty() ? m_batchPage
                      : m_pages.empty()                             ? nullptr
                                                                    : m_pages.back().get();
    if (page == nullptr) {
        out = Texels{m_white, 0, 0, 1, 1, true, nullptr};
        return;
    }
    out = Texels{page->id,
                 static_cast<double>(page->whiteX) + kWhiteSpot / 2.0 - 0.5,
                 static_cast<double>(page->whiteY) + kWhiteSpot / 2.0 - 0.5,
                 static_cast<double>(page->packer.width()),
                 static_cast<double>(page->packer.height()),
                 true,
                 page};
}

Gles2Backend::Texels Gles2Backend::texelsFor(const std::shared_ptr<const Image>& image, bool ownTexture) {
    if (Canvas* canvas = canvasFor(image.get())) {
        restoreCanvas(*canvas);
        return Texels{
            canvas->texture, 0,      0, static_cast<double>(canvas->width), static_cast<double>(canvas->height),
            false,           nullptr};
    }
    const auto found = [](const Texture& t, const Image& i) {
        if (t.page == nullptr)
            return Texels{t.id,     0,      0, static_cast<double>(i.width()), static_cast<double>(i.height()),
                          t.opaque, nullptr};
        return Texels{t.id,
                      static_cast<double>(t.x),
                      static_cast<double>(t.y),
                      static_cast<double>(t.page->packer.width()),
                      static_cast<double>(t.page->packer.height()),
                      t.opaque,
                      t.page};
    };
    auto it = m_textures.find(image.get());
    if (it != m_textures.end()) {
        // An image drawn from past its edges leaves its page for a texture of its own (that clamps there).
        if (!it->second.image.expired() && (!ownTexture || it->second.page == nullptr))
            return found(it->second, *image);
        release(it->second);
        m_textures.erase(it);
    }
    if (image->width() > m_maxTexture || image->height() > m_maxTexture) {
        fail("an image of " + std::to_string(image->width()) + "x" + std::to_string(image->height()) +
             " is past GL_MAX_TEXTURE_SIZE " + std::to_string(m_maxTexture));
        return Texels{};
    }
    Texture t;
    t.image = image;
    t.opaque = image->isOpaque();
    if (ownTexture || !placeInAtlas(*image, t)) {
        if (!m_failure.empty()) return Texels{};
        t.bytes = image->bytes();
        t.id = makeTexture(image->width(), image->height(), image->data());
        if (glGetError() == GL_OUT_OF_MEMORY) {
            deleteTexture(t.id);
            fail("out of texture memory");
            return Texels{};
        }
    }
    return found(m_textures.emplace(image.get(), t).first->second, *image);
}

Gles2Backend::Canvas* Gles2Backend::canvasFor(const Image* image) {
    auto it = m_canvases.find(image);
    if (it == m_canvases.end()) return nullptr;
    const std::shared_ptr<Image> live = it->second.image.lock();
    if (live.get() == image) return &it->second;
    // An old canvas whose address a new image now has.
    if (m_ready && it->second.framebuffer != 0) glDeleteFramebuffers(1, &it->second.framebuffer);
    deleteTexture(it->second.texture);
    m_canvases.erase(it);
    return nullptr;
}

Gles2Backend::Canvas& Gles2Backend::makeCanvas(const std::shared_ptr<Image>& image) {
    if (Canvas* existing = canvasFor(image.get())) return *existing;
    // A texture of this image uploaded before it became a canvas is replaced by the canvas.
    auto t = m_textures.find(image.get());
    if (t != m_textures.end()) {
        release(t->second);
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
        c.texture = makeTexture(c.width, c.height, image->data());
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
    // Pixels (y down) to clip space; the frame's top row is the framebuffer's last, a canvas's its first.
    const float sx = 2.f / static_cast<float>(width);
    const float sy = 2.f / static_cast<float>(height);
    m_targetPrograms = target == Target::Frame ? 0 : 2;
    for (int i = m_targetPrograms; i < m_targetPrograms + 2; ++i) {
        glUseProgram(m_programs[i]);
        if (target == Target::Frame)
            glUniform4f(m_ndc[i], sx, -sy, -1.f, 1.f);
        else
            glUniform4f(m_ndc[i], sx, sy, -1.f, -1.f);
    }
    m_usedProgram = m_programs[m_targetPrograms + 1];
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
    const unsigned program = m_programs[m_targetPrograms + (m_batchSoftEdges ? 1 : 0)];
    if (program != m_usedProgram) {
        glUseProgram(program);
        m_usedProgram = program;
    }
    glBindTexture(GL_TEXTURE_2D, m_batchTexture);
    // Whole-pixel copies read texel centres, where nearest and bilinear sampling agree.
    bool& nearest = m_nearest[m_batchTexture];
    if (nearest != m_batchExact) {
        const GLint filter = m_batchExact ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        nearest = m_batchExact;
    }
    if (m_batchSrc == GL_ONE && m_batchDst == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(m_batchSrc, m_batchDst);
    }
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
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, &first->tx);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_vertices.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
    ++m_stats.drawCalls;
    ++m_stats.batches;
    m_vertices.clear();
    m_batchPage = nullptr;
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

        // Four corners (pixel position and place in the image's texels), in the order the index buffer expects:
        // (x0, y0), (x1, y0), (x0, y1), (x1, y1).
        Vertex v[4] = {};
        float edgeW = 0.f;
        float edgeH = 0.f;
        bool exact = true;       // samples fall on texel centres
        bool pastEdges = false;  // samples clamp at the image's edges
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
                    v[i].tx = static_cast<float>(u);
                    v[i].ty = static_cast<float>(w);
                }
                exact = moveOnly;
                if (!moveOnly) {
                    // Where the outermost pixels sample: up to half a texel past the image, the border of
                    // edge texels of an atlas page reads as clamping does.
                    const double us[2] = {s.x(xs[0] + 0.5, ys[0] + 0.5), s.x(xs[1] - 0.5, ys[1] - 0.5)};
                    const double ws[2] = {s.y(xs[0] + 0.5, ys[0] + 0.5), s.y(xs[1] - 0.5, ys[1] - 0.5)};
                    for (int i = 0; i < 2; ++i)
                        pastEdges = pastEdges || us[i] < -0.5 || ws[i] < -0.5 || us[i] > iw + 0.5 || ws[i] > ih + 0.5;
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
                    v[i].tx = static_cast<float>(quadToSource.x(x, y));
                    v[i].ty = static_cast<float>(quadToSource.y(x, y));
                }
                edgeW = static_cast<float>(iw);
                edgeH = static_cast<float>(ih);
                exact = false;
            }
        } else if (upright) {
            const float xs[2] = {static_cast<float>(box.x0), static_cast<float>(box.x1)};
            const float ys[2] = {static_cast<float>(box.y0), static_cast<float>(box.y1)};
            for (int i = 0; i < 4; ++i) {
                v[i].x = xs[i & 1];
                v[i].y = ys[i >> 1];
            }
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
                v[i].tx = static_cast<float>(qx[i & 1] * sx);
                v[i].ty = static_cast<float>(qy[i >> 1] * sy);
            }
            edgeW = static_cast<float>(q.size.width * sx);
            edgeH = static_cast<float>(q.size.height * sy);
        }

        Texels texels;
        if (q.image) {
            texels = texelsFor(q.image, pastEdges);
            if (!m_failure.empty()) return;
            if (texels.id == 0) continue;
        } else {
            whiteSpot(texels);
        }
        for (Vertex& vertex : v) {
            if (q.image) {
                vertex.u = static_cast<float>((texels.x + vertex.tx) / texels.width);
                vertex.v = static_cast<float>((texels.y + vertex.ty) / texels.height);
            } else {
                // A solid reads the middle of a white spot.
                vertex.u = static_cast<float>((texels.x + 0.5) / texels.width);
                vertex.v = static_cast<float>((texels.y + 0.5) / texels.height);
            }
            vertex.r = mul[0];
            vertex.g = mul[1];
            vertex.b = mul[2];
            vertex.a = mul[3];
            vertex.w = edgeW;
            vertex.h = edgeH;
        }
        // An opaque image with its own texture, drawn over at full opacity and without soft edges, replaces
        // what lies below: the same pixels without reading them.
        if (texels.opaque && q.image && texels.page == nullptr && src == GL_ONE && dst == GL_ONE_MINUS_SRC_ALPHA &&
            q.opacity == 255 && edgeW == 0.f)
            dst = GL_ZERO;

        int scissor[4] = {0, 0, 0, 0};
        if (scissored) {
            scissor[0] = clip.x0;
            scissor[1] = target == Target::Frame ? height - clip.y1 : clip.y0;
            scissor[2] = std::max(0, clip.x1 - clip.x0);
            scissor[3] = std::max(0, clip.y1 - clip.y0);
        }
        const bool softEdges = edgeW != 0.f;
        const bool sameBatch = !m_vertices.empty() && texels.id == m_batchTexture && src == m_batchSrc &&
                               dst == m_batchDst && softEdges == m_batchSoftEdges && scissored == m_batchScissor &&
                               (!scissored || std::equal(scissor, scissor + 4, m_scissor)) &&
                               m_vertices.size() / 4 < kQuadsPerDraw;
        if (!sameBatch) {
            flush();
            m_batchTexture = texels.id;
            m_batchPage = texels.page;
            m_batchSrc = src;
            m_batchDst = dst;
            m_batchScissor = scissored;
            m_batchSoftEdges = softEdges;
            m_batchExact = true;
            std::copy(scissor, scissor + 4, m_scissor);
        }
        m_batchExact = m_batchExact && exact;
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
    // The GPU gave up: the frame was drawn in software; show it through GL, in tiles the context's texture
    // size takes (a frame may itself be past it).
    const Image& frame = renderer.backend().readFrame();
    std::string error;
    if (!m_state->presenter) m_state->presenter = Gles2Backend::create(error);
    Gles2Backend* presenter = m_state->presenter.get();
    if (presenter == nullptr || !presenter->failure().empty() || frame.empty()) return;
    const int tile = std::max(1, presenter->maxTextureSize());
    DrawList list;
    for (int y = 0; y < frame.height(); y += tile)
        for (int x = 0; x < frame.width(); x += tile) {
            const int w = std::min(tile, frame.width() - x);
            const int h = std::min(tile, frame.height() - y);
            auto shown = std::make_shared<Image>(w, h);
            for (int row = 0; row < h; ++row)
                std::copy_n(frame.data() + static_cast<std::size_t>(y + row) * (frame.stride() / 4) + x, w,
                            shown->data() + static_cast<std::size_t>(row) * (shown->stride() / 4));
            Quad q;
            q.image = shown;
            q.source = Rect(0.f, 0.f, static_cast<float>(w), static_cast<float>(h));
            q.size = Size(q.source.size.width, q.source.size.height);
            q.blend = BlendFunc{BlendFactor::One, BlendFactor::Zero};
            q.transform = Affine{1.f, 0.f, 0.f, 1.f, static_cast<float>(x), static_cast<float>(frame.height() - y - h)};
            list.add(q);
        }
    presenter->beginFrame(frame.width(), frame.height(), Renderer::kClearColor);
    presenter->drawFrame(list, Affine{1.f, 0.f, 0.f, -1.f, 0.f, static_cast<float>(frame.height())});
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
