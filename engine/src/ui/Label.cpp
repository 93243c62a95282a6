/*
 * Turns text into an image with FreeType and adds it to the draw list. The work has two stages:
 * relayout decodes, wraps and measures the text and sets the content size, and getImage draws the
 * pixels when they are first wanted after a change. Setters that affect metrics run relayout,
 * while colour and alignment changes just mark the image dirty. Labels with the same font share
 * one open face, whose size is state of the face, so both stages must set the size before using
 * it.
 */
#include "engine/ui/Label.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/core/Director.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/render/DrawList.h"

namespace engine {

namespace {

// Faces stay open for the life of the process: labels come and go with scenes, fonts are few.
class FontFaces {
public:
    static FontFaces& instance() {
        static FontFaces faces;
        return faces;
    }
    // A copy would close the same faces and library a second time in its destructor.
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    [[nodiscard]] FT_Library library() const { return m_library; }

    /// The face of a font file, or null when it cannot be read (remembered, so a bad file is tried once).
    FT_Face face(const std::string& path) {
        auto it = m_faces.find(path);
        if (it != m_faces.end()) return it->second;
        FT_Face f = nullptr;
        if (m_library == nullptr || FT_New_Face(m_library, path.c_str(), 0, &f) != 0) f = nullptr;
        // Fonts that hold just fixed-size bitmaps are turned down: setFaceSize asks for arbitrary
        // sizes, and the outline stroker needs vector shapes.
        if (f != nullptr && !FT_IS_SCALABLE(f)) {
            FT_Done_Face(f);
            f = nullptr;
        }
        m_faces.emplace(path, f);
        return f;
    }

private:
    FontFaces() {
        if (FT_Init_FreeType(&m_library) != 0) m_library = nullptr;
    }
    ~FontFaces() {
        // Faces belong to the library, so they must be closed before it is.
        for (auto& entry : m_faces)
            if (entry.second != nullptr) FT_Done_Face(entry.second);
        if (m_library != nullptr) FT_Done_FreeType(m_library);
    }

    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;
};

// Guessed character width as a share of the font size, for labels without a usable font. Ten
// characters at size 20 take 120 units.
constexpr float kMissingCharWidth = 0.6f;
constexpr char32_t kReplacement = 0xFFFD;

// A byte that can't start or complete a sequence gives one replacement character and moves on by a
// single byte, so decoding picks up again at the next good lead byte. The result has at most one
// character per input byte, which makes the reserve sufficient.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The last continuation byte sits at i + extra and must lie inside the string. A
        // three-byte sequence cut to two bytes at the end fails here and yields two replacement
        // characters, one for each leftover byte.
        bool ok = i + static_cast<std::size_t>(extra) < s.size();
        for (std::size_t k = 1; ok && k <= static_cast<std::size_t>(extra); ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            // Each continuation byte adds six bits. C3 A9 starts as 3, then becomes 3 * 64 + 0x29
            // = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::vector<std::u32string> splitParagraphs(const std::u32string& text) {
    // Starting with one empty paragraph means the result is never empty. "a\n" gives "a" and an
    // empty paragraph, and dropping the carriage return makes a Windows line end count as one
    // break.
    std::vector<std::u32string> out(1);
    for (char32_t c : text) {
        if (c == U'\n')
            out.emplace_back();
        else if (c != U'\r')
            out.back().push_back(c);
    }
    return out;
}

// Advance widths and kerning of one face at one size, in 26.6 pixels.
class Measurer {
public:
    explicit Measurer(FT_Face face) : m_face(face), m_kerning(FT_HAS_KERNING(face)) {}

    // Cached because wrap measures the same characters many times over. The widths hold for the
    // size the face had when they were read, so a Measurer must not be used after the face is
    // resized. A glyph that fails to load counts as zero wide.
    long advance(char32_t c) {
        auto it = m_advances.find(c);
        if (it != m_advances.end()) return it->second;
        long adv = 0;
        if (FT_Load_Glyph(m_face, FT_Get_Char_Index(m_face, c), FT_LOAD_DEFAULT) == 0) adv = m_face->glyph->advance.x;
        m_advances.emplace(c, adv);
        return adv;
    }
    long kerning(char32_t left, char32_t right) const {
        if (!m_kerning) return 0;
        FT_Vector delta{0, 0};
        if (FT_Get_Kerning(m_face, FT_Get_Char_Index(m_face, left), FT_Get_Char_Index(m_face, right),
                           FT_KERNING_DEFAULT, &delta) != 0)
            return 0;
        return delta.x;
    }
    // Advances of 640 and 640 with a kerning of -64 between them give 1216, which is 19 pixels.
    long width(const std::u32string& s) {
        long w = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (i > 0) w += kerning(s[i - 1], s[i]);
            w += advance(s[i]);
        }
        return w;
    }

private:
    FT_Face m_face;
    bool m_kerning;
    std::unordered_map<char32_t, long> m_advances;
};

// Greedy word wrap; a word wider than the limit is broken between characters.
std::vector<std::u32string> wrap(const std::u32string& paragraph, long limit, Measurer& m) {
    // Each turn takes a run of spaces and the word after it, and line holds the text placed so far
    // but not yet pushed. With room for 10 equal characters, "hello big world" first builds "hello
    // big" (9). Adding " world" would make 15, so that line is pushed and "world" starts the next
    // one without its space.
    std::vector<std::u32string> lines;
    std::u32string line;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        std::size_t wordStart = i;
        while (wordStart < paragraph.size() && paragraph[wordStart] == U' ') ++wordStart;
        std::size_t wordEnd = wordStart;
        while (wordEnd < paragraph.size() && paragraph[wordEnd] != U' ') ++wordEnd;
        const std::u32string spaces = paragraph.substr(i, wordStart - i);
        std::u32string word = paragraph.substr(wordStart, wordEnd - wordStart);
        i = wordEnd;
        if (word.empty()) break;  // trailing spaces take no room in a wrapped line
        const std::u32string candidate = line + spaces + word;
        // The second test places a word that fits by itself even when the spaces in front of it
        // push the candidate past the limit.
        if (m.width(candidate) <= limit || (line.empty() && m.width(word) <= limit)) {
            // Spaces that open the paragraph stay; spaces at a wrap point go.
            line = (line.empty() && !lines.empty()) ? word : candidate;
            continue;
        }
        if (!line.empty()) {
            lines.push_back(line);
            line.clear();
        }
        // The word is too wide for a line of its own. With room for 4 equal characters,
        // "abcdefghij" pushes "abcd" and "efgh", and "ij" becomes the current line, which later
        // words may join.
        while (!word.empty() && m.width(word) > limit) {
            // At least one character is taken each time, even if it alone is too wide; otherwise
            // the loop would never end.
            std::size_t fit = 1;
            while (fit < word.size() && m.width(word.substr(0, fit + 1)) <= limit) ++fit;
            lines.push_back(word.substr(0, fit));
            word.erase(0, fit);
        }
        line = word;
    }
    // Pushed even when empty, so a blank paragraph still takes up a line.
    lines.push_back(line);
    return lines;
}

std::uint8_t mul255(unsigned a, unsigned b) {
    // Adding 127 rounds to the nearest value, and 255 acts as one: 255 times 200 gives 200.
    return static_cast<std::uint8_t>((a * b + 127) / 255);
}

// Composites a glyph's coverage in one colour over the image (premultiplied source-over).
void blendCoverage(Image& image, int left, int top, const FT_Bitmap& bitmap, const Color4B& color) {
    // Glyphs without pixels, such as a space, have no buffer and end here.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return;
    const int rows = static_cast<int>(bitmap.rows);
    const int cols = static_cast<int>(bitmap.width);
    for (int y = 0; y < rows; ++y) {
        const int iy = top + y;
        if (iy < 0 || iy >= image.height()) continue;
        // Memory order follows the sign of the pitch: a negative one is read as bottom row first.
        // With 3 rows and a pitch of -8, the top row starts at byte 16.
        const unsigned char* row = bitmap.pitch >= 0
                                       ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch
                                       : bitmap.buffer + static_cast<std::ptrdiff_t>(rows - 1 - y) * -bitmap.pitch;
        for (int x = 0; x < cols; ++x) {
            const int ix = left + x;
            // Clipping happens per pixel, so glyphs may hang over any edge of the image.
            if (ix < 0 || ix >= image.width() || row[x] == 0) continue;
            // Coverage scales the alpha first, and the colour is then multiplied by that alpha.
            // Alpha 128 at coverage 128 gives 64, and a full red of 255 becomes 64 as well.
            const unsigned a = mul255(color.a, row[x]);
            const unsigned r = mul255(color.r, a);
            const unsigned g = mul255(color.g, a);
            const unsigned b = mul255(color.b, a);
            const std::uint32_t dst = image.pixel(ix, iy);
            const unsigned inv = 255 - a;
            const auto channel = [&](unsigned src, int shift) {
                // What is already there keeps the share the new alpha leaves free; an opaque pixel
                // has inv 0 and replaces it.
                return std::min(255u, src + mul255((dst >> shift) & 0xFF, inv));
            };
            image.setPixel(
                ix, iy,
                packArgb(static_cast<std::uint8_t>(channel(a, 24)), static_cast<std::uint8_t>(channel(r, 16)),
                         static_cast<std::uint8_t>(channel(g, 8)), static_cast<std::uint8_t>(channel(b, 0))));
        }
    }
}

// Draws one glyph (stroked when a stroker is given) with its origin at the pen position (26.6 pixels).
void drawGlyph(Image& image, FT_Face face, char32_t c, long penX, long baseline, FT_Stroker stroker,
               const Color4B& color) {
    // Embedded bitmaps are skipped so that the stroker gets an outline to work on.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return;
    FT_Glyph glyph = nullptr;
    // This makes a separate copy that must be released on every path below; the face's own slot is
    // overwritten by the next load.
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return;
    // The final 1 frees the unstroked glyph on success. On failure the old glyph is still held and
    // has to be released here.
    if (stroker != nullptr && glyph->format == FT_GLYPH_FORMAT_OUTLINE && FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
        FT_Done_Glyph(glyph);
        return;
    }
    // The pen is split into whole pixels, used for placing, and a fraction, used for rendering,
    // which keeps letter spacing finer than a pixel. A pen of 100 is pixel 1 plus 36/64.
    FT_Vector origin{penX & 63, 0};
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
        // The cast holds only after a successful conversion, which has swapped the outline glyph
        // for a bitmap glyph.
        const auto* bmp = reinterpret_cast<FT_BitmapGlyph>(glyph);
        // bmp->top counts upwards from the baseline while image rows count downwards, hence the
        // subtraction. A baseline of 1280 is row 20, so a glyph with top 15 starts at row 5.
        blendCoverage(image, static_cast<int>(penX >> 6) + bmp->left, static_cast<int>(baseline >> 6) - bmp->top,
                      bmp->bitmap, color);
    }
    FT_Done_Glyph(glyph);
}

bool setFaceSize(FT_Face face, float pixels) {
    // At 72 dpi a point equals a pixel, so the size is passed as pixels times 64, 16 becoming
    // 1024. The lower bound keeps a zero font size from reaching FreeType.
    return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(std::max(1.f, pixels) * 64.f)), 72, 72) == 0;
}

long ceil26(long v) {
    // Rounds 26.6 units up to whole pixels: 64 gives 1 and 65 gives 2.
    return (v + 63) >> 6;
}

}  // namespace

Label::Label() {
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
}

Label::~Label() = default;

std::unique_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile, float size,
                                            const Size& dimensions, TextHAlignment hAlignment,
                                            TextVAlignment vAlignment) {
    auto label = std::make_unique<Label>();
    // The fields are set directly so that layout runs once, inside setTTF, with all of them in
    // place.
    label->m_text = text;
    label->m_hAlign = hAlignment;
    label->m_vAlign = vAlignment;
    label->m_dimensions = Size(std::max(0.f, dimensions.width), std::max(0.f, dimensions.height));
    label->m_maxLineWidth = label->m_dimensions.width;
    label->setTTF(fontFile, size);
    return label;
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    relayout();
}

bool Label::setTTF(const std::string& fontFile, float size) {
    m_fontFile = fontFile;
    m_fontSize = std::max(0.f, size);
    // Must come before relayout, which relies on the path and missing flag it sets.
    loadFont();
    relayout();
    return hasFont();
}

void Label::setFontSize(float size) {
    m_fontSize = std::max(0.f, size);
    relayout();
}

bool Label::hasFont() const {
    return !m_fontMissing && !m_fontPath.empty();
}

void Label::setAlignment(TextHAlignment h) {
    setAlignment(h, m_vAlign);
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == m_hAlign && v == m_vAlign) return;
    m_hAlign = h;
    m_vAlign = v;
    // Alignment moves the lines within an image of unchanged size, so a redraw is enough.
    m_imageDirty = true;
}

void Label::setMaxLineWidth(float width) {
    // Sets the wrap limit without fixing the label's width: unless a width was set through the
    // dimensions, the label still shrinks to its longest line. Zero turns wrapping off.
    m_maxLineWidth = std::max(0.f, width);
    relayout();
}

void Label::setDimensions(float width, float height) {
    m_dimensions = Size(std::max(0.f, width), std::max(0.f, height));
    m_maxLineWidth = m_dimensions.width;
    relayout();
}

void Label::setTextColor(const Color4B& color) {
    if (color == m_textColor) return;
    m_textColor = color;
    m_imageDirty = true;
}

void Label::enableOutline(const Color4B& color, int width) {
    m_outlineColor = color;
    m_outlineWidth = std::max(0, width);
    // The border adds room on each side of the text, so the sizes have to be worked out again, not
    // just the pixels.
    relayout();
}

void Label::disableOutline() {
    m_outlineWidth = 0;
    relayout();
}

// Text is rasterized at the window's pixels per design unit so that it is drawn without resampling.
float Label::pixelScale() const {
    const View* view = Director::getInstance()->getView();
    const float s = view != nullptr ? view->getScale() : 1.f;
    // The scale is used as a divisor in relayout, so it must stay above zero.
    return s > 0.f ? s : 1.f;
}

void Label::loadFont() {
    m_fontPath = FileUtils::getInstance()->fullPathForFilename(m_fontFile);
    m_fontMissing = m_fontPath.empty() || FontFaces::instance().face(m_fontPath) == nullptr;
    if (m_fontMissing) trace("asset-missing", m_fontFile);
}

void Label::relayout() {
    m_imageDirty = true;
    m_image.reset();
    m_lines.clear();
    // The scale is stored here and reused by getImage, so the pixels match the measured lines even
    // if the view's scale changes in between. A new scale takes effect at the next relayout.
    m_scale = pixelScale();
    const std::vector<std::u32string> paragraphs = splitParagraphs(decodeUtf8(m_text));
    const bool empty = m_text.empty();

    FT_Face face = hasFont() ? FontFaces::instance().face(m_fontPath) : nullptr;
    if (face == nullptr || !setFaceSize(face, m_fontSize * m_scale)) {
        // Without a font the label still takes roughly the room its text would.
        float widest = 0.f;
        for (const auto& p : paragraphs) {
            m_lines.push_back({p, 0});
            widest = std::max(widest, kMissingCharWidth * m_fontSize * static_cast<float>(p.size()));
        }
        // Splitting an empty text still returns one paragraph, which must not count as a line
        // here.
        if (empty) m_lines.clear();
        m_lineHeight = m_fontSize;
        // A zero image size makes getImage return null, so the label keeps its room but draws
        // nothing.
        m_imageWidth = m_imageHeight = 0;
        const float w = m_dimensions.width > 0.f ? m_dimensions.width : widest;
        const float h =
            m_dimensions.height > 0.f ? m_dimensions.height : m_fontSize * static_cast<float>(m_lines.size());
        setContentSize(Size(w, h));
        return;
    }

    Measurer measure(face);
    // The limit is in 26.6 window pixels, like the measured widths: a width of 100 at scale 2
    // gives 12800.
    const long limit = m_maxLineWidth > 0.f ? std::lround(m_maxLineWidth * m_scale * 64.f) : 0;
    long widest = 0;
    if (!empty) {
        for (const auto& p : paragraphs) {
            if (limit > 0) {
                for (auto& l : wrap(p, limit, measure)) m_lines.push_back({std::move(l), 0});
            } else {
                m_lines.push_back({p, 0});
            }
        }
        for (auto& line : m_lines) {
            // Each finished line is measured again because getImage needs its exact width to align
            // it.
            line.width = measure.width(line.glyphs);
            widest = std::max(widest, line.width);
        }
    }
    // These belong to the face at its current size, so they are valid only because setFaceSize has
    // already run above.
    m_ascender = face->size->metrics.ascender;
    m_linePitch = face->size->metrics.height;
    // Converted back to design units: a pitch of 2560 at scale 2 is 40 pixels, or 20 units.
    m_lineHeight = static_cast<float>(m_linePitch) / 64.f / m_scale;

    const long outline = std::lround(static_cast<float>(m_outlineWidth) * m_scale);
    // A widest line of 1000 is rounded up to 16 pixels, and an outline of 2 on both sides makes it
    // 20.
    const long textW = ceil26(widest) + 2 * outline;
    const long textH = ceil26(m_linePitch * static_cast<long>(m_lines.size())) + 2 * outline;
    m_imageWidth =
        static_cast<int>(m_dimensions.width > 0.f ? std::lround(std::ceil(m_dimensions.width * m_scale)) : textW);
    m_imageHeight =
        static_cast<int>(m_dimensions.height > 0.f ? std::lround(std::ceil(m_dimensions.height * m_scale)) : textH);
    // Without this, an empty text with an outline or fixed dimensions would still get a blank
    // image.
    if (m_lines.empty()) m_imageWidth = m_imageHeight = 0;
    const float w =
        m_dimensions.width > 0.f ? m_dimensions.width : (m_lines.empty() ? 0.f : static_cast<float>(textW) / m_scale);
    const float h =
        m_dimensions.height > 0.f ? m_dimensions.height : (m_lines.empty() ? 0.f : static_cast<float>(textH) / m_scale);
    setContentSize(Size(w, h));
}

std::shared_ptr<const Image> Label::getImage() const {
    if (!m_imageDirty) return m_image;
    // Cleared before the checks, so a failed attempt is remembered as null and not repeated on
    // each draw until something marks the image dirty again.
    m_imageDirty = false;
    m_image.reset();
    if (!hasFont() || m_imageWidth <= 0 || m_imageHeight <= 0) return nullptr;
    FT_Face face = FontFaces::instance().face(m_fontPath);
    // Another label may have resized the shared face since this one was laid out.
    if (face == nullptr || !setFaceSize(face, m_fontSize * m_scale)) return nullptr;

    auto image = std::make_shared<Image>(m_imageWidth, m_imageHeight);
    image->fill(0);
    const long outline = std::lround(static_cast<float>(m_outlineWidth) * m_scale);
    const long blockH = m_linePitch * static_cast<long>(m_lines.size());
    // The height left over, in 26.6 pixels. An image 100 high with a 40 pixel block and no outline
    // leaves 3840, so centred text starts at 1920, or pixel 30. If the text is taller than the box
    // this goes negative: centred text then runs over both edges and bottom-aligned text over the
    // top.
    const long roomY = static_cast<long>(m_imageHeight - 2 * outline) * 64 - blockH;
    const long top = outline * 64 + (m_vAlign == TextVAlignment::TOP      ? 0
                                     : m_vAlign == TextVAlignment::CENTER ? roomY / 2
                                                                          : roomY);
    const bool kerning = FT_HAS_KERNING(face);

    // If no stroker can be made it stays null, and the loop below starts at the fill pass, so the
    // text is still drawn without its border.
    FT_Stroker stroker = nullptr;
    if (outline > 0 && FT_Stroker_New(FontFaces::instance().library(), &stroker) == 0)
        FT_Stroker_Set(stroker, outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);

    // Outlines of all glyphs first, so no border covers a neighbouring glyph's fill.
    for (int pass = stroker != nullptr ? 0 : 1; pass < 2; ++pass) {
        for (std::size_t li = 0; li < m_lines.size(); ++li) {
            const Line& line = m_lines[li];
            // Free width is worked out per line, since lines of different length start at
            // different places when centred or right-aligned.
            const long roomX = static_cast<long>(m_imageWidth - 2 * outline) * 64 - line.width;
            long pen = outline * 64 + (m_hAlign == TextHAlignment::LEFT     ? 0
                                       : m_hAlign == TextHAlignment::CENTER ? roomX / 2
                                                                            : roomX);
            // With top 0, an ascender of 960 and a pitch of 1280, the second line's baseline is
            // 2240, or pixel row 35.
            const long baseline = top + m_ascender + m_linePitch * static_cast<long>(li);
            for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
                const char32_t c = line.glyphs[i];
                // Kerning and advances must be read the same way as in Measurer, or the drawn line
                // would not match the width used to wrap and align it.
                if (i > 0 && kerning) {
                    FT_Vector delta{0, 0};
                    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, line.glyphs[i - 1]), FT_Get_Char_Index(face, c),
                                       FT_KERNING_DEFAULT, &delta) == 0)
                        pen += delta.x;
                }
                drawGlyph(*image, face, c, pen, baseline, pass == 0 ? stroker : nullptr,
                          pass == 0 ? m_outlineColor : m_textColor);
                // Loaded again with the flags Measurer uses, because drawGlyph loads without
                // embedded bitmaps and may also return early.
                if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT) == 0)
                    pen += face->glyph->advance.x;
            }
        }
    }
    if (stroker != nullptr) FT_Stroker_Done(stroker);
    m_image = std::move(image);
    return m_image;
}

bool Label::shownText(std::string& out) const {
    out = m_text;
    return true;
}

void Label::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    std::shared_ptr<const Image> image = getImage();
    if (!image) return;
    list.add(imageQuad(*this, std::move(image), world, opacity));
}

}  // namespace engine
