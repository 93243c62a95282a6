#include "engine/core/ImageLoader.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"
#include "engine/host/FileUtils.h"

namespace engine {

namespace {
ImageLoader* g_loader = nullptr;

// The files each scene's sprites showed when it last began to show, by scene name.
std::unordered_map<std::string, std::vector<std::string>>& shownImages() {
    static std::unordered_map<std::string, std::vector<std::string>> images;
    return images;
}

void collectImages(const Node& node, std::vector<std::string>& files) {
    if (const auto* sprite = dynamic_cast<const Sprite*>(&node); sprite != nullptr && sprite->hasTexture()) {
        const std::string& file = sprite->getTextureFile();
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    for (const Node* child : node.getChildren()) collectImages(*child, files);
}
}  // namespace

void setImageLoader(ImageLoader* loader) {
    g_loader = loader;
}

ImageLoader* imageLoader() {
    return g_loader;
}

void preloadSceneImages(const std::string& sceneName) {
    auto it = shownImages().find(sceneName);
    if (g_loader == nullptr || it == shownImages().end()) return;
    g_loader->startAhead(it->second);
}

void sceneBeganToShow(const Scene& scene) {
    std::vector<std::string> files;
    collectImages(scene, files);
    shownImages()[scene.sceneName()] = std::move(files);
    if (g_loader != nullptr) g_loader->sceneShown();
}

void forgetSceneImages() {
    shownImages().clear();
}

std::vector<std::string> sceneImages(const std::string& sceneName) {
    auto it = shownImages().find(sceneName);
    return it == shownImages().end() ? std::vector<std::string>{} : it->second;
}

std::optional<FileVersion> fileVersion(const std::string& path) {
    const std::optional<FileStat> st = FileUtils::getInstance()->statFile(path);
    if (!st) return std::nullopt;
    return FileVersion{st->device, st->inode, st->size, st->modified};
}

}  // namespace engine
