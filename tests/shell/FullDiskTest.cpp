#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/HostCallbacks.h"
#include "bridge/NativeBridge.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Director.h"
#include "engine/core/Sprite.h"
#include "engine/store/UserDefault.h"
#include "kit/ItemPanel.h"
#include "shell/GameGlobals.h"
#include "style/Dressup_View.h"
#include "support/FullDisk.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

std::string dressKey(int category, int number) {
    return "Dressup_Ad_" + std::to_string(category) + "_" + std::to_string(number);
}

class FullDiskTest : public testing_support::SceneFixture {
protected:
    // A store file that exists and opens, on a disk with no room for what the launch writes.
    void bootOnAFullDisk() {
        UserDefault::setDataFolder(data.path() + "/store");
        UserDefault::getInstance()->setBoolForKey("Probe", true);
        UserDefault::destroyInstance();
        disk.setFull(true);
        boot();
    }

    testing_support::FullDisk disk;
};

}  // namespace

// The first launch's defaults do not fit: the run plays with them from memory (sound on, the defaults' free
// items), and the launch after the disk has room again stores them.
TEST_F(FullDiskTest, FirstLaunchOnAFullDiskPlaysWithItsDefaultsAndStoresThemWhenThereIsRoom) {
    bootOnAFullDisk();
    EXPECT_TRUE(traced("store-error"));
    EXPECT_FALSE(traced("store bool isGameLaunchFirstTime"));
    EXPECT_TRUE(isMusicOn);
    EXPECT_TRUE(isSoundOn);
    EXPECT_FLOAT_EQ(SoundPlayer::getInstance()->getEffectsVolume(), 1.f);
    EXPECT_TRUE(NativeBridge::GetUserDefaultBool(dressKey(1, 2)));
    EXPECT_FALSE(NativeBridge::GetUserDefaultBool(dressKey(1, 3)));
    session->wait(0.5);
    Director::getInstance()->replaceScene(Dressup_View::createScene());
    session->frame();
    auto* panel = runningLayer<ItemPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->badge(0, 1)->isVisible());
    EXPECT_TRUE(panel->badge(0, 2)->isVisible());

    session.reset();
    disk.setFull(false);
    relaunch();
    EXPECT_TRUE(traced("store bool isGameLaunchFirstTime true"));
    session.reset();
    UserDefault::setDataFolder(data.path() + "/store");
    EXPECT_EQ(UserDefault::getInstance()->entries().size(), 1u + 4u + 1323u + 18u + 2u);
}

// A reward earned while the disk is full frees the category for the run; the first store write once there is
// room stores it.
TEST_F(FullDiskTest, ARewardEarnedOnAFullDiskStaysForTheRunAndIsStoredWithTheNextWrite) {
    boot();
    session->wait(0.5);
    Director::getInstance()->replaceScene(Dressup_View::createScene());
    session->frame();
    session->wait(2.05);
    auto* panel = runningLayer<ItemPanel>();
    ASSERT_NE(panel, nullptr);
    session->tap(centreOf(panel->item(0, 2)));
    session->tap(centreOf(panel->yesButton()));
    session->wait(0.65);
    std::vector<std::size_t> stored;
    for (int n = 1; n <= ItemPanel::kPositions; ++n) stored.push_back(traceCount("store bool " + dressKey(1, n) + " "));
    disk.setFull(true);
    HostCallbacks::rewardAdShowDone();
    session->wait(0.1);
    EXPECT_TRUE(traced("store-error"));
    EXPECT_FALSE(traced("store bool " + dressKey(1, 3) + " true"));
    for (int n = 1; n <= ItemPanel::kPositions; ++n) EXPECT_TRUE(NativeBridge::GetUserDefaultBool(dressKey(1, n))) << n;
    for (int p = 0; p <= ItemPanel::kLastPosition; ++p) EXPECT_FALSE(panel->badge(0, p)->isVisible()) << p;

    // The scene built again in this run shows the category free.
    Director::getInstance()->replaceScene(Dressup_View::createScene());
    session->frame();
    panel = runningLayer<ItemPanel>();
    EXPECT_FALSE(panel->badge(0, 2)->isVisible());

    disk.setFull(false);
    NativeBridge::SetUserDefaultBool("isSoundOn", true);
    for (int n = 1; n <= ItemPanel::kPositions; ++n)
        EXPECT_EQ(traceCount("store bool " + dressKey(1, n) + " "), stored[static_cast<std::size_t>(n - 1)] + 1) << n;
    session.reset();
    UserDefault::setDataFolder(data.path() + "/store");
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey(dressKey(1, 3)));
}
