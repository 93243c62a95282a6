#pragma once

#include <optional>
#include <string>

#include "engine/core/Geometry.h"

namespace engine {

/// The pixel size of a PNG file (cached by path); nullopt when it is not a PNG that decodes: the whole file is
/// read, so broken image data counts as well as a broken header.
std::optional<Size> pngSize(const std::string& path);
/// Forgets cached sizes (after files change on disk).
void clearImageInfoCache();

}  // namespace engine
