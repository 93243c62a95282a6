#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/Image.h"

namespace engine {

/// How a particle moves after it is emitted.
enum class EmitterMode { Gravity = 0, Radius = 1 };

/// Whether live particles follow the emitter when it moves.
enum class ParticlePositionType {
    Free = 0,      ///< particles stay where they were emitted in the world
    Relative = 1,  ///< particles move with the emitter's parent
    Grouped = 2,   ///< particles move with the emitter
};

/// Emitter settings as a particle-designer plist file holds them (angles in degrees, sizes in design units,
/// colours 0..1).
struct ParticleConfig {
    int maxParticles = 0;
    float duration = -1.f;  ///< seconds; -1 emits forever
    EmitterMode mode = EmitterMode::Gravity;
    ParticlePositionType positionType = ParticlePositionType::Free;
    float angle = 0.f, angleVariance = 0.f;
    float speed = 0.f, speedVariance = 0.f;
    Vec2 gravity;
    float radialAccel = 0.f, radialAccelVariance = 0.f;
    float tangentialAccel = 0.f, tangentialAccelVariance = 0.f;
    float maxRadius = 0.f, maxRadiusVariance = 0.f;
    float minRadius = 0.f, minRadiusVariance = 0.f;
    float rotatePerSecond = 0.f, rotatePerSecondVariance = 0.f;
    float lifespan = 0.f, lifespanVariance = 0.f;
    float startSize = 0.f, startSizeVariance = 0.f;
    float finishSize = -1.f, finishSizeVariance = 0.f;  ///< -1: the start size throughout
    float rotationStart = 0.f, rotationStartVariance = 0.f;
    float rotationEnd = 0.f, rotationEndVariance = 0.f;
    Color4F startColor, startColorVariance{0.f, 0.f, 0.f, 0.f};
    Color4F finishColor, finishColorVariance{0.f, 0.f, 0.f, 0.f};
    Vec2 sourcePosition, sourcePositionVariance;
    BlendFunc blend = BlendFunc::NORMAL;
    std::string textureFileName;
    std::string textureImageData;  ///< base64 of a gzip-compressed (or plain) PNG

    /// Particles per second: maxParticles / lifespan.
    [[nodiscard]] float emissionRate() const {
        return lifespan > 0.f ? static_cast<float>(maxParticles) / lifespan : 0.f;
    }
};

/// A particle emitter read from a particle-designer plist (XML).
///
/// It emits while active and moves its particles in update(), scheduled every frame, drawing its random
/// numbers from the engine's shared source, so seeded runs repeat exactly. Each particle draws as one quad
/// of the emitter's texture, centred on the particle, tinted and faded by the particle's colour. A missing
/// plist leaves one `asset-missing <file>` trace line, a malformed one `asset-bad <file>`; either way the
/// emitter emits nothing.
///
/// A file may ask for up to 100000 particles, but an emitter keeps at most kMaxParticles alive and emits at
/// most kMaxEmitPerUpdate in one update; a file that asks for more leaves a `particles <file> ...` trace line.
class ParticleSystem : public Node {
public:
    static constexpr int kMaxParticles = 5000;
    static constexpr int kMaxEmitPerUpdate = 500;

    ParticleSystem();
    explicit ParticleSystem(const std::string& plistFile);
    ~ParticleSystem() override;
    static std::unique_ptr<ParticleSystem> create(const std::string& plistFile) {
        return std::make_unique<ParticleSystem>(plistFile);
    }
    /// An emitter from settings held in memory; `texture` may be null (particles then draw nothing).
    static std::unique_ptr<ParticleSystem> create(const ParticleConfig& config, std::shared_ptr<const Image> texture);

    /// Parses plist text; false when it is not a particle plist. `error` names what is wrong.
    static bool parseConfig(const std::string& xml, ParticleConfig& out, std::string& error);

    /// How often, in this process, a particle file's text was parsed and an embedded image decoded. Emitters
    /// of one file share its parse and its image as long as the file's text stays the same.
    struct FileStats {
        std::size_t parses = 0;
        std::size_t imageDecodes = 0;
    };
    [[nodiscard]] static FileStats fileStats();

    /// Stops emitting; live particles play out.
    void stopSystem();
    /// Starts over: no particles, emitting from the beginning of its duration.
    void resetSystem();
    /// Whether the emitter is emitting.
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] std::size_t getParticleCount() const { return m_particles.size(); }
    /// Whether the plist (or the settings) loaded; false for a missing or malformed file.
    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] const ParticleConfig& getConfig() const { return m_config; }
    [[nodiscard]] std::shared_ptr<const Image> getTexture() const { return m_texture; }
    [[nodiscard]] const std::string& getFile() const { return m_file; }
    [[nodiscard]] std::string shownImage() const override { return m_config.textureFileName; }

    void update(float dt) override;
    void draw(DrawList& list, const Affine& world, std::uint8_t opacity) const override;

private:
    struct Particle {
        Vec2 pos;
        Vec2 startPos;
        Color4F color;
        Color4F deltaColor;
        float size = 0.f, deltaSize = 0.f;
        float rotation = 0.f, deltaRotation = 0.f;
        float timeToLive = 0.f;
        Vec2 dir;
        float radialAccel = 0.f, tangentialAccel = 0.f;
        float angle = 0.f, degreesPerSecond = 0.f, radius = 0.f, deltaRadius = 0.f;
    };
    void apply(const ParticleConfig& config, std::shared_ptr<const Image> texture);
    void load(const std::string& file);
    struct ParsedFile;
    static std::shared_ptr<ParsedFile> parsedFile(const std::string& path);
    std::shared_ptr<const Image> loadTexture(const std::string& plistPath, ParsedFile& parsed);
    void emit();
    [[nodiscard]] Vec2 emitterOrigin() const;

    std::string m_file;
    ParticleConfig m_config;
    std::shared_ptr<const Image> m_texture;
    std::vector<Particle> m_particles;
    bool m_loaded = false;
    bool m_active = false;
    float m_elapsed = 0.f;
    float m_emitCounter = 0.f;
};

}  // namespace engine
