#include "engine/fx/ParticleSystem.h"

#include <zlib.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <pugixml.hpp>

#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/host/Random.h"
#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// parseConfig() refuses a count above this, whereas apply() merely lowers one above kMaxParticles.
constexpr int kMaxParticlesLimit = 100000;
// load() leaves a larger file unread and reports it as bad.
constexpr std::size_t kMaxPlistBytes = std::size_t{16} * 1024 * 1024;
// Inflated embedded images larger than this are refused (a corrupt or hostile stream).
constexpr std::size_t kMaxInflatedBytes = std::size_t{64} * 1024 * 1024;
constexpr float kPi = 3.14159265358979323846f;

float radians(float degrees) {
    return degrees * kPi / 180.f;
}
// Stretches 0..1 to -1..1, so a variance spreads to both sides of its base value: 0.75 becomes
// 0.5, half the variance added.
float random11() {
    return random01() * 2.f - 1.f;
}
float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// Holds the plist values as text and converts them on request. Bad numbers are only noted in
// `bad`, which lets parseConfig() read all its fields first and check for errors once.
struct PlistValues {
    std::map<std::string, std::string> values;
    std::string bad;  // the first key whose value is not a number where one is needed

    [[nodiscard]] bool has(const std::string& key) const { return values.count(key) != 0; }
    float number(const std::string& key, float fallback) {
        auto it = values.find(key);
        if (it == values.end()) return fallback;
        const char* text = it->second.c_str();
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        while (end != nullptr && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
        // The whole text must be a finite number: "12" followed by spaces passes, "12px" and "inf"
        // do not. A missing key is no error and has already returned the fallback.
        if (end == text || end == nullptr || *end != '\0' || !std::isfinite(v)) {
            if (bad.empty()) bad = key;
            return fallback;
        }
        // Converting a double beyond the float range is undefined, so 1e300 becomes FLT_MAX first.
        return static_cast<float>(std::clamp(v, -double{FLT_MAX}, double{FLT_MAX}));
    }
    // A number read as an int, clamped to the int range.
    int integer(const std::string& key, int fallback) {
        const double v = number(key, static_cast<float>(fallback));
        // The limits are tested before the cast because an out-of-range cast to int is undefined.
        // Fractions are cut towards zero, so 2.9 reads as 2.
        if (v >= 2147483647.0) return INT_MAX;
        if (v <= -2147483648.0) return INT_MIN;
        return static_cast<int>(v);
    }
    std::string text(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

// Maps a GL blend constant to the engine's factor. `known` is needed because an unknown value
// returns One, which is also the proper result for 1.
BlendFactor glFactor(int gl, bool& known) {
    known = true;
    switch (gl) {
        case 0:
            return BlendFactor::Zero;
        case 1:
            return BlendFactor::One;
        case 0x0300:
            return BlendFactor::SrcColor;
        case 0x0301:
            return BlendFactor::OneMinusSrcColor;
        case 0x0302:
            return BlendFactor::SrcAlpha;
        case 0x0303:
            return BlendFactor::OneMinusSrcAlpha;
        case 0x0304:
            return BlendFactor::DstAlpha;
        case 0x0305:
            return BlendFactor::OneMinusDstAlpha;
        default:
            known = false;
            return BlendFactor::One;
    }
}

// Designer files name blends for straight-alpha textures; ours are premultiplied, so the straight "over"
// becomes the premultiplied one.
BlendFunc blendFromGl(int src, int dst) {
    bool knownSrc = false;
    bool knownDst = false;
    BlendFunc f{glFactor(src, knownSrc), glFactor(dst, knownDst)};
    // One unknown factor discards the pair, so a valid half is not combined with a guess.
    if (!knownSrc || !knownDst) return BlendFunc::NORMAL;
    // 770 and 771 in a file are 0x0302 and 0x0303, the straight pair replaced here. The defaults 1
    // and 771 pass through as One and OneMinusSrcAlpha.
    if (f.src == BlendFactor::SrcAlpha && f.dst == BlendFactor::OneMinusSrcAlpha) return BlendFunc::NORMAL;
    return f;
}

// Collects six bits per character and writes a byte whenever eight are ready. "TW" gives 19 and
// 22, so acc is 1238; shifted right by the 4 spare bits that is 77, the letter M. Whitespace is
// skipped, other foreign characters fail, and so does input that yields no bytes.
bool decodeBase64(const std::string& in, std::vector<unsigned char>& out) {
    out.clear();
    out.reserve(in.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (const char ch : in) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else if (ch == '=') {
            padding = true;
            continue;
        } else if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t')
            continue;
        else
            return false;
        // Once a '=' has been seen, only more '=' or whitespace may follow.
        if (padding) return false;
        // Old bits may run off the top of acc; fewer than eight unread bits are ever carried over,
        // so nothing needed is lost.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((acc >> bits) & 0xffu));
        }
    }
    return !out.empty();
}

// Inflates a gzip or zlib stream (detected from its header).
bool inflateData(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    z_stream zs{};
    // 15 is the largest window zlib supports, and adding 32 turns on the gzip or zlib header
    // detection.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    int rc = Z_OK;
    unsigned char chunk[16384];
    while (rc != Z_STREAM_END) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        // Only the part of the chunk that inflate() filled is appended. The size check follows
        // each chunk, so output passes the limit by at most one chunk before it is refused.
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
        if (out.size() > kMaxInflatedBytes) {
            rc = Z_DATA_ERROR;
            break;
        }
        // All input is used and inflate() still had room to write, so the stream was cut short
        // before its end marker.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_DATA_ERROR;
            break;
        }
    }
    // The loop leaves by break, not return, so that this call frees zlib's state on failure too.
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

std::shared_ptr<Image> decodeEmbedded(const std::string& base64) {
    std::vector<unsigned char> raw;
    if (!decodeBase64(base64, raw)) return nullptr;
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> png;
    // The data may be a bare PNG or a compressed one. The signature tells which, and both paths
    // must end in bytes that load as a PNG.
    if (raw.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, raw.begin())) {
        png = std::move(raw);
    } else if (!inflateData(raw, png)) {
        return nullptr;
    }
    auto image = std::make_shared<Image>();
    if (!image->loadPngFromMemory(png.data(), png.size())) return nullptr;
    return image;
}

// Keeps the trailing slash so a name can be appended directly: "fx/fire.plist" gives "fx/", and a
// name without a slash gives an empty string.
std::string directoryOf(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

// Builds the settings in a local config and moves them to `out` only after every check has passed.
// On failure `out` is untouched and `error` says why.
bool ParticleSystem::parseConfig(const std::string& xml, ParticleConfig& out, std::string& error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        error = std::string("xml: ") + parsed.description();
        return false;
    }
    // Accepts a dict inside a plist element or a bare dict at the root.
    pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) dict = doc.child("dict");
    if (!dict) {
        error = "no top-level dict";
        return false;
    }
    PlistValues v;
    // Keys and values are siblings, so each value is the node right after its key. Another key
    // there, or nothing, means the value is missing. A repeated key keeps its last value.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node value = key.next_sibling();
        if (!value || std::string(value.name()) == "key") {
            error = std::string("key without a value: ") + key.child_value();
            return false;
        }
        const std::string type = value.name();
        // Plist booleans are empty elements whose name is the value; storing 1 or 0 lets number()
        // read them.
        if (type == "true" || type == "false")
            v.values[key.child_value()] = type == "true" ? "1" : "0";
        else
            v.values[key.child_value()] = value.child_value();
    }
    // Most other keys have usable defaults. A missing particleLifespan reads as 0 and is refused
    // further down.
    if (!v.has("maxParticles")) {
        error = "no maxParticles";
        return false;
    }

    ParticleConfig c;
    const float maxParticles = v.number("maxParticles", 0.f);
    // A missing duration becomes -1, and update() takes a negative duration as emission without
    // end.
    c.duration = v.number("duration", -1.f);
    c.mode = v.number("emitterType", 0.f) == 1.f ? EmitterMode::Radius : EmitterMode::Gravity;
    const int positionType = v.integer("positionType", 0);
    c.positionType = positionType == 1   ? ParticlePositionType::Relative
                     : positionType == 2 ? ParticlePositionType::Grouped
                                         : ParticlePositionType::Free;
    c.angle = v.number("angle", 0.f);
    c.angleVariance = v.number("angleVariance", 0.f);
    c.speed = v.number("speed", 0.f);
    c.speedVariance = v.number("speedVariance", 0.f);
    c.gravity = Vec2(v.number("gravityx", 0.f), v.number("gravityy", 0.f));
    c.radialAccel = v.number("radialAcceleration", 0.f);
    c.radialAccelVariance = v.number("radialAccelVariance", 0.f);
    c.tangentialAccel = v.number("tangentialAcceleration", 0.f);
    c.tangentialAccelVariance = v.number("tangentialAccelVariance", 0.f);
    c.maxRadius = v.number("maxRadius", 0.f);
    c.maxRadiusVariance = v.number("maxRadiusVariance", 0.f);
    c.minRadius = v.number("minRadius", 0.f);
    c.minRadiusVariance = v.number("minRadiusVariance", 0.f);
    c.rotatePerSecond = v.number("rotatePerSecond", 0.f);
    c.rotatePerSecondVariance = v.number("rotatePerSecondVariance", 0.f);
    c.lifespan = v.number("particleLifespan", 0.f);
    c.lifespanVariance = v.number("particleLifespanVariance", 0.f);
    c.startSize = v.number("startParticleSize", 0.f);
    c.startSizeVariance = v.number("startParticleSizeVariance", 0.f);
    // The default of -1 tells emit() that the particle has no finish size to grow or shrink
    // towards.
    c.finishSize = v.number("finishParticleSize", -1.f);
    c.finishSizeVariance = v.number("finishParticleSizeVariance", 0.f);
    c.rotationStart = v.number("rotationStart", 0.f);
    c.rotationStartVariance = v.number("rotationStartVariance", 0.f);
    c.rotationEnd = v.number("rotationEnd", 0.f);
    c.rotationEndVariance = v.number("rotationEndVariance", 0.f);
    auto color = [&v](const std::string& prefix, const Color4F& fallback) {
        return Color4F{v.number(prefix + "Red", fallback.r), v.number(prefix + "Green", fallback.g),
                       v.number(prefix + "Blue", fallback.b), v.number(prefix + "Alpha", fallback.a)};
    };
    c.startColor = color("startColor", Color4F{1.f, 1.f, 1.f, 1.f});
    c.startColorVariance = color("startColorVariance", Color4F{0.f, 0.f, 0.f, 0.f});
    c.finishColor = color("finishColor", Color4F{1.f, 1.f, 1.f, 1.f});
    c.finishColorVariance = color("finishColorVariance", Color4F{0.f, 0.f, 0.f, 0.f});
    c.sourcePosition = Vec2(v.number("sourcePositionx", 0.f), v.number("sourcePositiony", 0.f));
    c.sourcePositionVariance = Vec2(v.number("sourcePositionVariancex", 0.f), v.number("sourcePositionVariancey", 0.f));
    c.blend = blendFromGl(v.integer("blendFuncSource", 1), v.integer("blendFuncDestination", 771));
    c.textureFileName = v.text("textureFileName");
    c.textureImageData = v.text("textureImageData");

    // This has to come after the last number() call, since each of them may set `bad`.
    if (!v.bad.empty()) {
        error = "not a number: " + v.bad;
        return false;
    }
    // Tested as a float, before the cast to int below: 0.5 is refused, while 250.7 passes and is
    // cut to 250.
    if (!(maxParticles >= 1.f) || maxParticles > static_cast<float>(kMaxParticlesLimit)) {
        error = "maxParticles out of range";
        return false;
    }
    if (!(c.lifespan > 0.f)) {
        error = "particleLifespan not above 0";
        return false;
    }
    c.maxParticles = static_cast<int>(maxParticles);
    out = std::move(c);
    return true;
}

ParticleSystem::ParticleSystem() {
    scheduleUpdate();
}

ParticleSystem::ParticleSystem(const std::string& plistFile) : ParticleSystem() {
    load(plistFile);
}

ParticleSystem::~ParticleSystem() = default;

// No file is involved, so m_file is still empty and apply() uses "(settings)" in its messages.
std::unique_ptr<ParticleSystem> ParticleSystem::create(const ParticleConfig& config,
                                                       std::shared_ptr<const Image> texture) {
    auto system = std::make_unique<ParticleSystem>();
    system->apply(config, std::move(texture));
    return system;
}

// What one particle file holds, parsed once and shared by every emitter of the file while its text stays the
// same. The embedded image, decoded on first need, is kept here too: a stream that inflates to nothing usable
// (a gzip bomb) is inflated once, not once an emitter.
struct ParticleSystem::ParsedFile {
    std::string text;
    bool parsed = false;
    ParticleConfig config;
    bool imageDecoded = false;
    std::shared_ptr<Image> image;
};

namespace {

ParticleSystem::FileStats g_fileStats;

std::string readPlistText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string xml;
    if (!in) return xml;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size <= 0 || static_cast<std::size_t>(size) > kMaxPlistBytes) return xml;
    xml.resize(static_cast<std::size_t>(size));
    in.read(xml.data(), size);
    if (!in) xml.clear();
    return xml;
}

}  // namespace

ParticleSystem::FileStats ParticleSystem::fileStats() {
    return g_fileStats;
}

// One entry per full path: a file whose text changed is parsed again and replaces its entry.
std::shared_ptr<ParticleSystem::ParsedFile> ParticleSystem::parsedFile(const std::string& path) {
    static std::map<std::string, std::shared_ptr<ParsedFile>> files;
    std::string xml = readPlistText(path);
    std::shared_ptr<ParsedFile>& entry = files[path];
    if (entry && entry->text == xml) return entry;
    auto fresh = std::make_shared<ParsedFile>();
    std::string error;
    if (!xml.empty()) {
        ++g_fileStats.parses;
        fresh->parsed = parseConfig(xml, fresh->config, error);
    }
    fresh->text = std::move(xml);
    entry = fresh;
    return fresh;
}

void ParticleSystem::load(const std::string& file) {
    m_file = file;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(file);
    if (path.empty()) {
        trace("asset-missing", file);
        return;
    }
    const std::shared_ptr<ParsedFile> parsed = parsedFile(path);
    if (!parsed->parsed) {
        trace("asset-bad", file);
        return;
    }
    m_config = parsed->config;
    apply(m_config, loadTexture(path, *parsed));
}

std::shared_ptr<const Image> ParticleSystem::loadTexture(const std::string& plistPath, ParsedFile& parsed) {
    TextureCache* cache = TextureCache::getInstance();
    const std::string& name = m_config.textureFileName;
    if (!name.empty()) {
        if (auto image = cache->image(name)) return image;
        const std::string dir = directoryOf(m_file);
        if (!dir.empty()) {
            if (auto image = cache->image(dir + name)) return image;
        }
    }
    if (m_config.textureImageData.empty()) {
        if (!name.empty()) trace("asset-missing", name);
        return nullptr;
    }
    if (!parsed.imageDecoded) {
        parsed.imageDecoded = true;
        ++g_fileStats.imageDecodes;
        parsed.image = decodeEmbedded(m_config.textureImageData);
    }
    if (!parsed.image) {
        trace("asset-bad", m_file);
        return nullptr;
    }
    // Embedded images belong to their plist: two files may embed different images under one name.
    const std::string key = "particle:" + plistPath + "#" + name;
    if (!cache->contains(key) || cache->image(key) != parsed.image) cache->addImage(key, parsed.image);
    return parsed.image;
}

// Installs the settings and starts afresh, dropping living particles. load() passes m_config
// itself as `config`, so changes to m_config here may show through `config` as well.
void ParticleSystem::apply(const ParticleConfig& config, std::shared_ptr<const Image> texture) {
    m_config = config;
    const std::string name = m_file.empty() ? std::string("(settings)") : m_file;
    if (m_config.maxParticles > kMaxParticles) {
        trace("particles", name + " maxParticles " + std::to_string(m_config.maxParticles) + " capped at " +
                               std::to_string(kMaxParticles));
        m_config.maxParticles = kMaxParticles;
    }
    // The rate is only reported here, reckoned at 60 updates a second. The limit itself is kept by
    // the emission loop in update().
    if (m_config.emissionRate() > kMaxEmitPerUpdate * 60.f)
        trace("particles", name + " emits " + formatNumber(m_config.emissionRate()) + " a second, capped at " +
                               std::to_string(kMaxEmitPerUpdate) + " an update");
    // While this is false, update() returns at once and resetSystem() leaves the system inactive.
    m_loaded = m_config.maxParticles > 0 && m_config.lifespan > 0.f;
    m_texture = std::move(texture);
    setBlendFunc(config.blend);
    m_particles.clear();
    // update() emits only below maxParticles, so this one allocation is enough for the system's
    // whole run.
    if (m_loaded) m_particles.reserve(static_cast<std::size_t>(m_config.maxParticles));
    resetSystem();
}

// Ends emission only. Particles already alive keep moving in update() until their time runs out.
void ParticleSystem::stopSystem() {
    m_active = false;
    m_elapsed = m_config.duration;
    m_emitCounter = 0.f;
}

// Removes living particles at once and starts emission again, provided usable settings are loaded.
void ParticleSystem::resetSystem() {
    m_active = m_loaded;
    m_elapsed = 0.f;
    m_emitCounter = 0.f;
    m_particles.clear();
}

// Gives the emitter's origin in the space its particles stay fixed to: world for Free, the parent
// for Relative. Grouped particles move with the emitter, so zero serves them.
Vec2 ParticleSystem::emitterOrigin() const {
    switch (m_config.positionType) {
        case ParticlePositionType::Free:
            return getNodeToWorldTransform().apply(Vec2::ZERO);
        case ParticlePositionType::Relative:
            return getPosition();
        case ParticlePositionType::Grouped:
            break;
    }
    return Vec2::ZERO;
}

// Adds one particle with randomised start values. Rates of change are (end - start) / life, so a
// size going from 10 to 30 over 2 seconds grows by 10 a second and arrives as the particle dies.
void ParticleSystem::emit() {
    const ParticleConfig& c = m_config;
    Particle p;
    p.pos = Vec2(c.sourcePosition.x + c.sourcePositionVariance.x * random11(),
                 c.sourcePosition.y + c.sourcePositionVariance.y * random11());
    p.timeToLive = std::max(0.f, c.lifespan + c.lifespanVariance * random11());
    // The variance can bring the lifetime down to 0; this floor keeps the divisions below finite.
    const float life = std::max(p.timeToLive, 1e-6f);

    // Both end colours are clamped before the rates are taken, so the fade runs between colours
    // that can be shown.
    const Color4F start{clamp01(c.startColor.r + c.startColorVariance.r * random11()),
                        clamp01(c.startColor.g + c.startColorVariance.g * random11()),
                        clamp01(c.startColor.b + c.startColorVariance.b * random11()),
                        clamp01(c.startColor.a + c.startColorVariance.a * random11())};
    const Color4F finish{clamp01(c.finishColor.r + c.finishColorVariance.r * random11()),
                         clamp01(c.finishColor.g + c.finishColorVariance.g * random11()),
                         clamp01(c.finishColor.b + c.finishColorVariance.b * random11()),
                         clamp01(c.finishColor.a + c.finishColorVariance.a * random11())};
    p.color = start;
    p.deltaColor = Color4F{(finish.r - start.r) / life, (finish.g - start.g) / life, (finish.b - start.b) / life,
                           (finish.a - start.a) / life};

    p.size = std::max(0.f, c.startSize + c.startSizeVariance * random11());
    if (c.finishSize >= 0.f) {
        const float end = std::max(0.f, c.finishSize + c.finishSizeVariance * random11());
        p.deltaSize = (end - p.size) / life;
    }
    p.rotation = c.rotationStart + c.rotationStartVariance * random11();
    const float rotationEnd = c.rotationEnd + c.rotationEndVariance * random11();
    p.deltaRotation = (rotationEnd - p.rotation) / life;
    // draw() compares this with the current origin to see how far the emitter has moved since.
    p.startPos = emitterOrigin();

    const float a = radians(c.angle + c.angleVariance * random11());
    if (c.mode == EmitterMode::Gravity) {
        const float speed = c.speed + c.speedVariance * random11();
        // An angle of 90 with speed 100 gives a velocity of about (0, 100).
        p.dir = Vec2(std::cos(a) * speed, std::sin(a) * speed);
        p.radialAccel = c.radialAccel + c.radialAccelVariance * random11();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * random11();
    } else {
        // In this mode a particle travels from maxRadius to minRadius while circling. update()
        // derives its position from radius and angle, replacing the source position set above.
        const float startRadius = c.maxRadius + c.maxRadiusVariance * random11();
        const float endRadius = c.minRadius + c.minRadiusVariance * random11();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        p.angle = a;
        // Despite the field's name, the value is in radians per second, matching p.angle, which
        // update() adds it to.
        p.degreesPerSecond = radians(c.rotatePerSecond + c.rotatePerSecondVariance * random11());
    }
    m_particles.push_back(p);
}

// Emits first and then ages every particle, so new ones also receive this update's full dt.
void ParticleSystem::update(float dt) {
    if (!m_loaded) return;
    const auto max = static_cast<std::size_t>(m_config.maxParticles);
    if (m_active) {
        const float interval = 1.f / m_config.emissionRate();
        // Time is not saved up while the system is full, so freed places are not filled by one
        // sudden burst.
        if (m_particles.size() < max) m_emitCounter += dt;
        int emitted = 0;
        // With an interval of 0.1 and a counter of 0.25 this emits two particles and leaves 0.05
        // for the next update.
        while (m_particles.size() < max && m_emitCounter > interval && emitted < kMaxEmitPerUpdate) {
            emit();
            m_emitCounter -= interval;
            ++emitted;
        }
        // What a flood leaves over is dropped, not carried into the next update.
        if (emitted == kMaxEmitPerUpdate) m_emitCounter = 0.f;
        m_elapsed += dt;
        // Checked after emission, so the update that passes the duration still emits. A duration
        // of 0 therefore allows a single update with a positive dt.
        if (m_config.duration >= 0.f && m_config.duration < m_elapsed) stopSystem();
    }

    for (std::size_t i = 0; i < m_particles.size();) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.f) {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. The index stays put so the moved particle is updated too.
            p = m_particles.back();
            m_particles.pop_back();
            continue;
        }
        if (m_config.mode == EmitterMode::Gravity) {
            Vec2 radial;
            const float len = p.pos.length();
            // At the exact centre there is no outward direction; radial stays unset and division
            // by zero is avoided.
            if (len > 0.f) radial = p.pos / len;
            // The outward direction turned a quarter counterclockwise: (1, 0) becomes (0, 1).
            const Vec2 tangential = Vec2(-radial.y, radial.x) * p.tangentialAccel;
            const Vec2 accel = radial * p.radialAccel + tangential + m_config.gravity;
            // Velocity changes before position, so this update's acceleration already affects the
            // move.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // Both parts are negated, so angle 0 with radius 50 lies at (-50, 0).
            p.pos = Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        // Rounding may carry a channel slightly past its range; draw() clamps it when converting
        // to bytes.
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

void ParticleSystem::draw(DrawList& list, const Affine& world, std::uint8_t opacity) const {
    if (!m_texture || m_texture->empty() || m_particles.empty() || opacity == 0) return;
    // Free and relative particles stay where they were emitted: undo the emitter's movement since then,
    // measured in the space the origin was taken in and brought back into the emitter's own space.
    Affine back = Affine::identity();
    Vec2 origin;
    if (m_config.positionType != ParticlePositionType::Grouped) {
        const Affine toOriginSpace =
            m_config.positionType == ParticlePositionType::Free ? world : getNodeToParentTransform();
        back = Affine{toOriginSpace.a, toOriginSpace.b, toOriginSpace.c, toOriginSpace.d, 0.f, 0.f}.inverse();
        origin = emitterOrigin();
    }
    const Rect source = wholeImage(*m_texture);
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.f)); };
    Quad q;
    q.image = m_texture;
    q.source = source;
    q.blend = getBlendFunc();
    q.globalZ = getGlobalZOrder();
    for (const Particle& p : m_particles) {
        if (p.size <= 0.f) continue;
        const auto alpha = static_cast<std::uint8_t>((unsigned{byte(p.color.a)} * opacity + 127) / 255);
        if (alpha == 0) continue;
        Vec2 pos = p.pos;
        if (m_config.positionType != ParticlePositionType::Grouped) pos -= back.apply(origin - p.startPos);
        const float half = p.size * 0.5f;
        q.size = Size(p.size, p.size);
        q.transform = world * Affine::translation(pos.x, pos.y) * Affine::rotationClockwise(p.rotation) *
                      Affine::translation(-half, -half);
        q.tint = Color3B{byte(p.color.r), byte(p.color.g), byte(p.color.b)};
        q.opacity = alpha;
        list.add(q);
    }
}

}  // namespace engine
