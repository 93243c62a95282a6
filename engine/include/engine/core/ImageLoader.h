#pragma once

#include <memory>
#include <string>

namespace engine {

class Image;

/// Decoding of the images sprites show, provided by the renderer's texture cache. A sprite made reads only its
/// file's header and starts the decoding (which may run on another thread); the frame step finishes what was
/// started at fixed points (Sprite::finishLoads), so a run is the same whatever the threads' pace.
class ImageLoader {
public:
    virtual ~ImageLoader() = default;
    /// Starts decoding an asset file (by file name, as a sprite names it).
    virtual void start(const std::string& file) = 0;
    /// The decoded image, waiting for it if need be; null when the file does not decode (traced as asset-bad).
    virtual std::shared_ptr<const Image> finish(const std::string& file) = 0;
};

/// The loader sprites use; null (the default) decodes nothing ahead and checks each file when its sprite is made.
void setImageLoader(ImageLoader* loader);
[[nodiscard]] ImageLoader* imageLoader();

}  // namespace engine
