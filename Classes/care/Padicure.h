#pragma once

#include <memory>

#include "care/NailCare.h"
#include "engine/core/Scene.h"

/// The pedicure (level 2): the manicure's play on the bride's feet: a leg with ten toes, two water sprites and
/// two emitters flying to every strip's targets.
class Padicure : public NailCare {
public:
    static constexpr int kNails = 10;

    Padicure();
    static std::unique_ptr<engine::Scene> createScene();
};
