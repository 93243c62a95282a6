#include "engine/render/RenderBackend.h"

#include <utility>

namespace engine {

void RenderBackend::beginFrame(int width, int height, std::uint32_t clearArgb) {
    if (m_preparedFrame.valid()) {
        Image prepared = m_preparedFrame.get();
        if (prepared.width() == width && prepared.height() == height) m_frame = std::move(prepared);
    }
    if (m_frame.width() != width || m_frame.height() != height) m_frame = Image(width, height);
    m_frame.fill(clearArgb);
    m_stats = Stats{};
}

void RenderBackend::prepareFrame(int width, int height) {
    if (width <= 0 || height <= 0 || !Image::fits(width, height) || m_preparedFrame.valid()) return;
    // A new image's pixels are written (zeroed) as it is made: every page is touched on that thread.
    m_preparedFrame = std::async(std::launch::async, [width, height] { return Image(width, height); });
}

void RenderBackend::drawFrame(const DrawList& list, const Affine& worldToPixels) {
    m_stats.quads += list.quads.size();
    execute(list, worldToPixels, m_frame);
}

const Image& RenderBackend::readFrame() {
    return m_frame;
}

}  // namespace engine
