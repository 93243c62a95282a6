#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Image.h"

namespace engine {

/// Horizontal placement of each line inside the label.
enum class TextHAlignment { LEFT, CENTER, RIGHT };
/// Vertical placement of the block of lines when the label is taller than its text.
enum class TextVAlignment { TOP, CENTER, BOTTOM };

/// A line or block of text drawn from a TrueType font file.
///
/// The font is looked up like an image (through the search paths); the size is in design units. The content
/// size is measured from the font when the text or the font settings change; the text is rasterized into an
/// image only when the label is drawn and kept until something that changes its pixels changes. A missing or
/// unreadable font leaves one `asset-missing` trace line, an estimated content size, and draws nothing.
class Label : public Node {
public:
    Label();
    ~Label() override;

    /// A label of `text` in the font `fontFile` at `size` design units. A `dimensions` width above zero
    /// wraps lines at that width and fixes the label's width; a height above zero fixes its height.
    static std::unique_ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile, float size,
                                                const Size& dimensions = Size(),
                                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                                TextVAlignment vAlignment = TextVAlignment::TOP);

    void setString(const std::string& text);
    [[nodiscard]] const std::string& getString() const { return m_text; }

    /// Switches font and size; false (with a trace line) when the font cannot be read.
    bool setTTF(const std::string& fontFile, float size);
    void setFontSize(float size);
    [[nodiscard]] const std::string& getFontFile() const { return m_fontFile; }
    [[nodiscard]] float getFontSize() const { return m_fontSize; }
    /// Whether the font was found and read.
    [[nodiscard]] bool hasFont() const;

    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    [[nodiscard]] TextHAlignment getHorizontalAlignment() const { return m_hAlign; }
    [[nodiscard]] TextVAlignment getVerticalAlignment() const { return m_vAlign; }

    /// Wraps lines at word boundaries so that none is wider than `width` design units (0: no wrapping). A
    /// word wider than the limit is broken between characters.
    void setMaxLineWidth(float width);
    [[nodiscard]] float getMaxLineWidth() const { return m_maxLineWidth; }
    /// Fixes the label's size (a component of 0 follows the text); a width also sets the wrapping width.
    void setDimensions(float width, float height);
    [[nodiscard]] Size getDimensions() const { return m_dimensions; }

    /// The colour of the glyphs (the node colour tints the whole label on top of it).
    void setTextColor(const Color4B& color);
    [[nodiscard]] const Color4B& getTextColor() const { return m_textColor; }
    /// Draws a border of `width` design units around every glyph; the label grows by the width on each side.
    void enableOutline(const Color4B& color, int width);
    void disableOutline();
    [[nodiscard]] int getOutlineSize() const { return m_outlineWidth; }
    [[nodiscard]] const Color4B& getOutlineColor() const { return m_outlineColor; }

    /// Lines after splitting at line breaks and wrapping.
    [[nodiscard]] std::size_t getStringNumLines() const { return m_lines.size(); }
    /// Distance between two baselines, in design units.
    [[nodiscard]] float getLineHeight() const { return m_lineHeight; }

    /// The rendered text (premultiplied), made now if it is out of date; null when there is nothing to show.
    [[nodiscard]] std::shared_ptr<const Image> getImage() const;

    [[nodiscard]] bool shownText(std::string& out) const override;
    void draw(DrawList& list, const Affine& world, std::uint8_t opacity) const override;

private:
    struct Line {
        std::u32string glyphs;
        long width = 0;  ///< 26.6 pixels
    };

    void loadFont();
    void relayout();
    [[nodiscard]] float pixelScale() const;

    std::string m_text;
    std::string m_fontFile;
    float m_fontSize = 12.f;
    std::string m_fontPath;
    bool m_fontMissing = false;
    TextHAlignment m_hAlign = TextHAlignment::LEFT;
    TextVAlignment m_vAlign = TextVAlignment::TOP;
    float m_maxLineWidth = 0.f;
    Size m_dimensions;
    Color4B m_textColor{255, 255, 255, 255};
    Color4B m_outlineColor{0, 0, 0, 255};
    int m_outlineWidth = 0;

    std::vector<Line> m_lines;
    float m_lineHeight = 0.f;
    float m_scale = 1.f;   ///< pixels per design unit the layout was made with
    long m_ascender = 0;   ///< 26.6 pixels
    long m_linePitch = 0;  ///< 26.6 pixels
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    mutable std::shared_ptr<const Image> m_image;
    mutable bool m_imageDirty = true;
};

}  // namespace engine
