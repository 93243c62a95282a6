#include <gtest/gtest.h>

#include "support/ImageCompare.h"

namespace testing_support {

ImageDifference compareShotFiles(const std::string& fileA, const std::string& fileB, const std::string& name,
                                 const std::string& stem, const ImageTolerance& t) {
    engine::Image a;
    engine::Image b;
    if (!a.loadPng(fileA) || !b.loadPng(fileB)) {
        ADD_FAILURE() << name << ": cannot read " << fileA << " or " << fileB;
        return ImageDifference{false};
    }
    const ImageDifference d = compareImages(a, b, t);
    if (!d.within(t))
        ADD_FAILURE() << name << ": " << d.describe() << " (pair in " << writeFailingPair(stem, a, b, t) << ")";
    return d;
}

}  // namespace testing_support
