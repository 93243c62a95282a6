#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Geometry.h"
#include "kit/CareActivity.h"
#include "kit/StripChooser.h"

/// Where one nail's three layers sit.
struct NailPlace {
    engine::Vec2 dirt1, dirt2, tip;
};

/// A water sprite raised by the first shower and wiped by the wipe. The wipe works on it while the tip probe
/// meets `wipeArea`, or its own box when that is empty; it bursts at `burstAt` when dry.
struct WaterPlace {
    const char* image;
    engine::Vec2 at;
    engine::Rect wipeArea;
    engine::Vec2 burstAt;
};

/// What differs between the manicure and the pedicure: one hand or two feet, and their pictures and points.
struct NailCareValues {
    int level;  ///< the entry of `Is_Level_Complated` the scene sets
    const char* background;
    engine::Vec2 nextButton, previousButton;  ///< page buttons, both out of sight
    const char* tray;                         ///< a prop under the body, or nullptr
    engine::Vec2 trayAt;
    const char* body;
    const char* dirtA;                      ///< washed off by the second shower
    const char* dirtB;                      ///< washed off by the first shower
    std::span<const NailPlace> nailPlaces;  ///< one per nail
    const char* tipPattern;
    const char* dirt1Pattern;
    const char* dirt2Pattern;
    bool tipsOnTop;  ///< tips drawn above the dirt (else below it)
    std::span<const WaterPlace> water;
    const char* maskImage;
    const char* foamImage;
    float spotScale;
    int spotZ;
    std::span<const engine::Vec2> spots;  ///< kSpots points
    const char* iconPattern;
    std::span<const engine::Vec2> iconPlaces;  ///< icon n at row n - 1, in its page
    int firstStripIcon;                        ///< the icon that opens strip 1; the next two open strips 2 and 3
    int hintHelpers;
    bool ringHints;  ///< the nail tools point with the ring marker (else the blinking hand)
    engine::Rect scrubSoundArea;
    engine::Rect showerArea;
    bool finishingStopsAllSounds;  ///< the scrubs and showers stop every effect when they finish
    engine::Vec2 clipperPick, clipperHand, clipperProbe;
    const char* itemPattern;                                    ///< strip items, (strip, position)
    const char* layerPattern;                                   ///< nail layers, (strip, position)
    std::span<const engine::Vec2> sparklerHomes;                ///< one per flight (move and sparkle emitters per tap)
    std::span<const std::array<engine::Vec2, 3>> stripTargets;  ///< [flight][strip]
};

/// The nail care activities: a scrub, a shower and a wipe, a second scrub and shower, two tools that fade the
/// nail dirt and a clipper, then three strips of nail decorations. The manicure and the pedicure are this play
/// over their own tables.
class NailCare : public CareActivity {
public:
    static constexpr int kTools = 8;
    static constexpr int kSpots = 40;
    static constexpr int kSpotThreshold = 38;
    static constexpr int kPages = 4;
    static constexpr int kStrips = 3;
    /// The step of the three strips, after the eight tools' steps.
    static constexpr int kStripsStep = kTools + 1;

    void layer_opacity() override;
    /// Applies the chosen item of the raised strip to its nail layer; the third strip used finishes the level.
    void item_move(float dt = 0.f);
    [[nodiscard]] std::vector<std::pair<std::string, int>> progressFields() const override;

    [[nodiscard]] const NailCareValues& values() const { return m_values; }
    [[nodiscard]] engine::Sprite* body() const { return m_body; }
    [[nodiscard]] engine::Sprite* dirtA() const { return m_dirtA; }
    [[nodiscard]] engine::Sprite* dirtB() const { return m_dirtB; }
    [[nodiscard]] engine::Sprite* tip(int nail) const { return m_tips[static_cast<std::size_t>(nail)]; }
    [[nodiscard]] engine::Sprite* dirt1(int nail) const { return m_dirt1[static_cast<std::size_t>(nail)]; }
    [[nodiscard]] engine::Sprite* dirt2(int nail) const { return m_dirt2[static_cast<std::size_t>(nail)]; }
    [[nodiscard]] engine::Sprite* water(int k) const { return m_water[static_cast<std::size_t>(k)]; }
    [[nodiscard]] engine::Sprite* maskSprite() const { return m_mask; }
    [[nodiscard]] engine::Sprite* spot(int i) const { return m_spots[static_cast<std::size_t>(i)]; }
    [[nodiscard]] engine::Sprite* nailLayer(int strip) const { return m_layers[static_cast<std::size_t>(strip)]; }
    [[nodiscard]] GameHelper* hintHelper(int k) const { return hint(k); }
    [[nodiscard]] engine::ParticleSystem* showerEmitter() const { return m_showerFx; }
    [[nodiscard]] StripChooser& chooser() const { return *m_chooser; }

protected:
    explicit NailCare(const NailCareValues& values);

    void createContent() override;
    [[nodiscard]] std::vector<engine::Node*> captureList() const override;
    void createTools() override;
    bool pickPiece(const ActivityTouch& touch) override;
    void onToolReleased(const ActivityTouch& touch) override;
    bool onTouchLifted(const ActivityTouch& touch) override;
    [[nodiscard]] bool isPickable(int tool) const override;
    /// The finished tool's voice: a cheer of the voice helper.
    void cheer() override;
    [[nodiscard]] engine::Vec2 toolOffset(int tool) const override;
    [[nodiscard]] engine::Vec2 probeOffset(int tool) const override;

private:
    /// One tool of the strip: where its icon sits, where it is held and what it does.
    struct ToolRow;
    [[nodiscard]] static std::span<const ToolRow> toolRows();
    [[nodiscard]] static const ToolRow& row(int tool);

    [[nodiscard]] int nails() const { return static_cast<int>(m_values.nailPlaces.size()); }
    void createSpots();
    void createPageButtons();
    void createEffects();
    void createStrips();
    void createLayers();

    void pickScrub(const ActivityTouch& touch);
    void pickShower(const ActivityTouch& touch);
    void pickNailTool(const ActivityTouch& touch);
    /// A strip opener (or the pedicure's unlit icon): nothing is held.
    void pickOpener(int icon);
    void useScrub(const ActivityTouch& touch);
    void useShower(const ActivityTouch& touch);
    void useWipe(const ActivityTouch& touch);
    void useNailDirt(const ActivityTouch& touch);
    void useClipper(const ActivityTouch& touch);
    void pointAtNails();

    /// The page advance with this scene's lock.
    void nextPage();
    void burst(const engine::Vec2& at);
    /// What a finishing scrub or shower stops.
    [[nodiscard]] ToolSound finishingSound(ToolSound otherwise) const;

    NailCareValues m_values;
    engine::Sprite* m_body = nullptr;
    engine::Sprite* m_dirtA = nullptr;
    engine::Sprite* m_dirtB = nullptr;
    std::vector<engine::Sprite*> m_tips;
    std::vector<engine::Sprite*> m_dirt1;
    std::vector<engine::Sprite*> m_dirt2;
    std::vector<engine::Sprite*> m_water;
    engine::Sprite* m_mask = nullptr;
    std::vector<engine::Sprite*> m_spots;
    std::vector<engine::Sprite*> m_layers;
    GameHelper* m_voice = nullptr;
    engine::ParticleSystem* m_showerFx = nullptr;
    std::vector<engine::ParticleSystem*> m_movers;
    std::vector<engine::ParticleSystem*> m_sparklers;
    std::unique_ptr<StripChooser> m_chooser;
};
