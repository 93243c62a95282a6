#include "engine/render/TextureCache.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <vector>

#include "engine/core/ImageLoader.h"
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

// Sprites decode their images through the cache: started when a sprite is made, taken in when finished.
class CacheLoader : public ImageLoader {
public:
    void start(const std::string& file, const std::string&) override { TextureCache::getInstance()->preload({file}); }
    Finished finish(const std::string& file) override {
        std::shared_ptr<const Image> image = TextureCache::getInstance()->image(file);
        const bool decodes = image != nullptr;
        return {decodes, std::move(image)};
    }
    void startAhead(const std::vector<std::string>& files) override {
        TextureCache::getInstance()->preload(files, TextureCache::Ahead::ForLaterScene);
    }
    void sceneShown() override { TextureCache::getInstance()->sceneShown(); }
};

// Decodes no pixels ahead and hands no image over: the first reader of a sprite's pixels decodes them. Whether each
// file decodes is learnt on the worker threads from when its sprite is made, and taken in at the loads.
class FirstReadLoader : public ImageLoader {
public:
    // The file is looked up where the sprite found it, sparing the search of the asset folders at every load.
    void start(const std::string& file, const std::string& path) override {
        m_paths[file] = path;
        TextureCache::getInstance()->startCheck(file, path);
    }
    Finished finish(const std::string& file) override {
        auto it = m_paths.find(file);
        return {TextureCache::getInstance()->decodes(file, it != m_paths.end() ? it->second : std::string()), nullptr};
    }
    void startAhead(const std::vector<std::string>&) override {}
    void sceneShown() override {}

private:
    // Where each file was found when a sprite last read its header (every finish follows its sprite's start).
    std::unordered_map<std::string, std::string> m_paths;
};

TextureCache* TextureCache::getInstance() {
    static TextureCache instance;
    return &instance;
}

TextureCache::TextureCache() {
#ifdef __GLIBC__
    // Images are decoded on the workers and let go on the main thread. With an arena per thread, what a worker's
    // images leave behind stays in that worker's arena, and the process grows from scene to scene: one arena for all
    // keeps freed pixels reusable by every thread (the threads allocate a few blocks per image, so they seldom wait).
    ::mallopt(M_ARENA_MAX, 1);
#endif
    setDecoding(Decoding::Ahead);
}

void TextureCache::setDecoding(Decoding decoding) {
    static CacheLoader ahead;
    static FirstReadLoader onFirstRead;
    m_decoding = decoding;
    setImageLoader(decoding == Decoding::Ahead ? static_cast<ImageLoader*>(&ahead) : &onFirstRead);
}

bool TextureCache::decodes(const std::string& file, const std::string& foundAt) {
    if (file.empty()) return false;
    if (m_entries.count(generatedKey(file)) != 0) return true;
    const std::string path = foundAt.empty() ? FileUtils::getInstance()->fullPathForFilename(file) : foundAt;
    if (path.empty()) return false;
    const std::string key = fileKey(path);
    const std::optional<FileVersion> version = fileVersion(path);
    if (auto it = m_entries.find(key); it != m_entries.end() && it->second.version == version) return true;
    if (auto it = m_decodes.find(key); it != m_decodes.end() && it->second == version) return true;
    if (auto it = m_failed.find(key); it != m_failed.end()) {
        if (it->second == version) return false;
        m_failed.erase(it);
    }
    // Checked with image()'s decoding, so that both find the same files bad.
    std::optional<bool> verdict = finishCheck(key, version);
    if (verdict) {
        ++m_decodedAhead;
    } else {
        ++m_decodedHere;
        verdict = Image::pngDecodes(path);
    }
    if (*verdict) {
        m_decodes[key] = version;
        return true;
    }
    m_failed[key] = version;
    trace("asset-bad", file);
    return false;
}

void TextureCache::startCheck(const std::string& file, const std::string& path) {
    if (file.empty() || path.empty() || m_entries.count(generatedKey(file)) != 0) return;
    const std::string key = fileKey(path);
    // A known verdict is taken as it is when its version is still the file's; one of another version is checked
    // again by decodes().
    if (m_decodes.count(key) != 0 || m_failed.count(key) != 0) return;
    startJob(key, path, true);
}

std::optional<bool> TextureCache::finishCheck(const std::string& key, const std::optional<FileVersion>& version) {
    std::unique_lock<std::mutex> lock(m_jobLock);
    auto it = m_checks.find(key);
    if (it == m_checks.end()) return std::nullopt;
    std::shared_ptr<Job> job = it->second;
    m_checks.erase(it);
    if (job->version != version || !job->started) {
        // Replaced on disk since (checked again here), or not begun (checking it here is sooner than waiting).
        if (job->version != version) ++m_droppedAhead;
        job->started = true;
        return std::nullopt;
    }
    m_jobChanged.wait(lock, [&job] { return job->done; });
    return job->decodes;
}

TextureCache::~TextureCache() {
    setImageLoader(nullptr);
    stopWorkers();
}

namespace {
// Registered before main, so that sprites made before anything draws decode ahead too.
[[maybe_unused]] const bool g_registered = TextureCache::getInstance() != nullptr;
}  // namespace

std::shared_ptr<const Image> TextureCache::image(const std::string& file) {
    if (file.empty()) return nullptr;
    if (auto it = m_entries.find(generatedKey(file)); it != m_entries.end()) {
        it->second.lastUse = ++m_clock;
        return it->second.image;
    }
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) return nullptr;
    const std::string key = fileKey(path);
    const std::optional<FileVersion> version = fileVersion(path);
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        if (it->second.version == version) {
            it->second.lastUse = ++m_clock;
            m_held.erase(key);
            return it->second.image;
        }
        // Replaced on disk: the nodes showing the old image keep it; the cache reads the file again.
        erase(it);
    }
    if (auto it = m_failed.find(key); it != m_failed.end()) {
        if (it->second == version) return nullptr;
        m_failed.erase(it);
    }
    return taken(file, key, path, version, finishJob(key, version));
}

std::shared_ptr<const Image> TextureCache::taken(const std::string& file, const std::string& key,
                                                 const std::string& path, const std::optional<FileVersion>& version,
                                                 std::shared_ptr<Image> loaded) {
    if (!loaded) {
        loaded = std::make_shared<Image>();
        ++m_decodedHere;
        if (!loaded->loadPng(path, Image::Trim::Visible)) loaded.reset();
    } else {
        ++m_decodedAhead;
    }
    if (!loaded) {
        m_failed[key] = version;
        trace("asset-bad", file);
        return nullptr;
    }
    m_decodes[key] = version;
    insert(key, loaded, file, version);
    return loaded;
}

void TextureCache::preload(const std::vector<std::string>& files, Ahead ahead) {
    for (const std::string& file : files) {
        if (file.empty() || m_entries.count(generatedKey(file)) != 0) continue;
        const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty()) continue;
        const std::string key = fileKey(path);
        if (auto it = m_entries.find(key); it != m_entries.end() && it->second.version == fileVersion(path)) {
            // Cached already: held, so that leaving the scene that shows it now does not let it go.
            if (ahead == Ahead::ForLaterScene) m_held[key] = Held{it->second.image, m_scenesShown};
            continue;
        }
        if (auto it = m_failed.find(key); it != m_failed.end() && it->second == fileVersion(path)) continue;
        startJob(key, path);
    }
}

void TextureCache::startJob(const std::string& key, const std::string& path, bool checkOnly) {
    const std::optional<FileVersion> version = fileVersion(path);
    std::lock_guard<std::mutex> lock(m_jobLock);
    auto& jobs = checkOnly ? m_checks : m_jobs;
    if (auto it = jobs.find(key); it != jobs.end()) {
        // Started again for a later scene: kept until that one has shown too.
        if (it->second->version == version) {
            it->second->shown = m_scenesShown;
            return;
        }
        it->second->started = true;  // a queued decode of the old file is skipped
        jobs.erase(it);
        ++m_droppedAhead;
    }
    auto job = std::make_shared<Job>();
    ++m_decodesStarted;
    job->checkOnly = checkOnly;
    job->path = path;
    job->version = version;
    job->shown = m_scenesShown;
    jobs[key] = job;
    m_queue.push_back(job);
    if (m_workers.empty()) {
        // One core stays for the main thread. Decoding comes in bursts, when a scene is made behind a fade and the
        // frames are light: four workers at most, half of a phone's cores.
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const unsigned count = std::min(4u, cores - 1);
        for (unsigned i = 0; i < count; ++i) m_workers.emplace_back([this] { work(); });
    }
    m_jobChanged.notify_one();
}

void TextureCache::work() {
    std::unique_lock<std::mutex> lock(m_jobLock);
    for (;;) {
        m_jobChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping) return;
        std::shared_ptr<Job> job = m_queue.front();
        m_queue.pop_front();
        if (job->started) continue;
        job->started = true;
        ++m_busy;
        lock.unlock();
        std::shared_ptr<Image> image;
        bool ok = false;
        if (job->checkOnly) {
            ok = Image::pngDecodes(job->path);
        } else {
            image = std::make_shared<Image>();
            ok = image->loadPng(job->path, Image::Trim::Visible);
        }
        lock.lock();
        job->decodes = ok;
        job->image = ok ? std::move(image) : nullptr;
        job->done = true;
        --m_busy;
        m_jobChanged.notify_all();
    }
}

std::shared_ptr<Image> TextureCache::finishJob(const std::string& key, const std::optional<FileVersion>& version) {
    std::unique_lock<std::mutex> lock(m_jobLock);
    auto it = m_jobs.find(key);
    if (it == m_jobs.end()) return nullptr;
    std::shared_ptr<Job> job = it->second;
    m_jobs.erase(it);
    if (job->version != version) {
        // The file was replaced after the decode began: read it again here.
        job->started = true;
        ++m_droppedAhead;
        return nullptr;
    }
    if (!job->started) {
        // Not begun: decoding it here is sooner than waiting for a worker.
        job->started = true;
        return nullptr;
    }
    m_jobChanged.wait(lock, [&job] { return job->done; });
    if (job->image) return job->image;
    // A failed decode ahead is decoded again here, so that its failure is found on the main thread.
    return nullptr;
}

void TextureCache::sceneShown() {
    std::lock_guard<std::mutex> lock(m_jobLock);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->second->shown < m_scenesShown) {
            it->second->started = true;  // skipped when still queued
            it = m_jobs.erase(it);
            ++m_droppedAhead;
        } else {
            ++it;
        }
    }
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->second.shown < m_scenesShown) {
            it = m_held.erase(it);
            ++m_droppedAhead;
        } else {
            ++it;
        }
    }
    ++m_scenesShown;
}

void TextureCache::waitForDecodesAhead() {
    std::unique_lock<std::mutex> lock(m_jobLock);
    m_jobChanged.wait(lock, [this] { return m_busy == 0 && m_queue.empty(); });
}

void TextureCache::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_jobLock);
        m_stopping = true;
        m_queue.clear();
    }
    m_jobChanged.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    m_workers.clear();
    std::lock_guard<std::mutex> lock(m_jobLock);
    m_jobs.clear();
    m_checks.clear();
    m_stopping = false;
}

void TextureCache::addImage(const std::string& name, std::shared_ptr<Image> image) {
    if (name.empty() || !image) return;
    insert(generatedKey(name), std::move(image), name);
}

// Tells only what is cached now: nothing is loaded, and the entry's last use stays unchanged.
bool TextureCache::contains(const std::string& name) const {
    if (m_entries.count(generatedKey(name)) != 0) return true;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
    return !path.empty() && m_entries.count(fileKey(path)) != 0;
}

void TextureCache::insert(const std::string& key, std::shared_ptr<Image> image, const std::string& name,
                          const std::optional<FileVersion>& version) {
    if (auto it = m_entries.find(key); it != m_entries.end()) erase(it);
    m_bytes += image->bytes();
    // The caller holds the new image while eviction runs, so it is never dropped at once.
    std::shared_ptr<Image> keep = image;
    m_entries[key] = Entry{std::move(image), ++m_clock, name, version};
    evictOverBudget();
}

void TextureCache::erase(std::unordered_map<std::string, Entry>::iterator it) {
    // The total stays right only if bytes() still returns what insert added, so a cached image
    // must not change size.
    m_bytes -= it->second.image->bytes();
    m_entries.erase(it);
}

void TextureCache::evictOverBudget() {
    while (m_bytes > m_budget) {
        auto victim = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.image.use_count() != 1) continue;
            if (victim == m_entries.end() || it->second.lastUse < victim->second.lastUse) victim = it;
        }
        if (victim == m_entries.end()) return;
        trace("texture-evict", victim->second.name + " " + std::to_string(victim->second.image->bytes()));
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

void TextureCache::removeAll() {
    stopWorkers();
    m_held.clear();
    m_entries.clear();
    m_failed.clear();
    m_decodes.clear();
    m_bytes = 0;
}

void TextureCache::setMemoryBudget(std::size_t bytes) {
    m_budget = bytes;
    evictOverBudget();
}

}  // namespace engine
