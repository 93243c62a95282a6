// Particle plists come from designers' tools: whatever bytes a file holds, the emitter loads or emits nothing,
// and one that loads runs and draws without a fault, however extreme its numbers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Node.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ws-fuzz-plist-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    g_folder = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
    });
    engine::setTraceSink(nullptr);
    // Files the plist names by textureFileName come from the placeholder art.
    engine::FileUtils::getInstance()->setSearchPaths({g_folder, WS_ASSET_BUILD_DIR});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(g_folder + "/fuzz.plist", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // An embedded image is cached under its plist's path: each input decodes its own.
    engine::TextureCache::getInstance()->removeAll();

    engine::Node root;
    engine::ParticleSystem* system = root.addChild(engine::ParticleSystem::create("fuzz.plist"));
    if (!system->isLoaded()) return 0;
    system->setPosition(16.f, 16.f);
    engine::Image target(32, 32);
    engine::Renderer renderer;
    const engine::Affine toPixels{1.f, 0.f, 0.f, -1.f, 0.f, 32.f};
    for (int frame = 0; frame < 12; ++frame) {
        system->update(frame < 10 ? 1.f / 60.f : 0.75f);
        if (frame % 4 == 3) renderer.draw(root, engine::Affine::identity(), toPixels, target);
    }
    system->stopSystem();
    system->update(1.f / 60.f);
    system->resetSystem();
    return 0;
}
