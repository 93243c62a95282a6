#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/render/Image.h"

namespace engine {

/// Decoded images shared by every node that shows them, keyed by asset file (and by name for generated
/// images). Main thread only.
///
/// A texture counts as unused while the cache holds its only reference. When the bytes held go over the
/// memory budget, unused textures go first, least recently asked for first; textures in use are never
/// dropped, so the budget is a target, not a hard limit.
class TextureCache {
public:
    static TextureCache* getInstance();

    /// Default memory budget: 192 MB.
    static constexpr std::size_t kDefaultBudget = std::size_t{192} * 1024 * 1024;

    /// The image of an asset file, found through FileUtils; null when no asset folder holds a readable PNG of
    /// that name. An image registered with addImage under the same name takes precedence. A file that exists
    /// but does not decode leaves one `asset-bad <file>` trace line.
    [[nodiscard]] std::shared_ptr<const Image> image(const std::string& file);
    /// Registers a generated image (an embedded particle texture, a canvas) under a name; it replaces an
    /// image registered earlier under that name.
    void addImage(const std::string& name, std::shared_ptr<Image> image);
    /// Whether an image is registered or loaded under this name (no loading).
    [[nodiscard]] bool contains(const std::string& name) const;

    /// Drops every texture no node uses; called when the running scene changes.
    void purgeUnused();
    /// Drops every texture (nodes keep the images they hold).
    void removeAll();

    void setMemoryBudget(std::size_t bytes);
    [[nodiscard]] std::size_t getMemoryBudget() const { return m_budget; }
    /// Bytes of pixel data held by the cache.
    [[nodiscard]] std::size_t bytesHeld() const { return m_bytes; }
    [[nodiscard]] std::size_t textureCount() const { return m_entries.size(); }

private:
    TextureCache() = default;
    struct Entry {
        std::shared_ptr<Image> image;
        std::uint64_t lastUse = 0;
    };
    void insert(const std::string& key, std::shared_ptr<Image> image);
    void erase(std::unordered_map<std::string, Entry>::iterator it);
    void evictOverBudget();

    std::unordered_map<std::string, Entry> m_entries;
    std::unordered_set<std::string> m_failed;  // files that exist but do not decode: not retried every frame
    std::size_t m_budget = kDefaultBudget;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
};

}  // namespace engine
