#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/Gles2Backend.h"
#include "engine/render/HeadlessGl.h"

namespace {

using engine::DeviceRenderer;
using engine::HeadlessGl;

// A host keeps its renderer for the whole process (a static one): it is destroyed among the statics at exit,
// after the render statics it reached when it was made (the canvas backend it installed).
TEST(DeviceRendererExitTest, AProcessLifetimeRendererEndsCleanlyAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::unique_ptr<HeadlessGl> gl;
            static std::unique_ptr<DeviceRenderer> device;
            std::string error;
            gl = HeadlessGl::create(error);
            if (gl) device = DeviceRenderer::createForCurrentContext(error);
            if (!device) {
                std::fprintf(stderr, "no GLES2 renderer: %s\n", error.c_str());
                std::_Exit(2);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
