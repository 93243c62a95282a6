#include "kit/SceneExit.h"

#include <algorithm>

#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/input/EventDispatcher.h"

using namespace engine;

SceneExit* SceneExit::of(Node* node) {
    for (Node* n = node; n; n = n->getParent())
        if (auto* owner = dynamic_cast<Owner*>(n)) return &owner->sceneExit();
    return nullptr;
}

bool SceneExit::begin(Way way) {
    const std::uint64_t keyEvent = EventDispatcher::getInstance()->keyEvents();
    if (m_way && !(way == Way::BackKey && *m_way == Way::BackKey && keyEvent == m_keyEvent)) return false;
    m_way = way;
    m_keyEvent = keyEvent;
    return true;
}

void SceneExit::go(std::unique_ptr<Scene> next) {
    m_gone = true;
    stopLoops();
    Director::getInstance()->replaceScene(std::move(next));
}

void SceneExit::keepLoop(unsigned id) {
    if (id != 0 && m_gone) {
        SoundPlayer::getInstance()->stopEffect(id);
        return;
    }
    if (id != 0 && std::find(m_loops.begin(), m_loops.end(), id) == m_loops.end()) m_loops.push_back(id);
}

void SceneExit::stopLoops() {
    SoundPlayer* sound = SoundPlayer::getInstance();
    const std::vector<SoundPlayer::Effect> playing = sound->loopingEffects();
    for (const unsigned id : m_loops) {
        const bool sounds = std::any_of(playing.begin(), playing.end(), [id](const auto& e) { return e.id == id; });
        if (sounds) sound->stopEffect(id);
    }
    m_loops.clear();
}
