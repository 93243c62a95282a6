#pragma once

#include <cstdint>
#include <functional>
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
    ~Sprite() override;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    static std::unique_ptr<Sprite> create(const std::string& file) { return std::make_unique<Sprite>(file); }
    static std::unique_ptr<Sprite> create() { return std::make_unique<Sprite>(); }

    /// Swaps the image; the content size follows the new image. Only the file's header is read here; the image
    /// is decoded ahead (by the texture cache, maybe on another thread) and handed to the sprite by finishLoads.
    void setTexture(const std::string& file);
    /// Hands every sprite made since the last call its decoded image, waiting for it if need be; a sprite whose
    /// file's data does not decode becomes empty (0 x 0, drawing nothing). The director calls it at the end of
    /// each frame step, except while a fade (requested or running) still hides the scene it leads to (the incoming
    /// scene's images decode meanwhile); tests that make sprites outside a frame step call it themselves.
    static void finishLoads();
    /// Runs `make`, keeping the loads of the sprites it makes out of finishLoads until releaseLoads with the hold it
    /// returns (a scene made ahead of its request, SceneAhead): their images decode meanwhile, and no frame of the
    /// scene that shows now waits for them. A sprite whose file changes after `make` loads as usual.
    static std::uint64_t holdLoads(const std::function<void()>& make);
    /// Hands the held sprites over at the next finishLoads, as if made now; 0 (no hold) is ignored.
    static void releaseLoads(std::uint64_t hold);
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

    /// The texture the sprite shows: handed over when decoded, or fetched by the renderer when it draws first.
    /// Held here so the texture cache sees it in use; fetched again when the file changes.
    struct DrawnTexture {
        std::shared_ptr<const Image> image;
        std::string file;
    };
    [[nodiscard]] DrawnTexture& drawnTexture() const { return m_drawn; }

private:
    static constexpr std::size_t kNotPending = static_cast<std::size_t>(-1);
    void forgetPendingLoad();

    std::string m_file;
    std::size_t m_pending = kNotPending;  // index among the sprites waiting for their image
    std::uint64_t m_hold = 0;             // the hold its load waits for (0: none)
    bool m_loaded = false;
    bool m_flipX = false;
    bool m_flipY = false;
    mutable DrawnTexture m_drawn;
};

}  // namespace engine
