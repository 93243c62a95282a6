#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Session.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"
#include "support/TempDir.h"

namespace testing_support {

/// Boots the headless game on a temporary data folder and drives it as a player would.
class SceneFixture : public ::testing::Test {
protected:
    void TearDown() override { session.reset(); }

    /// Launches the game (again: a second launch keeps the data folder).
    void boot(float width = 640.f, float height = 1136.f, std::uint32_t seed = 1);
    void relaunch() { boot(m_width, m_height); }

    /// Nodes of the running scene that show the image, in drawing order.
    [[nodiscard]] std::vector<engine::Node*> findByImage(const std::string& image) const;
    [[nodiscard]] engine::Node* firstByImage(const std::string& image) const;
    /// Whether a trace or log line contains the text.
    [[nodiscard]] bool traced(const std::string& text) const;
    [[nodiscard]] bool logged(const std::string& text) const;
    [[nodiscard]] std::size_t traceCount(const std::string& text) const;
    [[nodiscard]] std::string runningSceneName() const;
    /// One phase of a finger by its touch id, straight to the dispatcher as a device sends it (the session's
    /// own fingers go through its commands).
    static void finger(engine::TouchPhase phase, int id, const engine::Vec2& at);
    /// Time of the first trace line holding the text after `from` (negative when there is none).
    [[nodiscard]] double traceTime(const std::string& text, double from = -1.0) const;
    /// The centre of a node's world bounding box: where a finger taps it.
    [[nodiscard]] static engine::Vec2 centreOf(const engine::Node* node);
    /// The game layer of class T in the running scene, or null.
    template <class T>
    [[nodiscard]] static T* runningLayer() {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        if (!scene) return nullptr;
        for (engine::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<T*>(child)) return layer;
        return nullptr;
    }
    /// The director's clock.
    [[nodiscard]] static double now();

    TempDir data;
    /// An asset folder searched before the built-in placeholders at the next boot (none when empty).
    std::string assets;
    /// Decode images ahead at the next boot, as a window does (a headless session decodes them on first read).
    bool decodeAhead = false;
    std::unique_ptr<desktop::Session> session;

private:
    float m_width = 640.f;
    float m_height = 1136.f;
};

/// The path of a built executable of this project (relative to the build folder).
std::string builtExecutable(const std::string& relative);

}  // namespace testing_support
