#include "core/ImageInfo.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/ImageLimits.h"
#include "engine/core/ImageLoader.h"

namespace engine {

namespace {
// Sizes by path, with the version of the file they were read from.
struct KnownSize {
    std::optional<FileVersion> version;
    std::optional<Size> size;
};
std::unordered_map<std::string, KnownSize>& cache() {
    static std::unordered_map<std::string, KnownSize> c;
    return c;
}

[[noreturn]] void onError(png_structp png, png_const_charp) {
    // libpng does not allow an error handler to return; the jump lands at the setjmp in scan,
    // which then reports failure.
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// Reads the chunks up to the image data: the size is all a sprite needs when it is made.
// With `rows`, every row is read too, so that a file whose header is fine but whose data does not decode is
// found. No local lives across setjmp: the row buffer is the caller's.
bool readHeader(png_structp png, png_infop info, FILE* file, png_uint_32& width, png_uint_32& height,
                std::vector<png_byte>* rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
#ifdef PNG_IGNORE_ADLER32
    // As loading does: chunk CRCs are checked, the zlib stream's own checksum is not, so a file passes this check
    // exactly when it loads.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (!imageFits(width, height)) return false;
    if (rows == nullptr) return true;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rows->resize(png_get_rowbytes(png, info));
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows->data(), nullptr);
    png_read_end(png, nullptr);
    return true;
}

std::optional<Size> readImage(const std::string& path, bool wholeFile) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    png_byte sig[8];
    if (std::fread(sig, 1, 8, file.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    std::vector<png_byte> rows;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const bool ok = readHeader(png, info, file.get(), width, height, wholeFile ? &rows : nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return std::nullopt;
    return Size(static_cast<float>(width), static_cast<float>(height));
}
}  // namespace

std::optional<Size> pngSize(const std::string& path) {
    const std::optional<FileVersion> version = fileVersion(path);
    auto it = cache().find(path);
    if (it != cache().end() && it->second.version == version) return it->second.size;
    auto size = readImage(path, false);
    cache()[path] = KnownSize{version, size};
    return size;
}

bool pngDecodes(const std::string& path) {
    return readImage(path, true).has_value();
}

void clearImageInfoCache() {
    cache().clear();
}

}  // namespace engine
