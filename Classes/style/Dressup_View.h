#pragma once

#include <memory>

#include "engine/core/Scene.h"
#include "kit/ItemPanel.h"

/// The bride dress-up (level 6): eight categories of the item panel dress the bride full length, over the
/// make-up chosen earlier in the run.
class Dressup_View : public ItemPanel {
public:
    static constexpr int kCategories = 8;

    Dressup_View();
    static std::unique_ptr<engine::Scene> createScene();
};
