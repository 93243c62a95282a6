#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/View.h"
#include "engine/host/FileUtils.h"
#include "engine/host/Log.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "support/TempDir.h"

namespace testing_support {

/// One frame of the headless clock.
inline constexpr double kFrame = 1.0 / 60.0;
/// The window and design size of the engine tests: one design unit a pixel.
inline const engine::Size kTestWindow{640.f, 1136.f};

/// Gives the director a view of `window` pixels fitting `design` units across its width.
inline void setTestView(const engine::Size& window = kTestWindow, const engine::Size& design = kTestWindow) {
    auto view = std::make_unique<engine::View>(window, "test");
    view->setDesignResolutionSize(design.width, design.height, engine::ResolutionPolicy::FixedWidth);
    engine::Director::getInstance()->setView(std::move(view));
}

/// A fresh director with the test view; everything is reset again afterwards.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::reset();
        setTestView();
    }
    void TearDown() override { engine::Director::reset(); }
};

/// An engine test with an empty scene running.
class EmptySceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto s = engine::Scene::create();
        scene = s.get();
        engine::Director::getInstance()->runWithScene(std::move(s));
    }
    engine::Scene* scene = nullptr;
};

/// A fresh director and texture cache whose only asset folder is a temporary one; trace lines are kept.
class ImageFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::reset();
        engine::FileUtils::getInstance()->setSearchPaths({dir.path()});
        engine::TextureCache::getInstance()->removeAll();
        engine::setTraceSink([this](const std::string& line) { traces.push_back(line); });
    }
    void TearDown() override {
        engine::setTraceSink(nullptr);
        engine::TextureCache::getInstance()->setDecoding(engine::TextureCache::Decoding::Ahead);
        engine::TextureCache::getInstance()->removeAll();
        engine::Director::reset();
    }

    /// Writes a w x h PNG of one premultiplied colour into the asset folder.
    std::string solidPng(const std::string& name, int w, int h, std::uint32_t pixel) {
        engine::Image img(w, h);
        img.fill(pixel);
        EXPECT_TRUE(img.savePng(dir.path() + "/" + name));
        return name;
    }
    /// Writes a PNG of which the signature, the w x h header and the start of the data are all there: the size
    /// reads, the pixels do not.
    std::string cutPng(const std::string& name, int w, int h) {
        const std::string path = dir.path() + "/" + name;
        solidPng(name, w, h, engine::packArgb(255, 255, 0, 0));
        std::string bytes(45, '\0');
        {
            std::ifstream in(path, std::ios::binary);
            EXPECT_TRUE(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return name;
    }
    [[nodiscard]] std::size_t traceCount(const std::string& text) const {
        return static_cast<std::size_t>(std::count_if(
            traces.begin(), traces.end(), [&text](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

    TempDir dir;
    std::vector<std::string> traces;
};

}  // namespace testing_support
