#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"

namespace engine {

class Image;

/// A node that shows one image, whose content size is the image's size. A missing image gives a 0 x 0
/// sprite and one `asset-missing` trace line.
class Sprite : public Node {
public:
    Sprite();
    explicit Sprite(const std::string& file);
    static std::unique_ptr<Sprite> create(const std::string& file) { return std::make_unique<Sprite>(file); }
    static std::unique_ptr<Sprite> create() { return std::make_unique<Sprite>(); }

    /// Swaps the image; the content size follows the new image.
    void setTexture(const std::string& file);
    /// The file name of the image the sprite shows now (empty for none).
    [[nodiscard]] const std::string& getTextureFile() const { return m_file; }
    /// Whether the image was found.
    [[nodiscard]] bool hasTexture() const { return m_loaded; }
    [[nodiscard]] std::string shownImage() const override { return m_file; }

    void setFlippedX(bool f) { m_flipX = f; }
    void setFlippedY(bool f) { m_flipY = f; }
    [[nodiscard]] bool isFlippedX() const { return m_flipX; }
    [[nodiscard]] bool isFlippedY() const { return m_flipY; }

    /// Adds the sprite's image as one quad (through the installed CoreDrawer). A subclass that overrides
    /// draw() replaces this; it calls Sprite::draw to show the image as well.
    void draw(DrawList& list, const Affine& world, std::uint8_t opacity) const override;

    /// The texture the sprite drew last. The renderer keeps it here so the texture cache sees it in use, and
    /// fetches it again when the file changes.
    struct DrawnTexture {
        std::shared_ptr<const Image> image;
        std::string file;
    };
    [[nodiscard]] DrawnTexture& drawnTexture() const { return m_drawn; }

private:
    std::string m_file;
    bool m_loaded = false;
    bool m_flipX = false;
    bool m_flipY = false;
    mutable DrawnTexture m_drawn;
};

}  // namespace engine
