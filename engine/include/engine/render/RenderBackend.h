#pragma once

#include "engine/core/Geometry.h"
#include "engine/render/DrawList.h"
#include "engine/render/Image.h"

namespace engine {

/// Executes a draw list into pixels. The renderer builds and sorts the list; a backend only draws it, so a
/// hardware backend can take the place of the software one without touching scene code.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    /// Draws the quads in list order over what `target` holds. `worldToPixels` maps world space (design units,
    /// y up) to the target's pixels (origin at the top-left corner of the top row, y down).
    virtual void execute(const DrawList& list, const Affine& worldToPixels, Image& target) = 0;
};

}  // namespace engine
