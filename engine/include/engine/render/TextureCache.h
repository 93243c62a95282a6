#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/ImageLoader.h"
#include "engine/render/Image.h"

namespace engine {

/// Decoded images shared by every node that shows them, keyed by asset file (and by name for generated
/// images). Main thread only; `preload` decodes on worker threads, whose images the main thread takes in when
/// it asks for them, so that what is drawn and traced never depends on the workers' pace. A file replaced on
/// disk (another version: size, time or inode) is read again, whether its old image is cached or decoded ahead.
///
/// A texture counts as unused while the cache holds its only reference. When the bytes held go over the
/// memory budget, unused textures go first, least recently asked for first; textures in use are never
/// dropped, so the budget is a target, not a hard limit.
class TextureCache {
public:
    static TextureCache* getInstance();

    /// Default memory budget: 96 MB, what a phone's app can keep of images beside the rest.
    static constexpr std::size_t kDefaultBudget = std::size_t{96} * 1024 * 1024;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The image of an asset file, found through FileUtils; null when no asset folder holds a readable PNG of
    /// that name. An image registered with addImage under the same name takes precedence. A file that exists
    /// but does not decode leaves one `asset-bad <file>` trace line.
    [[nodiscard]] std::shared_ptr<const Image> image(const std::string& file);
    /// Registers a generated image (an embedded particle texture, a canvas) under a name; it replaces an
    /// image registered earlier under that name.
    void addImage(const std::string& name, std::shared_ptr<Image> image);
    /// Whether an image is registered or loaded under this name (no loading).
    [[nodiscard]] bool contains(const std::string& name) const;
    /// Whom a decoding ahead is for: the sprites being made now, or a scene made later.
    enum class Ahead { ForSpritesMade, ForLaterScene };
    /// Starts decoding asset files on the worker threads; image() takes each in, waiting if need be. For a later
    /// scene, files cached already are held until it has shown (or the scene after it), so that leaving the scene
    /// that shows them now does not drop them.
    void preload(const std::vector<std::string>& files, Ahead ahead = Ahead::ForSpritesMade);
    /// A scene began to show: decodings ahead started before the scene before it showed, and not taken in since,
    /// are dropped (a scene they were meant for did not come, or did not show them).
    void sceneShown();
    /// Blocks until the workers have nothing left to decode (tests and benchmarks, to take the threads' pace out).
    void waitForDecodesAhead();
    /// Images decoded on the main thread, and taken in from the workers, since the start (tests read it).
    [[nodiscard]] std::uint64_t decodedHere() const { return m_decodedHere; }
    [[nodiscard]] std::uint64_t decodedAhead() const { return m_decodedAhead; }
    /// Decodings started (each file once until it is taken in or dropped).
    [[nodiscard]] std::uint64_t decodesStarted() const { return m_decodesStarted; }
    /// Decodings ahead dropped by sceneShown, or because their file changed on disk before they were taken in.
    [[nodiscard]] std::uint64_t droppedAhead() const { return m_droppedAhead; }

    /// When sprites' images decode. Ahead (the default, for a window): on the worker threads as sprites are made and
    /// for a later scene, handed to each sprite by Sprite::finishLoads. OnFirstRead (a headless run, which draws only
    /// its shots): Sprite::finishLoads only learns whether each file decodes (see decodes) and the pixels are decoded
    /// when first read (drawn, a canvas dab, a progress bar). Sizes, traces and pixels are the same either way; the
    /// cache holds only what was read.
    enum class Decoding { Ahead, OnFirstRead };
    void setDecoding(Decoding decoding);
    [[nodiscard]] Decoding decoding() const { return m_decoding; }
    /// Whether an asset file decodes, as image() would find it, holding no pixels: a version of a file is decoded
    /// once to know (and then let go), a file that does not decode traced as asset-bad as image() traces it.
    /// `foundAt`: the file's path when the caller has just found it (empty: looked up through FileUtils).
    [[nodiscard]] bool decodes(const std::string& file, const std::string& foundAt = {});
    /// Starts learning on the worker threads whether an asset file, found at `path`, decodes (decoding it row by row,
    /// keeping nothing); decodes() takes the verdict in, waiting for it if need be. Nothing starts for a file whose
    /// verdict is known.
    void startCheck(const std::string& file, const std::string& path);

    /// Drops every texture no node uses; called when the running scene changes.
    void purgeUnused();
    /// Drops every texture (nodes keep the images they hold) and every decoding ahead.
    void removeAll();

    /// Past the budget, unused textures are dropped, each with a `texture-evict <file> <bytes>` trace line.
    void setMemoryBudget(std::size_t bytes);
    [[nodiscard]] std::size_t getMemoryBudget() const { return m_budget; }
    /// Bytes of pixel data held by the cache.
    [[nodiscard]] std::size_t bytesHeld() const { return m_bytes; }
    [[nodiscard]] std::size_t textureCount() const { return m_entries.size(); }

private:
    TextureCache();
    struct Job {
        std::string path;
        std::optional<FileVersion> version;  // the file when the job was started
        std::uint64_t shown = 0;             // scenes shown before the job was started
        std::shared_ptr<Image> image;        // null once decoded when the file does not decode
        bool checkOnly = false;              // learns only whether the file decodes
        bool decodes = false;                // once done, for a check
        bool started = false;
        bool done = false;
    };
    void startJob(const std::string& key, const std::string& path, bool checkOnly = false);
    // A check's verdict once done (waiting for a worker running it); none when there is no check of this version of
    // the file or no worker has started it yet (the caller checks it then).
    std::optional<bool> finishCheck(const std::string& key, const std::optional<FileVersion>& version);
    // The job's image once decoded (null when it does not decode or the file is no longer the version it
    // decoded); waits for a worker running it, or leaves it to the caller when no worker has started it yet.
    std::shared_ptr<Image> finishJob(const std::string& key, const std::optional<FileVersion>& version);
    void work();
    void stopWorkers();
    // Registers an image decoded ahead, or decodes it here when there is none.
    std::shared_ptr<const Image> taken(const std::string& file, const std::string& key, const std::string& path,
                                       const std::optional<FileVersion>& version, std::shared_ptr<Image> loaded);

    struct Entry {
        std::shared_ptr<Image> image;
        std::uint64_t lastUse = 0;
        std::string name;                    // the file or generated name, for the eviction trace
        std::optional<FileVersion> version;  // the file it was decoded from (none for generated images)
    };
    void insert(const std::string& key, std::shared_ptr<Image> image, const std::string& name,
                const std::optional<FileVersion>& version = std::nullopt);
    void erase(std::unordered_map<std::string, Entry>::iterator it);
    void evictOverBudget();

    std::unordered_map<std::string, Entry> m_entries;
    // Files that exist but do not decode, with the version that failed: not retried every frame.
    std::unordered_map<std::string, std::optional<FileVersion>> m_failed;
    // Files that decoded, with the version that did: kept when their images are let go.
    std::unordered_map<std::string, std::optional<FileVersion>> m_decodes;
    Decoding m_decoding = Decoding::Ahead;
    std::size_t m_budget = kDefaultBudget;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
    std::uint64_t m_decodedHere = 0;
    std::uint64_t m_decodedAhead = 0;
    std::uint64_t m_droppedAhead = 0;
    std::uint64_t m_decodesStarted = 0;
    std::uint64_t m_scenesShown = 0;
    // Cached images held for a later scene, with the scenes shown before they were asked for.
    struct Held {
        std::shared_ptr<Image> image;
        std::uint64_t shown = 0;
    };
    std::unordered_map<std::string, Held> m_held;

    // Decoding ahead: jobs by key, the queue of keys not yet started, the workers.
    std::mutex m_jobLock;
    std::condition_variable m_jobChanged;
    std::unordered_map<std::string, std::shared_ptr<Job>> m_jobs;
    std::unordered_map<std::string, std::shared_ptr<Job>> m_checks;  // by key; scenes shown leave them alone
    std::deque<std::shared_ptr<Job>> m_queue;
    int m_busy = 0;  // jobs a worker is decoding
    std::vector<std::thread> m_workers;
    bool m_stopping = false;
};

}  // namespace engine
