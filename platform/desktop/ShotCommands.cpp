#include <cmath>
#include <limits>
#include <memory>

#include "ScriptRunner.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/host/Log.h"
#include "engine/render/Gles2Backend.h"
#include "engine/render/HeadlessGl.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace desktop {

namespace {
// The renderer of headless shots (a window draws its own: Session::drawShot): the software one, or GLES2 on a
// headless EGL context when the session asks for it (and one can be made; otherwise a trace line says why and
// software draws).
struct ShotFrames {
    RendererKind kind = RendererKind::Auto;
    std::unique_ptr<engine::HeadlessGl> gl;
    std::unique_ptr<engine::Renderer> renderer;

    const engine::Image& draw(const engine::Scene* scene, const engine::View& view) {
        if (gl) {
            gl->makeCurrent();
            gl->bindFramebuffer(static_cast<int>(std::lround(view.getFrameSize().width)),
                                static_cast<int>(std::lround(view.getFrameSize().height)));
        }
        return renderer->drawFrame(scene, view);
    }
};

ShotFrames& shotFrames(const Session& session) {
    static ShotFrames frames;
    const RendererKind kind = session.options().renderer;
    if (frames.renderer && frames.kind == kind) return frames;
    if (frames.gl) engine::Renderer::setCanvasBackend(nullptr);
    frames = ShotFrames{};
    frames.kind = kind;
    if (kind == RendererKind::Gles2) {
        std::string error;
        frames.gl = engine::HeadlessGl::create(error);
        std::shared_ptr<engine::Gles2Backend> gpu = frames.gl ? engine::Gles2Backend::create(error) : nullptr;
        if (gpu) {
            frames.renderer = std::make_unique<engine::Renderer>(gpu);
            engine::Renderer::setCanvasBackend(gpu);
            return frames;
        }
        frames.gl.reset();
        engine::trace("renderer", "software (gles2: " + error + ")");
    }
    frames.renderer = std::make_unique<engine::Renderer>();
    return frames;
}

// Caps instead of wrapping: with a 32-bit unsigned, 4294967296 becomes 4294967295, not 0.
unsigned clampToUnsigned(std::size_t v) {
    return v > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max() : static_cast<unsigned>(v);
}
}  // namespace

void registerShotCommands(ScriptRunner& runner, Session& session) {
    runner.define("shot", [](Session& s, const std::vector<std::string>& args, std::string& error) {
        if (args.size() != 1 || args[0].empty()) {
            error = "shot needs one file name";
            return false;
        }
        engine::Director* director = engine::Director::getInstance();
        const engine::View fallback(engine::View::hostFrameSize(), "shot");
        const engine::View& view = director->getView() != nullptr ? *director->getView() : fallback;
        // Written from the frame where it was drawn (the window's, or the headless renderer's), not a copy of it.
        const engine::Image* shot = nullptr;
        if (s.drawShot) {
            shot = &s.drawShot(director->getRunningScene(), view);
        } else {
            shot = &shotFrames(s).draw(director->getRunningScene(), view);
        }
        const engine::Image& frame = *shot;
        if (frame.empty()) {
            error = "shot: the window has no pixels";
            return false;
        }
        if (!frame.savePng(args[0])) {
            error = "shot: cannot write " + args[0];
            return false;
        }
        return true;
    });
    session.addDumpSection("textures", [](Json& j) {
        const engine::TextureCache* cache = engine::TextureCache::getInstance();
        j.beginObject()
            .key("bytes")
            .value(clampToUnsigned(cache->bytesHeld()))
            .key("count")
            .value(clampToUnsigned(cache->textureCount()))
            .endObject();
    });
}

}  // namespace desktop
