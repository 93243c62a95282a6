/*
 * Saves the running scene as a PNG when a script asks for it, and adds texture cache totals to the
 * session's dump. Both jobs are lambdas handed over at registration; they capture nothing and look
 * up the director or the cache each time they run.
 */
#include <limits>

#include "ScriptRunner.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace desktop {

namespace {
// Built at the first shot, then shared by later ones.
engine::Renderer& shotRenderer() {
    static engine::Renderer renderer;
    return renderer;
}

// Caps instead of wrapping: with a 32-bit unsigned, 4294967296 becomes 4294967295, not 0.
unsigned clampToUnsigned(std::size_t v) {
    return v > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max() : static_cast<unsigned>(v);
}
}  // namespace

void registerShotCommands(ScriptRunner& runner, Session& session) {
    runner.define("shot", [](Session&, const std::vector<std::string>& args, std::string& error) {
        if (args.size() != 1 || args[0].empty()) {
            error = "shot needs one file name";
            return false;
        }
        engine::Director* director = engine::Director::getInstance();
        // Stands in when the director has no view; it must outlive `view`, which may refer to it.
        const engine::View fallback(engine::View::hostFrameSize(), "shot");
        const engine::View& view = director->getView() != nullptr ? *director->getView() : fallback;
        const engine::Image& frame = shotRenderer().drawFrame(director->getRunningScene(), view);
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
