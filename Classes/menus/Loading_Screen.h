#pragma once

#include <memory>

#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneAhead.h"

namespace engine {
class Label;
class ProgressTimer;
class Sprite;
}  // namespace engine

/// The passage to the level screen: a 4-second progress bar under a spinning ray burst, and an ad-break
/// notice that counts down 3, 2, 1 and then asks for a full-screen ad. The level screen that follows is made early in
/// the countdown, so that its images decode while the bar fills; it starts running only when the bar is full.
class Loading_Screen : public engine::Layer {
public:
    static std::unique_ptr<engine::Scene> createScene();
    bool init();

    [[nodiscard]] engine::ProgressTimer* progressBar() const { return m_progress; }
    [[nodiscard]] engine::Label* countdownLabel() const { return m_countdown; }
    [[nodiscard]] engine::Layer* noticeLayer() const { return m_notice; }
    /// Whether the level screen is made and waits for the end of the countdown.
    [[nodiscard]] bool levelScreenReady() const { return m_next.ready(); }

private:
    void addBackdrop();
    void addProgressBar();
    void addNotice();
    void countdownEnded();
    void makeLevelScreen(float dt);
    void openLevelScreen();

    engine::Sprite* m_background = nullptr;
    engine::Sprite* m_rays = nullptr;
    engine::Sprite* m_icon = nullptr;
    engine::Sprite* m_progressBack = nullptr;
    engine::ProgressTimer* m_progress = nullptr;
    engine::Layer* m_notice = nullptr;
    engine::Label* m_noticeText = nullptr;
    engine::Label* m_countdown = nullptr;
    engine::SceneAhead m_next;
};
