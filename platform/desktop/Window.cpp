#include <iostream>

#include "Runner.h"

namespace desktop {

int runWindowed(const Options& options) {
    std::cerr << "wedding-salon: this build has no window; running headless\n";
    Options headless = options;
    headless.headless = true;
    return runHeadless(headless);
}

}  // namespace desktop
