#include "engine/core/ImageLoader.h"

namespace engine {

namespace {
ImageLoader* g_loader = nullptr;
}  // namespace

void setImageLoader(ImageLoader* loader) {
    g_loader = loader;
}

ImageLoader* imageLoader() {
    return g_loader;
}

}  // namespace engine
