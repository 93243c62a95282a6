#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace testing_support {

namespace {
int channelDifference(std::uint32_t p, std::uint32_t q) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst =
            std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)));
    return worst;
}
}  // namespace

std::string ImageDifference::describe() const {
    if (!sameSize) return "the images differ in size";
    return std::to_string(differing) + " of " + std::to_string(pixels) + " pixels differ (" +
           std::to_string(share() * 100.0) + "%), worst channel difference " + std::to_string(worst);
}

ImageDifference compareImages(const engine::Image& a, const engine::Image& b, const ImageTolerance& t) {
    ImageDifference d;
    if (a.width() != b.width() || a.height() != b.height()) {
        d.sameSize = false;
        return d;
    }
    d.pixels = static_cast<long long>(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int diff = channelDifference(a.pixel(x, y), b.pixel(x, y));
            d.worst = std::max(d.worst, diff);
            if (diff > t.channelSlack) ++d.differing;
        }
    return d;
}

std::string writeFailingPair(const std::string& stem, const engine::Image& a, const engine::Image& b,
                             const ImageTolerance& t) {
    const char* env = std::getenv("WS_FAILED_SHOTS");
    std::string folder = env != nullptr && *env != '\0' ? env : std::string(WS_BINARY_DIR) + "/failed-shots";
    std::filesystem::create_directories(folder);
    const std::string base = folder + "/" + stem;
    (void)a.savePng(base + ".a.png");
    (void)b.savePng(base + ".b.png");
    if (a.width() == b.width() && a.height() == b.height()) {
        engine::Image diff(a.width(), a.height());
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                diff.setPixel(
                    x, y, channelDifference(a.pixel(x, y), b.pixel(x, y)) > t.channelSlack ? 0xffff0000u : 0xff000000u);
        (void)diff.savePng(base + ".diff.png");
    }
    return folder;
}

}  // namespace testing_support
