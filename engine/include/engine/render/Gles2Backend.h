#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

class Scene;
class View;

/// The OpenGL ES 2 backend: draws the draw list with the GL context current on the calling thread, with the
/// same results as the software backend (within edge rasterisation).
///
/// - Images upload once (in their own byte order: the frame's program swaps red and blue) and their texels go
///   when the image does. Small images share atlas pages (kAtlasPage square, each image with a border of its
///   own edge texels, so that sampling reads what a texture of its own would clamp to; every page also holds a
///   white spot for solid quads); larger ones, and any drawn from past its own edges, get a texture each. A
///   page whose images are gone is deleted; one mostly given back is emptied when space runs out, and its
///   live images upload again where they are next drawn. An image past GL_MAX_TEXTURE_SIZE makes the backend
///   fail (failure()), and the renderer carries on in software.
/// - Quads are batched: consecutive quads with the same texture, blend and scissor go in one draw call. The
///   geometry of upright quads is snapped and clipped on the CPU exactly as the software backend does, so
///   clips only cost a scissor for rotated quads; rotated quads get the software backend's soft edges from
///   the shader (texels outside the image count as transparent).
/// - Blend functions map to the GL factors of the software backend's operators on premultiplied colour; an
///   opaque image drawn over at full opacity is copied with blending off. A batch of whole-pixel copies and
///   solids samples its texture nearest (the same texels, fewer reads).
/// - Canvases are framebuffer textures drawn into on the GPU; their CPU image is brought up to date only by
///   readCanvas. The lists drawn into a canvas since it was last read are kept, so a lost context rebuilds
///   the canvas (its CPU image, then the lists again); after kMaxJournal lists it is read back to bound them.
/// - The frame is the framebuffer bound when beginFrame is called (a window's, or an off-screen one).
class Gles2Backend : public RenderBackend {
public:
    /// A backend for the GL context current on this thread; null, with the reason in `error`, when there is
    /// no current context or its shaders do not build.
    static std::shared_ptr<Gles2Backend> create(std::string& error);
    ~Gles2Backend() override;
    Gles2Backend(const Gles2Backend&) = delete;
    Gles2Backend& operator=(const Gles2Backend&) = delete;

    [[nodiscard]] const char* name() const override { return "gles2"; }
    /// Draws into a CPU image: through a scratch canvas, read back at once (shots of sub-trees; slow).
    void execute(const DrawList& list, const Affine& worldToPixels, Image& target) override;
    void beginFrame(int width, int height, std::uint32_t clearArgb) override;
    void drawFrame(const DrawList& list, const Affine& worldToPixels) override;
    const Image& readFrame() override;
    void drawCanvas(const DrawList& list, const Affine& worldToPixels, const std::shared_ptr<Image>& canvas) override;
    void readCanvas(Image& canvas) override;
    void canvasWritten(const Image& canvas) override;
    void releaseCanvases() override;
    void contextLost() override;
    [[nodiscard]] std::string failure() const override { return m_failure; }
    [[nodiscard]] Stats stats() const override;
    /// The largest texture side the context takes (or the test limit).
    [[nodiscard]] int maxTextureSize() const { return m_maxTexture; }

    /// Lists kept per canvas before it is read back.
    static constexpr std::size_t kMaxJournal = 64;
    /// Side of an atlas page (or the texture size limit, if smaller); images up to half of it on each side
    /// (border included) go in pages.
    static constexpr int kAtlasPage = 1024;
    /// A vertex: pixel position, texture coordinate, colour factors, position in the image's texels and the
    /// image's size for soft edges (size 0: none).
    struct Vertex {
        float x, y, u, v, r, g, b, a, tx, ty, w, h;
    };

    /// For tests: a shader source that does not compile makes create() fail.
    static void breakShadersForTest(bool broken);
    /// For tests: a smaller texture size limit than the device's (0: the device's).
    static void limitTextureSizeForTest(int side);

private:
    Gles2Backend() = default;
    struct AtlasPage;
    struct Texture {
        std::weak_ptr<const Image> image;
        unsigned id = 0;
        std::size_t bytes = 0;      // of a texture of its own (0 in a page)
        AtlasPage* page = nullptr;  // the page holding it, or null
        int x = 0, y = 0;           // its first texel in the page (inside the border)
        int w = 0, h = 0;           // the area it takes in the page, border included
        bool opaque = false;
    };
    /// Where a quad's texels are: a texture, the image's first texel in it and the texture's size.
    struct Texels {
        unsigned id = 0;
        double x = 0, y = 0, width = 1, height = 1;
        bool opaque = false;
        AtlasPage* page = nullptr;
    };
    struct Canvas {
        std::weak_ptr<Image> image;
        unsigned texture = 0;
        unsigned framebuffer = 0;
        int width = 0;
        int height = 0;
        bool cpuAhead = true;  // the CPU image holds the content: upload before drawing or showing
        struct Entry {
            DrawList list;
            Affine toPixels;
        };
        std::vector<Entry> journal;  // drawn on the GPU since the CPU image was current
    };
    enum class Target { Frame, Canvas };

    bool setUp(std::string& error);
    void fail(const std::string& reason);
    void draw(const DrawList& list, const Affine& worldToPixels, Target target, int width, int height);
    void flush();
    Texels texelsFor(const std::shared_ptr<const Image>& image, bool ownTexture);
    bool placeInAtlas(const Image& image, Texture& t);
    void release(Texture& t);
    void whiteSpot(Texels& out);
    void emptyPage(AtlasPage& page);
    void deleteTexture(unsigned id);
    Canvas* canvasFor(const Image* image);
    Canvas& makeCanvas(const std::shared_ptr<Image>& image);
    void restoreCanvas(Canvas& canvas);
    void readBack(Canvas& canvas, Image& image);
    void bindTarget(Target target, unsigned framebuffer, int width, int height);
    void sweep();

    // Programs per target (the frame swaps red and blue, a canvas keeps the images' byte order), each without
    // and with soft edges: frame, frame with edges, canvas, canvas with edges.
    static constexpr int kPrograms = 4;
    unsigned m_programs[kPrograms] = {0, 0, 0, 0};
    int m_ndc[kPrograms] = {-1, -1, -1, -1};
    int m_targetPrograms = 0;  // the first of the bound target's two
    unsigned m_usedProgram = 0;
    unsigned m_indexBuffer = 0;
    unsigned m_white = 0;
    int m_maxTexture = 0;
    bool m_ready = false;
    std::string m_failure;

    std::unordered_map<const Image*, Texture> m_textures;
    std::unordered_map<const Image*, Canvas> m_canvases;
    std::vector<std::unique_ptr<AtlasPage>> m_pages;
    std::unordered_map<unsigned, bool> m_nearest;  // textures whose filter is nearest now

    // The batch being gathered.
    std::vector<Vertex> m_vertices;
    unsigned m_batchTexture = 0;
    AtlasPage* m_batchPage = nullptr;
    bool m_batchExact = true;  // every quad samples texel centres (or a single colour)
    unsigned m_batchSrc = 0;
    unsigned m_batchDst = 0;
    bool m_batchScissor = false;
    bool m_batchSoftEdges = false;
    int m_scissor[4] = {0, 0, 0, 0};

    int m_frameFramebuffer = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    Image m_readback;
};

/// The renderer API for a host that owns a GL context (the Android glue, on the app's GL thread; the tests).
/// Every call is made on the thread where that context is current.
class DeviceRenderer {
public:
    /// A GLES2 renderer for the context current on the calling thread; null, with one `renderer` trace line
    /// and the reason in `error`, when it cannot be made (the host then draws in software).
    /// It also becomes the canvas backend, so off-screen canvases draw on the GPU.
    static std::unique_ptr<DeviceRenderer> createForCurrentContext(std::string& error);
    ~DeviceRenderer();
    DeviceRenderer(const DeviceRenderer&) = delete;
    DeviceRenderer& operator=(const DeviceRenderer&) = delete;

    /// Draws the director's running scene into the currently bound framebuffer at the view's window size.
    /// If the GPU backend fails, this frame and the next ones are drawn in software and, where a frame
    /// has to reach the framebuffer, uploaded into it.
    void drawRunningScene();
    /// Like drawRunningScene for any scene and view, with the view's window scaled to width x height pixels
    /// (a desktop window shrunk to fit its display; a shot at the view's own size).
    void drawScene(const Scene* scene, const View& view, int width, int height);
    /// The context is gone (the app paused, the surface was destroyed): forget every GL object without GL
    /// calls. The next drawRunningScene, with a new context current, makes them again (canvases included).
    void contextLost();
    /// The current framebuffer's pixels, rows from the top (premultiplied a8r8g8b8), for tests.
    [[nodiscard]] Image readFramebuffer();
    /// The backend drawing now ("gles2", or "software" after a failure).
    [[nodiscard]] const char* backendName() const;
    [[nodiscard]] RenderBackend::Stats stats() const;

private:
    DeviceRenderer() = default;
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace engine
