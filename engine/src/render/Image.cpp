#include "engine/render/Image.h"

#include <pixman.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/host/Log.h"

// x86-64 always has SSE2; other CPUs premultiply pixel by pixel.
#if defined(__SSE2__)
#include <emmintrin.h>
#define ENGINE_SSE2_PREMULTIPLY 1
#else
#define ENGINE_SSE2_PREMULTIPLY 0
#endif

namespace engine {

namespace {

using detail::PixelWords;

struct MemoryReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // `offset` never exceeds `size`, so this subtraction cannot wrap, whereas offset + length
    // could.
    if (reader->size - reader->offset < length) png_error(png, "read past the end of the data");
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
}

void readFromFile(png_structp png, png_bytep out, png_size_t length) {
    auto* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fread(out, 1, length, file) != length) png_error(png, "read past the end of the file");
}

[[noreturn]] void onPngError(png_structp png, png_const_charp) {
    // libpng does not allow an error handler to return. This jumps to the setjmp in readImage() or
    // writeImage(), which then returns false; the message text is dropped.
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to standard error.
void onPngWarning(png_structp, png_const_charp) {}

// Sets libpng up to read the image as a8r8g8b8 words, width * 4 bytes a row; returns the number of interlace
// passes. Any error longjmps to the caller's setjmp; no local here needs a destructor.
int setUpRead(png_structp png, png_infop info, png_rw_ptr readFn, void* io, png_uint_32& width, png_uint_32& height) {
    png_set_read_fn(png, io, readFn);
#ifdef PNG_IGNORE_ADLER32
    // Every chunk's CRC is still checked; the zlib stream's own checksum over the same bytes only costs time
    // (a fifth of decoding).
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    // Larger images are refused: a corrupt header must not make us allocate gigabytes.
    png_set_user_limits(png, Image::kMaxSide, Image::kMaxSide);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (!Image::fits(width, height)) png_error(png, "image too large");
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    // Each pixel's bytes in the order that makes it a native a8r8g8b8 word: blue first where the low byte comes
    // first, alpha first otherwise.
    if constexpr (std::endian::native == std::endian::little)
        png_set_bgr(png);
    else
        png_set_swap_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_error(png, "unexpected layout");
    return passes;
}

// The libpng calls that may longjmp. No local lives across setjmp, so a longjmp out of libpng clobbers nothing
// and skips no destructor (the buffers belong to the caller). With `pixels`, the image is decoded into it; without,
// every row of every pass is decoded into `row` in turn, each over the one before, to learn only whether it decodes.
bool readImage(png_structp png, png_infop info, png_rw_ptr readFn, void* io, PixelWords* pixels,
               std::vector<png_bytep>& rows, std::vector<png_byte>& row, png_uint_32& width, png_uint_32& height) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    const int passes = setUpRead(png, info, readFn, io, width, height);
    if (pixels != nullptr) {
        pixels->resize(static_cast<std::size_t>(width) * height);
        rows.resize(height);
        auto* bytes = reinterpret_cast<png_bytep>(pixels->data());
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = bytes + static_cast<std::size_t>(y) * width * 4;
        png_read_image(png, rows.data());
    } else {
        // What png_read_image does, row by row, with one row for all.
        row.resize(static_cast<std::size_t>(width) * 4);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

// Decodes to straight (not premultiplied) a8r8g8b8 words, or with no `pixels` only checks that the image decodes.
bool decodePng(png_rw_ptr readFn, void* io, PixelWords* pixels, png_uint_32& width, png_uint_32& height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<png_bytep> rows;
    std::vector<png_byte> row;
    const bool ok = readImage(png, info, readFn, io, pixels, rows, row, width, height);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

// The straight R, G, B, A bytes of a premultiplied pixel, packed as a word in that byte order in memory. An opaque
// pixel's channels are its straight ones (most of a frame): no division for them.
std::uint32_t straightBytes(std::uint32_t px) {
    const unsigned a = px >> 24;
    unsigned r = (px >> 16) & 0xffu, g = (px >> 8) & 0xffu, b = px & 0xffu;
    if (a == 0) {
        r = g = b = 0;
    } else if (a != 255) {
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
    }
    if constexpr (std::endian::native == std::endian::little) return r | g << 8 | b << 16 | a << 24;
    return r << 24 | g << 16 | b << 8 | a;
}

// One row of straight pixels as PNG's bytes (under the filter that leaves them as they are: on the game's frames,
// flat colours and soft edges, deflate then runs fastest and writes the smallest files).
void straightRow(const std::uint32_t* from, int n, unsigned char* to) {
    for (int x = 0; x < n; ++x, to += 4) {
        const std::uint32_t bytes = straightBytes(from[x]);
        std::memcpy(to, &bytes, 4);
    }
}

// Shots are written often (every scripted check, every test run): the rows are filtered and deflated in bands on
// several threads. Each band is a piece of one zlib stream, ended on a byte boundary by a full flush (the last by
// the stream's end), and becomes one IDAT chunk; the checksum of the whole comes from the bands' own. An image of
// one band is one IDAT chunk holding the whole stream. The bands follow from the image alone, never from the threads,
// so a file's bytes are the same on every machine.
constexpr std::size_t kBandBytes = std::size_t{128} * 1024;  // filtered bytes a band holds, about
constexpr unsigned kMaxWriters = 8;

struct PngBand {
    int firstRow = 0;
    int rows = 0;
    // The IDAT chunk whole: length, type, deflated bytes, CRC (left uncleared: only what deflate writes is touched).
    std::vector<unsigned char, detail::DefaultInitAllocator<unsigned char>> chunk;
    std::size_t size = 0;     // of the chunk's data
    std::uint32_t adler = 1;  // of the band's filtered bytes
    std::size_t rawBytes = 0;
    bool ok = false;
};

void putBigEndian(unsigned char* at, std::uint32_t v) {
    at[0] = static_cast<unsigned char>(v >> 24);
    at[1] = static_cast<unsigned char>(v >> 16);
    at[2] = static_cast<unsigned char>(v >> 8);
    at[3] = static_cast<unsigned char>(v);
}

// Frames the `size` bytes of data at chunk[8] as a chunk of `type`: its length and type before, the CRC of type and
// data after (the chunk is resized to hold exactly that).
template <typename Bytes>
void sealChunk(Bytes& chunk, const char* type, std::size_t size) {
    chunk.resize(size + 12);
    putBigEndian(chunk.data(), static_cast<std::uint32_t>(size));
    std::memcpy(chunk.data() + 4, type, 4);
    const auto crc = crc32(0, chunk.data() + 4, static_cast<uInt>(size + 4));
    putBigEndian(chunk.data() + 8 + size, static_cast<std::uint32_t>(crc));
}

std::vector<unsigned char> pngChunk(const char* type, const unsigned char* data, std::size_t size) {
    std::vector<unsigned char> chunk(size + 12);
    if (size != 0) std::memcpy(chunk.data() + 8, data, size);
    sealChunk(chunk, type, size);
    return chunk;
}

// One thread's deflate stream (reset for each band it takes) and row of filtered bytes.
class BandWriter {
public:
    explicit BandWriter(int width) : m_width(width), m_filtered(static_cast<std::size_t>(width) * 4 + 1) {
        m_ready = deflateInit2(&m_z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BandWriter() {
        if (m_ready) deflateEnd(&m_z);
    }
    BandWriter(const BandWriter&) = delete;
    BandWriter& operator=(const BandWriter&) = delete;

    // Deflates the band's rows, each behind its filter's byte. The first band's data opens with the zlib stream's
    // header; the last leaves room for its checksum, and writePng seals it.
    void write(PngBand& band, const std::uint32_t* pixels, bool first, bool last) {
        if (!m_ready || deflateReset(&m_z) != Z_OK) return;
        band.rawBytes = m_filtered.size() * static_cast<std::size_t>(band.rows);
        const std::size_t opening = first ? 2 : 0;
        // Room for the chunk's length and type before, its CRC after; a flush marker past deflate's bound.
        const std::size_t bound = deflateBound(&m_z, static_cast<uLong>(band.rawBytes)) + 16;
        band.chunk.resize(8 + opening + bound + 4 + 4);
        if (first) {
            band.chunk[8] = 0x78;  // deflate with a 32 KB window,
            band.chunk[9] = 0x01;  // at the fastest level
        }
        m_z.next_out = band.chunk.data() + 8 + opening;
        m_z.avail_out = static_cast<uInt>(bound);
        m_filtered[0] = 0;  // no filter
        for (int r = 0; r < band.rows; ++r) {
            const std::size_t y = static_cast<std::size_t>(band.firstRow) + static_cast<std::size_t>(r);
            straightRow(pixels + y * static_cast<std::size_t>(m_width), m_width, m_filtered.data() + 1);
            band.adler = static_cast<std::uint32_t>(
                adler32(band.adler, m_filtered.data(), static_cast<uInt>(m_filtered.size())));
            m_z.next_in = m_filtered.data();
            m_z.avail_in = static_cast<uInt>(m_filtered.size());
            const bool lastRow = r + 1 == band.rows;
            const int flush = !lastRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH;
            const int status = deflate(&m_z, flush);
            const bool fine = flush == Z_FINISH ? status == Z_STREAM_END : status == Z_OK && m_z.avail_in == 0;
            if (!fine || m_z.avail_out == 0) return;
        }
        band.size = opening + bound - m_z.avail_out;
        if (!last) sealChunk(band.chunk, "IDAT", band.size);
        band.ok = true;
    }

private:
    z_stream m_z{};
    bool m_ready = false;
    int m_width;
    std::vector<unsigned char> m_filtered;  // the filter's byte, then the row's
};

// The whole file: signature, header, the zlib stream's header, the bands, its checksum, the end.
bool writePng(FILE* file, int width, int height, const std::uint32_t* pixels) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4 + 1;
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / rowBytes));
    std::vector<PngBand> bands(static_cast<std::size_t>((height + bandRows - 1) / bandRows));
    for (std::size_t i = 0; i < bands.size(); ++i) {
        bands[i].firstRow = static_cast<int>(i) * bandRows;
        bands[i].rows = std::min(bandRows, height - bands[i].firstRow);
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        BandWriter writer(width);
        for (std::size_t i = next++; i < bands.size(); i = next++)
            writer.write(bands[i], pixels, i == 0, i + 1 == bands.size());
    };
    const unsigned helpers = std::min<unsigned>({static_cast<unsigned>(bands.size()),
                                                 std::max(1u, std::thread::hardware_concurrency()), kMaxWriters}) -
                             1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there (this one at least) take every band
        }
    }
    work();
    for (std::thread& t : threads) t.join();

    unsigned char header[13];
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;                             // bits a channel
    header[9] = 6;                             // RGBA
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, no interlace
    // The stream's checksum, from every band's, closes the last band's chunk.
    std::uint32_t adler = 1;
    for (const PngBand& band : bands) {
        if (!band.ok) return false;
        adler = static_cast<std::uint32_t>(adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawBytes)));
    }
    PngBand& closing = bands.back();
    putBigEndian(closing.chunk.data() + 8 + closing.size, adler);
    sealChunk(closing.chunk, "IDAT", closing.size + 4);

    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto put = [file](const auto& bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); };
    bool ok = std::fwrite(kSignature, 1, sizeof kSignature, file) == sizeof kSignature &&
              put(pngChunk("IHDR", header, sizeof header));
    for (const PngBand& band : bands) ok = ok && put(band.chunk);
    return ok && put(pngChunk("IEND", nullptr, 0));
}

std::uint8_t premultiply(unsigned c, unsigned a) {
    // Adding 127 rounds to the nearest value: c = 200 with a = 128 gives 25727 / 255 = 100. The
    // result never exceeds `a`.
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

}  // namespace

Image::Image(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    // A refused size is only traced; no pixels are allocated, so callers find out by checking the
    // image afterwards.
    if (!fits(width, height)) {
        trace("image-too-large", std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
}

std::uint64_t Image::version() const {
    static std::atomic<std::uint64_t> next{1};
    if (m_version == 0) m_version = next.fetch_add(1, std::memory_order_relaxed);
    return m_version;
}

void Image::fill(std::uint32_t argb) {
    m_opaque = false;
    m_version = 0;
    if (empty()) return;
    // pixman's fill is vectorised; a plain loop over a full frame costs several times more.
    if (!pixman_fill(m_pixels.data(), m_width, 32, 0, 0, m_width, m_height, argb))
        std::fill(m_pixels.begin(), m_pixels.end(), argb);
}

namespace {
// The rows and columns of pixels that hold any alpha, widened by `margin` within the image; an image with no
// visible pixel gives an empty box.
struct PixelBox {
    png_uint_32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
PixelBox visibleBox(const PixelWords& pixels, png_uint_32 width, png_uint_32 height, png_uint_32 margin) {
    png_uint_32 x0 = width, x1 = 0, y0 = height, y1 = 0;
    for (png_uint_32 y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        png_uint_32 first = 0;
        while (first < width && (row[first] >> 24) == 0) ++first;
        if (first == width) continue;
        png_uint_32 last = width - 1;
        while ((row[last] >> 24) == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0 >= margin ? x0 - margin : 0, y0 >= margin ? y0 - margin : 0, std::min(width, x1 + margin),
            std::min(height, y1 + margin)};
}

std::uint32_t premultiplied(std::uint32_t px) {
    const unsigned a = px >> 24;
    if (a == 255) return px;
    return packArgb(static_cast<std::uint8_t>(a), premultiply((px >> 16) & 0xffu, a), premultiply((px >> 8) & 0xffu, a),
                    premultiply(px & 0xffu, a));
}

// Premultiplies n straight pixels from `from` into `to` (which may be the same or lie before it in one buffer) and
// returns the AND of their alphas.
unsigned premultiplyRow(const std::uint32_t* from, std::uint32_t* to, png_uint_32 n) {
    unsigned alphas = 255;
    png_uint_32 i = 0;
#if ENGINE_SSE2_PREMULTIPLY
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xff000000u));
    // The alpha lane of each pixel's four 16-bit lanes.
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i bias = _mm_set1_epi16(127);
    const __m128i one = _mm_set1_epi16(1);
    __m128i all = _mm_set1_epi32(-1);
    // (c * a + 127) / 255 as (t + 1 + (t >> 8)) >> 8 with t = c * a + 127: the same for every c and a, in 16 bits.
    const auto scaled = [&](__m128i c) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, a), bias);
        const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
        return _mm_or_si128(_mm_andnot_si128(alphaLanes, q), _mm_and_si128(alphaLanes, c));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        all = _mm_and_si128(all, v);
        __m128i out = v;
        // Four opaque pixels stay as they are.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alphaBits), alphaBits)) != 0xffff)
            out = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(v, zero)), scaled(_mm_unpackhi_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), out);
    }
    alignas(16) std::uint32_t words[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), all);
    for (const std::uint32_t w : words) alphas &= w >> 24;
#endif
    for (; i < n; ++i) {
        const std::uint32_t px = from[i];
        alphas &= px >> 24;
        to[i] = premultiplied(px);
    }
    return alphas;
}

// Premultiplies the box of straight pixels in place and leaves the buffer holding the box alone, row after row;
// true when every pixel of it is opaque.
bool premultiplyBox(PixelWords& pixels, png_uint_32 width, const PixelBox& box) {
    const png_uint_32 w = box.x1 - box.x0;
    const std::size_t kept = static_cast<std::size_t>(w) * (box.y1 - box.y0);
    unsigned alphas = 255;
    // Rows move towards the front only, each read before its place is written.
    for (png_uint_32 y = box.y0; y < box.y1; ++y)
        alphas &= premultiplyRow(pixels.data() + static_cast<std::size_t>(y) * width + box.x0,
                                 pixels.data() + static_cast<std::size_t>(y - box.y0) * w, w);
    if (kept != pixels.size()) {
        pixels.resize(kept);
        pixels.shrink_to_fit();
    }
    return alphas == 255 && kept != 0;
}
}  // namespace

bool Image::loadPng(const std::string& path, Trim trim) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    PixelWords pixels;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const bool ok = decodePng(readFromFile, file, &pixels, width, height);
    std::fclose(file);
    if (!ok) return false;
    const PixelBox box = trim == Trim::Visible ? visibleBox(pixels, width, height, 1) : PixelBox{0, 0, width, height};
    // Recorded once here so that drawing can copy opaque images instead of blending them.
    m_opaque = premultiplyBox(pixels, width, box);
    m_pixels = std::move(pixels);
    m_version = 0;
    m_width = static_cast<int>(box.x1 - box.x0);
    m_height = static_cast<int>(box.y1 - box.y0);
    m_offsetX = static_cast<int>(box.x0);
    m_offsetY = static_cast<int>(box.y0);
    const bool whole = box.x0 == 0 && box.y0 == 0 && box.x1 == width && box.y1 == height;
    m_fullWidth = whole ? -1 : static_cast<int>(width);
    m_fullHeight = whole ? -1 : static_cast<int>(height);
    return true;
}

bool Image::pngDecodes(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const bool ok = decodePng(readFromFile, file, nullptr, width, height);
    std::fclose(file);
    return ok;
}

bool Image::loadPngFromMemory(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    MemoryReader reader{data, size, 0};
    PixelWords pixels;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!decodePng(readFromMemory, &reader, &pixels, width, height)) return false;
    m_opaque = premultiplyBox(pixels, width, PixelBox{0, 0, width, height});
    m_pixels = std::move(pixels);
    m_version = 0;
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    m_fullWidth = m_fullHeight = -1;
    m_offsetX = m_offsetY = 0;
    return true;
}

bool Image::savePng(const std::string& path) const {
    if (empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = writePng(file, m_width, m_height, m_pixels.data());
    ok = std::fclose(file) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace engine
