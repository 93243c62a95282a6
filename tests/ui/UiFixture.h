/*
 * Gives UI tests a running scene with simulated touch input, a private asset folder and a record
 * of trace output. Setup redirects the file search paths and the trace sink, both global to the
 * engine, and teardown puts the paths back and removes the sink. Gestures send touches straight to
 * the dispatcher, and time advances only when a helper steps the director.
 */
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/input/EventDispatcher.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace ui_test {

inline constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu";
inline constexpr const char* kFont = "DejaVuSans.ttf";

/// A running empty scene, an asset folder of its own (searched before the system fonts) and the trace lines.
class UiTest : public testing_support::EmptySceneTest {
protected:
    void SetUp() override {
        m_savedPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->setSearchPaths({assets.path(), kFontDir});
        // Installed before the base setup so that lines traced while the scene starts are captured
        // too.
        engine::setTraceSink([this](const std::string& line) { traces.push_back(line); });
        EmptySceneTest::SetUp();
    }
    void TearDown() override {
        EmptySceneTest::TearDown();
        // The sink captures this fixture, so it must be cleared before the fixture is destroyed,
        // yet after the scene teardown, which may still trace.
        engine::setTraceSink(nullptr);
        engine::FileUtils::getInstance()->setSearchPaths(m_savedPaths);
    }

    /// Writes an opaque w x h PNG into the asset folder.
    void writePng(const std::string& name, int w, int h) {
        const std::string path = assets.path() + "/" + name;
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
        // A failed assertion returns from this helper only; the calling test carries on.
        ASSERT_TRUE(file);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file.get());
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // Four 0xff bytes per pixel make opaque white, and the same row is written h times.
        std::vector<png_byte> row(static_cast<std::size_t>(w) * 4, 0xff);
        for (int y = 0; y < h; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
    }

    void touch(engine::TouchPhase phase, float x, float y, int id = 0) {
        engine::EventDispatcher::getInstance()->dispatchTouch(scene, phase, id, engine::Vec2(x, y));
    }
    // Both phases arrive with no frame stepped between them.
    void tap(float x, float y) {
        touch(engine::TouchPhase::Began, x, y);
        touch(engine::TouchPhase::Ended, x, y);
    }
    /// Down at the start, `steps` moves to the end (one a frame), held still there for `holdFrames`, up there.
    void drag(engine::Vec2 from, engine::Vec2 to, int steps = 10, int holdFrames = 0) {
        touch(engine::TouchPhase::Began, from.x, from.y);
        // Starting at 1 skips the start point, and the last step lands exactly on the end: from x
        // 0 to 100 in 10 steps, moves go to 10, 20, up to 100.
        for (int i = 1; i <= steps; ++i) {
            const engine::Vec2 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
            touch(engine::TouchPhase::Moved, p.x, p.y);
            frames(1);
        }
        frames(holdFrames);
        touch(engine::TouchPhase::Ended, to.x, to.y);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->step(1.0 / 60.0);
    }
    // Counts matching lines, not occurrences, over everything traced since setup began.
    [[nodiscard]] std::size_t traceCount(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& line : traces)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    testing_support::TempDir assets;
    std::vector<std::string> traces;

private:
    std::vector<std::string> m_savedPaths;
};

}  // namespace ui_test
