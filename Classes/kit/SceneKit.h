#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Scene.h"
#include "engine/core/Sprite.h"

/// A scene layer that shows its progress in dumps and tests, as name and value pairs.
class ProgressReport {
public:
    virtual ~ProgressReport() = default;
    [[nodiscard]] virtual std::vector<std::pair<std::string, int>> progressFields() const = 0;
};

/// A fresh scene holding one newly created game layer of class T; a layer whose init fails is dropped.
template <class T>
std::unique_ptr<engine::Scene> makeGameScene() {
    auto scene = engine::Scene::create();
    auto layer = std::make_unique<T>();
    if (layer->init()) scene->addChild(std::move(layer));
    return scene;
}

/// The loading screen every scene's way out leads to, behind a fade through black of `fade` seconds when `fade` is
/// above 0. The one place outside the menus that names the loading screen.
std::unique_ptr<engine::Scene> loadingScreen(float fade = 0.f);

/// A file name or key from a pattern with one "%d" (such as "RR_One_Use_%d.png"), or with two.
std::string numbered(const char* pattern, int n);
std::string numbered(const char* pattern, int a, int b);

/// The cheer: one of "appritation_1.mp3" to "appritation_9.mp3" (a random word mod 9), at most once per 5 s.
/// `armed` is the scene's cheer flag; the re-arm runs `rearm` (the scene's `sound_true`) on `owner` under the
/// schedule key "sound_true".
void playCheer(engine::Node& owner, std::uint8_t& armed, std::function<void(float)> rearm);

/// A press answered by a squeeze: to 0.9 of the mean design scale and back, `seconds` each way.
void pressPulse(engine::Node* node, double seconds);

/// Far point that keeps sprites out of sight without removing them (tools, probes, brushes).
inline constexpr engine::Vec2 kParkPosition{100000.f, 100000.f};
/// A fresh far point (9000 + r mod 1000 on each axis, r a 32-bit random word) for items between uses.
engine::Vec2 scatterPosition();

// Z-orders the scenes share.
/// The settings panel of every activity and story scene.
inline constexpr int kSettingsPanelZ = 100;
/// The black strip below the bottom edge.
inline constexpr int kBottomStripZ = 1000;
/// The completion emitter of the care and item-panel frames.
inline constexpr int kCompletionZ = 500;
/// The done button of the care and item-panel frames, drawn above their tools and popups.
inline constexpr float kDoneButtonGlobalZ = 300.f;
/// Sparkle bursts drawn above everything of the scene but its ad popups.
inline constexpr float kBurstGlobalZ = 2000.f;

/// The black strip every scene shows below its bottom edge: "DDBlack_Part.png" with its top-edge centre at the
/// view-relative point (320, y), z-order 1000.
engine::Sprite* addBottomStrip(engine::Node* layer, float y);

/// Listeners of a screen that takes no input: the back key does nothing and a lifted finger writes its position
/// to the log as "(POSX*%3.0f,POSY*%3.0f)".
void addTouchLogListeners(engine::Node* layer);
