#pragma once

#include <memory>

#include "engine/core/Scene.h"
#include "kit/ItemPanel.h"

/// The make-up (level 5): ten categories of the item panel make up the bride's face and choose her necklace,
/// hairstyle and earrings. The choices are the run's selection counts, so the bride dress-up shows them and a
/// second visit starts from them.
class Makup_up : public ItemPanel {
public:
    static constexpr int kCategories = 10;

    Makup_up();
    static std::unique_ptr<engine::Scene> createScene();
};
