#pragma once

#include <optional>
#include <string>

#include "engine/core/Geometry.h"

namespace engine {

/// The pixel size of a PNG file, read from its header (cached by path); nullopt when it is not a readable PNG.
std::optional<Size> pngSize(const std::string& path);
/// Forgets cached sizes (after files change on disk).
void clearImageInfoCache();

}  // namespace engine
