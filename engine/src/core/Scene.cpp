#include "engine/core/Scene.h"

#include "engine/core/Director.h"

namespace engine {

Scene::Scene() {
    const Size visible = Director::getInstance()->getVisibleSize();
    setContentSize(visible);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE_TOP);
    setPosition(visible.width * 0.5f, visible.height);
}

std::string Scene::sceneName() const {
    if (!getName().empty()) return getName();
    // A game scene is a plain scene holding one game layer; name it after that layer's class.
    for (const Node* child : getChildren())
        if (!child->isEngineType()) return child->typeName();
    return typeName();
}

}  // namespace engine
