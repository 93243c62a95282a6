#pragma once

#include <string>

#include "engine/render/Image.h"

namespace testing_support {

/// How far two renderers' pictures of the same moment may differ. The backends round tint, opacity and
/// bilinear weights differently (a few levels a channel), and rasterise the edges of rotated quads their own
/// way: a pixel differs when one of its channels is off by more than `channelSlack` (10 of 255, 4%), and at
/// most `maxShare` of the pixels (1%: edges of rotated quads, text) may differ.
struct ImageTolerance {
    int channelSlack = 10;
    double maxShare = 0.01;
};

struct ImageDifference {
    bool sameSize = true;
    long long differing = 0;  ///< pixels with a channel off by more than the slack
    long long pixels = 0;
    int worst = 0;  ///< the largest channel difference
    [[nodiscard]] double share() const { return pixels > 0 ? static_cast<double>(differing) / pixels : 0.0; }
    [[nodiscard]] bool within(const ImageTolerance& t) const { return sameSize && share() <= t.maxShare; }
    [[nodiscard]] std::string describe() const;
};

ImageDifference compareImages(const engine::Image& a, const engine::Image& b, const ImageTolerance& t = {});

/// Writes a failing pair as `<stem>.a.png`, `<stem>.b.png` and `<stem>.diff.png` (differing pixels red) in
/// the folder WS_FAILED_SHOTS names, or build/failed-shots; returns the folder.
std::string writeFailingPair(const std::string& stem, const engine::Image& a, const engine::Image& b,
                             const ImageTolerance& t = {});

/// Compares two PNG files of the same moment drawn by two renderers (tests/support/ShotCompare.cpp, for GoogleTest): a
/// file that cannot be read, or a pair past the tolerance, is a test failure that names `name` and the folder where the
/// pair (`stem`) was written.
ImageDifference compareShotFiles(const std::string& fileA, const std::string& fileB, const std::string& name,
                                 const std::string& stem, const ImageTolerance& t = {});

}  // namespace testing_support
