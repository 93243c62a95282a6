#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Image;
class Scene;

/// Decoding of the images sprites show, provided by the renderer's texture cache. A sprite made reads only its
/// file's header and starts the decoding (which may run on another thread); the frame step finishes what was
/// started at fixed points (Sprite::finishLoads), so a run is the same whatever the threads' pace.
class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    /// Starts decoding an asset file (by file name, as a sprite names it, found at `path` when its header was read).
    virtual void start(const std::string& file, const std::string& path) = 0;
    /// What finish found: whether the file decodes, and its image when there is one to hand over now (a loader
    /// that decodes on the first read of the pixels hands none over for a file it already knows to decode).
    struct Finished {
        bool decodes = false;
        std::shared_ptr<const Image> image;
    };
    /// Whether the file decodes, with its image, waiting for it if need be; a file that does not decode is traced as
    /// asset-bad.
    virtual Finished finish(const std::string& file) = 0;
    /// Starts decoding files that a scene not made yet will show; what it decodes is kept, undrawn, until that
    /// scene has shown (or the one after it, when another came first).
    virtual void startAhead(const std::vector<std::string>& files) = 0;
    /// A scene began to show, its sprites holding their images: what was decoded ahead of the scene before it
    /// and taken by no sprite since is let go.
    virtual void sceneShown() = 0;
};

/// The loader sprites use; null (the default) decodes nothing ahead and checks each file when its sprite is made.
void setImageLoader(ImageLoader* loader);
[[nodiscard]] ImageLoader* imageLoader();

/// Starts decoding, on the loader's threads, the images of the named scene (Scene::sceneName) as its sprites showed
/// them when it last began to show in this run (nothing before it has shown once). A scene that knows which scene
/// follows it (a loading screen, a level picked) calls it, so that the images are ready when that scene is made.
void preloadSceneImages(const std::string& sceneName);
/// Notes the images a scene's sprites show as it begins to show, for preloadSceneImages, and tells the loader
/// (the director calls it once per scene).
void sceneBeganToShow(const Scene& scene);
/// Forgets what every scene showed (Director::reset calls it, between runs and tests).
void forgetSceneImages();
/// The files preloadSceneImages would start for a scene now.
[[nodiscard]] std::vector<std::string> sceneImages(const std::string& sceneName);

/// One version of a file on disk: a file replaced or rewritten under its name gets another, so that images and
/// sizes read from the old one are not taken for the new one.
struct FileVersion {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const FileVersion&) const = default;
};
[[nodiscard]] std::optional<FileVersion> fileVersion(const std::string& path);

}  // namespace engine
