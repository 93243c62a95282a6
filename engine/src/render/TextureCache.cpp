/*
 * Hands out shared images by name, loading PNG files on first use and keeping them within a byte
 * budget. Lookups try registered images first, then the resolved file path. Every new entry passes
 * through insert, which adds its size to the running total and then evicts. A use clock, raised by
 * each hit and insert, orders entries for eviction.
 */
#include "engine/render/TextureCache.h"

#include <vector>

#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"

namespace engine {

namespace {
// Generated images and files live in one map; the prefixes keep a name from colliding with a path.
std::string generatedKey(const std::string& name) {
    return "@" + name;
}
std::string fileKey(const std::string& path) {
    return "file:" + path;
}
}  // namespace

TextureCache* TextureCache::getInstance() {
    static TextureCache instance;
    return &instance;
}

std::shared_ptr<const Image> TextureCache::image(const std::string& file) {
    if (file.empty()) return nullptr;
    // A registered image wins over a file of the same name, and is found without resolving a path.
    if (auto it = m_entries.find(generatedKey(file)); it != m_entries.end()) {
        it->second.lastUse = ++m_clock;
        return it->second.image;
    }
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) return nullptr;
    const std::string key = fileKey(path);
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        it->second.lastUse = ++m_clock;
        return it->second.image;
    }
    // A file that failed to load is not read or traced again until purgeUnused or removeAll clears
    // the record.
    if (m_failed.count(key) != 0) return nullptr;
    auto loaded = std::make_shared<Image>();
    if (!loaded->loadPng(path)) {
        m_failed.insert(key);
        trace("asset-bad", file);
        return nullptr;
    }
    insert(key, loaded);
    return loaded;
}

void TextureCache::addImage(const std::string& name, std::shared_ptr<Image> image) {
    if (name.empty() || !image) return;
    insert(generatedKey(name), std::move(image));
}

// Tells only what is cached now: nothing is loaded, and the entry's last use stays unchanged.
bool TextureCache::contains(const std::string& name) const {
    if (m_entries.count(generatedKey(name)) != 0) return true;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    return !path.empty() && m_entries.count(fileKey(path)) != 0;
}

void TextureCache::insert(const std::string& key, std::shared_ptr<Image> image) {
    // The old entry goes first so its bytes leave the total: replacing 40 bytes with 50 gives 50,
    // not 90.
    if (auto it = m_entries.find(key); it != m_entries.end()) erase(it);
    m_bytes += image->bytes();
    // The caller holds the new image while eviction runs, so it is never dropped at once.
    std::shared_ptr<Image> keep = image;
    m_entries[key] = Entry{std::move(image), ++m_clock};
    evictOverBudget();
}

void TextureCache::erase(std::unordered_map<std::string, Entry>::iterator it) {
    // The total stays right only if bytes() still returns what insert added, so a cached image
    // must not change size.
    m_bytes -= it->second.image->bytes();
    m_entries.erase(it);
}

// Drops the least recently used idle image until the total fits. With a budget of 100 and 130
// held, dropping an idle 30 leaves 100, which is enough to stop.
void TextureCache::evictOverBudget() {
    while (m_bytes > m_budget) {
        auto victim = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            // A count of 1 means only the cache holds the image; dropping one in use would free no
            // memory.
            if (it->second.image.use_count() != 1) continue;
            if (victim == m_entries.end() || it->second.lastUse < victim->second.lastUse) victim = it;
        }
        // With everything in use, the total may stay over budget until a later insert or budget
        // change.
        if (victim == m_entries.end()) return;
        erase(victim);
    }
}

void TextureCache::purgeUnused() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.image.use_count() == 1) {
            m_bytes -= it->second.image->bytes();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    // Files that failed before get a new try after a purge.
    m_failed.clear();
}

// Images still held elsewhere outlive this, but are no longer counted, and the next request loads
// the file anew.
void TextureCache::removeAll() {
    m_entries.clear();
    m_failed.clear();
    m_bytes = 0;
}

void TextureCache::setMemoryBudget(std::size_t bytes) {
    m_budget = bytes;
    evictOverBudget();
}

}  // namespace engine
