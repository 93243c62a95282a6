#pragma once

#include <memory>

#include "care/NailCare.h"
#include "engine/core/Scene.h"

/// The manicure (level 4): the bride's hand scrubbed, showered and wiped twice over, the nail dirt faded, the
/// tips clipped and the nails decorated from three strips.
class Manicure : public NailCare {
public:
    static constexpr int kNails = 5;

    Manicure();
    static std::unique_ptr<engine::Scene> createScene();
};
