#include "support/SceneFixture.h"

#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/input/EventDispatcher.h"

namespace testing_support {

// A trace line begins with its time, which strtod reads up to the first character that isn't part
// of a number. The comparison is strict: with hits at 1.0 and 2.5, a `from` of 1.0 gives 2.5. No
// hit gives -1.
double SceneFixture::traceTime(const std::string& text, double from) const {
    for (const auto& line : session->traceLines()) {
        const double t = std::strtod(line.c_str(), nullptr);
        if (t > from && line.find(text) != std::string::npos) return t;
    }
    return -1.0;
}

// The node must not be null. The centre is taken in world space, where touches are aimed.
engine::Vec2 SceneFixture::centreOf(const engine::Node* node) {
    const engine::Rect box = node->getWorldBoundingBox();
    return {box.getMidX(), box.getMidY()};
}

void SceneFixture::boot(float width, float height, std::uint32_t seed) {
    m_width = width;
    m_height = height;
    session.reset();
    desktop::Options o;
    o.headless = true;
    o.window = engine::Size(width, height);
    o.dataDir = data.path() + "/store";
    o.assetsDir = assets;
    o.seed = seed;
    o.seedGiven = true;
    o.keepLogInMemory = true;
    o.quietLog = true;
    o.decodeAhead = decodeAhead;
    session = std::make_unique<desktop::Session>(o);
}

// Walks the tree depth first, parents before children. The pointers belong to the scene.
std::vector<engine::Node*> SceneFixture::findByImage(const std::string& image) const {
    std::vector<engine::Node*> out;
    engine::Node* root = engine::Director::getInstance()->getRunningScene();
    if (!root) return out;
    std::vector<engine::Node*> stack{root};
    while (!stack.empty()) {
        engine::Node* n = stack.back();
        stack.pop_back();
        if (n->shownImage() == image) out.push_back(n);
        const auto& children = n->getChildren();
        // Pushed in reverse because the stack gives back the last one first: children A, B are
        // pushed as B, A and visited as A, B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

engine::Node* SceneFixture::firstByImage(const std::string& image) const {
    auto all = findByImage(image);
    return all.empty() ? nullptr : all.front();
}

bool SceneFixture::traced(const std::string& text) const {
    return traceCount(text) > 0;
}

// Counts lines, not hits: a line holding the text twice adds one.
std::size_t SceneFixture::traceCount(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& line : session->traceLines())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

bool SceneFixture::logged(const std::string& text) const {
    for (const auto& line : session->logLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string SceneFixture::runningSceneName() const {
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    return s ? s->sceneName() : std::string();
}

double SceneFixture::now() {
    return engine::Director::getInstance()->getTime();
}

std::string builtExecutable(const std::string& relative) {
    return std::string(WS_BINARY_DIR) + "/" + relative;
}

void SceneFixture::finger(engine::TouchPhase phase, int id, const engine::Vec2& at) {
    engine::EventDispatcher::getInstance()->touchAtWorld(phase, id, at);
}

}  // namespace testing_support
