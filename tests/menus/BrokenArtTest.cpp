/*
 * Opens the main screen with two damaged sound switch images and checks that the screen still
 * works. The images are cut-off PNGs written to a folder that is put at the head of the search
 * paths, so the order is files, boot, paths, scene. The trace shows how the load failed, and a tap
 * on play shows that the screen still leads on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MenusFixture.h"
#include "engine/core/Sprite.h"
#include "engine/host/FileUtils.h"
#include "engine/render/Image.h"
#include "menus/Main_Screen.h"

using namespace engine;

namespace {

class BrokenArtTest : public menus_test::ScreensFixture {};

// A PNG whose header promises a large image and whose data stops just after it.
void writeCutPng(const std::string& path) {
    Image big(1500, 1500);
    big.fill(packArgb(255, 200, 0, 0));
    const std::string whole = path + ".whole";
    ASSERT_TRUE(big.savePng(whole));
    std::string bytes(64, '\0');
    FILE* in = std::fopen(whole.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    std::remove(whole.c_str());
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // 8 bytes of signature and 25 of IHDR leave 12 for the IDAT length, its type and 4 bytes of
    // data.
    std::fwrite(bytes.data(), 1, 45, out);  // signature, IHDR and the start of IDAT
    std::fclose(out);
}

TEST_F(BrokenArtTest, BrokenSoundSwitchImagesAreEmptyAndPlayStillAnswers) {
    const std::string art = data.path() + "/art";
    std::filesystem::create_directories(art);
    writeCutPng(art + "/MS_Sound_On.png");
    writeCutPng(art + "/MS_Sound_off.png");
    boot();
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    // First place makes the cut files win over good ones of the same name.
    paths.insert(paths.begin(), art);
    FileUtils::getInstance()->setSearchPaths(paths);
    m_created = now();
    Director::getInstance()->replaceScene(Main_Screen::createScene());
    session->frame();
    ASSERT_NE(running<Main_Screen>(), nullptr);
    waitUntil(3.9);
    // The file was found but could not be decoded, so it is traced as bad and not as missing.
    EXPECT_TRUE(traced("asset-bad MS_Sound_On.png"));
    EXPECT_FALSE(traced("asset-missing MS_Sound_On.png"));
    Node* sound = firstByImage("MS_Sound_On.png");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getContentSize(), Size(0.f, 0.f));

    session->tap(centreOf(firstByImage("MS_play.png")));
    session->wait(0.9);
    EXPECT_EQ(runningSceneName(), "Loading_Screen");
}

}  // namespace
