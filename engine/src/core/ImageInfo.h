#pragma once

#include <optional>
#include <string>

#include "engine/core/Geometry.h"

namespace engine {

/// The pixel size of a PNG file from its header (cached by path and file version); nullopt when the file is not a
/// PNG or its header is broken or past the size bound. Broken image data behind a sound header is found when the image
/// is decoded.
std::optional<Size> pngSize(const std::string& path);
/// Whether the whole of a PNG file decodes (its header and every row), for sprites made with no image loader.
bool pngDecodes(const std::string& path);
/// Forgets cached sizes (after files change on disk).
void clearImageInfoCache();

}  // namespace engine
