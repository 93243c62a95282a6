#pragma once

#include <memory>

#include "engine/core/Scene.h"
#include "kit/ItemPanel.h"

/// The groom dress-up (level 8): five categories of the item panel dress the groom; his lock keys are his own.
class Boy_Dressup_View : public ItemPanel {
public:
    static constexpr int kCategories = 5;

    Boy_Dressup_View();
    static std::unique_ptr<engine::Scene> createScene();
};
