#include "engine/render/RenderBackend.h"

namespace engine {

void RenderBackend::beginFrame(int width, int height, std::uint32_t clearArgb) {
    if (m_frame.width() != width || m_frame.height() != height) m_frame = Image(width, height);
    m_frame.fill(clearArgb);
    m_stats = Stats{};
}

void RenderBackend::drawFrame(const DrawList& list, const Affine& worldToPixels) {
    m_stats.quads += list.quads.size();
    execute(list, worldToPixels, m_frame);
}

const Image& RenderBackend::readFrame() {
    return m_frame;
}

}  // namespace engine
