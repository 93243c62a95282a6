#include "core/ImageInfo.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <unordered_map>

namespace engine {

namespace {
std::unordered_map<std::string, std::optional<Size>>& cache() {
    static std::unordered_map<std::string, std::optional<Size>> c;
    return c;
}

std::optional<Size> readHeader(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    png_byte sig[8];
    if (std::fread(sig, 1, 8, file.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    std::optional<Size> result;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file.get());
        png_set_sig_bytes(png, 8);
        png_read_info(png, info);
        result = Size(static_cast<float>(png_get_image_width(png, info)),
                      static_cast<float>(png_get_image_height(png, info)));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}
}  // namespace

std::optional<Size> pngSize(const std::string& path) {
    auto it = cache().find(path);
    if (it != cache().end()) return it->second;
    auto size = readHeader(path);
    cache().emplace(path, size);
    return size;
}

void clearImageInfoCache() { cache().clear(); }

}  // namespace engine
